/*
 * Reads and claims the server's quotes on the server connection, and keeps the till's DAV rows on
 * the local one. Each method opens its connection, runs its statements inside a db::Transaction
 * and commits last, so an exception thrown by a statement skips the commit. Numbering and claiming
 * pass table-specific SQL to the shared DocumentosServidorStore helpers, and the quote update
 * conditions in that SQL decide which till wins.
 */
#include "backoffice/documents/orcamentostore.h"

#include "platform/database/sql.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace corvane::backoffice::documents {

namespace {

using db::DatabaseError;
using db::sql::abre;
using db::sql::executa;

} // namespace

// TIPO 9 and CAIXA_VENDA IS NULL apply to every filter, so even a quote asked for by number is not
// listed while a till holds it.
QList<OrcamentoListado> OrcamentoStore::lista(const FiltroOrcamento &f)
{
    abre(m_db);
    QString sql = QStringLiteral("SELECT O.CODIGO, O.DAV, O.DATA, C.NOME, O.TOTAL, C.CPF, O.CODCLIENTE FROM C000074 O "
                                 "LEFT JOIN C000007 C ON C.CODIGO = O.CODCLIENTE WHERE O.TIPO = 9 "
                                 "AND O.CAIXA_VENDA IS NULL");
    QVariantList valores;
    if (!f.numero.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND O.CODIGO = ?");
        // A number replaces the period and customer filters and is padded to six digits: "10"
        // becomes "000010". rightJustified does not cut longer text, so "1234567" is kept as
        // typed.
        valores << f.numero.trimmed().rightJustified(6, QLatin1Char('0'));
    } else {
        sql += QStringLiteral(" AND O.DATA BETWEEN ? AND ?");
        valores << f.inicio << f.fim;
        if (!f.cliente.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND O.CODCLIENTE = ?");
            // The customer code is padded the same way, and it only narrows a period search.
            valores << f.cliente.trimmed().rightJustified(6, QLatin1Char('0'));
        }
    }
    sql += QStringLiteral(" ORDER BY O.DATA, O.CODIGO");
    QList<OrcamentoListado> lista;
    db::Transaction t(m_db);
    QSqlQuery q = executa(m_db, sql, valores);
    while (q.next()) {
        OrcamentoListado o;
        o.codigo = q.value(0).toString();
        // Trimmed, so a blank DAV reads as empty.
        o.dav = q.value(1).toString().trimmed();
        o.data = q.value(2).toDate();
        // LEFT JOIN: with no customer row, NOME is null and reads as an empty string.
        o.cliente = q.value(3).toString();
        o.total = q.value(4).toDouble();
        o.cpf = q.value(5).toString();
        o.codCliente = q.value(6).toString();
        lista << o;
    }
    // The result set is released before the transaction commits.
    q.finish();
    t.commit();
    return lista;
}

QString OrcamentoStore::numeraDav(const QString &codigo, bool *novo)
{
    // The UPDATE writes the number only while DAV is null or blank, so a quote another till
    // already numbered keeps its number, and the SELECT reads back whichever number is stored.
    return DocumentosServidorStore::numeraDav(m_db,
                          QStringLiteral("UPDATE C000074 SET DAV = ? WHERE CODIGO = ? AND TIPO = 9 "
                                         "AND (DAV IS NULL OR TRIM(DAV) = '')"),
                          QStringLiteral("SELECT DAV FROM C000074 WHERE CODIGO = ?"), codigo, novo);
}

QList<ItemDocumento> OrcamentoStore::itens(const QString &codigo)
{
    abre(m_db);
    QList<ItemDocumento> itens;
    db::Transaction t(m_db);
    QSqlQuery q = executa(m_db,
                          QStringLiteral("SELECT I.CODPRODUTO, P.PRODUTO, I.UNIDADE, P.CST, P.ALIQUOTA, P.CODBARRA, I.QTDE, "
                                         "I.UNITARIO, I.TOTAL, I.DESCONTO, I.ACRESCIMO, P.CODIGO FROM C000075 I "
                                         "LEFT JOIN C000025 P ON I.CODPRODUTO = P.CODIGO WHERE I.CODNOTA = ? "
                                         "ORDER BY I.CODIGO"),
                          {codigo});
    while (q.next()) {
        // Index 11 is P.CODIGO from the LEFT JOIN, which is null when the item's product is
        // missing from C000025.
        ItemDocumento i = itemDaLinha(q, 11);
        i.desconto = q.value(9).toDouble();
        i.acrescimo = q.value(10).toDouble();
        itens << i;
    }
    q.finish();
    t.commit();
    return itens;
}

Reivindicacao OrcamentoStore::reivindica(const QString &codigo, int caixa)
{
    // Only an update that finds CAIXA_VENDA still null matches the row, so of two tills claiming
    // at once only one changes it.
    return DocumentosServidorStore::reivindica(m_db,
                                               QStringLiteral("UPDATE C000074 SET CAIXA_VENDA = ? WHERE CODIGO = ? "
                                                              "AND TIPO = 9 AND CAIXA_VENDA IS NULL"),
                                               {caixa, codigo});
}

void OrcamentoStore::libera(const QString &codigo, int caixa)
{
    // Conditioned on CAIXA_VENDA being this till's code, so a quote another till holds, or one
    // already free, is not touched.
    db::sql::atualizaCondicionado(m_db,
                                  QStringLiteral("UPDATE C000074 SET CAIXA_VENDA = NULL WHERE CODIGO = ? AND TIPO = 9 "
                                                 "AND CAIXA_VENDA = ?"),
                                  {codigo, caixa});
}

void DavLocalStore::registra(const QString &numero, const QString &serieCaixa, const QDate &data, const QString &titulo,
                             double valor)
{
    abre(m_db);
    db::Transaction t(m_db);
    // The parameters are key, series, COO, number, date, title and value: here `numero` is both
    // the key and the number, and COO is an empty string.
    executa(m_db, QStringLiteral("EXECUTE PROCEDURE ST_DAV(?, ?, ?, ?, ?, ?, ?)"),
            {numero, serieCaixa, QString(), numero, data, titulo, valor});
    t.commit();
}

void DavLocalStore::impresso(const QString &numero, const QString &coo, const QString &chave,
                             const QString &serieCaixa, const QDate &data, const QString &titulo, double valor)
{
    abre(m_db);
    db::Transaction t(m_db);
    // The existing row is updated first; no affected row means this till has no DAV row for the
    // number, and ST_DAV makes one with the key `chave` and the COO already filled in. Both steps
    // run in one transaction.
    QSqlQuery u = executa(m_db, QStringLiteral("UPDATE DAV SET COO = ? WHERE NUMERO = ?"), {coo, numero});
    const bool existe = u.numRowsAffected() > 0;
    u.finish();
    if (!existe)
        executa(m_db, QStringLiteral("EXECUTE PROCEDURE ST_DAV(?, ?, ?, ?, ?, ?, ?)"),
                {chave, serieCaixa, coo, numero, data, titulo, valor});
    t.commit();
}

void DavLocalStore::cupomDoDav(const QString &numero, const QString &coo, const QString &ccf)
{
    abre(m_db);
    db::Transaction t(m_db);
    // With no DAV row for `numero`, nothing changes and no error is raised here.
    executa(m_db, QStringLiteral("UPDATE DAV SET COO_CUPOM_FISCAL = ?, CCF = ? WHERE NUMERO = ?"), {coo, ccf, numero});
    t.commit();
}

} // namespace corvane::backoffice::documents
