// The searches behind the customer, salesperson and price-table windows, on a real local
// database: matching rules, bound texts (apostrophes and wildcards), NULL columns and customers
// whose city is missing from MUNICIPIOS.
#include "../fixture_venda.h"

#include "sale/store/clientestore.h"
#include "sale/store/tabelaprecostore.h"
#include "sale/store/vendedorstore.h"

#include <gtest/gtest.h>

using namespace corvane::sale;
using corvane::sale::teste::FixtureVenda;

namespace {

// Keeps the store's row order, so each expectation checks both which customers match and their
// order.
QList<int> codigos(const QList<LinhaCliente> &linhas)
{
    QList<int> r;
    for (const LinhaCliente &c : linhas)
        r << c.codigo;
    return r;
}

// Customer 7 (MARIA DA SILVA, SANTOS/SP) comes with the sale fixture.
void clientes(FixtureVenda &f)
{
    // Two SANTA LUZIA rows in different states make the city join depend on UF; customer 21 has
    // NULL CPF and first two phones and a city absent from MUNICIPIOS; 123 has a literal % in its
    // name; 124 has a NULL name and CPF '123'.
    f.exec(QStringLiteral(
        "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('3548500', 'SANTOS', 'SP');"
        "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('3157807', 'SANTA LUZIA', 'MG');"
        "INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES ('2512903', 'SANTA LUZIA', 'PB');"
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF, TELEFONE1, CIDADE, UF) "
        "  VALUES (20, 'JOAO SILVEIRA', '529.982.247-25', '(11) 4444-1234', 'SANTA LUZIA', 'MG');"
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF, TELEFONE1, TELEFONE2, TELEFONE3, CIDADE, UF) "
        "  VALUES (21, 'ANA D''AVILA', NULL, NULL, NULL, '9999-0000', 'VILA SEM CADASTRO', 'RJ');"
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF) VALUES (123, 'BRUNO 100%', '111');"
        "INSERT INTO CLIENTE (CODIGO, NOME, CPF) VALUES (124, NULL, '123')"));
}

} // namespace

TEST(ClienteStore, BuscaDaConsultaDeClientes)
{
    FixtureVenda f;
    clientes(f);
    const ClienteStore store(f.db);
    // As the cases show, LocalizarCliente tries a case-insensitive name prefix, then the code,
    // then the exact CPF. So "SIL" finds nothing though MARIA DA SILVA contains it, and "123"
    // gives only customer 123, not 124 whose CPF is also '123', because the code matches first.
    // Apostrophes and % are bound as plain characters.
    const struct
    {
        const char *nome;
        QString texto;
        QList<int> esperado;
    } casos[] = {
        {"contido no nome nao e prefixo", "SIL", {}},
        {"prefixo em minusculas", "maria", {7}},
        {"so prefixo, nao contido", "SILVA", {}},
        {"codigo quando nenhum nome", "123", {123}},
        {"cpf exato quando nem nome nem codigo", "529.982.247-25", {20}},
        {"apostrofo e so um caractere", "ANA D'", {21}},
        {"curinga e so um caractere", "BRUNO 100%", {123}},
        {"curinga sozinho nao lista todos", "%", {}},
        {"nada", "ZZZ", {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(codigos(store.LocalizarCliente(c.texto)), c.esperado);
    }
    // Several names with the prefix, in name order.
    f.exec(QStringLiteral("INSERT INTO CLIENTE (CODIGO, NOME) VALUES (30, 'MARIA ANTONIA')"));
    // MARIA ANTONIA sorts before MARIA DA SILVA, so 30 comes before 7.
    EXPECT_EQ(codigos(store.LocalizarCliente(QStringLiteral("MAR"))), (QList<int>{30, 7}));
}

TEST(ClienteStore, PesquisaDoLocalizarCliente)
{
    FixtureVenda f;
    clientes(f);
    const ClienteStore store(f.db);
    // Pesquisa matches text contained in name, CPF or any phone, ordered by name. For "123", 124
    // (NULL name, CPF '123') comes first, and 20 comes through its phone 4444-1234. Customer 123,
    // whose code and name are the only places "123" or "100%" could match, is not in that list, so
    // codes are not searched.
    const struct
    {
        const char *nome;
        QString texto;
        QList<int> esperado;
    } casos[] = {
        {"contido no nome, ordenado por nome", "SILV", {20, 7}},
        {"pelo cpf", "982.247", {20}},
        {"pelo telefone", "4444", {20}},
        {"colunas nulas nao escondem o cliente", "ANA D'AVILA", {21}},
        {"pelo terceiro telefone com os outros nulos", "9999-0000", {21}},
        {"curinga e so um caractere", "100%", {123}},
        {"cliente sem nome achado pelo cpf; contido em cpf e telefone", "123", {124, 20, 7}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(codigos(store.Pesquisa(c.texto)), c.esperado);
    }
    // The city joins by name and state: one row per customer, with its own state's code; a city
    // missing from MUNICIPIOS leaves the code empty.
    const QList<LinhaCliente> joao = store.Pesquisa(QStringLiteral("JOAO"));
    ASSERT_EQ(joao.size(), 1);
    EXPECT_EQ(joao.first().codigoMunicipio, QStringLiteral("3157807"));
    // A city missing from MUNICIPIOS still returns the customer, with an empty code and the CIDADE
    // text kept; an unknown customer code gives no value.
    const std::optional<LinhaCliente> ana = store.cliente(21);
    ASSERT_TRUE(ana.has_value());
    EXPECT_TRUE(ana->codigoMunicipio.isEmpty());
    EXPECT_EQ(ana->cidade, QStringLiteral("VILA SEM CADASTRO"));
    EXPECT_EQ(store.cliente(7)->codigoMunicipio, QStringLiteral("3548500"));
    EXPECT_FALSE(store.cliente(999).has_value());
}

TEST(VendedorStore, PrefixoDoNomeOuCodigoComSeisDigitos)
{
    FixtureVenda f;
    // Vendor codes are six-digit text, and "13" is expected to reach '000013'.
    f.exec(QStringLiteral("INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000012', 'CARLOS');"
                          "INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000013', 'CARLA');"
                          "INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000014', 'D''ARTAGNAN');"
                          "INSERT INTO VENDEDORES (CODIGO, NOME) VALUES ('000015', '12 DE OURO')"));
    const VendedorStore store(f.db);
    auto nomes = [&](const QString &texto) {
        QStringList r;
        for (const LinhaVendedor &v : store.LocalizarVendedor(texto))
            r << v.codigo + QLatin1Char(' ') + v.nome;
        return r;
    };
    // The name prefix ignores case, and results come in name order: CARLA before CARLOS.
    EXPECT_EQ(nomes(QStringLiteral("carl")), (QStringList{"000013 CARLA", "000012 CARLOS"}));
    EXPECT_EQ(nomes(QStringLiteral("13")), QStringList{"000013 CARLA"});
    // A name beginning with the digits wins over the code.
    EXPECT_EQ(nomes(QStringLiteral("12")), QStringList{"000015 12 DE OURO"});
    EXPECT_EQ(nomes(QStringLiteral("D'A")), QStringList{"000014 D'ARTAGNAN"});
    EXPECT_TRUE(nomes(QStringLiteral("99")).isEmpty());
    // A lone % is taken literally and matches no name.
    EXPECT_TRUE(nomes(QStringLiteral("%")).isEmpty());
}

TEST(TabelaPrecoStore, DezPrecosComNulosESemLinha)
{
    FixtureVenda f;
    // Only four of the ten price columns are set. The indices checked show VAR_PRECO1..5 at 0–4
    // and ATAC_PRECO1..5 at 5–9. NULL columns read as 0, and t.nome comes from product 4 in the
    // fixture.
    f.exec(QStringLiteral("INSERT INTO TABELA_PRECO (COD_PRODUTO, VAR_PRECO1, VAR_PRECO2, ATAC_PRECO1, ATAC_PRECO5) "
                          "VALUES (4, 11.5, 11.0, 9.75, 8.125)"));
    const TabelaPrecoStore store(f.db);
    const TabelaPrecoProduto t = store.precos(4);
    EXPECT_EQ(t.nome, QStringLiteral("CAFE RELAMPAGO"));
    EXPECT_DOUBLE_EQ(t.precos[0], 11.5);
    EXPECT_DOUBLE_EQ(t.precos[2], 0);
    EXPECT_DOUBLE_EQ(t.precos[5], 9.75);
    EXPECT_DOUBLE_EQ(t.precos[9], 8.125);
    // A product with no TABELA_PRECO row still yields ten prices, all zero.
    const TabelaPrecoProduto vazia = store.precos(1);
    for (double p : vazia.precos)
        EXPECT_DOUBLE_EQ(p, 0);
}
