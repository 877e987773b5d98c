// The amount field of the till windows ("Valor:", shown as "R$ ###,###,##0.00").
#pragma once

class QDoubleSpinBox;
class QWidget;

namespace corvane::backoffice {

// A field of two decimals with the Brazilian number format and the "R$ " prefix. It takes
// negative amounts too, so that the confirm actions, not the field, refuse them.
QDoubleSpinBox *criaCampoValor(QWidget *parent);

} // namespace corvane::backoffice
