// The closing's card stage over the scripted card-payment client.

#include "sale/closing/cartaotef.h"

#include "core/relogio.h"
#include "devices/tef/principaltef.h"
#include "devices/tef/simuladortef.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::sale {
namespace {

TEST(ClienteCartaoTEF, CobraConfirmaEDesfazPeloNumeroDoCupom)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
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
    setProgramFolder(QString());
}

// Over the main window's card side: its sequence, the date and time of each card, the acquirer's
// discount and cash-back added per approved card and cleared when the payment ends, the
// transaction data kept, and the pending-transaction file naming the last approved card.
TEST(ClienteCartaoTEF, CadaCartaoAprovadoSomaDescontoESaqueEGravaOPendente)
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    tef::SimuladorTEF sim(dir.filePath(QStringLiteral("tef.log")));
    tef::TEFPrincipal principal(sim);
    const QDateTime momento(QDate(2024, 3, 9), QTime(14, 25, 30));
    const core::RelogioInstalado relogio([momento] { return momento; });
    ClienteCartaoTEF cartao(principal);

    tef::RoteiroTEF primeiro = tef::RoteiroTEF::aprovar();
    primeiro.campos = {{4029, QStringLiteral("1,50")}, {130, QStringLiteral("20.00")}};
    tef::RoteiroTEF segundo = tef::RoteiroTEF::aprovar();
    segundo.campos = {{4029, QStringLiteral("0,25")}, {100, QStringLiteral("01")}};
    sim.enfileirar(primeiro);
    sim.enfileirar(segundo);
    const QString s = cartao.novoSequencial();
    EXPECT_EQ(s, QStringLiteral("1"));
    EXPECT_EQ(cartao.paga(s, 1, 2, 30).modalidade, 2);
    EXPECT_EQ(cartao.paga(s, 2, 2, 20).modalidade, 1);
    EXPECT_DOUBLE_EQ(principal.totalDescontoCielo, 1.75);
    EXPECT_DOUBLE_EQ(principal.totalSaqueCielo, 20);
    EXPECT_EQ(principal.bufferInfoTransacoesTEF, QStringList({"000001;A00001", "000002;A00002"}));
    EXPECT_EQ(principal.data, momento.date());
    EXPECT_EQ(principal.hora, momento.time());
    EXPECT_EQ(cartao.data, momento.date());
    const QString pendente = tef::ArquivoPendenteTEF();
    QFile f(pendente);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    EXPECT_TRUE(texto.contains("cupomFiscal=1")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("data=09/03/2024")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("hora=14:25:30")) << texto.toStdString();

    f.close();

    // Confirmed: nothing of these cards is left for the next start.
    cartao.confirma(s, 2);
    EXPECT_EQ(principal.totalDescontoCielo, 0);
    EXPECT_EQ(principal.totalSaqueCielo, 0);
    EXPECT_FALSE(QFile::exists(pendente));
    // A refused card writes nothing.
    sim.enfileirar(tef::RoteiroTEF::recusar(QStringLiteral("NEGADA")));
    EXPECT_FALSE(cartao.paga(cartao.novoSequencial(), 1, 1, 5).aprovada);
    EXPECT_FALSE(QFile::exists(pendente));
    // An undone card's file goes with the undo; a file naming another card stays.
    sim.enfileirar(tef::RoteiroTEF::aprovar());
    const QString outro = cartao.novoSequencial();
    ASSERT_TRUE(cartao.paga(outro, 1, 1, 5).aprovada);
    cartao.desfaz(s, 1);
    EXPECT_TRUE(QFile::exists(pendente));
    cartao.desfaz(outro, 1);
    EXPECT_FALSE(QFile::exists(pendente));
    setProgramFolder(QString());
}

} // namespace
} // namespace corvane::sale
