// Number texts of reports: a comma as decimal separator and a dot between thousands, whatever
// the machine's locale.
#pragma once

#include <QString>

namespace corvane::report {

// `value` with `decimals` places (0 to 6), thousands grouped when asked: the money module's
// formataValor, so rounded by the ABNT rule (0,285 -> 0,28) as on the screen.
QString formatNumber(double value, int decimals, bool thousands = true);

// `value` by a number mask of the "#,##0.00" kind: a comma anywhere before the decimal point
// asks for thousand separators; the zeros after the point are decimals always printed, the
// hashes decimals printed only when not zero. A mask without a point prints no decimals.
QString formatMask(double value, const QString &mask);

} // namespace corvane::report
