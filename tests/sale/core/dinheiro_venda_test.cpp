// One amount, one text: an item's total as the sale screen shows it, as the receipt prints it,
// as CUPOM_ITEM_TEMP stores it and as the note's exact decimal reads it.
#include "../fixture_venda.h"

#include "core/money.h"

#include <gtest/gtest.h>

namespace corvane::sale::teste {
namespace {

struct Caso
{
    const char *nome;
    const char *entrada;   // typed in the code field (the cheese is sold by the kg, barcode 123)
    double preco;
    int casasTerminal;     // 2, or 3 (CONFERE_CASA_DECIMAL non-zero)
    double qtde;           // as stored
    double total;          // as stored
    const char *texto;     // the total on screen and on paper
    const char *nota;      // the note's amount (two decimals whatever the terminal's places)
};

const Caso Casos[] = {
    {"0,500 kg at 2,01 is 1,00 by the ABNT rule", "0,5*123", 2.01, 2, 0.5, 1.00, "1,00", "1.00"},
    {"0,285 is a half that goes to even", "1*123", 0.285, 2, 1, 0.28, "0,28", "0.28"},
    {"half at the third place, odd neighbour", "1*123", 0.135, 2, 1, 0.14, "0,14", "0.14"},
    {"half at the fourth place, two decimals", "1*123", 2.0045, 2, 1, 2.00, "2,00", "2.00"},
    {"three decimals keep 1,005", "0,5*123", 2.01, 3, 0.5, 1.005, "1,005", "1.00"},
    {"three decimals, half at the fourth place", "1*123", 2.0045, 3, 1, 2.004, "2,004", "2.00"},
    {"a weight of 0,4999999999999999 is stored as 0,5", "0,4999999999999999*123", 3.0, 2, 0.5, 1.50, "1,50",
     "1.50"},
};

TEST(DinheiroVenda, ScreenReceiptTableAndNoteHoldTheSameAmount)
{
    for (const Caso &c : Casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        if (c.casasTerminal == 2)
            f.duasCasas();
        f.exec(QStringLiteral("UPDATE ESTOQUE SET PRECO_VENDA = %1 WHERE CODIGO = 7").arg(c.preco, 0, 'g', 17));
        SessaoVenda &s = *f.sessao;
        ASSERT_EQ(s.EntradaCodigo(QString::fromLatin1(c.entrada)), SessaoVenda::ResultadoEntrada::Registrado);
        const QString texto = QString::fromLatin1(c.texto);

        // Screen: the item's grid line and the running total.
        ASSERT_FALSE(s.grid().isEmpty());
        EXPECT_TRUE(s.grid().first().Texto.contains(texto)) << s.grid().first().Texto.toStdString();
        EXPECT_EQ(core::formataValor(s.TotalCupom, s.casasFormato()), texto);
        // Paper: the item's value line ends with the total.
        const QByteArray papel = f.bytesImpressora();
        EXPECT_TRUE(papel.contains(QByteArray("    =    ") + texto.toLatin1())) << papel.toStdString();
        // Table: stored rounded, never 0.4999999999999999 or 1.00499999.
        EXPECT_EQ(f.valor(QStringLiteral("SELECT QTDE FROM CUPOM_ITEM_TEMP")).toDouble(), c.qtde);
        const double guardado = f.valor(QStringLiteral("SELECT VALOR_TOTAL FROM CUPOM_ITEM_TEMP")).toDouble();
        EXPECT_EQ(guardado, c.total);
        EXPECT_EQ(f.valor(QStringLiteral("SELECT VALOR_SUBTOTAL FROM CUPOM_ITEM_TEMP")).toDouble(), c.total);
        // Note: the exact decimal from the stored value.
        const std::optional<corvane::core::Decimal4> nota = core::valorNota(guardado, core::CampoNota::Valor);
        ASSERT_TRUE(nota.has_value());
        EXPECT_EQ(nota->toString(4), QString::fromLatin1(c.nota) + QStringLiteral("00"));
    }
}

} // namespace
} // namespace corvane::sale::teste
