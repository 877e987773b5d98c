/*
 * Checks two text helpers: StrZero left-pads text or a number with zeros up to a width and keeps a
 * longer text whole, and SoNumeros keeps only the digits.
 */
#include "core/texto.h"

#include <gtest/gtest.h>

using namespace corvane::core;

namespace {

TEST(Texto, StrZeroPadsAndKeepsLongerTexts)
{
    EXPECT_EQ(StrZero(QStringLiteral("7"), 3), QStringLiteral("007"));
    EXPECT_EQ(StrZero(QStringLiteral("12345"), 3), QStringLiteral("12345"));
    EXPECT_EQ(StrZero(42, 6), QStringLiteral("000042"));
    EXPECT_EQ(StrZero(QString(), 2), QStringLiteral("00"));
}

TEST(Texto, SoNumeros)
{
    EXPECT_EQ(SoNumeros(QStringLiteral("12.345.678/0001-9x")), QStringLiteral("123456780001" "9"));
}

} // namespace
