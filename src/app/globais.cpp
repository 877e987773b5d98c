#include "app/globais.h"

#include "devices/fiscal/tributacaoecf.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/naofiscaltef.h"
#include "sale/store/naofiscalstore.h"

namespace corvane::app {

namespace {

// The printer layer and the card receipts' records read the terminal and the sale entry of
// this instance from here, as long as these values are program-wide; the receipts' records are
// written by the sale's store on the program's local connection.
[[maybe_unused]] const bool fontesDosDispositivos = [] {
    devices::setFonteTerminalImpressao([] {
        const Globais &g = globais();
        return devices::TerminalImpressao{g.TipoImpressora, g.DataMovimento, g.LinhasFinaisCupom};
    });
    tef::setFonteTerminalNaoFiscalTEF([] {
        const Globais &g = globais();
        tef::TerminalNaoFiscalTEF t;
        t.serieCaixa = g.SerieCaixa;
        t.dataMovimento = g.DataMovimento;
        t.codCaixa = g.CodCaixa;
        t.codUsuario = g.CodUsuario;
        return t;
    });
    tef::setGravadorNaoFiscalTEF([](const tef::TerminalNaoFiscalTEF &t, const tef::RegistroNaoFiscalTEF &r) {
        sale::NaoFiscalStore().grava(t, r);
    });
    return true;
}();

} // namespace

Globais &globais()
{
    static Globais values;
    return values;
}

void reiniciaGlobais()
{
    globais() = Globais();
    fiscal::tabelaAliquotasECF().clear();
}

} // namespace corvane::app
