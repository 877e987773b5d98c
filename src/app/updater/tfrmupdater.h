// TFrmUpdater ("Atualização Corvanetek"): the window of the FTP update. "Verificar
// Atualizações" (btnVerifica) runs one update pass (atualizacaoftp.h) on a worker thread of
// the lowest priority; the window shows its status, the transfer's progress and at the end:
//
// - a server that cannot be reached: "Erro ao acessar o servidor de atualização: ...";
// - files that could not be installed: "Erro na Atualização: " with each file and its reason
//   (the rest of the pass is installed; the failed files are fetched again next time);
// - a new database model: the upgrade window (TfrmAtualizaBanco) of the program's type; the
//   running till's database is upgraded at the restart that follows, before it is opened;
// - a new program (or an upgrade left for the restart): "Sistema atualizado com sucesso, e irá
//   reiniciar." and the program starts again; otherwise "Sistema atualizado com sucesso!".
//
// Keyboard and mouse are locked from the start of the check until the message at its end;
// the close image (Image2) is hidden meanwhile. When an update is mandatory
// (CFG/cfg.ini [Atualizacao] Obrigatoria=1) the check starts as the window shows, and a pass
// that installed everything clears the mark.
#pragma once

#include "app/updater/atualizacaoftp.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QToolButton;

namespace corvane::app {

class TFrmUpdater : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmUpdater(QWidget *parent = nullptr);
    ~TFrmUpdater() override;

    // Defaults: the [Atualizacao] account of CFG/cfg.ini, the program folder, the running
    // executable's file name, "7z" from PATH.
    void setConta(const ContaFtp &conta) { m_conta = conta; }
    void setExecutavel(const QString &nome) { m_executavel = nome; }
    void setPrograma7z(const QString &programa) { m_programa7z = programa; }

    // The upgrade window for a type; answers whether the upgrade was left for the restart.
    using AbreAtualizacaoBanco = std::function<bool(const QString &tipo, QWidget *dono)>;
    void setAbreAtualizacaoBanco(AbreAtualizacaoBanco abre) { m_abreBanco = std::move(abre); }
    // Starts the program again and ends this one.
    void setReinicia(std::function<void()> reinicia) { m_reinicia = std::move(reinicia); }

    // Whether an update asked for the program to start again once this run has ended (the
    // start-up starts it after releasing what the running instance holds).
    static bool ReinicioPedido();

    // The mandatory-update mark of CFG/cfg.ini ([Atualizacao] Obrigatoria=1).
    static bool AtualizacaoObrigatoria();
    static void setAtualizacaoObrigatoria(bool obrigatoria);

    void btnVerificaClick();
    bool verificando() const { return m_thread != nullptr; }

    // IdFTP1Status / WorkBegin / Work / WorkEnd.
    void IdFTP1Status(ClienteFtp::Estado estado);
    void IdFTP1WorkBegin(qint64 tamanho);
    void IdFTP1Work(qint64 feitos, qint64 tamanho);
    void IdFTP1WorkEnd();

    QLabel *SB() const { return m_sb; }
    QProgressBar *ProgressBar1() const { return m_barra; }
    QLabel *Label1() const { return m_label1; }
    QLabel *lbKbTrans() const { return m_kb; }
    QLabel *MediaLabel() const { return m_media; }
    QPushButton *btnVerifica() const { return m_verifica; }
    QToolButton *Image2() const { return m_fechar; }

signals:
    // The pass and its closing step ended (after the last message).
    void concluido(const corvane::app::ResultadoPassagemFtp &resultado);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConcluirAtualizacao(const ResultadoPassagemFtp &r);

    ContaFtp m_conta;
    QString m_executavel;
    QString m_programa7z = QStringLiteral("7z");
    AbreAtualizacaoBanco m_abreBanco;
    std::function<void()> m_reinicia;
    QThread *m_thread = nullptr;
    QString m_arquivoAtual;
    bool m_iniciou = false;

    QLabel *m_sb = nullptr;
    QProgressBar *m_barra = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_kb = nullptr;
    QLabel *m_media = nullptr;
    QPushButton *m_verifica = nullptr;
    QToolButton *m_fechar = nullptr;
};

// Registers "TFrmUpdater" with the frame (the main window's "Atualização" button and the
// mandatory update at start open it by that name).
void registrarAtualizador();

} // namespace corvane::app
