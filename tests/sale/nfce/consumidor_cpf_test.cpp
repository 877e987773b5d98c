// The sale's consumer in the note. "CPF na nota": a consumer named only by the CPF (or CNPJ) the
// look-up's "Usar somente CPF" gave reaches the note as dest/CPF (or dest/CNPJ), without the
// sale's "Consumidor Final" as its name and with no address; a customer chosen in the look-up reaches it with its name
// and whole address through the closing. Each signed note passes the official schema.
#include "nfce/emission/component_support.h"

#include "sale/core/vendafechamento.h"
#include "sale/nfce/emissornfce.h"
#include "sale/nfce/geranfce.h"

#include <QRegularExpression>

using namespace comptest;
using namespace corvane::sale::nfce;
using corvane::nfce::TNFe;
using corvane::sale::ItemFechamento;
using corvane::sale::VendaFechamento;

namespace {

class LeituraUmProduto : public LeituraNota
{
public:
    ProdutoNota produto(int codigo) override
    {
        ProdutoNota p;
        p.codigo = codigo;
        p.nome = QStringLiteral("ARROZ");
        p.ncm = QStringLiteral("10063021");
        p.cst = QStringLiteral("000");
        p.aliqNacional = 13.45;
        p.cfop = QStringLiteral("5102");
        p.unidade = QStringLiteral("UN");
        return p;
    }
    EmitenteNota emitente() override
    {
        EmitenteNota e;
        e.uf = QStringLiteral("SP");
        e.codMunicipio = 3550308;
        e.endereco = QStringLiteral("RUA DAS FLORES");
        e.numero = QStringLiteral("100");
        e.bairro = QStringLiteral("CENTRO");
        e.cidade = QStringLiteral("SAO PAULO");
        e.crt = 3;
        e.cnpj = QStringLiteral("12.345.678/0001-95");
        e.ie = QStringLiteral("110042490114");
        e.filial = QStringLiteral("LOJA DEMO LTDA");
        e.fantasia = QStringLiteral("LOJA DEMO");
        e.cep = QStringLiteral("01001-000");
        return e;
    }
    ParametrosNota parametros() override { return {}; }
};

} // namespace

TEST_F(ComponenteTest, ConsumidorSoComCpfOuCnpjVaiAoDestinatarioEANotaValida)
{
    ASSERT_TRUE(usarCertificado());
    const struct
    {
        const char *digitado;
        const char *tag;
    } casos[] = {{"52998224725", "CPF"}, {"11.222.333/0001-81", "CNPJ"}};
    int numero = 100;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        LeituraUmProduto leitura;
        VendaNota v;
        ItemNota i;
        i.codigo = 1;
        i.produto = QStringLiteral("ARROZ");
        i.qtde = 1;
        i.preco = 27.90;
        i.cst = QStringLiteral("000");
        v.itens = {i};
        v.totalCupom = 27.90;
        v.cliente.documento = QString::fromLatin1(c.digitado);
        v.cliente.nome = QStringLiteral("Consumidor Final");
        v.pagamentos = {{QStringLiteral("DINHEIRO"), 27.90}};
        OpcoesNota o;
        o.ambiente = taHomologacao;
        o.agora = QDateTime::currentDateTime();
        o.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};

        NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
        const ResultadoGeraNFCe r = Gera_NFCe(nota->NFe(), ++numero, v, leitura, o);
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        nota->Assinar();
        EXPECT_NO_THROW(nota->Validar()) << nota->ErroValidacaoCompleto().toStdString();
        const QString xml = nota->XMLAssinado();
        const QString digitos = QString::fromLatin1(c.digitado).remove(QRegularExpression(QStringLiteral("\\D")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<dest><%1>%2</%1>").arg(QLatin1String(c.tag), digitos)))
            << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("<enderDest>"))) << xml.toStdString();
    }
}

TEST_F(ComponenteTest, ClienteEscolhidoChegaANotaComNomeEEnderecoInteiros)
{
    ASSERT_TRUE(usarCertificado());
    // The closing's sale as the sale screen hands it over after Ctrl+I chose a customer; the
    // consumer identification kept its defaults.
    VendaFechamento venda;
    ItemFechamento i;
    i.codProduto = 1;
    i.produto = QStringLiteral("ARROZ");
    i.qtde = 1;
    i.unitario = 27.90;
    i.total = 27.90;
    i.cst = QStringLiteral("000");
    i.aliquota = 7; // the item's ICMS rate; the product's approximate burden is 13,45
    venda.itens = {i};
    venda.totalCupom = 27.90;
    venda.pagamentos[0] = {QStringLiteral("DINHEIRO"), 27.90, 0};
    venda.cliente.codigo = QStringLiteral("000002");
    venda.cliente.nome = QStringLiteral("MARIA APARECIDA DOS SANTOS");
    venda.cliente.documento = QStringLiteral("123.456.789-09");
    venda.cliente.endereco = QStringLiteral("RUA AUGUSTA");
    venda.cliente.numero = QStringLiteral("1500");
    venda.cliente.bairro = QStringLiteral("CONSOLACAO");
    venda.cliente.cidade = QStringLiteral("SAO PAULO");
    venda.cliente.uf = QStringLiteral("SP");
    venda.cliente.codMunicipio = QStringLiteral("3550308");
    venda.nomeConsumidor = QStringLiteral("CONSUMIDOR FINAL");

    // A restart finishes the sale from its record: the address survives it.
    const VendaFechamento relida = VendaFechamento::deJson(venda.paraJson());
    EXPECT_EQ(relida.cliente.numero, QStringLiteral("1500"));
    EXPECT_EQ(relida.cliente.codMunicipio, QStringLiteral("3550308"));

    const VendaNota v = vendaDaNota(relida);
    EXPECT_EQ(v.cliente.nome, QStringLiteral("MARIA APARECIDA DOS SANTOS"));
    EXPECT_EQ(v.cliente.bairro, QStringLiteral("CONSOLACAO"));
    LeituraUmProduto leitura;
    OpcoesNota o;
    o.ambiente = taHomologacao;
    o.agora = QDateTime::currentDateTime();
    o.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    NotaFiscal *nota = m_fiscal.NotasFiscais().Add();
    const ResultadoGeraNFCe r = Gera_NFCe(nota->NFe(), 200, v, leitura, o);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    nota->Assinar();
    EXPECT_NO_THROW(nota->Validar()) << nota->ErroValidacaoCompleto().toStdString();
    const QString xml = nota->XMLAssinado();
    EXPECT_TRUE(xml.contains(QStringLiteral("<dest><CPF>12345678909</CPF><xNome>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nro>1500</nro>"))) << xml.toStdString();
    // The closing's item reaches the note with its own ICMS rate.
    EXPECT_TRUE(xml.contains(QStringLiteral("<pICMS>7.0000</pICMS><vICMS>1.95</vICMS>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cMun>3550308</cMun><xMun>SAO PAULO</xMun>")));
}
