// Native statements on the attachment of a Qt connection, on a real embedded engine: prepared once
// and reused across transactions, every column type the sale reads, the isolation a unit of work
// needs, and the engine's errors as the program's database error.
#include "platform/database/firebird.h"
#include "platform/database/native.h"
#include "support/test_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

using corvane::db::DatabaseError;
using corvane::db::NativeConnection;
using corvane::db::NativeKeptRead;
using corvane::db::NativeStatement;
using corvane::db::NativeTransaction;
using corvane::test::TestProgramFolder;

namespace {

class NativeTest : public ::testing::Test
{
protected:
    TestProgramFolder folder;
    QSqlDatabase db = folder.local();

    // A second attachment to the same file, as another program's (removed with the test).
    QSqlDatabase outraConexao()
    {
        QSqlDatabase outra = QSqlDatabase::cloneDatabase(db, db.connectionName() + QStringLiteral("_outra"));
        EXPECT_TRUE(outra.open()) << outra.lastError().text().toStdString();
        return outra;
    }
    void TearDown() override
    {
        const QString nome = db.connectionName() + QStringLiteral("_outra");
        if (QSqlDatabase::contains(nome)) {
            QSqlDatabase::database(nome, false).close();
            QSqlDatabase::removeDatabase(nome);
        }
    }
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
    QSqlDatabase outra = outraConexao();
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

// The MON$DATABASE markers, as a fresh transaction of `db` sees them.
struct Marcadores
{
    qlonglong oldest = 0, oldestActive = 0, oldestSnapshot = 0, next = 0;
};

Marcadores marcadores(QSqlDatabase db)
{
    db.transaction();
    QSqlQuery q(db);
    Marcadores m;
    if (q.exec(QStringLiteral("SELECT MON$OLDEST_TRANSACTION, MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT, "
                              "MON$NEXT_TRANSACTION FROM MON$DATABASE"))
        && q.next())
        m = {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong()};
    q.finish();
    db.commit();
    return m;
}

qlonglong numero(NativeTransaction &t)
{
    NativeStatement &s = t.execute(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    const qlonglong n = s.next() ? s.value(0).toLongLong() : 0;
    s.close();
    return n;
}

// A read-only transaction may stay open for a whole run: the engine counts it committed from its
// start, so the oldest transaction, the oldest active and the oldest snapshot (the garbage
// collection's line) move past it while it lives, and it sees every commit. A write transaction
// kept open the same way holds them back (the measure tells the two apart).
TEST_F(NativeTest, AReadTransactionKeptOpenHoldsNobodyBackAndSeesEveryCommit)
{
    QSqlDatabase outra = outraConexao();
    NativeConnection c(db);
    NativeTransaction mantida(c, NativeTransaction::Read);
    const qlonglong n = numero(mantida);
    const QString select = QStringLiteral("SELECT COUNT(*) FROM CLIENTE");
    for (int i = 1; i <= 3; ++i) {
        folder.exec(outra, QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (%1, 'C')").arg(i));
        folder.exec(outra, QStringLiteral("UPDATE CLIENTE SET NOME = 'D' WHERE CODIGO = %1").arg(i));
        NativeStatement &s = mantida.execute(select);
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.value(0).toInt(), i);
        s.close();
    }
    const Marcadores m = marcadores(outra);
    EXPECT_GT(m.oldest, n);
    EXPECT_GT(m.oldestActive, n);
    EXPECT_GT(m.oldestSnapshot, n);
    ASSERT_TRUE(mantida.isActive());

    NativeConnection c2(outra);
    NativeTransaction escrita(c2);
    const qlonglong e = numero(escrita);
    folder.exec(db, QStringLiteral("UPDATE CLIENTE SET NOME = 'E'"));
    const Marcadores depois = marcadores(db);
    EXPECT_LE(depois.oldestActive, e);
    EXPECT_LE(depois.oldestSnapshot, e);
    escrita.rollback();
}

// The structure of a table read in a kept read-only transaction, with its statement prepared,
// changes from another connection as the upgrade does it; the next read runs.
TEST_F(NativeTest, ATableReadInAKeptReadTransactionCanBeChangedByAnotherConnection)
{
    QSqlDatabase outra = outraConexao();
    NativeConnection c(db);
    NativeTransaction mantida(c, NativeTransaction::Read);
    const QString select = QStringLiteral("SELECT CODIGO, NOME FROM CLIENTE");
    mantida.execute(select).close();
    QSqlQuery q(outra);
    EXPECT_TRUE(q.exec(QStringLiteral("ALTER TABLE CLIENTE ADD EXTRA_TESTE INTEGER"))) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec(QStringLiteral("ALTER TABLE CLIENTE ALTER NOME TYPE VARCHAR(300)"))) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec(QStringLiteral("CREATE INDEX IX_TESTE ON CLIENTE (NOME)"))) << q.lastError().text().toStdString();
    folder.exec(outra, QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME, EXTRA_TESTE) VALUES (1, 'N', 2)"));
    NativeStatement &s = mantida.execute(select);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(1).toString(), QStringLiteral("N"));
    s.close();
}

// Whether the attachment `id` is still there, as `outra` sees it.
bool anexoVivo(QSqlDatabase outra, qlonglong id)
{
    outra.transaction();
    QSqlQuery q(outra);
    const bool vivo = q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id))
                      && q.next() && q.value(0).toInt() == 1;
    q.finish();
    outra.commit();
    return vivo;
}

qlonglong anexoDa(NativeTransaction &t)
{
    NativeStatement &s = t.execute(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
    const qlonglong id = s.next() ? s.value(0).toLongLong() : 0;
    s.close();
    return id;
}

// A kept read across a connection closed and opened again: Qt's close cannot detach an attachment
// with a transaction open, so the next read ends the old transaction and that attachment, and
// runs in a new transaction on the new attachment; and one closed for good is released when the
// kept read ends. Nothing is left attached either way.
TEST_F(NativeTest, AKeptReadFollowsAReopenedConnectionAndLeavesNoAttachmentBehind)
{
    QSqlDatabase outra = outraConexao();
    NativeConnection c(db);
    qlonglong primeiro = 0, segundo = 0;
    {
        NativeKeptRead leitura(c);
        leitura.run([&](NativeTransaction &t) { primeiro = anexoDa(t); });
        ASSERT_TRUE(anexoVivo(outra, primeiro));
        db.close();
        ASSERT_TRUE(db.open());
        folder.exec(outra, QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'Novo')"));
        int clientes = 0;
        leitura.run([&](NativeTransaction &t) {
            segundo = anexoDa(t);
            NativeStatement &s = t.execute(QStringLiteral("SELECT COUNT(*) FROM CLIENTE"));
            clientes = s.next() ? s.value(0).toInt() : -1;
            s.close();
        });
        EXPECT_EQ(clientes, 1);
        EXPECT_NE(segundo, primeiro);
        EXPECT_FALSE(anexoVivo(outra, primeiro));
        EXPECT_TRUE(anexoVivo(outra, segundo));

        // Closed for good with the read still kept: released at the kept read's end.
        db.close();
        EXPECT_TRUE(anexoVivo(outra, segundo));
    }
    EXPECT_FALSE(anexoVivo(outra, segundo));
    // A read on a closed connection fails with the program's error.
    NativeKeptRead leitura(c);
    EXPECT_THROW(leitura.run([](NativeTransaction &) {}), DatabaseError);
}

} // namespace
