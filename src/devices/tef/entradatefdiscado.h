// The sale screen's dial-up TEF entry points (the closing does not use them): the network is
// chosen, written for the manager in gp.tmp, and the card payment or cheque consultation runs
// through the dial-up exchange with the sale's coupon number and amount.
#pragma once

#include "devices/tef/janelasdiscado.h"
#include "devices/tef/untef.h"

namespace corvane::tef {

// What the entry points read of the sale.
struct VendaTEFDiscado
{
    QString NumeroCupom;
    double TotalCartoes = 0;
    double TotalCheques = 0;
    bool UsaTefTecban = false;   // the network window is offered
};

// Tef_tipo 0 card, 1 cheque (Visanet, American Express, Hipercard and Tribanco disabled in the
// window); other values do nothing. True when the manager approved.
bool TEF_Pagamento(TEFDiscado &tef, const VendaTEFDiscado &venda, int Tef_tipo);
bool TEF_Cartao(TEFDiscado &tef, const VendaTEFDiscado &venda, Tbandeira_tef bandeira);
bool TEF_Cheque(TEFDiscado &tef, const VendaTEFDiscado &venda, Tbandeira_tef bandeira);

} // namespace corvane::tef
