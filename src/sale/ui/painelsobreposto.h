// A panel the sale screen raises over itself for one short dialogue (item cancellation, item
// discount, coupon number, supervisor password). While it is up the screen's popup menu is
// out of play: the keys are the panel's own.
#pragma once

#include <QEvent>
#include <QFrame>

class QKeyEvent;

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

    TfrmVenda &m_tela;
};

} // namespace corvane::sale
