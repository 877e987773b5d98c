// Number texts of reports: a comma as decimal separator and a dot between thousands, whatever
// the machine's locale.
#pragma once

#include <QString>

namespace corvane::report {

// `value` with `decimals` places (rounded half away from zero), thousands grouped when asked.
QString formatNumber(double value, int decimals, bool thousands = true);

// `value` by a number mask of the "#,##0.00" kind: a comma anywhere before the decimal point
// asks for thousand separators; the zeros after the point are decimals always printed, the
// hashes decimals printed only when not zero. A mask without a point prints no decimals.
QString formatMask(double value, const QString &mask);

} // namespace corvane::report
