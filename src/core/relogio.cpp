#include "core/relogio.h"

namespace corvane::core {

namespace {

Relogio &instalado()
{
    static Relogio relogio;
    return relogio;
}

} // namespace

QDateTime agora()
{
    const Relogio &r = instalado();
    return r ? r() : QDateTime::currentDateTime();
}

QDate hoje()
{
    return agora().date();
}

void instalaRelogio(Relogio relogio)
{
    instalado() = std::move(relogio);
}

} // namespace corvane::core
