/*
 * Reads the note's products, issuer and terminal parameters through statements prepared on the
 * native connection. Every public read goes through le. le uses the build's read transaction when
 * iniciaLeitura opened one and it is still active, or else runs the read through leNoConjunto. It
 * turns the engine's DatabaseError into std::runtime_error. iniciaLeitura opens nothing when the
 * connection is closed or when the closing's joint transaction serves reads. encerraLeitura
 * commits and drops the build's transaction, and the destructor calls it.
 */
#include "sale/store/leituranotastore.h"

#include "platform/database/erro.h"
#include "platform/database/native.h"
#include "sale/store/trabalhoconjunto.h"

#include <stdexcept>

namespace corvane::sale {

namespace {

QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// One product by code; produtoDaLinha reads its twelve columns by position in this order.
const QString SqlProduto = QStringLiteral("select CODIGO, NOME, COD_BARRA, NCM, CST, ALIQNACIONAL, CSOSN, CEST, CFOP, "
                                          "UNIDADE, FCP_PERCENT, C_BENEF from ESTOQUE where CODIGO = ?");
const QString SqlEmitente = QStringLiteral("select UF, COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, COMPLEMENTO, "
                                           "BAIRRO, CIDADE, CRT, PIS, COFINS, CSTPIS, CSTCOFINS, CNPJ, IE, FILIAL, "
                                           "FANTASIA, IM, CNAE, TELEFONE, CEP from EMITENTE where COD_EMP = 1");
// Four columns for this terminal, read into ParametrosNota by position.
const QString SqlParametros = QStringLiteral("select NFCE_SERIE, CONFERE_CASA_DECIMAL, TEXTO_RODAPE, MODULO_NUMPED "
                                             "from PARAMETROS where COD_CAIXA = ?");

// The code columns are trimmed of surrounding blanks, while the name and NCM are kept as read;
// null text becomes empty and null numbers 0.
ProdutoNota produtoDaLinha(const db::NativeStatement &q)
{
    ProdutoNota p;
    p.codigo = q.value(0).toInt();
    p.nome = texto(q.value(1));
    p.codBarra = texto(q.value(2)).trimmed();
    p.ncm = texto(q.value(3));
    p.cst = texto(q.value(4)).trimmed();
    p.aliqNacional = q.value(5).toDouble();
    p.csosn = texto(q.value(6)).trimmed();
    p.cest = texto(q.value(7)).trimmed();
    p.cfop = texto(q.value(8)).trimmed();
    p.unidade = texto(q.value(9)).trimmed();
    p.fcpPercent = q.value(10).toDouble();
    p.cBenef = texto(q.value(11)).trimmed();
    return p;
}

// The first row of a read (`colunas` values; nulls when there is no row).
QVariantList primeiraLinha(db::NativeTransaction &t, const QString &sql, const QVariantList &valores, int colunas)
{
    // A missing row leaves every value null, so a caller reading numbers gets 0 and text gets
    // empty.
    db::NativeStatement &q = t.execute(sql, valores);
    const bool achou = q.next();
    QVariantList linha;
    for (int i = 0; i < colunas; ++i)
        linha << (achou ? q.value(i) : QVariant());
    // The statement is closed before returning so the same prepared statement can run again in the
    // next read.
    q.close();
    return linha;
}

} // namespace

LeituraNotaStore::LeituraNotaStore(QSqlDatabase db, int codCaixa)
    : m_db(db), m_codCaixa(codCaixa), m_nativa(std::make_unique<db::NativeConnection>(db))
{
}

LeituraNotaStore::~LeituraNotaStore()
{
    encerraLeitura();
}

template<typename F>
auto LeituraNotaStore::le(F leitura)
{
    if (!m_db.isOpen())
        throw std::runtime_error("Banco de dados local não conectado.");
    try {
        // A build transaction that is no longer active is passed over, and the read runs in one of
        // its own instead.
        if (m_transacao && m_transacao->isActive())
            return leitura(*m_transacao);
        return leNoConjunto(m_db, *m_nativa, leitura);
    } catch (const db::DatabaseError &e) {
        // The build's transaction is over with its failure: the next read starts another.
        m_transacao.reset();
        throw std::runtime_error(e.message().toStdString());
    }
}

void LeituraNotaStore::iniciaLeitura()
{
    // Any earlier build transaction is ended first, so a second call does not leave one open.
    encerraLeitura();
    if (!m_db.isOpen())
        return; // the first read tells
    if (TrabalhoConjunto *j = TrabalhoConjunto::de(m_db); j && j->leitura())
        return; // the closing's joint transaction serves the build
    try {
        m_transacao = std::make_unique<db::NativeTransaction>(*m_nativa, db::NativeTransaction::Read);
    } catch (const db::DatabaseError &e) {
        throw std::runtime_error(e.message().toStdString());
    }
}

void LeituraNotaStore::encerraLeitura() noexcept
{
    if (!m_transacao)
        return;
    // A read-only transaction: its end changes nothing, whichever way it goes.
    try {
        m_transacao->commit();
    } catch (...) {
    }
    m_transacao.reset();
}

QList<ProdutoNota> LeituraNotaStore::produtos(const QList<int> &codigos)
{
    QList<ProdutoNota> out;
    // The lambda's 0 only gives le a result type; the rows collect in `out`. A missing product
    // throws std::runtime_error, which le does not catch, so that failure leaves the build's
    // transaction in place.
    le([&](db::NativeTransaction &t) {
        for (int codigo : codigos) {
            db::NativeStatement &q = t.execute(SqlProduto, {codigo});
            if (!q.next()) {
                q.close();
                throw std::runtime_error(
                    QStringLiteral("Produto %1 não encontrado no estoque").arg(codigo).toStdString());
            }
            out << produtoDaLinha(q);
            q.close();
        }
        return 0;
    });
    return out;
}

EmitenteNota LeituraNotaStore::emitente()
{
    // With no EMITENTE row every value is null: texts come out empty and the numbers 0.
    const QVariantList v = le([&](db::NativeTransaction &t) { return primeiraLinha(t, SqlEmitente, {}, 20); });
    EmitenteNota e;
    e.uf = texto(v.at(0)).trimmed();
    e.codMunicipio = v.at(1).toInt();
    e.endereco = texto(v.at(2));
    e.numero = texto(v.at(3));
    e.complemento = texto(v.at(4));
    e.bairro = texto(v.at(5));
    e.cidade = texto(v.at(6));
    e.crt = v.at(7).toInt();
    e.pis = v.at(8).toDouble();
    e.cofins = v.at(9).toDouble();
    e.cstPis = v.at(10).toInt();
    e.cstCofins = v.at(11).toInt();
    e.cnpj = texto(v.at(12));
    e.ie = texto(v.at(13));
    e.filial = texto(v.at(14));
    e.fantasia = texto(v.at(15));
    e.im = texto(v.at(16));
    e.cnae = texto(v.at(17));
    e.telefone = texto(v.at(18));
    e.cep = texto(v.at(19));
    return e;
}

ParametrosNota LeituraNotaStore::parametros()
{
    const QVariantList v =
        le([&](db::NativeTransaction &t) { return primeiraLinha(t, SqlParametros, {m_codCaixa}, 4); });
    ParametrosNota p;
    p.serie = v.at(0).toInt();
    p.tresCasas = v.at(1).toInt() != 0;
    p.textoRodape = texto(v.at(2));
    p.moduloNumPed = texto(v.at(3));
    return p;
}

} // namespace corvane::sale
