// The last guard of the program: an error escaping an operator's action, the start-up or the
// showing of a window is caught here, written to logPDV.txt and told to the operator, so the
// program never dies with a platform error in the operator's face.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace corvane::app {

// The text told to the operator for an unexpected error.
QString mensagemErroInesperado(const QString &onde, const QString &erro);

// Logs and tells an error caught at `onde` (ui::SilentAbort is neither logged nor told).
void relataErro(const QString &onde, std::exception_ptr erro);

// Runs `acao`; an exception it raises is reported by relataErro. Answers false when one was.
bool protegido(const QString &onde, const std::function<void()> &acao);

} // namespace corvane::app
