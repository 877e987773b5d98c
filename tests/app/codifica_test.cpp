/*
 * Tests the code counters kept in the server table C000000. Each request returns the stored
 * sequence as a zero-padded code and writes back the next value. The fixture seeds five counters:
 * an ordinary value, zero, a negative, NULL and a value wider than its digit count. The tests ask
 * SequenciaC000000 directly, through a Tfrmmodulo holding its own server connection, and through
 * TfrmPrincipal with the global frmmodulo set, then read the stored value back with sequencia. The
 * last test has two threads on separate connections drawing from one counter at once.
 */
#include "app/codifica.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmprincipal.h"
#include "platform/database/firebird.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <array>

using namespace corvane::app;
using corvane::test::TestProgramFolder;
using corvane::ui::ScriptedDialogService;

namespace {

// Reads the counter straight from the database, apart from the code under test; -999 marks a
// missing row so it cannot match any seeded value.
qint64 sequencia(QSqlDatabase db, const QString &codigo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SEQUENCIA FROM C000000 WHERE CODIGO = ?"));
    q.bindValue(0, codigo);
    EXPECT_TRUE(q.exec());
    return q.next() ? q.value(0).toLongLong() : -999;
}

class CodificaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One counter per case the tests walk: 123 at width 6, zero at width 8, -5, NULL, and
        // 1234567 with a width of only 3.
        m_folder.exec(m_folder.server(),
                      QStringLiteral("INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000074', 123, 6);"
                                     "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000044', 0, 8);"
                                     "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000042', -5, 6);"
                                     "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000049', NULL, 6);"
                                     "INSERT INTO C000000 (CODIGO, SEQUENCIA, QTDE_DIGITOS) VALUES ('000001', 1234567, 3)"));
    }
    TestProgramFolder m_folder{true};
};

TEST_F(CodificaTest, PrincipalPadsAndAdvances)
{
    ScriptedDialogService dialogs;
    SequenciaC000000 seq(m_folder.server());
    struct Row { const char *codigo; int digitos; const char *codigoEsperado; qint64 guardado; };
    // Rows run in order against the same stored counters, so the second 000074 row sees what the
    // first stored: 123 returned and 124 kept, then 124 returned and 125 kept. Zero, negative and
    // NULL counters all hand out 1 and store 2.
    const Row rows[] = {
        {"000074", 6, "000123", 124},
        {"000074", 6, "000124", 125},
        {"000044", 8, "0000000001", 2}, // 0: ten characters whatever the width
        {"000044", 8, "00000002", 3},
        {"000042", 6, "0000000001", 2}, // negative
        {"000049", 6, "0000000001", 2}, // NULL
        {"000001", 3, "1234567", 1234568}, // a longer number stays whole
    };
    for (const Row &row : rows) {
        EXPECT_EQ(seq.codificaPrincipal(QString::fromLatin1(row.codigo), row.digitos),
                  QString::fromLatin1(row.codigoEsperado)) << row.codigo;
        EXPECT_EQ(sequencia(m_folder.server(), QString::fromLatin1(row.codigo)), row.guardado) << row.codigo;
    }
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(CodificaTest, MissingRowTellsAndAnswersEmpty)
{
    ScriptedDialogService dialogs;
    SequenciaC000000 seq(m_folder.server());
    // An unknown code answers an empty string from both entry points, and each shows the same
    // message once, hence the list of two.
    EXPECT_EQ(seq.codificaPrincipal(QStringLiteral("000099"), 6), QString());
    EXPECT_EQ(seq.codificaModulo(QStringLiteral("000099")), QString());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList(2, QStringLiteral("Não foi possível concluir com a operação!\r"
                                            "Erro: Código de sequência não encontrado na tabela de códigos.")));
    // Nothing was added or changed.
    QSqlQuery q(m_folder.server());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM C000000")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
}

TEST_F(CodificaTest, ModuloThroughItsOwnServerConnection)
{
    ScriptedDialogService dialogs;
    Tfrmmodulo modulo;
    corvane::db::ConnectionSettings settings;
    settings.path = m_folder.serverDatabasePath();
    QString erro;
    ASSERT_TRUE(modulo.conectaServidor(settings, &erro)) << erro.toStdString();
    EXPECT_EQ(modulo.codifica(QStringLiteral("000074")), QStringLiteral("000123"));
    // Through the module these codes come back six wide, so a zero counter gives 000001 rather
    // than the ten characters of codificaPrincipal; the stored value still advances to 2.
    EXPECT_EQ(modulo.codifica(QStringLiteral("000044")), QStringLiteral("000001"));
    EXPECT_EQ(sequencia(m_folder.server(), QStringLiteral("000044")), 2);
    EXPECT_EQ(modulo.codifica(QStringLiteral("000049")), QStringLiteral("000001"));
    frmmodulo = &modulo;
    TfrmPrincipal principal;
    EXPECT_EQ(principal.codifica(QStringLiteral("000074"), 8), QStringLiteral("00000124"));
    // Cleared before modulo leaves scope, so the global does not go on pointing at a destroyed
    // object after TfrmPrincipal continued from the 124 the module stored.
    frmmodulo = nullptr;
}

// Two terminals asking at the same moment: every code is handed out once.
TEST_F(CodificaTest, TwoTerminalsNeverGetTheSameCode)
{
    const QString caminho = m_folder.serverDatabasePath();
    constexpr int porTerminal = 40;
    std::array<QStringList, 2> codigos;
    std::array<QStringList, 2> erros;
    QList<QThread *> threads;
    for (int t = 0; t < 2; ++t) {
        // Each thread opens its own uniquely named connection, since a Qt database connection may
        // only be used from the thread that created it.
        threads << QThread::create([&, t] {
            const QString nome = QStringLiteral("terminal-%1").arg(t);
            {
                corvane::db::ConnectionSettings settings;
                settings.path = caminho;
                QString erro;
                QSqlDatabase db = corvane::db::openDatabase(nome, settings, &erro);
                SequenciaC000000 seq(db);
                try {
                    for (int i = 0; i < porTerminal; ++i)
                        codigos[t] << QString::number(*seq.avanca(QStringLiteral("000074")));
                } catch (const std::exception &e) {
                    erros[t] << QString::fromStdString(e.what());
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(nome);
        });
    }
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        ASSERT_TRUE(thread->wait(120000));
        delete thread;
    }
    ASSERT_TRUE(erros[0].isEmpty() && erros[1].isEmpty()) << (erros[0] + erros[1]).join('\n').toStdString();
    const QStringList todos = codigos[0] + codigos[1];
    ASSERT_EQ(todos.size(), 2 * porTerminal);
    // All 80 codes are distinct and the counter advanced exactly once per code: 123 + 2 × 40 =
    // 203.
    EXPECT_EQ(QSet<QString>(todos.begin(), todos.end()).size(), 2 * porTerminal);
    EXPECT_EQ(sequencia(m_folder.server(), QStringLiteral("000074")), 123 + 2 * porTerminal);
}

} // namespace
