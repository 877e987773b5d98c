/*
 * Shows the supervisor password form as the approval, unless another approval has been installed.
 */
#include "app/aprovacaoformulario.h"

#include "app/globais.h"
#include "app/tfrmsenha_supervisor.h"
#include "platform/ui/dialogservice.h"

#include <QApplication>

namespace corvane::app {

bool AprovacaoPorFormulario::aprova(const QString &acao)
{
    Q_UNUSED(acao)
    globais().SupervisorAutorizou = false;
    TfrmSenha_Supervisor senha(QApplication::activeWindow());
    ui::dialogs().exec(senha);
    return globais().SupervisorAutorizou;
}

core::AprovacaoSupervisor &aprovacaoSupervisor()
{
    // The installed approval is looked up on every call, so one installed later takes effect at
    // once; the form object is made once and reused.
    if (core::AprovacaoSupervisor *instalada = core::aprovacaoInstalada())
        return *instalada;
    static AprovacaoPorFormulario formulario;
    return formulario;
}

} // namespace corvane::app
