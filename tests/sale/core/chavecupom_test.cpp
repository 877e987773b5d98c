/*
 * Checks that a coupon key is the series left-padded with zeros to 20 characters, then "001", then
 * the number padded to 12, and that the other three keys append their index padded to three
 * digits.
 */
#include "sale/core/chavecupom.h"

#include <gtest/gtest.h>

using namespace corvane::sale;

namespace {

TEST(ChaveCupom, FromSerieAndNumber)
{
    const QString serie = QStringLiteral("CX012");
    const QString numero = QStringLiteral("345");
    const QString chave = ChaveCupom(serie, numero);
    // The parts add up to 20 + 3 + 12 = 35 characters; for example, 7 becomes "007".
    EXPECT_EQ(chave, QStringLiteral("000000000000000CX012" "001" "000000000345"));
    EXPECT_EQ(chave.size(), 35);
    EXPECT_EQ(ChaveCupomItem(serie, numero, 7), chave + QStringLiteral("007"));
    EXPECT_EQ(ChaveCupomForma(serie, numero, 2), chave + QStringLiteral("002"));
    EXPECT_EQ(ChaveCupomCrediario(serie, numero, 12), chave + QStringLiteral("012"));
}

} // namespace
