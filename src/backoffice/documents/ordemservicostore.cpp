/*
 * Reads the server's open service orders (C000051 rows whose SITUACAO starts with "ABERTA"), with
 * their services in C000053 and products in C000032, and moves an order between open, in sale and
 * cancelled. Reads go through db::sql::le with a callback per row; the state changes are single
 * updates whose conditions compare the situation the till read. A claim sets SITUACAO to
 * SituacaoOS::EmVenda with the till's code and libera puts the situation back. linhaServicos turns
 * the services' sum into one sale item.
 */
#include "backoffice/documents/ordemservicostore.h"

#include "platform/database/sql.h"
#include "platform/database/erro.h"
#include "platform/database/firebird.h"

#include <QSqlQuery>
#include <QVariant>

namespace corvane::backoffice::documents {

namespace {

using db::DatabaseError;

// Ends in a WHERE clause, so callers add " AND ..." or " ORDER BY ..."; daLinha reads the columns
// by these positions.
const QString SelectOS = QStringLiteral(
    "SELECT O.CODIGO, O.DAV_ATUAL, O.DAV, O.DAV_IMPRESSO, O.DATA, C.NOME, C.CPF, O.TOTAL, V.NOME, O.CODCLIENTE, "
    "O.CODATENDENTE, O.DESCONTO, O.SITUACAO, O.MARCA, O.MODELO, O.SERIAL, O.SERVICO_SUBTOTAL, O.SERVICO_DESCONTO, "
    "O.SERVICO_TOTAL, O.PRODUTO_SUBTOTAL, O.PRODUTO_DESCONTO, O.PRODUTO_TOTAL, O.SUBTOTAL FROM C000051 O "
    "LEFT JOIN C000007 C ON C.CODIGO = O.CODCLIENTE "
    "LEFT JOIN C000008 V ON V.CODIGO = O.CODATENDENTE "
    "WHERE O.SITUACAO LIKE 'ABERTA%'");

OrdemServicoListada daLinha(const QSqlQuery &q)
{
    OrdemServicoListada o;
    o.codigo = q.value(0).toString();
    // DAV_ATUAL becomes the current DAV, and the DAV column becomes the list of earlier ones.
    o.dav = q.value(1).toString().trimmed();
    o.davAnterior = q.value(2).toString().trimmed();
    // Only 1 counts as printed; null reads as 0, so it counts as not printed.
    o.davImpresso = q.value(3).toInt() == 1;
    o.data = q.value(4).toDate();
    o.cliente = q.value(5).toString();
    o.cpf = q.value(6).toString();
    o.total = q.value(7).toDouble();
    o.atendente = q.value(8).toString();
    o.codCliente = q.value(9).toString();
    o.codAtendente = q.value(10).toString();
    o.desconto = q.value(11).toDouble();
    o.situacao = q.value(12).toString();
    o.marca = q.value(13).toString();
    o.modelo = q.value(14).toString();
    o.serial = q.value(15).toString();
    o.servicoSubtotal = q.value(16).toDouble();
    o.servicoDesconto = q.value(17).toDouble();
    o.servicoTotal = q.value(18).toDouble();
    o.produtoSubtotal = q.value(19).toDouble();
    o.produtoDesconto = q.value(20).toDouble();
    o.produtoTotal = q.value(21).toDouble();
    o.subtotal = q.value(22).toDouble();
    return o;
}

} // namespace

QList<OrdemServicoListada> OrdemServicoStore::abertas()
{
    QList<OrdemServicoListada> lista;
    db::sql::le(m_db, SelectOS + QStringLiteral(" ORDER BY O.CODIGO"), {},
            [&](const QSqlQuery &q) { lista << daLinha(q); });
    return lista;
}

// nullopt when the order does not exist or is no longer open.
std::optional<OrdemServicoListada> OrdemServicoStore::aberta(const QString &codigo)
{
    std::optional<OrdemServicoListada> os;
    db::sql::le(m_db, SelectOS + QStringLiteral(" AND O.CODIGO = ?"), {codigo},
            [&](const QSqlQuery &q) { os = daLinha(q); });
    return os;
}

QString OrdemServicoStore::novoDav()
{
    db::sql::abre(m_db);
    db::Transaction t(m_db);
    t.requireActive();
    // The new number is taken inside a transaction that commits before it is returned.
    const QString numero = novoNumeroDav(m_db);
    t.commit();
    return numero;
}

QString OrdemServicoStore::numeraDav(const QString &codigo, bool *novo)
{
    // Same rule as the quotes, on DAV_ATUAL: written only while it is null or blank, then read
    // back.
    return DocumentosServidorStore::numeraDav(m_db,
                          QStringLiteral("UPDATE C000051 SET DAV_ATUAL = ? WHERE CODIGO = ? "
                                         "AND (DAV_ATUAL IS NULL OR TRIM(DAV_ATUAL) = '')"),
                          QStringLiteral("SELECT DAV_ATUAL FROM C000051 WHERE CODIGO = ?"), codigo, novo);
}

QList<ItemDocumento> OrdemServicoStore::produtos(const QString &codigo)
{
    QList<ItemDocumento> itens;
    // The order's own unit, CST and rate, the product's where the order has none.
    db::sql::le(m_db,
            QStringLiteral("SELECT I.CODPRODUTO, P.PRODUTO, COALESCE(I.UNIDADE, P.UNIDADE), COALESCE(I.CST, P.CST), "
                           "COALESCE(I.ALIQUOTA, P.ALIQUOTA), P.CODBARRA, I.QTDE, I.UNITARIO, I.TOTAL, I.DESCONTO, "
                           "I.ACRESCIMO, P.CODIGO FROM C000032 I LEFT JOIN C000025 P ON I.CODPRODUTO = P.CODIGO "
                           "WHERE I.CODNOTA = ? ORDER BY I.CODIGO"),
            {codigo}, [&](const QSqlQuery &q) {
                // Index 11 is P.CODIGO, null when the product row is missing.
                ItemDocumento i = itemDaLinha(q, 11);
                i.desconto = q.value(9).toDouble();
                i.acrescimo = q.value(10).toDouble();
                itens << i;
            });
    return itens;
}

QList<ServicoOS> OrdemServicoStore::servicos(const QString &codigo)
{
    QList<ServicoOS> lista;
    db::sql::le(m_db, QStringLiteral("SELECT CODSERVICO, SERVICO, VALOR FROM C000053 WHERE CODOS = ? ORDER BY CODIGO"),
            {codigo}, [&](const QSqlQuery &q) {
                lista << ServicoOS{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()};
            });
    return lista;
}

double OrdemServicoStore::somaServicos(const QString &codigo)
{
    double soma = 0;
    db::sql::le(m_db, QStringLiteral("SELECT SUM(VALOR) FROM C000053 WHERE CODOS = ?"), {codigo},
            [&](const QSqlQuery &q) { soma = q.value(0).toDouble(); });
    return soma;
}

void OrdemServicoStore::davImpresso(const QString &codigo, const QString &dav, const std::optional<QString> &anteriores)
{
    db::sql::abre(m_db);
    db::Transaction t(m_db);
    t.requireActive();
    // With `anteriores` the DAV column, the earlier-documents list, is rewritten as well; without
    // it that column keeps its value.
    if (anteriores)
        db::sql::executa(m_db, QStringLiteral("UPDATE C000051 SET DAV_IMPRESSO = 1, DAV_ATUAL = ?, DAV = ? WHERE CODIGO = ?"),
                     {dav, *anteriores, codigo});
    else
        db::sql::executa(m_db, QStringLiteral("UPDATE C000051 SET DAV_IMPRESSO = 1, DAV_ATUAL = ? WHERE CODIGO = ?"),
                     {dav, codigo});
    t.commit();
}

QString OrdemServicoStore::situacaoAberta(const QString &codigo)
{
    QString atual;
    db::sql::le(m_db, QStringLiteral("SELECT SITUACAO FROM C000051 WHERE CODIGO = ?"), {codigo},
                [&](const QSqlQuery &q) { atual = q.value(0).toString(); });
    // Empty when the order is missing or its situation no longer starts with "ABERTA"; an open
    // order answers its exact situation, such as "ABERTA".
    return atual.startsWith(QLatin1String("ABERTA")) ? atual : QString();
}

Reivindicacao OrdemServicoStore::reivindica(const QString &codigo, const QString &situacao, int caixa)
{
    // A situation that is not open is answered as taken without touching the server.
    if (!situacao.startsWith(QLatin1String("ABERTA")))
        return Reivindicacao::Tomada;
    // The row matches only while SITUACAO still equals the value the till read, so an order whose
    // situation changed since then is not claimed.
    return DocumentosServidorStore::reivindica(m_db,
                           QStringLiteral("UPDATE C000051 SET SITUACAO = ?, CAIXA_VENDA = ? WHERE CODIGO = ? "
                                          "AND SITUACAO = ? AND SITUACAO LIKE 'ABERTA%'"),
                           {SituacaoOS::EmVenda, caixa, codigo, situacao});
}

void OrdemServicoStore::libera(const QString &codigo, const QString &situacao, int caixa)
{
    // The situation read is restored when it was an open one; anything else goes back as plain
    // "ABERTA".
    const QString volta = situacao.startsWith(QLatin1String("ABERTA")) ? situacao : QStringLiteral("ABERTA");
    // A claim without a till's code was made before claims carried one: its till gives it back.
    db::sql::atualizaCondicionado(m_db,
                                  QStringLiteral("UPDATE C000051 SET SITUACAO = ?, CAIXA_VENDA = NULL WHERE CODIGO = ? "
                                                 "AND SITUACAO = ? AND COALESCE(CAIXA_VENDA, ?) = ?"),
                                  {volta, codigo, SituacaoOS::EmVenda, caixa, caixa});
}

void OrdemServicoStore::cancela(const QString &codigo)
{
    // Not conditioned on CAIXA_VENDA: an order in sale is cancelled whichever till claimed it.
    db::sql::atualizaCondicionado(m_db,
                              QStringLiteral("UPDATE C000051 SET SITUACAO = ? WHERE CODIGO = ? "
                                             "AND (SITUACAO = ? OR SITUACAO LIKE 'ABERTA%')"),
                              {SituacaoOS::Cancelada, codigo, SituacaoOS::EmVenda});
}

std::optional<ItemDocumento> linhaServicos(double soma)
{
    // Written as !(soma > 0), so zero, a negative sum and NaN all give no line.
    if (!(soma > 0))
        return std::nullopt;
    ItemDocumento i;
    i.produto = QStringLiteral("PRESTAC.DE SERVICO MUNICIPAL");
    i.unidade = QStringLiteral("UN");
    i.cst = QStringLiteral("041");
    i.aliquota = 0;
    i.codproduto = 999999;
    i.codbarra = QStringLiteral("9999999999999");
    // The amount is carried as the quantity at a unit price of 1: a sum of 150.00 gives qtde 150,
    // unitario 1 and total 150.
    i.qtde = soma;
    i.unitario = 1;
    i.total = soma;
    return i;
}

} // namespace corvane::backoffice::documents
