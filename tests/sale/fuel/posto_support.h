// The pump controller driven by a test against the emulated concentrator: its timers stopped
// and its exchanges ticked one at a time, and the fuellings the emulator reports.
#pragma once

#include "devices/fuel/quadroconcentrador.h"
#include "sale/fuel/controleposto.h"
#include "support/emulador_concentrador.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace corvane::sale::teste {

// Runs the event loop until `pronto` holds or `ms` have passed; answers `pronto`. The limit only
// ends a wait that went wrong, far above any load.
inline bool espera(const std::function<bool()> &pronto, int ms = 60000)
{
    const QDeadlineTimer prazo(ms);
    while (!pronto() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pronto();
}

// 45.49 for 7.712 l at 5.899 on nozzle 03, fuelling `numero`.
inline QByteArray abastecimento(int numero, int bico = 3)
{
    return devices::combustivel::montaAbastecimento(4549, 7712, 5899, bico, numero, 12345678);
}

inline void paraTimers(combustivel::ControlePosto &c)
{
    c.timer_bico().stop();
    c.timer_abastecimento().stop();
}

// One "(&A)" exchange and, when a fuelling was stored, its acknowledgement, until the
// concentrator has taken it.
inline void cicloAbastecimento(combustivel::ControlePosto &c, const test::EmuladorConcentrador &emulador)
{
    const int confirmacoes = emulador.pedidos("(&I)");
    c.timer_abastecimentoTimer();
    espera([&] { return !c.timer_resposta().isActive(); });
    if (c.ComandoConcentrador == devices::combustivel::ComandoAvanca)
        espera([&] { return emulador.pedidos("(&I)") > confirmacoes; });
}

} // namespace corvane::sale::teste
