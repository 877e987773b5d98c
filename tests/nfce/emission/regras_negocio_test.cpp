// The authority's rejection rules checked before sending: a sound NFC-e passes, and each case of
// the table breaks exactly the rules listed, with their codes and texts.
#include "component_support.h"

#include "nfce/emission/component/regrasnegocio.h"
#include "nfce/model/chave.h"

#include <QRegularExpression>

#include <functional>

using namespace comptest;

namespace {

// Emission instant of every note in these tests; the default context's clock is 60 s later.
const QDateTime kEmissao(QDate(2024, 3, 15), QTime(10, 30, 0));

// Context of an SP (35) authoriser in homologation with normal emission; agora is the clock the
// time rules compare the emission with.
ContextoRegrasNegocio contexto(const QDateTime &agora = kEmissao.addSecs(60))
{
    ContextoRegrasNegocio c;
    c.formaEmissao = teNormal;
    c.ambiente = taHomologacao;
    c.ufCodigo = 35;
    c.agora = agora;
    return c;
}

// The key from the note's own fields, as the writer computes it.
void recalcularChave(TNFe &n)
{
    // Rebuilds the access key from state, CNPJ, series, date, number, emission type, code and
    // model. A case that changes those fields keeps a matching key unless its refazerChave is
    // false.
    n.infNFe.ID = QStringLiteral("NFe")
        + MontarChaveAcesso(n.Ide.cUF, n.Emit.CNPJCPF, n.Ide.serie, n.Ide.dEmi, n.Ide.nNF,
                            TpEmisToStr(n.Ide.tpEmis).toInt(), n.Ide.cNF, n.Ide.modelo);
}

// A two-item NFC-e of SP that breaks no rule.
TNFe notaSadia()
{
    TNFe n;
    n.infNFe.setVersao(4.0);
    // Note number 101 issued at kEmissao. The recipient is marked non-contributor because a
    // contributor breaks 789.
    preencherNota(n, 101, kEmissao);
    n.Dest.indIEDest = inNaoContribuinte;
    recalcularChave(n);
    return n;
}

QStringList codigos(const QString &texto)
{
    QStringList out;
    // A rule line starts with three digits and a hyphen; the header line does not, so it is
    // skipped. Codes keep their order and repeats, so an item rule shows once per item.
    static const QRegularExpression re(QStringLiteral("^(\\d{3})-"));
    for (const QString &linha : texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const auto m = re.match(linha);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

struct Caso
{
    // nome labels the trace, mudar edits the note and the context, and esperados lists the codes
    // in the order the rules report them.
    const char *nome;
    std::function<void(TNFe &, ContextoRegrasNegocio &)> mudar;
    QStringList esperados;
    bool refazerChave = true;
};

} // namespace

TEST(RegrasNegocio, SoundNoteBreaksNothing)
{
    EXPECT_EQ(ValidarRegrasdeNegocios(notaSadia(), contexto()), QString());
}

TEST(RegrasNegocio, TableOfRejections)
{
    const Decimal4 d100 = dec("100");
    // Time rules: 4 min ahead passes and 6 min ahead breaks 703. Six minutes late breaks 704 in
    // normal emission and 712 offline, and 31 days late adds 228.
    const std::vector<Caso> casos = {
        {"issued 4 min ahead passes 703", [](TNFe &, ContextoRegrasNegocio &c) { c.agora = kEmissao.addSecs(-240); }, {}},
        {"issued 6 min ahead breaks 703", [](TNFe &, ContextoRegrasNegocio &c) { c.agora = kEmissao.addSecs(-360); }, {"703"}},
        {"issued 6 min ago, normal emission", [](TNFe &, ContextoRegrasNegocio &c) { c.agora = kEmissao.addSecs(360); }, {"704"}},
        {"issued 6 min ago, offline", [](TNFe &n, ContextoRegrasNegocio &c) {
             c.agora = kEmissao.addSecs(360);
             n.Emit.EnderEmit.UF = QStringLiteral("SP");
             n.Ide.tpEmis = teOffLine;
             n.Ide.dhCont = kEmissao;
             n.Ide.xJust = QStringLiteral("Falha na Conexao com a Internet");
         }, {"712"}},
        {"31 days late", [](TNFe &, ContextoRegrasNegocio &c) { c.agora = kEmissao.addDays(31); }, {"228", "704"}},
        {"offline without justification", [](TNFe &n, ContextoRegrasNegocio &) { n.Ide.tpEmis = teOffLine; }, {"557", "712"}},
        {"normal emission with justification", [](TNFe &n, ContextoRegrasNegocio &) { n.Ide.xJust = QStringLiteral("x"); }, {"556"}},
        {"key not from the fields", [](TNFe &n, ContextoRegrasNegocio &) { n.Ide.nNF = 102; }, {"502"}, false},
        {"key check digit", [](TNFe &n, ContextoRegrasNegocio &) {
             // Flips the last character, the check digit, to 1 if it is 0 and to 0 otherwise, so
             // the key no longer checks and breaks 253 alone.
             QString id = n.infNFe.ID;
             id[id.size() - 1] = id.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
             n.infNFe.ID = id;
         }, {"253"}, false},
        {"environment differs", [](TNFe &, ContextoRegrasNegocio &c) { c.ambiente = taProducao; }, {"252"}},
        {"other authorising state", [](TNFe &, ContextoRegrasNegocio &c) { c.ufCodigo = 33; }, {"226"}},
        {"issuer IE empty", [](TNFe &n, ContextoRegrasNegocio &) { n.Emit.IE.clear(); }, {"229", "209"}},
        {"recipient CNPJ invalid", [](TNFe &n, ContextoRegrasNegocio &) { n.Dest.CNPJCPF = QStringLiteral("12345678000100"); }, {"208"}},
        {"recipient contributor", [](TNFe &n, ContextoRegrasNegocio &) { n.Dest.indIEDest = inContribuinte; }, {"789"}},
        {"freight on a counter sale", [](TNFe &n, ContextoRegrasNegocio &) { n.Transp.modFrete = mfContaEmitente; }, {"753"}},
        {"home delivery without carrier nor address", [](TNFe &n, ContextoRegrasNegocio &) {
             n.Ide.indPres = pcEntregaDomicilio;
         }, {"787", "786"}},
        {"not in person", [](TNFe &n, ContextoRegrasNegocio &) { n.Ide.indPres = pcInternet; }, {"717"}},
        {"no payment", [](TNFe &n, ContextoRegrasNegocio &) { n.pag.Clear(); }, {"769", "865"}},
        {"CFOP 5102 passes", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[0]->Prod.CFOP = QStringLiteral("5102"); }, {}},
        {"CFOP 5949", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[0]->Prod.CFOP = QStringLiteral("5949"); }, {"725"}},
        {"short NCM", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[1]->Prod.NCM = QStringLiteral("1905"); }, {"777"}},
        {"NCM 00 left out of vProd", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[1]->Prod.NCM = QStringLiteral("00"); }, {"564", "610"}},
        {"item outside the total", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[1]->Prod.IndTot = itNaoSomaTotalNFe; }, {"774", "564", "610"}},
        {"CST 51 deferral", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[0]->Imposto.ICMS.CST = cst51; }, {"740"}},
        {"ICMS differs from base x rate", [](TNFe &n, ContextoRegrasNegocio &) {
             // 10.00 × 18% = 1.80. Here 1.82 is 0.02 off and breaks 528, while 1.81 in the next
             // case passes, so one cent is allowed. The totals follow the item so that no total
             // rule breaks.
             TICMS &i = n.Det[0]->Imposto.ICMS;
             i.CST = cst00;
             i.vBC = dec("10.00");
             i.pICMS = dec("18.00");
             i.vICMS = dec("1.82");
             n.Total.ICMSTot.vBC = dec("10.00");
             n.Total.ICMSTot.vICMS = dec("1.82");
         }, {"528"}},
        {"ICMS within a cent of base x rate", [](TNFe &n, ContextoRegrasNegocio &) {
             TICMS &i = n.Det[0]->Imposto.ICMS;
             i.CST = cst00;
             i.vBC = dec("10.00");
             i.pICMS = dec("18.00");
             i.vICMS = dec("1.81");
             n.Total.ICMSTot.vBC = dec("10.00");
             n.Total.ICMSTot.vICMS = dec("1.81");
         }, {}},
        {"discount total differs", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[0]->Prod.vDesc = dec("0.01"); }, {"537", "610"}},
        {"bad GTIN", [](TNFe &n, ContextoRegrasNegocio &) {
             n.Det[0]->Prod.cEAN = QStringLiteral("7891000100101");
         }, {"611", "885"}},
        {"empty GTIN", [](TNFe &n, ContextoRegrasNegocio &) { n.Det[0]->Prod.cEAN.clear(); }, {"889"}},
        {"GLP 60+30+10 passes", [d100](TNFe &n, ContextoRegrasNegocio &) {
             // 60 + 30 + 10 = 100 passes and 60 + 30 + 9 = 99 breaks 855. The unit is "kg" here
             // and "KG" below, and neither case breaks any other rule.
             TProd &p = n.Det[0]->Prod;
             p.uTrib = QStringLiteral("kg");
             p.comb.cProdANP = 210203001;
             p.comb.pGLP = dec("60");
             p.comb.pGNn = dec("30");
             p.comb.pGNi = dec("10");
         }, {}},
        {"GLP 60+30+9", [](TNFe &n, ContextoRegrasNegocio &) {
             TProd &p = n.Det[0]->Prod;
             p.uTrib = QStringLiteral("KG");
             p.comb.cProdANP = 210203001;
             p.comb.pGLP = dec("60");
             p.comb.pGNn = dec("30");
             p.comb.pGNi = dec("9");
         }, {"855"}},
        {"change given correctly", [](TNFe &n, ContextoRegrasNegocio &) {
             // With 15.00 paid, a change of 0.01 passes, no change breaks 866 and 0.02 breaks 869.
             n.pag[0]->vPag = dec("15.00");
             n.pag.vTroco = dec("0.01");
         }, {}},
        {"paid more without change", [](TNFe &n, ContextoRegrasNegocio &) { n.pag[0]->vPag = dec("15.00"); }, {"866"}},
        {"wrong change", [](TNFe &n, ContextoRegrasNegocio &) {
             n.pag[0]->vPag = dec("15.00");
             n.pag.vTroco = dec("0.02");
         }, {"869"}},
        {"two 'no payment' rows", [](TNFe &n, ContextoRegrasNegocio &) {
             // Both the edited row and the added one say "no payment", which breaks 899.
             n.pag[0]->tPag = fpSemPagamento;
             TpagCollectionItem *p = n.pag.New();
             p->tPag = fpSemPagamento;
         }, {"899"}},
        {"invoice on an NFC-e", [](TNFe &n, ContextoRegrasNegocio &) { n.Cobr.Fat.nFat = QStringLiteral("1"); }, {"760"}},
        {"download CPF invalid", [](TNFe &n, ContextoRegrasNegocio &) {
             n.autXML.New()->CNPJCPF = QStringLiteral("11111111112");
         }, {"325"}},
    };
    // Every case starts from a fresh sound note and the default context, and the codes are
    // compared as an ordered list.
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TNFe n = notaSadia();
        ContextoRegrasNegocio c = contexto();
        caso.mudar(n, c);
        if (caso.refazerChave)
            recalcularChave(n);
        EXPECT_EQ(codigos(RegrasNegocioQuebradas(n, c)), caso.esperados);
    }
}

TEST(RegrasNegocio, TextIsHeaderAndOneLinePerBrokenRuleAndItem)
{
    // Expected text: a header naming the note number, then one "code-Rejeição: text" line per
    // broken rule, item rules suffixed " [nItem: n]", each ending in CRLF, in the order the rules
    // run.
    TNFe n = notaSadia();
    n.Ide.finNFe = fnDevolucao;
    n.Det[0]->Prod.NCM.clear();
    n.Det[1]->Prod.NCM.clear();
    // cNF equal to nNF breaks 897; the devolution purpose breaks 715 and, here, 871 on the payment
    // means.
    n.Ide.cNF = 101; // equal to the note number
    recalcularChave(n);
    EXPECT_EQ(ValidarRegrasdeNegocios(n, contexto()),
              QStringLiteral("Erro(s) nas Regras de negócios da nota: 101\r\n"
                             "897-Rejeição: Código numérico em formato inválido \r\n"
                             "715-Rejeição: Rejeição: NFC-e com finalidade inválida\r\n"
                             "777-Rejeição: Obrigatória a informação do NCM completo [nItem: 1]\r\n"
                             "777-Rejeição: Obrigatória a informação do NCM completo [nItem: 2]\r\n"
                             "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento\r\n"));
    // PrimeiroCodigoRejeicao gives the code of the first rule line, skipping the header.
    EXPECT_EQ(PrimeiroCodigoRejeicao(ValidarRegrasdeNegocios(n, contexto())), 897);
}

TEST_F(ComponenteTest, NoteAndListKeepTheBusinessRuleText)
{
    NotaFiscal *boa = novaNota(101);
    boa->NFe().Dest.indIEDest = inNaoContribuinte;
    boa->GerarXML(); // computes the key
    // 30 s after emission, inside the time window, so this note breaks nothing.
    const QDateTime agora = boa->NFe().Ide.dEmi.addSecs(30);
    EXPECT_TRUE(boa->ValidarRegrasdeNegocios(agora)) << boa->ErroRegrasdeNegocios().toStdString();
    EXPECT_TRUE(boa->ErroRegrasdeNegocios().isEmpty());

    boa->NFe().Dest.indIEDest = inContribuinte;
    // The failed check keeps its text on the note for ErroRegrasdeNegocios to return.
    EXPECT_FALSE(boa->ValidarRegrasdeNegocios(agora));
    EXPECT_TRUE(boa->ErroRegrasdeNegocios().contains(
        QStringLiteral("789-Rejeição: NFC-e para destinatário contribuinte de ICMS\r\n")));

    QString erros;
    EXPECT_FALSE(m_fiscal.NotasFiscais().ValidarRegrasdeNegocios(erros)); // now: 704 too
    EXPECT_TRUE(erros.startsWith(QStringLiteral("Erro(s) nas Regras de negócios da nota: 101\r\n")));
    // The list's text ends with an empty line after the last rule line.
    EXPECT_TRUE(erros.endsWith(QStringLiteral("\r\n\r\n")));
}
