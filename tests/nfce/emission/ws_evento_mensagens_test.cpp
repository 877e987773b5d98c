// The event and voiding messages read back: the event-answer reader over a batch answer, a
// registered-event document and texts that are no answer; the event batch and the voiding
// request filled from their XML (with the signature written back) and their file names.
#include "nfce/emission/component/eventonfe.h"
#include "nfce/emission/webservices/msgconssitnfe.h"
#include "nfce/emission/webservices/msginutnfe.h"
#include "nfce/model/exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::nfce;

namespace {

const QString kChave = QStringLiteral("35240511222333000181650010000012341246813574");

// Two answered events: the first registered with three keys still pending, the second refused,
// naming its recipient by CPF and with a pending key of its own.
const char *kRespostaLote = R"(<retEnvEvento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><idLote>42</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento versao="1.00"><infEvento Id="ID135240000000001"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>35240511222333000181650010000012341246813574</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento><cOrgaoAutor>35</cOrgaoAutor><CNPJDest>11222333000181</CNPJDest><emailDest>loja@corvane.com.br</emailDest><dhRegEvento>2024-05-10T15:00:05-03:00</dhRegEvento><nProt>135240000000001</nProt><chNFePend>35240511222333000181650010000012351000000010</chNFePend><chNFePend>35240511222333000181650010000012361000000020</chNFePend><chNFePend>35240511222333000181650010000012371000000030</chNFePend></infEvento></retEvento><retEvento versao="1.00"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS</verAplic><cOrgao>35</cOrgao><cStat>573</cStat><xMotivo>Rejeicao: Duplicidade de Evento</xMotivo><chNFe>35240511222333000181650010000012381000000040</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><CPFDest>52998224725</CPFDest><dhRegEvento>2024-05-10T15:00:06-03:00</dhRegEvento><chNFePend>35240511222333000181650010000012391000000050</chNFePend></infEvento></retEvento></retEnvEvento>)";

// A registered EPEC of an NFC-e: the signed event (recipient without values, the note's total
// and ICMS beside it) and the authority's answer.
const char *kProcEpec = R"(<procEventoNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><evento versao="1.00"><infEvento Id="ID1101403524051122233300018165001000001234124681357401"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>35240511222333000181650010000012341246813574</chNFe><dhEvento>2024-05-10T14:59:00-03:00</dhEvento><tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao="1.00"><descEvento>EPEC</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>Corvane 1.0</verAplic><dhEmi>2024-05-10T14:58:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE><dest><UF>SP</UF><CPF>52998224725</CPF></dest><vNF>7.50</vNF><vICMS>1.35</vICMS></detEvento></infEvento><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><Reference URI="#ID1101403524051122233300018165001000001234124681357401"><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>YXNzaW5hdHVyYQ==</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate></X509Data></KeyInfo></Signature></evento><retEvento versao="1.00"><infEvento Id="ID135240000000009"><tpAmb>2</tpAmb><verAplic>SP_EPEC</verAplic><cOrgao>35</cOrgao><cStat>136</cStat><xMotivo>Evento registrado, mas nao vinculado a NF-e</xMotivo><chNFe>35240511222333000181650010000012341246813574</chNFe><tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2024-05-10T15:00:00-03:00</dhRegEvento><nProt>135240000000009</nProt></infEvento></retEvento></procEventoNFe>)";

// A voiding document: the signed request and the authority's answer.
const char *kProcInut = R"(<ProcInutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><inutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><infInut Id="ID35241122233300018165001000000010000000020"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust></infInut><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><Reference URI="#ID35241122233300018165001000000010000000020"><DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>YXNz</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2Vy</X509Certificate></X509Data></KeyInfo></Signature></inutNFe><retInutNFe versao="4.00"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>24</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin><dhRecbto>2024-05-10T15:10:00-03:00</dhRecbto><nProt>135240000077777</nProt></infInut></retInutNFe></ProcInutNFe>)";

bool ler(TRetEventoNFe &r, const QString &texto)
{
    r.Leitor().setArquivo(texto);
    return r.LerXml();
}

} // namespace

// The batch answer holds two retEvento items: the first registered with three pending keys, the
// second refused. The header fields come from retEnvEvento, and each item gets its own
// TRetInfEvento with its own fields and its own XML fragment.
TEST(RespostaEvento, ABatchAnswerGivesEachItemItsOwnElementRecipientAndPendingKeys)
{
    TRetEventoNFe r;
    // Every case after this depends on the read succeeding, so it is an ASSERT that stops the test
    // early instead of indexing an empty retEvento.
    ASSERT_TRUE(ler(r, QString::fromUtf8(kRespostaLote)));
    EXPECT_EQ(r.versao, QStringLiteral("1.00"));
    EXPECT_EQ(r.idLote, 42);
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.cStat, 128);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Lote de Evento Processado"));
    // One TRetInfEvento per retEvento element, in document order, so index 0 is the registered
    // item and index 1 the refused one.
    ASSERT_EQ(r.retEvento.size(), 2u);

    const TRetInfEvento &a = r.retEvento[0];
    EXPECT_EQ(a.Id, QStringLiteral("ID135240000000001"));
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.tpEvento, teCancelamento);
    EXPECT_EQ(a.cOrgaoAutor, 35);
    EXPECT_EQ(a.CNPJDest, QStringLiteral("11222333000181"));
    EXPECT_EQ(a.emailDest, QStringLiteral("loja@corvane.com.br"));
    EXPECT_EQ(a.nProt, QStringLiteral("135240000000001"));
    // The expected value carries no offset, so reading dhRegEvento must keep the clock time
    // written in the text, 15:00:05, rather than shift it by the -03:00 offset.
    EXPECT_EQ(a.dhRegEvento, QDateTime(QDate(2024, 5, 10), QTime(15, 0, 5)));
    // All three chNFePend elements of the first item are collected, in document order, and none of
    // the second item's pending key leaks in.
    EXPECT_EQ(a.chNFePend, (QStringList{QStringLiteral("35240511222333000181650010000012351000000010"),
                                        QStringLiteral("35240511222333000181650010000012361000000020"),
                                        QStringLiteral("35240511222333000181650010000012371000000030")}));
    // The item's element, not the whole retEvento nor the other item.
    EXPECT_TRUE(a.XML.startsWith(QStringLiteral("<infEvento Id=\"ID135240000000001\">"))) << a.XML.toStdString();
    // The fragment must close at the item's own infEvento, not at retEvento or retEnvEvento.
    EXPECT_TRUE(a.XML.endsWith(QStringLiteral("</infEvento>")));
    // 573 is only the second item's cStat, so its absence shows the first fragment stops before
    // the next item begins.
    EXPECT_FALSE(a.XML.contains(QStringLiteral("573")));

    const TRetInfEvento &b = r.retEvento[1];
    EXPECT_EQ(b.cStat, 573);
    // The second item gives CPFDest and no CNPJDest, and the reader stores the CPF in the same
    // CNPJDest field.
    EXPECT_EQ(b.CNPJDest, QStringLiteral("52998224725")); // the CPF, where no CNPJ is given
    EXPECT_EQ(b.chNFePend, QStringList{QStringLiteral("35240511222333000181650010000012391000000050")});
    // This number is the first item's nProt and Id digits, so the second fragment must not start
    // back at the first item.
    EXPECT_FALSE(b.XML.contains(QStringLiteral("135240000000001")));
}

// The procEventoNFe fills three parts: InfEvento and detEvento from the signed evento, signature
// from its Signature, and retEvento from the authority's answer.
TEST(RespostaEvento, ARegisteredEpecGivesTheEventItsDetailSignatureAndAnswer)
{
    TRetEventoNFe r;
    ASSERT_TRUE(ler(r, QString::fromUtf8(kProcEpec)));
    const TInfEvento &e = r.InfEvento;
    EXPECT_EQ(e.id, QStringLiteral("ID1101403524051122233300018165001000001234124681357401"));
    EXPECT_EQ(e.tpEvento, teEPECNFe);
    EXPECT_EQ(e.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(e.chNFe, kChave);
    EXPECT_EQ(e.versaoEvento, QStringLiteral("1.00"));
    const TDetEvento &d = e.detEvento;
    EXPECT_EQ(d.cOrgaoAutor, 35);
    EXPECT_EQ(d.tpAutor, taEmpresaEmitente);
    EXPECT_EQ(d.verAplic, QStringLiteral("Corvane 1.0"));
    EXPECT_EQ(d.dhEmi, QDateTime(QDate(2024, 5, 10), QTime(14, 58)));
    EXPECT_EQ(d.tpNF, tnSaida);
    EXPECT_EQ(d.IE, QStringLiteral("110042490114"));
    EXPECT_EQ(d.dest.UF, QStringLiteral("SP"));
    EXPECT_EQ(d.dest.CNPJCPF, QStringLiteral("52998224725"));
    // vNF and vICMS are decimals; toString(2) must give back the two places written in the text.
    EXPECT_EQ(d.vNF.toString(2), QStringLiteral("7.50"));
    EXPECT_EQ(d.vICMS.toString(2), QStringLiteral("1.35"));
    EXPECT_EQ(r.signature.URI, QStringLiteral("#ID1101403524051122233300018165001000001234124681357401"));
    EXPECT_EQ(r.signature.DigestValue, QStringLiteral("ZGlnZXN0"));
    EXPECT_EQ(r.signature.SignatureValue, QStringLiteral("YXNzaW5hdHVyYQ=="));
    EXPECT_EQ(r.signature.X509Certificate, QStringLiteral("Y2VydGlmaWNhZG8="));
    EXPECT_EQ(r.versao, QStringLiteral("1.00"));
    // A procEventoNFe has no idLote element, so the field stays 0.
    EXPECT_EQ(r.idLote, 0);
    // The single answer inside procEventoNFe is read as a one-item retEvento list.
    ASSERT_EQ(r.retEvento.size(), 1u);
    EXPECT_EQ(r.retEvento[0].cStat, 136);
    EXPECT_EQ(r.retEvento[0].nProt, QStringLiteral("135240000000009"));
}

// What is not an answer is refused and leaves the reader as it was; an event without its
// infEvento still gives its signature.
TEST(RespostaEvento, TextsThatAreNoAnswerAreRefused)
{
    // Empty text, plain text, an HTML error page and a well-formed answer of another service must
    // all return false.
    for (const char *texto : {"", "qualquer texto", "<html><body>502 Bad Gateway</body></html>",
                              "<retConsStatServ><cStat>107</cStat></retConsStatServ>"}) {
        SCOPED_TRACE(texto);
        TRetEventoNFe r;
        // Values are preset so the test can show that a refused read overwrites nothing.
        r.cStat = 7;
        r.xMotivo = QStringLiteral("antes");
        EXPECT_FALSE(ler(r, QString::fromUtf8(texto)));
        EXPECT_EQ(r.cStat, 7);
        EXPECT_EQ(r.xMotivo, QStringLiteral("antes"));
        EXPECT_TRUE(r.retEvento.empty());
    }
    TRetEventoNFe r;
    // An evento holding only a Signature is still accepted and fills the signature, even without
    // infEvento or an answer.
    EXPECT_TRUE(ler(r, QStringLiteral("<evento><Signature><SignedInfo><Reference URI=\"#ID1\"/></SignedInfo>"
                                      "<SignatureValue>c2ln</SignatureValue></Signature></evento>")));
    EXPECT_EQ(r.signature.URI, QStringLiteral("#ID1"));
    EXPECT_EQ(r.signature.SignatureValue, QStringLiteral("c2ln"));
}

// A registered event read into the batch keeps its answer and signature, and is written back
// with that signature after its infEvento.
TEST(EventoLido, TheBatchReadsARegisteredEventAndWritesItBackSigned)
{
    // The temporary folder and everything written into it are removed when the test ends.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("epec-procEventoNFe.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The raw bytes of the EPEC document are written as they are, so LerXML reads the same text
    // the reader tests parse.
    f.write(kProcEpec);
    f.close();

    TEventoNFe lote;
    // The batch number and version are set before reading; the document itself carries no idLote.
    lote.idLote = 3;
    lote.Versao = QStringLiteral("1.00");
    ASSERT_TRUE(lote.LerXML(arquivo));
    ASSERT_EQ(lote.Evento.Count(), 1);
    // Reading from a file puts the event, its answer (RetInfEvento) and its signature together in
    // one collection item.
    const TInfEventoCollectionItem &item = *lote.Evento.Items(0);
    EXPECT_EQ(item.InfEvento.tpEvento, teEPECNFe);
    EXPECT_EQ(item.InfEvento.cOrgao, 35);
    EXPECT_EQ(item.InfEvento.detEvento.vNF.toString(2), QStringLiteral("7.50"));
    EXPECT_EQ(item.RetInfEvento.cStat, 136);
    EXPECT_EQ(item.RetInfEvento.nProt, QStringLiteral("135240000000009"));
    EXPECT_EQ(item.signature.DigestValue, QStringLiteral("ZGlnZXN0"));

    // On failure the generator's alerts are printed joined by '|'.
    ASSERT_TRUE(lote.GerarXML()) << lote.Gerador().ListaDeAlertas.join(u'|').toStdString();
    const QString xml = lote.Gerador().ArquivoFormatoXML;
    const qsizetype fimInf = xml.indexOf(QStringLiteral("</infEvento>"));
    const qsizetype assinatura = xml.indexOf(QStringLiteral("<Signature"));
    // The Signature must come after the end of infEvento and before the end of evento, so it is
    // written inside evento, following infEvento.
    EXPECT_GT(assinatura, fimInf) << xml.toStdString();
    EXPECT_LT(assinatura, xml.indexOf(QStringLiteral("</evento>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<DigestValue>ZGlnZXN0</DigestValue>"))) << xml.toStdString();
    // The values read from detEvento are written back adjacent and in their original order, with
    // two decimal places.
    EXPECT_TRUE(xml.contains(QStringLiteral("<vNF>7.50</vNF><vICMS>1.35</vICMS>"))) << xml.toStdString();

    // A string that is no event makes the read fail, and the item loaded earlier is kept.
    EXPECT_FALSE(lote.LerXMLFromString(QStringLiteral("<nada/>")));
    EXPECT_EQ(lote.Evento.Count(), 1);
    // A missing file raises EFiscalDFeException instead of returning false.
    EXPECT_THROW(lote.LerXML(pasta.filePath(QStringLiteral("nao-existe.xml"))), EFiscalDFeException);
}

// Batch-numbered types take the idLote prefix, here "12-". EPEC and extension types take the chNFe
// of the first item instead.
TEST(EventoLido, FileNamesByEventType)
{
    TEventoNFe lote;
    lote.idLote = 12;
    // One item is added so the key-based names have a key to use.
    lote.Evento.New()->InfEvento.chNFe = kChave;
    const struct
    {
        TTpEvento tipo;
        QString nome;
    } casos[] = {
        {teCCe, QStringLiteral("12-cce.xml")},
        {teCancelamento, QStringLiteral("12-can-eve.xml")},
        {teCancSubst, QStringLiteral("12-can-eve.xml")},
        {teManifDestCiencia, QStringLiteral("12-man-des.xml")},
        {teManifDestOperNaoRealizada, QStringLiteral("12-man-des.xml")},
        {teEPECNFe, kChave + QStringLiteral("-ped-epec.xml")},
        {tePedProrrog2, kChave + QStringLiteral("-ped-prorr.xml")},
        {teCanPedProrrog1, kChave + QStringLiteral("-can-prorr.xml")},
    };
    // Several types share one name: both cancellations give can-eve, and both manifestations give
    // man-des.
    for (const auto &c : casos)
        EXPECT_EQ(lote.ObterNomeArquivo(c.tipo), c.nome);
    try {
        // teEncerramento has no file name, so the call must throw; ADD_FAILURE fails the test if
        // it returns.
        lote.ObterNomeArquivo(teEncerramento);
        ADD_FAILURE();
    } catch (const EFiscalDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Obter nome do arquivo de Evento não Implementado!"));
    }
}

// A ProcInutNFe fills three things in TinutNFe: the request fields from infInut, the signature
// from inutNFe, and RetInutNFe from retInutNFe.
TEST(InutilizacaoLida, AVoidingDocumentFillsTheRequestItsSignatureAndItsAnswer)
{
    TinutNFe inut;
    ASSERT_TRUE(inut.LerXMLFromString(QString::fromUtf8(kProcInut)));
    EXPECT_EQ(inut.ID(), QStringLiteral("ID35241122233300018165001000000010000000020"));
    // The file name is the Id without its "ID" prefix, followed by "-ped-inu.xml".
    EXPECT_EQ(inut.ObterNomeArquivo(), QStringLiteral("35241122233300018165001000000010000000020-ped-inu.xml"));
    EXPECT_EQ(inut.Versao, QStringLiteral("4.00"));
    EXPECT_EQ(inut.cUF, 35);
    EXPECT_EQ(inut.ano, 24);
    EXPECT_EQ(inut.modelo, 65);
    EXPECT_EQ(inut.nNFIni, 10);
    EXPECT_EQ(inut.nNFFin, 20);
    EXPECT_EQ(inut.xJust, QStringLiteral("Numeracao pulada por falha no sistema"));
    EXPECT_EQ(inut.signature().URI, QStringLiteral("#ID35241122233300018165001000000010000000020"));
    EXPECT_EQ(inut.signature().X509Certificate, QStringLiteral("Y2Vy"));
    EXPECT_EQ(inut.RetInutNFe().cStat, 102);
    EXPECT_EQ(inut.RetInutNFe().nProt, QStringLiteral("135240000077777"));
    // retInutNFe has no xJust element, yet the answer's xJust must equal the request's
    // justification.
    EXPECT_EQ(inut.RetInutNFe().xJust, QStringLiteral("Numeracao pulada por falha no sistema"));

    // Written again: the same Id and the signature after infInut.
    ASSERT_TRUE(inut.GerarXML()) << inut.Gerador().ListaDeAlertas.join(u'|').toStdString();
    const QString xml = inut.Gerador().ArquivoFormatoXML;
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"ID35241122233300018165001000000010000000020\"")));
    // The rewritten request must keep the Signature after infInut, as it was read.
    EXPECT_GT(xml.indexOf(QStringLiteral("<Signature")), xml.indexOf(QStringLiteral("</infInut>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<SignatureValue>YXNz</SignatureValue>")));

    TinutNFe nada;
    // A fresh TinutNFe refuses a status-service answer, returning false instead of throwing.
    EXPECT_FALSE(nada.LerXMLFromString(QStringLiteral("<retConsStatServ><cStat>107</cStat></retConsStatServ>")));
}
