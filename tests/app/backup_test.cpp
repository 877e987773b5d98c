/*
 * Tests the backup command, which packs the program folder's BD and NFCE subfolders into one ZIP
 * in the product root's Backup folder, reports the result in dialogs and can open that folder. The
 * fixture builds a program folder whose path holds blanks and quotes inside a temporary directory,
 * and it fixes the clock. Every dialog is captured through the scripted dialog service, and yes/no
 * questions are answered from a queue. Opening a folder is replaced by a recorder. Tests that
 * archive for real need the `7z` executable and skip without it.
 */
#include "app/backup.h"
#include "app/globais.h"
#include "core/relogio.h"
#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "platform/core/paths.h"
#include "platform/ui/inputlock.h"
#include "platform/ui/scripteddialogservice.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

using namespace corvane::app;
using corvane::ui::ScriptedDialogService;

namespace {

// One captured dialog. In these tests `tipo` is 2 for the success notice, 1 for an error and 0 for
// the yes/no question, and it stays -1 until the handler sets it.
struct Mensagem
{
    QString texto;
    QString titulo;
    int tipo = -1;
};

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Called again in TearDown, so every test starts and ends from the same global state.
        reiniciaGlobais();
        // Blanks and quotes in both the product root and the program folder.
        m_raiz = m_dir.filePath(QStringLiteral("Corvane \"Loja\" 1"));
        // The program folder sits one level below the root, so `root/Backup` lies beside it and
        // not inside the folders being archived.
        m_programa = m_raiz + QStringLiteral("/P D V");
        escreve(QStringLiteral("BD/DATPDV.FDB"), "banco");
        escreve(QStringLiteral("NFCE/Autorizadas/35261200000000000000650010000000011000000010-nfe.xml"), "<nfe/>");
        // Set only after the files exist, so the folder is complete when the backup looks at it.
        corvane::setProgramFolder(m_programa);

        // Captures every dialog shown. Any dialog other than the question (tipo 0) is accepted at
        // once. The question takes the next answer from `m_respostas` and counts as "no" when the
        // queue is empty.
        m_dialogs.setDefaultFormHandler([this](QDialog &form) {
            auto &d = static_cast<corvane::ui::TfrmDialog &>(form);
            m_mensagens.push_back({d.lb_mensagem()->text(), d.windowTitle(), d.TipoDialogo()});
            if (d.TipoDialogo() != 0)
                return int(QDialog::Accepted);
            bool sim = false;
            if (!m_respostas.empty()) {
                sim = m_respostas.front();
                m_respostas.pop_front();
            }
            return int(sim ? QDialog::Accepted : QDialog::Rejected);
        });

        m_backup.setExecutavel(QStringLiteral("PDV"));
        // Seconds are dropped from the archive name, so 15:48:31 gives `..._15-48.zip`, which is
        // the name `arquivo()` expects.
        corvane::core::instalaRelogio([] { return QDateTime(QDate(2026, 12, 10), QTime(15, 48, 31)); });
        // Records the URL and reports success, so no real file manager opens.
        m_backup.setAbrePasta([this](const QUrl &url) {
            m_abertas << url;
            return true;
        });
    }
    void TearDown() override
    {
        // An empty function removes the fixed clock, so later tests get the real time.
        corvane::core::instalaRelogio({});
        corvane::setProgramFolder(QString());
        corvane::ui::InputLock::release();
        reiniciaGlobais();
    }

    // The parent folders are created first because opening a QFile does not create them. A failed
    // open ends only this helper, through ASSERT.
    void escreve(const QString &relativo, const QByteArray &conteudo)
    {
        const QString caminho = m_programa + QLatin1Char('/') + relativo;
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    // Fixed by the installed clock and the executable name "PDV". Because the name has minute
    // precision, a second backup in the same minute writes to this same file.
    QString arquivo() const { return m_raiz + QStringLiteral("/Backup/Backup__PDV__10-12-2026__15-48.zip"); }

    // The names stored in a ZIP, as 7-Zip lists them.
    static QStringList conteudo(const QString &zip)
    {
        // `-slt` lists one `Path = ` line per entry. The archive's own path also appears as such a
        // line, so entries ending in `.zip` are skipped. `mid(7)` drops the prefix. A failed or
        // timed-out listing returns a marker that matches no expectation.
        QProcess p;
        p.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("--"), zip});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {QStringLiteral("<7z l falhou>")};
        QStringList nomes;
        for (const QString &linha : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (linha.startsWith(QLatin1String("Path = ")) && !linha.endsWith(QLatin1String(".zip")))
                nomes << linha.mid(7).trimmed();
        // Sorted so the comparisons do not depend on 7-Zip's listing order.
        nomes.sort();
        return nomes;
    }

    bool tem7z() const { return !QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty(); }

    QTemporaryDir m_dir;
    QString m_raiz;
    QString m_programa;
    ScriptedDialogService m_dialogs;
    // Answers to the yes/no question, used front first.
    std::deque<bool> m_respostas;
    QList<Mensagem> m_mensagens;
    QList<QUrl> m_abertas;
    Backup m_backup;
};

TEST_F(BackupTest, ArchiveNameUnderTheProductRoot)
{
    // The first case shows the seconds being cut: 15:48:59 still gives 15-48. The second shows
    // zero padding: 1 Feb 2027 at 9:05 gives 01-02-2027__09-05.
    struct Caso
    {
        QDateTime agora;
        const char *executavel;
        const char *nome;
    } casos[] = {
        {QDateTime(QDate(2026, 12, 10), QTime(15, 48, 59)), "PDV", "Backup__PDV__10-12-2026__15-48.zip"},
        {QDateTime(QDate(2027, 2, 1), QTime(9, 5)), "PDV", "Backup__PDV__01-02-2027__09-05.zip"},
        {QDateTime(QDate(2026, 1, 3), QTime(23, 0)), "corvane-pdv", "Backup__corvane-pdv__03-01-2026__23-00.zip"},
    };
    EXPECT_EQ(Backup::PastaBackup(), m_raiz + QStringLiteral("/Backup"));
    for (const auto &c : casos)
        EXPECT_EQ(Backup::NomeArquivo(QLatin1String(c.executavel), c.agora),
                  m_raiz + QStringLiteral("/Backup/") + QLatin1String(c.nome));
}

TEST_F(BackupTest, ArchivesBothFoldersOfAProgramFolderWithBlanksAndQuotes)
{
    if (!tem7z())
        GTEST_SKIP() << "7z (p7zip-full) not installed";
    // The folder is absent at the start, so a successful run proves the backup created it.
    ASSERT_FALSE(QDir(m_raiz + QStringLiteral("/Backup")).exists());
    m_respostas = {false};

    EXPECT_TRUE(m_backup.executa());

    // The missing backup folder was created; both folders are in the one archive.
    EXPECT_EQ(conteudo(arquivo()),
              QStringList({"BD", "BD/DATPDV.FDB", "NFCE", "NFCE/Autorizadas",
                           "NFCE/Autorizadas/35261200000000000000650010000000011000000010-nfe.xml"}));
    // The success notice comes first, then the question, which is declined here by the queued
    // `false`.
    ASSERT_EQ(m_mensagens.size(), 2);
    EXPECT_EQ(m_mensagens[0].texto, QStringLiteral("Backup realizado em: \r\n") + arquivo());
    EXPECT_EQ(m_mensagens[0].titulo, QStringLiteral("Corvane PDV"));
    EXPECT_EQ(m_mensagens[0].tipo, 2);
    EXPECT_EQ(m_mensagens[1].texto, QStringLiteral("Deseja abrir a pasta de backup?"));
    EXPECT_EQ(m_mensagens[1].tipo, 0);
    // Declined: nothing opened.
    EXPECT_TRUE(m_abertas.isEmpty());

    // A second backup in the same minute adds to the same archive; confirmed, the folder opens.
    escreve(QStringLiteral("NFCE/nova.xml"), "<nfe/>");
    // This time the question is confirmed, so exactly one URL, the Backup folder, should be
    // recorded.
    m_respostas = {true};
    m_mensagens.clear();
    EXPECT_TRUE(m_backup.executa());
    EXPECT_TRUE(conteudo(arquivo()).contains(QStringLiteral("NFCE/nova.xml")));
    EXPECT_TRUE(conteudo(arquivo()).contains(QStringLiteral("BD/DATPDV.FDB")));
    EXPECT_EQ(m_abertas, QList<QUrl>{QUrl::fromLocalFile(m_raiz + QStringLiteral("/Backup"))});
}

// A 7-Zip that is missing, fails or hangs is an error, never a success.
TEST_F(BackupTest, SevenZipMissingFailingOrHangingIsReportedAsAnError)
{
    // Sleeps far longer than the 300 ms limit given to it below, so the backup has to stop it and
    // report a timeout.
    const QString lento = m_dir.filePath(QStringLiteral("lento.sh"));
    {
        QFile f(lento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexec sleep 30\n");
        // Without the owner's execute bit the script could not be started as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QString falho = m_dir.filePath(QStringLiteral("falho.sh"));
    {
        QFile f(falho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Exits with 2 after writing to stderr. The expected error text carries both the exit code
        // and that stderr line.
        f.write("#!/bin/sh\necho 'disco cheio' >&2\nexit 2\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    struct Caso
    {
        QString programa;
        int limiteMs;
        QString motivo;
    } casos[] = {
        {m_dir.filePath(QStringLiteral("sem/7z")), 30000, QStringLiteral("Não foi possível executar o programa ")},
        {falho, 30000, QStringLiteral("terminou com o código 2.\r\ndisco cheio")},
        {lento, 300, QStringLiteral("não terminou em 1 segundo e foi interrompido.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.programa.toStdString());
        m_mensagens.clear();
        m_backup.setPrograma7z(c.programa);
        m_backup.setLimiteMs(c.limiteMs);
        // Timers keep firing while the program runs.
        bool timerDisparou = false;
        // Fires after 50 ms. It can only have fired if the event loop kept running while the slow
        // script was waited on.
        QTimer::singleShot(50, [&timerDisparou] { timerDisparou = true; });
        // A "yes" is queued, but the single error dialog is accepted without using it. The empty
        // `m_abertas` then shows that no folder was opened.
        m_respostas = {true};

        EXPECT_FALSE(m_backup.executa());

        // Only the error dialog appears: a failed backup never asks the question.
        ASSERT_EQ(m_mensagens.size(), 1);
        EXPECT_TRUE(m_mensagens[0].texto.startsWith(QStringLiteral("Erro ao realizar backup: \r\n")));
        EXPECT_TRUE(m_mensagens[0].texto.contains(c.motivo)) << m_mensagens[0].texto.toStdString();
        EXPECT_EQ(m_mensagens[0].titulo, QStringLiteral("Corvane PDV"));
        EXPECT_EQ(m_mensagens[0].tipo, 1);
        EXPECT_TRUE(m_abertas.isEmpty());
        if (c.programa == lento) {
            EXPECT_TRUE(timerDisparou);
        }
    }
}

TEST_F(BackupTest, WithoutAnNfceFolderTheDatabaseIsArchived)
{
    if (!tem7z())
        GTEST_SKIP() << "7z (p7zip-full) not installed";
    // A terminal that never issued a note has no NFCE folder: the database still goes in.
    QDir(m_programa + QStringLiteral("/NFCE")).removeRecursively();
    m_respostas = {false};
    EXPECT_TRUE(m_backup.executa());
    EXPECT_EQ(conteudo(arquivo()), QStringList({"BD", "BD/DATPDV.FDB"}));
    ASSERT_EQ(m_mensagens.size(), 2);
    EXPECT_EQ(m_mensagens[0].texto, QStringLiteral("Backup realizado em: \r\n") + arquivo());
}

TEST_F(BackupTest, NoFolderToArchiveAndUncreatableBackupFolderAreErrors)
{
    if (!tem7z())
        GTEST_SKIP() << "7z (p7zip-full) not installed";
    // Neither folder: nothing to archive is an error, not an empty success.
    QDir(m_programa + QStringLiteral("/NFCE")).removeRecursively();
    // With both folders gone, the backup must fail and create no archive rather than write an
    // empty ZIP.
    QDir(m_programa + QStringLiteral("/BD")).removeRecursively();
    EXPECT_FALSE(m_backup.executa());
    ASSERT_EQ(m_mensagens.size(), 1);
    EXPECT_TRUE(m_mensagens[0].texto.startsWith(QStringLiteral("Erro ao realizar backup: \r\n")));
    EXPECT_TRUE(m_mensagens[0].texto.contains(QStringLiteral("NFCE"))) << m_mensagens[0].texto.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo()));

    // A file where the backup folder should be.
    QDir(m_raiz + QStringLiteral("/Backup")).removeRecursively();
    // A plain file at the Backup path stops the folder from being created. The error must name
    // that path.
    QFile bloqueio(m_raiz + QStringLiteral("/Backup"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    m_mensagens.clear();
    EXPECT_FALSE(m_backup.executa());
    ASSERT_EQ(m_mensagens.size(), 1);
    EXPECT_EQ(m_mensagens[0].texto, QStringLiteral("Erro ao realizar backup: \r\nNão foi possível criar a pasta de "
                                                   "backup ")
                                        + m_raiz + QStringLiteral("/Backup."));
}

TEST_F(BackupTest, ToolbarActionRunsTheBackup)
{
    if (!tem7z())
        GTEST_SKIP() << "7z (p7zip-full) not installed";
    // Registers the "Backup" toolbar action, which `Janelas::executar` then runs by name.
    registrarBackup();
    ASSERT_TRUE(corvane::ui::Janelas::registrada(QStringLiteral("Backup")));
    m_respostas = {false};
    EXPECT_TRUE(corvane::ui::Janelas::executar(QStringLiteral("Backup"), nullptr));
    // Any archive name is accepted here. Exactly one archive must have been written.
    const QStringList zips = QDir(m_raiz + QStringLiteral("/Backup")).entryList({QStringLiteral("Backup__*.zip")});
    ASSERT_EQ(zips.size(), 1);
    EXPECT_TRUE(conteudo(m_raiz + QStringLiteral("/Backup/") + zips[0]).contains(QStringLiteral("BD/DATPDV.FDB")));
    ASSERT_EQ(m_mensagens.size(), 2);
    EXPECT_EQ(m_mensagens[1].texto, QStringLiteral("Deseja abrir a pasta de backup?"));
    // Removes the registration, so tests that run later do not find the action.
    corvane::ui::Janelas::remover(QStringLiteral("Backup"));
}

} // namespace
