// The devices read the terminal and the sale entry of this instance from the program's values,
// as the program's composition installs them.
#include "app/composicao.h"
#include "app/globais.h"
#include "devices/printer/camadaimpressao.h"
#include "devices/tef/naofiscaltef.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

TEST(ValoresDoPrograma, AlimentamAImpressoraEOsRegistrosDoTEF)
{
    app::reiniciaGlobais();
    app::ComposicaoPrograma composicao;
    composicao.compoe();
    app::Globais &g = app::globais();
    g.TipoImpressora = core::NaoFiscal;
    g.CodCaixa = 4;
    g.SerieCaixa = QStringLiteral("CX004");
    g.CodUsuario = 9;
    g.DataMovimento = QDate(2024, 5, 17);
    g.LinhasFinaisCupom = 5;

    const devices::TerminalImpressao t = devices::terminalImpressao();
    EXPECT_EQ(t.TipoImpressora, core::NaoFiscal);
    EXPECT_EQ(t.DataMovimento, QDate(2024, 5, 17));
    EXPECT_EQ(t.LinhasFinaisCupom, 5);

    const tef::TerminalNaoFiscalTEF n = tef::TerminalNaoFiscalTEF::doPrograma();
    EXPECT_EQ(n.serieCaixa, QStringLiteral("CX004"));
    EXPECT_EQ(n.codCaixa, 4);
    EXPECT_EQ(n.codUsuario, 9);
    EXPECT_EQ(n.dataMovimento, QDate(2024, 5, 17));

    // A later change is read at once.
    g.LinhasFinaisCupom = 2;
    EXPECT_EQ(devices::terminalImpressao().LinhasFinaisCupom, 2);
    app::reiniciaGlobais();
    EXPECT_EQ(tef::TerminalNaoFiscalTEF::doPrograma().dataMovimento, QDate::currentDate());
}

} // namespace
