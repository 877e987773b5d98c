// The message dialog of the till: KDialog shows the borderless TfrmDialog through the dialog
// service and answers whether the operator confirmed.
//
// Kinds (TipoDialogo): 0 question (Confirmar / Cancelar), 1 error or refusal ("Sair"),
// 2 information ("Sair"), 3 confirmation without cancel ("Confirmar").
//
// While nobody sits at the till to answer (the program's question: the companion order module
// drives a visible sale screen) and `Forcar` is false, nothing is shown: kinds 1 and 2 are
// written to logPDV.txt and answer true, other kinds answer false. Every call releases the
// input lock first.
#pragma once

#include <QDialog>
#include <QSize>

#include <functional>

class QLabel;
class QPushButton;

namespace corvane::ui {

// The question "is nobody at the till?" the program installs at start-up; none (the default)
// answers no.
void setSemOperador(std::function<bool()> semOperador);

// While one lives, someone is at the till whatever that question answers (a key the cashier
// pressed while the companion order module drives the screen): messages are shown, questions
// asked.
class OperadorNaCaixa
{
public:
    OperadorNaCaixa();
    ~OperadorNaCaixa();
    OperadorNaCaixa(const OperadorNaCaixa &) = delete;
    OperadorNaCaixa &operator=(const OperadorNaCaixa &) = delete;
};

bool KDialog(const QString &Texto, const QString &Titulo, int TipoDialogo, bool Forcar = false);
// A question whose answer left alone is No, for what cannot be taken back (switching the computer
// off): the focus starts on "Cancelar" and Enter presses the button that has the focus.
bool KDialogPadraoNao(const QString &Texto, const QString &Titulo);

class TfrmDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDialog(QWidget *parent = nullptr);

    // Sets the message, the title and the kind, and lays the window out for them (the window
    // grows by what the message outgrew of its design size).
    void configura(const QString &texto, const QString &titulo, int tipo);

    int TipoDialogo() const { return m_tipo; }
    QLabel *lb_mensagem() const { return m_mensagem; }
    QPushButton *bt_confirmar() const { return m_confirmar; }
    QPushButton *bt_cancelar() const { return m_cancelar; }
    // The focus starts on "Cancelar" and Enter presses the focused button.
    // The buttons say so: "(Enter) Cancelar" and "(←) Confirmar". Call after configura.
    void setPadraoNao(bool padraoNao);

    static constexpr QSize TamanhoProjeto{289, 163};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool trataTecla(QEvent *event);

    QLabel *m_cabecalho = nullptr;
    QLabel *m_icone = nullptr;
    QLabel *m_mensagem = nullptr;
    QPushButton *m_confirmar = nullptr;
    QPushButton *m_cancelar = nullptr;
    QSize m_projetoMensagem;
    int m_tipo = 0;
    bool m_padraoNao = false;
    bool m_simEscolhido = false; // with m_padraoNao: the arrows moved to "Confirmar"
};

} // namespace corvane::ui
