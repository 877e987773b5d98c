// The typing rule of the amount and quantity fields of the sale (payment forms and the
// closing's discount, the item edits and the item discount of the sale screen): a key that cannot belong to an amount is refused as it is typed, so a letter
// never waits in the field for the confirmation to refuse it.
//
// What may stand in the field: blanks, a leading "R$", one leading minus, digits, commas and
// points, and a trailing "%". Whether the text is an amount (one decimal comma, groups of three,
// the largest value) is decided when it is read, by core::leValorDigitado, with its message; so
// a text of these characters is never held back here (Enter and leaving the field still reach
// the window, which tells what is wrong).
#pragma once

#include <QValidator>

class QLineEdit;

namespace corvane::ui {

class ValidadorValor : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    // Acceptable for a text of the characters above, Invalid for anything else.
    State validate(QString &texto, int &posicao) const override;
};

// Gives `campo` the till's amount rule (a ValidadorValor child, made once per field).
void aceitaSoValor(QLineEdit *campo);

} // namespace corvane::ui
