// The end of a fuel station's sale: the vehicle (plate, kilometres, salesperson) follows the
// customer on the finish message and on the grid's closing rows; a counter sale prints none.
#include "sale/closing/sequenciafechamento.h"

#include <gtest/gtest.h>

namespace corvane::sale {
namespace {

// Builds a closing sale for the fuel-station tests. The customer's document, plate, km and vehicle
// salesperson are always the same fixed values. The documento parameter fills the consumer's
// document, not the customer's.
VendaFechamento venda(bool posto, const QString &nome, const QString &documento, const QString &nomeConsumidor)
{
    VendaFechamento v;
    v.modoPosto = posto;
    v.cliente.nome = nome;
    v.cliente.documento = QStringLiteral("12345678000190");
    v.cliente.placa = QStringLiteral("ABC1D23");
    v.cliente.km = QStringLiteral("152300");
    v.cliente.vendedorVeiculo = QStringLiteral("JOAO");
    v.documentoConsumidor = documento;
    v.nomeConsumidor = nomeConsumidor;
    return v;
}

TEST(FechamentoPosto, VeiculoNaMensagemFinalSoNoModoPosto)
{
    // The trailing spaces belong to the expected vehicle line, so any change in its padding breaks
    // the endsWith check below.
    const QString F = QStringLiteral("Placa..: ABC1D23   KM: 152300    VD: JOAO             ");
    // The customer's document line. The cases show it only where no consumer document is given.
    const QString P = QStringLiteral("CPF....: 12345678000190");
    const struct
    {
        const char *caso;
        const char *nome, *documento, *nomeConsumidor;
        // quebraAntesDeF asks for the CPF line, padded to 46 columns, to sit directly before the
        // vehicle line, with only a newline between them.
        bool temF, temP, quebraAntesDeF;
    } casos[] = {
        {"no customer", "", "", "", true, false, false},
        {"customer, consumer document and name", "TRANSPORTES", "123", "ANA", true, false, false},
        {"customer and consumer document", "TRANSPORTES", "123", "", true, false, false},
        {"customer only", "TRANSPORTES", "", "", true, true, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The same sale is built twice, differing only in modoPosto, so any difference between the
        // two messages comes from the mode alone.
        const QString balcao = SequenciaFechamento::mensagemFechamento(
            venda(false, QString::fromLatin1(c.nome), QString::fromLatin1(c.documento),
                  QString::fromLatin1(c.nomeConsumidor)));
        const QString posto = SequenciaFechamento::mensagemFechamento(
            venda(true, QString::fromLatin1(c.nome), QString::fromLatin1(c.documento),
                  QString::fromLatin1(c.nomeConsumidor)));
        EXPECT_FALSE(balcao.contains(QStringLiteral("Placa")));
        // In station mode the vehicle line ends the message in every case, with or without a
        // customer.
        EXPECT_TRUE(posto.endsWith(F)) << posto.toStdString();
        EXPECT_EQ(posto.contains(P), c.temP);
        // Only the customer-only case checks the exact join: P padded to 46, then "\n", then F.
        if (c.quebraAntesDeF)
            EXPECT_TRUE(posto.endsWith(P.leftJustified(46) + QStringLiteral("\n") + F)) << posto.toStdString();
    }

    // The grid uses a shorter label than the message, "Placa.: ". It is followed by the vehicle
    // text padded to 47, so the expected row is 55 characters.
    const QStringList linhas = SequenciaFechamento::linhasGradeFim(venda(true, QStringLiteral("TRANSPORTES"), {}, {}));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Placa.: ")
                                + QStringLiteral("ABC1D23  Km: 152300  Vendedor: JOAO").leftJustified(47)));
    // Counter mode adds no vehicle row. Joining the rows checks every one of them at once.
    EXPECT_FALSE(SequenciaFechamento::linhasGradeFim(venda(false, QStringLiteral("TRANSPORTES"), {}, {}))
                     .join(QString())
                     .contains(QStringLiteral("Placa")));
}

} // namespace
} // namespace corvane::sale
