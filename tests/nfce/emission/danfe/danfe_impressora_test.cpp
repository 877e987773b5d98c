// The DANFE NFC-e as receipt-printer bytes: one golden file per case (tests/nfce/emission/golden/
// <case>/), read back by a small decoder whose QR image (raster or native command) must scan to
// the note's qrCode text. CORVANE_ATUALIZAR_GOLDEN=1 rewrites the golden files.
#include "danfe_support.h"
#include "escpos_decodificador.h"

#include <QFile>

namespace corvane::nfce::teste {
namespace {

struct CasoImpressora
{
    const char *nome;
    const char *modelo;
    Situacao situacao;
    bool combustivel;
    bool nativo; // the printer's own QR command (else a raster image)
};

void Combustivel(TNFe &n)
{
    TDetCollectionItem &a = *n.Det.Items(0);
    a.Prod.xProd = QStringLiteral("GASOLINA COMUM");
    a.Prod.uCom = QStringLiteral("L");
    a.Prod.qCom = D("40.512");
    a.Prod.vUnCom = 5.899;
    a.Prod.vProd = D("238.98");
    n.Total.ICMSTot.vProd = D("301.45");
    n.Total.ICMSTot.vNF = D("300.45");
    n.pag.Items(1)->vPag = D("280.00");
    n.pag.vTroco = D("21.02");
}

class DanfeImpressora : public ::testing::TestWithParam<CasoImpressora>
{
};

TEST_P(DanfeImpressora, MatchesItsGoldenFileAndItsQrCodeScans)
{
    const CasoImpressora &caso = GetParam();
    ImpressoraDANFE impressora(QString::fromUtf8(caso.modelo));
    TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, caso.situacao);
    if (caso.combustivel)
        Combustivel(nfe);
    impressora.fiscal.NotasFiscais().Imprimir();
    ASSERT_EQ(impressora.impressos.size(), 1);
    const QByteArray bytes = impressora.impressos.first();

    const Impressao lida = Decodificar(bytes);
    ASSERT_TRUE(lida.erro.isEmpty()) << lida.erro.toStdString();
    EXPECT_EQ(lida.cortes, 1);
    ASSERT_EQ(lida.imagens.size(), 1);
    const QImage qr = lida.imagens.first();
    QTemporaryDir pasta;
    const QString png = pasta.path() + QStringLiteral("/qr.png");
    ASSERT_TRUE(ComMargem(qr).save(png));
    EXPECT_EQ(LerQrCode(png), QrCodeTeste());
    // The code is at least 25 mm wide at 8 dots per mm.
    EXPECT_GE(qr.width(), 200);
    if (!caso.nativo) {
        // Whole modules: the raster is the module picture (one pixel per module) scaled by the
        // whole factor that fits 35 mm (280 dots), each module a sharp square.
        report::Picture p;
        DesenharQRCode(QrCodeTeste(), p);
        const int porModulo = 280 / p.image.width();
        ASSERT_GE(porModulo, 2);
        const QImage esperado = report::scaleModules(p.image, porModulo);
        EXPECT_EQ(qr.copy(0, 0, esperado.width(), esperado.height()), esperado);
    }

    const QString dir = QStringLiteral(CORVANE_SOURCE_DIR "/tests/nfce/emission/golden/") + QString::fromUtf8(caso.nome);
    if (qEnvironmentVariableIsSet("CORVANE_ATUALIZAR_GOLDEN")) {
        QDir().mkpath(dir);
        QFile bin(dir + QStringLiteral("/esperado.bin"));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write(bytes);
        QFile txt(dir + QStringLiteral("/esperado.txt"));
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write(lida.texto.toUtf8());
    }
    QFile bin(dir + QStringLiteral("/esperado.bin"));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly)) << dir.toStdString();
    const QByteArray esperado = bin.readAll();
    if (bytes != esperado) {
        QFile txt(dir + QStringLiteral("/esperado.txt"));
        txt.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "bytes differ from " << dir.toStdString() << "\nexpected:\n"
                      << txt.readAll().toStdString() << "\nactual:\n" << lida.texto.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DanfeImpressora,
    ::testing::Values(CasoImpressora{"bobina80mm", "DANFeNFCe.fr3", Situacao::Autorizada, false},
                      CasoImpressora{"bobina58mm", "DANFeNFCe 48mm.fr3", Situacao::Autorizada, false},
                      CasoImpressora{"resumida", "DANFeNFCe[Reduzida].fr3", Situacao::Autorizada, false},
                      CasoImpressora{"offline", "DANFeNFCe.fr3", Situacao::Offline, false},
                      CasoImpressora{"combustivel", "DANFeNFCePosto.fr3", Situacao::Autorizada, true, false},
                      CasoImpressora{"qrnativo", "DANFeNFCe TM-T20.fr3", Situacao::Homologacao, false, true}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace corvane::nfce::teste
