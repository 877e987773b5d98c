#include "platform/core/log.h"
#include "devices/printer/timpressao.h"
#include "platform/core/beforeoutput.h"
#include "platform/core/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace corvane;

namespace {

QStringList linhasDe(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void escreveLinhas(const QString &fileName, int count)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("[01/01/2026 10:00:00] : antiga %1\r\n").arg(i).toLatin1());
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { corvane::setProgramFolder(m_dir.path()); }
    void TearDown() override
    {
        DescarregaLogDisplay(); // nothing gathered here goes to the next test's folder
        corvane::setProgramFolder(QString());
    }
    QString arquivo(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(LogTest, LineFormatAndAppending)
{
    LogFile log(arquivo("x.txt"), 10);
    log.append(QStringLiteral("Erro na venda: ação"), QDateTime(QDate(2026, 12, 10), QTime(15, 48, 47)));
    log.append(QStringLiteral("segunda"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    QFile file(arquivo("x.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Windows-1252 text with CR LF line ends.
    EXPECT_EQ(file.readAll(), QByteArray("[10/12/2026 15:48:47] : Erro na venda: a\xE7\xE3o\r\n"
                                         "[02/01/2026 03:04:05] : segunda\r\n"));

    Log(QStringLiteral("um"));
    LogDisplay(QStringLiteral("dois"));
    EXPECT_EQ(linhasDe(arquivo("logPDV.txt")).size(), 1);
    // The display log gathers its lines until something is printed or stored.
    EXPECT_TRUE(linhasDe(arquivo("logDisplay.txt")).isEmpty());
    corvane::beforeOutput();
    const QStringList display = linhasDe(arquivo("logDisplay.txt"));
    ASSERT_EQ(display.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] : dois$)"))
                    .match(display.at(0)).hasMatch());
    // Stamped with the local time of the moment it was shown (the tests run three hours from UTC).
    const QDateTime carimbo = QDateTime::fromString(display.at(0).mid(1, 19), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    ASSERT_TRUE(carimbo.isValid()) << display.at(0).toStdString();
    EXPECT_LE(std::abs(carimbo.secsTo(QDateTime::currentDateTime())), 2) << display.at(0).toStdString();
}

// The receipt printer writes the display log's gathered lines before its own bytes.
TEST_F(LogTest, DisplayLinesReachTheFileBeforeThePrinterPrints)
{
    LogDisplay(QStringLiteral("INFORME O PRODUTO..."));
    LogDisplay(QStringLiteral("001 ARROZ"));
    EXPECT_TRUE(linhasDe(arquivo("logDisplay.txt")).isEmpty());
    corvane::devices::TImpressao impressora;
    impressora.setPorta(arquivo("cupom.txt"));
    impressora.setPausaLinha(0);
    ASSERT_TRUE(impressora.Imprime(QStringLiteral("001 ARROZ")));
    const QStringList display = linhasDe(arquivo("logDisplay.txt"));
    ASSERT_EQ(display.size(), 2);
    EXPECT_TRUE(display.at(1).endsWith(QStringLiteral("] : 001 ARROZ")));
}

// Lines written together meet the restart where one by one they would have.
TEST_F(LogTest, LinesWrittenTogetherRestartWhereOneByOneWould)
{
    escreveLinhas(arquivo("x.txt"), 2999);
    LogFile log(arquivo("x.txt"), LimiteLogPDV);
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    log.append({{t, QStringLiteral("a")}, {t, QStringLiteral("b")}, {t, QStringLiteral("c")}});
    EXPECT_EQ(linhasDe(arquivo("x.txt")),
              (QStringList{QStringLiteral("[02/01/2026 03:04:05] : Limite de Linhas Atingido! Limpando log..."),
                           QStringLiteral("[02/01/2026 03:04:05] : b"), QStringLiteral("[02/01/2026 03:04:05] : c")}));
}

TEST_F(LogTest, RestartsAtTheLimitWithTheExactLine)
{
    // 2999 existing lines: the next one makes 3000 and no restart yet.
    escreveLinhas(arquivo("logPDV.txt"), 2999);
    Log(QStringLiteral("linha 3000"));
    EXPECT_EQ(linhasDe(arquivo("logPDV.txt")).size(), 3000);

    // The 3000th existing line: the next call leaves exactly two lines, same second.
    Log(QStringLiteral("nova"));
    const QStringList linhas = linhasDe(arquivo("logPDV.txt"));
    ASSERT_EQ(linhas.size(), 2);
    const QString carimbo = linhas.at(0).left(21);
    EXPECT_EQ(linhas.at(0), carimbo + QStringLiteral(" : Limite de Linhas Atingido! Limpando log..."));
    EXPECT_EQ(linhas.at(1), carimbo + QStringLiteral(" : nova"));

    // A file found already at the limit when this process first writes restarts too.
    escreveLinhas(arquivo("outro.txt"), 3000);
    LogFile outro(arquivo("outro.txt"), LimiteLogPDV);
    outro.append(QStringLiteral("x"));
    EXPECT_EQ(linhasDe(arquivo("outro.txt")).size(), 2);
}

// A log far below its limit is not counted line by line; the restart still comes at the
// exact line once it nears the limit.
TEST_F(LogTest, ShortFileRestartsAtTheExactLineToo)
{
    QFile file(arquivo("curto.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 30; ++i)
        file.write("ab\r\n");
    file.close();
    LogFile log(arquivo("curto.txt"), 1000);
    for (int i = 0; i < 970; ++i)
        log.append(QStringLiteral("n"));
    EXPECT_EQ(linhasDe(arquivo("curto.txt")).size(), 1000);
    log.append(QStringLiteral("depois"));
    const QStringList linhas = linhasDe(arquivo("curto.txt"));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas.at(0).endsWith(QStringLiteral("] : Limite de Linhas Atingido! Limpando log...")));
}

TEST_F(LogTest, LogRaisesAndLogDisplaySwallowsWhenTheFileCannotBeWritten)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("logPDV.txt"));
    QDir(m_dir.path()).mkdir(QStringLiteral("logDisplay.txt"));
    EXPECT_THROW(Log(QStringLiteral("x")), std::runtime_error);
    EXPECT_NO_THROW(LogDisplay(QStringLiteral("x")));
    EXPECT_NO_THROW(DescarregaLogDisplay());
}

// Two processes append to one log with the restart in the middle: no line is lost or torn,
// and the log restarts exactly once.
TEST_F(LogTest, TwoProcessesAppendingLoseNoLine)
{
    const QStringList args = QCoreApplication::arguments();
    const int papel = args.indexOf(QStringLiteral("--corvane-log-writer"));
    if (papel >= 0) {
        // Child role: append the numbered lines and leave.
        LogFile log(args.value(papel + 1), LimiteLogPDV);
        for (int i = 0; i < 400; ++i)
            log.append(QStringLiteral("%1 %2").arg(args.value(papel + 2)).arg(i));
        return;
    }

    const QString fileName = arquivo("logPDV.txt");
    escreveLinhas(fileName, 2500);
    QProcess a, b;
    for (auto [process, tag] : {std::pair{&a, "A"}, std::pair{&b, "B"}}) {
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=LogTest.TwoProcessesAppendingLoseNoLine"),
                        QStringLiteral("--corvane-log-writer"), fileName, QString::fromLatin1(tag)});
    }
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAll().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAll().toStdString();

    // 2500 + 800 lines: one restart at 3000, then the 300 lines written after it.
    const QStringList linhas = linhasDe(fileName);
    ASSERT_EQ(linhas.size(), 301);
    EXPECT_TRUE(linhas.at(0).endsWith(QStringLiteral("] : Limite de Linhas Atingido! Limpando log...")));
    const QRegularExpression forma(QStringLiteral(R"(^\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] : ([AB]) (\d+)$)"));
    QMap<QString, QList<int>> vistos;
    for (int i = 1; i < linhas.size(); ++i) {
        const auto m = forma.match(linhas.at(i));
        ASSERT_TRUE(m.hasMatch()) << linhas.at(i).toStdString();
        vistos[m.captured(1)].append(m.captured(2).toInt());
    }
    // What each writer left after the restart is the unbroken end of its sequence.
    for (const QString &tag : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QList<int> &seq = vistos[tag];
        for (int i = 0; i < seq.size(); ++i)
            EXPECT_EQ(seq.at(i), 400 - seq.size() + i) << tag.toStdString();
    }
}

} // namespace
