// The fiscal-printer query the general functions need (the fiscal-printer layer implements
// it). NumeroSerieECF answers the printer's serial number, or "ERRO".
#pragma once

#include <QString>

namespace corvane::app {

class ConsultaECF
{
public:
    virtual ~ConsultaECF() = default;
    virtual QString NumeroSerieECF(int modelo) = 0;
};

// The installed layer (not owned), or nullptr when none is.
ConsultaECF *consultaECF();
void setConsultaECF(ConsultaECF *layer);

} // namespace corvane::app
