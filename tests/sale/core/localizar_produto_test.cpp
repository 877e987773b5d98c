// Product lookup against a fixture catalogue on a real local database.
#include "../fixture_venda.h"

#include "sale/store/consultaprodutostore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

// "2", the product code in `digitos` digits, filler up to position 7, the price in cents in
// positions 8-12 and a check digit.
QString barraBalanca(int codigo, int digitos, int centavos)
{
    QString t = QStringLiteral("2") + QString::number(codigo).rightJustified(digitos, QLatin1Char('0'));
    t = t.leftJustified(7, QLatin1Char('0'));
    return t + QString::number(centavos).rightJustified(5, QLatin1Char('0')) + QStringLiteral("7");
}

struct Caso
{
    const char *nome;
    QString texto;
    int produto;           // 0: not found
    double qtde;
    double unitario;
    double total;
    QString recusa;        // text of the refusal when not found
    int digitosBalanca;
    int casas;
};

Caso achado(const char *nome, const QString &texto, int produto, double qtde, double unitario, double total,
            int casas = 2, int digitos = 5)
{
    return Caso{nome, texto, produto, qtde, unitario, total, QString(), digitos, casas};
}

Caso recusado(const char *nome, const QString &texto, const QString &recusa = QString(), int digitos = 5)
{
    return Caso{nome, texto, 0, 1, 0, 0, recusa, digitos, 2};
}

} // namespace

TEST(LocalizarProduto, TabelaDeEntradas)
{
    const Caso casos[] = {
        achado("codigo", QStringLiteral("2"), FixtureVenda::Feijao, 1, 8.49, 8.49),
        achado("barra exata vence referencia que contem os digitos", "7891000100103", FixtureVenda::Arroz, 1, 25.90,
               25.90),
        achado("referencia", "ARZ-01", FixtureVenda::Arroz, 1, 25.90, 25.90),
        achado("referencia longa contida", "7891000100", FixtureVenda::ReferenciaComBarra, 1, 99.0, 99.0),
        achado("prefixo do nome", "FEIJ", FixtureVenda::Feijao, 1, 8.49, 8.49),
        achado("parte do nome", "CARIOCA", FixtureVenda::Feijao, 1, 8.49, 8.49),
        achado("apostrofo no nome e so um caractere", "D'AGUA", FixtureVenda::Agua, 1, 2.0, 2.0),
        recusado("curinga no texto nao casa tudo", "%"),
        achado("quantidade 3*codigo", "3*2", FixtureVenda::Feijao, 3, 8.49, 25.47),
        achado("quantidade com virgula e x", "2,5x7891000100202", FixtureVenda::Feijao, 2.5, 8.49, 21.225, 3),
        achado("quantidade com tres casas", "0,125*2", FixtureVenda::Feijao, 0.125, 8.49, 1.061, 3),
        // A quantity is digits and one decimal comma or a keypad's point, as the cashier types
        // it (the item edits read "1.000" as one too): nothing else before a "*", nor a text
        // that tries to be a number before an "X", is read from its digits.
        achado("ponto do teclado", "1.5*2", FixtureVenda::Feijao, 1.5, 8.49, 12.735, 3),
        achado("ponto com tres casas", "1.000*2", FixtureVenda::Feijao, 1, 8.49, 8.49),
        recusado("expoente", "1e5*2", TextoQuantidadeInvalida),
        recusado("expoente com virgula", "1,5e3*2", TextoQuantidadeInvalida),
        recusado("expoente antes do x", "1E5X2", TextoQuantidadeInvalida),
        recusado("milhar com decimais", "1.000,5*2", TextoQuantidadeInvalida),
        recusado("duas virgulas", "2,5,3*2", TextoQuantidadeInvalida),
        recusado("ponto e virgula", "2.5,3*2", TextoQuantidadeInvalida),
        recusado("sinal", "-2*2", TextoQuantidadeInvalida),
        recusado("sinal antes do x", "-2X2", TextoQuantidadeInvalida),
        recusado("nao numero", "nan*2", TextoQuantidadeInvalida),
        recusado("nada antes do asterisco", "*2", TextoQuantidadeInvalida),
        // Before an "X", a text that is no number belongs to the code and is looked up whole.
        recusado("letras antes do x procuradas inteiras", "AX2"),
        // The weight 12.34 / 40 = 0.3085 is kept to three places by the ABNT rule (a half: to even).
        achado("balanca 4 digitos", barraBalanca(123, 4, 1234), FixtureVenda::Queijo, 0.308, 40.0, 12.34, 2, 4),
        achado("balanca 5 digitos", barraBalanca(123, 5, 1234), FixtureVenda::Queijo, 0.308, 40.0, 12.34, 2, 5),
        achado("balanca 6 digitos", barraBalanca(123, 6, 1234), FixtureVenda::Queijo, 0.308, 40.0, 12.34, 2, 6),
        recusado("balanca com 7 digitos recusada: nada mais e procurado", barraBalanca(123, 6, 1234), QString(), 7),
        recusado("balanca com preco zero nao divide", barraBalanca(45, 5, 1000), TextoPrecoZerado),
        achado("grade por codigo de barras", "7899999000011", FixtureVenda::Camiseta, 1, 59.90, 59.90),
        recusado("produto inativo", "7891000100301"),
        recusado("promocao relampago vencida", "7891000100400", QStringLiteral("PRODUTO FORA DE DATA DE PROMOÇÃO")),
        recusado("csosn vazio", "7891000101100"),
        achado("valor digitado vira quantidade", "10*7891000101209", FixtureVenda::Gasolina, 2.5, 4.0, 10.0),
        achado("preco de promocao no periodo", "7891000101308", FixtureVenda::Biscoito, 1, 3.0, 3.0),
        achado("terceira casa decimal nao nula", "7891000101704", FixtureVenda::Tempero, 1, 1.234, 1.234, 3),
        achado("1,23 fica com duas casas", "7891000101803", FixtureVenda::Sabao, 1, 1.23, 1.23, 2),
        recusado("nada parecido", "ZZZZZZ"),
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FixtureVenda f;
        int janelasPreco = 0;
        janelasVenda().responde<TabelaPreco>([&](QWidget *, int, const QString &) {
            ++janelasPreco;
            return std::optional<double>(1.0);
        });
        f.sessao->BalancaDigitos = c.digitosBalanca;
        f.sessao->BalancaCodigoValido = c.digitosBalanca >= 1 && c.digitosBalanca <= 6;
        const bool achou = f.sessao->Localizar_Produto(c.texto);
        const TItemAtual &i = f.sessao->ItemAtual;
        ASSERT_EQ(achou, c.produto != 0);
        if (achou) {
            EXPECT_EQ(i.codproduto, c.produto);
            EXPECT_NEAR(i.qtde, c.qtde, 1e-9);
            EXPECT_NEAR(i.unitario, c.unitario, 1e-9);
            EXPECT_NEAR(i.total, c.total, 1e-9);
            EXPECT_EQ(f.sessao->casasFormato(), c.casas);
        } else {
            EXPECT_EQ(f.sessao->recusaLocalizacao(), c.recusa);
        }
        // The price-table window only ever opens for the accepted product that asks for it.
        EXPECT_EQ(janelasPreco, 0);
    }
}

TEST(LocalizarProduto, ItemDaGradeLevaTamanhoCorEBarraDaGrade)
{
    FixtureVenda f;
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("7899999000011")));
    const TItemAtual &i = f.sessao->ItemAtual;
    EXPECT_EQ(i.produto, QStringLiteral("CAMISETA POLO M"));
    EXPECT_EQ(i.codbarra, QStringLiteral("7899999000011"));
    EXPECT_EQ(i.cor, QStringLiteral("AZUL"));
    EXPECT_TRUE(i.grade);
}

TEST(LocalizarProduto, VariosNomesAbremAPesquisaQuandoPermitido)
{
    FixtureVenda f;
    QString textoPesquisado;
    janelasVenda().responde<PesquisaProduto>([&](QWidget *, const QString &texto) {
        textoPesquisado = texto;
        return int(FixtureVenda::ChocolateBranco);
    });
    f.sessao->LocalizaComJanela = 1;
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("CHOCO")));
    EXPECT_EQ(textoPesquisado, QStringLiteral("CHOCO"));
    EXPECT_EQ(f.sessao->ItemAtual.codproduto, FixtureVenda::ChocolateBranco);

    janelasVenda().responde<PesquisaProduto>([](QWidget *, const QString &) { return 0; });
    EXPECT_FALSE(f.sessao->Localizar_Produto(QStringLiteral("CHOCO")));

    // Without the window the first product by name is taken.
    f.sessao->LocalizaComJanela = 0;
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("CHOCO")));
    EXPECT_EQ(f.sessao->ItemAtual.codproduto, FixtureVenda::ChocolateLeite);
}

TEST(LocalizarProduto, TabelaDePrecoDefineOPrecoDoProdutoAceito)
{
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE ESTOQUE SET USA_TB_PC = 'SIM' WHERE CODIGO = 2"));
    int codigoPedido = 0;
    janelasVenda().responde<TabelaPreco>([&](QWidget *, int codigo, const QString &) {
        codigoPedido = codigo;
        return std::optional<double>(7.77);
    });
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("2")));
    EXPECT_EQ(codigoPedido, 2);
    EXPECT_DOUBLE_EQ(f.sessao->ItemAtual.unitario, 7.77);
}

TEST(LocalizarProduto, ConfiguracaoDaBalancaQueSobrepoeCamposERecusadaNoInicio)
{
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET BALANCA_NDIGITOS = 7 WHERE COD_CAIXA = 1"));
    const QStringList avisos = f.sessao->Inicializa();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.first().contains(QStringLiteral("de 1 a 6 dígitos")));
    EXPECT_FALSE(f.sessao->BalancaCodigoValido);

    f.exec(QStringLiteral("UPDATE PARAMETROS SET BALANCA_NDIGITOS = 6 WHERE COD_CAIXA = 1"));
    EXPECT_TRUE(f.sessao->Inicializa().isEmpty());
    EXPECT_TRUE(f.sessao->BalancaCodigoValido);
}

// No digit count warns only where weighed goods can come: a scale model configured.
TEST(LocalizarProduto, SemDigitosDaBalancaAvisaSoOndeHaBalanca)
{
    struct Caso
    {
        const char *digitos;
        int modelo;
        bool avisa;
    } casos[] = {{"NULL", 0, false}, {"0", 0, false}, {"NULL", 2, true}, {"0", 1, true}};
    FixtureVenda f;
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.digitos) + " / " + std::to_string(c.modelo));
        f.exec(QStringLiteral("UPDATE PARAMETROS SET BALANCA_NDIGITOS = %1, BALANCA_MODELO = %2 WHERE COD_CAIXA = 1")
                   .arg(QLatin1String(c.digitos))
                   .arg(c.modelo));
        const QStringList avisos = f.sessao->Inicializa();
        EXPECT_EQ(avisos.size(), c.avisa ? 1 : 0);
        EXPECT_FALSE(f.sessao->BalancaCodigoValido);
    }
}

TEST(LocalizarProduto, OrdemDaBuscaDeTextosLongos)
{
    FixtureVenda f;
    // A reference equal to the text comes before another product's barcode (reference, barcode,
    // name); a reference that merely contains a barcode does not (ReferenciaComBarra above).
    f.exec(QStringLiteral("UPDATE ESTOQUE SET REFERENCIA = '7891000100202' WHERE CODIGO = 13"));
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("7891000100202")));
    EXPECT_EQ(f.sessao->ItemAtual.codproduto, FixtureVenda::Biscoito);

    // A code beginning with "2" of 8 to 13 characters is only a price-embedded barcode: a product
    // whose whole barcode it is, or whose reference holds it, is not found by it.
    const QString pesada = barraBalanca(999, 5, 1234);
    f.exec(QStringLiteral("UPDATE ESTOQUE SET COD_BARRA = '%1', REFERENCIA = 'P%1' WHERE CODIGO = 18").arg(pesada));
    EXPECT_FALSE(f.sessao->Localizar_Produto(pesada));
    // Nor when the barcode settings were refused at start-up.
    f.sessao->BalancaDigitos = 7;
    f.sessao->BalancaCodigoValido = false;
    EXPECT_FALSE(f.sessao->Localizar_Produto(pesada));
    EXPECT_FALSE(f.sessao->Localizar_Produto(barraBalanca(123, 5, 1234)));

    // 14 characters beginning with "2" are searched like any long code (here: a reference).
    f.exec(QStringLiteral("UPDATE ESTOQUE SET REFERENCIA = 'R27891000100103X' WHERE CODIGO = 17"));
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("27891000100103")));
    EXPECT_EQ(f.sessao->ItemAtual.codproduto, FixtureVenda::Tempero);
}

TEST(LocalizarProduto, PeriodoDaPromocaoSemInicioOuSemFim)
{
    FixtureVenda f;
    // No start: the promotion runs until its end.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET INICIO_PROMOCAO = NULL WHERE CODIGO = 13"));
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("13")));
    EXPECT_DOUBLE_EQ(f.sessao->ItemAtual.unitario, 3.0);
    EXPECT_TRUE(f.sessao->ItemAtual.promocao);
    // No end: never in force.
    f.exec(QStringLiteral("UPDATE ESTOQUE SET INICIO_PROMOCAO = '2024-05-01', FINAL_PROMOCAO = NULL "
                          "WHERE CODIGO = 13"));
    ASSERT_TRUE(f.sessao->Localizar_Produto(QStringLiteral("13")));
    EXPECT_DOUBLE_EQ(f.sessao->ItemAtual.unitario, 4.5);
    EXPECT_FALSE(f.sessao->ItemAtual.promocao);
}

// A text longer than the barcode or reference columns skips those comparisons (binding it
// would fail with "string right truncation") and goes on to the name search.
TEST(LocalizarProduto, TextoLongoPulaACodigoDeBarrasEBuscaONome)
{
    FixtureVenda f;
    f.exec(QStringLiteral("INSERT INTO ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, UNIDADE, CST, CSOSN, CFOP, "
                          "ALIQUOTA, ESTOQUE, PRECO_VENDA, SITUACAO) VALUES (40, 'LEITE CONDENSADO INTEGRAL LATA "
                          "395G', '7891000104002', 'LCI-40', 'UN', '060', '102', '5102', 0, 5, 7.50, 0)"));
    for (const char *texto : {"CONDENSADO INTEGRAL L", "LEITE CONDENSADO INTEGRAL LATA 395G", "2*CONDENSADO INTEGRAL LAT"}) {
        SCOPED_TRACE(texto);
        EXPECT_TRUE(f.sessao->Localizar_Produto(QString::fromUtf8(texto)));
        EXPECT_EQ(f.sessao->ItemAtual.codproduto, 40);
    }
    EXPECT_FALSE(f.sessao->Localizar_Produto(QString(130, QLatin1Char('Z'))));
    EXPECT_FALSE(f.sessao->Localizar_Produto(QStringLiteral("789100010010378910001001")));
    EXPECT_EQ(f.sessao->EntradaCodigo(QString(25, QLatin1Char('9'))), SessaoVenda::ResultadoEntrada::NaoEncontrado);
    EXPECT_FALSE(f.sessao->mensagem().contains(QStringLiteral("ERRO")));
}

// One rule for the lookup and the search window: SITUACAO NULL is neither sold nor listed,
// 1 is inactive, any other value is offered by both.
TEST(LocalizarProduto, SituacaoNulaNemVendidaNemListada)
{
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE ESTOQUE SET SITUACAO = NULL WHERE CODIGO = 2"));
    f.exec(QStringLiteral("UPDATE ESTOQUE SET SITUACAO = 2 WHERE CODIGO = 5"));
    const ProvedorConsultaProduto provedor(f.db, FixtureVenda::dataMovimento(), 0);
    const struct
    {
        const char *barra;
        int codigo;
        bool oferecido;
    } casos[] = {{"7891000100202", 2, false}, {"7891000100301", 3, false}, {"7891000100509", 5, true},
                 {"7891000100103", 1, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.barra);
        EXPECT_EQ(f.sessao->Localizar_Produto(QString::fromUtf8(c.barra)), c.oferecido);
        EXPECT_EQ(provedor.LocalizarProduto(QString::number(c.codigo)).value_or(QList<LinhaConsultaProduto>{}).size(),
                  c.oferecido ? 1 : 0);
    }
}
