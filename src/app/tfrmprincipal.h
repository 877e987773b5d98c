// TfrmPrincipal: the main window, a full-screen launcher with a header band and a toolbar.
// It lives for the whole run; closing it (after the operator confirms) ends the program.
//
// Its creation starts the companion program and sets the regional format; its showing
// maximises it, warns about contingency notes left unsent for more than 168 hours, shows the
// header of the instance's mode and, with CaixaAutoLogin 0, runs the sale entry
// (CarregaSistemaVenda: login, closed-till question, the sale screen shown modally). The
// toolbar opens the sale and, through the window registry (janelas.h), the NFC-e list, the
// reports menu and the updater (both after a supervisor password), the backup and the stock
// write-off.
//
// While the order module is enabled, the timer tmrModulo (500 ms) ends the module's process
// (<program folder>/corvane_module.exe, found by its full executable path) once a sale screen
// has existed in this run and none is visible.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

class QLabel;
class QMenu;
class QToolBar;
class QTimer;
class QToolButton;

namespace corvane::app {

class TfrmPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget *parent = nullptr);

    // The logs of the program folder (log.h).
    static void Log(const QString &Texto);
    static void LogDisplay(const QString &Texto);

    // The next code of a server table through the server connection (codifica.h).
    QString codifica(const QString &Tabela, int qtde_digitos);

    // Contingency notes (CUPOM.OFFLINE = 1) dated on or before the date of now - 168 hours.
    static int contaContingenciaAntiga(QSqlDatabase db, const QDateTime &agora);
    // The alert label with `contagem` unsent contingency notes; emptied when there are none.
    void mostraContingencias(int contagem);

    // The companion program "CorvaneEC.exe" of the program folder (when there is one) is
    // started unless a process of that executable already runs.
    static void IniciaProgramaCompanheiro();
    // True when a process runs the executable at `caminho` (full path, letter case ignored).
    static bool ProcessoEmExecucao(const QString &caminho);
    // Ends (SIGKILL) every process of this user running the executable at `caminho` (full path,
    // letter case ignored), never this process. Answers whether the last one was ended (false
    // when none runs).
    static bool EncerrarProcesso(const QString &caminho);

    // The sale entry: operator login, the closed-till question, the sale screen "TfrmVenda"
    // shown modally with the caption "Venda Balcão". Called while an entry runs (the closings
    // do so as they end), it starts a fresh entry once the current one has returned.
    void CarregaSistemaVenda();
    // One tick of tmrModulo (the timer calls it every 500 ms).
    void tmrModuloTimer();
    QTimer *tmrModulo() const { return m_tmrModulo; }
    // Whether a sale screen has been created in this run.
    bool vendaCriada() const { return m_vendaCriada; }

    // A mandatory update: the next showing tells the operator and opens the updater.
    void sinalizaAtualizacaoObrigatoria() { m_atualizacaoObrigatoria = true; }

    // The value of key `Linha` in section `Secao` of the INI file `sArquivo` (a Windows path
    // is accepted), `Def` when absent.
    static QString LerIni(const QString &sArquivo, const QString &Secao, const QString &Linha,
                          const QString &Def);
    static QVariant IIf(bool Expressao, const QVariant &ParteTRUE, const QVariant &ParteFALSE);
    static int IsInteger(const QString &s);
    // Shows the lines of a TEF receipt in a message box titled "Cupom TEF".
    static void imprimirCupomEmSuaImpressoraNaoFiscal(const QStringList &imagemCupomTEF);

    QLabel *Panel1() const { return m_panel1; }
    QLabel *lblAlertaContingencia() const { return m_alerta; }
    QToolBar *ToolBar1() const { return m_toolBar; }
    QToolButton *botao(const QString &nome) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    QToolButton *criaBotao(const QString &nome, const QString &texto, int icone);
    void vendaSistema();
    // Shows the supervisor form; answers SupervisorAutorizou.
    bool supervisorAutoriza();
    // The closed-till question and its answer; false: sales stay blocked.
    void verificaCaixaFechado();

    QLabel *m_panel1 = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_imagem = nullptr;
    QLabel *m_alerta = nullptr;
    QMenu *m_pp_principal = nullptr;
    QTimer *m_tmrModulo = nullptr;
    bool m_mostrada = false;
    bool m_vendaCriada = false;
    bool m_atualizacaoObrigatoria = false;
    bool m_emVenda = false;
    bool m_novaEntrada = false;
};

extern TfrmPrincipal *frmPrincipal;

} // namespace corvane::app
