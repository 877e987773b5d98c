/*
 * Checks how ValorParaTexto turns a value into text by a type letter, and the fallback each letter
 * gives for a value of the wrong kind.
 */
#include "platform/database/parametros.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace corvane::db;

namespace {

TEST(Parametros, ValorParaTextoByLetter)
{
    EXPECT_EQ(ValorParaTexto("C", QStringLiteral("abc")), QStringLiteral("abc"));
    // Numbers use a comma as decimal separator.
    EXPECT_EQ(ValorParaTexto("n", 3.5), QStringLiteral("3,5"));
    EXPECT_EQ(ValorParaTexto("N", QStringLiteral("x")), QStringLiteral("0,00"));
    EXPECT_EQ(ValorParaTexto("D", QDate(2026, 3, 9)), QStringLiteral("09/03/2026"));
    EXPECT_EQ(ValorParaTexto("D", QStringLiteral("x")), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(ValorParaTexto("I", 5), QStringLiteral("5"));
    EXPECT_EQ(ValorParaTexto("I", QStringLiteral("x")), QStringLiteral("0"));
    EXPECT_EQ(ValorParaTexto("B", true), QStringLiteral("1"));
    // Under B only a real bool counts, so the integer 1 gives "0".
    EXPECT_EQ(ValorParaTexto("B", 1), QStringLiteral("0"));
    EXPECT_EQ(ValorParaTexto("Z", 1), QString());
}

} // namespace
