// The Firebird layer on a real embedded engine: the private root shared by two processes,
// connections, transactions, creation from scripts, and the demo data.
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using corvane::db::Transaction;
using corvane::test::TestProgramFolder;

namespace {

// Runs a single-value query inside its own Transaction and answers the first column of the first
// row as an int. A failed exec and an empty result both record a non-fatal failure and answer -1,
// so the calling test goes on. The Transaction is never committed; since the query only reads,
// ending it without commit loses nothing.
int count(QSqlDatabase db, const QString &sql)
{
    Transaction transaction(db);
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return -1;
    }
    return query.value(0).toInt();
}

// Runs isql-fb on `database` as a second process, with the environment of this one (the
// same Firebird root and lock folder). Answers its standard output.
QString isql(const QString &database, const QString &statements, int *exitCode)
{
    QProcess process;
    // -b makes isql stop at the first failing statement with a nonzero exit code, which the caller
    // checks. -ch UTF8 keeps the accented text in the statements and the output intact.
    process.start(QStringLiteral("isql-fb"),
                  {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                   QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    process.waitForStarted();
    process.write(statements.toUtf8());
    // Closing standard input ends the script. Without it isql would keep waiting for more
    // statements until the 60-second wait below ran out.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    *exitCode = process.exitCode();
    // Standard error is appended to the output, so an engine error appears in the message the test
    // prints when it fails.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// TestProgramFolder sets up the Firebird environment. Here the root it chose is checked on disk:
// the server mode in its configuration, the charset library, and the lock folder.
TEST(FirebirdEnvironment, PrivateRootHoldsTheSharedModeAndARealCharsetLibrary)
{
    TestProgramFolder folder; // prepares the environment of the test run
    const QString root = TestProgramFolder::firebirdRoot();
    // When FIREBIRD was set before the run, the root belongs to someone else, and the file checks
    // below would test the wrong folder.
    if (qEnvironmentVariable("FIREBIRD") != root)
        GTEST_SKIP() << "FIREBIRD was set by the caller; its root is not ours";

    QFile conf(root + QStringLiteral("/firebird.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    // The next test has a second process open the same database file, and that relies on the
    // root's configuration naming SuperClassic mode.
    EXPECT_TRUE(conf.readAll().contains("ServerMode = SuperClassic"));
    const QFileInfo intl(root + QStringLiteral("/intl/libfbintl.so"));
    EXPECT_TRUE(intl.isFile());
    EXPECT_FALSE(intl.isSymLink()); // the engine refuses a link to it
    // Comparing the size with the system's Firebird 3.0 library shows the file is a full copy of
    // it.
    EXPECT_EQ(intl.size(), QFileInfo(QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so")).size());
    EXPECT_TRUE(QFileInfo(qEnvironmentVariable("FIREBIRD_LOCK")).isDir());

    // Variables already set are left alone, whatever root is asked for.
    QTemporaryDir other;
    // The call still answers true when it changes nothing. The two checks after it show that
    // FIREBIRD still names the first root and that no configuration was written into the other
    // folder.
    ASSERT_TRUE(corvane::db::prepareFirebirdEnvironment(other.path()));
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD"), root);
    EXPECT_FALSE(QFileInfo::exists(other.path() + QStringLiteral("/firebird.conf")));
}

TEST(FirebirdEnvironment, TwoProcessesWriteAndReadEachOthersRowsOnOneFile)
{
    TestProgramFolder folder;
    QSqlDatabase db = folder.local(); // stays attached while the other process works
    // isql runs in another process, so it can only read this row if the row is already committed
    // when isql starts.
    folder.exec(db, QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (1, 'Primeiro Processo Ação')"));

    int exitCode = -1;
    // The accented name checks that UTF-8 text survives the trip from this process's connection
    // through the engine to isql's output.
    const QString output = isql(folder.localDatabasePath(),
                                QStringLiteral("SELECT NOME FROM CLIENTE WHERE CODIGO = 1;\n"
                                               "INSERT INTO CLIENTE (CODIGO, NOME) VALUES (2, 'Segundo Processo');\n"
                                               "COMMIT;\n"),
                                &exitCode);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Primeiro Processo Ação"))) << output.toStdString();

    // This Transaction starts after isql has committed, so row 2 from the other process is within
    // its view.
    Transaction transaction(db);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT NOME FROM CLIENTE WHERE CODIGO = 2")));
    ASSERT_TRUE(query.next()) << "the row written by the other process is not visible";
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("Segundo Processo"));
}

TEST(FirebirdConnection, HostNamesOfThisMachineOpenTheFileEmbedded)
{
    TestProgramFolder folder;
    // The host can be empty, "localhost" in either case, or the loopback address. Each of them
    // must open the file embedded, which the check on databaseName shows: the name is the bare
    // path, with no host in front of it.
    for (const char *host : {"", "localhost", "LOCALHOST", "127.0.0.1"}) {
        corvane::db::ConnectionSettings settings;
        settings.host = QString::fromLatin1(host);
        settings.path = folder.localDatabasePath();
        QString error;
        // Each host gets its own connection name, so the connections opened in the loop never
        // replace one another. The empty host gives "embedded-".
        const QString name = QStringLiteral("embedded-%1").arg(QLatin1String(host));
        {
            QSqlDatabase db = corvane::db::openDatabase(name, settings, &error);
            EXPECT_TRUE(db.isOpen()) << host << ": " << error.toStdString();
            EXPECT_EQ(db.databaseName(), folder.localDatabasePath()) << host;
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// Opening a file that does not exist must give back a closed connection and fill the error text.
TEST(FirebirdConnection, MissingFileGivesAnErrorAndAClosedConnection)
{
    QTemporaryDir dir;
    TestProgramFolder folder; // for the environment
    corvane::db::ConnectionSettings settings;
    settings.path = dir.path() + QStringLiteral("/nao-existe.fdb");
    QString error;
    {
        QSqlDatabase db = corvane::db::openDatabase(QStringLiteral("missing"), settings, &error);
        EXPECT_FALSE(db.isOpen());
    }
    EXPECT_FALSE(error.isEmpty());
    QSqlDatabase::removeDatabase(QStringLiteral("missing"));
}

// Three units of work run in turn: the first is rolled back explicitly, the second is dropped
// without commit, and the third is committed. The ADM counts of 0 and then 1 show that only row 3
// is kept.
TEST(FirebirdTransaction, RollbackAndDestructionWithoutCommitLeaveNothing)
{
    TestProgramFolder folder;
    QSqlDatabase db = folder.local();
    {
        Transaction transaction(db);
        ASSERT_TRUE(transaction.isActive());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1) VALUES (1, 'A')")));
        transaction.rollback();
        EXPECT_FALSE(transaction.isActive());
        EXPECT_THROW(transaction.commit(), corvane::db::DatabaseError); // nothing left to commit
    }
    {
        Transaction transaction(db);
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1) VALUES (2, 'B')")));
    } // destroyed without commit
    // A count of 0 shows that both row 1, rolled back, and row 2, whose Transaction was destroyed,
    // were discarded.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM")), 0);

    {
        Transaction transaction(db);
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1) VALUES (3, 'C')")));
        EXPECT_NO_THROW(transaction.commit());
    }
    // Only row 3, the committed one, remains.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM")), 1);
}

// The text of the DatabaseError `action` throws; empty (and a test failure) when it throws none.
template<typename F>
QString motivo(F &&action)
{
    // Only DatabaseError is caught. Any other exception leaves motivo and reaches the test.
    try {
        action();
    } catch (const corvane::db::DatabaseError &e) {
        return e.message();
    }
    // Getting here means action returned normally, which the callers treat as a failure.
    ADD_FAILURE() << "no DatabaseError thrown";
    return {};
}

TEST(FirebirdTransaction, CommitOnAClosedConnectionThrowsItsReason)
{
    TestProgramFolder folder;
    QSqlDatabase db = folder.local();
    Transaction transaction(db);
    // The connection is closed under a Transaction that is still open, so the commit has nothing
    // to act on.
    db.close();
    const QString reason = motivo([&] { transaction.commit(); });
    EXPECT_FALSE(reason.isEmpty());
    // The text of the thrown error is also kept on the Transaction as its lastError.
    EXPECT_EQ(transaction.lastError(), reason);
    EXPECT_FALSE(transaction.isActive());
}

// The engine refuses the commit itself (a database trigger on commit raises an exception):
// the commit throws the engine's text and nothing of the work is stored, whether the work ran
// in a Transaction of its own or through inTransaction.
TEST(FirebirdTransaction, CommitTheEngineRefusesThrowsTheEnginesReasonAndStoresNothing)
{
    TestProgramFolder folder;
    QSqlDatabase db = folder.local();
    {
        QSqlQuery ddl(db);
        ASSERT_TRUE(ddl.exec(QStringLiteral("CREATE EXCEPTION E_RECUSA_COMMIT 'commit recusado pelo banco'")))
            << ddl.lastError().text().toStdString();
        // The trigger runs at every commit and raises E_RECUSA_COMMIT while any ADM row has INFO1
        // 'RECUSE'. Rows 1 and 2 therefore make their commits fail, while rows 3 and 4, marked
        // 'OK', would commit.
        ASSERT_TRUE(ddl.exec(QStringLiteral(
            "CREATE TRIGGER T_RECUSA_COMMIT ON TRANSACTION COMMIT AS BEGIN "
            "IF (EXISTS(SELECT 1 FROM ADM WHERE INFO1 = 'RECUSE')) THEN EXCEPTION E_RECUSA_COMMIT; END")))
            << ddl.lastError().text().toStdString();
    }
    // The ASSERT inside this lambda returns only from the lambda. A failed insert is recorded, and
    // the test goes on.
    auto insere = [&db](int codigo, const char *info) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1) VALUES (%1, '%2')")
                                   .arg(codigo)
                                   .arg(QLatin1String(info))))
            << query.lastError().text().toStdString();
    };

    {
        Transaction transaction(db);
        insere(1, "RECUSE");
        // The refusal comes from the engine at commit time, not from the insert, so the exception
        // text is the one given to E_RECUSA_COMMIT.
        const QString reason = motivo([&] { transaction.commit(); });
        EXPECT_TRUE(reason.contains(QLatin1String("commit recusado pelo banco"))) << reason.toStdString();
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM")), 0);

    // inTransaction runs the work and then commits. The refused commit reaches the caller as a
    // DatabaseError, just as with an explicit Transaction.
    const QString reason = motivo([&] { corvane::db::inTransaction(db, [&] { insere(2, "RECUSE"); }); });
    EXPECT_TRUE(reason.contains(QLatin1String("commit recusado pelo banco"))) << reason.toStdString();
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM")), 0);

    // A failure inside the work rolls it back and reaches the caller as it was thrown.
    EXPECT_THROW(corvane::db::inTransaction(db,
                                            [&] {
                                                insere(3, "OK");
                                                throw std::runtime_error("no meio");
                                            }),
                 std::runtime_error);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM")), 0);

    // inTransaction answers the value the work returns, here 4. Row 4 is marked 'OK', so its
    // commit succeeds and the count becomes 1.
    EXPECT_EQ(corvane::db::inTransaction(db, [&] {
                  insere(4, "OK");
                  return 4;
              }),
              4);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM")), 1);
}

// Each test gets a TestProgramFolder for the Firebird environment and a temporary folder with a
// scripts subfolder. The target database lies in a "novo" folder that is never made here, so
// createDatabase has to create it.
class CreateDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<TestProgramFolder>(); // the environment
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("scripts"));
    }
    // The ASSERT returns only from write. A file that fails to open is recorded as a failure, and
    // the test goes on with that script missing.
    void write(const QString &name, const QByteArray &text)
    {
        QFile file(m_dir.path() + QStringLiteral("/scripts/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString scripts() const { return m_dir.path() + QStringLiteral("/scripts"); }
    QString database() const { return m_dir.path() + QStringLiteral("/novo/TESTE.FDB"); }

    std::unique_ptr<TestProgramFolder> m_folder;
    QTemporaryDir m_dir;
};

TEST_F(CreateDatabaseTest, RunsTheScriptsInNameOrderWithProcedures)
{
    write(QStringLiteral("010_dados.sql"), "INSERT INTO T (A) VALUES ('Ação');\nCOMMIT;\n");
    // SET TERM switches the terminator to ^ so that the semicolon inside the procedure body does
    // not end the statement.
    write(QStringLiteral("002_tabela.sql"),
          "CREATE TABLE T (A VARCHAR(10));\nSET TERM ^ ;\n"
          "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM T INTO :N; END^\n"
          "SET TERM ; ^\nCOMMIT;\n");
    write(QStringLiteral("leia-me.txt"), "not a script");
    QString error;
    ASSERT_TRUE(corvane::db::createDatabase(database(), scripts(), &error)) << error.toStdString();

    corvane::db::ConnectionSettings settings;
    settings.path = database();
    {
        QSqlDatabase db = corvane::db::openDatabase(QStringLiteral("created"), settings, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        // Finding the accented value shows the script text was read and stored as UTF-8.
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM T WHERE A = 'Ação'")), 1);
        Transaction transaction(db);
        QSqlQuery query(db);
        // The database's character set comes from RDB$DATABASE and its page size from
        // MON$DATABASE, read in a single row.
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME, MON$PAGE_SIZE"
                                              " FROM RDB$DATABASE, MON$DATABASE")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString().trimmed(), QStringLiteral("UTF8"));
        EXPECT_EQ(query.value(1).toInt(), 16384);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("created"));

    // An existing file is never overwritten.
    EXPECT_FALSE(corvane::db::createDatabase(database(), scripts(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("já existe")));
}

TEST_F(CreateDatabaseTest, AFailingScriptIsNamedAndNoDatabaseIsLeft)
{
    write(QStringLiteral("001_ok.sql"), "CREATE TABLE T (A INTEGER);\nCOMMIT;\n");
    // The second INSERT fails, so the failure is reported for this script and 003_depois never
    // matters.
    write(QStringLiteral("002_ruim.sql"), "INSERT INTO T (A) VALUES (1);\nINSERT INTO NAO_EXISTE VALUES (1);\nCOMMIT;\n");
    write(QStringLiteral("003_depois.sql"), "CREATE TABLE U (B INTEGER);\nCOMMIT;\n");
    QString error;
    EXPECT_FALSE(corvane::db::createDatabase(database(), scripts(), &error));
    // The error text starts with the failing script's file name, and the engine's message naming
    // the missing table follows it.
    EXPECT_TRUE(error.startsWith(QStringLiteral("002_ruim.sql"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("NAO_EXISTE"))) << error.toStdString();
    // The half-built database is not left behind after the failure.
    EXPECT_FALSE(QFileInfo::exists(database()));
}

// Modulo-11 check digits of a CNPJ (12 digits in, 14 out).
bool validCnpj(const QString &cnpj)
{
    QString digits;
    for (const QChar c : cnpj)
        if (c.isDigit())
            digits += c;
    if (digits.size() != 14)
        return false;
    // Computes the check digit that follows the first `length` digits. For example, with
    // 11222333000181 and length 12, the weights 5,4,3,2,9,8,7,6,5,4,3,2 give a sum of 102. 102 %
    // 11 is 3, so the digit is 11 - 3 = 8, which matches the 13th digit.
    auto digit = [&](int length) {
        int sum = 0;
        // The starting weight is 5 for the first check digit (length 12) and 6 for the second
        // (length 13).
        int weight = length - 7;
        for (int i = 0; i < length; ++i) {
            sum += digits.at(i).digitValue() * weight;
            // Weights count down to 2 and then start again at 9.
            weight = weight == 2 ? 9 : weight - 1;
        }
        const int rest = sum % 11;
        // A remainder of 0 or 1 gives the check digit 0.
        return rest < 2 ? 0 : 11 - rest;
    };
    return digit(12) == digits.at(12).digitValue() && digit(13) == digits.at(13).digitValue();
}

// Weights alternate 1, 3, 1, 3... from the first digit. For 7891000315507 the first twelve digits
// sum to 73. (10 - 3) % 10 is 7, the last digit, so the code is valid.
bool validEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += code.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer % 10 turns a sum that ends in 0 into the check digit 0 rather than 10.
    return (10 - sum % 10) % 10 == code.at(12).digitValue();
}

TEST(DemoData, AppliesToFreshDatabasesWithValidCodes)
{
    TestProgramFolder folder(true);
    folder.applyDemoData();
    QSqlDatabase db = folder.local();

    // The demo data leaves exactly one PARAMETROS row with these flags for till 1.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM PARAMETROS WHERE COD_CAIXA = 1 AND ATIVA_N_FISCAL = 1"
                                       " AND CAIXA_ALOGIN = 0 AND NFCE_AMBIENTE = 1")), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARNOM IS NULL")), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM ADM WHERE (INFO1 = 'OPERADOR' AND INFO2 = '123'"
                                       " AND INFO3 = '1') OR (INFO1 = 'GERENTE' AND INFO2 = '456' AND INFO3 = '4')")),
              2);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM SEQUENCIA")), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARNOM IS NULL AND CAIXA_SITUACAO = 'FECHADO'")),
              1);

    Transaction transaction(db);
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT CNPJ, UF FROM EMITENTE WHERE COD_EMP = 1")));
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(validCnpj(query.value(0).toString())) << query.value(0).toString().toStdString();
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("SP"));

    // Weighed goods carry the product code of the scale label instead of an EAN-13.
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT COD_BARRA, NCM, CFOP, CSOSN, PRECO_VENDA FROM ESTOQUE"
                                          " WHERE UNIDADE <> 'KG'")));
    int products = 0;
    while (query.next()) {
        ++products;
        const QString barcode = query.value(0).toString();
        EXPECT_TRUE(validEan13(barcode)) << barcode.toStdString();
        EXPECT_EQ(query.value(1).toString().size(), 8) << barcode.toStdString();
        EXPECT_FALSE(query.value(2).toString().trimmed().isEmpty()) << barcode.toStdString();
        EXPECT_FALSE(query.value(3).toString().trimmed().isEmpty()) << barcode.toStdString();
        EXPECT_GT(query.value(4).toDouble(), 0.0) << barcode.toStdString();
    }
    // At least 24 products sold by the unit must be present, and every one of them has already
    // passed the checks above.
    EXPECT_GE(products, 24);

    // The server database gets demo rows too, and at least 5 of them are in C000000.
    EXPECT_GE(count(folder.server(), QStringLiteral("SELECT COUNT(*) FROM C000000")), 5);
}

} // namespace
