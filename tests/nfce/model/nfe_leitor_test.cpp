// The note reader: byte-identical round trips, field-level reading, the layout's reading rules
// and the refusal of damaged notes.

#include "nfe_notas.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/nfe/nfer.h"
#include "nfce/model/nfe/nfew.h"

#include <functional>

#include <gtest/gtest.h>

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

namespace {

// Serialises the note with a TNFeW writer and returns the XML text its generator holds, so each
// test compares the writer's exact bytes.
QString Escrever(TNFe &nfe)
{
    TNFeW w(&nfe);
    w.GerarXml();
    return w.Gerador().ArquivoFormatoXML;
}

// Loads the text into a TNFeR's reader and parses it into the note passed in. A refused note is
// signalled by EFiscalDFeException propagating out of here.
void Ler(TNFe &nfe, const QString &xml)
{
    TNFeR r(&nfe);
    r.Leitor().setArquivo(xml);
    r.LerXml();
}

// Reads the text into a fresh note and returns the message of the EFiscalDFeException it raises,
// or an empty string when it reads without error. Callers that compare against a message therefore
// fail when nothing is thrown.
QString Erro(const QString &xml)
{
    TNFe nfe;
    try {
        Ler(nfe, xml);
    } catch (const EFiscalDFeException &e) {
        // Checked inside the catch, so each refusal also proves the reader left the item list
        // empty rather than half filled.
        EXPECT_EQ(nfe.Det.Count(), 0) << "a refused note leaves no items behind";
        return e.message();
    }
    return QString();
}

// One round-trip case: nome becomes the gtest name suffix through the name generator given to
// INSTANTIATE_TEST_SUITE_P, and montar fills an empty note.
struct CasoIda
{
    const char *nome;
    std::function<void(TNFe &)> montar;
};

class IdaEVolta : public ::testing::TestWithParam<CasoIda> {};

// Write, read into a separate note, write again. The test passes only if the second output is byte
// for byte the first, so any field the reader drops or reformats shows up as a difference.
TEST_P(IdaEVolta, WriteReadWriteGivesTheSameBytes)
{
    TNFe nfe;
    GetParam().montar(nfe);
    const QString primeira = Escrever(nfe);
    TNFe lida;
    ASSERT_NO_THROW(Ler(lida, primeira));
    EXPECT_EQ(Escrever(lida), primeira);
}

INSTANTIATE_TEST_SUITE_P(
    Notas, IdaEVolta,
    ::testing::Values(
        CasoIda{"NFCeNormalProduction", [](TNFe &n) { NotaNFCe(n, taProducao, false, true); }},
        CasoIda{"NFCeSimplesHomologation", [](TNFe &n) { NotaNFCe(n, taHomologacao, true, false); }},
        CasoIda{"NFe55", [](TNFe &n) { NotaNFe55(n); }},
        CasoIda{"NFCeSignedWithSupplementAndProtocol",
                [](TNFe &n) {
                    NotaNFCe(n, taProducao, true, true);
                    // The query is padded with 80 '7' characters, giving the supplement a long
                    // value that must come back intact.
                    n.infNFeSupl.qrCode = QStringLiteral("https://nfce.fazenda.sp.gov.br/qrcode?p=") + QString(80, u'7')
                                          + QStringLiteral("|2|1|1|abc");
                    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
                    n.signature.DigestValue = QStringLiteral("c2hhMQ==");
                    // The embedded line break must survive the read unchanged for the second write
                    // to match the first.
                    n.signature.SignatureValue = QStringLiteral("cnNh\nc2ln");
                    n.signature.X509Certificate = QStringLiteral("Y2VydA==");
                    n.procNFe.tpAmb = taProducao;
                    n.procNFe.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
                    n.procNFe.chNFe = QStringLiteral("35240511222333000181650010000012341246813574");
                    n.procNFe.dhRecbto = Momento();
                    n.procNFe.nProt = QStringLiteral("135240000012345");
                    n.procNFe.digVal = QStringLiteral("c2hhMQ==");
                    n.procNFe.cStat = 100;
                    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
                    n.procNFe.cMsg = 200;
                    // The accented letter and the ampersand must be escaped on write and restored
                    // on read for the bytes to match.
                    n.procNFe.xMsg = QStringLiteral("Rejeição & aviso");
                }},
        CasoIda{"NFCeOf60ItemsSignedWithProtocol",
                [](TNFe &n) {
                    // Far more elements than one group's table holds, and more groups per read
                    // than the reader keeps at once.
                    NotaNFCe(n, taProducao, false, true);
                    // A copy taken before growing, so the source items stay the original four
                    // while n gains items.
                    const TNFe modelo = n;
                    // Each pass appends one item, copying an item of the model. New() raises the
                    // count first, so the index is the new count modulo 4. For example, the first
                    // pass makes 5 items, copies model item 1 and numbers it 5. The next pass
                    // copies item 2 and numbers it 6, and so on up to 60.
                    while (n.Det.Count() < 60) {
                        TDetCollectionItem *det = n.Det.New();
                        det->Assign(*modelo.Det.Items(n.Det.Count() % 4));
                        det->Prod.nItem = n.Det.Count();
                    }
                    n.infNFeSupl.qrCode = QStringLiteral("https://nfce.fazenda.sp.gov.br/qrcode?p=1|2|1|1|abc");
                    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
                    n.signature.DigestValue = QStringLiteral("c2hhMQ==");
                    n.signature.SignatureValue = QStringLiteral("cnNh");
                    n.signature.X509Certificate = QStringLiteral("Y2VydA==");
                    n.procNFe.tpAmb = taProducao;
                    n.procNFe.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
                    n.procNFe.chNFe = QStringLiteral("35240511222333000181650010000012341246813574");
                    n.procNFe.dhRecbto = Momento();
                    n.procNFe.nProt = QStringLiteral("135240000012345");
                    n.procNFe.cStat = 100;
                    n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
                }},
        CasoIda{"NFeLayout310",
                [](TNFe &n) {
                    NotaNFe55(n);
                    // Same NFe as the default case but declared as layout 3.10, so the writer and
                    // reader take that layout's paths.
                    n.infNFe.setVersao(3.10);
                    // Before 4.00 the onward-ST form is written as ICMS60 and reads back as CST 60.
                    n.Det.Items(3)->Imposto.ICMS.CST = cst60;
                }},
        CasoIda{"NFeLayout200",
                [](TNFe &n) {
                    NotaNFe55(n);
                    // Layout 2.00 case. It also sets hSaiEnt, a time-only exit value, which this
                    // layout carries.
                    n.infNFe.setVersao(2.0);
                    n.Det.Items(3)->Imposto.ICMS.CST = cst60;
                    n.Ide.hSaiEnt = QDateTime(QDate(1899, 12, 30), QTime(16, 45, 0));
                }}),
    [](const ::testing::TestParamInfo<CasoIda> &info) { return std::string(info.param.nome); });

// --- field-level reading ---------------------------------------------------------------------

struct CasoCampo
{
    // One field check: ler turns the read note into text, and esperado is the UTF-8 text it must
    // equal.
    const char *nome;
    std::function<QString(const TNFe &)> ler;
    const char *esperado;
};

// All field checks share one note, built, written and read back once.
class CamposLidos : public ::testing::TestWithParam<CasoCampo>
{
public:
    static const TNFe &Nota()
    {
        // Function-local static: the note is filled, written and read on first use only, and every
        // parameterised case then inspects the same read result. The protocol gets its own number
        // and a receipt time 90 seconds after Momento().
        static const TNFe lida = [] {
            TNFe nfe;
            NotaNFe55(nfe);
            nfe.procNFe.nProt = QStringLiteral("135240000054321");
            nfe.procNFe.dhRecbto = Momento().addSecs(90);
            nfe.procNFe.cStat = 100;
            nfe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
            const QString xml = Escrever(nfe);
            TNFe resultado;
            Ler(resultado, xml);
            return resultado;
        }();
        return lida;
    }
};

TEST_P(CamposLidos, HoldsTheWrittenValue)
{
    // Both sides are QString, and esperado is decoded as UTF-8 so accented expectations compare
    // correctly.
    EXPECT_EQ(GetParam().ler(Nota()), QString::fromUtf8(GetParam().esperado));
}

QString Dec(const Decimal4 &d)
{
    // Prints with exactly four places, so 40.5 prints as "40.5000" and 12 as "12.0000".
    return d.toString(4);
}

INSTANTIATE_TEST_SUITE_P(
    NFe55, CamposLidos,
    ::testing::Values(
        CasoCampo{"Id", [](const TNFe &n) { return n.infNFe.ID.left(25); }, "NFe3524051122233300018155"},
        CasoCampo{"Version", [](const TNFe &n) { return n.infNFe.VersaoStr(); }, "versao=\"4.00\""},
        CasoCampo{"CodeAndDigit", [](const TNFe &n) {
                      // Prints cNF, then whether cDV equals the last character of the Id. The
                      // match prints as 1, giving "24681357/1".
                      return QStringLiteral("%1/%2").arg(n.Ide.cNF).arg(QString::number(n.Ide.cDV) == n.infNFe.ID.right(1));
                  }, "24681357/1"},
        CasoCampo{"EmissionIgnoresOffset",
                  [](const TNFe &n) { return n.Ide.dEmi.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); },
                  "2024-05-10 14:30:15"},
        CasoCampo{"Exit", [](const TNFe &n) { return n.Ide.dSaiEnt.toString(QStringLiteral("hh:mm")); }, "15:30"},
        CasoCampo{"Enums", [](const TNFe &n) {
                      // Five enum-to-text conversions concatenated, checked as one string.
                      return TpAmbToStr(n.Ide.tpAmb) + IdDestToStr(n.Ide.idDest) + IndPresToStr(n.Ide.indPres)
                             + TpImpToStr(n.Ide.tpImp) + CRTToStr(n.Emit.CRT);
                  }, "22313"},
        CasoCampo{"References", [](const TNFe &n) {
                      // Checks the reference count, the NF number of the second reference, and the
                      // ECF model and COO of the third. All three must have been read into the
                      // right reference kinds.
                      return QStringLiteral("%1 %2 %3 %4").arg(n.Ide.NFref.Count()).arg(n.Ide.NFref.Items(1)->RefNF.nNF)
                          .arg(ECFModRefToStr(n.Ide.NFref.Items(2)->RefECF.modelo), n.Ide.NFref.Items(2)->RefECF.nCOO);
                  }, "3 55 2D 004321"},
        CasoCampo{"IssuerNumberAndIE", [](const TNFe &n) { return n.Emit.EnderEmit.nro + u' ' + n.Emit.IE; },
                  "007 110042490114"},
        CasoCampo{"Consumer", [](const TNFe &n) {
                      // Both IE and xCpl must be read back into Dest, along with the indicator and
                      // the country code.
                      return n.Dest.CNPJCPF + u' ' + n.Dest.IE + u' ' + IndIEDestToStr(n.Dest.indIEDest) + u' '
                             + n.Dest.EnderDest.xCpl + u' ' + QString::number(n.Dest.EnderDest.cPais);
                  }, "04252011000110 86123456 1 GALPAO 3 1058"},
        CasoCampo{"Delivery", [](const TNFe &n) { return n.Entrega.xNome + u'/' + n.Entrega.nro; },
                  "DEPOSITO EXEMPLO/012"},
        CasoCampo{"ItemsNumbered", [](const TNFe &n) {
                      // Concatenates each item's nItem in list order. "12345" proves five items
                      // numbered 1 to 5 in sequence.
                      QString s;
                      for (const TDetCollectionItem &d : n.Det)
                          s += QString::number(d.Prod.nItem);
                      return s;
                  }, "12345"},
        CasoCampo{"QuantityAndUnitPrice", [](const TNFe &n) {
                      const TProd &p = n.Det.Items(2)->Prod;
                      // 'g' with 17 significant digits prints the double in full. The expected
                      // "5.899" therefore shows that vUnCom holds the double closest to its text.
                      return Dec(p.qCom) + u' ' + QString::number(p.vUnCom, 'g', 17);
                  }, "40.5000 5.899"},
        CasoCampo{"Batch", [](const TNFe &n) {
                      const TRastroCollectionItem &r = *n.Det.Items(0)->Prod.rastro.Items(0);
                      // Batch number, quantity and expiry date of the first batch of item 0. Only
                      // the date part of dVal is compared.
                      return r.nLote + u' ' + Dec(r.qLote) + u' ' + r.dVal.date().toString(Qt::ISODate);
                  }, "L2024-05 12.0000 2027-01-10"},
        CasoCampo{"ImportDeclaration", [](const TNFe &n) {
                      const TDICollectionItem &d = *n.Det.Items(1)->Prod.DI.Items(0);
                      // The import declaration of item 1 and the manufacturer code of its first
                      // addition, reached through two nested lists.
                      return d.xLocDesemb + u' ' + TpViaTranspToStr(d.tpViaTransp) + u' ' + Dec(d.vAFRMM) + u' '
                             + d.adi.Items(0)->cFabricante;
                  }, "PORTO DE SANTOS 1 12.5000 FAB-9"},
        CasoCampo{"FuelTotaliser", [](const TNFe &n) {
                      const TComb &c = n.Det.Items(2)->Prod.comb;
                      // Fuel data of item 2, including the nozzle number and the closing totaliser
                      // from the inner encerrante group.
                      return QString::number(c.cProdANP) + u' ' + c.UFcons + u' ' + QString::number(c.encerrante.nBico)
                             + u' ' + Dec(c.encerrante.vEncFin);
                  }, "320102001 SP 3 1040.5000"},
        CasoCampo{"IcmsSituations", [](const TNFe &n) {
                      QString s;
                      for (const TDetCollectionItem &d : n.Det)
                          s += CSTICMSToStr(d.Imposto.ICMS.CST) + u' ';
                      // Prints each item's ICMS situation followed by a space, then 1 if item 3
                      // was read as cstRep60 rather than plain 60.
                      return s + QString::number(n.Det.Items(3)->Imposto.ICMS.CST == cstRep60);
                  }, "10 90 70 60 51 1"},
        CasoCampo{"IcmsValues", [](const TNFe &n) {
                      const TICMS &i = n.Det.Items(0)->Imposto.ICMS;
                      // MVA and FCP-ST of item 0, the deferral percentage of item 4 and the
                      // exemption reason of item 2. The values come from different ICMS variants.
                      return Dec(i.pMVAST) + u' ' + Dec(i.vFCPST) + u' ' + Dec(n.Det.Items(4)->Imposto.ICMS.pDif) + u' '
                             + MotDesICMSToStr(n.Det.Items(2)->Imposto.ICMS.motDesICMS);
                  }, "29.0400 9.2900 33.3333 9"},
        CasoCampo{"OtherTaxes", [](const TNFe &n) {
                      const TImposto &a = n.Det.Items(0)->Imposto;
                      const TImposto &b = n.Det.Items(1)->Imposto;
                      // Mixes IPI, II, PIS, PIS-ST, COFINS-ST and the destination-state ICMS group
                      // across items 0 and 1. One wrong group placement changes the joined string.
                      return CSTIPIToStr(a.IPI.CST) + u' ' + a.IPI.cEnq + u' ' + CSTIPIToStr(b.IPI.CST) + u' '
                             + Dec(b.II.vII) + u' ' + Dec(a.PIS.vAliqProd) + u' ' + Dec(b.PISST.pPis) + u' '
                             + Dec(b.COFINSST.vCOFINS) + u' ' + Dec(a.ICMSUFDest.pICMSInterPart);
                  }, "50 999 53 20.0000 0.1234 0.6500 9.0000 100.0000"},
        CasoCampo{"Totals", [](const TNFe &n) {
                      const TICMSTot &t = n.Total.ICMSTot;
                      // Reads the total from ICMSTot and the withheld PIS from retTrib, two groups
                      // under the same total.
                      return Dec(t.vNF) + u' ' + Dec(t.vST) + u' ' + Dec(t.vICMSUFDest) + u' '
                             + Dec(n.Total.retTrib.vRetPIS);
                  }, "1273.8100 144.6100 28.8000 1.1000"},
        CasoCampo{"Transport", [](const TNFe &n) {
                      const TTransp &t = n.Transp;
                      // Transport: freight mode, carrier, vehicle, first trailer, and first volume
                      // with its second seal. This exercises nested lists inside the transport
                      // group.
                      return ModFreteToStr(t.modFrete) + u' ' + t.Transporta.CNPJCPF + u' ' + t.Transporta.IE + u' '
                             + t.veicTransp.placa + u' ' + t.Reboque.Items(0)->placa + u' '
                             + QString::number(t.Vol.Items(0)->qVol) + u' ' + Dec(t.Vol.Items(0)->pesoB) + u' '
                             + t.Vol.Items(0)->Lacres.Items(1)->nLacre;
                  }, "1 60701190000104 ISENTO ABC1D23 XYZ9A87 15 130.2500 LAC-002"},
        CasoCampo{"Billing", [](const TNFe &n) {
                      // The invoice number, the number of instalments, and the date and value of
                      // the second instalment.
                      return n.Cobr.Fat.nFat + u' ' + QString::number(n.Cobr.Dup.Count()) + u' '
                             + n.Cobr.Dup.Items(1)->dVenc.date().toString(Qt::ISODate) + u' '
                             + Dec(n.Cobr.Dup.Items(1)->vDup);
                  }, "FAT-1234 2 2024-07-10 636.9100"},
        CasoCampo{"Payment", [](const TNFe &n) {
                      // Payment count plus the indicator and type of the first payment.
                      return QString::number(n.pag.Count()) + u' ' + IndPagToStr(n.pag.Items(0)->indPag) + u' '
                             + TPagToStr(n.pag.Items(0)->tPag);
                  }, "1 1 15"},
        CasoCampo{"AdditionalInformation", [](const TNFe &n) {
                      // The expected text keeps "<urgente>" and "&" literal, so the reader must
                      // unescape entities in infCpl.
                      return n.InfAdic.infCpl + u'|' + n.InfAdic.obsCont.Items(0)->xCampo + u'|'
                             + n.InfAdic.obsFisco.Items(0)->xTexto + u'|'
                             + IndProcToStr(n.InfAdic.procRef.Items(0)->indProc) + u'|' + n.compra.xCont;
                  }, "Pedido PED-778 <urgente> & fragil|Vendedor|Especial 123|1|CONTRATO 9"},
        CasoCampo{"TechnicalResponsible", [](const TNFe &n) { return n.infRespTec.xContato + u' ' + n.infRespTec.fone; },
                  "Suporte Corvane 1133334444"},
        CasoCampo{"Protocol", [](const TNFe &n) {
                      // The receipt time is 90 seconds after Momento(). Since the expected time is
                      // 14:31:45, Momento() yields 14:30:15, the emission time the
                      // "EmissionIgnoresOffset" case also expects.
                      return n.procNFe.nProt + u' ' + QString::number(n.procNFe.cStat) + u' '
                             + n.procNFe.dhRecbto.toString(QStringLiteral("hh:mm:ss"));
                  }, "135240000054321 100 14:31:45"}),
    [](const ::testing::TestParamInfo<CasoCampo> &info) { return std::string(info.param.nome); });

// --- reading rules ---------------------------------------------------------------------------

TEST(NFeR, ItemNumbersComeFromThePositionAndLineBreaksDoNotMatter)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    const QString original = Escrever(nfe);
    QString xml = original;
    // Renumbers items 2, 3 and 4 as 3, 7 and 9. The order matters: turning 2 into 3 before 3 into
    // 7 would also rename the new 3 to 7.
    xml.replace(QStringLiteral("<det nItem=\"4\">"), QStringLiteral("<det nItem=\"9\">"));
    xml.replace(QStringLiteral("<det nItem=\"3\">"), QStringLiteral("<det nItem=\"7\">"));
    xml.replace(QStringLiteral("<det nItem=\"2\">"), QStringLiteral("<det nItem=\"3\">"));
    // Puts a line break and indentation between every pair of adjacent tags to show that
    // whitespace between elements is ignored.
    xml.replace(QStringLiteral("><"), QStringLiteral(">\r\n  <"));
    TNFe lida;
    Ler(lida, xml);
    // Asserted first, since the loop below indexes four items.
    ASSERT_EQ(lida.Det.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lida.Det.Items(i)->Prod.nItem, i + 1);
    // Writing back gives the untouched text, so the renumbering and the added whitespace leave no
    // trace in the tree.
    EXPECT_EQ(Escrever(lida), original);
}

// A field is the first element of its name inside the group, in the text's order, even when it
// stands inside an inner group before the group's own.
TEST(NFeR, AFieldIsTheFirstOfItsNameInsideTheGroup)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    QString xml = Escrever(nfe);
    // Guards that the edit below has a place to land.
    ASSERT_TRUE(xml.contains(QStringLiteral("</enderEmit><IE>")));
    // Places a decoy IE inside enderEmit, ahead of emit's own IE. The reader takes the first IE in
    // the group, so the test expects 999.
    xml.replace(QStringLiteral("</enderEmit><IE>"), QStringLiteral("<IE>999</IE></enderEmit><IE>"));
    TNFe lida;
    Ler(lida, xml);
    EXPECT_EQ(lida.Emit.IE, QStringLiteral("999"));
    // The rest of the issuer and the items still read normally despite the extra element.
    EXPECT_EQ(lida.Emit.xNome, nfe.Emit.xNome);
    EXPECT_EQ(lida.Det.Count(), 4);
}

// Names close to a field's (another letter case, a longer or shorter name, a prefix, the same
// name with attributes or empty) stand before the fields of an item: the fields read are the
// item's own, and the note is written again as it was.
TEST(NFeR, NamesLikeAFieldsAreNotTakenForIt)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    const QString original = Escrever(nfe);
    TNFe esperada;
    Ler(esperada, original);
    // The reference values come from reading the unaltered text, so each decoy run is compared
    // with a clean read.
    const TProd &esperado = esperada.Det.Items(1)->Prod;
    const QString item2 = QStringLiteral("<det nItem=\"2\"><prod>");
    // Without this guard a missing marker would leave the text unchanged, and every check below
    // would pass without testing anything.
    ASSERT_TRUE(original.contains(item2));
    for (const QString &chamariz :
         {QStringLiteral("<cprod>X</cprod><CPROD>X</CPROD><cProdX>X</cProdX><cPro>X</cPro>"),
          QStringLiteral("<ds:cProd>X</ds:cProd><n:xProd a=\"1\">X</n:xProd>"),
          QStringLiteral("<extra><uCo>X</uCo><uComm/></extra><qcom>9</qcom><vprod>9.99</vprod>"),
          QStringLiteral("<Cst>99</Cst><cst>99</cst><CSTT>99</CSTT>")}) {
        QString xml = original;
        // Decoys go right after item 2's prod opening tag, before the item's real cProd.
        xml.replace(item2, item2 + chamariz);
        TNFe lida;
        ASSERT_NO_THROW(Ler(lida, xml)) << chamariz.toStdString();
        const TProd &p = lida.Det.Items(1)->Prod;
        EXPECT_EQ(p.cProd, esperado.cProd) << chamariz.toStdString();
        EXPECT_EQ(p.xProd, esperado.xProd) << chamariz.toStdString();
        EXPECT_EQ(p.qCom, esperado.qCom) << chamariz.toStdString();
        EXPECT_EQ(p.uCom, esperado.uCom) << chamariz.toStdString();
        // Decoys are not kept, so the rewrite still matches the original bytes.
        EXPECT_EQ(Escrever(lida), original) << chamariz.toStdString();
    }
    // A field with attributes, or written as an empty element, is still the field.
    QString xml = original;
    // Gives item 2's real cProd an attribute.
    xml.replace(item2 + QStringLiteral("<cProd>"), item2 + QStringLiteral("<cProd a=\"x\">"));
    // Adds an empty xPed element to the end of item 2's prod.
    xml.replace(QStringLiteral("<indTot>1</indTot></prod><imposto><vTotTrib>2.10</vTotTrib><ICMS><ICMS20>"),
                QStringLiteral("<indTot>1</indTot><xPed/></prod><imposto><vTotTrib>2.10</vTotTrib><ICMS><ICMS20>"));
    TNFe lida;
    Ler(lida, xml);
    EXPECT_EQ(lida.Det.Items(1)->Prod.cProd, esperado.cProd);
    // The empty element reads as an empty field, and the rewrite shows it is not written out
    // again.
    EXPECT_TRUE(lida.Det.Items(1)->Prod.xPed.isEmpty());
    EXPECT_EQ(Escrever(lida), original);
}

TEST(NFeR, InnerIcmsGroupsGiveTheSpecialSituations)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    QString xml = Escrever(nfe);
    // Item 0's ICMS00 becomes an ICMSPart group with CST 90, and the next line renames its closing
    // tag to match.
    xml.replace(QStringLiteral("<ICMS00><orig>0</orig><CST>00</CST>"), QStringLiteral("<ICMSPart><orig>0</orig><CST>90</CST>"));
    xml.replace(QStringLiteral("</ICMS00>"), QStringLiteral("</ICMSPart>"));
    // Item 2's ICMS60 becomes ICMSST, which the assertions expect as cstRep60.
    xml.replace(QStringLiteral("<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"),
                QStringLiteral("<ICMSST><orig>0</orig><CST>60</CST></ICMSST>"));
    // Item 3's ICMS40 becomes a Simples group, which the assertions expect to give CST cst00 and
    // CSOSN csosn102.
    xml.replace(QStringLiteral("<ICMS40><orig>0</orig><CST>40</CST></ICMS40>"),
                QStringLiteral("<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"));
    TNFe lida;
    Ler(lida, xml);
    EXPECT_EQ(lida.Det.Items(0)->Imposto.ICMS.CST, cstPart90);
    EXPECT_EQ(lida.Det.Items(2)->Imposto.ICMS.CST, cstRep60);
    EXPECT_EQ(lida.Det.Items(3)->Imposto.ICMS.CST, cst00);
    EXPECT_EQ(lida.Det.Items(3)->Imposto.ICMS.CSOSN, csosn102);
}

TEST(NFeR, DecimalsAndIpiWithoutInnerGroup)
{
    TNFe nfe;
    NotaNFe55(nfe);
    QString xml = Escrever(nfe);
    // Item 0's quantity gets five places, and its unit price keeps ten.
    xml.replace(QStringLiteral("<qCom>12.0000</qCom><vUnCom>30.0000000000</vUnCom>"),
                QStringLiteral("<qCom>1.23456</qCom><vUnCom>12.3456789012</vUnCom>"));
    // Drops the inner IPINT group, leaving only cEnq. The assertion below still expects ipi53 for
    // item 1.
    xml.replace(QStringLiteral("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"),
                QStringLiteral("<IPI><cEnq>999</cEnq></IPI>"));
    // pMixGN is inserted before descANP, and item 2's fuel group must pick it up.
    xml.replace(QStringLiteral("<descANP>"), QStringLiteral("<pMixGN>1.5</pMixGN><descANP>"));
    TNFe lida;
    Ler(lida, xml);
    // The five-place quantity 1.23456 is held as 1.2346.
    EXPECT_EQ(lida.Det.Items(0)->Prod.qCom, D("1.2346"));
    EXPECT_DOUBLE_EQ(lida.Det.Items(0)->Prod.vUnCom, 12.3456789012);
    EXPECT_EQ(lida.Det.Items(1)->Imposto.IPI.CST, ipi53);
    EXPECT_EQ(lida.Det.Items(2)->Prod.comb.pMixGN, D("1.5"));
}

// A unit price is the double nearest to its text, the same as a locale-free reading of the text
// gives, whether it is a short plain amount or anything else; an unreadable one is 0.
TEST(NFeR, UnitPricesAreTheDoubleNearestTheText)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    const QString xml = Escrever(nfe);
    // Item 0's unit price as the writer prints it. Each case swaps only its text.
    const QString campo = QStringLiteral("<vUnCom>4.0000000000</vUnCom>");
    ASSERT_TRUE(xml.contains(campo));
    // Each text paired with the exact double expected. Malformed texts such as "12.3.4", "abc" and
    // "1 2" expect 0.0, while "1,25" expects 1.25.
    const struct
    {
        const char *texto;
        double esperado;
    } casos[] = {
        {"8.9900000000", 8.99},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.30000000000000004},
        {"123456789.012345", 123456789.012345},
        {"1234567890.123456", 1234567890.123456},
        {"9999999999.9999999999", 9999999999.9999999999},
        {"00012.50", 12.5},
        {"1,25", 1.25},
        {"+1.5", 1.5},
        {"-2.5", -2.5},
        {"7", 7.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"12.3.4", 0.0},
        {"abc", 0.0},
        {"1 2", 0.0},
    };
    // Exact equality, not EXPECT_DOUBLE_EQ, so the reader must land on the same nearest double as
    // the literal.
    for (const auto &caso : casos) {
        QString texto = xml;
        texto.replace(campo, QStringLiteral("<vUnCom>%1</vUnCom>").arg(QLatin1String(caso.texto)));
        TNFe lida;
        Ler(lida, texto);
        EXPECT_EQ(lida.Det.Items(0)->Prod.vUnCom, caso.esperado) << caso.texto;
    }
}

// An amount reads as the decimal type reads its text, whether the note's plain form or another
// (more places to round, a sign, a comma, no digits after the point, a long number, no number).
TEST(NFeR, AmountsReadAsTheDecimalTypeReadsThem)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    const QString xml = Escrever(nfe);
    // Item 0's quantity as written. Each text below replaces it.
    const QString campo = QStringLiteral("<qCom>2.5000</qCom>");
    ASSERT_TRUE(xml.contains(campo));
    // The texts include rounding at the fifth place (2.50005, 2.49994), signs, a comma, a missing
    // fraction, long integer parts, an exponent and non-numbers.
    for (const char *texto : {"2.5000", "2.5", "2.", "0002.5", "2,5", "2.50005", "2.49994", "-2.5", "+2.5", ".5",
                              "12345678901.1234", "123456789012.5", "2.5e1", "2.5.1", "x"}) {
        QString alterado = xml;
        alterado.replace(campo, QStringLiteral("<qCom>%1</qCom>").arg(QLatin1String(texto)));
        TNFe lida;
        Ler(lida, alterado);
        // The expected value is whatever Decimal4::fromString returns for the same text, or a
        // default Decimal4 when that parse fails. The reader must therefore agree with the type's
        // own parsing on every input.
        EXPECT_EQ(lida.Det.Items(0)->Prod.qCom, Decimal4::fromString(QString::fromLatin1(texto)).value_or(Decimal4()))
            << texto;
    }
}

TEST(NFeR, ConsumerDefaults)
{
    TNFe nfe;
    // This NFCe variant is expected to read back with the consumer marked inNaoContribuinte.
    NotaNFCe(nfe, taProducao, false, false);
    TNFe lida;
    Ler(lida, Escrever(nfe));
    EXPECT_EQ(lida.Dest.indIEDest, inNaoContribuinte);

    NotaNFe55(nfe);
    QString xml = Escrever(nfe);
    // Removes only the consumer's CEP. The country code and name must still read as 1058 and
    // BRASIL.
    xml.replace(QStringLiteral("</UF><CEP>20040002</CEP>"), QStringLiteral("</UF>"));
    Ler(lida, xml);
    EXPECT_EQ(lida.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(lida.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
}

TEST(NFeR, CodeZeroIsKeptAsZero)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    QString xml = Escrever(nfe);
    // Replaces the numeric code with eight zeros.
    xml.replace(QStringLiteral("<cNF>24681357</cNF>"), QStringLiteral("<cNF>00000000</cNF>"));
    TNFe lida;
    Ler(lida, xml);
    // A code of all zeros is held as -2, not 0.
    EXPECT_EQ(lida.Ide.cNF, -2);
    TNFeW w(&lida);
    w.GerarXml();
    // Both the rewritten key, at offset 35 for eight characters, and the cNF element carry the
    // eight zeros again.
    EXPECT_EQ(w.ChaveNFe().mid(35, 8), QStringLiteral("00000000"));
    EXPECT_TRUE(w.Gerador().ArquivoFormatoXML.contains(QStringLiteral("<cNF>00000000</cNF>")));
}

TEST(NFeR, MissingIdOrVersionRaises)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    const QString xml = Escrever(nfe);
    QString semId = xml;
    // Every occurrence of the Id value becomes the bare prefix, so the attribute the reader looks
    // for is no longer found.
    semId.replace(nfe.infNFe.ID, QStringLiteral("NFe"));
    EXPECT_EQ(Erro(semId), QStringLiteral("Não encontrei o atributo: Id"));
    QString semVersao = xml;
    // An unreadable version number is reported the same way as a missing one.
    semVersao.replace(QStringLiteral("versao=\"4.00\""), QStringLiteral("versao=\"quatro\""));
    EXPECT_EQ(Erro(semVersao), QStringLiteral("Não encontrei o atributo: versao"));
}

TEST(NFeR, SignatureSupplementAndProtocolAreFoundWhereverTheNoteSits)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, true, true);
    nfe.infNFeSupl.qrCode = QStringLiteral("https://nfce.fazenda.sp.gov.br/qrcode?p=") + QString(80, u'7');
    nfe.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    nfe.signature.DigestValue = QStringLiteral("c2hhMQ==");
    nfe.signature.SignatureValue = QStringLiteral("cnNhc2ln");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
    nfe.procNFe.nProt = QStringLiteral("135240000012345");
    nfe.procNFe.cStat = 100;
    const QString xml = Escrever(nfe);
    // The same envelope inside an outer element (as a batch or a SOAP body carries it).
    const qsizetype inicio = xml.indexOf(QStringLiteral("<nfeProc"));
    ASSERT_GE(inicio, 0);
    // Wraps the envelope in a lote element with an idLote child, keeping whatever text came before
    // nfeProc outside the wrapper.
    const QString envolto = xml.left(inicio) + QStringLiteral("<lote><idLote>1</idLote>") + xml.mid(inicio)
                            + QStringLiteral("</lote>");
    for (const QString &texto : {xml, envolto}) {
        TNFe lida;
        ASSERT_NO_THROW(Ler(lida, texto));
        // The signature reference is expected to be "#" plus the note's Id in both layouts.
        EXPECT_EQ(lida.signature.URI, QStringLiteral("#") + nfe.infNFe.ID);
        EXPECT_EQ(lida.signature.SignatureValue, QStringLiteral("cnNhc2ln"));
        EXPECT_EQ(lida.infNFeSupl.urlChave, nfe.infNFeSupl.urlChave);
        EXPECT_EQ(lida.procNFe.nProt, nfe.procNFe.nProt);
        EXPECT_EQ(lida.Det.Count(), 4);
    }
}

// --- damaged notes and fresh trees -----------------------------------------------------------

TEST(NFeR, DamagedNotesAreRefusedNeverReadWithFewerItems)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    const QString xml = Escrever(nfe);

    // Truncated anywhere inside the document: in the middle of an item, right after it, in the totals.
    for (const QString &corte : {QStringLiteral("<det nItem=\"3\">"), QStringLiteral("</det><total>"),
                                 QStringLiteral("<vNF>"), QStringLiteral("</NFe>")}) {
        // Keeps the text up to the cut marker plus its first three characters, so the document
        // ends inside a tag. For "</NFe>" it ends with "</N".
        const QString truncado = xml.left(xml.indexOf(corte) + 3);
        EXPECT_TRUE(Erro(truncado).startsWith(QStringLiteral("XML da NF-e incompleto ou malformado")))
            << corte.toStdString();
    }

    QString semFechamento = xml;
    // Deletes the six characters "</det>" that close item 2, so item 3 opens inside item 2.
    semFechamento.replace(semFechamento.indexOf(QStringLiteral("</det><det nItem=\"3\">")), 6, QString());
    EXPECT_TRUE(Erro(semFechamento).startsWith(QStringLiteral("XML da NF-e incompleto ou malformado")));

    const qsizetype a = xml.indexOf(QStringLiteral("<total>"));
    // Adding 8, the length of "</total>", makes the removal cover the whole total group.
    const qsizetype b = xml.indexOf(QStringLiteral("</total>")) + 8;
    QString semTotal = xml;
    semTotal.remove(a, b - a);
    EXPECT_EQ(Erro(semTotal), QStringLiteral("Não encontrei o grupo: total"));

    QString trocada = xml;
    // Renames every closing prod tag. Only a non-empty message is required, not a particular one.
    trocada.replace(QStringLiteral("</prod>"), QStringLiteral("</prd>"));
    EXPECT_FALSE(Erro(trocada).isEmpty());

    // An item number that is not a whole number is an error, not an item to skip.
    for (const QString &numero : {QStringLiteral("<det nItem=\"2a\">"), QStringLiteral("<det>")}) {
        QString itemRuim = xml;
        // Item 2 gets a number that is not whole, or loses the attribute altogether. Both must
        // refuse the note rather than skip the item.
        itemRuim.replace(QStringLiteral("<det nItem=\"2\">"), numero);
        EXPECT_TRUE(Erro(itemRuim).startsWith(QStringLiteral("XML da NF-e incompleto ou malformado")))
            << numero.toStdString();
    }
}

TEST(NFeR, EveryReadStartsFromAFreshTree)
{
    TNFe grande;
    NotaNFe55(grande);
    TNFe pequena;
    NotaNFCe(pequena, taProducao, true, false);
    const QString xmlPequena = Escrever(pequena);

    TNFe alvo;
    // A five-item note is read first, so the later read must clear lists and groups the small note
    // lacks.
    Ler(alvo, Escrever(grande));
    ASSERT_EQ(alvo.Det.Count(), 5);
    // A signature value set by hand, which the next read must also clear.
    alvo.signature.DigestValue = QStringLiteral("antiga");
    Ler(alvo, xmlPequena);
    EXPECT_EQ(alvo.Det.Count(), 4);
    EXPECT_TRUE(alvo.Dest.CNPJCPF.isEmpty());
    EXPECT_EQ(alvo.Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(alvo.Cobr.Dup.Count(), 0);
    EXPECT_EQ(alvo.Transp.Vol.Count(), 0);
    EXPECT_TRUE(alvo.Entrega.xLgr.isEmpty());
    EXPECT_TRUE(alvo.signature.DigestValue.isEmpty());
    EXPECT_TRUE(alvo.procNFe.nProt.isEmpty());
    // The second read leaves nothing from the first, so the rewrite equals the small note exactly.
    EXPECT_EQ(Escrever(alvo), xmlPequena);

    // A refused note leaves an empty tree, not the previous note.
    EXPECT_THROW(Ler(alvo, xmlPequena.left(xmlPequena.size() / 2)), EFiscalDFeException);
    EXPECT_EQ(alvo.Det.Count(), 0);
    EXPECT_TRUE(alvo.Emit.xNome.isEmpty());

    // The root's own entry point reads the same way.
    EXPECT_TRUE(alvo.SetXMLString(xmlPequena));
    EXPECT_EQ(alvo.Det.Count(), 4);
}

// One reader reading notes one after another: a note of many names it does not know (its name
// table grows) reads as the same note without them, and nothing of one note's names stays for the
// next.
TEST(NFeR, OneReaderReadsNotesOfManyNamesOneAfterAnother)
{
    TNFe grande;
    NotaNFe55(grande);
    const QString xml = Escrever(grande);
    QString estranhos;
    // Adds 300 unknown element names, each with an attribute whose value is the text "<b>", ahead
    // of ide.
    for (int i = 0; i < 300; ++i)
        estranhos += QStringLiteral("<extra%1 a=\"<b>\">x</extra%1>").arg(i);
    QString comEstranhos = xml;
    comEstranhos.replace(QStringLiteral("<ide>"), estranhos + QStringLiteral("<ide>"));
    // Confirms the insertion happened, so the run really reads the unknown names.
    ASSERT_NE(comEstranhos, xml);
    TNFe pequena;
    NotaNFCe(pequena, taProducao, true, false);
    const QString xmlPequena = Escrever(pequena);

    TNFe lida;
    // One TNFeR is kept across all four reads, unlike the helpers, which build a new reader each
    // time.
    TNFeR leitor(&lida);
    // Alternates the crowded text with the small note twice, so any leftover from an earlier read
    // shows up in a later one.
    for (const QString &texto : {comEstranhos, xmlPequena, comEstranhos, xmlPequena}) {
        leitor.Leitor().setArquivo(texto);
        ASSERT_TRUE(leitor.LerXml());
        // The crowded text must write back as the note without the unknown elements, and the small
        // note as itself.
        EXPECT_EQ(Escrever(lida), texto == xmlPequena ? xmlPequena : xml);
    }
}

} // namespace
