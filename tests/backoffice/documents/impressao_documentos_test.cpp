// The lines of the table check and of the DAV-OS, and the earlier DAVs an order keeps.
#include "backoffice/documents/impressaodocumentos.h"

#include <gtest/gtest.h>

using namespace corvane::backoffice::documents;

namespace {

// Each case is one order with its printed flag, current DAV and earlier DAVs. If the DAV was not
// printed, the line shows only the earlier ones and nothing is stored. If it was printed, the
// current DAV goes in front: ", " in the line and "," in the stored value. The last case shows
// that a repeated number appears once in the line but is stored twice.
TEST(ImpressaoDocumentos, EarlierDavsOfAnOrder)
{
    struct Caso
    {
        bool impresso;
        const char *atual, *anteriores, *linha, *guardados; // guardados nullptr: unchanged
    } casos[] = {
        {false, "9000000001", "", "", nullptr},
        {true, "9000000001", "", "9000000001", "9000000001"},
        {false, "9000000002", "9000000001", "9000000001", nullptr},
        {true, "9000000002", "9000000001", "9000000002, 9000000001", "9000000002,9000000001"},
        {true, "9000000001", "9000000001", "9000000001", "9000000001,9000000001"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.atual) + "/" + c.anteriores);
        OrdemServicoListada os;
        os.davImpresso = c.impresso;
        os.dav = QString::fromLatin1(c.atual);
        os.davAnterior = QString::fromLatin1(c.anteriores);
        const DavsAnteriores d = davsAnteriores(os);
        EXPECT_EQ(d.linha, QString::fromLatin1(c.linha));
        // The stored value must be present exactly when the case gives one, so a nullptr case also
        // checks that nothing is stored.
        EXPECT_EQ(d.guardados.has_value(), c.guardados != nullptr);
        if (c.guardados)
            EXPECT_EQ(*d.guardados, QString::fromLatin1(c.guardados));
    }
}

// The total is the quantity times the unit price, so 2 x 8.49 gives the 16,98 expected in the
// table check.
ItemDocumento item(int codigo, const char *produto, double qtde, double unitario, bool cancelado)
{
    ItemDocumento i;
    i.codproduto = codigo;
    i.produto = QString::fromLatin1(produto);
    i.unidade = QStringLiteral("UN");
    i.qtde = qtde;
    i.unitario = unitario;
    i.total = qtde * unitario;
    i.cancelado = cancelado;
    return i;
}

TEST(ImpressaoDocumentos, TableCheckLeavesCancelledItemsOutOfTheTotal)
{
    const LinhasConferencia l = linhasConferenciaMesa(
        12, QDate(2024, 5, 17), QTime(20, 15), {item(2, "FEIJAO CARIOCA", 2, 8.49, false), item(1, "ARROZ", 1, 25.9, true)});
    EXPECT_EQ(l.cabecalho.value(2), QStringLiteral("Numero da Mesa: 12"));
    EXPECT_EQ(l.cabecalho.value(3), QStringLiteral("Abertura......: 17/05/2024 20:15:00"));
    // The cancelled item is numbered 002 as the second item, and its product code is zero-padded
    // to 13 digits.
    EXPECT_EQ(l.itens.value(6), QStringLiteral("002 0000000000001 ** CANCELADO ** ARROZ         "));
    EXPECT_EQ(l.itens.value(5), QStringLiteral("                   2,000UN      8,490      16,98"));
    for (const QString &linha : l.itens.mid(4, 4))
        EXPECT_EQ(linha.size(), 48) << linha.toStdString();
    // ARROZ (25,90) is cancelled, so only 16,98 counts, written with a decimal comma and
    // right-aligned to 48.
    EXPECT_EQ(l.total, QStringLiteral("                               Total:      16,98"));

    // Every item cancelled: a total of 0,00.
    EXPECT_EQ(linhasConferenciaMesa(5, {}, {}, {item(1, "ARROZ", 1, 25.9, true)}).total,
              QStringLiteral("                               Total:       0,00"));
}

TEST(ImpressaoDocumentos, DavOsLines)
{
    OrdemServicoListada os;
    os.cliente = QStringLiteral("MARIA DA SILVA");
    // The chained assignment sets the service total, the subtotal and the total to 150.
    os.servicoTotal = os.subtotal = os.total = 150;
    ItemDocumento p = item(2, "FEIJAO CARIOCA", 2, 8.49, false);
    p.desconto = 1.5;
    const QStringList l = linhasDavOS(os, QStringLiteral("9000000003"), QString(),
                                      {{QStringLiteral("7"), QStringLiteral("INSTALACAO"), 150}}, {p});
    EXPECT_TRUE(l.contains(QStringLiteral("Nome: MARIA DA SILVA                            ")));
    // The service code "7" is padded to 000007 and the description to 37 characters.
    EXPECT_TRUE(l.contains(QStringLiteral("001 000007 ") + QStringLiteral("INSTALACAO").leftJustified(37)));
    EXPECT_TRUE(l.contains(QStringLiteral("                       1UN    150,000     150,00")));
    // The item's 1.5 discount prints as a separate line with a minus sign.
    EXPECT_TRUE(l.contains(QStringLiteral("              Desconto:  -    1,50")));
    // davAnterior is empty here, so no earlier-DAV section is printed.
    EXPECT_FALSE(l.join('\n').contains(QStringLiteral("Anterior(es)"))); // nothing printed before
    // The DAV-OS always ends with a 48-dash rule.
    EXPECT_EQ(l.last(), QString(48, QLatin1Char('-')));
}

} // namespace
