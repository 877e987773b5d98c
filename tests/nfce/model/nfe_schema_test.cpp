// Independent checks of the written notes: the official 4.00 schemas (xmllint) and a real XML
// signature made and verified by xmlsec1 with a throw-away certificate.

#include "nfe_notas.h"

#include "nfce/model/nfe/nfer.h"
#include "nfce/model/nfe/nfew.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

namespace {

// Outcome of one external run. codigo keeps -1 when the program did not finish in time, because
// executar then returns a default Saida. Any check against 0 therefore fails, and texto stays
// empty.
struct Saida
{
    int codigo = -1;
    QString texto;
};

// Runs a program with the temporary folder as its working directory, so relative names such as
// key.pem resolve there. Standard error is merged into the output, so a failure message shows both
// streams. It waits at most 60 seconds. On timeout the default Saida comes back with codigo -1.
Saida executar(const QString &programa, const QStringList &argumentos, const QString &pasta)
{
    QProcess p;
    p.setWorkingDirectory(pasta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Writes the text as UTF-8 and replaces any earlier content. The ASSERT_TRUE can only return from
// this void helper. The calling test keeps running after a failed open, and the later tool call
// then reports the missing file.
void gravar(const QString &caminho, const QString &texto)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
}

// Gives an empty string when the file cannot be opened. That is how a failed signing reaches the
// ASSERT_FALSE on the signed text in percorrer.
QString ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Folder of the official schema files, given at compile time as a string macro.
const QString kSchemas = QStringLiteral(CORVANE_SCHEMAS_DIR);
// Namespace-qualified element passed with --id-attr:Id. It lets xmlsec1 treat infNFe's Id
// attribute as an XML ID, so the Reference URI "#NFe…" can be found when signing and verifying.
const QString kIdAttr = QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe");

// Each test gets its own temporary folder holding a freshly made RSA key and self-signed
// certificate. The helpers below sign, verify and validate files inside that folder.
class NFeEsquema : public ::testing::Test
{
protected:
    // GTEST_SKIP in SetUp also skips the test body. The schema and tool checks run before anything
    // is generated. openssl writes key.pem and cert.pem by relative name into m_dir, and assinar
    // and verifica rely on exactly those names.
    void SetUp() override
    {
        if (!QFileInfo::exists(kSchemas + QStringLiteral("/nfe_v4.00.xsd")))
            GTEST_SKIP() << "schema folder absent: " << kSchemas.toStdString();
        for (const char *ferramenta : {"xmllint", "xmlsec1", "openssl"})
            if (QStandardPaths::findExecutable(QLatin1String(ferramenta)).isEmpty())
                GTEST_SKIP() << ferramenta << " not installed";
        ASSERT_TRUE(m_dir.isValid());
        // -nodes leaves the key unencrypted, so xmlsec1 can load it without a password.
        const Saida cert = executar(QStringLiteral("openssl"),
                                    {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                     QStringLiteral("key.pem"), QStringLiteral("-out"), QStringLiteral("cert.pem"),
                                     QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=MERCADO CORVANE LTDA:11222333000181")},
                                    m_dir.path());
        ASSERT_EQ(cert.codigo, 0) << cert.texto.toStdString();
    }

    QString caminho(const QString &nome) const { return m_dir.filePath(nome); }

    // Validates a file against a schema of the package; returns xmllint's output on failure.
    ::testing::AssertionResult valida(const QString &arquivo, const QString &esquema)
    {
        // The schema path is absolute. arquivo may be relative to m_dir. On failure, xmllint's
        // messages travel inside the AssertionResult into the EXPECT_TRUE report.
        const Saida s = executar(QStringLiteral("xmllint"),
                                 {QStringLiteral("--noout"), QStringLiteral("--schema"), kSchemas + u'/' + esquema,
                                  arquivo},
                                 m_dir.path());
        if (s.codigo == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << s.texto.toStdString();
    }

    // Signs the note (written with the writer's empty signature element) with xmlsec1.
    QString assinar(const QString &xml, const QString &nome)
    {
        // Writes nome.xml, and xmlsec1 fills the empty Signature template and writes
        // nome-assinada.xml. If signing fails, that file is absent and ler returns an empty
        // string.
        gravar(caminho(nome + QStringLiteral(".xml")), xml);
        const Saida s = executar(QStringLiteral("xmlsec1"),
                                 {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"),
                                  QStringLiteral("key.pem,cert.pem"), QStringLiteral("--id-attr:Id"), kIdAttr,
                                  QStringLiteral("--output"), nome + QStringLiteral("-assinada.xml"),
                                  nome + QStringLiteral(".xml")},
                                 m_dir.path());
        EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
        return ler(caminho(nome + QStringLiteral("-assinada.xml")));
    }

    ::testing::AssertionResult verifica(const QString &xml, const QString &nome)
    {
        // Stores the text under nome and verifies it against cert.pem as the trusted certificate.
        // Only exit code 0 counts as success, so a timeout (-1) fails too.
        gravar(caminho(nome), xml);
        const Saida s = executar(QStringLiteral("xmlsec1"),
                                 {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), QStringLiteral("cert.pem"),
                                  QStringLiteral("--id-attr:Id"), kIdAttr, nome},
                                 m_dir.path());
        if (s.codigo == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << s.texto.toStdString();
    }

    // The whole road of a note: written with the signature template, signed by xmlsec1, valid
    // for nfe_v4.00.xsd; read back and written again, the signature still verifies; with its
    // protocol it is a valid nfeProc.
    void percorrer(TNFe &nfe, const QString &nome)
    {
        // The first generation exists only to compute the access key. For model 65 the QR code
        // embeds that key, so infNFeSupl can be filled only afterwards. A second GerarXml then
        // writes the note including it.
        TNFeW escritor(&nfe);
        escritor.GerarXml(); // computes the key
        if (nfe.Ide.modelo == 65) {
            const QString chave = escritor.ChaveNFe();
            // The first parameter is the key. The third is 2 for homologation and 1 otherwise. The
            // trailing hexadecimal text is a fixed value, not computed from the note.
            nfe.infNFeSupl.qrCode =
                QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
                               "ConsultaQRCode.aspx?p=")
                + chave + QStringLiteral("|2|%1|1|0123456789abcdef0123456789abcdef01234567")
                              .arg(nfe.Ide.tpAmb == taHomologacao ? 2 : 1);
            nfe.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
        }
        // taSempre makes the writer emit the empty Signature element, which xmlsec1 needs as its
        // template. A true result means the generator raised no alerts.
        escritor.Opcoes.GerarTagAssinatura = taSempre;
        const bool semAlertas = escritor.GerarXml();
        EXPECT_TRUE(semAlertas) << escritor.Gerador().ListaDeAlertas.join(u'\n').toStdString();
        const QString modelo = escritor.Gerador().ArquivoFormatoXML;

        const QString assinada = assinar(modelo, nome);
        ASSERT_FALSE(assinada.isEmpty());
        EXPECT_TRUE(valida(caminho(nome + QStringLiteral("-assinada.xml")), QStringLiteral("nfe_v4.00.xsd")));

        TNFe lida;
        // The signed text is parsed into a separate TNFe, so everything rewritten below comes only
        // from what the reader recovered.
        TNFeR leitor(&lida);
        leitor.Leitor().setArquivo(assinada);
        ASSERT_NO_THROW(leitor.LerXml());
        EXPECT_FALSE(lida.signature.SignatureValue.isEmpty());
        TNFeW reescritor(&lida);
        reescritor.GerarXml();
        const QString reescrita = reescritor.Gerador().ArquivoFormatoXML;
        // The signed part comes out byte for byte as it was signed.
        const auto infNFe = [](const QString &xml) {
            const qsizetype a = xml.indexOf(QStringLiteral("<infNFe "));
            const qsizetype b = xml.indexOf(QStringLiteral("</infNFe>"));
            return xml.mid(a, b - a);
        };
        EXPECT_EQ(infNFe(reescrita), infNFe(modelo));
        EXPECT_TRUE(verifica(reescrita, nome + QStringLiteral("-reescrita.xml")));

        // Filling procNFe on lida changes what reescritor writes next. Its output is then expected
        // to validate as an nfeProc envelope while the embedded signature still verifies.
        lida.procNFe.tpAmb = lida.Ide.tpAmb;
        lida.procNFe.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
        // Drops the first three characters of the Id, so "NFe" followed by the 44-digit key
        // becomes just the key.
        lida.procNFe.chNFe = SoDigitosChave(lida.infNFe.ID);
        lida.procNFe.dhRecbto = Momento().addSecs(2);
        lida.procNFe.nProt = QStringLiteral("135240000012345");
        // digVal must equal the note's DigestValue, so it is copied from the signature that was
        // read back.
        lida.procNFe.digVal = lida.signature.DigestValue;
        lida.procNFe.cStat = 100;
        lida.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
        reescritor.GerarXml();
        gravar(caminho(nome + QStringLiteral("-proc.xml")), reescritor.Gerador().ArquivoFormatoXML);
        EXPECT_TRUE(valida(caminho(nome + QStringLiteral("-proc.xml")), QStringLiteral("procNFe_v4.00.xsd")));
        EXPECT_TRUE(verifica(reescritor.Gerador().ArquivoFormatoXML, nome + QStringLiteral("-proc-v.xml")));
    }

    // Strips the three-character prefix of an infNFe Id. It does not check what those characters
    // are.
    static QString SoDigitosChave(const QString &id) { return id.mid(3); }

    // Holds the key, certificate and every written file. It is removed together with the fixture.
    QTemporaryDir m_dir;
};

// An NFC-e with one item per ICMS situation that the sale can give an item, filled the way the
// sale fills it (own tax on the item's value, substitution fields at zero, the poverty fund when
// the product has a rate). CST 80 is left out: the 4.00 schema has no ICMS80 group.
void NotaTodasSituacoes(TNFe &nfe, bool simples)
{
    Emitente(nfe, simples ? crtSimplesNacional : crtRegimeNormal);
    nfe.Ide.modelo = 65;
    nfe.Ide.tpImp = tiNFCe;
    nfe.Ide.tpAmb = taHomologacao;
    nfe.Ide.indFinal = cfConsumidorFinal;
    nfe.Ide.indPres = pcPresencial;
    const TCSTIcms csts[] = {cst00, cst10, cst20, cst30, cst40, cst50, cst60, cst70, cst90};
    const TCSOSNIcms csosns[] = {csosn101, csosn102, csosn103, csosn201, csosn202,
                                 csosn203, csosn300, csosn400, csosn500, csosn900};
    // One item per list entry: 9 items for the normal regime and 10 for Simples Nacional.
    const int total = simples ? int(std::size(csosns)) : int(std::size(csts));
    for (int n = 0; n < total; ++n) {
        TDetCollectionItem *det = Item(nfe, "100", "ITEM", "2", 5.0, "10.00");
        TICMS &i = det->Imposto.ICMS;
        i.modBC = dbiValorOperacao;
        i.modBCST = dbisMargemValorAgregado;
        // Simples Nacional items carry only the CSOSN. continue skips the normal-regime amounts
        // below.
        if (simples) {
            i.CSOSN = csosns[n];
            continue;
        }
        i.CST = csts[n];
        // Own tax is 18% of 10.00, which is 1.80. The fund is 2% of the same base, which is 0.20.
        i.vBC = D("10.00");
        i.pICMS = D("18");
        i.vICMS = D("1.80");
        i.pFCP = D("2");
        i.vBCFCP = D("10.00");
        i.vFCP = D("0.20");
    }
    // fromRaw(total × Scale) is the integer total in Decimal4, so vProd is 10.00 per item: 9 ×
    // 10.00 = 90.00, or 10 × 10.00 = 100.00.
    nfe.Total.ICMSTot.vProd = D("10.00") * Decimal4::fromRaw(qint64(total) * Decimal4::Scale);
    nfe.Total.ICMSTot.vNF = nfe.Total.ICMSTot.vProd;
    nfe.Transp.modFrete = mfSemFrete;
    // One payment equal to vNF, so the payment group matches the note's total.
    TpagCollectionItem *dinheiro = nfe.pag.New();
    dinheiro->vPag = nfe.Total.ICMSTot.vNF;
}

} // namespace

TEST_F(NFeEsquema, NFCeEveryIcmsSituationOfTheSale)
{
    // Both regimes run in the same fixture and folder. The different names keep their files from
    // overwriting each other.
    for (const bool simples : {false, true}) {
        TNFe nfe;
        NotaTodasSituacoes(nfe, simples);
        percorrer(nfe, simples ? QStringLiteral("nfce-csosn") : QStringLiteral("nfce-cst"));
    }
}

TEST_F(NFeEsquema, NFCeNormalRegimeProductionWithCPF)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    percorrer(nfe, QStringLiteral("nfce-normal"));
}

TEST_F(NFeEsquema, NFCeSimplesNacionalHomologationWithoutConsumer)
{
    TNFe nfe;
    NotaNFCe(nfe, taHomologacao, true, false);
    percorrer(nfe, QStringLiteral("nfce-simples"));
}

TEST_F(NFeEsquema, NFCeSimplesNacionalHomologationWithCPF)
{
    TNFe nfe;
    NotaNFCe(nfe, taHomologacao, true, true);
    percorrer(nfe, QStringLiteral("nfce-simples-cpf"));
}

TEST_F(NFeEsquema, NFeModel55WithTransportBillingReferencesAndOtherTaxes)
{
    TNFe nfe;
    NotaNFe55(nfe);
    percorrer(nfe, QStringLiteral("nfe55"));
}
