// The sale screen's card side: the program's card client configured when the screen is shown
// on a terminal with TEF, and the TEF menu's administrative transaction (Ctrl+T) printing its
// receipt on the receipt printer and confirming it.
#include "../fixture_venda.h"

#include "devices/camadaimpressao.h"
#include "devices/tef/servicotef.h"
#include "devices/tef/simuladortef.h"
#include "sale/ui/tfrmvenda.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace corvane;
using corvane::sale::teste::FixtureVenda;

TEST(TfrmVendaTEF, ShownWithTefConfiguresTheClientAndCtrlTRunsTheAdministrativeTransaction)
{
    FixtureVenda f;
    app::Globais &g = app::globais();
    const bool habTef = g.HabTEF;
    g.HabTEF = true;
    g.NomeUsuario = QStringLiteral("MARIA APARECIDA");
    tef::liberaPrincipalTEF();
    tef::SimuladorTEF simulador(f.pasta.path() + QStringLiteral("/tef.log"));
    ASSERT_TRUE(tef::setClienteTEF(&simulador));
    {
        sale::TfrmVenda tela(nullptr, f.db);
        tela.sessao().setRelogio([] { return FixtureVenda::agora(); });
        tela.sessao().setBalanca(nullptr);
        tela.show();
        QApplication::processEvents();
        g.TipoImpressora = app::NaoFiscal;
        tela.sessao().PortaImpressora = f.portaImpressora;
        EXPECT_EQ(simulador.configuracao().operador, QStringLiteral("MARIA APAR"));

        simulador.enfileirar(tef::RoteiroTEF::aprovar());
        QKeyEvent ctrlT(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
        QApplication::sendEvent(tela.ed_barra(), &ctrlT);
        const QList<tef::RegistroTEF> log = tef::SimuladorTEF::lerRegistro(simulador.arquivoRegistro());
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0].funcao, int(tef::FuncaoSiTef::fcsTransacoesGerenciais));
        EXPECT_EQ(log[1].evento, tef::RegistroTEF::Confirmada);
        devices::LiberaImpressora();
        EXPECT_TRUE(f.bytesImpressora().contains("VIA CLIENTE"));
        EXPECT_TRUE(f.bytesImpressora().contains("VIA ESTABELECIMENTO"));
    }
    tef::liberaPrincipalTEF();
    g.HabTEF = habTef;
}
