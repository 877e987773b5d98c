// The receipt and the store-credit slips as the receipt printer gets them, against golden files
// (tests/sale/golden/fechamento/<case>.bin; CORVANE_UPDATE_GOLDEN=1 writes them instead).

#include "../fixture_venda.h"

#include "sale/closing/comprovantevenda.h"
#include "sale/closing/impressoracamada.h"
#include "sale/closing/sequenciafechamento.h"
#include "support/golden.h"

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

// Builds a fixed sale with three items, cash and store-credit payments and a named customer, so
// each printed byte depends only on these values.
VendaFechamento venda()
{
    VendaFechamento v;
    v.numeroCupom = QStringLiteral("000123");
    v.dataMovimento = FixtureVenda::dataMovimento();
    v.itens = {{1, 1, QStringLiteral("ARROZ BRANCO 5KG"), QStringLiteral("UN"), 2, 25.9, 0, 0, 51.8,
                QStringLiteral("000"), 18, false, {}, {}, false, {}},
               {2, 2, QStringLiteral("FEIJAO CARIOCA"), QStringLiteral("UN"), 1, 8.49, 0, 0, 8.49,
                QStringLiteral("060"), 0, true, {}, {}, false, {}},
               {3, 5, QStringLiteral("AGUA D'AGUA MINERAL"), QStringLiteral("UN"), 3, 2, 1, 0, 5,
                QStringLiteral("040"), 0, false, {}, {}, false, {}}};
    v.totalCupom = 56.8;
    v.descontoItens = 1;
    v.totalPagar = 56.8;
    // Payments of 10 plus 50 make the totalizer of 60; the third payment slot stays empty.
    v.pagamentos = {{{QStringLiteral("Dinheiro"), 10}, {QStringLiteral("Crediário"), 50}, {}}};
    v.totalizador = 60;
    // Change is the totalizer minus the amount due: 60 - 56.8 = 3.2.
    v.troco = 3.2;
    v.cliente = {QStringLiteral("7"), QStringLiteral("MARIA DA SILVA"), QStringLiteral("RUA A"), QStringLiteral("SANTOS"),
                 QStringLiteral("SP"), {}, QStringLiteral("123.456.789-09"), {}, {}, {}};
    return v;
}

// Prints the receipt, the second copy and one store-credit slip through the printer layer,
// comparing the fixture's new bytes after each print with its own golden file.
TEST(ComprovanteGolden, ReciboSegundaViaEDebito)
{
    FixtureVenda f;
    ImpressoraCamada impressora(f.portaImpressora, core::NaoFiscal);
    const VendaFechamento v = venda();
    // A fixed time, joined to the movement date, keeps the printed date and time the same on every
    // run.
    const QTime hora(10, 31, 0);
    DocumentoEmitido d;
    d.numero = 123;
    // An answer other than "OK" stops the test before any golden comparison.
    ASSERT_EQ(impressora.ImprimeTexto(ComprovanteVenda::linhas(v, d, QDateTime(v.dataMovimento, hora))),
              QStringLiteral("OK"));
    test::comparaGolden(QStringLiteral("sale/golden/fechamento/comprovante.bin"), f.bytesNovos());
    ASSERT_EQ(impressora.ImprimeTexto(SequenciaFechamento::linhasSegundaVia(v, hora)), QStringLiteral("OK"));
    test::comparaGolden(QStringLiteral("sale/golden/fechamento/segunda_via.bin"), f.bytesNovos());
    // Slip 2 of 3; 16.67 is the 50 of store credit split in three, rounded to cents.
    ASSERT_EQ(impressora.ImprimeTexto(SequenciaFechamento::linhasDebito(v, 2, 3, 16.67)), QStringLiteral("OK"));
    test::comparaGolden(QStringLiteral("sale/golden/fechamento/debito_2_de_3.bin"), f.bytesNovos());
}

} // namespace
} // namespace corvane::sale::teste
