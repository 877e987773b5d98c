/*
 * Holds the run's single Globais instance and resets it together with the fiscal rate table.
 */
#include "app/globais.h"

#include "devices/fiscal/tributacaoecf.h"

namespace corvane::app {

Globais &globais()
{
    static Globais values;
    return values;
}

void reiniciaGlobais()
{
    globais() = Globais();
    fiscal::tabelaAliquotasECF().clear();
}

} // namespace corvane::app
