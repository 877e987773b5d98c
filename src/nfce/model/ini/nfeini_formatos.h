// The fixed value formats of the note INI layout, shared by its reader and writer.
#pragma once

#include "core/decimal4.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane::nfce::ini {

using core::Decimal4;

// Three digits, zero-filled (the numbers of the numbered sections).
QString n3(int n);

// Decimal digits with an optional sign, or hexadecimal after "0x"; blanks around are ignored.
int lerInteiro(const QString &texto, bool &ok);
// "." and "," both taken as the decimal separator; a text with more than one separator (a
// thousands separator) is unreadable.
std::optional<Decimal4> lerDecimal(const QString &texto);
double lerDouble(const QString &texto, bool &ok);
// "0" or empty: no date (an invalid QDateTime, ok). Day/month/year or year-month-day, "/" or "-"
// between the parts, then optionally a blank (or "T") and hh:mm[:ss]; local time.
QDateTime lerDataHora(const QString &texto, bool &ok);

// Decimal comma, no thousands separator, no trailing zeros ("12,5", "0").
QString numero(Decimal4 valor);
QString numero(double valor);
// "dd/MM/yyyy"; empty for no date.
QString data(const QDateTime &valor);
// "dd/MM/yyyy hh:mm:ss", the time left out at midnight; empty for no date.
QString dataHora(const QDateTime &valor);

} // namespace corvane::nfce::ini
