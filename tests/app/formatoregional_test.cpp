/*
 * Checks the Brazilian regional format that AjustaFormatoRegional writes into the shared globals
 * and into the default QLocale, and checks the Tfrmmodulo helpers for hex output, Iif and
 * name-list parsing. The fixture resets the globals before and after each test so that no test
 * sees another test's state.
 */
#include "app/formatoregional.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane::app;

namespace {

class FuncoesTest : public ::testing::Test
{
protected:
    void SetUp() override { reiniciaGlobais(); }
    void TearDown() override { reiniciaGlobais(); }
};

TEST_F(FuncoesTest, AjustaFormatoRegionalSetsTheBrazilianFormat)
{
    // A default-constructed QLocale copies the process-wide default, so the locale can be put back
    // at the end. The check on the last line shows that AjustaFormatoRegional changes that default
    // for the whole process.
    const QLocale antes;
    AjustaFormatoRegional();
    const FormatoRegional &f = globais().Formato;
    EXPECT_EQ(f.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(f.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(f.ShortDayNames, QStringList({"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"}));
    EXPECT_EQ(f.LongDayNames.at(6), QStringLiteral("Sábado"));
    EXPECT_EQ(f.ShortMonthNames.at(1), QStringLiteral("Fev"));
    EXPECT_EQ(f.LongMonthNames.at(2), QStringLiteral("Março"));
    EXPECT_EQ(f.LongMonthNames.size(), 12);
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    QLocale::setDefault(antes);
}

TEST_F(FuncoesTest, StrToHexIifAndNameLists)
{
    // Each character becomes the two upper-case hex digits of its code: A is 41, z is 7A, \x01 is
    // 01 and ç is E7. The result is therefore twice as long as the input.
    EXPECT_EQ(Tfrmmodulo::StrToHex(QStringLiteral("Az\x01ç")), QStringLiteral("417A01E7"));
    EXPECT_EQ(Tfrmmodulo::Iif(true, 1, 2).toInt(), 1);
    EXPECT_EQ(Tfrmmodulo::Iif(false, 1, 2).toInt(), 2);

    struct Row { const char *texto; QStringList nomes; };
    // Blanks split names outside quotes, and a comma ends a field. A quoted field keeps its commas
    // and blanks, and a doubled quote inside quotes is one quote. Padding around a comma is
    // trimmed. An empty field between or after commas stays as an empty name, and empty text gives
    // no names at all.
    const Row rows[] = {
        {"DINHEIRO", {"DINHEIRO"}},
        {"CARTAO VISA", {"CARTAO", "VISA"}},
        {"\"CARTAO VISA\",\"MASTER, GOLD\",ELO", {"CARTAO VISA", "MASTER, GOLD", "ELO"}},
        {"  A ,  B", {"A", "B"}},
        {"A,,B", {"A", "", "B"}},
        {"A,", {"A", ""}},
        {"\"DIZ \"\"OI\"\"\"", {"DIZ \"OI\""}},
        {"", {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Tfrmmodulo::separaNomes(QString::fromUtf8(row.texto)), row.nomes) << row.texto;
}

} // namespace
