/*
 * Maps the fuel-station tables onto plain structs: one-value reads of PARAMETROS and POSTO_CONFIG,
 * the nozzle list, a daily POSTO_BICO_MOVIMENTO row per nozzle, and the fuellings of
 * POSTO_ABASTECIMENTO joined to ESTOQUE for the product's name and sale data. All statements run
 * through the sql and db helpers on the one connection held in m_db. pendentes and paraVenda
 * append the same ForaDoCupomAberto filter, so a fuelling the panel lists is exactly one a sale
 * may take, and both turn rows into Abastecimento through abastecimentoDe. abreMovimentoDia and
 * registra each work inside one db::Transaction and commit only at their end.
 */
#include "sale/fuel/postostore.h"

#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace corvane::sale::combustivel {

namespace {

// A fuelling an item of the open coupon sells (the item has no cancellation row) is not offered
// for another sale.
const QString ForaDoCupomAberto = QStringLiteral(
    "AND NOT EXISTS (SELECT 1 FROM CUPOM_ITEM_TEMP T WHERE T.COD_ABASTECIMENTO = POSTO_ABASTECIMENTO.CODIGO "
    "AND NOT EXISTS (SELECT 1 FROM CUPOM_ITEM_TEMP C WHERE C.CODIGO = T.CODIGO || 'C')) ");

// Reads columns by name, so the query must select POSTO_ABASTECIMENTO.* plus the product name
// aliased PRODUTO. A column missing from the record gives an invalid QVariant, which converts to
// 0, an empty string or an invalid date or time.
Abastecimento abastecimentoDe(const QSqlRecord &r)
{
    Abastecimento a;
    a.codigo = r.value(QStringLiteral("CODIGO")).toInt();
    a.bomba = r.value(QStringLiteral("BOMBA")).toInt();
    a.bico = r.value(QStringLiteral("BICO")).toString().trimmed();
    a.data = r.value(QStringLiteral("DATA")).toDate();
    a.hora = r.value(QStringLiteral("HORA")).toTime();
    a.codProduto = r.value(QStringLiteral("COD_PRODUTO")).toInt();
    a.produto = r.value(QStringLiteral("PRODUTO")).toString().trimmed();
    a.qtde = r.value(QStringLiteral("QTDE")).toDouble();
    a.unitario = r.value(QStringLiteral("UNITARIO")).toDouble();
    a.total = r.value(QStringLiteral("TOTAL")).toDouble();
    a.ei = r.value(QStringLiteral("EI")).toDouble();
    a.ef = r.value(QStringLiteral("EF")).toDouble();
    a.tanque = r.value(QStringLiteral("TANQUE")).toInt();
    a.numero = r.value(QStringLiteral("NUMERO_ABASTECIMENTO")).toString().trimmed();
    return a;
}

} // namespace

QString PostoStore::modoAtendimento(int codCaixa) const
{
    // QList::value(0) gives an invalid QVariant when the returned list is empty, so an empty list,
    // a NULL and a blank value all reach the "1" fallback.
    const QString modo =
        sql::leLinha(m_db, QStringLiteral("SELECT MODO_ATENDIMENTO FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa}, 1)
            .value(0)
            .toString()
            .trimmed();
    return modo.isEmpty() ? QStringLiteral("1") : modo;
}

void PostoStore::gravaModoAtendimento(const QString &modo) const
{
    // There is no WHERE clause, so the UPDATE changes every PARAMETROS row, whatever its
    // COD_CAIXA.
    db::sql::executaEmTransacao(m_db, QStringLiteral("UPDATE PARAMETROS SET MODO_ATENDIMENTO = ?"), {modo});
}

ConfigPosto PostoStore::config() const
{
    const QVariantList l = sql::leLinha(m_db, QStringLiteral("SELECT CONCENTRADOR, PORTA FROM POSTO_CONFIG"), {}, 2);
    return {l.value(0).toString().trimmed(), l.value(1).toInt()};
}

QList<Bico> PostoStore::bicos() const
{
    QList<Bico> bicos;
    for (const QSqlRecord &r :
         sql::leLinhas(m_db,
                       QStringLiteral("SELECT CODIGO, TANQUE, BOMBA, BICO, POSICAO, COD_PRODUTO FROM POSTO_BICO "
                                      "ORDER BY BOMBA, BICO"),
                       {}, 1000)) {
        // The reads are positional: the indexes follow the SELECT column order, which is also
        // Bico's field order, so moving or adding a column means changing both.
        bicos << Bico{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(), r.value(3).toString().trimmed(),
                      r.value(4).toInt(), r.value(5).toInt()};
    }
    return bicos;
}

void PostoStore::abreMovimentoDia(int codBico, const QDate &dia) const
{
    // The read of the latest row and the insert share this transaction, and a throw from either
    // statement skips the commit.
    db::Transaction t(m_db);
    QSqlQuery q = sql::executa(m_db,
                               QStringLiteral("SELECT FIRST 1 DATA, EF FROM POSTO_BICO_MOVIMENTO WHERE COD_BICO = ? "
                                              "ORDER BY DATA DESC"),
                               {codBico});
    const QString insere = QStringLiteral(
        "INSERT INTO POSTO_BICO_MOVIMENTO (COD_BICO, EI, EF, VOLUME, DATA) VALUES (?, ?, ?, 0, ?)");
    // Only the latest row by DATA is compared, and any other date, later or earlier, adds a row.
    // Example: a latest row dated the day before with EF 1523.4 inserts EI 1523.4, EF 1523.4,
    // VOLUME 0 for dia; a latest row already dated dia inserts nothing, so a second call on the
    // same day adds nothing.
    if (!q.next()) {
        sql::executa(m_db, insere, {codBico, 0.0, 0.0, dia});
    } else if (q.value(0).toDate() != dia) {
        const double ef = q.value(1).toDouble();
        sql::executa(m_db, insere, {codBico, ef, ef, dia});
    }
    t.commit();
}

QList<Abastecimento> PostoStore::pendentes() const
{
    QList<Abastecimento> lista;
    // The shared filter begins with AND and ends with a space, so the literal before it must end
    // with a space and ORDER BY must follow it.
    for (const QSqlRecord &r : sql::leLinhas(m_db,
                                             QStringLiteral("SELECT POSTO_ABASTECIMENTO.*, ESTOQUE.NOME PRODUTO "
                                                            "FROM POSTO_ABASTECIMENTO, ESTOQUE "
                                                            "WHERE POSTO_ABASTECIMENTO.COD_PRODUTO = ESTOQUE.CODIGO "
                                                            "AND POSTO_ABASTECIMENTO.SITUACAO = 0 ")
                                                 + ForaDoCupomAberto
                                                 + QStringLiteral("ORDER BY POSTO_ABASTECIMENTO.CODIGO"),
                                             {}, 100000))
        lista << abastecimentoDe(r);
    return lista;
}

PostoStore::Gravacao PostoStore::registra(const devices::combustivel::AbastecimentoQuadro &a, const QDate &data,
                                          const QTime &hora, int *codigo,
                                          const std::function<void()> &antesDoCommit) const
{
    // The JaGravado and BicoDesconhecido returns commit nothing, and a throw from any statement or
    // from antesDoCommit also skips the commit.
    db::Transaction t(m_db);
    // The key is the concentrator's number, the nozzle and the end totalizer together. A frame
    // that arrives again with these three values returns the earlier code instead of adding a
    // second row.
    QSqlQuery dup = sql::executa(m_db,
                                 QStringLiteral("SELECT CODIGO FROM POSTO_ABASTECIMENTO WHERE NUMERO_ABASTECIMENTO = ? "
                                                "AND BICO = ? AND EF = ?"),
                                 {a.numero, a.bico, a.encerrante});
    if (dup.next()) {
        if (codigo)
            *codigo = dup.value(0).toInt();
        return Gravacao::JaGravado;
    }
    QSqlQuery b = sql::executa(m_db,
                               QStringLiteral("SELECT CODIGO, TANQUE, BOMBA, COD_PRODUTO FROM POSTO_BICO WHERE BICO = ?"),
                               {a.bico});
    if (!b.next())
        return Gravacao::BicoDesconhecido;
    const int codBico = b.value(0).toInt();
    const int tanque = b.value(1).toInt();
    const int bomba = b.value(2).toInt();
    const int produto = b.value(3).toInt();
    sql::executa(m_db, QStringLiteral("EXECUTE PROCEDURE ST_BICO_MOVIMENTO(?, ?, ?, ?)"),
                 {codBico, data, a.encerrante, a.volume});
    // The new code is the first result row of this procedure; getting no row is treated as a
    // database failure.
    QSqlQuery c = sql::executa(m_db, QStringLiteral("EXECUTE PROCEDURE ST_ABASTECIMENTO_CODIGO"), {});
    if (!c.next())
        throw db::DatabaseError(QStringLiteral("ST_ABASTECIMENTO_CODIGO não respondeu."));
    const int novo = c.value(0).toInt();
    // EI is derived as encerrante minus volume: encerrante 1523.40 with volume 20.00 stores EI
    // 1503.40 and EF 1523.40. The same encerrante and volume also went to ST_BICO_MOVIMENTO above.
    sql::executa(m_db,
                 QStringLiteral("EXECUTE PROCEDURE ST_ABASTECIMENTO_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {novo, bomba, a.bico, data, hora, produto, a.volume, a.unitario, a.total, a.encerrante - a.volume,
                  a.encerrante, 0, tanque, a.numero});
    if (antesDoCommit)
        antesDoCommit();
    t.commit();
    // *codigo is written only after the commit, so a caller never gets a code from a write that
    // did not commit.
    if (codigo)
        *codigo = novo;
    return Gravacao::Gravado;
}

bool PostoStore::paraVenda(int codigo, AbastecimentoVenda *venda) const
{
    // Same join and filter as pendentes, restricted to one code. A sold or held fuelling gives no
    // row, so the function returns false with venda untouched. venda is dereferenced only when a
    // row is found.
    const QList<QSqlRecord> l = sql::leLinhas(
        m_db,
        QStringLiteral("SELECT POSTO_ABASTECIMENTO.*, ESTOQUE.NOME PRODUTO, ESTOQUE.UNIDADE, ESTOQUE.CST, "
                       "ESTOQUE.ALIQUOTA, ESTOQUE.COD_BARRA FROM POSTO_ABASTECIMENTO, ESTOQUE "
                       "WHERE POSTO_ABASTECIMENTO.COD_PRODUTO = ESTOQUE.CODIGO "
                       "AND POSTO_ABASTECIMENTO.SITUACAO = 0 AND POSTO_ABASTECIMENTO.CODIGO = ? ")
            + ForaDoCupomAberto,
        {codigo}, 1);
    if (l.isEmpty())
        return false;
    const QSqlRecord &r = l.first();
    venda->abastecimento = abastecimentoDe(r);
    venda->unidade = r.value(QStringLiteral("UNIDADE")).toString().trimmed();
    venda->cst = r.value(QStringLiteral("CST")).toString().trimmed();
    venda->aliquota = r.value(QStringLiteral("ALIQUOTA")).toDouble();
    venda->codBarra = r.value(QStringLiteral("COD_BARRA")).toString().trimmed();
    return true;
}

} // namespace corvane::sale::combustivel
