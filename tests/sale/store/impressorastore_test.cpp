// What the receipt printer prints from the local database is read by the sale's store at each
// use: the header's issuer lines and the printer model that chooses the drawer's pulse. A read
// that fails is the step's answer and nothing reaches the paper; a terminal whose printer kind
// prints nothing reads nothing.
#include "sale/closing/impressoracamada.h"
#include "sale/core/impressoravenda.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/fixture_venda.h"
#include "sale/store/repositoriovenda.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

TEST(ImpressoraStore, OCabecalhoLeOEmitenteACadaCupom)
{
    FixtureVenda f;
    f.ambiente.TipoImpressora = core::NaoFiscal;
    // The sale's printer reads the issuer through the sale's store, as the session wires it.
    store::RepositorioVenda dados(f.db);
    CamadaImpressoraVenda impressora([&dados] { return dados.leEmitente(); });
    ASSERT_EQ(impressora.ImprimeCabecalho(f.portaImpressora, QStringLiteral("42"), {}, {}, false, {}),
              QStringLiteral("OK"));
    EXPECT_TRUE(f.bytesNovos().contains("MERCADO TESTE"));

    f.exec(QStringLiteral("UPDATE EMITENTE SET FANTASIA = 'MERCADO NOVO', TELEFONE = '(11) 4444-0000'"));
    ASSERT_EQ(impressora.ImprimeCabecalho(f.portaImpressora, QStringLiteral("43"), {}, {}, false, {}),
              QStringLiteral("OK"));
    const QByteArray segundo = f.bytesNovos();
    EXPECT_TRUE(segundo.contains("MERCADO NOVO"));
    EXPECT_TRUE(segundo.contains("Telefone: (11) 4444-0000"));

    // The database gone: the read's text is the answer and the paper gets nothing.
    f.db.close();
    EXPECT_EQ(impressora.ImprimeCabecalho(f.portaImpressora, QStringLiteral("44"), {}, {}, false, {}),
              QStringLiteral("Banco de dados local não conectado."));
    EXPECT_TRUE(f.bytesNovos().isEmpty());
    // A fiscal printer or none prints no header and needs no read.
    for (core::TImpressora tipo : {core::SemImpressora, core::Fiscal}) {
        f.ambiente.TipoImpressora = tipo;
        EXPECT_EQ(impressora.ImprimeCabecalho(f.portaImpressora, QStringLiteral("44"), {}, {}, false, {}),
                  QStringLiteral("OK"));
    }
    EXPECT_TRUE(f.bytesNovos().isEmpty());
}

TEST(ImpressoraStore, AGavetaRecebeOPulsoDoModeloGravadoNaHora)
{
    FixtureVenda f;
    const QString porta = f.pasta.path() + QStringLiteral("/gaveta.bin");
    const auto pulso = [&porta] {
        QFile g(porta);
        return g.open(QIODevice::ReadOnly) ? g.readAll().toHex() : QByteArray("nada");
    };
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_MODELO = 'DARUMA' WHERE COD_CAIXA = 1"));
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_MODELO = 'EPSON' WHERE COD_CAIXA = 2"));
    ASSERT_EQ(AbreGaveta(f.db, 1, porta), QStringLiteral("OK"));
    EXPECT_EQ(pulso(), QByteArray("1b70"));
    f.exec(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORA_MODELO = 'bematech ' WHERE COD_CAIXA = 1"));
    ASSERT_EQ(AbreGaveta(f.db, 1, porta), QStringLiteral("OK"));
    EXPECT_EQ(pulso(), QByteArray("1b76"));
    ASSERT_EQ(AbreGaveta(f.db, 2, porta), QStringLiteral("OK"));
    EXPECT_EQ(pulso(), QByteArray("1b70000a64"));

    // No model can be read: the drawer gets nothing and the read's text is told.
    QFile::remove(porta);
    f.db.close();
    EXPECT_EQ(AbreGaveta(f.db, 1, porta), QStringLiteral("Banco de dados local não conectado."));
    EXPECT_EQ(pulso(), QByteArray("nada"));
}
