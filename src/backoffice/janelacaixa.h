// The pieces the till windows (opening, cash supply, withdrawal) share: their title bar, their
// two buttons and the way these are laid out, and the question asked when the printer refuses
// an entry.
#pragma once

#include <QString>

class QDialog;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace corvane::backoffice {

// The centred title bar (object name "pnl_titulo") at the top of a till window.
QLabel *criaTitulo(const QString &texto, QWidget *parent);

// A button of a till window named `nome`. It is never an auto-default button: Enter belongs
// to the window's own key handling.
QPushButton *criaBotao(const QString &texto, const QString &nome, QWidget *parent);

// Lays `janela` out: `titulo` on top, the fields below, `confirmar` and `fechar` at the right.
void montaJanela(QDialog *janela, QLabel *titulo, QLayout *campos, QPushButton *confirmar,
                 QPushButton *fechar);
void montaJanela(QDialog *janela, QLabel *titulo, QWidget *campos, QPushButton *confirmar,
                 QPushButton *fechar);

// Tells the operator that the printer refused an entry (`erro`, followed by the printer's
// `resposta`) and asks whether to try again. True for "Yes".
bool perguntaTentarDeNovo(const QString &erro, const QString &resposta);

} // namespace corvane::backoffice
