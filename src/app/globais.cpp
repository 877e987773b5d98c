#include "app/globais.h"

namespace corvane::app {

Globais &globais()
{
    static Globais values;
    return values;
}

void reiniciaGlobais()
{
    globais() = Globais();
}

} // namespace corvane::app
