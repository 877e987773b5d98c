// Native statements on the attachment of a Qt connection, on a real embedded engine: prepared once
// and reused across transactions, every column type the sale reads, the isolation a unit of work
// needs, and the engine's errors as the program's database error.
#include "platform/database/firebird.h"
#include "platform/database/native.h"
#include "support/test_database.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using corvane::db::DatabaseError;
using corvane::db::NativeConnection;
using corvane::db::NativeStatement;
using corvane::db::NativeTransaction;
using corvane::test::TestProgramFolder;

namespace {

class NativeTest : public ::testing::Test
{
protected:
    TestProgramFolder folder;
    QSqlDatabase db = folder.local();
};

TEST_F(NativeTest, AStatementPreparedOnceServesLaterTransactionsAndSeesTheirCommits)
{
    NativeConnection c(db);
    const QString insert = QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (?, ?)");
    const QString select = QStringLiteral("SELECT NOME FROM CLIENTE WHERE CODIGO = ?");
    for (int i = 1; i <= 3; ++i) {
        NativeTransaction t(c);
        t.execute(insert, {i, QStringLiteral("Cliente Ação %1").arg(i)});
        t.commit();
    }
    NativeTransaction leitura(c, NativeTransaction::Read);
    NativeStatement &s = leitura.execute(select, {2});
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("Cliente Ação 2"));
    EXPECT_FALSE(s.next());

    // A row Qt's own transaction commits later is seen by the read transaction already open
    // (read committed: a price changed in the back office is the price of the next item).
    folder.exec(db, QStringLiteral("UPDATE CLIENTE SET NOME = 'Outro' WHERE CODIGO = 2"));
    leitura.execute(select, {2});
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("Outro"));
    leitura.commit();
    EXPECT_EQ(c.preparedCount(), 2); // once per text, whatever the transactions
}

TEST_F(NativeTest, ColumnsComeBackAsQtsDriverGivesThem)
{
    NativeConnection c(db);
    NativeTransaction t(c);
    const QDate dia(2026, 2, 28);
    const QTime hora(23, 59, 58, 250);
    t.execute(QStringLiteral("INSERT INTO CUPOM_TEMP (NUMERO, CCF, DATA, HORA, FECHAMENTO) VALUES (?, ?, ?, ?, ?)"),
              {QStringLiteral("000123"), QVariant(QMetaType::fromType<QString>()), dia, hora,
               QByteArray(70000, 'x')});
    NativeStatement &s = t.execute(QStringLiteral(
        "SELECT NUMERO, CCF, DATA, HORA, FECHAMENTO, CAST(12.3456 AS NUMERIC(15,4)), CAST(7 AS INTEGER), "
        "CAST(2.5 AS DOUBLE PRECISION), CAST('2026-03-01 10:11:12' AS TIMESTAMP), CAST(5000000000 AS BIGINT) "
        "FROM CUPOM_TEMP"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), QStringLiteral("000123"));
    EXPECT_TRUE(s.value(1).isNull());
    EXPECT_EQ(s.value(2).toDate(), dia);
    EXPECT_EQ(s.value(3).toTime(), hora);
    EXPECT_EQ(s.value(4).toByteArray(), QByteArray(70000, 'x')); // more than one BLOB segment
    EXPECT_EQ(s.value(5).metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(s.value(5).toDouble(), 12.3456);
    EXPECT_EQ(s.value(6).metaType().id(), QMetaType::Int);
    EXPECT_EQ(s.value(6).toInt(), 7);
    EXPECT_DOUBLE_EQ(s.value(7).toDouble(), 2.5);
    EXPECT_EQ(s.value(8).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 11, 12)));
    EXPECT_EQ(s.value(9).toLongLong(), 5000000000LL);
    EXPECT_FALSE(s.next());
    t.commit();

    // What the native side wrote, Qt's driver reads the same.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT DATA, HORA FROM CUPOM_TEMP")) && q.next());
    EXPECT_EQ(q.value(0).toDate(), dia);
    EXPECT_EQ(q.value(1).toTime(), hora);
}

TEST_F(NativeTest, AProcedureGivesItsRowAndChangedRowsAreCounted)
{
    NativeConnection c(db);
    NativeTransaction t(c);
    NativeStatement &p = t.execute(QStringLiteral("EXECUTE PROCEDURE ST_CODIGO_GLOBAL"));
    if (p.columnCount() > 0) {
        ASSERT_TRUE(p.next());
        EXPECT_FALSE(p.next());
    }
    for (int i = 1; i <= 3; ++i)
        t.execute(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (?, 'X')"), {i});
    NativeStatement &u = t.execute(QStringLiteral("UPDATE CLIENTE SET NOME = 'Y' WHERE CODIGO >= ?"), {2});
    EXPECT_EQ(u.rowsAffected(), 2);
    t.commit();
}

TEST_F(NativeTest, ARolledBackUnitLeavesNothingAndTheStatementRunsAgain)
{
    NativeConnection c(db);
    const QString insert = QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (?, ?)");
    {
        NativeTransaction t(c);
        t.execute(insert, {1, QStringLiteral("A")});
        // Destroyed without commit: rolled back.
    }
    {
        NativeTransaction t(c);
        t.execute(insert, {1, QStringLiteral("B")});
        t.commit();
    }
    NativeTransaction t(c, NativeTransaction::Read);
    NativeStatement &s = t.execute(QStringLiteral("SELECT COUNT(*), MIN(NOME) FROM CLIENTE"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toInt(), 1);
    EXPECT_EQ(s.value(1).toString(), QStringLiteral("B"));
    EXPECT_EQ(c.preparedCount(), 2);
}

TEST_F(NativeTest, EngineErrorsBecomeTheDatabaseErrorWithTheEnginesText)
{
    NativeConnection c(db);
    NativeTransaction t(c);
    const QString insert = QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (?, ?)");
    t.execute(insert, {1, QStringLiteral("A")});
    try {
        t.execute(insert, {1, QStringLiteral("A")});
        FAIL() << "a duplicate key was stored";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().toUpper().contains(QStringLiteral("VIOLATION"))) << e.message().toStdString();
    }
    EXPECT_THROW(t.execute(QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE")), DatabaseError);
    EXPECT_THROW(t.execute(insert, {2}), DatabaseError); // a value missing
    // A text longer than its column is refused, not cut.
    EXPECT_THROW(t.execute(insert, {3, QString(500, QLatin1Char('N'))}), DatabaseError);
    t.commit();

    NativeTransaction leitura(c, NativeTransaction::Read);
    EXPECT_THROW(leitura.execute(insert, {4, QStringLiteral("R")}), DatabaseError);
}

TEST_F(NativeTest, AWriteWaitingOnARowAnotherTransactionHoldsEndsWithAnError)
{
    NativeConnection c(db);
    folder.exec(db, QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'A')"));
    QSqlDatabase outra = folder.local();
    corvane::db::Transaction segura(outra);
    QSqlQuery q(outra);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE CLIENTE SET NOME = 'B' WHERE CODIGO = 1")));
    NativeTransaction t(c);
    EXPECT_THROW(t.execute(QStringLiteral("UPDATE CLIENTE SET NOME = 'C' WHERE CODIGO = 1")), DatabaseError);
}

TEST_F(NativeTest, AReopenedConnectionPreparesItsStatementsAgain)
{
    NativeConnection c(db);
    const QString select = QStringLiteral("SELECT COUNT(*) FROM CLIENTE");
    {
        NativeTransaction t(c, NativeTransaction::Read);
        t.execute(select);
        t.commit();
    }
    db.close();
    EXPECT_THROW(NativeTransaction(c, NativeTransaction::Read), DatabaseError);
    ASSERT_TRUE(db.open());
    NativeTransaction t(c, NativeTransaction::Read);
    NativeStatement &s = t.execute(select);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toInt(), 0);
    EXPECT_EQ(c.preparedCount(), 2);
}

} // namespace
