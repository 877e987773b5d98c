// The document numbers of SEQUENCIA on a real local database: the first number on an empty
// table, numbers stored by another connection, a connection that is not open, the program's
// local connection found by its name, and two processes numbering at once.
#include "sale/store/sequenciastore.h"

#include "platform/database/conexaolocal.h"
#include "platform/database/firebird.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;
using corvane::sale::SequenciaStore;
using corvane::test::TestProgramFolder;

namespace {

qint64 numeroGuardado(QSqlDatabase db)
{
    db::Transaction t(db);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(NUMERO) FROM SEQUENCIA")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

TEST(SequenciaStore, CriaALinhaEContaDoQueOutraConexaoGuardou)
{
    TestProgramFolder pdv;
    QSqlDatabase db = pdv.local();
    pdv.exec(db, QStringLiteral("DELETE FROM SEQUENCIA"));
    QString erro;
    EXPECT_EQ(SequenciaStore(db).ProximaSequencia(&erro), std::optional<qint64>(1)) << erro.toStdString();
    EXPECT_EQ(numeroGuardado(db), 1);

    // A number another connection stored is counted on.
    QSqlDatabase outra = pdv.local();
    pdv.exec(outra, QStringLiteral("UPDATE SEQUENCIA SET NUMERO = 41"));
    EXPECT_EQ(SequenciaStore(db).ProximaSequencia(&erro), std::optional<qint64>(42));
    EXPECT_EQ(numeroGuardado(outra), 42);
}

TEST(SequenciaStore, FalhaDizOMotivoEmVezDoNumeroZero)
{
    TestProgramFolder pdv;
    QSqlDatabase db = pdv.local();
    pdv.exec(db, QStringLiteral("INSERT INTO SEQUENCIA (NUMERO) VALUES (7)"));
    QString erro;
    {
        QSqlDatabase fechada = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("fechada"));
        EXPECT_EQ(SequenciaStore(fechada).ProximaSequencia(&erro), std::nullopt);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fechada"));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível obter o próximo número do documento: ")))
        << erro.toStdString();

    erro.clear();
    pdv.exec(db, QStringLiteral("DROP TABLE SEQUENCIA"));
    EXPECT_EQ(SequenciaStore(db).ProximaSequencia(&erro), std::nullopt);
    EXPECT_TRUE(erro.contains(QLatin1String("SEQUENCIA"))) << erro.toStdString();
}

// Without a handle the store numbers on the program's local connection, found by its name.
TEST(SequenciaStore, SemConexaoUsaALocalDoPrograma)
{
    TestProgramFolder pdv;
    QSqlDatabase db = pdv.local();
    pdv.exec(db, QStringLiteral("INSERT INTO SEQUENCIA (NUMERO) VALUES (9)"));
    QString erro;
    EXPECT_EQ(SequenciaStore().ProximaSequencia(&erro), std::nullopt); // no local connection yet
    {
        db::ConnectionSettings s;
        s.path = pdv.localDatabasePath();
        QSqlDatabase programa = db::openDatabase(QString::fromLatin1(db::NomeConexaoLocal), s, &erro);
        ASSERT_TRUE(programa.isOpen()) << erro.toStdString();
        EXPECT_EQ(SequenciaStore().ProximaSequencia(&erro), std::optional<qint64>(10)) << erro.toStdString();
        programa.close();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(db::NomeConexaoLocal));
    EXPECT_EQ(numeroGuardado(db), 10);
}

// Child side of the two-process test: numbers CORVANE_SEQ_N times on CORVANE_SEQ_DB and
// prints each number on its own line. Skipped unless started by the test below.
TEST(SequenciaStoreProcesso, Filho)
{
    const QString caminho = qEnvironmentVariable("CORVANE_SEQ_DB");
    if (caminho.isEmpty())
        GTEST_SKIP() << "started by SequenciaStore.DoisProcessosAoMesmoTempoNuncaRepetem";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot()));
    db::ConnectionSettings s;
    s.path = caminho;
    QString erro;
    QSqlDatabase db = db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(db.isOpen()) << erro.toStdString();
    const int n = qEnvironmentVariableIntValue("CORVANE_SEQ_N");
    SequenciaStore store(db);
    for (int i = 0; i < n; ++i) {
        const std::optional<qint64> numero = store.ProximaSequencia(&erro);
        ASSERT_TRUE(numero.has_value()) << erro.toStdString();
        printf("SEQ %lld\n", static_cast<long long>(*numero));
    }
    fflush(stdout);
}

TEST(SequenciaStore, DoisProcessosAoMesmoTempoNuncaRepetem)
{
    TestProgramFolder pdv;
    QSqlDatabase db = pdv.local();
    pdv.exec(db, QStringLiteral("DELETE FROM SEQUENCIA")); // both also race to create the row
    constexpr int porProcesso = 25;
    QProcess filhos[2];
    for (QProcess &p : filhos) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_SEQ_DB"), pdv.localDatabasePath());
        env.insert(QStringLiteral("CORVANE_SEQ_N"), QString::number(porProcesso));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SequenciaStoreProcesso.Filho")});
    }
    QList<qint64> numeros;
    for (QProcess &p : filhos) {
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString saida = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << saida.toStdString() << p.readAllStandardError().toStdString();
        for (const QString &l : saida.split(QLatin1Char('\n'))) {
            if (l.startsWith(QLatin1String("SEQ ")))
                numeros << l.mid(4).toLongLong();
        }
    }
    ASSERT_EQ(numeros.size(), 2 * porProcesso);
    std::sort(numeros.begin(), numeros.end());
    for (int i = 0; i < numeros.size(); ++i)
        EXPECT_EQ(numeros[i], i + 1);
    EXPECT_EQ(numeroGuardado(db), 2 * porProcesso);
}

} // namespace
