#include "backoffice/till/campovalor.h"

#include "core/money.h"
#include "platform/ui/substituiaodigitar.h"

namespace corvane::backoffice {

CampoValor::CampoValor(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    setPlaceholderText(QStringLiteral("R$ 0,00"));
    // Room for the largest amount with its dots and a sign; more is never an amount.
    setMaxLength(20);
    // What is typed replaces the amount shown, however the field got the keyboard.
    ui::substituiAoDigitar(this);
}

std::optional<double> CampoValor::valor() const
{
    // Kept, stored and printed in cents: 0,001 is R$ 0,00 and is refused as 0 is.
    const std::optional<double> lido = core::leValorDigitado(text());
    if (!lido)
        return std::nullopt;
    return core::arredondaABNT(*lido, 2);
}

void CampoValor::setValue(double valor)
{
    setText(core::formataValor(valor, 2));
}

CampoValor *criaCampoValor(QWidget *parent)
{
    auto *campo = new CampoValor(parent);
    campo->setObjectName(QStringLiteral("ed_valor"));
    return campo;
}

} // namespace corvane::backoffice
