// The note writer: ICMS groups by CST/CSOSN, alerts with their exact texts (values written
// unchanged), the frame rules (key, supplement, signature, dest, payments) and determinism.

#include "nfe_notas.h"

#include "nfce/model/chave.h"
#include "nfce/model/nfe/nfew.h"
#include "nfce/model/validation.h"

#include <QFile>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

namespace {

// A minimal one-item note of the given model whose ICMS group the test shapes.
void NotaUmItem(TNFe &nfe, int modelo, TCRT crt)
{
    // Fills the issuer and one item. indFinal follows the model: final consumer only for 65. The
    // production environment keeps names as given.
    Emitente(nfe, crt);
    nfe.Ide.modelo = modelo;
    nfe.Ide.tpAmb = taProducao;
    nfe.Ide.indFinal = modelo == 65 ? cfConsumidorFinal : cfNao;
    Item(nfe, "1", "ITEM", "1", 10.0, "10.00");
}

// Writes with the writer passed in, when options must be set on it first, or with a fresh local
// one. Returns the XML whether or not GerarXml raised alerts.
QString Escrever(TNFe &nfe, TNFeW *escritor = nullptr)
{
    TNFeW local(&nfe);
    TNFeW &w = escritor ? *escritor : local;
    w.GerarXml();
    return w.Gerador().ArquivoFormatoXML;
}

// Returns the text from the first abre through the first fecha after it, closing text included.
// Returns empty when either is missing, which is how the rows expecting no group compare against
// "".
QString Trecho(const QString &xml, const QString &abre, const QString &fecha)
{
    const qsizetype a = xml.indexOf(abre);
    if (a < 0)
        return QString();
    const qsizetype b = xml.indexOf(fecha, a);
    return b < 0 ? QString() : xml.mid(a, b - a + fecha.size());
}

// One row of the ICMS table: model, tax regime and layout version, a function that fills the
// item's ICMS and may set writer options, and the exact ICMS group expected.
struct CasoICMS
{
    const char *nome;
    int modelo;
    TCRT crt;
    double versao;
    std::function<void(TICMS &, TNFeW &)> preparar;
    const char *esperado; // the ICMS group as written; "" when none
};

class ICMSPorSituacao : public ::testing::TestWithParam<CasoICMS> {};

TEST_P(ICMSPorSituacao, WritesTheInnerGroupAndItsFields)
{
    const CasoICMS &caso = GetParam();
    TNFe nfe;
    NotaUmItem(nfe, caso.modelo, caso.crt);
    // The version is set after NotaUmItem so each row can pick its layout, which changes decimal
    // places such as those of pICMS.
    nfe.infNFe.setVersao(caso.versao);
    TNFeW w(&nfe);
    // preparar runs before writing and gets the same writer that Escrever uses, so any writer
    // option it sets takes effect.
    caso.preparar(nfe.Det.Items(0)->Imposto.ICMS, w);
    const QString xml = Escrever(nfe, &w);
    EXPECT_EQ(Trecho(xml, QStringLiteral("<ICMS>"), QStringLiteral("</ICMS>")), QString::fromUtf8(caso.esperado));
}

// The lambda at the end turns each row's nome into the test name.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ICMSPorSituacao,
    ::testing::Values(
        CasoICMS{"Cst00OwnFieldsNoFcp", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // Baseline CST 00 in layout 4.00: rates have four decimals and values two.
                     // pFCP and vFCP are absent while they are zero.
                     i.CST = cst00; i.modBC = dbiValorOperacao; i.vBC = D("10"); i.pICMS = D("18"); i.vICMS = D("1.8");
                 },
                 "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
                 "<vICMS>1.80</vICMS></ICMS00></ICMS>"},
        CasoICMS{"Cst00Layout300TwoDecimalRate", 65, crtRegimeNormal, 3.0,
                 [](TICMS &i, TNFeW &) {
                     // The same data in layout 3.00: only pICMS changes, to two decimals.
                     i.CST = cst00; i.modBC = dbiValorOperacao; i.vBC = D("10"); i.pICMS = D("18"); i.vICMS = D("1.8");
                 },
                 "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
                 "<vICMS>1.80</vICMS></ICMS00></ICMS>"},
        CasoICMS{"Cst00WithFcp", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // With FCP set, pFCP and vFCP follow vICMS. modBC is not set here and is
                     // written as its default, 0.
                     i.CST = cst00; i.vBC = D("10"); i.pICMS = D("18"); i.vICMS = D("1.8"); i.pFCP = D("2");
                     i.vFCP = D("0.2");
                 },
                 "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
                 "<vICMS>1.80</vICMS><pFCP>2.0000</pFCP><vFCP>0.20</vFCP></ICMS00></ICMS>"},
        CasoICMS{"Cst10LeavesSharingFieldsOut", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // Plain CST 10: pRedBC, UFST and pBCOp are set on the item but left out of
                     // ICMS10.
                     i.CST = cst10; i.modBC = dbiValorOperacao; i.vBC = D("10"); i.pICMS = D("12"); i.vICMS = D("1.2");
                     i.pRedBC = D("10"); i.UFST = QStringLiteral("RJ"); i.pBCOp = D("50");
                     i.modBCST = dbisMargemValorAgregado; i.vBCST = D("13"); i.pICMSST = D("20"); i.vICMSST = D("1.4");
                 },
                 "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>12.0000</pICMS>"
                 "<vICMS>1.20</vICMS><modBCST>4</modBCST><vBCST>13.00</vBCST><pICMSST>20.0000</pICMSST>"
                 "<vICMSST>1.40</vICMSST></ICMS10></ICMS>"},
        CasoICMS{"Part10WritesSharing", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // cstPart10 writes group ICMSPart with CST 10. It adds pRedBC after vBC, and
                     // pBCOp and UFST at the end.
                     i.CST = cstPart10; i.modBC = dbiValorOperacao; i.vBC = D("10"); i.pRedBC = D("10");
                     i.pICMS = D("12"); i.vICMS = D("1.2"); i.modBCST = dbisMargemValorAgregado; i.vBCST = D("13");
                     i.pICMSST = D("20"); i.vICMSST = D("1.4"); i.pBCOp = D("50"); i.UFST = QStringLiteral("RJ");
                 },
                 "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>10.00</vBC><pRedBC>10.00</pRedBC>"
                 "<pICMS>12.0000</pICMS><vICMS>1.20</vICMS><modBCST>4</modBCST><vBCST>13.00</vBCST>"
                 "<pICMSST>20.0000</pICMSST><vICMSST>1.40</vICMSST><pBCOp>50.0000</pBCOp><UFST>RJ</UFST>"
                 "</ICMSPart></ICMS>"},
        CasoICMS{"Cst20WithRelief", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // CST 20 writes vICMSDeson and motDesICMS after vICMS, with mdiOutros written
                     // as 9.
                     i.CST = cst20; i.modBC = dbiValorOperacao; i.pRedBC = D("20"); i.vBC = D("8"); i.pICMS = D("18");
                     i.vICMS = D("1.44"); i.vICMSDeson = D("0.36"); i.motDesICMS = mdiOutros;
                 },
                 "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>20.0000</pRedBC><vBC>8.00</vBC>"
                 "<pICMS>18.0000</pICMS><vICMS>1.44</vICMS><vICMSDeson>0.36</vICMSDeson><motDesICMS>9</motDesICMS>"
                 "</ICMS20></ICMS>"},
        CasoICMS{"Cst30StAndFcpSt", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // CST 30 has no own-ICMS fields, only ST ones, followed by the FCP-ST trio
                     // when it is set.
                     i.CST = cst30; i.modBCST = dbisMargemValorAgregado; i.pMVAST = D("40"); i.vBCST = D("14");
                     i.pICMSST = D("18"); i.vICMSST = D("2.52"); i.vBCFCPST = D("14"); i.pFCPST = D("2");
                     i.vFCPST = D("0.28");
                 },
                 "<ICMS><ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
                 "<vBCST>14.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>2.52</vICMSST><vBCFCPST>14.00</vBCFCPST>"
                 "<pFCPST>2.0000</pFCPST><vFCPST>0.28</vFCPST></ICMS30></ICMS>"},
        CasoICMS{"Cst40WithoutReliefOnlyCode", 65, crtRegimeNormal, 4.0, [](TICMS &i, TNFeW &) { i.CST = cst40; },
                 "<ICMS><ICMS40><orig>0</orig><CST>40</CST></ICMS40></ICMS>"},
        CasoICMS{"Cst41SharesGroup40", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cst41; i.orig = oeEstrangeiraImportacaoDireta; },
                 "<ICMS><ICMS40><orig>1</orig><CST>41</CST></ICMS40></ICMS>"},
        CasoICMS{"Cst51WithoutModBC", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // With modBC at dbiNenhum, modBC is omitted entirely, yet pRedBC and vICMS
                     // are written although they are zero. vICMSOp, pDif and vICMSDif come between
                     // them.
                     i.CST = cst51; i.modBC = dbiNenhum; i.pRedBC = D("0"); i.vBC = D("10"); i.pICMS = D("12");
                     i.vICMSOp = D("1.2"); i.pDif = D("100"); i.vICMSDif = D("1.2"); i.vICMS = D("0");
                 },
                 "<ICMS><ICMS51><orig>0</orig><CST>51</CST><pRedBC>0.0000</pRedBC><vBC>10.00</vBC>"
                 "<pICMS>12.0000</pICMS><vICMSOp>1.20</vICMSOp><pDif>100.0000</pDif><vICMSDif>1.20</vICMSDif>"
                 "<vICMS>0.00</vICMS></ICMS51></ICMS>"},
        CasoICMS{"Cst60InNFCeOnlyCode", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cst60; i.vBCSTRet = D("5"); },
                 "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>"},
        CasoICMS{"Cst60InNFeToNonFinalConsumer", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // In model 55, with indFinal cfNao from NotaUmItem, the retained-ST trio is
                     // written. In the NFC-e row before, vBCSTRet is dropped.
                     i.CST = cst60; i.vBCSTRet = D("5"); i.pST = D("18"); i.vICMSSTRet = D("0.9");
                 },
                 "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>5.00</vBCSTRet><pST>18.0000</pST>"
                 "<vICMSSTRet>0.90</vICMSSTRet></ICMS60></ICMS>"},
        CasoICMS{"Cst60ForcedSubstituteValue", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &w) {
                     // fgtSempre on the writer adds vICMSSubstituto, here 0.00, between pST and
                     // vICMSSTRet.
                     i.CST = cst60; i.vBCSTRet = D("5"); i.pST = D("18"); i.vICMSSTRet = D("0.9");
                     w.Opcoes.ForcarGerarTagRejeicao938 = fgtSempre;
                 },
                 "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>5.00</vBCSTRet><pST>18.0000</pST>"
                 "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.90</vICMSSTRet></ICMS60></ICMS>"},
        CasoICMS{"Cst60InNFCeWithEffectiveRate", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // In an NFC-e the effective-rate fields are written even though the
                     // retained-ST ones are not; a zero pRedBCEfet still appears.
                     i.CST = cst60; i.pRedBCEfet = D("0"); i.vBCEfet = D("10"); i.pICMSEfet = D("18");
                     i.vICMSEfet = D("1.8");
                 },
                 "<ICMS><ICMS60><orig>0</orig><CST>60</CST><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>10.00</vBCEfet>"
                 "<pICMSEfet>18.0000</pICMSEfet><vICMSEfet>1.80</vICMSEfet></ICMS60></ICMS>"},
        CasoICMS{"Cst70", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // CST 70 puts reduced own ICMS and ST together in one group.
                     i.CST = cst70; i.modBC = dbiValorOperacao; i.pRedBC = D("10"); i.vBC = D("9"); i.pICMS = D("12");
                     i.vICMS = D("1.08"); i.modBCST = dbisMargemValorAgregado; i.vBCST = D("12"); i.pICMSST = D("18");
                     i.vICMSST = D("1.08");
                 },
                 "<ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>9.00</vBC>"
                 "<pICMS>12.0000</pICMS><vICMS>1.08</vICMS><modBCST>4</modBCST><vBCST>12.00</vBCST>"
                 "<pICMSST>18.0000</pICMSST><vICMSST>1.08</vICMSST></ICMS70></ICMS>"},
        CasoICMS{"Cst90AllZeroOnlyCode", 55, crtRegimeNormal, 4.0, [](TICMS &i, TNFeW &) { i.CST = cst90; },
                 "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>"},
        CasoICMS{"Cst90LeavesSharingFieldsOut", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cst90; i.UFST = QStringLiteral("RJ"); },
                 "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>"},
        CasoICMS{"Cst90WithOwnAndSt", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // CST 90 writes both the own and the ST block when both are filled. In this
                     // group pMVAST is written with two decimals.
                     i.CST = cst90; i.modBC = dbiValorOperacao; i.vBC = D("10"); i.pICMS = D("4"); i.vICMS = D("0.4");
                     i.modBCST = dbisMargemValorAgregado; i.pMVAST = D("30"); i.vBCST = D("13"); i.pICMSST = D("18");
                     i.vICMSST = D("1.94");
                 },
                 "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>4.0000</pICMS>"
                 "<vICMS>0.40</vICMS><modBCST>4</modBCST><pMVAST>30.00</pMVAST><vBCST>13.00</vBCST>"
                 "<pICMSST>18.0000</pICMSST><vICMSST>1.94</vICMSST></ICMS90></ICMS>"},
        CasoICMS{"Part90SharingAlwaysWritten", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cstPart90; i.UFST = QStringLiteral("MG"); },
                 "<ICMS><ICMSPart><orig>0</orig><CST>90</CST><pBCOp>0.0000</pBCOp><UFST>MG</UFST></ICMSPart></ICMS>"},
        CasoICMS{"Rep41Onward", 55, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // cstRep41 writes group ICMSST with CST 41, holding the retained pair and the
                     // destination pair.
                     i.CST = cstRep41; i.vBCSTRet = D("5"); i.vICMSSTRet = D("0.9"); i.vBCSTDest = D("5");
                     i.vICMSSTDest = D("1");
                 },
                 "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>5.00</vBCSTRet><vICMSSTRet>0.90</vICMSSTRet>"
                 "<vBCSTDest>5.00</vBCSTDest><vICMSSTDest>1.00</vICMSSTDest></ICMSST></ICMS>"},
        CasoICMS{"Rep60Layout310NamedSixty", 55, crtRegimeNormal, 3.10,
                 [](TICMS &i, TNFeW &) { i.CST = cstRep60; },
                 "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
                 "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMS60></ICMS>"},
        CasoICMS{"Cst45HasNoGroupAndIsLeftOut", 65, crtRegimeNormal, 4.0, [](TICMS &i, TNFeW &) { i.CST = cst45; },
                 ""},
        // CST 80 and 81 get groups of their own, with the origin and the code only, and are the
        // only situations that do; values held by the item are not written.
        CasoICMS{"Cst80OnlyCode", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cst80; i.vBC = D("10"); i.vICMS = D("1.8"); },
                 "<ICMS><ICMS80><orig>0</orig><CST>80</CST></ICMS80></ICMS>"},
        CasoICMS{"Cst81OnlyCode", 55, crtRegimeNormal, 3.10, [](TICMS &i, TNFeW &) { i.CST = cst81; },
                 "<ICMS><ICMS81><orig>0</orig><CST>81</CST></ICMS81></ICMS>"},
        CasoICMS{"CstOtherStateHasNoGroup", 65, crtRegimeNormal, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cstICMSOutraUF; }, ""},
        CasoICMS{"CstSNHasNoGroup", 65, crtRegimeNormal, 4.0, [](TICMS &i, TNFeW &) { i.CST = cstICMSSN; }, ""},
        CasoICMS{"CstEmptyHasNoGroup", 65, crtRegimeNormal, 4.0, [](TICMS &i, TNFeW &) { i.CST = cstVazio; }, ""},
        CasoICMS{"Csosn101", 65, crtSimplesNacional, 4.0,
                 [](TICMS &i, TNFeW &) { i.CSOSN = csosn101; i.pCredSN = D("2.56"); i.vCredICMSSN = D("0.26"); },
                 "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5600</pCredSN>"
                 "<vCredICMSSN>0.26</vCredICMSSN></ICMSSN101></ICMS>"},
        CasoICMS{"Csosn102", 65, crtSimplesNacional, 4.0, [](TICMS &i, TNFeW &) { i.CSOSN = csosn102; },
                 "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        CasoICMS{"Csosn300KeepsItsOwnCode", 65, crtSimplesNacional, 4.0, [](TICMS &i, TNFeW &) { i.CSOSN = csosn300; },
                 "<ICMS><ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102></ICMS>"},
        CasoICMS{"Csosn400", 65, crtSimplesNacional, 4.0, [](TICMS &i, TNFeW &) { i.CSOSN = csosn400; },
                 "<ICMS><ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>"},
        CasoICMS{"Csosn201", 55, crtSimplesNacional, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // CSOSN 201 writes the ST fields and then the Simples credit pair.
                     i.CSOSN = csosn201; i.modBCST = dbisMargemValorAgregado; i.vBCST = D("13"); i.pICMSST = D("18");
                     i.vICMSST = D("0.54"); i.pCredSN = D("1"); i.vCredICMSSN = D("0.1");
                 },
                 "<ICMS><ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><vBCST>13.00</vBCST>"
                 "<pICMSST>18.0000</pICMSST><vICMSST>0.54</vICMSST><pCredSN>1.0000</pCredSN>"
                 "<vCredICMSSN>0.10</vCredICMSSN></ICMSSN201></ICMS>"},
        CasoICMS{"Csosn203", 55, crtSimplesNacional, 4.0,
                 [](TICMS &i, TNFeW &) {
                     // CSOSN 203 shares group ICMSSN202 but keeps its own code, 203, and writes no
                     // credit pair.
                     i.CSOSN = csosn203; i.modBCST = dbisMargemValorAgregado; i.vBCST = D("13"); i.pICMSST = D("18");
                     i.vICMSST = D("0.54");
                 },
                 "<ICMS><ICMSSN202><orig>0</orig><CSOSN>203</CSOSN><modBCST>4</modBCST><vBCST>13.00</vBCST>"
                 "<pICMSST>18.0000</pICMSST><vICMSST>0.54</vICMSST></ICMSSN202></ICMS>"},
        CasoICMS{"Csosn500InNFCe", 65, crtSimplesNacional, 4.0,
                 [](TICMS &i, TNFeW &) { i.CSOSN = csosn500; i.vBCSTRet = D("5"); },
                 "<ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500></ICMS>"},
        CasoICMS{"Csosn900OnlyCredit", 65, crtSimplesNacional, 4.0,
                 [](TICMS &i, TNFeW &) { i.CSOSN = csosn900; i.pCredSN = D("1.25"); i.vCredICMSSN = D("0.13"); },
                 "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><pCredSN>1.2500</pCredSN>"
                 "<vCredICMSSN>0.13</vCredICMSSN></ICMSSN900></ICMS>"},
        CasoICMS{"CsosnEmptyHasNoGroupAndIsLeftOut", 65, crtSimplesNacional, 4.0,
                 [](TICMS &i, TNFeW &) { i.CSOSN = csosnVazio; }, ""},
        CasoICMS{"ExcessRevenueIssuerUsesCst", 65, crtSimplesExcessoReceita, 4.0,
                 [](TICMS &i, TNFeW &) { i.CST = cst41; i.CSOSN = csosn102; },
                 "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"}),
    [](const ::testing::TestParamInfo<CasoICMS> &info) { return std::string(info.param.nome); });

// A CST with no group of its own is not skipped in silence: an N12 alert is raised and GerarXml
// returns false.
TEST(ICMSSemGrupo, RaisesAnAlertOnTheCode)
{
    TNFe nfe;
    NotaUmItem(nfe, 65, crtRegimeNormal);
    nfe.Det.Items(0)->Imposto.ICMS.CST = cst45;
    TNFeW w(&nfe);
    EXPECT_FALSE(w.GerarXml());
    EXPECT_TRUE(w.Gerador().ListaDeAlertas.join(u'\n').contains(
        QStringLiteral("ID:N12/CST(Tributação do ICMS) - Conteúdo inválido.")));
}

// --- alerts: exact texts, values written unchanged --------------------------------------------

struct CasoAlerta
{
    const char *nome;
    std::function<void(TNFe &)> preparar;
    const char *alerta;   // text the alert list must hold (one entry ends with it)
    const char *escrito;  // the value as written
};

class Alertas : public ::testing::TestWithParam<CasoAlerta> {};

TEST_P(Alertas, RaisesTheTextAndWritesTheValueUnchanged)
{
    const CasoAlerta &caso = GetParam();
    TNFe nfe;
    NotaUmItem(nfe, 55, crtRegimeNormal);
    caso.preparar(nfe);
    TNFeW w(&nfe);
    // Any alert makes GerarXml return false. The XML is still produced, and the checks below look
    // in it for the offending value.
    EXPECT_FALSE(w.GerarXml());
    const QStringList &alertas = w.Gerador().ListaDeAlertas;
    const QString esperado = QString::fromUtf8(caso.alerta);
    EXPECT_TRUE(std::any_of(alertas.begin(), alertas.end(),
                            [&](const QString &a) { return a.endsWith(esperado); }))
        << alertas.join(u'\n').toStdString();
    EXPECT_TRUE(w.Gerador().ArquivoFormatoXML.contains(QString::fromUtf8(caso.escrito)));
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Alertas,
    ::testing::Values(
        CasoAlerta{"InvalidStateCode", [](TNFe &n) { n.Ide.cUF = 99; n.Ide.cNF = 0; },
                   "ID:B02/cUF(Código IBGE do UF do Emitente) - Conteúdo inválido.", "<cUF>99</cUF>"},
        CasoAlerta{"InvalidCityCode", [](TNFe &n) { n.Ide.cMunFG = 3550301; },
                   "ID:B12/cMunFG(Código do Município de Ocorrência do Fato Gerador) - Conteúdo inválido.",
                   "<cMunFG>3550301</cMunFG>"},
        CasoAlerta{"RegistrationTooLong", [](TNFe &n) { n.Emit.IEST = QStringLiteral("123456789012345"); },
                   "ID:C18/IEST(Inscrição Estadual do Substituto Tributário) - Tamanho maior que o máximo "
                   "permitido [123456789012345].",
                   "<IEST>123456789012345</IEST>"},
        CasoAlerta{"MissingNatureOfOperation", [](TNFe &n) { n.Ide.natOp.clear(); },
                   "ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado.", "<natOp/>"},
        CasoAlerta{"InvalidIssuerCNPJ", [](TNFe &n) { n.Emit.CNPJCPF = QStringLiteral("11222333000182"); },
                   "ID:C02/CNPJ(CNPJ) - Conteúdo inválido.", "<CNPJ>11222333000182</CNPJ>"},
        CasoAlerta{"TooManyReferences",
                   [](TNFe &n) {
                       // 501 references, one past the limit of 500. All of them are still written.
                       for (int i = 0; i < 501; ++i)
                           n.Ide.NFref.New()->refNFe = QStringLiteral("1");
                   },
                   "ID:B12a/NFref(Quantidade de Documento Fiscal) - Número de ocorrências maior que o máximo "
                   "permitido - Máximo 500.",
                   "<refNFe>1</refNFe>"},
        CasoAlerta{"ReferencedPeriodInvalid",
                   [](TNFe &n) {
                       // AAMM "2413" has month 13. The other reference fields are filled in, so
                       // the period is what fails.
                       TNFrefCollectionItem *r = n.Ide.NFref.New();
                       r->RefNF.cUF = 35; r->RefNF.AAMM = QStringLiteral("2413"); r->RefNF.CNPJ = QStringLiteral("11222333000181");
                       r->RefNF.modelo = 1; r->RefNF.serie = 1; r->RefNF.nNF = 9;
                   },
                   "ID:B16/AAMM(Ano e Mês de emissão) - Periodo inválido.", "<AAMM>2413</AAMM>"},
        CasoAlerta{"ReferencedModelInvalid",
                   [](TNFe &n) {
                       // Model 4 is refused as a referenced model, yet it is written zero-padded
                       // as "04".
                       TNFrefCollectionItem *r = n.Ide.NFref.New();
                       r->RefNF.cUF = 35; r->RefNF.AAMM = QStringLiteral("2401"); r->RefNF.CNPJ = QStringLiteral("11222333000181");
                       r->RefNF.modelo = 4; r->RefNF.serie = 1; r->RefNF.nNF = 9;
                   },
                   "ID:B18/mod(Modelo do Documento Fiscal) - Modelo de documento inválido.", "<mod>04</mod>"},
        CasoAlerta{"PisSubstitutionBothForms",
                   [](TNFe &n) {
                       // Both the rate form (vBc, pPis) and the quantity form are filled. The rate
                       // form is written and the quantity form dropped, as vPIS follows pPIS
                       // directly.
                       TPISST &s = n.Det.Items(0)->Imposto.PISST;
                       s.vBc = D("10"); s.pPis = D("1"); s.qBCProd = D("2"); s.vAliqProd = D("0.5"); s.vPIS = D("0.1");
                   },
                   "ID:R01/PISST() - As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG "
                   "<qBCProd> e <vAliqProd>.",
                   "<PISST><vBC>10.00</vBC><pPIS>1.0000</pPIS><vPIS>0.10</vPIS></PISST><COFINS>"},
        CasoAlerta{"CofinsOtherBothForms",
                   [](TNFe &n) {
                       // For COFINS 99 the opposite form is kept: qBCProd and vAliqProd are
                       // written, and vBC and pCOFINS are not.
                       TCOFINS &c = n.Det.Items(0)->Imposto.COFINS;
                       c.CST = cof99; c.vBC = D("10"); c.pCOFINS = D("1"); c.qBCProd = D("2"); c.vAliqProd = D("0.5");
                   },
                   "ID:S05/COFINSOutr() - As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as "
                   "TAG <qBCProd> e <vAliqProd>.",
                   "<COFINSOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"},
        CasoAlerta{"IpiRateWithUnit",
                   [](TNFe &n) {
                       // IPI 50 with both forms filled: the unit pair qUnid and vUnid is written.
                       TIPI &i = n.Det.Items(0)->Imposto.IPI;
                       i.CST = ipi50; i.vBC = D("10"); i.pIPI = D("5"); i.qUnid = D("1"); i.vUnid = D("1"); i.vIPI = D("1");
                   },
                   "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>.",
                   "<qUnid>1.0000</qUnid><vUnid>1.0000</vUnid>"},
        CasoAlerta{"ObservationFieldTooLong",
                   [](TNFe &n) {
                       // An xCampo of 21 characters is over the limit, yet it is written in full
                       // as an attribute.
                       TobsContCollectionItem *o = n.InfAdic.obsCont.New();
                       o->xCampo = QString(21, u'X'); o->xTexto = QStringLiteral("T");
                   },
                   "ID:Z04/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido.",
                   "<obsCont xCampo=\"XXXXXXXXXXXXXXXXXXXXX\">"},
        CasoAlerta{"ObservationFieldEmpty",
                   [](TNFe &n) { n.InfAdic.obsFisco.New()->xTexto = QStringLiteral("T"); },
                   "ID:Z07/xCampo(Identificação do Campo) - Nenhum valor informado.", "<obsFisco xCampo=\"\">"},
        CasoAlerta{"TooManyTrailersAlertFirst",
                   [](TNFe &n) {
                       // Six trailers, one more than the five allowed. All six are written, and
                       // the last one closes just before </transp>.
                       for (int i = 0; i < 6; ++i) {
                           TreboqueCollectionItem *r = n.Transp.Reboque.New();
                           r->placa = QStringLiteral("ABC1234"); r->UF = QStringLiteral("SP");
                       }
                   },
                   "ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5.",
                   "<reboque><placa>ABC1234</placa><UF>SP</UF></reboque></transp>"},
        CasoAlerta{"TwoMedicinesInLayout400",
                   [](TNFe &n) {
                       // Two medicine groups where layout 4.00 allows one; both are written back
                       // to back.
                       for (int i = 0; i < 2; ++i) {
                           TmedCollectionItem *m = n.Det.Items(0)->Prod.med.New();
                           m->cProdANVISA = QStringLiteral("1234567890123"); m->vPMC = D("9.9");
                       }
                   },
                   "ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1.",
                   "<vPMC>9.90</vPMC></med><med>"},
        CasoAlerta{"MedicineSixCharacterCode",
                   [](TNFe &n) {
                       // A six-character ANVISA code raises K01a, and the code is still written as
                       // given.
                       TmedCollectionItem *m = n.Det.Items(0)->Prod.med.New();
                       m->cProdANVISA = QStringLiteral("123456"); m->vPMC = D("9.9");
                   },
                   "ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido..",
                   "<cProdANVISA>123456</cProdANVISA>"},
        CasoAlerta{"InvoiceWithOnlyNetValue",
                   [](TNFe &n) { n.Cobr.Fat.vLiq = D("10"); },
                   "ID:Y03/nFat(Número da Fatura) - Nenhum valor informado.",
                   "<fat><nFat/><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>10.00</vLiq></fat>"}),
    [](const ::testing::TestParamInfo<CasoAlerta> &info) { return std::string(info.param.nome); });

// --- frame and groups ------------------------------------------------------------------------

TEST(NFeW, KeyIsComputedAndStoredBackIntoTheNote)
{
    TNFe nfe;
    NotaUmItem(nfe, 65, crtRegimeNormal);
    nfe.Ide.cNF = 0; // asks for a random code
    TNFeW w(&nfe);
    w.GerarXml();
    // ChaveNFe can be read after GerarXml. It has 44 digits and passes ValidarChaveAcesso.
    const QString chave = w.ChaveNFe();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(ValidarChaveAcesso(chave));
    // The writer stores results back into the tree. ID is "NFe" plus the key, cDV is the key's
    // last digit, and cNF is the eight digits starting at index 35.
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe") + chave);
    EXPECT_EQ(nfe.Ide.cDV, chave.right(1).toInt());
    EXPECT_EQ(nfe.Ide.cNF, chave.mid(35, 8).toInt());
    EXPECT_NE(nfe.Ide.cNF, 0);
    // The file name is the key with a -nfe.xml suffix.
    EXPECT_EQ(w.ObterNomeArquivo(), chave + QStringLiteral("-nfe.xml"));
    EXPECT_TRUE(w.Gerador().ArquivoFormatoXML.contains(QStringLiteral("<cNF>") + chave.mid(35, 8) + u'<'));
}

TEST(NFeW, SameTreeGivesTheSameBytes)
{
    TNFe nfe;
    NotaNFe55(nfe);
    nfe.Ide.cNF = 0; // the drawn code is stored, so the second build repeats it
    TNFeW w(&nfe);
    w.GerarXml();
    const QString primeira = w.Gerador().ArquivoFormatoXML;
    // A second GerarXml on the same writer builds the text anew rather than appending to it, and
    // gives the same text.
    w.GerarXml();
    EXPECT_EQ(w.Gerador().ArquivoFormatoXML, primeira);
    TNFe copia;
    // A deep copy written by a fresh writer gives the same bytes, so the drawn cNF travels with
    // the tree.
    copia.Assign(nfe);
    EXPECT_EQ(Escrever(copia), primeira);
}

TEST(NFeW, HomologationTextsAndDestRule)
{
    TNFe nfe;
    // The last two flags match the golden table's simples and cpf fields. With no consumer ID, no
    // dest group is written.
    NotaNFCe(nfe, taHomologacao, false, false);
    QString xml = Escrever(nfe);
    EXPECT_FALSE(xml.contains(QStringLiteral("<dest>")));
    // With no dest, the homologation text appears exactly once, as the first item's xProd.
    EXPECT_EQ(xml.count(QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("<det nItem=\"1\"><prod><cProd>001</cProd><cEAN>SEM GTIN</cEAN><xProd>"
                                            "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")));

    // Once a consumer CPF is set, dest is written with its xNome replaced by the homologation text
    // and with indIEDest 1.
    nfe.Dest.CNPJCPF = QStringLiteral("52998224725");
    xml = Escrever(nfe);
    EXPECT_TRUE(xml.contains(QStringLiteral("<dest><CPF>52998224725</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE "
                                            "HOMOLOGACAO - SEM VALOR FISCAL</xNome><indIEDest>1</indIEDest></dest>")));

    // In production the given name is kept and no homologation text remains anywhere.
    nfe.Ide.tpAmb = taProducao;
    nfe.Dest.xNome = QStringLiteral("Ana");
    xml = Escrever(nfe);
    EXPECT_TRUE(xml.contains(QStringLiteral("<xNome>Ana</xNome>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("HOMOLOGACAO")));
}

TEST(NFeW, PaymentsCardAndChange)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    QString xml = Escrever(nfe);
    // The card payment comes first, with tpIntegra, CNPJ, tBand and cAut in its card group. Cash
    // follows, and vTroco closes pag.
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<pag><detPag><tPag>03</tPag><vPag>41.47</vPag><card><tpIntegra>2</tpIntegra><CNPJ>01027058000191</CNPJ>"
        "<tBand>02</tBand><cAut>123456</cAut></card></detPag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
        "<vTroco>20.00</vTroco></pag>")));

    // A cash payment never has a card group; a card without CNPJ has tpIntegra alone.
    nfe.pag.Items(1)->tpIntegra = tiPagIntegrado;
    nfe.pag.Items(0)->CNPJ.clear();
    // A zero vTroco is left out of pag.
    nfe.pag.vTroco = Decimal4();
    xml = Escrever(nfe);
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<pag><detPag><tPag>03</tPag><vPag>41.47</vPag><card><tpIntegra>2</tpIntegra></card></detPag><detPag>"
        "<tPag>01</tPag><vPag>50.00</vPag></detPag></pag>")));
}

TEST(NFeW, NoPaymentsBecomesSemPagamento)
{
    TNFe nfe;
    NotaUmItem(nfe, 55, crtRegimeNormal);
    const QString xml = Escrever(nfe);
    // With no payment in this model 55 tree, pag gets one detPag with tPag 90 and value 0.00. The
    // NFC-e case further down raises an alert instead.
    EXPECT_TRUE(xml.contains(QStringLiteral("<pag><detPag><tPag>90</tPag><vPag>0.00</vPag></detPag></pag>")));
}

TEST(NFeW, SupplementAndSignatureConditions)
{
    TNFe nfe;
    NotaUmItem(nfe, 65, crtRegimeNormal);
    // With no QR text and no signature values, neither infNFeSupl nor Signature is written. The
    // output starts directly with NFe, without an XML declaration.
    QString xml = Escrever(nfe);
    EXPECT_FALSE(xml.contains(QStringLiteral("<infNFeSupl>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<Signature")));
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe")));

    // A 111-character qrCode containing an "&", which the CDATA section keeps unescaped.
    nfe.infNFeSupl.qrCode = QStringLiteral("https://x.y/q?p=1&a=2") + QString(90, u'0');
    nfe.infNFeSupl.urlChave = QStringLiteral("https://x.y/consulta/nfce");
    nfe.signature.DigestValue = QStringLiteral("ZGlnZXN0");
    nfe.signature.SignatureValue = QStringLiteral("c2ln");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
    xml = Escrever(nfe);
    EXPECT_TRUE(xml.contains(QStringLiteral("<infNFeSupl><qrCode><![CDATA[https://x.y/q?p=1&a=2")));
    EXPECT_TRUE(xml.contains(QStringLiteral("]]></qrCode><urlChave>https://x.y/consulta/nfce</urlChave></infNFeSupl>"
                                            "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")));
    // The signature names the algorithms the note is signed with: RSA-SHA1 and SHA-1.
    EXPECT_TRUE(xml.contains(QStringLiteral("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>")));
    // The Reference URI points at the infNFe Id that the writer set.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Reference URI=\"#") + nfe.infNFe.ID + u'"'));
    EXPECT_TRUE(xml.endsWith(QStringLiteral("</Signature></NFe>")));

    // taNunca leaves Signature out even though the tree holds signature values.
    TNFeW nunca(&nfe);
    nunca.Opcoes.GerarTagAssinatura = taNunca;
    EXPECT_FALSE(Escrever(nfe, &nunca).contains(QStringLiteral("<Signature")));
}

TEST(NFeW, AuthorisedNoteIsWrappedWithItsProtocol)
{
    TNFe nfe;
    NotaUmItem(nfe, 65, crtRegimeNormal);
    // Filling procNFe makes the writer wrap NFe in nfeProc and append protNFe after it.
    nfe.procNFe.nProt = QStringLiteral("135240000012345");
    nfe.procNFe.dhRecbto = Momento();
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    QString xml = Escrever(nfe);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                              "<NFe xmlns=")));
    // Protocol fields left unset are written as empty tags, and cMsg is absent while xMsg is
    // empty.
    EXPECT_TRUE(xml.endsWith(QStringLiteral(
        "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic></verAplic><chNFe></chNFe>"
        "<dhRecbto>2024-05-10T14:30:15-03:00</dhRecbto><nProt>135240000012345</nProt><digVal></digVal>"
        "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")));
    // Setting xMsg adds cMsg 0 in front of it.
    nfe.procNFe.xMsg = QStringLiteral("Aviso");
    EXPECT_TRUE(Escrever(nfe).contains(QStringLiteral("<cMsg>0</cMsg><xMsg>Aviso</xMsg></infProt>")));
}

TEST(NFeW, TechnicalResponsibleWritesDigitsOnlyAndTheHash)
{
    TNFe nfe;
    NotaUmItem(nfe, 65, crtRegimeNormal);
    TNFeW w(&nfe);
    QString xml = Escrever(nfe, &w);
    EXPECT_TRUE(xml.contains(QStringLiteral("<fone>1133334444</fone></infRespTec>")));
    // With an id and a CSRT, idCSRT is zero-padded to two digits and hashCSRT is CalcularHashCSRT
    // of the CSRT and the key. The CSRT itself is never written.
    w.IdCSRT = 1;
    w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    xml = Escrever(nfe, &w);
    EXPECT_TRUE(xml.contains(QStringLiteral("<idCSRT>01</idCSRT><hashCSRT>")
                             + CalcularHashCSRT(w.CSRT, w.ChaveNFe()) + QStringLiteral("</hashCSRT></infRespTec>")));
    EXPECT_FALSE(xml.contains(w.CSRT));
}

TEST(NFeW, ItemDetailsFormatsAndOptionalZeros)
{
    TNFe nfe;
    NotaUmItem(nfe, 65, crtRegimeNormal);
    TProd &p = nfe.Det.Items(0)->Prod;
    p.nItem = 5;
    p.qCom = D("1.5");
    p.vUnCom = 2.99;
    p.vDesc = D("0.01");
    // A CEST given with dots is written as digits only, 2803800.
    p.CEST = QStringLiteral("28.038.00");
    p.cBenef = QStringLiteral("SP123456");
    const QString xml = Escrever(nfe);
    EXPECT_TRUE(xml.contains(QStringLiteral("<det nItem=\"5\">")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<CEST>2803800</CEST><cBenef>SP123456</cBenef>")));
    // qCom is written with four decimals, and the double vUnCom with ten.
    EXPECT_TRUE(xml.contains(QStringLiteral("<qCom>1.5000</qCom><vUnCom>2.9900000000</vUnCom>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<vDesc>0.01</vDesc><indTot>1</indTot>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("</vUnTrib><vDesc>0.01</vDesc>"))); // no zero vFrete, vSeg
    // Totals: mandatory zeros written, optional zeros left out.
    EXPECT_TRUE(xml.contains(QStringLiteral("<vDesc>0.00</vDesc>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<vFCPUFDest>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<vTotTrib>")));
}

TEST(NFeW, PisGroupsOfAnNFCe)
{
    struct Caso { TCstPis cst; const char *esperado; };
    // In an NFC-e, pis01 writes no PIS group, 07 writes PISNT with the code alone, and 99 writes
    // PISOutr with its zero values spelled out.
    const Caso casos[] = {{pis01, ""}, {pis07, "<PIS><PISNT><CST>07</CST></PISNT></PIS>"},
                          {pis99, "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
                                  "</PISOutr></PIS>"}};
    for (const Caso &c : casos) {
        TNFe nfe;
        NotaUmItem(nfe, 65, crtRegimeNormal);
        nfe.Det.Items(0)->Imposto.PIS.CST = c.cst;
        EXPECT_EQ(Trecho(Escrever(nfe), QStringLiteral("<PIS>"), QStringLiteral("</PIS>")),
                  QString::fromLatin1(c.esperado));
    }
}

TEST(NFeW, IpiOnlyInModel55AndFilledWith999)
{
    TNFe nfe;
    NotaUmItem(nfe, 55, crtRegimeNormal);
    TIPI &ipi = nfe.Det.Items(0)->Imposto.IPI;
    // With no IPI value set, no IPI group is written.
    EXPECT_FALSE(Escrever(nfe).contains(QStringLiteral("<IPI>")));
    // A non-zero vIPI brings the group in. cEnq is written as 999, and as the next check shows,
    // that value is stored back into the tree.
    ipi.vIPI = D("1");
    EXPECT_TRUE(Escrever(nfe).contains(QStringLiteral("<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST>")));
    EXPECT_EQ(ipi.cEnq, QStringLiteral("999"));
    // Code 53 switches to IPINT, which carries the CST alone.
    ipi.CST = ipi53;
    EXPECT_TRUE(Escrever(nfe).contains(QStringLiteral("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>")));
    // Model 65 drops the IPI group even with vIPI set.
    nfe.Ide.modelo = 65;
    EXPECT_FALSE(Escrever(nfe).contains(QStringLiteral("<IPI>")));
}

TEST(NFeW, TxtFormBesideTheXml)
{
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    TNFeW w(&nfe);
    w.GerarXml();
    // The TXT form is only built when GerarTXTSimultaneamente is on.
    EXPECT_TRUE(w.Gerador().ArquivoFormatoTXT.isEmpty());
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.GerarXml();
    // Records are split on CRLF: first a header with a count, then the A record with version and
    // ID.
    const QStringList linhas = w.Gerador().ArquivoFormatoTXT.split(QStringLiteral("\r\n"));
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QStringLiteral("NOTA FISCAL|1"));
    EXPECT_EQ(linhas[1], QStringLiteral("A|4.00|") + nfe.infNFe.ID);
    EXPECT_TRUE(linhas.contains(QStringLiteral("C02|11222333000181")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("E03|52998224725")));
    // Two items: two H records, each with its own number; records nobody filled are dropped.
    EXPECT_TRUE(linhas.contains(QStringLiteral("H|1|")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("H|4|")));
    EXPECT_FALSE(w.Gerador().ArquivoFormatoTXT.contains(QStringLiteral("ZC|")));
    EXPECT_FALSE(w.Gerador().ArquivoFormatoTXT.contains(QChar(0x00A8)));
    // N02 carries the ICMS00 fields in their order, followed by empty trailing fields.
    EXPECT_TRUE(linhas.contains(QStringLiteral("N02|0|00|3|10.00|18.0000|1.80||")));
    // The CEST has its own record; the change given is filled although it follows the last detPag.
    EXPECT_TRUE(linhas.contains(QStringLiteral("I05c|0300700||")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("YA09|20.00")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("YA04|2|01027058000191|02|123456")));
}

TEST(NFeW, TxtLayoutTablesByVersion)
{
    // Layout 4.00 has a 124-line table. Every other version, whether known, unknown or empty,
    // yields an empty table.
    EXPECT_EQ(ObterLayoutTXT(QStringLiteral("4.00")).split(u'\n').size(), 124);
    for (const char *versao : {"1.10", "2.00", "3.10", "9.99", ""})
        EXPECT_TRUE(ObterLayoutTXT(QLatin1String(versao)).isEmpty()) << versao;

    // A note of an older layout writes no TXT even when asked to.
    TNFe nfe;
    NotaNFCe(nfe, taProducao, false, true);
    // The version is set after NotaNFCe. Version 3.10 alone stops TXT generation even with the
    // option on.
    nfe.infNFe.setVersao(3.10);
    TNFeW w(&nfe);
    w.Opcoes.GerarTXTSimultaneamente = true;
    w.GerarXml();
    EXPECT_TRUE(w.Gerador().ArquivoFormatoTXT.isEmpty());
}

} // namespace

// Golden notes: the writer's output for the two main-road NFC-e, reviewed once and kept as files,
// so that any change of a byte in the written note shows up here.
TEST(NFeWGolden, MainRoadNFCeMatchTheirFiles)
{
    struct Caso { const char *arquivo; TTipoAmbiente ambiente; bool simples; bool cpf; };
    const Caso casos[] = {{"nfce-normal-producao.xml", taProducao, false, true},
                          {"nfce-simples-homologacao.xml", taHomologacao, true, false}};
    for (const Caso &c : casos) {
        // CORVANE_TEST_DATA_DIR is a path set when the tests are built. A file that cannot be
        // opened fails that case with its name.
        QFile arquivo(QStringLiteral(CORVANE_TEST_DATA_DIR "/nfe/") + QLatin1String(c.arquivo));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << c.arquivo;
        const QString esperado = QString::fromUtf8(arquivo.readAll());
        TNFe nfe;
        NotaNFCe(nfe, c.ambiente, c.simples, c.cpf);
        // The comparison is exact, so any change to the writer's output, even in spacing, fails
        // here.
        EXPECT_EQ(Escrever(nfe), esperado) << c.arquivo;
    }
}

// --- what the schema refuses is never written in silence ---------------------------------------

struct CasoRecusa
{
    const char *nome;
    std::function<void(TNFe &)> preparar;
    const char *alerta;    // part of the alert that must be raised
    const char *ausente;   // text the schema refuses, which must not be written ("" when none)
};

class RecusaDoEsquema : public ::testing::TestWithParam<CasoRecusa> {};

TEST_P(RecusaDoEsquema, IsToldAndLeftOut)
{
    const CasoRecusa &caso = GetParam();
    TNFe nfe;
    // Every row starts from a Simples homologation NFC-e with a CPF consumer, and preparar then
    // breaks one rule.
    NotaNFCe(nfe, taHomologacao, true, true);
    caso.preparar(nfe);
    TNFeW w(&nfe);
    // Each refusal must make GerarXml return false and raise the alert named in the row.
    EXPECT_FALSE(w.GerarXml());
    const QString alertas = w.Gerador().ListaDeAlertas.join(u'\n');
    EXPECT_TRUE(alertas.contains(QString::fromUtf8(caso.alerta))) << alertas.toStdString();
    // An empty ausente means only the alert is checked.
    if (*caso.ausente)
        EXPECT_FALSE(w.Gerador().ArquivoFormatoXML.contains(QString::fromUtf8(caso.ausente)));
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, RecusaDoEsquema,
    ::testing::Values(
        CasoRecusa{"ConsumerRegistrationIsento",
                   [](TNFe &n) {
                       // ISENTO as the IE of a consumer marked as a contributor is refused and
                       // must not be written.
                       n.Dest.IE = QStringLiteral("ISENTO");
                       n.Dest.indIEDest = inContribuinte;
                   },
                   "ID:E17/IE(Inscrição Estadual do Destinatário) - Conteúdo inválido: destinatário isento", "<IE>ISENTO</IE>"},
        CasoRecusa{"OwnFcpOfCsosn900WithoutItsStBlock",
                   [](TNFe &n) {
                       // Item 3 keeps its FCP-ST fields after losing its ST base and value.
                       // Without the ST block, pFCPST must not be written.
                       TICMS &i = n.Det.Items(3)->Imposto.ICMS;
                       i.vBCST = Decimal4();
                       i.vICMSST = Decimal4();
                       i.vBCFCPST = D("10.00");
                       i.pFCPST = D("2.00");
                       i.vFCPST = D("0.20");
                   },
                   "ID:N23d/vFCPST(Fundo de Combate à Pobreza fora do seu grupo) - Conteúdo inválido", "<pFCPST>"},
        CasoRecusa{"FcpOfCst90WithoutItsOwnBlock",
                   [](TNFe &n) {
                       // The note is switched to regime normal with every item at CST 40, so that
                       // only item 0's CST 90 is in play.
                       n.Emit.CRT = crtRegimeNormal;
                       for (int k = 0; k < n.Det.Count(); ++k)
                           n.Det.Items(k)->Imposto.ICMS.CST = cst40;
                       TICMS &i = n.Det.Items(0)->Imposto.ICMS;
                       i.CST = cst90;
                       // No own ICMS base or value, yet FCP is set. pFCP must not be written
                       // outside its block.
                       i.vBC = Decimal4();
                       i.vICMS = Decimal4();
                       i.vBCFCP = D("10.00");
                       i.pFCP = D("2.00");
                       i.vFCP = D("0.20");
                   },
                   "ID:N17c/vFCP(Fundo de Combate à Pobreza fora do seu grupo) - Conteúdo inválido", "<pFCP>"},
        CasoRecusa{"OneLetterDistrict",
                   [](TNFe &n) {
                       // A full address whose district is a single letter, below the minimum
                       // length.
                       n.Dest.EnderDest.xLgr = QStringLiteral("RUA A");
                       n.Dest.EnderDest.nro = QStringLiteral("1");
                       n.Dest.EnderDest.xBairro = QStringLiteral("C");
                       n.Dest.EnderDest.cMun = 3550308;
                       n.Dest.EnderDest.xMun = QStringLiteral("SAO PAULO");
                       n.Dest.EnderDest.UF = QStringLiteral("SP");
                   },
                   "ID:E09/xBairro(Bairro) - Tamanho menor que o mínimo permitido", ""},
        CasoRecusa{"ItemNumberZero", [](TNFe &n) { n.Det.Items(0)->Prod.nItem = 0; },
                   "ID:H02/nItem(Numero do item) - Conteúdo inválido", ""},
        CasoRecusa{"NegativeDiscount", [](TNFe &n) { n.Det.Items(1)->Prod.vDesc = D("-1.00"); },
                   "/vDesc(", ""},
        CasoRecusa{"QrTextOneShortOfTheMinimum",
                   [](TNFe &n) {
                       // 99 characters, one short of the length the next test shows to be
                       // accepted.
                       n.infNFeSupl.qrCode = QString(99, u'a');
                       n.infNFeSupl.urlChave = QStringLiteral("https://www.exemplo.gov.br/consulta");
                   },
                   "ID:ZX02/qrCode", ""},
        CasoRecusa{"NoPayment", [](TNFe &n) { n.pag.Clear(); },
                   "ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum pagamento informado", ""}),
    [](const ::testing::TestParamInfo<CasoRecusa> &info) { return std::string(info.param.nome); });

// The QR text's limits count the text alone, not the CDATA markers around it.
TEST(RecusaDoEsquema, QrTextOfExactlyTheMinimumIsAccepted)
{
    TNFe nfe;
    NotaNFCe(nfe, taHomologacao, true, true);
    // Exactly 100 characters, the shortest text that raises no qrCode alert.
    nfe.infNFeSupl.qrCode = QString(100, u'a');
    nfe.infNFeSupl.urlChave = QStringLiteral("https://www.exemplo.gov.br/consulta");
    TNFeW w(&nfe);
    w.GerarXml();
    EXPECT_FALSE(w.Gerador().ListaDeAlertas.join(u'\n').contains(QStringLiteral("qrCode")));
}
