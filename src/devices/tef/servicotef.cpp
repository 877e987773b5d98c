/*
 * Keeps the run's single card side in a function-local static. On its first call, principalTEF
 * builds a TEFPrincipal over the installed client or, when none was installed, over a simulator
 * that plays roteiroPagamentoSimulado and logs to CliSiTef/simulador.log. setClienteTEF takes
 * effect only before that first call. liberaPrincipalTEF drops both objects and the installed
 * pointer, so the next principalTEF starts afresh.
 */
#include "devices/tef/servicotef.h"

#include "devices/tef/simuladortef.h"
#include "platform/core/paths.h"

#include <memory>

namespace corvane::tef {

namespace {
struct Servico
{
    // Not owned here; the simulator is created only when this is still null at the first
    // principalTEF.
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

RoteiroTEF roteiroPagamentoSimulado()
{
    return RoteiroTEF::aprovar({
        PassoRoteiro::mensagem(QStringLiteral("Insira ou passe o cartão"), true, true),
        PassoRoteiro::menu(QStringLiteral("Selecione o tipo de cartão"),
                           {QStringLiteral("1:Cartão de Débito"), QStringLiteral("2:Cartão de Crédito")}),
        PassoRoteiro::valor(QStringLiteral("Digite os 4 últimos dígitos do cartão"), 4, 4),
        PassoRoteiro::mensagem(QStringLiteral("Digite a senha no pinpad"), true, true),
        PassoRoteiro::aguardar(3000),
        PassoRoteiro::mensagem(QStringLiteral("Aguarde, em processamento...")),
        PassoRoteiro::limpar(),
    });
}

TEFPrincipal &principalTEF()
{
    Servico &s = servico();
    // Built once. Every later call returns the same object, whatever client is installed
    // afterwards.
    if (!s.principal) {
        ClienteTEF *cliente = s.instalado;
        if (!cliente) {
            s.simulador = std::make_unique<SimuladorTEF>(programPath(QStringLiteral("CliSiTef/simulador.log")));
            s.simulador->setRoteiroPagamento(roteiroPagamentoSimulado());
            cliente = s.simulador.get();
        }
        // TEFPrincipal keeps a reference to the client, so the simulator must live as long as
        // s.principal does.
        s.principal = std::make_unique<TEFPrincipal>(*cliente);
    }
    return *s.principal;
}

bool setClienteTEF(ClienteTEF *cliente)
{
    Servico &s = servico();
    // Once the card side exists its client reference cannot change, so a late install is refused
    // rather than ignored.
    if (s.principal)
        return false;
    s.instalado = cliente;
    return true;
}

void liberaPrincipalTEF()
{
    Servico &s = servico();
    // principal is reset before simulador because it holds a reference to it.
    s.principal.reset();
    s.simulador.reset();
    s.instalado = nullptr;
}

} // namespace corvane::tef
