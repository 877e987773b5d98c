// The pieces the till windows (opening, cash supply, withdrawal) share: their title bar, their
// two buttons and the way these are laid out, the question asked when the printer refuses an
// entry, the check of the amount and the report of a database failure.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

namespace corvane::backoffice {

// The centred title bar (object name "pnl_titulo") at the top of a till window.
QLabel *criaTitulo(const QString &texto, QWidget *parent);

// The top of a full-screen list window: `texto` large and bold at the left, and an "X" button
// ("bt_fechar", outside the tab order) at the right that closes `janela` as Esc does.
QLayout *criaTopoLista(const QString &texto, QDialog *janela);

// A button of a till window named `nome`. It is never an auto-default button: Enter belongs
// to the window's own key handling.
QPushButton *criaBotao(const QString &texto, const QString &nome, QWidget *parent);

// Enter (or the keypad's Enter) on `botao` while it has the focus clicks it, as Space does: in
// the till a focused button is confirmed with Enter. Enter elsewhere stays the window's own.
void enterClica(QPushButton *botao);

// Lays `janela` out: `titulo` on top, the fields below, `confirmar` and `fechar` at the right.
void montaJanela(QDialog *janela, QLabel *titulo, QLayout *campos, QPushButton *confirmar,
                 QPushButton *fechar);
void montaJanela(QDialog *janela, QLabel *titulo, QWidget *campos, QPushButton *confirmar,
                 QPushButton *fechar);

// Tells the operator that the printer refused an entry (`erro`, followed by the printer's
// `resposta`) and asks whether to try again. True for "Yes".
bool perguntaTentarDeNovo(const QString &erro, const QString &resposta);

class CampoValor;

// Why `texto`, typed as an amount, is refused: "Valor acima do permitido! ..." for an amount
// beyond the largest taken, "Valor inválido! Digite somente o valor, por exemplo 12,50." for
// anything else.
QString recusaValorDigitado(const QString &texto);

// The amount `campo` holds when it is an amount above zero. Otherwise the operator is told why
// (no amount: "Valor inválido! ..."; beyond the largest amount taken; zero or negative: "Favor
// informar um valor MAIOR que ZERO!"), the text stays for mending and the focus goes back to
// the field.
std::optional<double> valorMaiorQueZero(CampoValor *campo);

// Runs a window's confirmation; a database failure is written to the log after `operacao` (as
// "Sangria: <message>") and shown to the operator, and the window stays open.
void confirmaRegistrandoFalha(const QString &operacao, const std::function<void()> &confirmar);

} // namespace corvane::backoffice
