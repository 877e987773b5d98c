/*
 * Hands the printer and card layers callbacks that read the till's terminal, business date and
 * session at each call, plus a writer that stores card rows through a new NaoFiscalStore each
 * time; removal sets all three back to empty functions.
 */
#include "sale/store/dispositivosvenda.h"

#include "devices/printer/camadaimpressao.h"
#include "devices/tef/naofiscaltef.h"
#include "sale/ambientevenda.h"
#include "sale/store/naofiscalstore.h"

namespace corvane::sale {

void instalaFontesDispositivos(PostoCaixa &posto)
{
    // Captured as a pointer, so `posto` must outlive the installed callbacks until
    // retiraFontesDispositivos runs.
    PostoCaixa *a = &posto;
    devices::setFonteTerminalImpressao([a] {
        return devices::TerminalImpressao{a->terminal().TipoImpressora, a->caixa().DataMovimento,
                                          a->caixa().LinhasFinaisCupom};
    });
    tef::setFonteTerminalNaoFiscalTEF([a] {
        tef::TerminalNaoFiscalTEF t;
        t.serieCaixa = a->terminal().SerieCaixa;
        t.dataMovimento = a->caixa().DataMovimento;
        t.codCaixa = a->terminal().CodCaixa;
        t.codUsuario = a->sessao().CodUsuario;
        return t;
    });
    tef::setGravadorNaoFiscalTEF([](const tef::TerminalNaoFiscalTEF &t, const tef::RegistroNaoFiscalTEF &r) {
        NaoFiscalStore().grava(t, r);
    });
}

void retiraFontesDispositivos()
{
    devices::setFonteTerminalImpressao({});
    tef::setFonteTerminalNaoFiscalTEF({});
    tef::setGravadorNaoFiscalTEF({});
}

} // namespace corvane::sale
