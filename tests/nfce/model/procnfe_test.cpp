/*
 * Tests TSignature, which writes the xmldsig element from four values, and TProcNFe, which builds
 * the nfeProc envelope. The envelope is built from given note and protocol texts, from its own
 * protocol fields plus a note file, or from receipt and status answer files. The tests check exact
 * output, escaping and time offsets. They also check that a failure leaves no envelope but does
 * leave alerts. The last test signs a real note with xmlsec1, rebuilds the Signature element
 * through TLeitor, and checks the envelope with xmllint and xmlsec1. FusoGuardado keeps time-zone
 * changes from leaking out of a test.
 */
#include "nfce/model/datetime.h"
#include "nfce/model/leitor.h"
#include "nfce/model/procnfe.h"
#include "nfce/model/signature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::nfce;

namespace {

// 44-digit access key used as the note's Id suffix and as the chNFe the protocol must match.
const QString kKey = QStringLiteral("35240111222333000181650010000001231123456783");

// Returns -1 on timeout or when the program did not exit normally, and its exit code otherwise.
// output is filled only after a finished run, decoded in the local 8-bit encoding.
int run(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// False when the file cannot be opened or the write reports an error.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Gives an empty string for a file that cannot be opened.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps the global time-zone settings as they were.
class FusoGuardado
{
public:
    // The settings are copied before the detection mode changes. The destructor then restores
    // exactly the state the test found, even if an assertion leaves the test early.
    FusoGuardado()
    {
        m_saved.Assign(TimeZoneConfGlobal());
        TimeZoneConfGlobal().setModoDeteccao(tzPCN);
    }
    ~FusoGuardado() { TimeZoneConfGlobal().Assign(m_saved); }

private:
    TTimeZoneConf m_saved;
};

// The empty element is the full template with blank values and no alerts. Filled values appear
// verbatim.
TEST(Signature, WritesTheElementFromItsFourValues)
{
    TSignature s;
    ASSERT_TRUE(s.GerarXML());
    const QString empty = s.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(empty,
              QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                             "<Reference URI=\"\"><Transforms>"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
                             "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                             "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>"));

    s.URI = u'#' + QStringLiteral("NFe") + kKey;
    s.DigestValue = QStringLiteral("Ab+/cD==");
    s.SignatureValue = QStringLiteral("x  y+z=");
    // 1200 characters is over the permitted size. The test expects GerarXML to return false with
    // exactly one alert, yet still write the whole value.
    s.X509Certificate = QString(1200, u'Q');
    EXPECT_FALSE(s.GerarXML());
    const QString first = s.Gerador().ArquivoFormatoXML;
    EXPECT_TRUE(first.contains(QStringLiteral("<Reference URI=\"#NFe") + kKey + QStringLiteral("\">")));
    EXPECT_TRUE(first.contains(QStringLiteral("<DigestValue>Ab+/cD==</DigestValue>")));
    EXPECT_TRUE(first.contains(QStringLiteral("<SignatureValue>x  y+z=</SignatureValue>")));
    EXPECT_TRUE(first.contains(u'>' + QString(1200, u'Q') + u'<'));
    ASSERT_EQ(s.Gerador().ListaDeAlertas.size(), 1);
    EXPECT_TRUE(s.Gerador().ListaDeAlertas[0].contains(QStringLiteral("Tamanho maior que o máximo permitido")));
    // Regenerating gives the same text, but the alert count rises to 2. Output is replaced on each
    // call, while ListaDeAlertas keeps earlier alerts.
    s.GerarXML();
    EXPECT_EQ(s.Gerador().ArquivoFormatoXML, first);
    EXPECT_EQ(s.Gerador().ListaDeAlertas.size(), 2);

    // Indented, the element ends at the level it started from, DigestValue one deeper than
    // DigestMethod.
    TSignature indented;
    indented.Gerador().Opcoes.IdentarXML = true;
    indented.GerarXML();
    // Indented output separates lines with CRLF. indentOf measures leading whitespace of the first
    // line starting with the given text, or -1 if there is none.
    const QStringList lines = indented.Gerador().ArquivoFormatoXML.split(QStringLiteral("\r\n"));
    auto indentOf = [&lines](const QString &start) {
        for (const QString &line : lines)
            if (line.trimmed().startsWith(start))
                return int(line.size() - line.trimmed().size());
        return -1;
    };
    EXPECT_EQ(indentOf(QStringLiteral("<DigestValue")), indentOf(QStringLiteral("<DigestMethod")) + 3);
    EXPECT_EQ(indentOf(QStringLiteral("</Signature")), indentOf(QStringLiteral("<Signature")));
    // A level of 0 after writing shows every opening step of the indentation was matched by a
    // closing one.
    EXPECT_EQ(indented.Gerador().Opcoes.NivelIdentacao(), 0);

    TSignature copy;
    // Assign copies the values. Clear empties all four, including the 1200-character certificate.
    copy.Assign(s);
    EXPECT_EQ(copy.URI, s.URI);
    EXPECT_EQ(copy.X509Certificate, s.X509Certificate);
    copy.Clear();
    EXPECT_TRUE(copy.URI.isEmpty() && copy.DigestValue.isEmpty() && copy.SignatureValue.isEmpty()
                && copy.X509Certificate.isEmpty());
}

// Text before and after the NFe element, including the XML declaration, tests that the envelope
// keeps only the slice from <NFe to </NFe>.
const QString kNoteXml = QStringLiteral("<?xml version=\"1.0\"?>junk<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                        "<infNFe Id=\"NFe%1\"/></NFe>trailing").arg(kKey);

// Both texts are given, so no file is read. The envelope holds its own declaration, then nfeProc
// with versao and the namespace, then the note and the protocol unchanged.
TEST(ProcNFe, EnvelopeOfGivenTexts)
{
    TProcNFe p;
    p.Versao = QStringLiteral("4.00");
    p.XML_NFe = kNoteXml;
    p.XML_prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt/></protNFe>");
    ASSERT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML,
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                             "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\"/></NFe>"
                             "<protNFe versao=\"4.00\"><infProt/></protNFe></nfeProc>").arg(kKey));

    // Only one of the two texts: nothing is built, the answer is false and nothing of the
    // previous envelope stays behind.
    p.XML_prot.clear();
    EXPECT_FALSE(p.GerarXML());
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.isEmpty());
    EXPECT_FALSE(p.Gerador().ListaDeAlertas.isEmpty());
    // A note text with no NFe element fails the same way, even with a protocol present.
    p.XML_prot = QStringLiteral("<protNFe/>");
    p.XML_NFe = QStringLiteral("<nota sem elemento NFe/>");
    EXPECT_FALSE(p.GerarXML());
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.isEmpty());
}

TEST(ProcNFe, ProtocolFromOwnFieldsIsEscapedAndCarriesTheOffset)
{
    // Time-zone detection is set to tzPCN for the test, so dhRecbto gets an offset.
    FusoGuardado zone;
    QTemporaryDir dir;
    const QString notePath = dir.filePath(QStringLiteral("nota.xml"));
    ASSERT_TRUE(writeFile(notePath, kNoteXml));

    TProcNFe p;
    p.PathNFe = notePath;
    p.Versao = QStringLiteral("4.00");
    p.tpAmb = taHomologacao;
    p.verAplic = QStringLiteral("SP_NFE_PL009_V4");
    // A zone-less receipt time, written with the offset the configured time-zone rules give for
    // that date.
    p.dhRecbto = QDateTime(QDate(2018, 1, 10), QTime(10, 11, 12));
    p.nProt = QStringLiteral("135240000000001");
    p.digVal = QStringLiteral("abc=");
    p.cStat = 100;
    p.xMotivo = QStringLiteral("Autorizado o uso da NF-e & <ok> \"sim\"");
    // The note comes from PathNFe. chNFe is taken from its Id, and infProt is built from p's
    // fields. Id gains the prefix "ID", so 135240000000001 becomes ID135240000000001. The &, <, >
    // and " in xMotivo are written as entities.
    ASSERT_TRUE(p.GerarXML()) << p.Gerador().ListaDeAlertas.join(u'\n').toStdString();
    EXPECT_EQ(p.chNFe, kKey); // taken from the note's Id
    EXPECT_EQ(p.XML_prot,
              QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"
                             "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>%1</chNFe>"
                             "<dhRecbto>2018-01-10T10:11:12-02:00</dhRecbto><nProt>135240000000001</nProt>"
                             "<digVal>abc=</digVal><cStat>100</cStat>"
                             "<xMotivo>Autorizado o uso da NF-e &amp; &lt;ok&gt; &quot;sim&quot;</xMotivo>"
                             "</infProt></protNFe>").arg(kKey));

    // Clearing both texts makes q rebuild the protocol from its fields. nProt "ID123" already has
    // the prefix and is used as the Id unchanged. With Versao 2.00, dhRecbto has no offset, and
    // cMsg and xMsg are written before the closing tags.
    TProcNFe q;
    q.Assign(p);
    q.XML_NFe.clear();
    q.XML_prot.clear();
    q.nProt = QStringLiteral("ID123");
    q.Versao = QStringLiteral("2.00");
    q.verAplic = QStringLiteral("SVRS201801");
    q.xMsg = QStringLiteral("Mensagem");
    q.cMsg = 7;
    ASSERT_TRUE(q.GerarXML());
    EXPECT_TRUE(q.XML_prot.contains(QStringLiteral("<infProt Id=\"ID123\">")));
    EXPECT_TRUE(q.XML_prot.contains(QStringLiteral("<dhRecbto>2018-01-10T10:11:12</dhRecbto>")));
    EXPECT_TRUE(q.XML_prot.contains(QStringLiteral("<cMsg>7</cMsg><xMsg>Mensagem</xMsg>")));
    q.XML_NFe.clear();
    q.XML_prot.clear();
    q.Versao = QStringLiteral("4.00");
    // Under 4.00 the plain "123" gets the prefix and becomes ID123 again.
    q.nProt = QStringLiteral("123");
    ASSERT_TRUE(q.GerarXML());
    EXPECT_TRUE(q.XML_prot.contains(QStringLiteral("<infProt Id=\"ID123\">")));
    // "SV..." applications take the state from the key (35: SP, summer time in January 2018).
    EXPECT_TRUE(q.XML_prot.contains(QStringLiteral("<dhRecbto>2018-01-10T10:11:12-02:00</dhRecbto>")));
}

TEST(ProcNFe, ProtocolFromAnswerFilesAndMissingFiles)
{
    QTemporaryDir dir;
    const QString notePath = dir.filePath(QStringLiteral("nota.xml"));
    ASSERT_TRUE(writeFile(notePath, kNoteXml));
    const QString other = QStringLiteral("35240111222333000181650010000001241123456780");
    // Builds one protocol entry with the given key and number, so the receipt can hold entries for
    // several notes.
    auto prot = [](const QString &key, const QString &nProt) {
        return QStringLiteral("<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe><nProt>%2</nProt>"
                              "<cStat>100</cStat></infProt></protNFe>").arg(key, nProt);
    };
    const QString receiptPath = dir.filePath(QStringLiteral("ret.xml"));
    ASSERT_TRUE(writeFile(receiptPath, QStringLiteral("<retConsReciNFe>") + prot(other, QStringLiteral("1"))
                                            + prot(other, QStringLiteral("2")) + prot(kKey, QStringLiteral("3"))
                                            + QStringLiteral("</retConsReciNFe>")));
    TProcNFe p;
    p.PathNFe = notePath;
    p.PathRetConsReciNFe = receiptPath;
    p.Versao = QStringLiteral("4.00");
    // Of the three entries only the third matches the note's key. Its nProt 3 is taken, and it is
    // copied verbatim as the envelope's last part.
    ASSERT_TRUE(p.GerarXML());
    EXPECT_TRUE(p.Gerador().ListaDeAlertas.isEmpty());
    EXPECT_EQ(p.nProt, QStringLiteral("3"));
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.endsWith(prot(kKey, QStringLiteral("3")) + QStringLiteral("</nfeProc>")));

    // A protocol number left from an earlier note never makes another note's entry acceptable.
    ASSERT_TRUE(writeFile(receiptPath, QStringLiteral("<ret>") + prot(other, QStringLiteral("9")) + QStringLiteral("</ret>")));
    // Both texts are cleared so the receipt is read again. Its only entry has another key, so the
    // leftover nProt "earlier" cannot stand in for a match and the build fails.
    p.XML_NFe.clear();
    p.XML_prot.clear();
    p.nProt = QStringLiteral("earlier");
    EXPECT_FALSE(p.GerarXML());
    EXPECT_TRUE(p.Gerador().ArquivoFormatoXML.isEmpty());
    EXPECT_TRUE(p.Gerador().ListaDeAlertas.join(u'\n').contains(QStringLiteral("Numero do protocolo")));

    // A status answer of a cancelled note takes nProt and dhRecbto from its infCanc part.
    const QString statusPath = dir.filePath(QStringLiteral("sit.xml"));
    ASSERT_TRUE(writeFile(statusPath,
        QStringLiteral("<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP1</verAplic><cStat>101</cStat>"
                       "<xMotivo>Cancelamento homologado</xMotivo><chNFe>%1</chNFe>"
                       "<protNFe><infProt><dhRecbto>2024-01-15T10:00:05-03:00</dhRecbto><nProt>111</nProt></infProt></protNFe>"
                       "<infCanc><dhRecbto>2024-01-15T10:20:00-03:00</dhRecbto><nProt>222</nProt></infCanc>"
                       "</retConsSitNFe>").arg(kKey)));
    TProcNFe s;
    s.PathNFe = notePath;
    s.PathRetConsSitNFe = statusPath;
    s.Versao = QStringLiteral("4.00");
    // Id, nProt and dhRecbto come from infCanc (222). tpAmb, verAplic, cStat, xMotivo and chNFe
    // come from the answer's root, and protNFe's own 111 is ignored.
    ASSERT_TRUE(s.GerarXML());
    EXPECT_EQ(s.XML_prot,
              QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID222\"><tpAmb>2</tpAmb><verAplic>SP1</verAplic>"
                             "<chNFe>%1</chNFe><dhRecbto>2024-01-15T10:20:00-03:00</dhRecbto><nProt>222</nProt>"
                             "<cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo>"
                             "</infProt></protNFe>").arg(kKey));

    // One row per missing input: the note path, a receipt path, a status path, or a note without
    // an Id and with neither answer path. Each row gives the alert text expected.
    struct Missing { const char *name; const char *note; const char *receipt; const char *status; const char *alert; };
    const Missing missing[] = {
        {"note", "absent.xml", nullptr, nullptr, "ID:XR04/NFE(NFE) - Arquivo não encontrado."},
        {"receipt", "nota.xml", "absent.xml", nullptr, "ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado."},
        {"status", "nota.xml", nullptr, "absent.xml", "ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."},
        {"no_source", "nota_sem_id.xml", nullptr, nullptr, "ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado."},
    };
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("nota_sem_id.xml")), QStringLiteral("<NFe xmlns=\"x\"></NFe>")));
    // A fresh TProcNFe per row, so no key or protocol from an earlier row can carry over.
    for (const Missing &m : missing) {
        TProcNFe e;
        e.PathNFe = dir.filePath(QString::fromLatin1(m.note));
        if (m.receipt)
            e.PathRetConsReciNFe = dir.filePath(QString::fromLatin1(m.receipt));
        if (m.status)
            e.PathRetConsSitNFe = dir.filePath(QString::fromLatin1(m.status));
        EXPECT_FALSE(e.GerarXML()) << m.name;
        EXPECT_TRUE(e.Gerador().ArquivoFormatoXML.isEmpty()) << m.name;
        EXPECT_TRUE(e.Gerador().ListaDeAlertas.join(u'\n').contains(QString::fromUtf8(m.alert)))
            << m.name << ": " << e.Gerador().ListaDeAlertas.join(u'\n').toStdString();
    }
}

// A small note signed here with a throw-away certificate; its envelope must validate against the
// official nfeProc schema and its signature must still verify inside the envelope.
TEST(ProcNFe, EnvelopeOfASignedNoteValidatesAgainstTheSchema)
{
    // Skips when the schema or any of the three tools is missing, before any file is made.
    const QString schemas = QStringLiteral(CORVANE_SCHEMAS_DIR);
    if (!QFile::exists(schemas + QStringLiteral("/procNFe_v4.00.xsd")))
        GTEST_SKIP() << "schema folder absent: " << schemas.toStdString();
    for (const char *tool : {"openssl", "xmlsec1", "xmllint"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " not installed";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QString out;
    // Key and certificate are written by absolute path, so run needs no working directory.
    ASSERT_EQ(run(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                              key, QStringLiteral("-out"), cert, QStringLiteral("-subj"),
                                              QStringLiteral("/CN=Corvane Teste"), QStringLiteral("-days"), QStringLiteral("2")},
                  &out), 0) << out.toStdString();
    const QString idAttr = QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe");
    const QString signedPath = dir.filePath(QStringLiteral("signed.xml"));
    ASSERT_EQ(run(QStringLiteral("xmlsec1"), {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), key + u',' + cert,
                                              QStringLiteral("--id-attr:Id"), idAttr, QStringLiteral("--output"), signedPath,
                                              QStringLiteral(CORVANE_TEST_DATA_DIR "/nfce_pequena.xml")},
                  &out), 0) << out.toStdString();

    // The signature element rebuilt from the values read back is the one xmlsec1 wrote.
    const QString signedXml = readFile(signedPath);
    TLeitor leitor;
    leitor.setArquivo(signedXml);
    // The reads below take the Reference URI and the three values from the Signature element
    // selected here.
    leitor.rExtrai(1, QStringLiteral("Signature"));
    TSignature signature;
    signature.URI = leitor.rAtributo(QStringLiteral("Reference URI=")).toString();
    signature.DigestValue = leitor.rCampo(tcEsp, QStringLiteral("DigestValue")).toString();
    signature.SignatureValue = leitor.rCampo(tcEsp, QStringLiteral("SignatureValue")).toString();
    signature.X509Certificate = leitor.rCampo(tcEsp, QStringLiteral("X509Certificate")).toString();
    EXPECT_EQ(signature.URI, QStringLiteral("#NFe") + kKey);
    signature.GerarXML();
    const qsizetype sigStart = signedXml.indexOf(QStringLiteral("<Signature"));
    // 12 is the length of "</Signature>", so the slice ends just after the closing tag.
    const qsizetype sigEnd = signedXml.indexOf(QStringLiteral("</Signature>")) + 12;
    QString original = signedXml.mid(sigStart, sigEnd - sigStart);
    // Self-closing tags are written in the generator's "/>" form, so only the values can differ.
    original.replace(QStringLiteral(" />"), QStringLiteral("/>"));
    QString rebuilt = signature.Gerador().ArquivoFormatoXML;
    // The reader trims the Base64 values; xmlsec1 wraps them with line breaks at both ends.
    original.remove(u'\n');
    rebuilt.remove(u'\n');
    EXPECT_EQ(rebuilt, original);

    // The envelope is built from the signed file and the envelope's own protocol fields. digVal is
    // copied from the note's DigestValue.
    TProcNFe proc;
    proc.PathNFe = signedPath;
    proc.Versao = QStringLiteral("4.00");
    proc.tpAmb = taHomologacao;
    proc.verAplic = QStringLiteral("SP_NFE_PL009_V4");
    proc.dhRecbto = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 3));
    proc.nProt = QStringLiteral("135240000012345");
    proc.digVal = signature.DigestValue;
    proc.cStat = 100;
    proc.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    ASSERT_TRUE(proc.GerarXML()) << proc.Gerador().ListaDeAlertas.join(u'\n').toStdString();
    const QString envelopePath = dir.filePath(QStringLiteral("proc.xml"));
    // Saved to disk so the external tools can read it.
    ASSERT_TRUE(proc.Gerador().SalvarArquivo(envelopePath));

    // Passes only if the envelope matches the nfeProc schema. The second check passes only if the
    // note was copied into it unchanged.
    EXPECT_EQ(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              schemas + QStringLiteral("/procNFe_v4.00.xsd"), envelopePath},
                  &out), 0) << out.toStdString();
    EXPECT_EQ(run(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), cert,
                                              QStringLiteral("--id-attr:Id"), idAttr, envelopePath},
                  &out), 0) << out.toStdString();
}

} // namespace
