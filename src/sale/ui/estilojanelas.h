// The look of the sale's small windows. They open over the sale screen, whose dark style
// (white labels) would otherwise reach them: each sets this sheet of its own.
#pragma once

namespace corvane::sale {

inline constexpr const char *EstiloJanelaVenda =
    "QDialog { background: #eef2f6; }"
    "QLabel { color: #10233a; font-size: 12pt; }"
    "QLineEdit { font-size: 13pt; padding: 3px; color: #000000; background: #ffffff; }"
    "QSpinBox { font-size: 13pt; padding: 3px; color: #000000; background: #ffffff; }"
    "QPushButton { font-size: 12pt; padding: 4px 12px; }"
    "QTableView { font-size: 12pt; }"
    "QHeaderView::section { font-size: 11pt; font-weight: bold; }";

} // namespace corvane::sale
