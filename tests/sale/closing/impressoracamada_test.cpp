// The receipt printer's totals block of a sale: its lines add up.

#include "../fixture_venda.h"

#include "devices/printer/camadaimpressao.h"
#include "sale/closing/impressoracamada.h"

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

TEST(ImpressoraCamada, TotaisSomamComDescontoDosItensDoCupomOuPromocao)
{
    struct Caso
    {
        const char *nome;
        // The expected subtotal per case: with item discounts it is totalCupom plus descontoItens
        // (122.60 + 2.00 = 124,60); with a promotion or a closing discount it stays at totalCupom
        // (122,60), while totalPagar drops by the ajuste (119.60, 120.00).
        double totalCupom, descontoItens, descontoPromocao, descontoFechamento, ajuste, totalPagar;
        // The subtotal as it appears on paper, with a decimal comma, because the check matches
        // printed text.
        const char *subtotal;
    } casos[] = {
        {"desconto nos itens", 122.60, 2.00, 0, 0, 2.00, 122.60, "124,60"},
        {"promoção", 122.60, 0, 3.00, 0, 3.00, 119.60, "122,60"},
        {"desconto do fechamento", 122.60, 0, 0, 2.60, 2.60, 120.00, "122,60"},
    };
    for (const Caso &c : casos) {
        // Each case gets a new fixture, so the port bytes hold only that case's print.
        FixtureVenda f;
        VendaFechamento v;
        v.casasDecimais = 2;
        v.totalCupom = c.totalCupom;
        v.descontoItens = c.descontoItens;
        v.descontoPromocao = c.descontoPromocao;
        v.descontoFechamento = c.descontoFechamento;
        v.tipoAjuste = DescontoValor;
        v.valorAjuste = c.ajuste;
        v.totalPagar = c.totalPagar;
        ImpressoraCamada camada(f.portaImpressora, core::NaoFiscal);
        camada.preparaVenda(v, 0);
        ASSERT_EQ(camada.ImprimeTotais(QStringLiteral("D"), QStringLiteral("$"), c.ajuste), QStringLiteral("OK"));
        devices::LiberaImpressora();
        const QString papel = QString::fromLatin1(f.bytesImpressora());
        // On failure, the case name and the whole paper are printed to show which case broke.
        EXPECT_TRUE(papel.contains(QStringLiteral("SUBTOTAL...........................: ") + QString::fromUtf8(c.subtotal)))
            << c.nome << "\n" << papel.toStdString();
    }
}

} // namespace
} // namespace corvane::sale::teste
