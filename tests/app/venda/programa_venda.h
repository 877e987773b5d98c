// The program's own environment for the sale's tests that run over the program's data module:
// its values put back to their start each time it is handed out, and what it made over the
// data module released when the fixture ends (before the database driver goes at exit).
#pragma once

#include "sale/fixture_venda.h"
#include "app/ambienteprograma.h"
#include "app/globais.h"

namespace corvane::sale::teste {

inline AmbienteDoPrograma ambienteDoPrograma()
{
    app::reiniciaGlobais();
    return {app::ambientePrograma(), app::globais()};
}

inline void liberaAmbienteDoPrograma()
{
    app::ambientePrograma().libera();
    app::reiniciaGlobais();
}

} // namespace corvane::sale::teste
