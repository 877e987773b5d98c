// The fiscal-printer query the till's checks need (the fiscal-printer layer implements it), and
// the serial-number check before a fuel sale and a service order.
#pragma once

#include "core/terminal.h"

#include <QString>

namespace corvane::fiscal {

// NumeroSerieECF answers the printer's serial number, or "ERRO".
class ConsultaECF
{
public:
    virtual ~ConsultaECF() = default;
    virtual QString NumeroSerieECF(int modelo) = 0;
};

// The installed layer (not owned), or nullptr when none is.
ConsultaECF *consultaECF();
void setConsultaECF(ConsultaECF *layer);

// The fiscal printer's serial number checked against the terminal's SerieCaixa. With no fiscal
// printer configured (TipoImpressora other than Fiscal) there is nothing to check and it
// answers true.
bool VerificaSerieECF(const core::ConfiguracaoTerminal &terminal);

} // namespace corvane::fiscal
