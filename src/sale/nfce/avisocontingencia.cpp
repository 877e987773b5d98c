/*
 * Keeps one process-wide callback in a function-local static. Setting an empty function uninstalls
 * it, and avisaContingencias does nothing while none is installed.
 */
#include "sale/nfce/avisocontingencia.h"

namespace corvane::sale::nfce {

namespace {
std::function<void(int)> &avisoAtual()
{
    static std::function<void(int)> aviso;
    return aviso;
}
} // namespace

void setAvisoContingencias(std::function<void(int contagem)> aviso)
{
    avisoAtual() = std::move(aviso);
}

bool avisoContingenciasInstalado()
{
    return bool(avisoAtual());
}

void avisaContingencias(int contagem)
{
    if (avisoAtual())
        avisoAtual()(contagem);
}

} // namespace corvane::sale::nfce
