// TfrmPrincipal: the main window, a full-screen launcher with a header band and a toolbar.
// It lives for the whole run; closing it (after the operator confirms) ends the program.
//
// Its creation starts the companion program and sets the regional format; its showing
// maximises it, warns about contingency notes left unsent for more than 168 hours and shows
// the header of the instance's mode. The toolbar opens the sale and the other windows as they
// come into the program.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QSqlDatabase>

class QLabel;
class QMenu;
class QToolBar;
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

    // The companion program "CorvaneEC.exe" of the program folder (when there is one) is
    // started unless a process of that executable already runs.
    static void IniciaProgramaCompanheiro();
    // True when a process runs the executable at `caminho` (full path, letter case ignored).
    static bool ProcessoEmExecucao(const QString &caminho);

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

    QLabel *m_panel1 = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_imagem = nullptr;
    QLabel *m_alerta = nullptr;
    QMenu *m_pp_principal = nullptr;
    bool m_mostrada = false;
};

extern TfrmPrincipal *frmPrincipal;

} // namespace corvane::app
