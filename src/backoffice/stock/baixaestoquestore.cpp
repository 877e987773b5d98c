/*
 * Runs the write-off's two database tasks on the handle given to BaixaEstoque, each in its own
 * db::Transaction: baixa looks up a barcode, inserts one BAIXA_ITENS row and steps
 * SEQUENCIA.BAIXA, and doDia reads back the rows of one day.
 */
#include "backoffice/stock/baixaestoquestore.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlQuery>

namespace corvane::backoffice {

// The number is read in the same transaction as the insert and the step, so the row takes the
// counter's value before it is raised: with SEQUENCIA.BAIXA at 41 the row gets CODBAIXA "41/PBE"
// and the counter ends at 42.
std::optional<ProdutoBaixa> BaixaEstoque::baixa(const QString &codBarra, const QDateTime &quando)
{
    db::Transaction t(m_db);
    t.requireActive();
    ProdutoBaixa produto;
    {
        QSqlQuery busca = db::sql::executa(
            m_db,
            QStringLiteral("Select estoque.cod_barra, estoque.Nome, estoque.unidade, estoque.preco_venda, "
                           "sequencia.baixa from estoque, sequencia where estoque.cod_barra = ?"),
            {codBarra});
        // An unknown barcode still commits the transaction, which has only read so far, and writes
        // nothing.
        if (!busca.next()) {
            busca.finish();
            t.commit();
            return std::nullopt;
        }
        produto.codBarra = busca.value(0).toString();
        produto.nome = busca.value(1).toString();
        produto.unidade = busca.value(2).toString();
        produto.precoVenda = busca.value(3).toDouble();
        produto.baixa = busca.value(4);
        busca.finish();
    }
    // One unit is written, so UNITARIO and TOTAL both take the sale price: 1 × 7.50 gives 7.50 in
    // each.
    db::sql::executa(m_db,
                     QStringLiteral("INSERT INTO BAIXA_ITENS (DATA, CODBAIXA, CODPRODUTO, PRODUTO, UNIDADE, QTDE, "
                                    "UNITARIO, TOTAL, EX) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {quando, produto.baixa.toString() + QStringLiteral("/PBE"), produto.codBarra, produto.nome,
                      produto.unidade, 1.0, produto.precoVenda, produto.precoVenda, 0});
    // If the insert or this update throws, the commit below is never reached.
    db::sql::executa(m_db, QStringLiteral("update sequencia set baixa = baixa +1"), {});
    t.commit();
    return produto;
}

QList<BaixaEstoque::Linha> BaixaEstoque::doDia(const QDate &dia)
{
    db::Transaction t(m_db);
    t.requireActive();
    QList<Linha> linhas;
    {
        // The cast drops the time of day, so a row stamped in the afternoon of dia matches as well
        // as one at midnight.
        QSqlQuery q = db::sql::executa(m_db,
                                       QStringLiteral("Select codbaixa, data, codproduto, produto, unidade, qtde "
                                                      "from baixa_itens where CAST(data AS Date) = ?"),
                                       {dia});
        while (q.next())
            linhas.append({q.value(0).toString(), q.value(1).toDateTime(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString(), q.value(5).toDouble()});
        q.finish();
    }
    t.commit();
    return linhas;
}

} // namespace corvane::backoffice
