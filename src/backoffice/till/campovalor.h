// The amount field of the till windows ("Valor:"): a text field that keeps every key as it is
// typed and is read by the till's one reader of typed amounts (core::leValorDigitado), so
// "1e300", "12abc" or 99999999999999 are refused whole with a message at the confirmation,
// the text left for the operator to mend, instead of a letter dropped without a word (leaving
// 1300 or 12 to be recorded), an amount clamped or one read from its digits. What is typed
// replaces the text shown, however the field got the keyboard (ui::substituiAoDigitar).
#pragma once

#include <QLineEdit>

#include <optional>

namespace corvane::backoffice {

class CampoValor : public QLineEdit
{
    Q_OBJECT
public:
    explicit CampoValor(QWidget *parent = nullptr);

    // The amount typed, rounded to cents by the ABNT rule (what is stored and printed); nothing
    // when the text is no amount or is beyond the largest a person may type
    // (core::ValorMaximoDigitado). Negative amounts are read, so that the confirm actions, not
    // the field, refuse them.
    std::optional<double> valor() const;
    // Shows `valor` as the field writes amounts ("1.234,50").
    void setValue(double valor);
};

// The field named "ed_valor", empty, with "R$ 0,00" as its hint.
CampoValor *criaCampoValor(QWidget *parent);

} // namespace corvane::backoffice
