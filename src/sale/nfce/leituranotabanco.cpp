#include "sale/nfce/leituranotabanco.h"

#include "sale/nfce/configuracaonfce.h"
#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace corvane::sale::nfce {

namespace {

QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

std::runtime_error erroBanco(const sql::ErroBanco &e)
{
    return std::runtime_error(e.texto.toStdString());
}

} // namespace

namespace {

const QString SqlProduto = QStringLiteral("select CODIGO, NOME, COD_BARRA, NCM, CST, ALIQNACIONAL, CSOSN, CEST, CFOP, "
                                          "UNIDADE, FCP_PERCENT, C_BENEF from ESTOQUE where CODIGO = ?");

ProdutoNota produtoDaLinha(const QSqlQuery &q)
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

} // namespace

ProdutoNota LeituraNotaBanco::produto(int codigo)
{
    return produtos({codigo}).value(0);
}

QList<ProdutoNota> LeituraNotaBanco::produtos(const QList<int> &codigos)
{
    if (!m_db.isOpen())
        throw std::runtime_error("Banco de dados local não conectado.");
    db::Transaction t(m_db);
    if (!t.isActive())
        throw std::runtime_error(t.lastError().toStdString());
    QList<ProdutoNota> out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(SqlProduto))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (int codigo : codigos) {
        q.addBindValue(codigo);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
        if (!q.next())
            throw std::runtime_error(
                QStringLiteral("Produto %1 não encontrado no estoque").arg(codigo).toStdString());
        out << produtoDaLinha(q);
        q.finish();
    }
    t.commit();
    return out;
}

EmitenteNota LeituraNotaBanco::emitente()
{
    QVariantList v;
    try {
        v = sql::leLinha(m_db,
                         QStringLiteral("select UF, COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, COMPLEMENTO, "
                                        "BAIRRO, CIDADE, CRT, PIS, COFINS, CSTPIS, CSTCOFINS, CNPJ, IE, FILIAL, "
                                        "FANTASIA, IM, CNAE, TELEFONE, CEP from EMITENTE where COD_EMP = 1"),
                         {}, 20);
    } catch (const sql::ErroBanco &e) {
        throw erroBanco(e);
    }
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
    // The terminal's issuer data, once loaded, names the company the notes are issued for.
    const sale::nfce::TDadosEmitente &d = sale::nfce::DadosEmitente();
    if (!d.cnpj.isEmpty()) {
        e.cnpj = d.cnpj;
        e.ie = d.ie;
        e.filial = d.filial;
        e.fantasia = d.fantasia;
        e.im = d.im;
        e.cnae = d.cnae;
        e.telefone = d.telefone;
        e.cep = d.cep;
    }
    return e;
}

ParametrosNota LeituraNotaBanco::parametros()
{
    QVariantList v;
    try {
        v = sql::leLinha(m_db,
                         QStringLiteral("select NFCE_SERIE, CONFERE_CASA_DECIMAL, TEXTO_RODAPE, MODULO_NUMPED "
                                        "from PARAMETROS where COD_CAIXA = ?"),
                         {m_codCaixa}, 4);
    } catch (const sql::ErroBanco &e) {
        throw erroBanco(e);
    }
    ParametrosNota p;
    p.serie = v.at(0).toInt();
    p.tresCasas = v.at(1).toInt() != 0;
    p.textoRodape = texto(v.at(2));
    p.moduloNumPed = texto(v.at(3));
    return p;
}

} // namespace corvane::sale::nfce
