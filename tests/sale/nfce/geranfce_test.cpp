// The note built from a sale: a fixed sale signed and checked by the official schema, xmlsec1,
// independent XPath sums and an independently computed QR text; then the build's rules on small
// sales (coupon discount spread, item discounts counted once, delivery fee in cents, tax
// situations, GTIN, consumer's state, payment forms) and its failures.
#include "nfce/emission/component_support.h"

#include "nfce/emission/component/regrasnegocio.h"
#include "sale/nfce/geranfce.h"
#include "core/money.h"

#include <QCryptographicHash>
#include <QMap>

using namespace comptest;
using namespace corvane::sale::nfce;
using corvane::nfce::TNFe;

namespace {

// An in-memory LeituraNota from which Gera_NFCe reads products, the issuer and the parameters.
// Tests change its public fields before a build, so each test can set up its own issuer and
// catalogue without a database.
class LeituraFixa : public LeituraNota
{
public:
    // Products keyed by code. Both adicionar and produto go through this map, so adding a code
    // again replaces the earlier product.
    QMap<int, ProdutoNota> produtos;
    EmitenteNota emissor;
    ParametrosNota param;

    LeituraFixa()
    {
        emissor.uf = QStringLiteral("SP");
        emissor.codMunicipio = 3550308;
        emissor.endereco = QStringLiteral("RUA DAS FLORES");
        emissor.numero = QStringLiteral("100");
        emissor.bairro = QStringLiteral("CENTRO");
        emissor.cidade = QStringLiteral("SAO PAULO");
        // Regime 3 is the value the failure test shows is accepted. Tests of other regimes
        // overwrite it before building.
        emissor.crt = 3;
        // These are the PIS and COFINS rates the issuer carries. The first test checks vPIS and
        // vCOFINS only against their items' sums, not against these rates.
        emissor.pis = 0.65;
        emissor.cofins = 3;
        emissor.cstPis = 1;
        emissor.cstCofins = 1;
        emissor.cnpj = QStringLiteral("12.345.678/0001-95");
        emissor.ie = QStringLiteral("110042490114");
        emissor.filial = QStringLiteral("LOJA DEMO LTDA");
        emissor.fantasia = QStringLiteral("LOJA DEMO");
        emissor.telefone = QStringLiteral("(11) 3333-4444");
        emissor.cep = QStringLiteral("01001-000");
        param.serie = 1;
        param.textoRodape = QStringLiteral("Volte sempre");
        // Codes 1 to 3 are preloaded with no barcode and CST 000, so a sale using them needs no
        // setup. Code 99 is left out, which is how the failure test reaches the "not found" path.
        for (int c = 1; c <= 3; ++c)
            adicionar(c, QString(), QStringLiteral("000"));
    }

    // `aliq` is the approximate tax burden (ALIQNACIONAL), never the ICMS rate.
    ProdutoNota &adicionar(int codigo, const QString &barras, const QString &cst, double aliq = 13.45)
    {
        // NCM, CFOP and unit are the same for every product, so only the barcode, CST and burden
        // rate differ between tests.
        ProdutoNota p;
        p.codigo = codigo;
        p.nome = QStringLiteral("PRODUTO %1").arg(codigo);
        p.codBarra = barras;
        p.ncm = QStringLiteral("2202.10.00");
        p.cst = cst;
        p.aliqNacional = aliq;
        p.cfop = QStringLiteral("5102");
        p.unidade = QStringLiteral("UN");
        // This returns a reference to the stored entry rather than the local copy, so a caller can
        // set further fields in the same expression, as the first test does with fcpPercent.
        produtos[codigo] = p;
        return produtos[codigo];
    }

    // An unknown code throws here. The failure test shows Gera_NFCe turns that into a result with
    // ok false at stage 6 instead of letting the exception out.
    ProdutoNota produto(int codigo) override
    {
        if (!produtos.contains(codigo))
            throw std::runtime_error("Produto não encontrado no estoque");
        return produtos[codigo];
    }
    EmitenteNota emitente() override { return emissor; }
    ParametrosNota parametros() override { return param; }
};

// An item of the sale with its ICMS rate (ALIQUOTA) of 18 %.
ItemNota item(int codigo, double qtde, double preco, double desconto = 0, const QString &cst = QStringLiteral("000"))
{
    // The ICMS rate is set on the sale item, not on the product. For example, item 4 of 10.00 in
    // the tax test gets vICMS 1.80 from it. The total field is left unset unless cobrado fills it.
    ItemNota i;
    i.aliquota = 18;
    i.codigo = codigo;
    i.produto = QStringLiteral("PRODUTO %1").arg(codigo);
    i.qtde = qtde;
    i.preco = preco;
    i.desconto = desconto;
    i.cst = cst;
    return i;
}

// Options shared by all builds: homologation environment and the current clock. "VALE" is placed
// in both the cash list and the other-forms list; the tax test shows the later list wins, giving
// fpOutro with xPag.
OpcoesNota opcoes()
{
    OpcoesNota o;
    o.ambiente = taHomologacao;
    o.agora = QDateTime::currentDateTime();
    o.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO"), QStringLiteral("VALE")};
    o.formas.cartaoCredito = QStringList{QStringLiteral("CARTAO CREDITO")};
    o.formas.outras = QStringList{QStringLiteral("VALE")};
    return o;
}

// Collects one Decimal4 field of every item's prod as two-decimal text, through a pointer to
// member, so one table can compare vProd, vDesc and vFrete in item order.
QStringList valores(const TNFe &n, Decimal4 TProd::*campo)
{
    QStringList out;
    for (int i = 0; i < n.Det.Count(); ++i)
        out << (n.Det[i]->Prod.*campo).toString(2);
    return out;
}

double xpathSoma(const QString &dir, const QString &arquivo, const QString &caminho)
{
    QByteArray out;
    ssltest::executar(dir, QStringLiteral("xmllint"), {"--xpath", "sum(" + caminho + ")", arquivo}, &out);
    return out.trimmed().toDouble();
}

// Returns the string value of the first node the path selects, or an empty string when none
// matches.
QString xpathTexto(const QString &dir, const QString &arquivo, const QString &caminho)
{
    QByteArray out;
    ssltest::executar(dir, QStringLiteral("xmllint"), {"--xpath", "string(" + caminho + ")", arquivo}, &out);
    return QString::fromUtf8(out.trimmed());
}

// Matches an element by local name whatever its namespace, so the paths need no prefix for the
// note's default namespace.
QString ln(const QString &nome)
{
    return QStringLiteral("*[local-name()='%1']").arg(nome);
}

} // namespace

TEST_F(ComponenteTest, FixedSaleGivesASignedValidNoteWhoseTotalsAreItsItemsSums)
{
    // Stops the test when usarCertificado answers false, before any note is built or signed.
    ASSERT_TRUE(usarCertificado());
    LeituraFixa leitura;
    // Item 1 carries a real GTIN and an FCP percent, so vFCP has a non-zero item. Item 2's code is
    // the shop's own and must become "SEM GTIN". Item 3 is untaxed (CST 041).
    leitura.adicionar(1, QStringLiteral("7891000315507"), QStringLiteral("000")).fcpPercent = 2;
    leitura.adicionar(2, QStringLiteral("2000000001234"), QStringLiteral("060"));
    leitura.adicionar(3, QString(), QStringLiteral("041"));

    // The item values are 24.90, 0.755 × 39.90 = 30.12 and 3 × 7.99 = 23.97, which sum to
    // totalCupom 78.99. Payments of 90.00 less 7.01 change come to 82.99, the note's total.
    VendaNota v;
    v.itens = {item(1, 1, 24.90, 0, QStringLiteral("000")), item(2, 0.755, 39.90, 0, QStringLiteral("060")),
               item(3, 3, 7.99, 0, QStringLiteral("041"))};
    v.totalCupom = 78.99;
    v.descontoCupom = 1.00;
    v.pedidoDelivery = true;
    v.taxaEntrega = 5.00;
    v.cliente.documento = QStringLiteral("529.982.247-25");
    v.cliente.nome = QStringLiteral("MARIA DA SILVA");
    v.cliente.endereco = QStringLiteral("RUA B");
    v.cliente.numero = QStringLiteral("12");
    v.cliente.bairro = QStringLiteral("CENTRO");
    v.cliente.codMunicipio = QStringLiteral("3550308");
    v.cliente.cidade = QStringLiteral("SAO PAULO");
    v.cliente.cep = QStringLiteral("01002-000");
    v.pagamentos = {{QStringLiteral("DINHEIRO"), 50.00}, {QStringLiteral("CARTAO CREDITO"), 40.00}};
    v.troco = 7.01;

    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    const ResultadoGeraNFCe r = Gera_NFCe(nota->NFe(), 4321, v, leitura, opcoes());
    ASSERT_TRUE(r.ok) << r.erro.toStdString() << " stage " << r.etapa;
    // A successful build reports stage 17. The failure test shows stage 6 for errors found while
    // reading the sale.
    EXPECT_EQ(r.etapa, 17);
    const TNFe &n = nota->NFe();
    // 78.99 of products, less the 1.00 coupon discount, plus the 5.00 delivery fee gives 82.99.
    EXPECT_EQ(n.Total.ICMSTot.vNF.toString(2), QStringLiteral("82.99"));

    // The note must be signed first, because the validations and the file written below use the
    // signed XML.
    nota->Assinar();
    EXPECT_NO_THROW(nota->Validar()) << nota->ErroValidacaoCompleto().toStdString();
    EXPECT_TRUE(nota->ValidarRegrasdeNegocios()) << nota->ErroRegrasdeNegocios().toStdString();

    const QString dir = m_dir.path();
    const QString arquivo = QStringLiteral("nota.xml");
    // The signed XML is written into the fixture's directory so that xmllint and xmlsec1 can read
    // it by relative name.
    ASSERT_TRUE(ssltest::escreverArquivo(dir + "/" + arquivo, nota->XMLAssinado().toUtf8()));
    QByteArray saida;
    // Exit code 0 means the file passes the official 4.00 schema. The tool's output is kept for
    // the failure message.
    EXPECT_EQ(ssltest::executar(dir, QStringLiteral("xmllint"),
                                {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", arquivo}, &saida),
              0)
        << saida.toStdString();
    // Verifies the signature against the test CA. The --id-attr option declares infNFe's Id
    // attribute in the NFe namespace as an XML ID, so the signature's reference to it resolves.
    EXPECT_EQ(ssltest::executar(dir, QStringLiteral("xmlsec1"),
                                {"--verify", "--trusted-pem", ssltest::arquivo("ca.pem"), "--id-attr:Id",
                                 "http://www.portalfiscal.inf.br/nfe:infNFe", arquivo},
                                &saida),
              0)
        << saida.toStdString();

    // Each total of ICMSTot equals the sum of its items as written.
    const QString det = "//" + ln("det");
    const QString tot = "//" + ln("ICMSTot") + "/";
    // Each total is paired with the item nodes it must equal. vBC is taken only under a group
    // whose name starts with ICMS, so the PIS and COFINS bases are left out. vTotTrib is taken as
    // a direct child of imposto.
    const struct { const char *total, *item; } pares[] = {
        {"vProd", "prod/*[local-name()='vProd']"},   {"vDesc", "prod/*[local-name()='vDesc']"},
        {"vFrete", "prod/*[local-name()='vFrete']"}, {"vOutro", "prod/*[local-name()='vOutro']"},
        {"vBC", "imposto//*[local-name()='vBC' and parent::*[starts-with(local-name(),'ICMS')]]"},
        {"vICMS", "imposto//*[local-name()='vICMS']"}, {"vFCP", "imposto//*[local-name()='vFCP']"},
        {"vPIS", "imposto//*[local-name()='vPIS']"},   {"vCOFINS", "imposto//*[local-name()='vCOFINS']"},
        {"vTotTrib", "imposto/*[local-name()='vTotTrib']"},
    };
    for (const auto &p : pares) {
        SCOPED_TRACE(p.total);
        QString caminhoItem = QString::fromLatin1(p.item);
        // The plain "prod/" and "imposto" steps are rewritten into namespace-free local-name
        // steps. The second replace cannot hit the first's output, because ln("prod") contains no
        // "imposto".
        caminhoItem.replace(QStringLiteral("prod/"), ln("prod") + "/").replace(QStringLiteral("imposto"), ln("imposto"));
        const double somaItens = xpathSoma(dir, arquivo, det + "/" + caminhoItem);
        const double total = xpathSoma(dir, arquivo, tot + ln(QString::fromLatin1(p.total)));
        // The tolerance only absorbs double arithmetic on two-decimal values. Any cent of
        // difference still fails.
        EXPECT_NEAR(somaItens, total, 0.0001);
    }
    // 78.99 − 1.00 + 0 + 5.00 = 82.99. This checks the total formula on the written file,
    // independently of the build's own vNF.
    EXPECT_NEAR(xpathSoma(dir, arquivo, tot + ln("vProd")) - xpathSoma(dir, arquivo, tot + ln("vDesc"))
                    + xpathSoma(dir, arquivo, tot + ln("vOutro")) + xpathSoma(dir, arquivo, tot + ln("vFrete")),
                xpathSoma(dir, arquivo, tot + ln("vNF")), 0.0001);
    EXPECT_NEAR(xpathSoma(dir, arquivo, tot + ln("vProd")), 78.99, 0.0001);
    // The 26.25 base is 24.90, less its 0.32 share of the 1.00 coupon discount (spread by value),
    // plus its 1.67 share of the 5.00 fee (spread evenly, with the extra cent on the first item).
    EXPECT_NEAR(xpathSoma(dir, arquivo, tot + ln("vICMS")), 4.72, 0.0001); // 18 % of 26.25, the one taxed item
    // The ICMS rate is the item's (18 %), not the product's approximate burden (13,45 %), which
    // gives vTotTrib only: 13,45 % of 24,90 + 30,12 + 23,97.
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("det") + "[1]//" + ln("pICMS")), QStringLiteral("18.0000"));
    // Each item's burden is rounded to cents before summing: 3.349 → 3.35, 4.051 → 4.05 and 3.224
    // → 3.22.
    EXPECT_NEAR(xpathSoma(dir, arquivo, tot + ln("vTotTrib")), 3.35 + 4.05 + 3.22, 0.0001);
    EXPECT_NEAR(xpathSoma(dir, arquivo, tot + ln("vFrete")), 5.00, 0.0001);
    // A delivery sale gives indPres 4 and indIntermed 0. The tax test shows a counter sale gives
    // pcPresencial and an empty indIntermed.
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("indPres")), QStringLiteral("4"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("indIntermed")), QStringLiteral("0"));
    // The signed XML is parsed back into a TNFe to check that indIntermed also survives reading,
    // not just writing.
    TNFe lida;
    ASSERT_TRUE(lida.SetXMLString(nota->XMLAssinado()));
    EXPECT_EQ(lida.Ide.indIntermed, QStringLiteral("0"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("det") + "[1]/" + ln("prod") + "/" + ln("cEAN")),
              QStringLiteral("7891000315507"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("det") + "[2]/" + ln("prod") + "/" + ln("cEAN")),
              QStringLiteral("SEM GTIN"));
    // CST "041" from the sale is written as "41".
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("det") + "[3]//" + ln("CST")), QStringLiteral("41"));

    // The QR text computed independently: key|2|tpAmb|CSC id|SHA-1 of that text and the CSC.
    const QString qr = xpathTexto(dir, arquivo, "//" + ln("qrCode"));
    // The access key the signed note carries is what the QR text must start with.
    const QString chave = nota->NumID();
    // tpAmb is 2 because opcoes chooses homologation, and the CSC id is 1. The hash is the
    // uppercase hex SHA-1 of this text followed by kCSC.
    const QString dados = chave + QStringLiteral("|2|2|1");
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((dados + kCSC).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
    // Only the end is compared, because the URL before "?p=" is not checked here.
    EXPECT_TRUE(qr.endsWith(QStringLiteral("?p=") + dados + QStringLiteral("|") + hash)) << qr.toStdString();
}

TEST_F(ComponenteTest, AThreeDecimalSaleKeepsItsUnitPricesAndWeightsAndWritesTwoDecimalAmounts)
{
    // Only the QR hash depends on kCSC. The rest of this test checks the written XML.
    ASSERT_TRUE(usarCertificado());
    LeituraFixa leitura;
    VendaNota v;
    // 0,515 kg at 5,789 is 2,981 on the screen; 3 at 1,333 is 3,999.
    v.itens = {item(1, 0.515, 5.789), item(2, 3, 1.333)};
    // 2.981 + 3.999 = 6.980, the till's three-decimal total.
    v.totalCupom = 6.980;
    v.pagamentos = {{QStringLiteral("DINHEIRO"), 6.980}};
    OpcoesNota o = opcoes();
    // The tresCasas parameter makes the build report three decimal places for the receipt printout
    // (casasDanfe).
    leitura.param.tresCasas = true;

    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    const ResultadoGeraNFCe r = Gera_NFCe(nota->NFe(), 77, v, leitura, o);
    ASSERT_TRUE(r.ok) << r.erro.toStdString() << " stage " << r.etapa;
    EXPECT_EQ(r.casasDanfe, 3);
    nota->Assinar();
    EXPECT_NO_THROW(nota->Validar()) << nota->ErroValidacaoCompleto().toStdString();
    EXPECT_TRUE(nota->ValidarRegrasdeNegocios()) << nota->ErroRegrasdeNegocios().toStdString();

    const QString dir = m_dir.path();
    const QString arquivo = QStringLiteral("nota3.xml");
    ASSERT_TRUE(ssltest::escreverArquivo(dir + "/" + arquivo, nota->XMLAssinado().toUtf8()));
    QByteArray saida;
    EXPECT_EQ(ssltest::executar(dir, QStringLiteral("xmllint"),
                                {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", arquivo}, &saida),
              0)
        << saida.toStdString();
    // Reads a field of item n's prod from the written file as a number.
    const auto campo = [&](int item, const char *nome) {
        return xpathTexto(dir, arquivo, "//" + ln("det") + QStringLiteral("[%1]/").arg(item) + ln("prod") + "/"
                                            + ln(QString::fromLatin1(nome)))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(campo(1, "vUnCom"), 5.789); // not cut to 5.79
    EXPECT_DOUBLE_EQ(campo(1, "qCom"), 0.515);
    // Amounts are written in cents: 2.981 becomes 2.98 and 3.999 becomes 4.00. Their sum, 6.98, is
    // the vNF and vPag below, while the unit price and quantity keep their three decimals.
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("det") + "[1]/" + ln("prod") + "/" + ln("vProd")),
              QStringLiteral("2.98"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("det") + "[2]/" + ln("prod") + "/" + ln("vProd")),
              QStringLiteral("4.00"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("ICMSTot") + "/" + ln("vNF")), QStringLiteral("6.98"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("detPag") + "/" + ln("vPag")), QStringLiteral("6.98"));
}

// A shop beyond the Simples Nacional's sub-limit (EMITENTE.CRT 2) pays ICMS by the normal
// regime's rules: each item is declared with its own CST and rate (ICMS00 at 18 %, ICMS60,
// ICMS40), never as ICMS00 with nothing due; the signed note passes the official schema.
TEST_F(ComponenteTest, ARegime2ShopDeclaresEachItemsOwnIcms)
{
    ASSERT_TRUE(usarCertificado());
    LeituraFixa leitura;
    // Regime 2 replaces the fixture's 3. The products below carry the same CSTs as the sale's
    // items.
    leitura.emissor.crt = 2;
    leitura.adicionar(2, QString(), QStringLiteral("060"));
    leitura.adicionar(3, QString(), QStringLiteral("040"));
    VendaNota v;
    v.itens = {item(1, 2, 10, 0, QStringLiteral("000")), item(2, 1, 5, 0, QStringLiteral("060")),
               item(3, 1, 4, 0, QStringLiteral("040"))};
    // 2 × 10 + 5 + 4 = 29, all paid in cash.
    v.totalCupom = 29;
    v.pagamentos = {{QStringLiteral("DINHEIRO"), 29}};

    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    const ResultadoGeraNFCe r = Gera_NFCe(nota->NFe(), 78, v, leitura, opcoes());
    ASSERT_TRUE(r.ok) << r.erro.toStdString() << " stage " << r.etapa;
    nota->Assinar();
    EXPECT_NO_THROW(nota->Validar()) << nota->ErroValidacaoCompleto().toStdString();
    const QString dir = m_dir.path();
    const QString arquivo = QStringLiteral("crt2.xml");
    ASSERT_TRUE(ssltest::escreverArquivo(dir + "/" + arquivo, nota->XMLAssinado().toUtf8()));
    QByteArray saida;
    EXPECT_EQ(ssltest::executar(dir, QStringLiteral("xmllint"),
                                {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", arquivo}, &saida),
              0)
        << saida.toStdString();
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("emit") + "/" + ln("CRT")), QStringLiteral("2"));
    // Selects the single group under item n's ICMS element. Its local name (ICMS00, ICMS60 …) is
    // the group chosen.
    const auto icms = [&](int n) { return "//" + ln("det") + QStringLiteral("[%1]//").arg(n) + ln("ICMS") + "/*"; };
    EXPECT_EQ(xpathTexto(dir, arquivo, "local-name(" + icms(1) + ")"), QStringLiteral("ICMS00"));
    EXPECT_EQ(xpathTexto(dir, arquivo, icms(1) + "/" + ln("pICMS")), QStringLiteral("18.0000"));
    // 18 % of 2 × 10.00 = 3.60.
    EXPECT_EQ(xpathTexto(dir, arquivo, icms(1) + "/" + ln("vICMS")), QStringLiteral("3.60"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "local-name(" + icms(2) + ")"), QStringLiteral("ICMS60"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "local-name(" + icms(3) + ")"), QStringLiteral("ICMS40"));
    // Only item 1 contributes to the totals: the ICMS60 and ICMS40 items add no base or tax.
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("ICMSTot") + "/" + ln("vBC")), QStringLiteral("20.00"));
    EXPECT_EQ(xpathTexto(dir, arquivo, "//" + ln("ICMSTot") + "/" + ln("vICMS")), QStringLiteral("3.60"));
}

// A note the sale builds goes XML -> INI -> XML through the component unchanged: a delivery (its
// intermediary indicator) paid partly in a form of "99 - Outros" (its description), both of
// which the authority requires. The note read back signs and passes the official schema.
TEST_F(ComponenteTest, TheSalesNoteGoesThroughIniUnchanged)
{
    ASSERT_TRUE(usarCertificado());
    LeituraFixa leitura;
    VendaNota v;
    v.itens = {item(1, 2, 12.50), item(2, 1, 9.90)};
    // 2 × 12.50 + 9.90 = 34.90. Adding the 4.00 fee gives 38.90, which is 40.00 paid less 1.10
    // change.
    v.totalCupom = 34.90;
    v.pedidoDelivery = true;
    v.taxaEntrega = 4.00;
    v.pagamentos = {{QStringLiteral("VALE"), 20.00}, {QStringLiteral("DINHEIRO"), 20.00}};
    v.troco = 1.10;

    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    const ResultadoGeraNFCe r = Gera_NFCe(nota->NFe(), 512, v, leitura, opcoes());
    ASSERT_TRUE(r.ok) << r.erro.toStdString() << " stage " << r.etapa;
    const QString xml = nota->GerarXML();
    // These string checks depend on GerarXML writing unprefixed tags, with xPag directly after
    // tPag.
    ASSERT_TRUE(xml.contains(QStringLiteral("<indIntermed>0</indIntermed>")));
    ASSERT_TRUE(xml.contains(QStringLiteral("<tPag>99</tPag><xPag>VALE</xPag>")));

    const QString ini = nota->GerarNFeIni();
    // LoadFromIni appends the read note to the list, so the last item is the copy read back.
    ASSERT_TRUE(m_fiscal.NotasFiscais().LoadFromIni(ini)) << ini.toStdString();
    NotaFiscal *lida = m_fiscal.NotasFiscais().Items(m_fiscal.NotasFiscais().Count() - 1);
    // Cuts from "<infNFe" to the end of "</infNFe>" (9 characters), or gives an empty string if
    // either tag is missing. This keeps anything outside infNFe out of the comparison.
    const auto infNFe = [](const QString &x) {
        const qsizetype a = x.indexOf(QStringLiteral("<infNFe"));
        const qsizetype b = x.indexOf(QStringLiteral("</infNFe>"));
        return a < 0 || b < 0 ? QString() : x.mid(a, b + 9 - a);
    };
    // This guards against the next comparison passing only because both sides are empty.
    EXPECT_FALSE(infNFe(xml).isEmpty());
    EXPECT_EQ(infNFe(lida->XMLOriginal()).toStdString(), infNFe(xml).toStdString());

    // The copy read back is signed and validated on its own, so the INI path must rebuild
    // everything the schema requires.
    lida->Assinar();
    EXPECT_NO_THROW(lida->Validar()) << lida->ErroValidacaoCompleto().toStdString();
    const QString dir = m_dir.path();
    ASSERT_TRUE(ssltest::escreverArquivo(dir + QStringLiteral("/ida-e-volta.xml"), lida->XMLAssinado().toUtf8()));
    QByteArray saida;
    EXPECT_EQ(ssltest::executar(dir, QStringLiteral("xmllint"),
                                {"--noout", "--schema", CORVANE_SCHEMAS_DIR "/nfe_v4.00.xsd", "ida-e-volta.xml"}, &saida),
              0)
        << saida.toStdString();
    EXPECT_EQ(xpathTexto(dir, QStringLiteral("ida-e-volta.xml"), "//" + ln("detPag") + "[1]/" + ln("xPag")),
              QStringLiteral("VALE"));
    EXPECT_EQ(xpathTexto(dir, QStringLiteral("ida-e-volta.xml"), "//" + ln("indIntermed")), QStringLiteral("0"));
}

TEST(GeraNFCe, AmountsAreSpreadInCentsAndTotalsAreTheItemsSums)
{
    // Each case pairs a sale with the expected per-item vProd, vDesc and vFrete, in item order.
    struct Caso
    {
        const char *nome;
        VendaNota venda;
        QStringList vProd, vDesc, vFrete;
    };
    // One of a kind at `preco`, charged `total` by the till.
    auto cobrado = [](int codigo, double preco, double total) {
        ItemNota i = item(codigo, 1, preco);
        i.total = total;
        return i;
    };
    // A sale marks itself as a delivery only when the fee is positive.
    auto venda = [](QList<ItemNota> itens, double total, double desconto, double taxa = 0) {
        VendaNota v;
        v.itens = itens;
        v.totalCupom = total;
        v.descontoCupom = desconto;
        v.pedidoDelivery = taxa > 0;
        v.taxaEntrega = taxa;
        return v;
    };
    // The worked splits are these. In case 1, 100 cents over three items is 33 each with 1 left,
    // which goes to the first (0.34). In case 3, the coupon's 0.90 beyond item discounts is split
    // by value left, 8.00 and 10.00, giving 0.40 and 0.50. In case 6, 5.00 split by value gives
    // 0.05 and 4.95. In the fee case, 10.00 is split evenly whatever the values (3.34, 3.33,
    // 3.33). With three-decimal totals, 0.999 becomes 1.00, with the cent on the first item.
    const std::vector<Caso> casos = {
        {"coupon discount of 1.00 over three items of 10.00",
         venda({item(1, 1, 10), item(2, 1, 10), item(3, 1, 10)}, 30, 1.00),
         {"10.00", "10.00", "10.00"}, {"0.34", "0.33", "0.33"}, {"0.00", "0.00", "0.00"}},
        {"item discounts counted once",
         venda({item(1, 1, 10), item(2, 1, 10, 1.00), item(3, 1, 10)}, 29, 1.00),
         {"10.00", "10.00", "10.00"}, {"0.00", "1.00", "0.00"}, {"0.00", "0.00", "0.00"}},
        {"item and coupon discount together",
         venda({item(1, 1, 10, 2.00), item(2, 1, 10)}, 18, 2.90),
         {"10.00", "10.00"}, {"2.40", "0.50"}, {"0.00", "0.00"}},
        {"an item given away whole keeps its discount, the coupon's goes on the others",
         venda({item(1, 1, 5.29, 5.29), item(2, 1, 15.90)}, 15.90, 6.29),
         {"5.29", "15.90"}, {"5.29", "1.00"}, {"0.00", "0.00"}},
        {"a till of three decimals: the own discounts' rounding cent comes off the first",
         venda({item(1, 1, 1, 0.015), item(2, 1, 1, 0.015)}, 1.97, 0.03),
         {"1.00", "1.00"}, {"0.01", "0.02"}, {"0.00", "0.00"}},
        {"discount larger than the first item's value",
         venda({item(1, 1, 0.10), item(2, 1, 10)}, 10.10, 5.00),
         {"0.10", "10.00"}, {"0.05", "4.95"}, {"0.00", "0.00"}},
        {"items keep the till's own totals",
         venda({cobrado(1, 0.333, 0.33), cobrado(2, 0.333, 0.33), cobrado(3, 0.333, 0.33)}, 0.99, 0),
         {"0.33", "0.33", "0.33"}, {"0.00", "0.00", "0.00"}, {"0.00", "0.00", "0.00"}},
        {"a till of three decimals charges the items' sum, written in cents",
         venda({cobrado(1, 0.333, 0.333), cobrado(2, 0.333, 0.333), cobrado(3, 0.333, 0.333)}, 0.999, 0),
         {"0.34", "0.33", "0.33"}, {"0.00", "0.00", "0.00"}, {"0.00", "0.00", "0.00"}},
        {"delivery fee of 10.00 over three items",
         venda({item(1, 1, 10), item(2, 2, 5), item(3, 1, 1)}, 21, 0, 10.00),
         {"10.00", "10.00", "1.00"}, {"0.00", "0.00", "0.00"}, {"3.34", "3.33", "3.33"}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        LeituraFixa leitura;
        TNFe n;
        // A fresh reader and note are used for every case, so no case sees another's state.
        const ResultadoGeraNFCe r = Gera_NFCe(n, 10, caso.venda, leitura, opcoes());
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(valores(n, &TProd::vProd), caso.vProd);
        EXPECT_EQ(valores(n, &TProd::vDesc), caso.vDesc);
        EXPECT_EQ(valores(n, &TProd::vFrete), caso.vFrete);
        Decimal4 somaDesc, somaProd, somaFrete;
        for (int i = 0; i < n.Det.Count(); ++i) {
            somaDesc += n.Det[i]->Prod.vDesc;
            somaProd += n.Det[i]->Prod.vProd;
            somaFrete += n.Det[i]->Prod.vFrete;
        }
        EXPECT_EQ(n.Total.ICMSTot.vDesc, somaDesc);
        // descontoCupom is the sale's whole discount, item discounts included. In case 2 it is
        // 1.00 and equals item 2's own discount alone.
        EXPECT_EQ(n.Total.ICMSTot.vDesc, corvane::core::ValorNota(caso.venda.descontoCupom));
        EXPECT_EQ(n.Total.ICMSTot.vProd, somaProd);
        EXPECT_EQ(n.Total.ICMSTot.vFrete, somaFrete);
        EXPECT_EQ(n.Total.ICMSTot.vNF, somaProd - somaDesc + somaFrete);
        // The rules on totals agree.
        const QString quebradas = corvane::nfce::RegrasNegocioQuebradas(n, {});
        // Each listed rule code must be absent from the report, as written with its trailing
        // hyphen.
        for (const char *codigo : {"531", "532", "535", "537", "564", "602", "603", "610", "685"})
            EXPECT_FALSE(quebradas.contains(QString::fromLatin1(codigo) + QLatin1Char('-'))) << codigo;
    }
}

TEST(GeraNFCe, TaxSituationsGtinConsumerAndPayments)
{
    LeituraFixa leitura;
    // Only the first barcode is expected in cEAN. The 13-digit code starting with 2 and the
    // 8-digit code both become "SEM GTIN", as do products without a code.
    leitura.adicionar(1, QStringLiteral("7896415000017"), QStringLiteral("041"));
    leitura.adicionar(2, QStringLiteral("2000000001234"), QStringLiteral("051"));
    leitura.adicionar(3, QStringLiteral("78912345"), QStringLiteral("060"));
    leitura.adicionar(4, QString(), QStringLiteral("000"));
    VendaNota v;
    v.itens = {item(1, 1, 10, 0, QStringLiteral("041")), item(2, 1, 10, 0, QStringLiteral("051")),
               item(3, 1, 10, 0, QStringLiteral("060")), item(4, 1, 10, 0, QStringLiteral("000"))};
    v.totalCupom = 40;
    v.cliente.documento = QStringLiteral("52998224725");
    // The lowercase state is expected as "RJ" in the note.
    v.cliente.uf = QStringLiteral("rj");
    // 45.00 paid less 5.00 change equals the 40.00 sale.
    v.pagamentos = {{QStringLiteral("VALE"), 20}, {QStringLiteral("CARTAO CREDITO"), 25}};
    v.troco = 5;
    TNFe n;
    ASSERT_TRUE(Gera_NFCe(n, 11, v, leitura, opcoes()).ok);

    EXPECT_EQ(n.Det[0]->Imposto.ICMS.CST, cst41);
    EXPECT_EQ(n.Det[1]->Imposto.ICMS.CST, cst51);
    EXPECT_EQ(n.Det[2]->Imposto.ICMS.CST, cst60);
    EXPECT_TRUE(n.Det[0]->Imposto.ICMS.vBC.isZero()); // not taxed: no base
    EXPECT_TRUE(n.Det[2]->Imposto.ICMS.vBC.isZero());
    EXPECT_EQ(n.Det[3]->Imposto.ICMS.vICMS.toString(2), QStringLiteral("1.80"));
    // Items 2 (CST 51) and 4 (CST 00) each give a 10.00 base, and 18 % of 20.00 gives 3.60.
    EXPECT_EQ(n.Total.ICMSTot.vBC.toString(2), QStringLiteral("20.00")); // items 2 and 4
    EXPECT_EQ(n.Total.ICMSTot.vICMS.toString(2), QStringLiteral("3.60"));

    EXPECT_EQ(n.Det[0]->Prod.cEAN, QStringLiteral("7896415000017"));
    EXPECT_EQ(n.Det[1]->Prod.cEAN, QStringLiteral("SEM GTIN")); // the shop's own 13-digit code
    EXPECT_EQ(n.Det[2]->Prod.cEAN, QStringLiteral("SEM GTIN")); // eight digits
    EXPECT_EQ(n.Det[3]->Prod.uTrib, QStringLiteral("1"));

    EXPECT_EQ(n.Dest.EnderDest.UF, QStringLiteral("RJ"));
    EXPECT_EQ(n.Ide.indPres, pcPresencial);
    EXPECT_TRUE(n.Ide.indIntermed.isEmpty());
    // No exit date is set, and nNF is the number passed to Gera_NFCe.
    EXPECT_FALSE(n.Ide.dSaiEnt.isValid());
    EXPECT_EQ(n.Ide.nNF, 11);

    ASSERT_EQ(n.pag.Count(), 2);
    EXPECT_EQ(n.pag[0]->tPag, fpOutro); // in the cash and the other-forms lists: the later wins
    EXPECT_EQ(n.pag[0]->xPag, QStringLiteral("VALE")); // "outros" says which form (441 without it)
    EXPECT_TRUE(n.pag[1]->xPag.isEmpty());
    EXPECT_EQ(n.pag[1]->tPag, fpCartaoCredito);
    EXPECT_EQ(n.pag.vTroco.toString(2), QStringLiteral("5.00"));
    // The footer text comes first in infCpl, followed by CRLF.
    EXPECT_TRUE(n.InfAdic.infCpl.startsWith(QStringLiteral("Volte sempre\r\n")));

    // The same number gives the same numeric code (and so, in a month, the same key).
    TNFe outra;
    // Each call reads the clock anew through opcoes, yet cNF matches, so here it follows the
    // number and not the moment of the build.
    ASSERT_TRUE(Gera_NFCe(outra, 11, v, leitura, opcoes()).ok);
    EXPECT_EQ(outra.Ide.cNF, n.Ide.cNF);

    // A consumer named only by the sale's default "Consumidor Final" (a CPF given alone) has no
    // name in the note; a real name stays.
    EXPECT_TRUE(n.Dest.xNome.isEmpty());
    // All three spellings drop the name, so case, surrounding spaces and doubled spaces do not
    // matter. The CPF is kept in every one.
    for (const char *nome : {"Consumidor Final", "CONSUMIDOR FINAL", " consumidor  final "}) {
        v.cliente.nome = QString::fromUtf8(nome);
        TNFe cpf;
        ASSERT_TRUE(Gera_NFCe(cpf, 11, v, leitura, opcoes()).ok);
        EXPECT_TRUE(cpf.Dest.xNome.isEmpty()) << nome;
        EXPECT_EQ(cpf.Dest.CNPJCPF, QStringLiteral("52998224725"));
    }
    v.cliente.nome = QStringLiteral("MARIA DA SILVA");
    TNFe nomeada;
    ASSERT_TRUE(Gera_NFCe(nomeada, 11, v, leitura, opcoes()).ok);
    EXPECT_EQ(nomeada.Dest.xNome, QStringLiteral("MARIA DA SILVA"));

    // A consumer without a state of his own is in the issuer's.
    v.cliente.uf.clear();
    // A different number is used here. The issuer's state comes from LeituraFixa's emissor.uf.
    TNFe terceira;
    ASSERT_TRUE(Gera_NFCe(terceira, 12, v, leitura, opcoes()).ok);
    EXPECT_EQ(terceira.Dest.EnderDest.UF, QStringLiteral("SP"));
}

TEST(GeraNFCe, FailuresAnswerFalseWithTheStageAndNeverThrow)
{
    LeituraFixa leitura;
    VendaNota v;
    v.itens = {item(1, 1, 10), item(2, 1, 10)};
    v.totalCupom = 20;
    // 25.00 exceeds the 20.00 of items, so the build stops at stage 6. The amount in the message
    // is written with a decimal comma.
    v.descontoCupom = 25; // more than the sale is worth
    TNFe n;
    ResultadoGeraNFCe r = Gera_NFCe(n, 5, v, leitura, opcoes());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.etapa, 6);
    EXPECT_EQ(r.erro, QStringLiteral("O desconto de 25,00 não cabe nos itens da venda"));
    // linhasLog gives two lines: a heading and the error joined by a carriage return, then the
    // stage number.
    EXPECT_EQ(r.linhasLog(), (QStringList{QStringLiteral("Erro na geração da NFCE\rErro: O desconto de 25,00 não cabe nos itens da venda"),
                                          QStringLiteral("6")}));

    // An item's own discount beyond its value is never put on another item: the note is not
    // built (the till refuses such a discount when it is given).
    v.itens = {item(1, 1, 5.29, 5.50), item(2, 1, 15.90)};
    // The 5.50 item discount would fit on the sale as a whole (21.19 of items), but it exceeds
    // item 1's 5.29, so the build is refused.
    v.totalCupom = 15.69;
    v.descontoCupom = 5.50;
    TNFe alheio;
    r = Gera_NFCe(alheio, 5, v, leitura, opcoes());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erro, QStringLiteral("O desconto de 5,50 do item 1 é maior que o seu valor de 5,29"));

    v.itens = {item(1, 1, 10), item(2, 1, 10)};
    v.totalCupom = 20;
    v.descontoCupom = 0;
    // Code 99 is not in the reader, so produto throws. The call must return instead of throwing,
    // or the test would abort.
    v.itens << item(99, 1, 1);
    TNFe m;
    r = Gera_NFCe(m, 5, v, leitura, opcoes());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.etapa, 6);
    EXPECT_TRUE(r.erro.contains(QStringLiteral("não encontrado")));

    // A tax regime the note is not built for (unset, or 4 for an MEI) is refused naming the
    // value, instead of declaring the normal regime with zero ICMS.
    v.itens = {item(1, 1, 10)};
    // The same reader is reused, so each pass sets its own regime. The loop ends with 3, showing
    // that the same sale is accepted once the regime is valid.
    v.totalCupom = 10;
    for (const int crt : {0, 4, 3}) {
        SCOPED_TRACE(crt);
        leitura.emissor.crt = crt;
        TNFe nota;
        r = Gera_NFCe(nota, 5, v, leitura, opcoes());
        EXPECT_EQ(r.ok, crt == 3);
        // Refusals must name the rejected value, such as "EMITENTE.CRT 4". An accepted build's
        // error must not name the regime.
        EXPECT_EQ(r.erro.contains(QStringLiteral("EMITENTE.CRT %1").arg(crt)), crt != 3) << r.erro.toStdString();
    }
}
