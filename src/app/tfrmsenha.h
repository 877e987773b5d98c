// The operator login forms the sale entry shows: the keyboard form Tfrmsenha and the touch
// form Tfrmsenha_touch (a list of the operators' names and a numeric keypad). Both check
// the typed user and password with ValidaUsuario in the mode ModoLogin; an accepted login
// sets LoginOk and closes the form (accepted), Esc closes it with LoginOk left false.
//
// Keys: in the user field, Enter with a non-empty field moves to the password; only letters
// (turned to capitals), digits, Backspace, the bell character and the blank are typed, any
// other character key is swallowed (navigation keys keep working). In the password field,
// Enter with both fields filled runs the check; a refusal tells "Acesso não autorizado!",
// empties the password and the form stays for another try.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvane::app {

class TecladoNumerico;

class TfrmLoginBase : public QDialog
{
    Q_OBJECT
public:
    QLineEdit *ed_codigo() const { return m_codigo; }
    QLineEdit *ed_senha() const { return m_senha; }

    // Whether a character typed in the user field is let through.
    static bool caractereUsuarioPermitido(QChar c);

protected:
    explicit TfrmLoginBase(QWidget *parent);
    // Builds the common part; `lateral` (may be null) is placed at the right of the fields.
    void montaLayout(QWidget *lateral, QWidget *topo);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The control that takes the focus when the form shows.
    virtual QWidget *controleInicial() const;

private:
    bool teclaUsuario(QKeyEvent *event);
    bool teclaSenha(QKeyEvent *event);
    void confirma();

    QLabel *m_cabecalho = nullptr;
    QLineEdit *m_codigo = nullptr;
    QLineEdit *m_senha = nullptr;
};

class Tfrmsenha : public TfrmLoginBase
{
    Q_OBJECT
public:
    explicit Tfrmsenha(QWidget *parent = nullptr);
};

class Tfrmsenha_touch : public TfrmLoginBase
{
    Q_OBJECT
public:
    // Lists the INFO1 of every ADM row of the data module's local database.
    explicit Tfrmsenha_touch(QWidget *parent = nullptr);

    QListWidget *lv_usuarios() const { return m_usuarios; }
    TecladoNumerico *teclado() const { return m_teclado; }

protected:
    QWidget *controleInicial() const override;

private:
    QListWidget *m_usuarios = nullptr;
    TecladoNumerico *m_teclado = nullptr;
};

// The login form created at start-up and kept for the run (the sale entry shows new ones).
extern Tfrmsenha *frmsenha;

} // namespace corvane::app
