/*
 * Reads and claims the documents the server shares between tills: pre-sales (C000074, items in
 * C000075) and open tables (R000001, items in R000002). A claim is an UPDATE that only moves a row
 * out of the expected state. One affected row means this till won; no row, or a lock conflict,
 * means another till has it. itemDaLinha turns item rows into ItemDocumento, and alteracaoItens
 * compares two reads, so merging pre-sales can stop when the server's copy changed. New codes come
 * from the server's code table inside the caller's transaction. The table-check line is built from
 * the table's header.
 */
#include "backoffice/documents/documentosstore.h"

#include "platform/database/codigosservidor.h"
#include "platform/database/sql.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <functional>

namespace corvane::backoffice::documents {

namespace {

using db::DatabaseError;
using db::sql::executa;
using db::sql::le;
using db::sql::prepara;

// Trims, then left-pads with zeros: " 42" at width 6 becomes "000042". A longer code is kept
// whole, not cut.
QString zeros(const QString &codigo, int largura)
{
    return codigo.trimmed().rightJustified(largura, QLatin1Char('0'));
}

// The next code of a C000000 sequence inside the caller's transaction (the value it held,
// 6 digits; "000001" when it held 0 or less).
QString proximoCodigo(QSqlDatabase db, const QString &sequencia)
{
    // An empty answer means the sequence has no row in the code table; the throw leaves the
    // caller's transaction uncommitted.
    const std::optional<qint64> anterior = db::CodigosServidor(db).avancaNaTransacao(sequencia);
    if (!anterior)
        throw db::DatabaseError(QStringLiteral("Código de sequência %1 não encontrado na tabela de códigos.").arg(sequencia));
    // For example, a previous value of 57 gives "000057". A value over six digits stays longer:
    // 1234567 gives "1234567".
    return QString::number(*anterior > 0 ? *anterior : 1).rightJustified(6, QLatin1Char('0'));
}

} // namespace

Reivindicacao DocumentosServidorStore::reivindica(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    // Any affected count other than exactly one reads as taken by another till.
    return db::sql::atualizaCondicionado(db, sql, valores) == 1 ? Reivindicacao::Ganha : Reivindicacao::Tomada;
}

Reivindicacao DocumentosServidorStore::reivindicaTodos(QSqlDatabase db, const QString &sql,
                                                       const QList<QVariantList> &valores)
{
    // All rows are claimed in one transaction. Every early return below leaves it uncommitted, so
    // the claims already made are undone and the claim is all or none.
    db::sql::abre(db);
    db::Transaction t(db);
    t.requireActive();
    for (const QVariantList &v : valores) {
        QSqlQuery q = prepara(db, sql, v);
        // The statement is prepared again for each row with that row's values.
        if (!q.exec()) {
            // Another till's claim of the same row, committed or not: this one lost.
            if (db::sql::conflito(q.lastError()))
                return Reivindicacao::Tomada;
            throw db::DatabaseError(q.lastError().text());
        }
        // No matched row means another till already set CAIXA_VENDA, or the item is gone.
        if (q.numRowsAffected() != 1)
            return Reivindicacao::Tomada; // rolled back as the transaction goes out of scope
    }
    t.commit();
    return Reivindicacao::Ganha;
}

// SPCODIGO_DAV's first value is padded to six digits after the "9000" prefix: 123 gives
// "9000000123". A value over six digits makes the number longer.
QString DocumentosServidorStore::novoNumeroDav(QSqlDatabase db)
{
    QSqlQuery n = executa(db, QStringLiteral("EXECUTE PROCEDURE SPCODIGO_DAV"), {});
    if (!n.next())
        throw db::DatabaseError(QStringLiteral("SPCODIGO_DAV não respondeu."));
    const QString numero =
        QStringLiteral("9000") + QString::number(n.value(0).toLongLong()).rightJustified(6, QLatin1Char('0'));
    n.finish();
    return numero;
}

QString DocumentosServidorStore::numeraDav(QSqlDatabase db, const QString &atualiza, const QString &consulta,
                                           const QString &codigo, bool *novo)
{
    *novo = false;
    db::sql::abre(db);
    db::Transaction t(db);
    t.requireActive();
    // The number is drawn and the update written in one transaction. That transaction is committed
    // even when no row was updated, so the drawn number stays used.
    const QString numero = novoNumeroDav(db);
    QSqlQuery u = executa(db, atualiza, {numero, codigo});
    const bool gravado = u.numRowsAffected() == 1;
    u.finish();
    t.commit();
    if (gravado) {
        *novo = true;
        return numero;
    }
    // When the update touched no row, the number already stored is read back by consulta (trimmed)
    // and *novo stays false. It is empty when consulta finds no row.
    QString atual;
    le(db, consulta, {codigo}, [&](const QSqlQuery &q) { atual = q.value(0).toString().trimmed(); });
    return atual;
}

// Columns 0 to 8 must come in the order both item queries use. colunaCadastro is the joined
// product's own CODIGO: it is null when the LEFT JOIN found no product, which marks the item as
// sold without a registered product.
ItemDocumento DocumentosServidorStore::itemDaLinha(const QSqlQuery &q, int colunaCadastro)
{
    ItemDocumento i;
    // The code is read as text and trimmed before toInt; text that is not a number gives 0.
    i.codproduto = q.value(0).toString().trimmed().toInt();
    i.produto = q.value(1).toString();
    i.unidade = q.value(2).toString();
    i.cst = q.value(3).toString();
    i.aliquota = q.value(4).toDouble();
    i.codbarra = q.value(5).toString();
    i.qtde = q.value(6).toDouble();
    i.unitario = q.value(7).toDouble();
    i.total = q.value(8).toDouble();
    i.semCadastro = q.value(colunaCadastro).isNull();
    return i;
}

namespace {

// Fixed decimals with a comma separator: 1.5 with 3 places gives "1,500".
QString texto(double v, int casas)
{
    return QString::number(v, 'f', casas).replace(QLatin1Char('.'), QLatin1Char(','));
}

// What of item `n` differs, or empty.
QString alteracaoItem(int n, const ItemDocumento &a, const ItemDocumento &b)
{
    QStringList d;
    // Values are compared through their rounded text, so a difference below the shown places
    // (quantity 2.0000001 against 2 at three places) counts as unchanged.
    const auto valor = [&d](const char *nome, double x, double y, int casas) {
        if (texto(x, casas) != texto(y, casas))
            d << QStringLiteral("%1 %2 -> %3").arg(QString::fromUtf8(nome), texto(x, casas), texto(y, casas));
    };
    // A product gaining or losing its registration counts as a product change even when the code
    // stays; the codes are shown padded to six digits.
    if (a.codproduto != b.codproduto || a.semCadastro != b.semCadastro)
        d << QStringLiteral("produto %1 -> %2").arg(a.codproduto, 6, 10, QLatin1Char('0')).arg(b.codproduto, 6, 10, QLatin1Char('0'));
    valor("quantidade", a.qtde, b.qtde, 3);
    valor("unitário", a.unitario, b.unitario, 4);
    valor("total", a.total, b.total, 2);
    valor("desconto", a.desconto, b.desconto, 2);
    valor("acréscimo", a.acrescimo, b.acrescimo, 2);
    if (a.cancelado != b.cancelado)
        d << (b.cancelado ? QStringLiteral("cancelado") : QStringLiteral("não mais cancelado"));
    if (a.codigo != b.codigo)
        d << QStringLiteral("outra linha");
    if (a.produto != b.produto || a.unidade != b.unidade || a.cst != b.cst || a.codbarra != b.codbarra
        || texto(a.aliquota, 2) != texto(b.aliquota, 2))
        d << QStringLiteral("cadastro do produto");
    if (d.isEmpty())
        return {};
    // The item is named by the product text of the first read, so it still reads "item 2 (COCA
    // 2L): total 10,00 -> 12,00" after the product was renamed.
    return QStringLiteral("item %1 (%2): %3").arg(n).arg(a.produto.trimmed(), d.join(QStringLiteral(", ")));
}

} // namespace

// Compares item by item by position, then reports a different count. For example, one item
// inserted in the middle shows as changes on every later item plus "4 itens em vez de 3".
QString alteracaoItens(const QList<ItemDocumento> &lidos, const QList<ItemDocumento> &agora)
{
    QStringList d;
    const qsizetype comuns = qMin(lidos.size(), agora.size());
    for (qsizetype i = 0; i < comuns; ++i) {
        const QString item = alteracaoItem(int(i) + 1, lidos.at(i), agora.at(i));
        if (!item.isEmpty())
            d << item;
    }
    if (lidos.size() != agora.size())
        d << QStringLiteral("%1 itens em vez de %2").arg(agora.size()).arg(lidos.size());
    return d.join(QStringLiteral("; "));
}

// Answers each product code without a registration once, padded to six digits, in the order first
// seen.
QStringList produtosSemCadastro(const QList<ItemDocumento> &itens)
{
    QStringList codigos;
    for (const ItemDocumento &i : itens) {
        const QString codigo = QString::number(i.codproduto).rightJustified(6, QLatin1Char('0'));
        if (i.semCadastro && !codigos.contains(codigo))
            codigos << codigo;
    }
    return codigos;
}

QList<PreVendaListada> PreVendaStore::abertas()
{
    // COALESCE lists a pre-sale with a null TIPO as type 0. The LEFT JOINs keep pre-sales whose
    // client or salesperson is missing, with those names empty.
    QList<PreVendaListada> lista;
    // Quotes (TIPO 9) and quotes already sold (10) are not pre-sales.
    le(m_db,
       QStringLiteral("SELECT P.CODIGO, P.DATA, C.NOME, P.TOTAL, V.NOME, P.CODCLIENTE, P.CODVENDEDOR, "
                      "P.DESCONTO, P.ACRESCIMO FROM C000074 P "
                      "LEFT JOIN C000007 C ON C.CODIGO = P.CODCLIENTE "
                      "LEFT JOIN C000008 V ON V.CODIGO = P.CODVENDEDOR "
                      "WHERE COALESCE(P.TIPO, 0) NOT IN (9, 10) AND P.SITUACAO = ? ORDER BY P.CODIGO"),
       {SituacaoPreVenda::Aberta}, [&](const QSqlQuery &q) {
           PreVendaListada p;
           p.codigo = q.value(0).toString();
           p.data = q.value(1).toDate();
           p.cliente = q.value(2).toString();
           p.valor = q.value(3).toDouble();
           p.vendedor = q.value(4).toString();
           p.codCliente = q.value(5).toString();
           p.codVendedor = q.value(6).toString();
           p.desconto = q.value(7).toDouble();
           p.acrescimo = q.value(8).toDouble();
           lista << p;
       });
    return lista;
}

namespace {

// Items are found by pre-sale number and date together. Column 12 (the product's own CODIGO) is
// the registration column that itemDaLinha checks.
const QString SelectItensPreVenda = QStringLiteral(
    "SELECT I.CODPRODUTO, P.PRODUTO, I.UNIDADE, P.CST, P.ALIQUOTA, P.CODBARRA, I.QTDE, I.UNITARIO, I.TOTAL, "
    "I.DESCONTO, I.ACRESCIMO, I.CODVENDEDOR, P.CODIGO FROM C000075 I LEFT JOIN C000025 P ON I.CODPRODUTO = P.CODIGO "
    "WHERE I.NUMERONOTA = ? AND I.DATA = ? ORDER BY I.CODIGO");

} // namespace

ItemDocumento PreVendaStore::itemPreVenda(const QSqlQuery &q)
{
    // Columns 9 to 11 are only in the pre-sale query, so they are read here rather than in
    // itemDaLinha.
    ItemDocumento i = itemDaLinha(q, 12);
    i.desconto = q.value(9).toDouble();
    i.acrescimo = q.value(10).toDouble();
    i.codVendedor = q.value(11).toString();
    return i;
}

QList<ItemDocumento> PreVendaStore::itens(const QString &codigo, const QDate &data)
{
    QList<ItemDocumento> itens;
    le(m_db, SelectItensPreVenda, {codigo, data}, [&](const QSqlQuery &q) { itens << itemPreVenda(q); });
    return itens;
}

// Moves the pre-sale from Aberta to EmVenda and records the till, but only while it is still
// Aberta and not a quote. A second till's identical update matches no row and gets Tomada.
Reivindicacao PreVendaStore::reivindica(const QString &codigo, int caixa)
{
    return DocumentosServidorStore::reivindica(m_db,
                           QStringLiteral("UPDATE C000074 SET SITUACAO = ?, CAIXA_VENDA = ? WHERE CODIGO = ? "
                                          "AND SITUACAO = ? AND COALESCE(TIPO, 0) NOT IN (9, 10)"),
                           {SituacaoPreVenda::EmVenda, caixa, codigo, SituacaoPreVenda::Aberta});
}

// COALESCE(CAIXA_VENDA, caixa) = caixa matches this till's claim or a claim with no till. A
// pre-sale claimed by another till is left as is.
void PreVendaStore::libera(const QString &codigo, int caixa)
{
    // A claim without a till's code was made before claims carried one: its till gives it back.
    db::sql::atualizaCondicionado(m_db,
                                  QStringLiteral("UPDATE C000074 SET SITUACAO = ?, CAIXA_VENDA = NULL WHERE CODIGO = ? "
                                                 "AND SITUACAO = ? AND COALESCE(CAIXA_VENDA, ?) = ?"),
                                  {SituacaoPreVenda::Aberta, codigo, SituacaoPreVenda::EmVenda, caixa, caixa});
}

void PreVendaStore::cancela(const QString &codigo)
{
    // Only an open or claimed pre-sale is cancelled; any other state stays unchanged.
    db::sql::atualizaCondicionado(m_db, QStringLiteral("UPDATE C000074 SET SITUACAO = ? WHERE CODIGO = ? AND SITUACAO IN (?, ?)"),
                         {SituacaoPreVenda::Cancelada, codigo, SituacaoPreVenda::Aberta, SituacaoPreVenda::EmVenda});
}

// The order is: claim the joined pre-sales by cancelling them, check their items are unchanged,
// then insert the merged pre-sale and its items, all in one transaction. *resultado starts as
// Tomada, and the empty string is returned whenever it is not Ganha.
QString PreVendaStore::concilia(const Conciliacao &c, Reivindicacao *resultado)
{
    *resultado = Reivindicacao::Tomada;
    if (!m_db.isOpen() && !m_db.open())
        throw db::DatabaseError(m_db.lastError().text());
    db::Transaction t(m_db);
    t.requireActive();
    // The joined pre-sales first: one already taken elsewhere stops the merge before anything
    // is written (the transaction is rolled back as it goes out of scope).
    for (const QString &codigo : c.preVendas) {
        // A joined pre-sale must still be Aberta; one in any other state makes the whole merge
        // Tomada.
        QSqlQuery q = prepara(m_db, QStringLiteral("UPDATE C000074 SET SITUACAO = ? WHERE CODIGO = ? AND SITUACAO = ?"),
                              {SituacaoPreVenda::Cancelada, codigo, SituacaoPreVenda::Aberta});
        if (!q.exec()) {
            if (db::sql::conflito(q.lastError()))
                return {};
            throw db::DatabaseError(q.lastError().text());
        }
        if (q.numRowsAffected() != 1)
            return {};
        q.finish();
    }
    // Each joined pre-sale still has the items the merge was made of: one changed on the server
    // since it was read stops the merge too, so no change is lost with the pre-sale cancelled.
    for (const PreVendaLida &lida : c.lidas) {
        QList<ItemDocumento> agora;
        // Re-read inside the same transaction, after the pre-sale rows were updated above.
        QSqlQuery q = executa(m_db, SelectItensPreVenda, {lida.codigo, lida.data});
        while (q.next())
            agora << itemPreVenda(q);
        q.finish();
        // Any difference in the re-read items answers Alterada; leaving the function without
        // commit undoes the cancellations.
        if (!alteracaoItens(lida.itens, agora).isEmpty()) {
            *resultado = Reivindicacao::Alterada;
            return {};
        }
    }
    // The new pre-sale's code and each item's code come from the code table within this
    // transaction, so they are committed together with the rows.
    const QString codigo = proximoCodigo(m_db, QStringLiteral("000048"));
    const QString cliente = zeros(c.codCliente, 6);
    // Padded like the items' (and C000008's) codes, so the list finds the salesperson.
    const QString vendedor = c.itens.isEmpty() ? QString() : zeros(c.itens.first().codVendedor, 6);
    // TOTAL, SUBTOTAL and MEIO_CREDIARIO all receive the merged total; the header's discount and
    // acréscimo are written as 0, and the new pre-sale starts Aberta.
    executa(m_db,
            QStringLiteral("INSERT INTO C000074 (CODIGO, DATA, CODCLIENTE, CODVENDEDOR, CODCAIXA, TOTAL, SUBTOTAL, "
                           "MEIO_CREDIARIO, DESCONTO, ACRESCIMO, RETIRADO, OBS, CUPOM_FISCAL, TIPO, SITUACAO) "
                           "VALUES (?, ?, ?, ?, '000099', ?, ?, ?, 0, 0, '', '', '0', 0, ?)"),
            {codigo, c.data, cliente, vendedor, c.total, c.total, c.total, SituacaoPreVenda::Aberta});
    for (const ItemDocumento &i : c.itens) {
        // CODNOTA and NUMERONOTA both hold the new pre-sale's code. The product code is padded to
        // six digits so the LEFT JOIN of SelectItensPreVenda finds it.
        executa(m_db,
                QStringLiteral("INSERT INTO C000075 (CODIGO, CODNOTA, NUMERONOTA, CODPRODUTO, QTDE, UNITARIO, TOTAL, "
                               "DESCONTO, ACRESCIMO, UNIDADE, CODCLIENTE, CODVENDEDOR, MOVIMENTO, DATA) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 2, ?)"),
                {proximoCodigo(m_db, QStringLiteral("000032")), codigo, codigo,
                 QString::number(i.codproduto).rightJustified(6, QLatin1Char('0')), i.qtde, i.unitario, i.total,
                 i.desconto, i.unidade, cliente, zeros(i.codVendedor, 6), c.data});
    }
    t.commit();
    *resultado = Reivindicacao::Ganha;
    return codigo;
}

// Only items no till has claimed are listed, so a table whose items are all claimed does not
// appear. Cancelled items count as zero: items of 10, 5 (cancelled) and 7 give a consumption of
// 17.
QList<MesaListada> MesaStore::abertas()
{
    QList<MesaListada> lista;
    // The consumption is what the table's sale will charge: its cancelled items are left out.
    le(m_db,
       QStringLiteral("SELECT M.CODIGO, M.DATA, M.HORA, "
                      "SUM(CASE WHEN COALESCE(I.CANCELADO, 0) = 0 THEN I.TOTAL ELSE 0 END) FROM R000001 M "
                      "JOIN R000002 I ON I.COD_MESA = M.CODIGO WHERE I.CAIXA_VENDA IS NULL "
                      "GROUP BY M.CODIGO, M.DATA, M.HORA ORDER BY M.CODIGO"),
       {}, [&](const QSqlQuery &q) {
           MesaListada m;
           m.numero = q.value(0).toInt();
           m.data = q.value(1).toDate();
           m.hora = q.value(2).toTime();
           m.consumo = q.value(3).toDouble();
           lista << m;
       });
    return lista;
}

namespace {

// The text ends after the table number's parameter, with a trailing space, so callers append their
// CAIXA_VENDA condition and ORDER BY. Column 10 is the item's code and column 11 the product's
// registration.
const QString SelectItensMesa = QStringLiteral(
    "SELECT I.COD_PRODUTO, P.PRODUTO, P.UNIDADE, P.CST, P.ALIQUOTA, P.CODBARRA, I.QTDE, I.UNITARIO, I.TOTAL, "
    "I.CANCELADO, I.CODIGO, P.CODIGO FROM R000002 I LEFT JOIN C000025 P ON I.COD_PRODUTO = P.CODIGO "
    "WHERE I.COD_MESA = ? ");

} // namespace

QList<ItemDocumento> MesaStore::itens(int numero)
{
    QList<ItemDocumento> itens;
    // Unclaimed items only; cancelled items are included, with their flag set.
    le(m_db, SelectItensMesa + QStringLiteral("AND I.CAIXA_VENDA IS NULL ORDER BY I.CODIGO"), {numero},
       [&](const QSqlQuery &q) {
           ItemDocumento i = itemDaLinha(q, 11);
           i.cancelado = q.value(9).toInt() != 0;
           i.codigo = q.value(10).toInt();
           itens << i;
       });
    return itens;
}

// Answers this till's claimed items of the table, limited to the given item codes. A listed code
// that this till no longer holds is simply missing from the answer.
QList<ItemDocumento> MesaStore::itensReivindicados(int numero, const QList<int> &codigos, int caixa)
{
    QList<ItemDocumento> itens;
    le(m_db, SelectItensMesa + QStringLiteral("AND I.CAIXA_VENDA = ? ORDER BY I.CODIGO"), {numero, caixa},
       [&](const QSqlQuery &q) {
           ItemDocumento i = itemDaLinha(q, 11);
           i.cancelado = q.value(9).toInt() != 0;
           i.codigo = q.value(10).toInt();
           if (codigos.contains(i.codigo))
               itens << i;
       });
    return itens;
}

bool MesaStore::emVenda(int numero)
{
    bool tem = false;
    // True when any till has claimed any item of the table.
    le(m_db, QStringLiteral("SELECT FIRST 1 1 FROM R000002 WHERE COD_MESA = ? AND CAIXA_VENDA IS NOT NULL"), {numero},
       [&](const QSqlQuery &) { tem = true; });
    return tem;
}

Reivindicacao MesaStore::reivindica(int numero, const QList<int> &itens, int caixa)
{
    // One parameter row per item, in the order of the UPDATE's placeholders. An empty list runs no
    // statement and answers Ganha.
    QList<QVariantList> valores;
    for (const int item : itens)
        valores << QVariantList{caixa, item, numero};
    return reivindicaTodos(m_db,
                           QStringLiteral("UPDATE R000002 SET CAIXA_VENDA = ? WHERE CODIGO = ? AND COD_MESA = ? "
                                          "AND CAIXA_VENDA IS NULL"),
                           valores);
}

// Releases only the rows this till claimed; a row held by another till, or already free, matches
// nothing and is skipped without error.
void MesaStore::libera(int numero, const QList<int> &itens, int caixa)
{
    db::sql::abre(m_db);
    db::Transaction t(m_db);
    t.requireActive();
    for (const int item : itens)
        executa(m_db,
                QStringLiteral("UPDATE R000002 SET CAIXA_VENDA = NULL WHERE CODIGO = ? AND COD_MESA = ? AND CAIXA_VENDA = ?"),
                {item, numero, caixa});
    t.commit();
}

CabecalhoMesa MesaStore::cabecalho(int numero)
{
    CabecalhoMesa c;
    // existe stays false when the table has no header row; all other fields then keep their
    // defaults.
    le(m_db, QStringLiteral("SELECT COO, CER, ECF, DATA, HORA FROM R000001 WHERE CODIGO = ?"), {numero},
       [&](const QSqlQuery &q) {
           c.existe = true;
           c.coo = q.value(0).toString();
           c.cer = q.value(1).toString();
           c.ecf = q.value(2).toString();
           c.data = q.value(3).toDate();
           c.hora = q.value(4).toTime();
       });
    return c;
}

void MesaStore::conferenciaImpressa(int numero, const QString &coo, const QString &cer)
{
    db::sql::abre(m_db);
    db::Transaction t(m_db);
    t.requireActive();
    // Records the printed check's COO and CER, with ECF set to '01'.
    executa(m_db, QStringLiteral("UPDATE R000001 SET COO = ?, CER = ?, ECF = '01' WHERE CODIGO = ?"), {coo, cer, numero});
    t.commit();
}

QString textoConferenciaMesa(const CabecalhoMesa &c, int numero)
{
    // Each field is parsed as a number and then padded, so text that is not a number becomes
    // zeros: an ecf of "1" gives "001", a coo of " 345" gives "000345".
    auto z = [](const QString &texto, int largura) {
        return QString::number(texto.trimmed().toLongLong()).rightJustified(largura, QLatin1Char('0'));
    };
    // For example, with ecf "1", cer "12", coo "345" and table 7: "ECF: 001 - Conferência de Mesa
    // - CER No. 0012 - COO No. 000345 - Mesa: 000007".
    return QStringLiteral("ECF: ") + z(c.ecf, 3) + QStringLiteral(" - Conferência de Mesa - ") + QStringLiteral("CER No. ")
           + z(c.cer, 4) + QStringLiteral(" - ") + QStringLiteral("COO No. ") + z(c.coo, 6) + QStringLiteral(" - Mesa: ")
           + z(QString::number(numero), 6);
}

} // namespace corvane::backoffice::documents
