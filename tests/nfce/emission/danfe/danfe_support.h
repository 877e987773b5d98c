// Notes and a printer for the DANFE tests: a fixed NFC-e authorised online, the same note issued
// offline (not yet authorised) and in homologation; the DANFE printer linked to a component, with
// the templates of the repository and a print hook that keeps what would go to the printer.
#pragma once

#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/model/chave.h"
#include "nfce/model/nfe_notas.h"
#include "report/escpos.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::nfce::teste {

inline QString PastaModelos() { return QStringLiteral(CORVANE_SOURCE_DIR "/report/"); }

enum class Situacao { Autorizada, Offline, Homologacao };

inline const QString &QrCodeTeste()
{
    static const QString qr = QStringLiteral(
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35240511222333000181650010000012341246813571|2|2|1|"
        "3C9F1B0E7A5D2C4B6E8F0A1B2C3D4E5F60718293");
    return qr;
}

// The counter-sale NFC-e of nfe_notas.h with its key, QR code and, when authorised, protocol.
inline void NotaDANFE(TNFe &n, Situacao situacao)
{
    NotaNFCe(n, situacao == Situacao::Homologacao ? taHomologacao : taProducao, false, situacao != Situacao::Offline);
    n.Ide.tpEmis = situacao == Situacao::Offline ? teOffLine : teNormal;
    const QString chave = MontarChaveAcesso(n.Ide.cUF, n.Emit.CNPJCPF, n.Ide.serie, n.Ide.dEmi, n.Ide.nNF,
                                            TpEmisToStr(n.Ide.tpEmis).toInt(), n.Ide.cNF, 65);
    n.infNFe.ID = QStringLiteral("NFe") + chave;
    n.Ide.cDV = chave.right(1).toInt();
    n.infNFeSupl.qrCode = QrCodeTeste();
    n.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    n.signature.DigestValue = QStringLiteral("q9B1nTn2Yl0Q3cFxJpZ8u7r6s5A=");
    if (situacao != Situacao::Offline) {
        n.procNFe.nProt = QStringLiteral("135240000012345");
        n.procNFe.dhRecbto = QDateTime(QDate(2024, 5, 10), QTime(14, 30, 21));
        n.procNFe.cStat = 100;
        n.procNFe.chNFe = chave;
    }
    n.Total.ICMSTot.vTotTrib = D("8.40");
}

inline QString Chave(const TNFe &n) { return n.infNFe.ID.mid(3); }

// The QR code an offline note really carries (its own key, day, total and digest), built by the
// component with a test CSC: the text the DANFE of a contingency note must print.
inline void QrCodeContingencia(TFiscalNFe &fiscal, TNFe &n)
{
    auto &g = fiscal.Configuracoes().Geral();
    g.SetModeloDF(moNFCe);
    g.SetVersaoQRCode(veqr200);
    g.SetIdCSC(QStringLiteral("000001"));
    g.SetCSC(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"));
    n.infNFeSupl.qrCode = fiscal.GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, n.infNFe.ID, n.Dest.CNPJCPF, n.Ide.dEmi,
                                              n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue,
                                              4.0);
    n.infNFeSupl.urlChave = fiscal.GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb, 4.0);
}

// Discounts on two items and a surcharge on a third: the item lines (net of their discounts),
// the surcharge and the total to pay must add up on the receipt.
inline void DescontosEAcrescimo(TNFe &n)
{
    n.Det.Items(2)->Prod.vDesc = D("0.97");
    n.Det.Items(3)->Prod.vOutro = D("0.50");
    n.Total.ICMSTot.vDesc = D("1.97");
    n.Total.ICMSTot.vOutro = D("0.50");
    n.Total.ICMSTot.vNF = D("71.00"); // 72,47 - 1,97 + 0,50
    n.pag.Items(0)->vPag = D("21.00");
    n.pag.vTroco = Decimal4();
}

// Weighed items: 1,235 kg and 0,347 kg at 49,90 (quantities with three decimals).
inline void ItensPesados(TNFe &n)
{
    TDetCollectionItem &a = *n.Det.Items(0);
    a.Prod.xProd = QStringLiteral("QUEIJO MUSSARELA KG");
    a.Prod.uCom = a.Prod.uTrib = QStringLiteral("KG");
    a.Prod.qCom = a.Prod.qTrib = D("1.235");
    a.Prod.vUnCom = a.Prod.vUnTrib = 49.90;
    a.Prod.vProd = D("61.63");
    TDetCollectionItem &d = *n.Det.Items(3);
    d.Prod.xProd = QStringLiteral("PRESUNTO COZIDO KG");
    d.Prod.uCom = d.Prod.uTrib = QStringLiteral("KG");
    d.Prod.qCom = d.Prod.qTrib = D("0.347");
    d.Prod.vUnCom = d.Prod.vUnTrib = 49.90;
    d.Prod.vProd = D("17.32");
    n.Total.ICMSTot.vProd = D("115.92"); // 61,63 + 10,00 + 26,97 + 17,32
    n.Total.ICMSTot.vNF = D("114.92");
    n.pag.Items(0)->vPag = D("84.92");
}

struct ImpressoraDANFE
{
    TFiscalNFe fiscal;
    TFiscalNFeDANFCEFR danfe;
    QList<QByteArray> impressos; // receipt bytes of every print

    explicit ImpressoraDANFE(const QString &modelo = QStringLiteral("DANFeNFCe.fr3"))
    {
        danfe.SetFiscalNFe(&fiscal);
        danfe.SetTipoDANFE(tiNFCe);
        danfe.ImprimeNomeFantasia = true;
        danfe.Sistema = QStringLiteral("Corvane PDV");
        danfe.MostraPreview = false;
        danfe.SetFastFile(PastaModelos() + modelo);
        danfe.Driver().Imprimir = [this](const report::PreparedReport &) {
            impressos.append(danfe.Driver().BytesImpressora());
        };
    }
};

// Runs a tool; its standard output, or the test fails.
inline QByteArray Executar(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << programa.toStdString() << " did not finish";
        return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << programa.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The text that zbarimg reads from the QR codes of an image ("" for none).
inline QString LerQrCode(const QString &png)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                        QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), png});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace corvane::nfce::teste
