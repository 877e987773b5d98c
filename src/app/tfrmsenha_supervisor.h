// TfrmSenha_Supervisor: the supervisor password form ("Supervisor") that guards the reports,
// the updater and the till operations. The caller shows it modally and then reads
// SupervisorAutorizou (and SenhaSupervisor when it needs the password itself).
//
// Enter checks the typed password against every level-4 ADM row (ValidaUsuario with the
// special user name): accepted sets SupervisorAutorizou and SenhaSupervisor; refused tells
// "Acesso não autorizado". Either way the form closes (accepted only when authorised). Esc
// closes it without authorising. While it is open the password field keeps the focus (mouse
// and Tab cannot leave it). With the touch screen off the keypad is hidden.
#pragma once

#include <QDialog>

class QLineEdit;

namespace corvane::app {

class TecladoNumerico;

class TfrmSenha_Supervisor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSenha_Supervisor(QWidget *parent = nullptr);

    QLineEdit *ed_senha() const { return m_senha; }
    TecladoNumerico *teclado() const { return m_teclado; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void confirma();

    QLineEdit *m_senha = nullptr;
    TecladoNumerico *m_teclado = nullptr;
};

} // namespace corvane::app
