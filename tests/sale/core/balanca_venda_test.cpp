// A weighed item read from the serial scale (emulated on a pseudo-terminal pair), and the
// status texts the scale layer gives the sale screen.
#include "../fixture_venda.h"

#include "sale/core/balancavenda.h"
#include "support/emulador_balanca.h"

#include <gtest/gtest.h>

using namespace corvane::sale;
using namespace corvane::sale::teste;
using corvane::test::EmuladorBalanca;
using Resultado = SessaoVenda::ResultadoEntrada;

TEST(BalancaLePeso, TextoDeCadaLeitura)
{
    struct Caso
    {
        double peso;
        int codigo;
        const char *falha;
        const char *status;
        double pesoBalanca;
    };
    const Caso casos[] = {
        {0.350, 0, "", "Peso Estável", 0.350},
        {0, -10, "", "Sobrepeso!", 0},
        {0, -2, "", "Peso Negativo!", 0},
        {0, -1, "", "Peso Instavel!", 0},
        {0, 0, "", "Coloque o produto sobre a Balança!", 0},
        // A code of no meaning keeps the previous text, unless the driver said what failed.
        {0, -3, "", "anterior", 0},
        {0, -9, "Balança não respondeu!", "Balança não respondeu!", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.status);
        double peso = 9;
        QString status = QStringLiteral("anterior");
        BalancaLePeso(c.peso, c.codigo, peso, status, QString::fromUtf8(c.falha));
        EXPECT_EQ(status, QString::fromUtf8(c.status));
        EXPECT_DOUBLE_EQ(peso, c.pesoBalanca);
    }
}

TEST(EntradaItem, ProdutoEmKgPesadoNaBalancaSerial)
{
    EmuladorBalanca emulador;
    ASSERT_TRUE(emulador.iniciado()) << emulador.erro().toStdString();
    FixtureVenda f;
    f.exec(QStringLiteral("UPDATE PARAMETROS SET BALANCA_PUXA_PESO = 0 WHERE COD_CAIXA = 1"));
    f.ambiente.BalancaTimeout = 300;
    BalancaSerialVenda balanca;
    balanca.setModelo(1);
    balanca.setPorta(emulador.porta());
    f.sessao->setBalanca(&balanca);

    // No answer and garbage: the item is refused with the reason, never with a made-up weight.
    struct Recusa
    {
        QByteArray resposta;
        QString mensagem;
    };
    const Recusa recusas[] = {
        {QByteArray(), QStringLiteral("Balança não respondeu!")},
        {QByteArray("\x02" "9x9\x03", 5), QStringLiteral("Leitura inválida da balança!")},
        {EmuladorBalanca::quadro("SSSSS"), QStringLiteral("Sobrepeso!")},
    };
    for (const Recusa &r : recusas) {
        SCOPED_TRACE(r.mensagem.toStdString());
        // Waits long only where an answer comes (a busy machine may be slow to give it).
        f.ambiente.BalancaTimeout = r.resposta.isEmpty() ? 300 : 3000;
        emulador.setResposta(r.resposta);
        EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7")), Resultado::Recusado);
        EXPECT_EQ(f.sessao->mensagem(), r.mensagem);
        EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM CUPOM_ITEM_TEMP")), 0);
    }

    f.ambiente.BalancaTimeout = 3000;
    emulador.setResposta(EmuladorBalanca::quadro("00350"));
    ASSERT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7")), Resultado::Registrado);
    EXPECT_DOUBLE_EQ(f.sessao->grid().last().Qtde, 0.350);
    EXPECT_DOUBLE_EQ(f.sessao->grid().last().Total, 14.0);
    EXPECT_FALSE(balanca.driver().ativa());

    // A model number the driver does not know: refused with the reason, the scale never asked.
    balanca.setModelo(7);
    const int pedidos = emulador.pedidos();
    EXPECT_EQ(f.sessao->EntradaCodigo(QStringLiteral("7")), Resultado::Recusado);
    EXPECT_EQ(f.sessao->mensagem(),
              QStringLiteral("Modelo de balança 7 desconhecido (BALANCA_MODELO). Modelos aceitos: 1 Filizola, 2 Toledo."));
    EXPECT_EQ(emulador.pedidos(), pedidos);
}
