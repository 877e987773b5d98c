// The DANFE NFC-e as receipt-printer bytes, printed as the sale prints it: one golden file per
// case (tests/nfce/emission/golden/<case>/), read back by a small decoder whose QR images (raster
// or native command) must scan to the note's qrCode text. A contingency note prints the
// consumer's and the shop's copies, each with the note's own offline QR code.
// CORVANE_ATUALIZAR_GOLDEN=1 rewrites the golden files.
#include "danfe_support.h"
#include "escpos_decodificador.h"

#include "nfce/emission/danfe/impressaovenda.h"

#include <QFile>

namespace corvane::nfce::teste {
namespace {

struct CasoImpressora
{
    const char *nome;
    const char *modelo;
    Situacao situacao;
    bool combustivel;
    bool nativo = false; // the printer's own QR command (else a raster image)
    bool pesados = false; // weighed items with three-decimal quantities
    bool descontos = false; // discounts on two items and a surcharge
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
    if (caso.pesados)
        ItensPesados(nfe);
    if (caso.descontos)
        DescontosEAcrescimo(nfe);
    const bool contingencia = caso.situacao == Situacao::Offline;
    if (contingencia)
        QrCodeContingencia(impressora.fiscal, nfe);
    ImpressaoDANFEVenda venda;
    venda.modelo = PastaModelos() + QString::fromUtf8(caso.modelo);
    ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), venda);
    const int vias = contingencia ? 2 : 1; // one copy asked; a contingency note gets both
    ASSERT_EQ(impressora.impressos.size(), vias);
    const QByteArray bytes = impressora.impressos.join();

    const Impressao lida = Decodificar(bytes);
    ASSERT_TRUE(lida.erro.isEmpty()) << lida.erro.toStdString();
    EXPECT_EQ(lida.cortes, vias);
    ASSERT_EQ(lida.imagens.size(), vias);
    if (contingencia) {
        EXPECT_EQ(lida.texto.count(QStringLiteral("Via Consumidor")), 1) << lida.texto.toStdString();
        EXPECT_EQ(lida.texto.count(QStringLiteral("Via Estabelecimento")), 1);
        EXPECT_LT(lida.texto.indexOf(QStringLiteral("Via Consumidor")),
                  lida.texto.indexOf(QStringLiteral("Via Estabelecimento")));
    } else {
        EXPECT_FALSE(lida.texto.contains(QStringLiteral("Via ")));
    }
    EXPECT_FALSE(lida.texto.contains(QStringLiteral("ÁREA DE MENSAGEM FISCAL")));
    const QImage qr = lida.imagens.first();
    QTemporaryDir pasta;
    for (int i = 0; i < vias; ++i) {
        const QString png = pasta.path() + QStringLiteral("/qr%1.png").arg(i);
        ASSERT_TRUE(ComMargem(lida.imagens.at(i)).save(png));
        EXPECT_EQ(LerQrCode(png), nfe.infNFeSupl.qrCode);
    }
    if (contingencia) {
        // The offline form read back: key (tpEmis 9), version, environment, day, total, the
        // digest in hexadecimal, CSC id and hash.
        const QString lido = LerQrCode(pasta.path() + QStringLiteral("/qr0.png"));
        const QStringList p = lido.mid(lido.indexOf(QStringLiteral("?p=")) + 3).split(u'|');
        ASSERT_EQ(p.size(), 8) << lido.toStdString();
        EXPECT_EQ(p[0], Chave(nfe));
        EXPECT_EQ(p[0].mid(34, 1), QStringLiteral("9"));
        EXPECT_EQ(p[3], nfe.Ide.dEmi.toString(QStringLiteral("dd")));
        EXPECT_EQ(p[4], QStringLiteral("71.47"));
        EXPECT_EQ(p[5].toUpper(), QString::fromLatin1(nfe.signature.DigestValue.toLatin1().toHex().toUpper()));
    }
    // The code is at least 25 mm wide at 8 dots per mm.
    EXPECT_GE(qr.width(), 200);
    if (!caso.nativo) {
        // Whole modules: the raster is the module picture (one pixel per module) scaled by the
        // whole factor that fits 35 mm (280 dots), each module a sharp square.
        report::Picture p;
        DesenharQRCode(nfe.infNFeSupl.qrCode, p);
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
                      CasoImpressora{"contingencia", "DANFeNFCe.fr3", Situacao::Offline, false},
                      CasoImpressora{"combustivel", "DANFeNFCePosto.fr3", Situacao::Autorizada, true, false},
                      CasoImpressora{"qrnativo", "DANFeNFCe TM-T20.fr3", Situacao::Homologacao, false, true},
                      CasoImpressora{"pesados3casas", "DANFeNFCe.fr3", Situacao::Autorizada, false, false, true},
                      CasoImpressora{"descontos", "DANFeNFCe.fr3", Situacao::Autorizada, false, false, false, true}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace corvane::nfce::teste
