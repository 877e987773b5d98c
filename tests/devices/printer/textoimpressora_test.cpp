/*
 * Checks the printer text helpers: how AlinhaTexto fills, cuts and centres by mode, that accented
 * letters become single printer bytes before the fill is counted, and RemoveAcentos.
 */
#include "devices/printer/textoimpressora.h"

#include <gtest/gtest.h>

using namespace corvane::devices;

namespace {

TEST(TextoImpressora, AlinhaTextoFillsCutsAndCentres)
{
    // modo 0 fills on the right, 1 on the left and 2 centres; any other value only converts.
    struct Row { const char *name; QString texto; int largura; QString fill; int modo; QString expected; };
    const Row rows[] = {
        {"centre even", "AB", 6, " ", 2, "  AB  "},
        {"centre odd uses width-1", "AB", 5, " ", 2, " AB "},
        {"left cut keeps first", "ABCDEFG", 5, " ", 0, "ABCDE"},
        {"left fill", "AB", 5, ".", 0, "AB..."},
        {"right fill", "AB", 5, ".", 1, "...AB"},
        {"right cut keeps first", "ABCDEFG", 5, " ", 1, "ABCDE"},
        {"multi-char fill overshoots then cut", "A", 4, "-=", 0, "A-=-"},
        {"other mode only converts", "ação", 2, " ", 7, QString("a") + QChar(0x87) + QChar(0x86) + "o"},
        {"empty fill cannot loop", "AB", 5, "", 0, "AB"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AlinhaTexto(row.texto, row.largura, row.fill, row.modo), row.expected) << row.name;
}

TEST(TextoImpressora, AlinhaTextoConvertsBeforeFilling)
{
    // "ç" is one printer byte (87h), so the fill is counted after the conversion.
    const QString alinhado = AlinhaTexto(QStringLiteral("ç"), 3, QStringLiteral("*"), 0);
    EXPECT_EQ(textoParaBytes(alinhado), QByteArray("\x87**"));
    EXPECT_EQ(textoParaBytes(ConverteTextoImpressora(QStringLiteral("ÂÉçãüÑºõ"))),
              QByteArray("\x8F\x90\x87\x86\x81\xA5\xA7o"));
}

TEST(TextoImpressora, RemoveAcentos)
{
    EXPECT_EQ(RemoveAcentos(QStringLiteral("ÀÁÂÃÄàáâãäÇçÈÉÊËèéêëÌÍÎÏìíîïÑñÒÓÔÕÖòóôõöÙÚÛÜùúûüªº")),
              QStringLiteral("AAAAAaaaaaCcEEEEeeeeIIIIiiiiNnOOOOOoooooUUUUuuuuao"));
    // Characters outside the accent table, such as €, are kept.
    EXPECT_EQ(RemoveAcentos(QStringLiteral("Feijão €5")), QStringLiteral("Feijao €5"));
}

} // namespace
