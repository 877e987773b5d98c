// A panel the sale screen raises over itself for one short dialogue (item cancellation, item
// discount, coupon number, supervisor password). While it is up the screen's popup menu is
// out of play: the keys are the panel's own.
#pragma once

#include <QEvent>
#include <QFrame>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::sale {

class TfrmVenda;

class PainelSobreposto : public QFrame
{
    Q_OBJECT
public:
    PainelSobreposto(TfrmVenda &tela, const QString &nome);

    // The screen's key preview hands every key of the screen here while the panel is up: true
    // when the panel took it (a shortcut check is always taken, so no menu key fires).
    bool filtraTecla(QWidget *alvo, QEvent *evento);

protected:
    // A key press for the panel; true when handled.
    virtual bool tecla(QWidget *alvo, QKeyEvent *tecla) = 0;
    // Function keys and shortcuts do nothing while a panel is up.
    static bool teclaSemEfeito(const QKeyEvent *tecla);
    // After the item step: the last row selected and the focus back on the code field.
    void voltaAoUltimoItem();
    // A panel that asks for an item number stands beside the coupon's lines, not over them:
    // over the item column on the right, `largura` × `altura` in the screen's design scale
    // (grown with the screen, narrowed to the room there is).
    void posicionaAoLadoDosItens(int largura, int altura);

    TfrmVenda &m_tela;
};

// A panel with a caption and a field on one line and the "SIM"/"NÃO" buttons under them (the item
// cancellation, the item discount). `nome` names its widgets: pn_<nome>, lb_<nome>, ed_<nome>,
// pn_<nome>_botoes, bt_<nome>_sim and bt_<nome>_nao. Its keys: Esc answers "NÃO", Enter in the
// field runs `confirmaCampo`, other text in the field is echoed on the display, Enter on a
// button presses it; function keys and shortcuts do nothing.
class PainelCampoSimNao : public PainelSobreposto
{
    Q_OBJECT
public:
    QLabel *rotulo() const { return m_lb; }
    QLineEdit *campo() const { return m_ed; }
    QWidget *botoes() const { return m_botoes; }
    QPushButton *sim() const { return m_sim; }
    QPushButton *nao() const { return m_nao; }

protected:
    PainelCampoSimNao(TfrmVenda &tela, const QString &nome, const QString &rotulo);

    bool tecla(QWidget *alvo, QKeyEvent *tecla) override;
    virtual void confirmaCampo() = 0;
    virtual void simClick() = 0;
    virtual void naoClick() = 0;

    QLabel *m_lb = nullptr;
    QLineEdit *m_ed = nullptr;
    QWidget *m_botoes = nullptr;
    QPushButton *m_sim = nullptr;
    QPushButton *m_nao = nullptr;
};

} // namespace corvane::sale
