#include "devices/tef/servicotef.h"

#include "devices/tef/simuladortef.h"
#include "platform/core/paths.h"

#include <memory>

namespace corvane::tef {

namespace {
struct Servico
{
    ClienteTEF *instalado = nullptr;
    std::unique_ptr<SimuladorTEF> simulador;
    std::unique_ptr<TEFPrincipal> principal;
};
Servico &servico()
{
    static Servico s;
    return s;
}
} // namespace

TEFPrincipal &principalTEF()
{
    Servico &s = servico();
    if (!s.principal) {
        ClienteTEF *cliente = s.instalado;
        if (!cliente) {
            s.simulador = std::make_unique<SimuladorTEF>(programPath(QStringLiteral("CliSiTef/simulador.log")));
            cliente = s.simulador.get();
        }
        s.principal = std::make_unique<TEFPrincipal>(*cliente);
    }
    return *s.principal;
}

bool setClienteTEF(ClienteTEF *cliente)
{
    Servico &s = servico();
    if (s.principal)
        return false;
    s.instalado = cliente;
    return true;
}

void liberaPrincipalTEF()
{
    Servico &s = servico();
    s.principal.reset();
    s.simulador.reset();
    s.instalado = nullptr;
}

} // namespace corvane::tef
