// A panel the sale screen raises over itself for one short dialogue (item cancellation, item
// discount, coupon number, supervisor password). While it is up the screen's popup menu is
// out of play: the keys are the panel's own.
#pragma once

#include <QEvent>
#include <QFrame>

#include <functional>

class QKeyEvent;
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
    // The keys of a panel with one field and a "SIM"/"NÃO" pair: Esc answers "NÃO", Enter in the
    // field runs `confirma`, other text in the field is echoed on the display, Enter on a button
    // presses it; function keys and shortcuts do nothing.
    static bool teclaCampoSimNao(QWidget *alvo, QKeyEvent *tecla, const QLineEdit *campo, const QPushButton *sim,
                                 const QPushButton *nao, const std::function<void()> &confirma,
                                 const std::function<void()> &naoClick);
    // After the item step: the last row selected and the focus back on the code field.
    void voltaAoUltimoItem();
    // A panel that asks for an item number stands beside the coupon's lines, not over them:
    // over the item column on the right, `largura` × `altura` in the screen's design scale
    // (grown with the screen, narrowed to the room there is).
    void posicionaAoLadoDosItens(int largura, int altura);

    TfrmVenda &m_tela;
};

} // namespace corvane::sale
