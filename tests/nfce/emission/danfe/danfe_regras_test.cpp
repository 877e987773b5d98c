// The DANFE printers' settings and text rules, as tables.
#include "danfe_support.h"

#include "nfce/emission/danfe/fiscalnfedanfe.h"
#include "nfce/emission/danfe/formatacao.h"
#include "nfce/emission/danfe/impressaovenda.h"
#include "platform/core/paths.h"
#include "report/reporterror.h"

namespace corvane::nfce::teste {
namespace {

// Each row is checked on a fresh printer so that the decimals, masks and format of one row cannot
// carry over into the next; the first block first checks the ranges that the setters hold values
// to.
TEST(DanfeBase, DecimalsCopiesAndMasks)
{
    TFiscalNFeDANFCEFR d;
    // Quantity decimals above the range are held at the top: asking for 7 leaves 4.
    d.CasasDecimais().SetqCom(7);
    EXPECT_EQ(d.CasasDecimais().qCom(), 4);
    // Unit-value decimals are held between 0 and 10: -1 gives 0 and 11 gives 10.
    d.CasasDecimais().SetvUnCom(-1);
    EXPECT_EQ(d.CasasDecimais().vUnCom(), 0);
    d.CasasDecimais().SetvUnCom(11);
    EXPECT_EQ(d.CasasDecimais().vUnCom(), 10);
    // A negative copy count is ignored, so the 3 set just before is kept.
    d.SetNumCopias(3);
    d.SetNumCopias(-2);
    EXPECT_EQ(d.NumCopias(), 3);

    // One row sets the same decimals and mask for both quantity and unit value, so both outputs
    // come from the same settings; `forcar` reaches only the quantity.
    struct Caso
    {
        TDetFormato formato;
        int casas;
        const char *mascara;
        double valor;
        bool forcar;
        const char *quantidade;
        const char *unitario;
    } casos[] = {
        {tdetInteger, 2, "", 3, false, "3", "3,00"},
        {tdetInteger, 2, "", 3, true, "3,00", "3,00"},
        {tdetInteger, 2, "", 1234.5, true, "1.234,50", "1.234,50"},
        {tdetInteger, 3, "", 2.5, false, "2,500", "2,500"},
        {tdetInteger, 0, "", 2.6, true, "3", "3"},
        // A half goes to the even neighbour (ABNT), as the screen and the note round it.
        {tdetInteger, 4, "", 0.12345, true, "0,1234", "0,1234"},
        {tdetInteger, 4, "", 0.12355, true, "0,1236", "0,1236"},
        {tdetMascara, 2, ",0.000", 1234.5678, true, "1.234,568", "1.234,568"},
        {tdetMascara, 2, "0.00", 1234.5, true, "1234,50", "1234,50"},
        {tdetMascara, 2, "#,##0.0##", 7.25, true, "7,25", "7,25"},
    };
    for (const Caso &c : casos) {
        TFiscalNFeDANFCEFR r;
        r.CasasDecimais().Formato = c.formato;
        r.CasasDecimais().SetqCom(c.casas);
        r.CasasDecimais().SetvUnCom(c.casas);
        r.CasasDecimais().MaskqCom = QString::fromLatin1(c.mascara);
        r.CasasDecimais().MaskvUnCom = QString::fromLatin1(c.mascara);
        // The value is streamed so that a failing row names itself.
        EXPECT_EQ(r.FormatarQuantidade(c.valor, c.forcar), QString::fromLatin1(c.quantidade)) << c.valor;
        EXPECT_EQ(r.FormatarValorUnitario(c.valor), QString::fromLatin1(c.unitario)) << c.valor;
    }
}

TEST(DanfeBase, PathPdfAndDocumentName)
{
    // `antes` is a folder set first (empty means none), `valor` is the path then given, and the
    // last two fields are the stored folder and document name that are expected.
    struct Caso
    {
        const char *antes;
        const char *valor;
        const char *pasta;
        const char *documento;
    } casos[] = {
        {"", "  /srv/pdf/danfe.pdf  ", "/srv/pdf/", "danfe.pdf"},
        {"", "/srv/pdf", "/srv/pdf/", ""},
        {"", "/srv/pdv.v2", "/srv/pdv.v2/", ""},            // a dotted folder stays a folder
        {"", "/srv/pdv.v2/nota.PDF", "/srv/pdv.v2/", "nota.PDF"},
        {"", "C:\\Corvanetek\\pdv\\PDF", "C:\\Corvanetek\\pdv\\PDF\\", ""},
        {"/srv/a/", "", "/srv/a/", ""},                      // empty keeps the folder
        {"/srv/a/", "   ", "/srv/a/", ""},
    };
    for (const Caso &c : casos) {
        TFiscalNFeDANFCEFR d;
        // Only the blank-value rows set an earlier folder, to show that an empty or all-blank
        // value leaves it in place.
        if (*c.antes)
            d.SetPathPDF(QString::fromLatin1(c.antes));
        d.SetPathPDF(QString::fromLatin1(c.valor));
        EXPECT_EQ(d.GetPathPDFArmazenado(), QString::fromLatin1(c.pasta)) << c.valor;
        EXPECT_EQ(d.NomeDocumento(), QString::fromLatin1(c.documento)) << c.valor;
    }
    TFiscalNFeDANFCEFR d;
    // With nothing set, the PDF folder defaults to the application folder plus "/pdf/".
    EXPECT_EQ(d.GetPathPDF(), PastaAplicativo() + QStringLiteral("/pdf/"));
    // A full name is split: its folder becomes the stored path and its last part becomes the
    // document, gaining ".pdf".
    d.SetNomeDocumento(QStringLiteral("/tmp/saida/recibo"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("recibo.pdf"));
    EXPECT_EQ(d.GetPathPDFArmazenado(), QStringLiteral("/tmp/saida/"));
}

TEST(DanfeBase, TextRules)
{
    TFiscalNFeDANFCEFR d;
    TNFe n;
    NotaDANFE(n, Situacao::Autorizada);
    // With EAN printing on, "SEM GTIN" falls back to the trimmed own code, and a real GTIN is
    // printed trimmed.
    d.ImprimeCodigoEan = true;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("SEM GTIN"), QStringLiteral(" 001 ")), QStringLiteral("001"));
    EXPECT_EQ(d.ManterCodigo(QStringLiteral(" 7891234567895 "), QStringLiteral("001")), QStringLiteral("7891234567895"));
    // With EAN printing off, the own code is printed even when a GTIN exists.
    d.ImprimeCodigoEan = false;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("7891234567895"), QStringLiteral("001")), QStringLiteral("001"));
    // Two units are trimmed and joined by CRLF; a second quantity of 0 prints only the first
    // value, while a non-zero second unit value is appended on its own line.
    EXPECT_EQ(d.ManterUnidades(QStringLiteral("UN "), QStringLiteral(" CX")), QStringLiteral("UN\r\nCX"));
    EXPECT_EQ(d.ManterQuantidades(2, 0), QStringLiteral("2,00"));
    EXPECT_EQ(d.ManterValoresUnitarios(1.5, 3), QStringLiteral("1,50\r\n3,00"));
    // By default the line value is net of the discount, 10 - 1 = 9,00; turning the net total off
    // prints the gross 10,00.
    EXPECT_EQ(d.ManterVprod(10, 1), QStringLiteral("9,00"));
    d.ImprimeTotalLiquido = false;
    EXPECT_EQ(d.ManterVprod(10, 1), QStringLiteral("10,00"));
    // Taxes per item print as 0,00 until showing them is turned on.
    EXPECT_EQ(d.ManterdvTotTrib(2.1), QStringLiteral("0,00"));
    d.ExibeTotalTributosItem = true;
    EXPECT_EQ(d.ManterdvTotTrib(2.1), QStringLiteral("2,10"));
    // Simples Nacional prints the CSOSN (102), while the normal regime prints the CST (60).
    EXPECT_EQ(d.ManterCst(crtSimplesNacional, csosn102, cst00), QStringLiteral("102"));
    EXPECT_EQ(d.ManterCst(crtRegimeNormal, csosn102, cst60), QStringLiteral("60"));
    // The number of digits picks the mask: 14 digits give a CNPJ and 11 give a CPF, each with a
    // leading blank and a label.
    EXPECT_EQ(d.TrataDocumento(QStringLiteral("11222333000181")), QStringLiteral(" CNPJ: 11.222.333/0001-81"));
    EXPECT_EQ(d.TrataDocumento(QStringLiteral("52998224725")), QStringLiteral(" CPF: 529.982.247-25"));

    // A fiscal text that already ends in ";" is kept as it is; otherwise "; " is appended, but
    // only while the note still has complementary information after it.
    n.InfAdic.infAdFisco = QStringLiteral("Fisco;");
    EXPECT_EQ(d.ManterInfAdFisco(n), QStringLiteral("Fisco;"));
    n.InfAdic.infAdFisco = QStringLiteral("Fisco");
    EXPECT_EQ(d.ManterInfAdFisco(n), QStringLiteral("Fisco; "));
    n.InfAdic.infCpl.clear();
    EXPECT_EQ(d.ManterInfAdFisco(n), QStringLiteral("Fisco"));
    // Each taxpayer observation prints as "field: text;", and the list ends in one blank.
    auto *a = n.InfAdic.obsCont.New();
    a->xCampo = QStringLiteral("X");
    a->xTexto = QStringLiteral("1");
    auto *b = n.InfAdic.obsCont.New();
    b->xCampo = QStringLiteral("Y");
    b->xTexto = QStringLiteral("2");
    EXPECT_EQ(d.ManterInfContr(n), QStringLiteral("X: 1;Y: 2; "));
    d.ImprimeInfContr = false;
    EXPECT_EQ(d.ManterInfContr(n), QString());
    // Only the prefix with the process number and the "; " ending are checked, not the text chosen
    // for the origin.
    auto *p = n.InfAdic.procRef.New();
    p->nProc = QStringLiteral("123");
    p->indProc = ipSEFAZ;
    EXPECT_TRUE(d.ManterProcreferenciado(n).startsWith(QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: ")));
    EXPECT_TRUE(d.ManterProcreferenciado(n).endsWith(QStringLiteral("; ")));

    // Additional product text is split at ";" into lines, each preceded by CRLF while line breaks
    // in details are on.
    n.Det.Items(0)->infAdProd = QStringLiteral("lote 5;validade 10");
    EXPECT_EQ(d.ManterinfAdProd(n, 0), QStringLiteral("\r\nlote 5\r\nvalidade 10"));
    // Without line breaks, the parts follow the product name joined by " - ", and an item index
    // past the end gives an empty text.
    d.QuebraLinhaEmDetalhamentos = false;
    EXPECT_EQ(d.ManterXProd(n, 0), QStringLiteral("PÃO FRANCÊS & LEITE - lote 5 - validade 10"));
    EXPECT_EQ(d.ManterXProd(n, 99), QString());
    d.ExibeInforAdicProduto = TFiscalDFeDANFeReport::infNenhum;
    EXPECT_EQ(d.ManterinfAdProd(n, 0), QString());

    // Type, brand and authorisation are all asked for; an integrated card prints all three.
    TpagCollectionItem pag;
    pag.tPag = fpCartaoCredito;
    pag.tpIntegra = tiPagIntegrado;
    pag.tBand = bcVisa;
    pag.cAut = QStringLiteral("777");
    d.DescricaoPagamentos = icaTipo | icaBandeira | icaAutorizacao;
    EXPECT_EQ(d.ManterDescricaoPagamentos(pag), QStringLiteral("Cartão de Crédito Visa - Aut: 777"));
    // When the card is not integrated, the brand and authorisation parts print empty, leaving the
    // two trailing blanks that are expected.
    pag.tpIntegra = tiPagNaoIntegrado;
    EXPECT_EQ(d.ManterDescricaoPagamentos(pag), QStringLiteral("Cartão de Crédito  "));

    // The one-line and two-line settings exclude each other: the last one set wins.
    d.SetImprimeEmDuasLinhas(true);
    d.SetImprimeEmUmaLinha(true);
    EXPECT_TRUE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
}

TEST(DanfeBase, FormattingRules)
{
    // Punctuation is dropped before formatting: 8 digits are local, 10 or 11 digits take an area
    // code, a leading 0800 takes its own grouping, 12 or 13 digits starting with 55 take the
    // country code, and "0" or empty gives empty.
    const std::pair<const char *, const char *> fones[] = {
        {"(11) 3333-4444", "(11)3333-4444"}, {"08001234567", "0800-123-4567"}, {"33334444", "3333-4444"},
        {"11987654321", "(11)98765-4321"},   {"551133334444", "+55(11)3333-4444"}, {"0", ""}, {"", ""},
        {"5511987654321", "+55(11)98765-4321"}, {"987654321", "98765-4321"}};
    for (const auto &[entrada, saida] : fones)
        EXPECT_EQ(FormatarFone(QString::fromLatin1(entrada)), QString::fromLatin1(saida)) << entrada;
    // Seven or eight digits are left-padded to eight (1310100 gives 01310-100); up to five digits
    // are taken as the prefix, left-padded, with -000 added (1234 gives 01234-000).
    const std::pair<int, const char *> ceps[] = {{1310100, "01310-100"}, {1234, "01234-000"}, {12345, "12345-000"},
                                                 {20040002, "20040-002"}};
    for (const auto &[entrada, saida] : ceps)
        EXPECT_EQ(FormatarCEP(entrada), QString::fromLatin1(saida)) << entrada;
    // An already formatted CNPJ passes unchanged, while a short run of digits is left-padded as an
    // 11-digit CPF.
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("11.222.333/0001-81")), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("1234")), QStringLiteral("000.000.012-34"));
    EXPECT_EQ(FormatarCNPJouCPF(QString()), QString());
    // Letters are uppercased and stripped of accents; a symbol with no plain letter becomes a
    // blank, hence the three blanks in "MOGI   NANDU".
    EXPECT_EQ(NormalizarMunicipio(QStringLiteral("São João d'Aliança-go")), QStringLiteral("SAO JOAO D'ALIANCA-GO"));
    EXPECT_EQ(NormalizarMunicipio(QStringLiteral("Mogi € Ñandú")), QStringLiteral("MOGI   NANDU"));
}

// Type 7 is outside the table and falls back to the default template; three decimals choose the
// fuel-station template for type 2, and the receipt flag takes precedence over three decimals.
TEST(DanfeVenda, TemplateChoiceAndCopies)
{
    struct Caso
    {
        int tipo;
        bool tresCasas;
        bool comprovante;
        const char *arquivo;
    } casos[] = {
        {0, false, false, "DANFeNFCe.fr3"},           {1, false, false, "DANFeNFCe TM-T20.fr3"},
        {2, false, false, "DANFeNFCe 48mm.fr3"},      {3, false, false, "DANFeNFCe EH.fr3"},
        {4, false, false, "DANFeNFCe[Reduzida].fr3"}, {7, false, false, "DANFeNFCe.fr3"},
        {2, true, false, "DANFeNFCePosto.fr3"},       {2, false, true, "DANFeComprovante 48mm.fr3"},
        {0, true, true, "DANFeComprovante.fr3"},
    };
    for (const Caso &c : casos) {
        // The chosen path is under the program's "Report/" folder, and the same name must also
        // exist among the repository templates.
        const QString arquivo = ArquivoTemplateDANFE(c.tipo, c.tresCasas, c.comprovante);
        EXPECT_EQ(arquivo, programPath(QStringLiteral("Report/") + QString::fromLatin1(c.arquivo))) << c.tipo;
        // Every name the closing can choose is a template we ship.
        EXPECT_TRUE(QFile::exists(PastaModelos() + QString::fromLatin1(c.arquivo))) << c.arquivo;
    }

    ImpressoraDANFE impressora;
    NotaDANFE(impressora.fiscal.NotasFiscais().Add()->NFe(), Situacao::Autorizada);
    // Zero or negative copies print nothing and return 0; otherwise the return value equals the
    // number of prints.
    for (const auto &[copias, esperadas] : {std::pair{0, 0}, std::pair{-3, 0}, std::pair{2, 2}}) {
        impressora.impressos.clear();
        EXPECT_EQ(ImprimirCopiasDANFE(impressora.fiscal.NotasFiscais(), copias, true), esperadas);
        EXPECT_EQ(impressora.impressos.size(), esperadas) << copias;
    }
}

TEST(DanfeVenda, TheClosingsPrintAndPdf)
{
    ImpressoraDANFE impressora;
    TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, Situacao::Autorizada);
    // The note's own change is cleared, so "Troco R$" on the later print can only come from the
    // change given with the sale (3,50).
    nfe.pag.vTroco = Decimal4();
    QTemporaryDir pasta;
    ImpressaoDANFEVenda v;
    v.impressora = QStringLiteral("LPT1");
    v.modelo = PastaModelos() + QStringLiteral("DANFeNFCe 48mm.fr3");
    // A logo file that does not exist leaves the printer's logo empty rather than failing.
    v.logo = QStringLiteral("/nao/existe.png");
    v.troco = D("3.50");
    v.copias = 0;
    v.pastaPDF = pasta.path() + QStringLiteral("/PDF");
    // With copies at 0 and a PDF folder set, only the PDF is made, at folder/key-nfe.pdf, and its
    // path is returned.
    const QString pdf = ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), v);
    EXPECT_TRUE(impressora.impressos.isEmpty()); // no copies asked: nothing printed
    EXPECT_EQ(pdf, v.pastaPDF + u'/' + Chave(nfe) + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(impressora.danfe.Logo.isEmpty());
    v.copias = 1;
    // With no PDF folder, nothing is written and the return value is empty.
    v.pastaPDF.clear();
    EXPECT_EQ(ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), v), QString());
    ASSERT_EQ(impressora.impressos.size(), 1);
    EXPECT_TRUE(impressora.impressos.first().contains("Troco R$"));
}

TEST(DanfeVenda, PreviewQuestionDrawerAndCopiesOfTheClosingsPrint)
{
    // What reaches the printer and the preview for each setting of the terminal.
    struct Caso
    {
        const char *nome;
        bool preview, modulo, pergunta;
        // `preview` is the preview setting, `modulo` is whether the module prints the receipt and
        // `pergunta` is whether to ask; the expected counts are the prints and the previews.
        int resposta; // -1: no question expected; else the operator's answer (0 No, 1 Yes)
        int copias;
        int impressos, vistos;
        bool gaveta; // the drawer opened
    } casos[] = {
        {"preview, module said no", true, false, false, -1, 2, 0, 2, false},
        {"no question", false, true, false, -1, 2, 2, 0, false},
        {"module said no", false, false, true, -1, 2, 0, 0, false},
        {"asked, yes", false, true, true, 1, 2, 2, 0, false},
        {"asked, no: drawer", false, true, true, 0, 2, 0, 0, true},
        {"no copies, no question", false, true, false, -1, 0, 0, 0, false},
        {"no copies, asked, yes", false, true, true, 1, 0, 0, 0, false},
    };
    for (const Caso &c : casos) {
        ImpressoraDANFE impressora;
        NotaDANFE(impressora.fiscal.NotasFiscais().Add()->NFe(), Situacao::Autorizada);
        int vistos = 0;
        // The preview hook only counts, so no window opens.
        impressora.danfe.Driver().Visualizar = [&](const report::PreparedReport &) { ++vistos; };
        QStringList perguntas;
        bool gaveta = false;
        ImpressaoDANFEVenda v;
        v.modelo = PastaModelos() + QStringLiteral("DANFeNFCe.fr3");
        v.copias = c.copias;
        v.mostraPreview = c.preview;
        v.imprimeCupomModulo = c.modulo;
        v.perguntaImpressao = c.pergunta;
        // Records "text|title" and answers yes only when the row's answer is 1.
        v.pergunta = [&](const QString &texto, const QString &titulo) {
            perguntas << texto + u'|' + titulo;
            return c.resposta == 1;
        };
        v.abreGaveta = [&] { gaveta = true; };
        EXPECT_EQ(ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), v), QString()) << c.nome;
        EXPECT_EQ(impressora.impressos.size(), c.impressos) << c.nome;
        EXPECT_EQ(vistos, c.vistos) << c.nome;
        EXPECT_EQ(gaveta, c.gaveta) << c.nome;
        // When a question is expected, exactly one is asked, with this fixed text and title.
        EXPECT_EQ(perguntas, c.resposta < 0 ? QStringList() : QStringList{QStringLiteral("Deseja imprimir o cupom?|Corvanetek")})
            << c.nome;
    }
}

TEST(DanfeVenda, APrinterFailureStillLeavesThePdfAndIsTold)
{
    ImpressoraDANFE impressora;
    TNFe &nfe = impressora.fiscal.NotasFiscais().Add()->NFe();
    NotaDANFE(nfe, Situacao::Autorizada);
    // The print hook throws as a printer out of paper would.
    impressora.danfe.Driver().Imprimir = [](const report::PreparedReport &) {
        throw report::ReportError(QStringLiteral("Porta LPT1 sem papel"));
    };
    QTemporaryDir pasta;
    ImpressaoDANFEVenda v;
    v.modelo = PastaModelos() + QStringLiteral("DANFeNFCe.fr3");
    v.pastaPDF = pasta.path();
    try {
        // The error must reach the caller with its message, not be answered as a successful print.
        ImprimirDANFEVenda(impressora.danfe, impressora.fiscal.NotasFiscais(), v);
        ADD_FAILURE() << "a failed print answered as printed";
    } catch (const report::ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Porta LPT1 sem papel"));
    }
    // The PDF was still written, so it is made before the print is tried.
    EXPECT_TRUE(QFile::exists(pasta.path() + u'/' + Chave(nfe) + QStringLiteral("-nfe.pdf")));
}

TEST(DanfeBase, ErrorsOfThePrinterAndItsLink)
{
    TFiscalDFeDANFeReport base;
    try {
        // The base report class refuses to print, naming itself in the message.
        base.ImprimirDANFE(nullptr);
        ADD_FAILURE();
    } catch (const EFiscalNFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ImprimirDANFE não implementado em: TFiscalDFeDANFeReport"));
    }
    TFiscalNFeDANFCEFR d;
    try {
        d.ImprimirDANFEResumidoPDF(nullptr);
        ADD_FAILURE();
    } catch (const EFiscalNFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ImprimirDANFEResumidoPDF não implementado em: TFiscalNFeDANFCEFR"));
    }
    // A DFe component that is not a TFiscalNFe, with the fewest overrides needed to be built.
    struct OutroDFe : TFiscalDFe
    {
        QString GetNomeModeloDFe() const override { return QStringLiteral("CTe"); }
        QString GetNameSpaceURI() const override { return QString(); }
        QString SchemaDoServico(const QString &) const override { return QString(); }
    };
    TFiscalNFe fiscal;
    // Linking is two-way: the component points back to the printer.
    d.SetFiscalNFe(&fiscal);
    EXPECT_EQ(fiscal.DANFE(), &d);
    OutroDFe outro;
    try {
        // A component of another kind is refused, and the earlier link stays, as the next check
        // shows.
        d.SetFiscalNFe(&outro);
        ADD_FAILURE();
    } catch (const EFiscalNFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("FiscalDANFE.NFE deve ser do tipo TFiscalNFe"));
    }
    EXPECT_EQ(d.FiscalNFe(), &fiscal);
    // Passing null unlinks both sides.
    d.SetFiscalNFe(nullptr);
    EXPECT_EQ(fiscal.DANFE(), nullptr);
}

TEST(DanfeNFe, PrinterSettingsAndRules)
{
    TFiscalNFeDANFEFR d;
    // The custom percentage is kept only in personalised mode: set in any other mode it reads 0,
    // and leaving that mode clears it.
    d.SetTributosPercentual(ptValorNF);
    d.SetTributosPercentualPersonalizado(12);
    EXPECT_EQ(d.TributosPercentualPersonalizado(), 0);
    d.SetTributosPercentual(ptPersonalizado);
    d.SetTributosPercentualPersonalizado(12);
    // In personalised mode the custom percentage is returned whatever the arguments are.
    EXPECT_EQ(d.ManterVTribPerc(1, 2, 3), 12);
    d.SetTributosPercentual(ptValorProdutos);
    EXPECT_EQ(d.TributosPercentualPersonalizado(), 0);
    // Based on product value, 5 of 50 gives 5 / 50 × 100 = 10.
    EXPECT_DOUBLE_EQ(d.ManterVTribPerc(5, 50, 0), 10);

    TNFe n;
    NotaNFe55(n);
    TveicProd &v = n.Det.Items(0)->Prod.veicProd;
    v.chassi = QStringLiteral("9BWZZZ377VT004251");
    v.xCor = QStringLiteral("PRATA");
    v.nSerie = QStringLiteral("S1");
    v.tpComb = QStringLiteral("02");
    v.nMotor = QStringLiteral("M1");
    v.anoMod = 2024;
    v.anoFab = 2023;
    d.QuebraLinhaEmDetalhamentos = false;
    // Each vehicle field follows " - " with its label, the fuel code prints as its description,
    // and the text ends in " - "; an item with no vehicle gives empty.
    EXPECT_EQ(d.ManterVeiculos(n, 0), QStringLiteral(" - CHASSI: 9BWZZZ377VT004251 - NOME DA COR: PRATA - NÚMERO DE SÉRIE: S1"
                                                     " - COMBUSTÍVEL: ") + TpCombToDescStr(QStringLiteral("02"))
                                          + QStringLiteral(" - NÚMERO DO MOTOR: M1 - ANO DO MODELO: 2024"
                                                           " - ANO DE FABRICAÇÃO: 2023 - "));
    EXPECT_EQ(d.ManterVeiculos(n, 1), QString());

    // References: the NF-e key, then a paper note and a fiscal-printer coupon.
    const QString refs = d.ManterDocreferenciados(n);
    // References follow the note's order; the label comes from the model in each key, and the two
    // keys below differ only in that field (65 against 55).
    EXPECT_TRUE(refs.startsWith(QStringLiteral("NFe Ref.:(") + FormatarChaveAcesso(n.Ide.NFref.Items(0)->refNFe) + u')'))
        << refs.toStdString();
    // A paper note prints its series, number, masked emitter CNPJ and model.
    EXPECT_TRUE(refs.contains(QStringLiteral(", NF Ref.:(série: 1 número: 55 emit: 11.222.333/0001-81 modelo: 1)")));
    TNFe dois;
    dois.Ide.NFref.New()->refNFe = QStringLiteral("35240511222333000181650010000012341246813571");
    dois.Ide.NFref.New()->refNFe = QStringLiteral("35240511222333000181550010000012341246813571");
    EXPECT_EQ(d.ManterDocreferenciados(dois).left(11), QStringLiteral("NFCe Ref.:("));
    EXPECT_TRUE(d.ManterDocreferenciados(dois).contains(QStringLiteral("), NFe Ref.:(")));

    TNFe dpec;
    dpec.Ide.tpEmis = teDPEC;
    // DPEC prints the start time and reason labels even with those values left empty; offline
    // prints one fixed sentence instead.
    EXPECT_TRUE(d.ManterContingencia(dpec).contains(QStringLiteral("DATA/HORA INÍCIO:  ;MOTIVO CONTINGÊNCIA:  ;")));
    dpec.Ide.tpEmis = teOffLine;
    EXPECT_EQ(d.ManterContingencia(dpec),
              QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;"));
    EXPECT_EQ(d.ManterVDesc(10, 50, 2), 10);
    d.ImprimeDescPorPercentual = true;
    EXPECT_EQ(d.ManterVDesc(10, 50, 2), 10);
    // With the percentage display on, a base of 0 gives 0.
    EXPECT_EQ(d.ManterVDesc(10, 0, 2), 0);
    d.ImprimeDescAcrescItem = idaiComValor;
    // Showing the discount with its value hides the column for 0 and shows it for 1.
    EXPECT_FALSE(d.ManterColunaDesconto(0));
    EXPECT_TRUE(d.ManterColunaDesconto(1));
    n.Dest.ISUF = QStringLiteral("123");
    EXPECT_EQ(d.ManterSuframa(n), QStringLiteral("INSCRIÇÃO SUFRAMA: 123"));
    // Expected to carry no ";" separator for this note.
    EXPECT_FALSE(d.ManterInformacoesDadosAdicionais(n).contains(u';'));
    // Fuel item: the pump totaliser is printed whatever the members.
    d.DetCombustiveis = 0;
    // With the fuel details set to 0, item 2 still prints its pump, tank and start totaliser.
    EXPECT_TRUE(d.ManterCombustivel(n, 2).contains(QStringLiteral("ENCERRANTE - BICO: 3 - TANQUE: 1 - NO INÍCIO: 1.000,000")));
}

} // namespace
} // namespace corvane::nfce::teste
