// The closing's card stage over the scripted card-payment client.

#include "sale/closing/cartaotef.h"

#include "devices/tef/simuladortef.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::sale {
namespace {

TEST(ClienteCartaoTEF, CobraConfirmaEDesfazPeloNumeroDoCupom)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("tef.log"));
    tef::SimuladorTEF sim(arquivo);
    int seq = 41;
    ClienteCartaoTEF cartao(&sim, [&] { return QString::number(++seq); });

    const QString s = cartao.novoSequencial();
    EXPECT_TRUE(cartao.paga(s, 1, 2, 30).aprovada);
    EXPECT_TRUE(cartao.paga(s, 2, 2, 20).aprovada);
    EXPECT_EQ(tef::SimuladorTEF::pendentes(arquivo).size(), 2);
    cartao.confirma(s, 2);
    EXPECT_TRUE(tef::SimuladorTEF::pendentes(arquivo).isEmpty());

    sim.enfileirar(tef::RoteiroTEF::aprovar());
    sim.enfileirar(tef::RoteiroTEF::recusar(QStringLiteral("SALDO INSUFICIENTE")));
    const QString t = cartao.novoSequencial();
    EXPECT_TRUE(cartao.paga(t, 1, 2, 10).aprovada);
    const TransacaoCartao recusada = cartao.paga(t, 2, 2, 10);
    EXPECT_FALSE(recusada.aprovada);
    EXPECT_EQ(recusada.mensagem, QStringLiteral("SALDO INSUFICIENTE"));
    cartao.desfaz(t, 2);
    EXPECT_TRUE(tef::SimuladorTEF::pendentes(arquivo).isEmpty());

    int aprovadas = 0, confirmadas = 0, desfeitas = 0;
    for (const tef::RegistroTEF &r : tef::SimuladorTEF::lerRegistro(arquivo)) {
        aprovadas += r.evento == tef::RegistroTEF::Aprovada;
        confirmadas += r.evento == tef::RegistroTEF::Confirmada;
        desfeitas += r.evento == tef::RegistroTEF::Desfeita;
    }
    EXPECT_EQ(aprovadas, 3);
    EXPECT_EQ(confirmadas, 2);
    EXPECT_EQ(desfeitas, 1);
}

} // namespace
} // namespace corvane::sale
