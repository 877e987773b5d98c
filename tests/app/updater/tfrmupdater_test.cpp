// The updater's window against the FTP server: its closing step (messages, the upgrade window
// for a new database model, the restart) and the input lock around the pass.
#include "app/globais.h"
#include "platform/ui/kdialog.h"
#include "app/updater/tfrmupdater.h"
#include "app/upgrade/tfrmatualizabanco.h"
#include "platform/core/paths.h"
#include "platform/ui/inputlock.h"
#include "platform/ui/scripteddialogservice.h"
#include "servidorftp.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::app;
using corvane::test::ServidorFtp;
using corvane::ui::ScriptedDialogService;

namespace {

// Modification date, in UTC, stamped on each file these tests put on the server through poe.
const QDateTime Servidor = QDateTime(QDate(2026, 11, 20), QTime(15, 0, 0), Qt::UTC);

// Each test gets its own FTP server, started by the ServidorFtp member as the fixture is built,
// its own program folder, and a scripted dialog service that answers every form the window shows.
class TFrmUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No port was printed, so the server never started and every check would fail to connect:
        // stop the test here.
        ASSERT_TRUE(m_servidor.ativo());
        reiniciaGlobais();
        m_programa = m_dir.path() + QStringLiteral("/PDV");
        QDir().mkpath(m_programa);
        setProgramFolder(m_programa);
        // The server's folders exist but stay empty, so the "nada novo" case finds nothing to
        // download.
        QDir().mkpath(m_servidor.raiz() + QStringLiteral("/Downloads/atualizacao/CorvanePDV/BD/Update"));
        QDir().mkpath(m_servidor.raiz() + QStringLiteral("/Downloads/atualizacao/Ferramentas"));
        // Message boxes have their text recorded and are accepted; an upgrade window has its Tipo
        // recorded and runs its comparer, and its own result is returned; any other form is
        // accepted.
        m_dialogs.setDefaultFormHandler([this](QDialog &form) {
            if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form)) {
                m_mensagens << d->lb_mensagem()->text();
                // Every message releases the lock the pass took.
                EXPECT_FALSE(ui::InputLock::isLocked());
            } else if (auto *banco = qobject_cast<TfrmAtualizaBanco *>(&form)) {
                m_tiposBanco << banco->Tipo();
                banco->ExecutarComparer();
                return banco->result();
            }
            return int(QDialog::Accepted);
        });
        // Kept so TearDown can put the static hook back, leaving later tests with the real check.
        m_emUso = TfrmAtualizaBanco::BancoEmUso;
        // A till is running on its database: the upgrade waits for the restart.
        TfrmAtualizaBanco::BancoEmUso = [](const QString &) { return true; };
    }
    void TearDown() override
    {
        TfrmAtualizaBanco::BancoEmUso = m_emUso;
        setProgramFolder(QString());
        // Releases the lock in case a failed test left it taken, so the next test's isLocked
        // checks start clear.
        ui::InputLock::release();
    }

    // Runs a check to its end (at most 60 s) and answers whether it ended.
    bool verifica(TFrmUpdater &janela, const QString &senha = QStringLiteral("s3nha"))
    {
        janela.setConta(m_servidor.conta(senha));
        janela.setExecutavel(QStringLiteral("CorvanePDV"));
        // The real restart is replaced by a counter, so tests can assert how many restarts a pass
        // asked for.
        janela.setReinicia([this] { ++m_reinicios; });
        QEventLoop laco;
        bool terminou = false;
        // The flag covers a pass that ends while click() is still running: exec() is then skipped,
        // where it would otherwise wait the full 60 s.
        QObject::connect(&janela, &TFrmUpdater::concluido, &laco, [&] {
            terminou = true;
            laco.quit();
        });
        // Ends the wait if concluido never comes; terminou stays false and the caller's ASSERT
        // fails.
        QTimer::singleShot(60000, &laco, &QEventLoop::quit);
        janela.btnVerifica()->click();
        // Checked right after the click, while the pass is still running: input locked and Image2
        // hidden.
        EXPECT_TRUE(ui::InputLock::isLocked());
        EXPECT_TRUE(janela.Image2()->isHidden());
        if (!terminou)
            laco.exec();
        EXPECT_FALSE(janela.verificando());
        EXPECT_FALSE(janela.Image2()->isHidden());
        EXPECT_FALSE(ui::InputLock::isLocked());
        return terminou;
    }

    ServidorFtp m_servidor;
    QTemporaryDir m_dir;
    QString m_programa;
    ScriptedDialogService m_dialogs;
    QStringList m_mensagens;
    QStringList m_tiposBanco;
    int m_reinicios = 0;
    std::function<bool(const QString &)> m_emUso;
};

TEST_F(TFrmUpdaterTest, NovoModeloDoBancoAbreAAtualizacaoQueFicaParaOReinicio)
{
    // A database model on the server: with BancoEmUso answering true, the upgrade window opens,
    // the model is left in the program's BD/Update, and the window restarts once.
    m_servidor.poe(QStringLiteral("CorvanePDV/BD/Update/BANCONOVO.zip"),
                   ServidorFtp::zip({{QStringLiteral("datpdvnovo.fdb"), "modelo"}}), Servidor);
    TFrmUpdater janela;
    ASSERT_TRUE(verifica(janela));
    EXPECT_EQ(m_tiposBanco, QStringList{QStringLiteral("PDV")});
    EXPECT_EQ(m_mensagens, QStringList{QStringLiteral("Sistema atualizado com sucesso, e irá reiniciar.")});
    EXPECT_EQ(m_reinicios, 1);
    EXPECT_TRUE(QFileInfo::exists(m_programa + QStringLiteral("/BD/Update/datpdvnovo.fdb")));
    EXPECT_TRUE(janela.SB()->text().isEmpty());
}

TEST_F(TFrmUpdaterTest, FimDaPassagemDizOQueAconteceu)
{
    struct Caso
    {
        const char *nome;
        const char *senha;
        // Put on the server before the case and removed after it, so each case starts without it.
        QByteArray programa;   // CorvanePDV.zip on the server, when not empty
        QString mensagem;      // the start of the one message shown
        int reinicios;
    };
    const Caso casos[] = {
        {"nada novo", "s3nha", {}, QStringLiteral("Sistema atualizado com sucesso!"), 0},
        {"senha recusada", "errada", {},
         QStringLiteral("Erro ao acessar o servidor de atualização: \r\nMensagem de Erro: "), 0},
        {"arquivo com defeito", "s3nha", "PK\x03\x04 nada",
         QStringLiteral("Erro na Atualização: \r\nNão foi possível atualizar:\r\nCorvanePDV.zip | Motivo: "), 0},
        {"programa novo", "s3nha", ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "v2"}}),
         QStringLiteral("Sistema atualizado com sucesso, e irá reiniciar."), 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_mensagens.clear();
        m_reinicios = 0;
        if (!c.programa.isEmpty())
            m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"), c.programa, Servidor);
        TFrmUpdater janela;
        ASSERT_TRUE(verifica(janela, QString::fromLatin1(c.senha)));
        // Each pass ends with exactly one message; the list joined is printed when it does not.
        ASSERT_EQ(m_mensagens.size(), 1) << m_mensagens.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(m_mensagens.first().startsWith(c.mensagem)) << m_mensagens.first().toStdString();
        EXPECT_EQ(m_reinicios, c.reinicios);
        EXPECT_TRUE(m_tiposBanco.isEmpty());
        QFile::remove(m_servidor.raiz() + QStringLiteral("/Downloads/atualizacao/CorvanePDV/CorvanePDV.zip"));
    }
}

TEST_F(TFrmUpdaterTest, ProgressoEmKBSoComTamanhoConhecido)
{
    TFrmUpdater janela;
    // 3 * 1024 * 1024 bytes is 3072 KB; 1536 KB of it gives 50% and "1.536 KB de 3.072 KB", with a
    // dot grouping the thousands.
    janela.IdFTP1WorkBegin(3 * 1024 * 1024);
    janela.IdFTP1Work(1536 * 1024, 3 * 1024 * 1024);
    EXPECT_EQ(janela.Label1()->text(), QStringLiteral("50%"));
    EXPECT_EQ(janela.lbKbTrans()->text(), QStringLiteral("1.536 KB de 3.072 KB"));
    // Under 1 KB (or no size from the server): the display stays as it was.
    janela.IdFTP1Work(100, 900);
    EXPECT_EQ(janela.Label1()->text(), QStringLiteral("50%"));
    janela.IdFTP1WorkEnd();
    // Ending the transfer puts the bar back to zero.
    EXPECT_EQ(janela.ProgressBar1()->value(), 0);
}

} // namespace
