// The note INI interchange: notes going XML -> INI -> XML unchanged (the demo NFC-e and a full
// NF-e), the reader's rules (first occurrence, aliases, escapes, decimals, dates, series) and the
// refusals of values that cannot be read.
#include "../nfe_notas.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/ini/nfeini.h"
#include "nfce/model/nfe/nfer.h"
#include "nfce/model/nfe/nfew.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace corvane::nfce;
using namespace corvane::nfce::teste;

namespace {

// Writes the note with TNFeW and returns the text held by its generator.
QString Escrever(TNFe &nfe)
{
    TNFeW w(&nfe);
    w.GerarXml();
    return w.Gerador().ArquivoFormatoXML;
}

// Cuts the text from "<infNFe" through "</infNFe>"; the 9 added is the length of the closing tag.
// It returns an empty string when either mark is missing, so the comparison leaves out anything
// outside that element.
QString InfNFe(const QString &xml)
{
    const qsizetype a = xml.indexOf(QStringLiteral("<infNFe"));
    const qsizetype b = xml.indexOf(QStringLiteral("</infNFe>"));
    return a < 0 || b < 0 ? QString() : xml.mid(a, b + 9 - a);
}

// Reads with the default PadroesNFeIni; ReaderRules passes explicit defaults instead.
TNFe LerIni(const QString &texto)
{
    TNFe nfe;
    LerNFeIni(nfe, IniTexto(texto), PadroesNFeIni());
    return nfe;
}

// Returns the message of an EFiscalDFeException thrown by f, or an empty string when f returns
// normally. Any other exception propagates to the test.
QString MensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EFiscalDFeException &e) {
        return e.message();
    }
    return QString();
}

// The XML read into a tree, written as INI, read back and written as XML again.
QString IdaEVolta(const QString &xml, QString *ini = nullptr)
{
    // Parsing the XML first means the round trip starts from the tree, so both ends are writer
    // output.
    TNFe a;
    a.SetXMLString(xml);
    const QString texto = GerarNFeIni(a);
    if (ini)
        *ini = texto;
    TNFe b = LerIni(texto);
    return Escrever(b);
}

// The NF-e fixture completed with the groups the INI layout has and the shared fixture lacks: a
// vehicle, a service item under ISSQN, export details (the first one without a drawback number),
// a pick-up place with every field and an export place.
void NotaCompleta(TNFe &nfe)
{
    NotaNFe55(nfe);
    // Every pick-up field is filled, so a field the INI drops shows up as a difference in the full
    // XML comparison.
    nfe.Retirada.CNPJCPF = QStringLiteral("04252011000110");
    nfe.Retirada.xNome = QStringLiteral("FABRICA EXEMPLO");
    nfe.Retirada.xLgr = QStringLiteral("RUA DA INDUSTRIA");
    nfe.Retirada.nro = QStringLiteral("99");
    nfe.Retirada.xBairro = QStringLiteral("DISTRITO");
    nfe.Retirada.cMun = 3550308;
    nfe.Retirada.xMun = QStringLiteral("SAO PAULO");
    nfe.Retirada.UF = QStringLiteral("SP");
    nfe.Retirada.CEP = 4001000;
    nfe.Retirada.cPais = 1058;
    nfe.Retirada.xPais = QStringLiteral("BRASIL");
    nfe.Retirada.fone = QStringLiteral("1144445555");
    nfe.Retirada.Email = QStringLiteral("fabrica@exemplo.com.br");
    nfe.Retirada.IE = QStringLiteral("110042490114");

    TDetCollectionItem *v = Item(nfe, "V01", "AUTOMOVEL 1.0", "1", 50000.0, "50000.00");
    v->Prod.NCM = QStringLiteral("87032100");
    TveicProd &ve = v->Prod.veicProd;
    ve.tpOP = toVendaConcessionaria;
    ve.chassi = QStringLiteral("9BWZZZ377VT004251");
    ve.cCor = QStringLiteral("01");
    ve.xCor = QStringLiteral("BRANCO");
    ve.pot = QStringLiteral("80");
    ve.Cilin = QStringLiteral("999");
    ve.pesoL = QStringLiteral("900");
    ve.pesoB = QStringLiteral("1000");
    ve.nSerie = QStringLiteral("123456789");
    ve.tpComb = QStringLiteral("16");
    ve.nMotor = QStringLiteral("MOTOR123");
    ve.CMT = QStringLiteral("1500");
    ve.dist = QStringLiteral("2400");
    ve.anoMod = 2024;
    ve.anoFab = 2023;
    ve.tpPint = QStringLiteral("S");
    ve.tpVeic = 6;
    ve.espVeic = 1;
    ve.VIN = QStringLiteral("N");
    ve.condVeic = cvAcabado;
    ve.cMod = QStringLiteral("123456");
    ve.cCorDENATRAN = QStringLiteral("16");
    ve.lota = 5;
    ve.tpRest = 0;
    // The first export detail carries a registration number and an access key; the second carries
    // only the drawback number.
    TdetExportCollectionItem *ex1 = v->Prod.detExport.New();
    ex1->nRE = QStringLiteral("123456789012");
    ex1->chNFe = MontarChaveAcesso(35, QStringLiteral("11222333000181"), 1, Momento(), 77, 1, 11112222, 55);
    ex1->qExport = D("1");
    TdetExportCollectionItem *ex2 = v->Prod.detExport.New();
    ex2->nDraw = QStringLiteral("20240000001");
    // 12% of the 50000.00 base gives the 6000.00 of tax.
    v->Imposto.ICMS.CST = cst00;
    v->Imposto.ICMS.vBC = D("50000.00");
    v->Imposto.ICMS.pICMS = D("12");
    v->Imposto.ICMS.vICMS = D("6000.00");
    v->Imposto.PIS.CST = pis07;
    v->Imposto.COFINS.CST = cof07;

    TDetCollectionItem *s = Item(nfe, "S01", "SERVICO DE INSTALACAO", "1", 200.0, "200.00");
    s->Prod.NCM = QStringLiteral("00");
    s->Prod.CFOP = QStringLiteral("5933");
    TISSQN &iss = s->Imposto.ISSQN;
    // The amounts agree with their rates: 5% of 200.00 is 10.00 ISS, 0.65% is 1.30 PIS and 3% is
    // 6.00 COFINS.
    iss.vBC = D("200.00");
    iss.vAliq = D("5");
    iss.vISSQN = D("10.00");
    iss.cMunFG = 3550308;
    iss.cListServ = QStringLiteral("14.01");
    iss.indISS = iiExigivel;
    iss.cPais = 1058;
    iss.indIncentivo = iiNao;
    s->Imposto.PIS.CST = pis99;
    s->Imposto.PIS.vBC = D("200.00");
    s->Imposto.PIS.pPIS = D("0.65");
    s->Imposto.PIS.vPIS = D("1.30");
    s->Imposto.COFINS.CST = cof99;
    s->Imposto.COFINS.vBC = D("200.00");
    s->Imposto.COFINS.pCOFINS = D("3");
    s->Imposto.COFINS.vCOFINS = D("6.00");
    // The ISSQN totals repeat the single service item's base and tax.
    nfe.Total.ISSQNtot.vServ = D("200.00");
    nfe.Total.ISSQNtot.vBC = D("200.00");
    nfe.Total.ISSQNtot.vISS = D("10.00");
    nfe.Total.ISSQNtot.dCompet = QDateTime(QDate(2024, 5, 10), QTime(0, 0));
    nfe.Total.ISSQNtot.cRegTrib = RTISSMicroempresaMunicipal;

    nfe.exporta.UFSaidaPais = QStringLiteral("SP");
    nfe.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS");
}

} // namespace

TEST(NotaIni, DemoNoteGoesThroughIniUnchanged)
{
    // The sample is read from the source tree through CORVANE_SOURCE_DIR.
    QFile f(QStringLiteral(CORVANE_SOURCE_DIR "/report/amostra/nfce-demo.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString original = QString::fromUtf8(f.readAll());
    // The note as the writer gives it (the sample's own check digit is recomputed).
    TNFe a;
    a.SetXMLString(original);
    const QString esperado = InfNFe(Escrever(a));
    EXPECT_TRUE(esperado.contains(QStringLiteral("<natOp>VENDA</natOp>")));
    QString ini;
    const QString xml = IdaEVolta(original, &ini);
    // Comparing as std::string lets gtest print the two texts in full when they differ.
    EXPECT_EQ(InfNFe(xml).toStdString(), esperado.toStdString());
    // The text rules of the writer: no blank line, CR LF, a final line break, sections in order.
    EXPECT_FALSE(ini.contains(QStringLiteral("\r\n\r\n")));
    EXPECT_TRUE(ini.endsWith(QStringLiteral("\r\n")));
    EXPECT_LT(ini.indexOf(QStringLiteral("[Emitente]")), ini.indexOf(QStringLiteral("[Produto001]")));
    // The fourth item's ISSQN section must come before [Total].
    EXPECT_LT(ini.indexOf(QStringLiteral("[ISSQN004]")), ini.indexOf(QStringLiteral("[Total]")));
    EXPECT_LT(ini.indexOf(QStringLiteral("[cana]")), ini.indexOf(QStringLiteral("[procNFe]")));
    // The change value is written with a decimal comma.
    EXPECT_TRUE(ini.contains(QStringLiteral("vTroco=22,69\r\n")));
}

TEST(NotaIni, FullNFeGoesThroughIniUnchanged)
{
    TNFe nfe;
    NotaCompleta(nfe);
    const QString xml = Escrever(nfe);
    // The fixture carries every group it claims (so the comparison below covers them).
    for (const char *grupo : {"<veicProd>", "<comb>", "<DI>", "<adi>", "<ISSQN>", "<transp>", "<vol>", "<lacres>",
                              "<retirada>", "<entrega>", "<autXML>", "<infRespTec>", "<detExport>", "<exporta>",
                              "<refECF>", "<rastro>", "<II>", "<PISST>", "<COFINSST>", "<ICMSUFDest>", "<compra>"})
        EXPECT_TRUE(xml.contains(QLatin1String(grupo))) << grupo;
    QString ini;
    // The whole XML is compared here, not only the infNFe slice.
    EXPECT_EQ(IdaEVolta(xml, &ini).toStdString(), xml.toStdString());
    // Numbers go with the decimal comma and no trailing zeros, whatever the machine's locale.
    EXPECT_TRUE(ini.contains(QStringLiteral("vUnCom=5,899\r\n")));
    // Dates and times are written as day/month/year with the time after a space.
    EXPECT_TRUE(ini.contains(QStringLiteral("dEmi=10/05/2024 14:30:15\r\n")));
}

// Groups the XML of a normal note does not show: the contingency time, the second export detail's
// number, and a change value with two payments.
TEST(NotaIni, WriterKeepsWhatTheReaderNeeds)
{
    TNFe nfe;
    // The offline emission below requires a contingency time and a justification, which the INI
    // must carry back.
    NotaNFCe(nfe, taHomologacao, true, true);
    nfe.Ide.tpEmis = teOffLine;
    nfe.Ide.dhCont = QDateTime(QDate(2024, 5, 10), QTime(14, 2, 33));
    nfe.Ide.xJust = QStringLiteral("Sem comunicacao com a SEFAZ");
    nfe.Ide.cMunFG = 3509502; // another city than the issuer's
    // Of the three export details, the one with only the key "x" is not read back, so two remain
    // and the second holds nRE "2".
    TdetExportCollectionItem *semNumero = nfe.Det[0]->Prod.detExport.New();
    semNumero->chNFe = QStringLiteral("x"); // nothing the reader could take back: skipped
    nfe.Det[0]->Prod.detExport.New()->nDraw = QStringLiteral("1");
    nfe.Det[0]->Prod.detExport.New()->nRE = QStringLiteral("2");
    nfe.pag.Clear();
    nfe.pag.New()->vPag = D("10");
    nfe.pag.New()->vPag = D("5");
    nfe.pag.vTroco = D("1.5");
    const QString ini = GerarNFeIni(nfe);
    const TNFe b = LerIni(ini);
    EXPECT_EQ(b.Ide.dhCont, nfe.Ide.dhCont);
    EXPECT_EQ(b.Ide.cMunFG, 3509502);
    ASSERT_EQ(b.Det[0]->Prod.detExport.Count(), 2);
    EXPECT_EQ(b.Det[0]->Prod.detExport[1]->nRE, QStringLiteral("2"));
    EXPECT_EQ(b.pag.Count(), 2);
    EXPECT_EQ(b.pag.vTroco, D("1.5"));
    // Checks the text between "[pag001]" and the next "[", so the change value is not written
    // inside the first payment section.
    EXPECT_FALSE(ini.section(QStringLiteral("[pag001]"), 1, 1).section(u'[', 0, 0).contains(QStringLiteral("vTroco")));
}

TEST(NotaIni, ValuesThatWouldBreakTheFileAreEscapedAndComeBackWhole)
{
    // Each value holds something that could break a line-based INI file: line breaks, brackets, a
    // leading ";", edge blanks, a backslash escape lookalike, non-Latin characters and a tab.
    const QStringList valores = {QStringLiteral("linha 1\r\nlinha 2"), QStringLiteral("[nao e secao]"),
                                 QStringLiteral("; nao e comentario"), QStringLiteral("  espacos  "),
                                 QStringLiteral("C:\\x41\\pasta"), QStringLiteral("Açúcar € 😀 = ok"),
                                 QStringLiteral("tab\tno meio")};
    for (const QString &v : valores) {
        TNFe nfe;
        NotaNFCe(nfe, taHomologacao, true, true);
        nfe.InfAdic.infCpl = v;
        nfe.Det[0]->Prod.xProd = v;
        const QString ini = GerarNFeIni(nfe);
        // A written line break would leave a blank line in the file; its absence shows the value
        // was escaped.
        EXPECT_FALSE(ini.contains(QStringLiteral("\r\n\r\n"))) << v.toStdString();
        const TNFe b = LerIni(ini);
        EXPECT_EQ(b.InfAdic.infCpl, v);
        EXPECT_EQ(b.Det[0]->Prod.xProd, v);
        // An escaped value must not split or add item sections.
        EXPECT_EQ(b.Det.Count(), nfe.Det.Count());
    }
}

// One row per reading rule: the INI text and what the note must hold after reading it.
struct RegraLeitura
{
    const char *nome;
    QString ini;
    // Runs the checks on the note that was read.
    std::function<void(const TNFe &)> conferir;
};

TEST(NotaIni, ReaderRules)
{
    const std::vector<RegraLeitura> regras = {
        {"first section and first key win",
         "[Identificacao]\nnatOp=PRIMEIRA\nnatOp=SEGUNDA\n[identificacao]\nnNF=9\n",
         [](const TNFe &n) {
             EXPECT_EQ(n.Ide.natOp, QStringLiteral("PRIMEIRA"));
             // nNF stays 0 because "[identificacao]" matches the earlier section by name
             // regardless of case, and only the first is read.
             EXPECT_EQ(n.Ide.nNF, 0);
         }},
        {"names ignore case, first of a pair of section names wins",
         "[IDENTIFICACAO]\nTPEMIS=9\n[ide]\nnatOp=DO IDE\n",
         [](const TNFe &n) {
             // TPEMIS=9 reads as offline emission, so key names ignore case as well.
             EXPECT_EQ(n.Ide.tpEmis, teOffLine);
             // [ide] is the second name of the same section, so the earlier [IDENTIFICACAO] wins
             // and natOp stays empty.
             EXPECT_EQ(n.Ide.natOp, QString());
         }},
        {"a present alias wins even when empty",
         "[ide]\nnatOp=VENDA\nNaturezaOperacao=\nmod=55\n",
         [](const TNFe &n) {
             // The alias NaturezaOperacao is present, so its empty value replaces "VENDA".
             EXPECT_EQ(n.Ide.natOp, QString());
             EXPECT_EQ(n.Ide.modelo, 55);
         }},
        {"absent keys take their defaults, comments and loose lines are skipped",
         "natOp=FORA\n; comentario\n[ide]\nsem igual\n",
         [](const TNFe &n) {
             // A key before any section header and a line without "=" are skipped, and the absent
             // keys take these defaults.
             EXPECT_EQ(n.Ide.natOp, QString());
             EXPECT_EQ(n.Ide.modelo, 65);
             EXPECT_EQ(n.Ide.serie, 1);
             EXPECT_EQ(n.Ide.verProc, QStringLiteral("FiscalNFe"));
             EXPECT_EQ(n.Ide.tpAmb, taHomologacao);
         }},
        {"one-line text with escapes is decoded before parsing",
         "[ide]\\x0AnatOp=VENDA\\x20A\\x0D\\x0AnNF=0x1F\\x0A[Emitente]\\x0AUF=SP\\x0AxNome=J\\xE1\\x0A",
         [](const TNFe &n) {
             // The escapes decode to a line feed, a space and CR LF before the lines are split,
             // and "0x1F" is read as hexadecimal 31.
             EXPECT_EQ(n.Ide.natOp, QStringLiteral("VENDA A"));
             EXPECT_EQ(n.Ide.nNF, 31);
             EXPECT_EQ(n.Ide.cUF, 35); // from the issuer's state
             EXPECT_EQ(n.Emit.xNome, QStringLiteral("Já"));
         }},
        {"a broken escape stays as it is",
         "[Emitente]\nxNome=A\\xZ1\\x4\n",
         [](const TNFe &n) { EXPECT_EQ(n.Emit.xNome, QStringLiteral("A\\xZ1\\x4")); }},
        {"decimals with point or comma, blanks around",
         "[Produto001]\ncProd=1\nqCom= 12.50 \nvProd=12,50\nvDesc=12.5\nvUnCom=0,3333333333\n",
         [](const TNFe &n) {
             // The taxable unit and quantity are absent, so they are copied from the commercial
             // ones.
             ASSERT_EQ(n.Det.Count(), 1);
             EXPECT_EQ(n.Det[0]->Prod.qCom, D("12.5"));
             EXPECT_EQ(n.Det[0]->Prod.vProd, D("12.5"));
             EXPECT_EQ(n.Det[0]->Prod.vDesc, D("12.5"));
             EXPECT_DOUBLE_EQ(n.Det[0]->Prod.vUnCom, 0.3333333333);
             EXPECT_EQ(n.Det[0]->Prod.uTrib, n.Det[0]->Prod.uCom);
             EXPECT_EQ(n.Det[0]->Prod.qTrib, D("12.5"));
         }},
        {"dates with slash or dash, 0 and empty are no date",
         "[ide]\ndhEmi=31-12-2020 08:15:00\ndSaiEnt=0\ndhCont=\n",
         [](const TNFe &n) {
             // A dash date is read like a slash date, while "0" and an empty value leave the date
             // invalid.
             EXPECT_EQ(n.Ide.dEmi, QDateTime(QDate(2020, 12, 31), QTime(8, 15)));
             EXPECT_FALSE(n.Ide.dSaiEnt.isValid());
             EXPECT_FALSE(n.Ide.dhCont.isValid());
         }},
        {"issuer section gives cUF and cMunFG",
         "[Identificacao]\ncUF=41\ncMunFG=1\n[Emitente]\nUF=RJ\nCidadeCod=3304557\n",
         [](const TNFe &n) {
             // UF=RJ sets cUF 33 over the given 41, and CidadeCod overrides cMunFG=1.
             EXPECT_EQ(n.Ide.cUF, 33);
             EXPECT_EQ(n.Ide.cMunFG, 3304557);
             EXPECT_EQ(n.Emit.EnderEmit.cMun, 3304557);
         }},
        {"item series: empty code is an item, FIM ends",
         "[Produto001]\ncProd=\n[det002]\nCodigo=B\nEAN=789\n[Produto003]\ncProd=FIM\n[Produto004]\ncProd=D\n",
         [](const TNFe &n) {
             // The empty code still counts as an item, [det002] is read as an item section, FIM
             // stops the series, and [Produto004] is never reached.
             ASSERT_EQ(n.Det.Count(), 2);
             EXPECT_EQ(n.Det[1]->Prod.cProd, QStringLiteral("B"));
             EXPECT_EQ(n.Det[1]->Prod.cEAN, QStringLiteral("789"));
             EXPECT_EQ(n.Det[1]->Prod.nItem, 2);
         }},
        {"references: type inferred, unknown type adds an empty one and goes on",
         "[NFref001]\nTipo=XYZ\n[NFREF002]\nrefCTe=35240111222333000181570010000000011000000012\n"
         "[NFref003]\nTipo=ECF\nmodelo=2D\nnCOO=12\n",
         [](const TNFe &n) {
             // The unknown type still adds an empty reference; the second's type comes from its
             // refCTe key; the third is an ECF with model 2D.
             ASSERT_EQ(n.Ide.NFref.Count(), 3);
             EXPECT_TRUE(n.Ide.NFref[0]->refCTe.isEmpty());
             EXPECT_FALSE(n.Ide.NFref[1]->refCTe.isEmpty());
             EXPECT_EQ(n.Ide.NFref[2]->RefECF.modelo, ECFModRef2D);
         }},
        {"change from the last payment section, service total aliases in Total",
         "[pag001]\ntPag=01\nvPag=10\nvTroco=3\n[pag002]\ntPag=03\nvPag=5\n"
         "[Total]\nValorServicos=7\n[ISSQNtot]\nvServ=1\nValorBaseISS=9\n",
         [](const TNFe &n) {
             EXPECT_EQ(n.pag.Count(), 2);
             // vTroco is taken only from the last payment section, which has none, so the 3 in
             // [pag001] is lost.
             EXPECT_EQ(n.pag.vTroco, Decimal4());
             // ValorServicos in [Total] wins over vServ=1, while the alias ValorBaseISS is not
             // read inside [ISSQNtot], leaving vBC zero.
             EXPECT_EQ(n.Total.ISSQNtot.vServ, D("7"));
             EXPECT_EQ(n.Total.ISSQNtot.vBC, Decimal4());
         }},
        {"ISSQN with a zero base and PISST by quantity",
         "[Produto001]\ncProd=1\n[ISSQN001]\nvBC=0\nvAliq=5\n[PISST001]\nQuantidade=3\n",
         [](const TNFe &n) {
             // A zero base leaves the ISSQN rate at zero even though vAliq=5 is given.
             EXPECT_EQ(n.Det[0]->Imposto.ISSQN.vAliq, Decimal4());
             EXPECT_EQ(n.Det[0]->Imposto.PISST.qBCProd, D("3"));
         }},
        {"a volume with only its gross weight",
         "[Volume001]\npesoB=10,5\n[Lacre001001]\nnLacre=L1\n",
         [](const TNFe &n) {
             // A volume holding only its gross weight is still created, with quantity 0, and its
             // seal section is read.
             ASSERT_EQ(n.Transp.Vol.Count(), 1);
             EXPECT_EQ(n.Transp.Vol[0]->qVol, 0);
             EXPECT_EQ(n.Transp.Vol[0]->Lacres.Count(), 1);
         }},
    };
    for (const RegraLeitura &r : regras) {
        SCOPED_TRACE(r.nome);
        TNFe nfe;
        // Every rule is read with the same explicit defaults; a throw stops the whole test at the
        // failing rule.
        ASSERT_NO_THROW(LerNFeIni(nfe, IniTexto(r.ini), PadroesNFeIni{4.0, QStringLiteral("1"), QStringLiteral("2")}));
        r.conferir(nfe);
    }
}

TEST(NotaIni, UnreadableNumbersAndDatesNameTheirSectionAndKey)
{
    // Each refusal message must name the section, the key and the raw value. A thousands
    // separator, the 31st of February and a non-integer addition number are refused, and an ISSQN
    // section without cMunFG fails on the empty value.
    const struct
    {
        QString ini;
        QString mensagem;
    } casos[] = {
        {"[Produto001]\ncProd=1\nvProd=1.234,56\n", "[Produto001] vProd = \"1.234,56\" não é um número"},
        {"[Total]\nValorNota=abc\n", "[Total] ValorNota = \"abc\" não é um número"},
        {"[ide]\ndhEmi=31/02/2020\n", "[ide] dhEmi = \"31/02/2020\" não é uma data"},
        {"[Produto001]\ncProd=1\n[LADI001001001]\nnAdicao=x\n[DI001001]\nnDi=1\n",
         "[LADI001001001] nAdicao = \"x\" não é um número inteiro"},
        {"[Produto001]\ncProd=1\n[ISSQN001]\nValorBase=10\n", "[ISSQN001] cMunFG = \"\" não é um número inteiro"},
    };
    for (const auto &c : casos) {
        // Only the message is checked; the note read is discarded.
        const QString msg = MensagemDe([&] { LerIni(c.ini); });
        EXPECT_TRUE(msg.contains(c.mensagem)) << msg.toStdString();
    }
    // A plain integer that cannot be read takes its default, as the layout says.
    EXPECT_EQ(LerIni(QStringLiteral("[ide]\nnNF=12a\nSerie=x\n")).Ide.serie, 1);
}
