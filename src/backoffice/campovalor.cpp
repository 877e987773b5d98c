/*
 * Builds the till windows' amount field: a spin box with the Brazilian locale (comma decimals, dot
 * grouping), two decimals, the "R$ " prefix, no step buttons, right aligned and starting at zero.
 */
#include "backoffice/campovalor.h"

#include <QDoubleSpinBox>
#include <QLocale>

namespace corvane::backoffice {

QDoubleSpinBox *criaCampoValor(QWidget *parent)
{
    auto *campo = new QDoubleSpinBox(parent);
    campo->setObjectName(QStringLiteral("ed_valor"));
    campo->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    campo->setPrefix(QStringLiteral("R$ "));
    campo->setDecimals(2);
    // Symmetric bounds let the field hold negatives, which the confirm actions then refuse.
    campo->setRange(-999999999.99, 999999999.99);
    campo->setGroupSeparatorShown(true);
    campo->setButtonSymbols(QAbstractSpinBox::NoButtons);
    campo->setAlignment(Qt::AlignRight);
    campo->setValue(0);
    return campo;
}

} // namespace corvane::backoffice
