// NFC-e QR-code text and consultation address. The expected digests are computed by the openssl
// command line over the documented concatenation, independently of the code under test.
#include "nfce/emission/config/configuracoes.h"
#include "nfce/emission/qrcode/qrcodenfce.h"
#include "nfce/emission/services/recursos.h"
#include "nfce/emission/services/servicestable.h"
#include "nfce/model/exceptions.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::nfce;

namespace {

// Services table with example addresses per state and environment, read by the fixture-based
// tests.
const QString kFixture = QStringLiteral(CORVANE_TEST_DATA_DIR "/services/servicos_teste.ini");
// The CSC goes only into the hashed text; the tests check that it never shows in the address.
const QString kCSC = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

// MT, September 2020, CNPJ 12345678000195, model 65, series 1, number 123, emission type 1 / 9.
const QString kChaveOnline = QStringLiteral("51200912345678000195650010000001231100000010");
// Same note as the online key but with emission type 9 (offline), so the version 2.00 text takes
// its longer form. The SP key differs only in state code 35 and the check digit.
const QString kChaveOffline = QStringLiteral("51200912345678000195650010000001239100000016");
const QString kChaveSP = QStringLiteral("35200912345678000195650010000001239100000011");

// SHA-1 of the text by `openssl dgst -sha1`, in upper case.
QString opensslSha1(const QString &text)
{
    // Runs openssl dgst -sha1 with the text on standard input and keeps what follows the last
    // space of its output, in upper case. If openssl cannot start, the returned marker matches no
    // address, so the tests fail instead of hanging.
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha1")});
    if (!p.waitForStarted(5000))
        return QStringLiteral("<openssl não iniciou>");
    p.write(text.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return out.mid(out.lastIndexOf(QLatin1Char(' ')) + 1).toUpper();
}

// Hex of the text's bytes, upper case unless minusculas is set: "Zk1=" gives 5A6B313D.
QString hexa(const char *text, bool minusculas = false)
{
    const QString h = QString::fromLatin1(QByteArray(text).toHex().toUpper());
    return minusculas ? h.toLower() : h;
}

class QrCodeTest : public ::testing::Test
{
protected:
    // Every fixture test starts from an NFC-e with QR version 2.00, CSC identifier 000001 and the
    // CSC above.
    void SetUp() override
    {
        m_config.LerParams(kFixture);
        m_config.Geral().SetModeloDF(moNFCe);
        m_config.Geral().SetVersaoQRCode(veqr200);
        m_config.Geral().SetIdCSC(QStringLiteral("000001"));
        m_config.Geral().SetCSC(kCSC);
    }

    // Calls GetURLQRCode with the fixture's emission time, digest and an ICMS of raw 18900, which
    // the version 1.00 text shows as 1.89. Raw 105000 likewise shows as 10.50 and 70000 as 7.00.
    QString qr(int cuf, const QString &chave, const QString &dest, Decimal4 vNF, double versao = 4.0,
               TTipoAmbiente amb = taProducao)
    {
        return m_qr.GetURLQRCode(cuf, amb, chave, dest, m_emissao, vNF, Decimal4::fromRaw(18900), m_digest,
                                 versao);
    }

    TConfiguracoesNFe m_config;
    // Declared after m_config and built from it, with m_qr after both; members are built in
    // declaration order, so this order matters.
    ServicesTable m_tabela{m_config};
    QrCodeNFCe m_qr{m_config, m_tabela};
    const QDateTime m_emissao{QDate(2020, 9, 15), QTime(10, 20, 30)};
    const QString m_digest = QStringLiteral("Zk1=");
};

TEST_F(QrCodeTest, Version200Online)
{
    // Version 2.00 online text: key, version 2, environment 1, and CSC identifier 000001 written
    // as 1. The "NFe" prefix given with the key and the recipient are both left out.
    const QString texto = kChaveOnline + QStringLiteral("|2|1|1");
    const QString esperado = QStringLiteral("http://mt.example/qrcode?p=") + texto + QLatin1Char('|')
                             + opensslSha1(texto + kCSC);
    EXPECT_EQ(qr(51, QStringLiteral("NFe") + kChaveOnline, QStringLiteral("12345678909"),
                 Decimal4::fromRaw(105000)),
              esperado);
    // Four separators, as in key|2|1|1|hash, where hash is the SHA-1 of the text followed by the
    // CSC.
    EXPECT_EQ(esperado.count(QLatin1Char('|')), 4);
    EXPECT_FALSE(esperado.contains(kCSC));

    // Homologation: environment code 2 and the homologation base.
    const QString textoH = kChaveOnline + QStringLiteral("|2|2|1");
    // Homologation takes the homologation base and environment code 2.
    EXPECT_EQ(qr(51, kChaveOnline, QString(), Decimal4::fromRaw(105000), 4.0, taHomologacao),
              QStringLiteral("http://hom.mt.example/qrcode?p=") + textoH + QLatin1Char('|')
                  + opensslSha1(textoH + kCSC));
}

TEST_F(QrCodeTest, Version200OfflineCarriesDayTotalAndDigest)
{
    // Offline inserts, after the environment, the emission day 15, the total 7.00 and the digest
    // in hex, before the CSC identifier: seven separators in all.
    const QString texto = kChaveOffline + QStringLiteral("|2|1|15|7.00|") + hexa("Zk1=") + QStringLiteral("|1");
    const QString obtido = qr(51, kChaveOffline, QString(), Decimal4::fromRaw(70000));
    EXPECT_EQ(obtido, QStringLiteral("http://mt.example/qrcode?p=") + texto + QLatin1Char('|')
                          + opensslSha1(texto + kCSC));
    EXPECT_EQ(obtido.count(QLatin1Char('|')), 7);

    // SP writes the hexadecimal digest in lower case; its base already has a query ("?tipo=...")
    // but no "?p=", so "?p=" is still added.
    const QString textoSP = kChaveSP + QStringLiteral("|2|1|15|7.00|") + hexa("Zk1=", true) + QStringLiteral("|1");
    EXPECT_EQ(qr(35, kChaveSP, QString(), Decimal4::fromRaw(70000)),
              QStringLiteral("http://sp.example/qrcode?tipo=nfce?p=") + textoSP + QLatin1Char('|')
                  + opensslSha1(textoSP + kCSC));
}

TEST_F(QrCodeTest, BaseEndingInQueryIsNotGivenASecondOne)
{
    // Per the test's name, state 17's base already ends in a query mark, and the expected address
    // has only one "?" before "p=".
    const QString texto = kChaveOnline + QStringLiteral("|2|1|1");
    EXPECT_EQ(qr(17, kChaveOnline, QString(), Decimal4::fromRaw(10000)),
              QStringLiteral("http://to.example/qrcode?p=") + texto + QLatin1Char('|')
                  + opensslSha1(texto + kCSC));
}

TEST_F(QrCodeTest, Version100ForLayout310)
{
    // Version 1.00 text: name=value pairs with the emission time as hex of its ISO text at offset
    // -03:00, vNF and vICMS with two decimals, the digest in hex and cIdToken. The hash follows as
    // cHashQRCode.
    const QString dh = hexa("2020-09-15T10:20:30-03:00");
    const QString texto = QStringLiteral("chNFe=") + kChaveOnline
                          + QStringLiteral("&nVersao=100&tpAmb=1&cDest=12345678909&dhEmi=") + dh
                          + QStringLiteral("&vNF=10.50&vICMS=1.89&digVal=") + hexa("Zk1=")
                          + QStringLiteral("&cIdToken=000001");
    // The recipient given with spaces is written trimmed in cDest; layout 3.1 selects version 1.00
    // here.
    EXPECT_EQ(qr(51, kChaveOnline, QStringLiteral(" 12345678909 "), Decimal4::fromRaw(105000), 3.1),
              QStringLiteral("http://mt.example/qrcode?") + texto + QStringLiteral("&cHashQRCode=")
                  + opensslSha1(texto + kCSC));

    // Layout 4.00 with a QR version other than 2.00 also gives the 1.00 text (key "URL-QRCode_1.00"
    // in SP). Without a recipient there is no cDest; a base with a query is joined with "&".
    m_config.Geral().SetVersaoQRCode(veqr100);
    // The QR version set on m_config after m_qr was built is already used by this call.
    const QString semDest = qr(35, kChaveSP, QString(), Decimal4::fromRaw(105000));
    EXPECT_TRUE(semDest.contains(QStringLiteral("nVersao=100")));
    EXPECT_FALSE(semDest.contains(QStringLiteral("cDest")));
    EXPECT_TRUE(semDest.startsWith(QStringLiteral("http://sp.example/qrcode?tipo=nfce&chNFe=")));
    EXPECT_TRUE(semDest.contains(QStringLiteral("&dhEmi=") + hexa("2020-09-15T10:20:30-03:00", true)));
}

TEST_F(QrCodeTest, AjustarVersaoQRCode)
{
    // Layouts 3.10 and 2.00 give veqr000 whatever was set. Layout 4.00 keeps 2.00 and 1.00 and
    // turns 000 into 1.00.
    EXPECT_EQ(QrCodeNFCe::AjustarVersaoQRCode(veqr200, ve310), veqr000);
    EXPECT_EQ(QrCodeNFCe::AjustarVersaoQRCode(veqr200, ve200), veqr000);
    EXPECT_EQ(QrCodeNFCe::AjustarVersaoQRCode(veqr200, ve400), veqr200);
    EXPECT_EQ(QrCodeNFCe::AjustarVersaoQRCode(veqr000, ve400), veqr100);
    EXPECT_EQ(QrCodeNFCe::AjustarVersaoQRCode(veqr100, ve400), veqr100);
}

TEST_F(QrCodeTest, RefusedInputs)
{
    // Returns the message of an EFiscalDFeException thrown by f, or "<sem erro>" when nothing is
    // thrown; exceptions of other types escape and fail the test.
    const auto mensagem = [&](const std::function<void()> &f) -> QString {
        try {
            f();
        } catch (const EFiscalDFeException &e) {
            return e.message();
        }
        return QStringLiteral("<sem erro>");
    };
    EXPECT_EQ(mensagem([&] { qr(99, kChaveOnline, QString(), Decimal4()); }), "Código de UF inválido: 99");
    EXPECT_EQ(mensagem([&] { qr(51, kChaveOnline, QString(), Decimal4(), 4.0, TTipoAmbiente(3)); }),
              "Ambiente inválido: 3");
    EXPECT_TRUE(mensagem([&] { qr(51, QStringLiteral("123"), QString(), Decimal4()); })
                    .startsWith("Chave de acesso inválida"));
    // SC sends everything to SVRS, which has no QR-code address in this table.
    EXPECT_TRUE(mensagem([&] { qr(42, kChaveOnline, QString(), Decimal4()); })
                    .startsWith("URL para o serviço \"URL-QRCode\" não encontrada na sessão \"NFCe_SVRS_P\""));

    // No CSC or no CSC identifier configured: refused, never replaced by a made-up one.
    TConfiguracoesNFe semCSC;
    // Configuration with a CSC identifier but no CSC.
    semCSC.LerParams(kFixture);
    semCSC.Geral().SetVersaoQRCode(veqr200);
    semCSC.Geral().SetIdCSC(QStringLiteral("1"));
    ServicesTable tabela(semCSC);
    QrCodeNFCe gerador(semCSC, tabela);
    EXPECT_TRUE(mensagem([&] {
                    gerador.GetURLQRCode(51, taProducao, kChaveOnline, QString(), m_emissao, Decimal4(), Decimal4(),
                                         m_digest, 4.0);
                }).startsWith("CSC não informado"));
    TConfiguracoesNFe semId;
    // Configuration with a CSC but no identifier, and no QR version set.
    semId.LerParams(kFixture);
    semId.Geral().SetCSC(kCSC);
    ServicesTable tabelaSemId(semId);
    QrCodeNFCe geradorSemId(semId, tabelaSemId);
    EXPECT_TRUE(mensagem([&] {
                    geradorSemId.GetURLQRCode(51, taProducao, kChaveOnline, QString(), m_emissao, Decimal4(),
                                              Decimal4(), m_digest, 4.0);
                }).startsWith("Identificador do CSC inválido"));
}

TEST_F(QrCodeTest, ConsultationAddressPerStateAndEnvironment)
{
    // The consultation address depends only on state and environment.
    EXPECT_EQ(m_qr.GetURLConsultaNFCe(51, taProducao, 4.0), "http://mt.example/consulta");
    EXPECT_EQ(m_qr.GetURLConsultaNFCe(51, taHomologacao, 4.0), "http://hom.mt.example/consulta");
    EXPECT_EQ(m_qr.GetURLConsultaNFCe(41, taProducao, 4.0), "http://pr.example/consulta");
}

TEST(QrCodeEmbeddedTable, ConsultationAndQrBasesOfTheStates)
{
    TConfiguracoesNFe config;
    // Reads the embedded FISCALNFESERVICOS resource, as Latin-1 lines split on CRLF, instead of
    // the fixture, so the addresses below come from that resource.
    config.WebServices().SetParams(
        QString::fromLatin1(LerRecursoDados(QStringLiteral("FISCALNFESERVICOS"))).split(QStringLiteral("\r\n")));
    config.Geral().SetVersaoQRCode(veqr200);
    config.Geral().SetIdCSC(QStringLiteral("1"));
    config.Geral().SetCSC(kCSC);
    ServicesTable tabela(config);
    QrCodeNFCe gerador(config, tabela);

    struct Row
    {
        int cuf;
        TTipoAmbiente amb;
        const char *consulta;
    };
    // Expected consultation addresses as the resource holds them, some without a scheme.
    const Row rows[] = {
        {51, taProducao, "www.sefaz.mt.gov.br/nfce/consulta"},
        {51, taHomologacao, "http://homologacao.sefaz.mt.gov.br/nfce/consulta"},
        {35, taProducao, "https://www.nfce.fazenda.sp.gov.br/consulta"},
        {35, taHomologacao, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"},
        {41, taProducao, "http://www.fazenda.pr.gov.br/nfce/consulta"},
        {43, taProducao, "www.sefaz.rs.gov.br/nfce/consulta"},
        {31, taHomologacao, "https://hportalsped.fazenda.mg.gov.br/portalnfce"},
        {42, taProducao, "https://sat.sef.sc.gov.br/nfce/consulta"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(gerador.GetURLConsultaNFCe(row.cuf, row.amb, 4.0), row.consulta)
            << row.cuf << " " << int(row.amb);

    const QString chave = QStringLiteral("41200912345678000195650010000001231100000010");
    // PR production: the base and "?p=", then the key and "|2|1|1|" before the hash.
    EXPECT_TRUE(gerador.GetURLQRCode(41, taProducao, chave, QString(), QDateTime::currentDateTime(), Decimal4(),
                                     Decimal4(), QStringLiteral("x"), 4.0)
                    .startsWith(QStringLiteral("http://www.fazenda.pr.gov.br/nfce/qrcode?p=") + chave
                                + "|2|1|1|"));
    // QR bases of version 2.00 where a state publishes one per environment.
    const struct
    {
        int cuf;
        TTipoAmbiente amb;
        const char *base;
    } bases[] = {
        {35, taProducao, "https://www.nfce.fazenda.sp.gov.br/qrcode?p="},
        {35, taHomologacao, "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p="},
        {31, taProducao, "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml?p="},
        {31, taHomologacao, "https://hportalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml?p="},
    };
    for (const auto &b : bases)
        EXPECT_TRUE(gerador.GetURLQRCode(b.cuf, b.amb, chave, QString(), QDateTime::currentDateTime(), Decimal4(),
                                         Decimal4(), QStringLiteral("x"), 4.0)
                        .startsWith(QString::fromLatin1(b.base)))
            << b.cuf << " " << int(b.amb);
    // All 27 state codes must give a consultation address and a QR address without throwing, in
    // both environments. SC (42) passes here although the fixture has no QR address for SVRS.
    for (int cuf : {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25, 41, 26, 22, 33, 24, 43, 11, 14, 42,
                    35, 28, 17}) {
        for (TTipoAmbiente amb : {taProducao, taHomologacao}) {
            EXPECT_FALSE(gerador.GetURLConsultaNFCe(cuf, amb, 4.0).isEmpty()) << cuf;
            EXPECT_NO_THROW(gerador.GetURLQRCode(cuf, amb, chave, QString(), QDateTime::currentDateTime(),
                                                 Decimal4(), Decimal4(), QStringLiteral("x"), 4.0))
                << cuf;
        }
    }
}

} // namespace
