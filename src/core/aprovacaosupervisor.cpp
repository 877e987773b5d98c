/*
 * Keeps the one installed supervisor approval in a function-local static pointer, null at first;
 * it is replaced on install and returned unowned.
 */
#include "core/aprovacaosupervisor.h"

namespace corvane::core {

namespace {

AprovacaoSupervisor *&instalada()
{
    static AprovacaoSupervisor *aprovacao = nullptr;
    return aprovacao;
}

} // namespace

AprovacaoSupervisor *aprovacaoInstalada()
{
    return instalada();
}

void setAprovacaoSupervisor(AprovacaoSupervisor *aprovacao)
{
    instalada() = aprovacao;
}

} // namespace corvane::core
