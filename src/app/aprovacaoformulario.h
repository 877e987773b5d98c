// The supervisor password form (TfrmSenha_Supervisor) as the program's supervisor approval,
// and the approval in use (what a test or a later part installed, else the form).
#pragma once

#include "core/aprovacaosupervisor.h"

namespace corvane::app {

class AprovacaoPorFormulario : public core::AprovacaoSupervisor
{
public:
    // Shows the form over the active window; true when it accepted a supervisor's password.
    // An authorisation given before never counts.
    bool aprova(const QString &acao) override;
};

// The approval every caller uses: the one installed (core::setAprovacaoSupervisor), else the form.
core::AprovacaoSupervisor &aprovacaoSupervisor();

} // namespace corvane::app
