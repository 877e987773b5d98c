// The program's own composition for the sale's tests that run over the program's data module,
// made by the test before the sale's fixture: its environment, with the program's values put
// back to their start when it is made and when it goes, for the fixture to run on; what the
// environment made over the data module is released when the fixture ends (aoFim), before the
// database driver goes at exit. compoe() plugs the composition in as main does; the fixture
// clears the sale screen's registry when it starts, so a test composes after it. What was
// plugged in is taken out again when the composition goes.
#pragma once

#include "sale/fixture_venda.h"
#include "app/composicao.h"
#include "app/globais.h"

#include <functional>

namespace corvane::sale::teste {

class ProgramaTeste
{
public:
    ProgramaTeste() { app::reiniciaGlobais(); }
    ~ProgramaTeste() { app::reiniciaGlobais(); }
    ProgramaTeste(const ProgramaTeste &) = delete;
    ProgramaTeste &operator=(const ProgramaTeste &) = delete;

    app::AmbientePrograma &ambiente() { return m_composicao.ambiente(); }
    // The environment and the program's values, as the sale's fixture takes them.
    AmbienteDoPrograma paraFixtura() { return {ambiente(), app::globais()}; }
    void compoe() { m_composicao.compoe(); }
    // What the sale's fixture runs when it ends.
    std::function<void()> aoFim()
    {
        return [this] {
            ambiente().libera();
            app::reiniciaGlobais();
        };
    }

private:
    app::ComposicaoPrograma m_composicao;
};

} // namespace corvane::sale::teste
