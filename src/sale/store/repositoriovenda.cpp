/*
 * Serves the sale's reads and writes on the local database through one native connection, with a
 * single transaction that executa opens lazily. Reads leave that transaction open. Most write
 * steps first end it with encerraLeitura, then run their statements inside unidade, which commits
 * or rolls back as a whole. Marks in AGUARDA_IMPRESSORA flag the header or the item row a print
 * job waits on. m_marcasConhecidas, m_cabecalhoMarcado and m_linhaMarcada mirror what was
 * committed, so limpaMarcaAnterior clears exactly that. A printed line may instead be recorded in
 * the m_linhaImpressa file.
 */
#include "sale/store/repositoriovenda.h"
#include "sale/store/sqlvenda.h"
#include "sale/store/impressorastore.h"
#include "sale/store/linhaimpressa.h"
#include "sale/store/sequenciastore.h"

#include "platform/database/consultas.h"
#include "platform/database/native.h"

namespace corvane::sale::store {

namespace {

// The lookup's columns, read by position (ColunaProduto).
const QString Colunas = QStringLiteral(
    "CODIGO, NOME, COD_BARRA, REFERENCIA, COR, TAMANHO, GRUPO, SUBGRUPO, UNIDADE, CST, CSOSN, CFOP, ALIQUOTA, "
    "ESTOQUE, PRECO_VENDA, PRECO_PROMOCAO, INICIO_PROMOCAO, FINAL_PROMOCAO, DATA_PROMO_RELAMPAGO, USA_TB_PC, "
    "INVERTE_PRECO_QTD, FOTO");
// These are positions in Colunas, in the same order: a column added to or moved in that list must
// move here too, or produtoDe reads the wrong field.
enum ColunaProduto {
    cCodigo, cNome, cCodBarra, cReferencia, cCor, cTamanho, cGrupo, cSubgrupo, cUnidade, cCst, cCsosn, cCfop,
    cAliquota, cEstoque, cPrecoVenda, cPrecoPromocao, cInicioPromocao, cFinalPromocao, cPromoRelampago,
    cUsaTabelaPreco, cInvertePrecoQtd, cFoto,
};
// Appended directly after the WHERE condition of each ESTOQUE lookup below, before any ORDER BY.
const QString &Ativo = sql::FiltroProdutoAtivo;

// The widths of the compared columns: a longer text can equal none of their values, and
// binding it would end in "string right truncation" instead of the next search.
constexpr int LarguraCodBarra = 20;   // ESTOQUE.COD_BARRA, ESTOQUE_GRADE.CODBARRA
constexpr int LarguraReferencia = 30; // ESTOQUE.REFERENCIA
constexpr int LarguraNome = 120;      // ESTOQUE.NOME

// Builds a product from the current row of a statement whose select list starts with Colunas. A
// NULL flash-promotion time or photo gives an invalid QDateTime or an empty array instead of a
// converted null.
ProdutoEstoque produtoDe(const db::NativeStatement &q)
{
    const auto t = [&q](int c) { return db::texto(q.value(c)); };
    ProdutoEstoque p;
    p.codigo = q.value(cCodigo).toInt();
    p.nome = t(cNome);
    p.codBarra = t(cCodBarra);
    p.referencia = t(cReferencia);
    p.cor = t(cCor);
    p.tamanho = t(cTamanho);
    p.grupo = t(cGrupo);
    p.subgrupo = t(cSubgrupo);
    p.unidade = t(cUnidade);
    p.cst = t(cCst);
    p.csosn = t(cCsosn);
    p.cfop = t(cCfop);
    p.aliquota = q.value(cAliquota).toDouble();
    p.estoque = q.value(cEstoque).toDouble();
    p.precoVenda = q.value(cPrecoVenda).toDouble();
    p.precoPromocao = q.value(cPrecoPromocao).toDouble();
    p.inicioPromocao = q.value(cInicioPromocao).toDate();
    p.finalPromocao = q.value(cFinalPromocao).toDate();
    const QVariant relampago = q.value(cPromoRelampago);
    p.promoRelampago = relampago.isNull() ? QDateTime() : relampago.toDateTime();
    p.usaTabelaPreco = t(cUsaTabelaPreco);
    // Only a stored 1 inverts; NULL or any other value reads as false.
    p.invertePrecoQtde = q.value(cInvertePrecoQtd).toInt() == 1;
    const QVariant foto = q.value(cFoto);
    p.foto = foto.isNull() ? QByteArray() : foto.toByteArray();
    return p;
}

} // namespace

// The kept promotion read is built on the native connection just made; no transaction is open
// until the first executa.
RepositorioVenda::RepositorioVenda(QSqlDatabase db)
    : m_db(db), m_nativa(std::make_unique<db::NativeConnection>(db)),
      m_leituraPromocoes(std::make_unique<db::NativeKeptRead>(*m_nativa))
{
}

RepositorioVenda::~RepositorioVenda()
{
    // An open transaction, holding pending reads or an unfinished step, is rolled back. The kept
    // read is released in the body, before any member is destroyed, so it never outlives the
    // native connection it was built on.
    desfaz();
    m_leituraPromocoes.reset();
}

// Every statement of this class runs through m_transacao. A new one is opened only when none is
// held, so consecutive reads share one transaction until something commits or rolls it back.
void RepositorioVenda::iniciaSeFechada()
{
    if (m_transacao)
        return;
    m_transacao = std::make_unique<db::NativeTransaction>(*m_nativa);
}

db::NativeStatement &RepositorioVenda::executa(const QString &sql, const QVariantList &valores)
{
    iniciaSeFechada();
    return m_transacao->execute(sql, valores);
}

void RepositorioVenda::confirma()
{
    if (!m_transacao)
        return;
    // The pointer is emptied before the commit. If commit throws, no transaction is left held,
    // desfaz has nothing to roll back, and the next executa starts a fresh one.
    std::unique_ptr<db::NativeTransaction> t = std::move(m_transacao);
    t->commit();
}

void RepositorioVenda::desfaz()
{
    if (!m_transacao)
        return;
    m_transacao->rollback();
    m_transacao.reset();
}

template<typename F> void RepositorioVenda::unidade(F &&trabalho)
{
    // When a transaction is already open, as in gravaLinhaAguardandoImpressora, trabalho joins it
    // and the commit covers the earlier reads too. Any exception rolls all of it back and is
    // rethrown.
    try {
        iniciaSeFechada();
        trabalho();
        confirma();
    } catch (...) {
        desfaz();
        throw;
    }
}

// Closes pending reads before a write step opens its own transaction; unlike in unidade, a failed
// commit here is swallowed.
void RepositorioVenda::encerraLeitura()
{
    try {
        confirma();
    } catch (const db::DatabaseError &) {
        // Only reads ran in it: nothing is lost, the next step starts a new one.
        desfaz();
    }
}

// Clears the marks this run believes committed. Example: after abreCupom only CUPOM_TEMP is
// updated; after an item write, only the row whose CODIGO is m_linhaMarcada. When the state is
// known and nothing is marked, no statement runs.
void RepositorioVenda::limpaMarcaAnterior()
{
    if (!m_marcasConhecidas) {
        // Whatever an earlier run of the program left marked is settled by now (a recovery
        // rebuilt the sale from these rows before it went on).
        executa(QStringLiteral("UPDATE CUPOM_TEMP SET AGUARDA_IMPRESSORA = '' WHERE AGUARDA_IMPRESSORA <> ''"), {});
        executa(QStringLiteral("UPDATE CUPOM_ITEM_TEMP SET AGUARDA_IMPRESSORA = 0 WHERE AGUARDA_IMPRESSORA <> 0"), {});
    } else if (m_cabecalhoMarcado) {
        executa(QStringLiteral("UPDATE CUPOM_TEMP SET AGUARDA_IMPRESSORA = ''"), {});
    } else if (!m_linhaMarcada.isEmpty()) {
        executa(QStringLiteral("UPDATE CUPOM_ITEM_TEMP SET AGUARDA_IMPRESSORA = 0 WHERE CODIGO = ?"), {m_linhaMarcada});
    }
}

// Callers set this only after their step succeeded, for instance after unidade returned, so a step
// that threw leaves the previous state, which still matches the database.
void RepositorioVenda::marcasGravadas(bool cabecalho, const QString &linha)
{
    m_marcasConhecidas = true;
    m_cabecalhoMarcado = cabecalho;
    m_linhaMarcada = linha;
}

// --- reads ---

ParametrosTerminal RepositorioVenda::leParametrosTerminal(int codCaixa)
{
    db::NativeStatement &q = executa(QStringLiteral("SELECT IMPRESSORA_TIPO, IMPRESSORA_PORTA, BALANCA_NDIGITOS, BALANCA_MODELO "
                                          "FROM PARAMETROS WHERE COD_CAIXA = ?"),
                           {codCaixa});
    ParametrosTerminal p;
    if (q.next()) {
        p.impressoraTipo = q.value(0).toInt();
        p.impressoraPorta = db::texto(q.value(1));
        p.balancaDigitos = q.value(2).toInt();
        p.balancaModelo = q.value(3).toInt();
    }
    return p;
}

ParametrosEntrada RepositorioVenda::leParametrosEntrada(int codCaixa)
{
    // Read once per sale: the sale's opening forgets them.
    if (m_parametrosEntrada && m_caixaLido == codCaixa)
        return *m_parametrosEntrada;
    db::NativeStatement &q = executa(
        QStringLiteral("SELECT LIMITE_PRECO, BALANCA_PUXA_PESO, MOSTRA_BALAO_PRODUTO FROM PARAMETROS WHERE COD_CAIXA = ?"),
        {codCaixa});
    ParametrosEntrada p;
    if (q.next()) {
        // An absent limit is no limit (a NULL must not refuse every item).
        p.limitePreco = q.value(0).isNull() ? -1 : q.value(0).toDouble();
        p.puxaPeso = q.value(1).toInt();
        p.mostraBalao = q.value(2).toInt();
    } else {
        p.puxaPeso = 0;
        p.mostraBalao = 0;
    }
    q.close();
    // Both caches are keyed by the one m_caixaLido, so switching terminals drops the other cache.
    // Example: after entrada is read for caixa 1, leIdentificaVendedor(2) resets the entrada
    // cache, and a later call for caixa 1 reads it again.
    if (m_caixaLido != codCaixa)
        m_identificaVendedor.reset();
    m_caixaLido = codCaixa;
    m_parametrosEntrada = p;
    return p;
}

int RepositorioVenda::leIdentificaVendedor(int codCaixa)
{
    if (m_identificaVendedor && m_caixaLido == codCaixa)
        return *m_identificaVendedor;
    db::NativeStatement &q =
        executa(QStringLiteral("SELECT IDENTIFICA_VENDEDOR FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa});
    // A terminal with no PARAMETROS row answers 0, and that 0 is cached like a value that was
    // read.
    const int identifica = q.next() ? q.value(0).toInt() : 0;
    q.close();
    if (m_caixaLido != codCaixa)
        m_parametrosEntrada.reset();
    m_caixaLido = codCaixa;
    m_identificaVendedor = identifica;
    return identifica;
}

void RepositorioVenda::esqueceParametros()
{
    m_parametrosEntrada.reset();
    m_identificaVendedor.reset();
}

std::optional<ClienteDocumento> RepositorioVenda::leCliente(int codigo)
{
    db::NativeStatement &q =
        executa(QStringLiteral("SELECT CPF, NOME, ENDERECO, BAIRRO, CIDADE, UF FROM CLIENTE WHERE CODIGO = ?"), {codigo});
    if (!q.next())
        return std::nullopt;
    ClienteDocumento c;
    c.cpf = db::texto(q.value(0));
    c.nome = db::texto(q.value(1));
    // Street and district are joined by one space, then city and state each follow two spaces:
    // "Rua A", "Centro", "Lins", "SP" give "Rua A Centro  Lins  SP".
    c.endereco = q.value(1).isNull() ? QString()
                                     : db::texto(q.value(2)) + QLatin1Char(' ') + db::texto(q.value(3))
                                           + QStringLiteral("  ") + db::texto(q.value(4)) + QStringLiteral("  ")
                                           + db::texto(q.value(5));
    return c;
}

std::optional<ProdutoEstoque> RepositorioVenda::produtoPorBarra(const QString &barra)
{
    // A text longer than the column can match nothing, so no statement is sent.
    if (barra.size() > LarguraCodBarra)
        return std::nullopt;
    db::NativeStatement &q =
        executa(QStringLiteral("SELECT FIRST 1 ") + Colunas + QStringLiteral(" FROM ESTOQUE WHERE COD_BARRA = ?") + Ativo,
                {barra});
    return q.next() ? std::optional<ProdutoEstoque>(produtoDe(q)) : std::nullopt;
}

std::optional<ProdutoEstoque> RepositorioVenda::produtoPorCodigo(int codigo)
{
    db::NativeStatement &q =
        executa(QStringLiteral("SELECT FIRST 1 ") + Colunas + QStringLiteral(" FROM ESTOQUE WHERE CODIGO = ?") + Ativo,
                {codigo});
    return q.next() ? std::optional<ProdutoEstoque>(produtoDe(q)) : std::nullopt;
}

std::optional<ProdutoEstoque> RepositorioVenda::produtoPorReferenciaIgualOuBarra(const QString &texto)
{
    if (texto.size() > LarguraReferencia)
        return std::nullopt;
    // The reference is compared upper-cased on both sides, while the barcode is compared as typed.
    const QString maiusculo = texto.toUpper();
    // From 21 to 30 characters the text can only be a reference, so COD_BARRA is left out of the
    // query and the wider text is never bound against the 20-wide column.
    if (texto.size() > LarguraCodBarra) {
        db::NativeStatement &q = executa(QStringLiteral("SELECT FIRST 1 ") + Colunas
                                   + QStringLiteral(" FROM ESTOQUE WHERE UPPER(REFERENCIA) = ?") + Ativo
                                   + QStringLiteral(" ORDER BY REFERENCIA, COR, TAMANHO"),
                               {maiusculo});
        return q.next() ? std::optional<ProdutoEstoque>(produtoDe(q)) : std::nullopt;
    }
    {
        // Mostly one product answers (a scanned barcode): it is the answer whatever the order, and
        // the engine need not sort. Only when several do, the ordered read picks one. The text
        // is built once: every item reads through it.
        static const QString sql = QStringLiteral("SELECT FIRST 2 ") + Colunas
                                   + QStringLiteral(" FROM ESTOQUE WHERE (UPPER(REFERENCIA) = ? OR COD_BARRA = ?)")
                                   + Ativo;
        db::NativeStatement &q = executa(sql, {maiusculo, texto});
        if (!q.next())
            return std::nullopt;
        ProdutoEstoque unico = produtoDe(q);
        if (!q.next())
            return unico;
    }
    // Reached only when the unordered read found two rows. The CASE puts an exact reference match
    // before a barcode match, then REFERENCIA, COR and TAMANHO break ties. Example: "ABC" as one
    // product's reference and another's barcode returns the first product.
    db::NativeStatement &q = executa(QStringLiteral("SELECT FIRST 1 ") + Colunas
                               + QStringLiteral(" FROM ESTOQUE WHERE (UPPER(REFERENCIA) = ? OR COD_BARRA = ?)") + Ativo
                               + QStringLiteral(" ORDER BY CASE WHEN UPPER(REFERENCIA) = ? THEN 0 ELSE 1 END, "
                                                "REFERENCIA, COR, TAMANHO"),
                           {maiusculo, texto, maiusculo});
    return q.next() ? std::optional<ProdutoEstoque>(produtoDe(q)) : std::nullopt;
}

std::optional<ProdutoEstoque> RepositorioVenda::produtoPorReferencia(const QString &contem)
{
    if (contem.size() > LarguraReferencia)
        return std::nullopt;
    // contem is bound as given. The caller supplies the LIKE pattern with its wildcards and any
    // backslash escapes, and the width check counts those characters too. Since the column is
    // upper-cased, only upper-case letters in the pattern can match.
    db::NativeStatement &q = executa(QStringLiteral("SELECT FIRST 1 ") + Colunas
                               + QStringLiteral(" FROM ESTOQUE WHERE UPPER(REFERENCIA) LIKE ? ESCAPE '\\'") + Ativo
                               + QStringLiteral(" ORDER BY REFERENCIA, COR, TAMANHO"),
                           {contem});
    return q.next() ? std::optional<ProdutoEstoque>(produtoDe(q)) : std::nullopt;
}

QList<ProdutoEstoque> RepositorioVenda::produtosPorNome(const QString &contem, int maximo)
{
    if (contem.size() > LarguraNome)
        return {};
    // maximo is written into the SQL as the FIRST count and also bounds the loop; results come
    // ordered by NOME.
    db::NativeStatement &q = executa(QStringLiteral("SELECT FIRST %1 ").arg(maximo) + Colunas
                               + QStringLiteral(" FROM ESTOQUE WHERE UPPER(NOME) LIKE ? ESCAPE '\\'") + Ativo
                               + QStringLiteral(" ORDER BY NOME"),
                           {contem});
    QList<ProdutoEstoque> produtos;
    while (produtos.size() < maximo && q.next())
        produtos << produtoDe(q);
    return produtos;
}

std::optional<LinhaGrade> RepositorioVenda::gradePorBarra(const QString &barra)
{
    if (barra.size() > LarguraCodBarra)
        return std::nullopt;
    db::NativeStatement &q = executa(QStringLiteral("SELECT FIRST 1 CODPRODUTO, NUMERACAO, COR, CODBARRA, DIFERENCA "
                                          "FROM ESTOQUE_GRADE WHERE CODBARRA = ?"),
                           {barra});
    if (!q.next())
        return std::nullopt;
    return LinhaGrade{q.value(0).toInt(), db::texto(q.value(1)), db::texto(q.value(2)), db::texto(q.value(3)),
                      q.value(4).toDouble()};
}

// --- writes ---

void RepositorioVenda::abreCupom(const QString &numero, const QString &ccf, const QString &serie, const QDate &data,
                                 const QTime &hora, int codCaixa)
{
    // Reads of an earlier step never join the opening; a new sale reads the terminal's
    // parameters afresh.
    encerraLeitura();
    // Cleared so that leParametrosEntrada and leIdentificaVendedor read the terminal's values
    // afresh for this sale.
    esqueceParametros();
    unidade([&] {
        executa(QStringLiteral("EXECUTE PROCEDURE ST_CODIGO_GLOBAL"), {});
        executa(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_INSERT(?, ?, ?, ?, ?)"), {numero, ccf, serie, data, hora});
        // The new coupon's header is marked in the same transaction as its insert, so a stop
        // before the printer answers finds the opening still marked.
        executa(QStringLiteral("UPDATE CUPOM_TEMP SET AGUARDA_IMPRESSORA = ?"), {MarcaCabecalho});
        executa(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = ? WHERE COD_CAIXA = ?"), {QStringLiteral("SIM"), codCaixa});
    });
    // Reached only after the commit: the header is now the one mark this run knows of.
    marcasGravadas(true, QString());
    // From here on the file names only lines of this sale; a file that cannot be emptied is not
    // used in it (its printed lines lose their marks in transactions of their own).
    m_usaLinhaImpressa = m_linhaImpressa.esquece();
}

void RepositorioVenda::desfazAbertura(int codCaixa)
{
    encerraLeitura();
    unidade([&] {
        executa(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_TEMP_DELETE"), {});
        executa(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = ? WHERE COD_CAIXA = ?"), {QStringLiteral("NAO"), codCaixa});
    });
    // Recorded as carrying no mark once the deletion committed, so the next limpaMarcaAnterior
    // sends no update.
    marcasGravadas(false, QString());
}

void RepositorioVenda::gravaPdvAberto(bool aberto, int codCaixa)
{
    encerraLeitura();
    unidade([&] {
        executa(QStringLiteral("UPDATE PARAMETROS SET PDV_ABERTO = ? WHERE COD_CAIXA = ?"),
                {aberto ? QStringLiteral("SIM") : QStringLiteral("NAO"), codCaixa});
    });
}

void RepositorioVenda::gravaLinhaAguardandoImpressora(const LinhaItemTemp &l)
{
    // The step's reads stay open: they and the row are one transaction. The row is recorded
    // awaiting the printer (the column's default); a mark the printer's answer could not clear
    // (nor record as printed) goes in the same transaction.
    unidade([&] {
        // The previous step's mark is cleared in the same transaction as the insert, so the header
        // or the earlier line loses its mark only if the new row is stored.
        limpaMarcaAnterior();
        executa(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_ITEM_TEMP_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?, ?)"),
                {l.codigo, l.cupom, l.item, l.codProduto, l.unidade, l.qtde, l.unitario, l.subtotal, l.desconto,
                 l.acrescimo, l.total, l.cst, l.aliquota, l.cancelado, l.totalizador, l.tamanho, l.cor, l.grade,
                 l.codBarrasGrade});
        // An item selling a fuelling holds it from now on (a cancellation row lets it go).
        if (l.codAbastecimento > 0 && l.cancelado == 0)
            executa(QStringLiteral("UPDATE CUPOM_ITEM_TEMP SET COD_ABASTECIMENTO = ? WHERE CODIGO = ?"),
                    {l.codAbastecimento, l.codigo});
    });
    // The new row now carries the only mark: its CODIGO becomes m_linhaMarcada.
    marcasGravadas(false, l.codigo);
}

void RepositorioVenda::removeLinhaRecusada(const QString &codigo)
{
    encerraLeitura();
    unidade([&] {
        executa(QStringLiteral("DELETE FROM CUPOM_ITEM_TEMP WHERE CODIGO = ?"), {codigo});
        // Deleting the marked row removes its mark along with it; any other marked row, or the
        // header, still needs clearing.
        if (codigo != m_linhaMarcada)
            limpaMarcaAnterior();
    });
    marcasGravadas(false, QString());
}

void RepositorioVenda::impressoraImprimiu()
{
    encerraLeitura();
    // Nothing is marked and the state is known, so no transaction is needed.
    if (m_marcasConhecidas && !m_cabecalhoMarcado && m_linhaMarcada.isEmpty())
        return;
    // The file serves only a line mark. A header mark, an unknown state, a file that esquece could
    // not empty, or a failed grava all fall through to the database update.
    if (m_marcasConhecidas && !m_cabecalhoMarcado && m_usaLinhaImpressa && m_linhaImpressa.grava(m_linhaMarcada)) {
        // The row keeps its mark; the file tells that the printer printed it.
        marcasGravadas(false, QString());
        return;
    }
    unidade([&] { limpaMarcaAnterior(); });
    marcasGravadas(false, QString());
}

bool RepositorioVenda::linhaImpressa(const QString &codigo)
{
    return m_linhaImpressa.impressa(codigo);
}

bool RepositorioVenda::linhasImpressasDanificadas()
{
    return m_linhaImpressa.danificado();
}

void RepositorioVenda::gravaDescontoItem(int item, double desconto)
{
    encerraLeitura();
    unidade([&] {
        executa(QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_ITEM_TEMP_DESCONTO(?, ?)"), {item, desconto});
        // The discount and the clearing of the previous mark commit together.
        limpaMarcaAnterior();
    });
    marcasGravadas(false, QString());
}

void RepositorioVenda::gravaTipoImpressora(int tipo, int codCaixa)
{
    encerraLeitura();
    unidade([&] {
        executa(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_TIPO = ? WHERE COD_CAIXA = ?"), {tipo, codCaixa});
    });
}

devices::EmitenteImpressao RepositorioVenda::leEmitente()
{
    // Read through ImpressoraStore on the Qt handle, not through m_transacao.
    return ImpressoraStore(m_db).emitente();
}

QList<Promocao> RepositorioVenda::promocoesAtivas(const QDateTime &momento)
{
    constexpr int Maximo = 10000;
    QList<Promocao> promocoes;
    // promocoes is cleared at the start of the body, so if run calls it more than once, rows from
    // an earlier pass are dropped; at most Maximo rows are kept.
    m_leituraPromocoes->run([&](db::NativeTransaction &t) {
        promocoes.clear();
        db::NativeStatement &q =
            t.execute(QStringLiteral("SELECT CODIGO, C_CLI_IDENT, C_MAIORQUE, TIPO_ENTRADA, ENTRADA, QT_ENTRADA, "
                                     "DESCONTO, TIPO_DESC FROM PROMOCAO WHERE ATIVO = 1 AND DATA_INICIO <= ? AND "
                                     "DATA_FIM >= ?"),
                      {momento, momento});
        while (promocoes.size() < Maximo && q.next())
            promocoes << Promocao{q.value(0).toInt(),    q.value(1).toInt() == 1, q.value(2).toDouble(),
                                  q.value(3).toInt(),    q.value(4).toInt(),      q.value(5).toDouble(),
                                  q.value(6).toDouble(), q.value(7).toInt()};
        q.close();
    });
    return promocoes;
}

std::optional<qint64> RepositorioVenda::proximoNumero(QString *erro)
{
    // Delegated to SequenciaStore on the Qt handle; it does not go through this class's open
    // transaction.
    return SequenciaStore(m_db).ProximaSequencia(erro);
}

} // namespace corvane::sale::store
