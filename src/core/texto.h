// Small text routines of the till: zero filling of numbers and keys, digits only.
#pragma once

#include <QString>

namespace corvane::core {

// Prepends "0" until the text has `width` characters; a longer text is returned whole.
QString StrZero(const QString &texto, int width);
QString StrZero(qint64 numero, int width);

// The characters 0-9 of the text, in order.
QString SoNumeros(const QString &texto);

} // namespace corvane::core
