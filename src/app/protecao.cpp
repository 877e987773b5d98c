/*
 * Runs an action under a catch-all. protegido catches whatever escapes, and relataErro finds its
 * type by rethrowing it, logs it and shows it to the operator; ui::SilentAbort ends quietly.
 */
#include "app/protecao.h"

#include "platform/ui/erros.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"

namespace corvane::app {

QString mensagemErroInesperado(const QString &onde, const QString &erro)
{
    return QStringLiteral("Ocorreu um erro inesperado (%1):\r\n%2").arg(onde, erro);
}

void relataErro(const QString &onde, std::exception_ptr erro)
{
    QString texto;
    try {
        // Rethrowing the stored exception is how its type is recovered for the catch clauses
        // below.
        std::rethrow_exception(erro);
    } catch (const ui::SilentAbort &) {
        return;
    } catch (const std::exception &e) {
        texto = QString::fromStdString(e.what());
    } catch (...) {
        texto = QStringLiteral("erro desconhecido");
    }
    LogSemFalha(onde + QStringLiteral(": ") + texto);
    // A failure while showing the message is swallowed, so reporting can never throw out of the
    // guard.
    try {
        ui::KDialog(mensagemErroInesperado(onde, texto), QStringLiteral("Corvane"), 1, true);
    } catch (...) {
    }
}

bool protegido(const QString &onde, const std::function<void()> &acao)
{
    try {
        acao();
        return true;
    } catch (...) {
        relataErro(onde, std::current_exception());
        return false;
    }
}

} // namespace corvane::app
