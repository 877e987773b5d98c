// XML signature and schema validation through the security facade, checked with xmlsec1,
// xmllint and the official schema files.
#include "ssl_testsupport.h"

#include "nfce/emission/ssl/fiscaldfessl.h"

#include <QRegularExpression>

using namespace corvane;
using namespace corvane::nfce;
using namespace ssltest;

namespace {

// One signing set-up: the trace label, the XML signing library, the crypto library, and where the
// shop certificate comes from.
struct Assinante
{
    const char *nome;
    TSSLXmlSignLib xs;
    TSSLCryptLib cry;
    const char *pfx;   // loaded as file; nullptr = the shop's set-up (serial in the store)
};

// Every test loops over these four pairings. The two WinCrypt ones load the RC2-40 legacy file.
// The first has no file and finds the certificate by serial in the folder SetUp fills.
const Assinante kAssinantes[] = {
    {"MsXmlCapicom+Capicom (store, chain in file)", xsMsXmlCapicom, cryCapicom, nullptr},
    {"MsXml+WinCrypt (legacy file with chain)", xsMsXml, cryWinCrypt, "shop-legacy.pfx"},
    {"LibXml2+OpenSSL (file with chain)", xsLibXml2, cryOpenSSL, "shop-chain.pfx"},
    {"LibXml2+WinCrypt (legacy file)", xsLibXml2, cryWinCrypt, "shop-legacy.pfx"},
};

class AssinaturaTest : public ::testing::Test
{
protected:
    // Runs before each test with a fresh m_dir. Copying shop-chain.pfx into Certificados gives the
    // serial-based signer (pfx nullptr) the certificate whose serial is kSerialShop.
    void SetUp() override
    {
        ASSERT_FALSE(pastaCertificados().isEmpty());
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("Certificados");
        QFile::copy(arquivo("shop-chain.pfx"), m_dir.path() + "/Certificados/shop-chain.pfx");
    }

    // Both the folder with its password and the file password are always set. Then the signer gets
    // either the PFX file or the serial, never both.
    void configurar(TDFeSSL &ssl, const Assinante &a)
    {
        ssl.SetSSLCryptLib(a.cry);
        ssl.SetSSLXmlSignLib(a.xs);
        ssl.SetPastaCertificados(m_dir.path() + "/Certificados");
        ssl.SetSenhaCertificados(kSenha);
        ssl.SetSenha(kSenha);
        if (a.pfx)
            ssl.SetArquivoPFX(arquivo(a.pfx));
        else
            ssl.SetNumeroSerie(kSerialShop);
    }

    // Exit code of xmlsec1 --verify on the text, trusting only the test CA.
    int xmlsecVerify(const QString &xml, QByteArray *out = nullptr)
    {
        // signed.xml is overwritten on every call. The official-schema test runs xmllint on this
        // same file right after, so that check depends on this write.
        escreverArquivo(m_dir.path() + "/signed.xml", xml.toUtf8());
        // --id-attr:Id tells xmlsec1 that infNFe's Id attribute in the nfe namespace is an ID.
        // That lets Reference URI="#NFe…" resolve to the signed element.
        return executar(m_dir.path(), "xmlsec1",
                        {"--verify", "--trusted-pem", arquivo("ca.pem"), "--id-attr:Id",
                         "http://www.portalfiscal.inf.br/nfe:infNFe", "signed.xml"},
                        out);
    }

    // A per-test scratch folder holding Certificados, signed.xml, sig.xml and the entity and
    // schema files. It is removed when the fixture ends.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AssinaturaTest, EverySignerWritesWhatXmlsecAndTheSignatureSchemaAccept)
{
    // Three items, so the note contains "PRODUTO 2", which is changed below to make a tampered
    // copy.
    const QString nota = notaMinima(3);
    // The Base64 DER of the shop's own certificate, compared with the single X509Certificate the
    // signature carries.
    const QString der = derBase64("shop.pem");
    for (const Assinante &a : kAssinantes) {
        SCOPED_TRACE(a.nome);
        TDFeSSL ssl;
        configurar(ssl, a);
        QString assinado;
        try {
            assinado = ssl.Assinar(nota, "NFe", "infNFe");
        } catch (const EFiscalDFeException &e) {
            // A signer that throws is recorded and skipped, so the remaining signers are still
            // checked.
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_TRUE(assinado.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="));
        EXPECT_FALSE(assinado.contains('\n'));
        EXPECT_FALSE(assinado.contains('\r'));
        EXPECT_FALSE(assinado.contains("ds:"));
        EXPECT_TRUE(assinado.contains("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
        EXPECT_TRUE(assinado.endsWith("</Signature></NFe>"));
        EXPECT_TRUE(assinado.contains("<Reference URI=\"#NFe35240112345678000195650010000000011000000019\">"));
        EXPECT_TRUE(assinado.contains("xmldsig#rsa-sha1") && assinado.contains("xmldsig#sha1"));
        // The chain in the file never reaches the note: one certificate, the shop's.
        EXPECT_EQ(assinado.count("<X509Certificate>"), 1);
        EXPECT_TRUE(assinado.contains("<X509Certificate>" + der + "</X509Certificate>"));

        QByteArray out;
        EXPECT_EQ(xmlsecVerify(assinado, &out), 0) << out.toStdString();
        // The changed item lies inside infNFe, so its digest no longer matches and xmlsec1 must
        // reject it.
        QString alterado = assinado;
        alterado.replace("PRODUTO 2", "PRODUTO 3");
        EXPECT_NE(xmlsecVerify(alterado), 0);

        // Signature element on its own against the official signature schema.
        if (QFile::exists(CORVANE_SCHEMAS_DIR "/xmldsig-core-schema_v1.01.xsd")) {
            const int ini = assinado.indexOf("<Signature");
            // 12 is the length of "</Signature>", so the cut ends after the closing tag. For
            // example, with ini=100 and the closing tag at 500, the length is 500+12-100=412.
            const QString sig = assinado.mid(ini, assinado.lastIndexOf("</Signature>") + 12 - ini);
            escreverArquivo(m_dir.path() + "/sig.xml", sig.toUtf8());
            EXPECT_EQ(executar(m_dir.path(), "xmllint",
                               {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/xmldsig-core-schema_v1.01.xsd", "sig.xml"},
                               &out), 0) << out.toStdString();
        }

        // Every checker accepts every signer's note, and sees a changed byte.
        for (const Assinante &b : kAssinantes) {
            // Each checker is built and configured on its own, so verification never relies on the
            // signer's state.
            TDFeSSL verificador;
            configurar(verificador, b);
            QString msg;
            EXPECT_TRUE(verificador.VerificarAssinatura(assinado, msg, "infNFe")) << b.nome << ": " << msg.toStdString();
            EXPECT_FALSE(verificador.VerificarAssinatura(alterado, msg, "infNFe")) << b.nome;
            // A refused signature must always come with an explanation in msg.
            EXPECT_FALSE(msg.isEmpty()) << b.nome;
        }
    }
}

// A complete NFC-e signed by each signer is a valid note of the official schema package.
TEST_F(AssinaturaTest, ANoteSignedByEverySignerIsValidForTheOfficialSchema)
{
    // Skips rather than fails when the official schema package is not installed.
    if (!QFile::exists(CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd"))
        GTEST_SKIP() << "official schemas not available";
    QFile f(CORVANE_TEST_DATA_DIR "/ws/nfce_teste.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString nota = QString::fromUtf8(f.readAll());
    for (const Assinante &a : kAssinantes) {
        SCOPED_TRACE(a.nome);
        TDFeSSL ssl;
        configurar(ssl, a);
        // No try here: an exception from Assinar escapes and fails the test for this signer.
        const QString assinado = ssl.Assinar(nota, "NFe", "infNFe");
        QByteArray out;
        EXPECT_EQ(xmlsecVerify(assinado, &out), 0) << out.toStdString();
        // Validates the signed.xml that xmlsecVerify wrote on the line above, so the two calls
        // must stay in this order.
        EXPECT_EQ(executar(m_dir.path(), "xmllint",
                           {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", "signed.xml"}, &out),
                  0) << out.toStdString();
        QString msg;
        // The facade's own validator must agree with xmllint on the same signed text.
        EXPECT_TRUE(ssl.Validar(assinado, CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", msg)) << msg.toStdString();
    }
}

TEST_F(AssinaturaTest, SigningAgainReplacesTheSignatureAndTheNoteStillVerifies)
{
    for (const Assinante &a : kAssinantes) {
        SCOPED_TRACE(a.nome);
        TDFeSSL ssl;
        configurar(ssl, a);
        const QString primeiro = ssl.Assinar(notaMinima(2), "NFe", "infNFe");
        // Re-signs an already signed note. Exactly one Signature and one certificate show that the
        // old signature is replaced, not added to.
        const QString segundo = ssl.Assinar(primeiro, "NFe", "infNFe");
        EXPECT_EQ(segundo.count("<Signature xmlns"), 1);
        EXPECT_EQ(segundo.count("<X509Certificate>"), 1);
        QByteArray out;
        EXPECT_EQ(xmlsecVerify(segundo, &out), 0) << out.toStdString();
        // Without a declaration the result has none either.
        QString semDecl = notaMinima(1);
        // Drops everything before "<NFe", which is the XML declaration.
        semDecl.remove(0, semDecl.indexOf("<NFe"));
        // The trailing space in "<NFe " shows the result begins straight at the root element with
        // no declaration added.
        EXPECT_TRUE(ssl.Assinar(semDecl, "NFe", "infNFe").startsWith("<NFe "));
    }
}

TEST_F(AssinaturaTest, ADigestSettingOtherThanSha256Or512StillSignsWithSha1)
{
    for (const Assinante &a : kAssinantes) {
        SCOPED_TRACE(a.nome);
        TDFeSSL ssl;
        configurar(ssl, a);
        // MD5 is neither SHA-256 nor SHA-512, so the signature method must still be named rsa-sha1
        // and still verify.
        ssl.SetSSLDgst(dgstMD5);
        const QString assinado = ssl.Assinar(notaMinima(1), "NFe", "infNFe");
        EXPECT_TRUE(assinado.contains("xmldsig#rsa-sha1"));
        QByteArray out;
        EXPECT_EQ(xmlsecVerify(assinado, &out), 0) << out.toStdString();
    }
    // A signature that names RSA-SHA1 over a SHA-256 digest is refused by every checker.
    TDFeSSL ssl;
    configurar(ssl, kAssinantes[0]);
    ssl.SetSSLDgst(dgstSHA256);
    // The first signer signs with SHA-256. Only the method URI is then relabelled, so the named
    // algorithm and the actual one disagree.
    QString misto = ssl.Assinar(notaMinima(1), "NFe", "infNFe");
    misto.replace("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    for (const Assinante &b : kAssinantes) {
        TDFeSSL verificador;
        configurar(verificador, b);
        QString msg;
        EXPECT_FALSE(verificador.VerificarAssinatura(misto, msg, "infNFe")) << b.nome;
    }
}

TEST_F(AssinaturaTest, ExternalEntitiesAreNeverLoaded)
{
    const QString segredo = m_dir.path() + "/segredo.txt";
    escreverArquivo(segredo, "CONTEUDO-SECRETO");
    QString nota = notaMinima(1);
    nota.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + segredo + "\">]>");
    // Uses the entity in infCpl, the only place "Obrigado &amp; volte" appears.
    nota.replace("Obrigado &amp; volte", "&x;");
    for (const Assinante &a : kAssinantes) {
        SCOPED_TRACE(a.nome);
        TDFeSSL ssl;
        configurar(ssl, a);
        try {
            EXPECT_FALSE(ssl.Assinar(nota, "NFe", "infNFe").contains("CONTEUDO-SECRETO"));
        } catch (const EFiscalDFeException &) {
            // Refusing the document is as good.
        }
        QString msg;
        // The boolean result is ignored. Only whether the file's contents leak into msg matters
        // here.
        ssl.VerificarAssinatura(nota, msg, "infNFe");
        EXPECT_FALSE(msg.contains("CONTEUDO-SECRETO"));
    }
}

TEST_F(AssinaturaTest, SchemaValidationGivesTheValidatorsMessages)
{
    const QString schema = CORVANE_SCHEMAS_DIR "/consStatServ_v4.00.xsd";
    if (!QFile::exists(schema))
        GTEST_SKIP() << "official schemas not available";
    const QString valido = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                           "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    QString invalido = valido;
    // The same document with tpAmb set to 3. The test expects the schema to reject it and the
    // message to name tpAmb.
    invalido.replace("<tpAmb>2</tpAmb>", "<tpAmb>3</tpAmb>");
    // Truncated XML, so parsing fails before any schema check.
    const QString quebrado = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>";
    // An unclosed schema document, used to get the invalid-schema message rather than a validation
    // error.
    escreverArquivo(m_dir.path() + "/ruim.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><oops/>");

    for (TSSLXmlSignLib xs : {xsMsXmlCapicom, xsMsXml, xsLibXml2}) {
        SCOPED_TRACE(int(xs));
        TDFeSSL ssl;
        ssl.SetSSLXmlSignLib(xs);
        // Preset to a non-empty value, which shows that a successful Validar clears msg.
        QString msg = "x";
        EXPECT_TRUE(ssl.Validar(valido, schema, msg));
        EXPECT_TRUE(msg.isEmpty());
        EXPECT_FALSE(ssl.Validar(invalido, schema, msg));
        EXPECT_TRUE(msg.contains("tpAmb")) << msg.toStdString();
        EXPECT_FALSE(ssl.Validar(quebrado, schema, msg));
        // LibXml2 reports a parse failure in its own wording. The other two give a load error with
        // error code, line and position.
        if (xs == xsLibXml2)
            EXPECT_EQ(msg, "Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        else
            EXPECT_TRUE(QRegularExpression("^Não foi possível carregar o arquivo\\.\r\nErr: \\d+, Lin: 1, Pos: \\d+ - .+")
                            .match(msg).hasMatch()) << msg.toStdString();
        EXPECT_FALSE(ssl.Validar(valido, m_dir.path() + "/ruim.xsd", msg));
        EXPECT_TRUE(msg.startsWith("Erro: Schema inválido")) << msg.toStdString();
        // A missing schema file throws, unlike a malformed one, which only returns false.
        try {
            ssl.Validar(valido, m_dir.path() + "/falta.xsd", msg);
            ADD_FAILURE() << "no exception";
        } catch (const EFiscalDFeException &e) {
            EXPECT_EQ(e.message(), "Arquivo \r\n" + m_dir.path() + "/falta.xsd\r\nNão encontrado");
        }
    }
    // No sign library was chosen, so validation throws. Selecting xsXmlSec throws as well.
    TDFeSSL semEstrategia;
    QString msg;
    EXPECT_THROW(semEstrategia.Validar(valido, schema, msg), EFiscalDFeException);
    EXPECT_THROW(semEstrategia.SetSSLXmlSignLib(xsXmlSec), EFiscalDFeException);

    // xsXmlSec is refused: the value stays, the strategy refuses until a valid choice, and
    // choosing the previous value again brings a working signer back.
    TDFeSSL recusado;
    recusado.SetSSLXmlSignLib(xsLibXml2);
    try {
        recusado.SetSSLXmlSignLib(xsXmlSec);
        ADD_FAILURE() << "no exception";
    } catch (const EFiscalDFeException &e) {
        EXPECT_TRUE(e.message().startsWith("Suporte a \"xsXmlSec\" foi desativado por compilação"));
    }
    // The refused value does not change the reported setting.
    EXPECT_EQ(recusado.SSLXmlSignLib(), xsLibXml2);
    EXPECT_THROW(recusado.Validar(valido, schema, msg), EFiscalDFeException);
    // Setting the same valid value again restores a working signer.
    recusado.SetSSLXmlSignLib(xsLibXml2);
    EXPECT_TRUE(recusado.Validar(valido, schema, msg)) << msg.toStdString();
}

TEST_F(AssinaturaTest, CallbackBeforeSigningReplacesTheSignerOnlyWhenItChangesTheText)
{
    TDFeSSL ssl;
    configurar(ssl, kAssinantes[0]);
    // A hook that rewrites the text makes Assinar return that text unsigned.
    ssl.SetAntesDeAssinar([](QString &xml, const QString &, const QString &, const QString &, const QString &,
                             const QString &) { xml = "<pronto/>"; });
    EXPECT_EQ(ssl.Assinar(notaMinima(1), "NFe", "infNFe"), "<pronto/>");
    // A hook that leaves the text alone lets normal signing go ahead.
    ssl.SetAntesDeAssinar([](QString &, const QString &, const QString &, const QString &, const QString &,
                             const QString &) {});
    EXPECT_TRUE(ssl.Assinar(notaMinima(1), "NFe", "infNFe").contains("<SignatureValue>"));
}

// The signature element alone is the one Assinar's text holds, byte for byte (RSA-SHA1 signs the
// same content alike), for every signer that gives it; with a hook before signing, or from a
// signer that gives only whole texts, it is blank and the caller signs the whole text.
TEST_F(AssinaturaTest, TheSignatureElementAloneIsTheOneOfTheSignedText)
{
    const QString nota = notaMinima(3);
    for (const Assinante &a : kAssinantes) {
        SCOPED_TRACE(a.nome);
        TDFeSSL ssl;
        configurar(ssl, a);
        const QString assinado = ssl.Assinar(nota, "NFe", "infNFe");
        // Signs the same note again, this time returning only the Signature element.
        const QString elemento = ssl.AssinaturaDe(nota, "NFe", "infNFe");
        // LibXml2 signers give no standalone element, so an empty result is what is expected from
        // them.
        if (a.xs == xsLibXml2) {
            EXPECT_TRUE(elemento.isEmpty());
            continue;
        }
        const qsizetype ini = assinado.indexOf("<Signature ");
        ASSERT_GE(ini, 0);
        // 6 is the length of "</NFe>". The expected element therefore runs from "<Signature " up
        // to the root's closing tag.
        EXPECT_EQ(elemento.toStdString(), assinado.mid(ini, assinado.size() - 6 - ini).toStdString());
        // The note's own bytes with the element put before its end verify.
        QString montado = nota;
        // Places the element just before the last "</NFe>", where Assinar puts it, leaving the
        // note's other bytes unchanged.
        montado.insert(montado.lastIndexOf("</NFe>"), elemento);
        QByteArray out;
        EXPECT_EQ(xmlsecVerify(montado, &out), 0) << out.toStdString();
    }
    TDFeSSL comGancho;
    configurar(comGancho, kAssinantes[0]);
    // Any hook, even one that does nothing, makes AssinaturaDe return blank.
    comGancho.SetAntesDeAssinar([](QString &, const QString &, const QString &, const QString &, const QString &,
                                   const QString &) {});
    EXPECT_TRUE(comGancho.AssinaturaDe(nota, "NFe", "infNFe").isEmpty());
}
