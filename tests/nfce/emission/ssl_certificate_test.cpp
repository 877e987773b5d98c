// Certificate strategies of the security facade: the store lookup, the data every strategy
// reads from the same certificate, the load failures, hashes and the CNPJ check.
#include "ssl_testsupport.h"

#include "nfce/emission/ssl/fiscaldfessl.h"
#include "platform/core/paths.h"

#include <QDateTime>
#include <QDir>

using namespace corvane;
using namespace corvane::nfce;
using namespace ssltest;

namespace {

class CertificadoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The certificate material from the test support files is required; without it every test
        // here would fail later and less clearly.
        ASSERT_FALSE(pastaCertificados().isEmpty());
        ASSERT_TRUE(m_home.isValid());
        // The program folder with its certificate store and cfg.ini, as the shop has them.
        QDir(m_home.path()).mkpath("CFG");
        QDir(m_home.path()).mkpath("Certificados");
        // The store copies, found by serial number, live in Certificados under the program folder.
        for (const char *f : {"shop-chain.pfx", "san.pfx", "expired.pfx"})
            QFile::copy(arquivo(f), m_home.path() + "/Certificados/" + f);
        // Writes a [Certificado] section with Senha, as the shop's cfg.ini has it.
        escreverArquivo(m_home.path() + "/CFG/cfg.ini", "[Certificado]\nSenha=1234\n");
        // Must come after the folders and files exist, so that lookups through the program folder
        // find them.
        setProgramFolder(m_home.path());
    }
    void TearDown() override { setProgramFolder(QString()); }

    QTemporaryDir m_home;
};

// The expiry openssl reports for a certificate file, in local time.
QDateTime vencimento(const QString &pem)
{
    QByteArray out;
    // Asks openssl for the notAfter date in ISO form.
    executar(pastaCertificados(), "openssl", {"x509", "-in", pem, "-noout", "-enddate", "-dateopt", "iso_8601"}, &out);
    // notAfter=2036-01-01 12:00:00Z
    const QString text = QString::fromLatin1(out).trimmed().section('=', 1).remove('Z');
    // The trailing Z was removed, so the text is parsed without a zone.
    QDateTime utc = QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
    // Marks the parsed time as UTC, so the conversion below shifts it rather than treating it as
    // local time already.
    utc.setTimeSpec(Qt::UTC);
    // Local time, because CertDataVenc is compared both by value and by timeSpec LocalTime.
    return utc.toLocalTime();
}

QString impressaoDigital(const QString &pem)
{
    QByteArray out;
    executar(pastaCertificados(), "openssl", {"x509", "-in", pem, "-noout", "-fingerprint", "-sha1"}, &out);
    // Keeps the text after the equals sign and drops the colons, giving contiguous hex digits in
    // the form ThumbPrint is compared with.
    return QString::fromLatin1(out).trimmed().section('=', 1).remove(':');
}

// One way of loading the shop certificate: strategy, load method and the file to use.
struct Forma
{
    const char *nome;
    TSSLCryptLib lib;
    int como;   // 0 store serial, 1 DadosPFX, 2 ArquivoPFX
    const char *arquivo;
};

// Always sets the strategy and password, then exactly one source. Any como other than 0 or 1 is
// treated as a file path.
void configurar(TDFeSSL &ssl, const Forma &f, const QString &serial)
{
    ssl.SetSSLCryptLib(f.lib);
    ssl.SetSenha(kSenha);
    if (f.como == 0)
        ssl.SetNumeroSerie(serial);
    else if (f.como == 1)
        ssl.SetDadosPFX(lerArquivo(arquivo(f.arquivo)));
    else
        ssl.SetArquivoPFX(arquivo(f.arquivo));
}

} // namespace

TEST_F(CertificadoTest, EveryStrategyReadsTheSameDataFromTheShopCertificate)
{
    // Rows with como 0 load from the store by serial number, so their null file name is never
    // read.
    const Forma formas[] = {
        {"WinCrypt store", cryWinCrypt, 0, nullptr},
        {"Capicom store", cryCapicom, 0, nullptr},
        {"Capicom file (legacy RC2)", cryCapicom, 2, "shop-legacy.pfx"},
        {"WinCrypt data with chain", cryWinCrypt, 1, "shop-chain.pfx"},
        {"WinCrypt legacy RC2", cryWinCrypt, 1, "shop-legacy.pfx"},
        {"OpenSSL data", cryOpenSSL, 1, "shop.pfx"},
        {"OpenSSL file legacy", cryOpenSSL, 2, "shop-legacy.pfx"},
    };
    // The expected expiry is taken from the PEM of the same certificate, so no date is written
    // into the test.
    const QDateTime venc = vencimento(arquivo("shop.pem"));
    ASSERT_TRUE(venc.isValid());
    for (const Forma &f : formas) {
        SCOPED_TRACE(f.nome);
        TDFeSSL ssl;
        configurar(ssl, f, kSerialShop);
        // The first read triggers the load. A load failure is recorded and the row skipped, so the
        // remaining expectations do not throw uncaught.
        try {
            EXPECT_EQ(ssl.CertNumeroSerie(), kSerialShop);
        } catch (const EFiscalDFeException &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(ssl.CertificadoLido());
        EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
        EXPECT_EQ(ssl.CertRazaoSocial(), "LOJA DEMO LTDA");
        EXPECT_EQ(ssl.CertCertificadora(), "AC Teste Corvane");
        EXPECT_TRUE(ssl.CertSubjectName().startsWith("CN=LOJA DEMO LTDA:12345678000195")) << ssl.CertSubjectName().toStdString();
        EXPECT_EQ(ssl.CertDataVenc(), venc);
        // Checked apart from the value, since QDateTime equality compares instants and would
        // accept a UTC time.
        EXPECT_EQ(ssl.CertDataVenc().timeSpec(), Qt::LocalTime);
        EXPECT_EQ(ssl.CertTipo(), tpcA1);
        EXPECT_EQ(ssl.DadosCertificado()->ThumbPrint(), impressaoDigital(arquivo("shop.pem")));
        EXPECT_EQ(ssl.DadosCertificado()->DERBase64(), derBase64("shop.pem"));
    }
}

TEST_F(CertificadoTest, StoreFindsSerialWrittenAnyWayAndTheCnpjOfTheAlternativeName)
{
    // Each serial form must find the same certificate: mixed case, no leading zero, spaced bytes,
    // and with or without the 00 byte.
    struct Caso { const char *serial; const char *cnpj; const char *razao; };
    const Caso casos[] = {
        {"0A1B2C3D4E5F", "12345678000195", "LOJA DEMO LTDA"},
        {"a1b2c3d4e5f", "12345678000195", "LOJA DEMO LTDA"},
        {"00 0a 1b 2c 3d 4e 5f", "12345678000195", "LOJA DEMO LTDA"},
        // Serial with the high bit set: Windows writes it with its leading 00 byte.
        {"00C3D4E5F60718", "11222333000181", "OUTRA LOJA"},
        {"c3d4e5f60718", "11222333000181", "OUTRA LOJA"},
    };
    // Both store strategies share the serial normalisation being tested.
    for (TSSLCryptLib lib : {cryWinCrypt, cryCapicom}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.serial) + (lib == cryCapicom ? " capicom" : " wincrypt"));
            TDFeSSL ssl;
            ssl.SetSSLCryptLib(lib);
            ssl.SetNumeroSerie(c.serial);
            try {
                EXPECT_EQ(ssl.CertCNPJ(), c.cnpj);
                EXPECT_EQ(ssl.CertRazaoSocial(), c.razao);
            } catch (const EFiscalDFeException &e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
    // The same CNPJ through the PKCS#12-only strategy.
    TDFeSSL ssl;
    // This strategy loads only from PKCS#12 data or a file, so the certificate comes from san.pfx.
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSenha(kSenha);
    ssl.SetDadosPFX(lerArquivo(arquivo("san.pfx")));
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_EQ(ssl.CertNumeroSerie(), kSerialSan);
}

TEST_F(CertificadoTest, LoadFailuresGiveTheOperatorsMessages)
{
    struct Caso
    {
        const char *nome;
        TSSLCryptLib lib;
        // Applied after SetSSLCryptLib, so setters such as SetSenha act on the chosen strategy.
        std::function<void(TDFeSSL &)> setup;
        QString mensagem;
    };
    // A path inside the temporary home that is never created.
    const QString falta = m_home.path() + "/nao-existe.pfx";
    // The serial in the store messages comes back upper-cased, so the stored form is normalised
    // before the lookup reports it.
    const Caso casos[] = {
        {"store: unknown serial", cryWinCrypt, [](TDFeSSL &s) { s.SetNumeroSerie("ff01"); },
         QStringLiteral("Certificado \"FF01\" não encontrado!")},
        {"capicom: unknown serial", cryCapicom, [](TDFeSSL &s) { s.SetNumeroSerie("ff01"); },
         QStringLiteral("Certificado \"FF01\" não encontrado!")},
        {"nothing named", cryWinCrypt, [](TDFeSSL &) {},
         QStringLiteral("DadosPFX, ArquivoPFX ou NumeroSerie não especificados !")},
        {"wrong password", cryWinCrypt,
         [](TDFeSSL &s) { s.SetDadosPFX(lerArquivo(arquivo("shop.pfx"))); s.SetSenha("errada"); },
         QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada")},
        {"not a certificate", cryWinCrypt, [](TDFeSSL &s) { s.SetDadosPFX("lixo"); },
         QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos")},
        {"missing file", cryWinCrypt, [&](TDFeSSL &s) { s.SetArquivoPFX(falta); },
         QStringLiteral("Arquivo: %1 não encontrado").arg(falta)},
        {"capicom: data only", cryCapicom,
         [](TDFeSSL &s) { s.SetSenha(kSenha); s.SetDadosPFX(lerArquivo(arquivo("shop.pfx"))); },
         QStringLiteral("TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\nUtilize \"NumeroSerie\" ou \"ArquivoPFX\"")},
        {"openssl: wrong password", cryOpenSSL,
         [](TDFeSSL &s) { s.SetSenha("errada"); s.SetDadosPFX(lerArquivo(arquivo("shop.pfx"))); },
         QStringLiteral("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada")},
        {"openssl: serial", cryOpenSSL, [](TDFeSSL &s) { s.SetNumeroSerie(kSerialShop); },
         QStringLiteral("TDFeOpenSSL não suporta carga de Certificado pelo número de série.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"")},
        {"openssl: nothing", cryOpenSSL, [](TDFeSSL &) {},
         QStringLiteral("Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"")},
        {"openssl: missing file", cryOpenSSL, [&](TDFeSSL &s) { s.SetArquivoPFX(falta); },
         QStringLiteral("Arquivo: %1 não encontrado, e DadosPFX não informado").arg(falta)},
        {"no strategy", cryNone, [](TDFeSSL &s) { s.SetSenha(kSenha); },
         QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(c.lib);
        c.setup(ssl);
        // The no-strategy row is marked by a null QString, unlike every other row, which carries a
        // message.
        if (c.mensagem.isNull()) {
            // The base strategy reads nothing and refuses the operations it cannot do.
            EXPECT_TRUE(ssl.CertCNPJ().isEmpty());
            try {
                // CalcHash needs no loaded certificate to reach this refusal.
                ssl.CalcHash(QByteArray("x"), dgstSHA1);
                ADD_FAILURE() << "no exception";
            } catch (const EFiscalDFeException &e) {
                EXPECT_EQ(e.message(), "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
            }
            continue;
        }
        try {
            // CertDataVenc is used only to trigger the load, which must throw.
            ssl.CertDataVenc();
            ADD_FAILURE() << "no exception";
        } catch (const EFiscalDFeException &e) {
            EXPECT_EQ(e.message(), c.mensagem);
        }
        // A failed load must leave the certificate marked as not read.
        EXPECT_FALSE(ssl.CertificadoLido());
    }
}

TEST_F(CertificadoTest, ExpiredCertificateReportsItsPastExpiry)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryCapicom);
    // This serial belongs to the expired certificate copied into the store in SetUp.
    ssl.SetNumeroSerie("0B0C");
    EXPECT_EQ(ssl.CertDataVenc(), vencimento(arquivo("expired.pem")));
    EXPECT_LT(ssl.CertDataVenc(), QDateTime::currentDateTime());
}

TEST_F(CertificadoTest, IdentityAndPasswordChangesUnloadOnlyWhenTheyChange)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryWinCrypt);
    // Spaces and lower case are normalised to the stored form kSerialShop.
    ssl.SetNumeroSerie(" 0a1b 2c3d4e5f ");
    EXPECT_EQ(ssl.NumeroSerie(), kSerialShop);
    ssl.SetSenha(kSenha);
    EXPECT_EQ(ssl.Senha(), kSenha);
    ssl.CarregarCertificado();
    ASSERT_TRUE(ssl.CertificadoLido());
    // Setting the same serial or password again does not unload the certificate.
    ssl.SetNumeroSerie(kSerialShop);   // same stored form: nothing happens
    ssl.SetSenha(kSenha);
    EXPECT_TRUE(ssl.CertificadoLido());
    // A different password unloads the certificate, so the next use reloads with it.
    ssl.SetSenha("outra");
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.Senha(), "outra");
    ssl.CarregarCertificado();
    // Setting PFX data unloads the certificate and clears the serial, so only one source stays
    // set.
    ssl.SetDadosPFX(lerArquivo(arquivo("shop.pfx")));
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_TRUE(ssl.NumeroSerie().isEmpty());
}

TEST_F(CertificadoTest, CnpjOfTheDocumentMustBelongToTheCertificatesCompany)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryCapicom);
    ssl.SetNumeroSerie(kSerialShop);
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("12.345.678/0001-95"));
    // Same first eight digits as the certificate's CNPJ, so it passes.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("12345678000276"));   // another branch
    // Eleven digits: the check returns without comparing.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("123.456.789-09"));   // a CPF is not checked
    try {
        // A different company raises the mismatch message.
        ssl.ValidarCNPJCertificado("11222333000181");
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    }
    try {
        // Same first eight digits as the certificate, yet it fails with a different message prefix
        // than the mismatch above, so it is rejected before the company comparison.
        ssl.ValidarCNPJCertificado("12345678000199");
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_TRUE(e.message().startsWith("Erro CNPJ Documento: ")) << e.what();
    }
}

TEST_F(CertificadoTest, HashesAndSignaturesCompareExactly)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryCapicom);
    ssl.SetNumeroSerie(kSerialShop);
    EXPECT_EQ(ssl.CalcHash(QByteArray("abc"), dgstSHA1, outHexa), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ssl.CalcHash(QByteArray("abc"), dgstSHA1, outBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    // Binary output, used as the expected value for ValidarHash and for the keyless certificate
    // below.
    const QByteArray sha1 = ssl.CalcHash(QByteArray("abc"), dgstSHA1, outBinary);
    EXPECT_TRUE(ssl.ValidarHash(QByteArray("abc"), dgstSHA1, sha1));
    // A digest that merely occurs inside the expected bytes is no match.
    EXPECT_FALSE(ssl.ValidarHash(QByteArray("abc"), dgstSHA1, "xx" + sha1 + "yy"));
    // A truncated digest must not match either.
    EXPECT_FALSE(ssl.ValidarHash(QByteArray("abc"), dgstSHA1, sha1.left(19)));

    // The fourth argument asks for a signature, so a 256-byte signature returns instead of a
    // 32-byte digest.
    const QByteArray sig = ssl.CalcHash(QByteArray("abc"), dgstSHA256, outBinary, true);
    EXPECT_EQ(sig.size(), 256);
    EXPECT_TRUE(ssl.ValidarHash(QByteArray("abc"), dgstSHA256, sig, true));
    EXPECT_FALSE(ssl.ValidarHash(QByteArray("abd"), dgstSHA256, sig, true));
    // Independent check: openssl verifies the same signature with the certificate's key.
    const QString dir = m_home.path();
    escreverArquivo(dir + "/data", "abc");
    escreverArquivo(dir + "/sig", sig);
    QByteArray out;
    // Writes the certificate's public key to pub.pem for the verification below.
    executar(dir, "openssl", {"x509", "-in", arquivo("shop.pem"), "-pubkey", "-noout", "-out", dir + "/pub.pem"});
    // Exit code 0 means openssl accepted the signature over data.
    EXPECT_EQ(executar(dir, "openssl", {"dgst", "-sha256", "-verify", "pub.pem", "-signature", "sig", "data"}, &out), 0)
        << out.toStdString();

    try {
        // The Capicom strategy rejects this digest by name.
        ssl.CalcHash(QByteArray("abc"), dgstRMD160);
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), "Digest dgstRMD160 não suportado em TDFeCapicom");
    }
    // RFC 2202, test case 1.
    EXPECT_EQ(ssl.CalcHMAC("Hi There", QByteArray(20, char(0x0b)), dgstSHA1).toHex(),
              "b617318655057264e28bc0b6fb378c8ef146be00");
    // RFC 4231, test case 6: a key longer than the block is digested first.
    EXPECT_EQ(ssl.CalcHMAC("Test Using Larger Than Block-Size Key - Hash Key First", QByteArray(131, char(0xaa)),
                           dgstSHA256).toHex(),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");

    // A certificate of the store without its key reads and hashes, but cannot sign.
    QFile::copy(arquivo("shop.pem"), m_home.path() + "/Certificados/so-publico.pem");
    // Removing the PFX that carried the key leaves only the public PEM for this serial in the
    // store.
    QDir(m_home.path() + "/Certificados").remove("shop-chain.pfx");
    TDFeSSL publico;
    publico.SetSSLCryptLib(cryWinCrypt);
    publico.SetNumeroSerie(kSerialShop);
    EXPECT_EQ(publico.CertNumeroSerie(), kSerialShop);
    // Hashing without signing gives the same digest as the full certificate.
    EXPECT_EQ(publico.CalcHash(QByteArray("abc"), dgstSHA1, outBinary), sha1);
    try {
        // Signing needs the private key, which this copy lacks.
        publico.CalcHash(QByteArray("abc"), dgstSHA1, outBinary, true);
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), "Falha em obter Provedor de Criptografia do Certificado. Erro: 8009200B");
    }
}
