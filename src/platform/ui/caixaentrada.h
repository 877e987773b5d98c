// The run-time input box of the till.
#pragma once

#include <QString>

namespace corvane::ui {

// A small input box through the dialog service: true when the operator pressed "Ok" (`texto`
// then holds what was typed), false for "Cancelar" (`texto` unchanged).
bool CaixaEntrada(const QString &titulo, const QString &prompt, const QString &mascara, QString &texto,
                  bool senha);

} // namespace corvane::ui
