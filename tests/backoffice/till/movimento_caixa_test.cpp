// The till's supply and withdrawal sequence without its windows: the numbers it answers are the
// ones recorded, each operation takes its own from the till's sequence, and the operator is
// asked only through the sequence's interface.
#include "../fixture_caixa.h"

#include "backoffice/till/movimentocaixa.h"
#include "core/formaspgto.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::backoffice;
using corvane::backoffice::teste::FixtureCaixa;

namespace {

// Answers the questions from a list (No once it is used up) and keeps what it was told.
struct OperadorRoteiro : MovimentoCaixa::Operador
{
    QList<bool> respostas;
    QStringList perguntas, avisos;
    bool tentaDeNovo(const QString &erro, const QString &resposta) override
    {
        perguntas << erro + QStringLiteral(" | ") + resposta;
        return !respostas.isEmpty() && respostas.takeFirst();
    }
    void reciboNaoImpresso(const QString &registrada, const QString &motivo) override
    {
        avisos << registrada + QStringLiteral(": ") + motivo;
    }
};

TEST(MovimentoCaixa, CadaOperacaoRespondeOsNumerosQueGravou)
{
    FixtureCaixa f;
    f.vendaEmDinheiro(1000);
    OperadorRoteiro operador;
    const auto primeira = MovimentoCaixa(f.ambiente, f.db, operador).sangria(10, QStringLiteral("banco"));
    const auto segunda = MovimentoCaixa(f.ambiente, f.db, operador).sangria(20, QStringLiteral("cofre"));
    const auto suprimento = MovimentoCaixa(f.ambiente, f.db, operador)
                                .suprimento(30, QStringLiteral("troco"), QStringLiteral("DINHEIRO"), core::FormaDinheiro);
    ASSERT_TRUE(primeira && segunda && suprimento);
    // Slip, counter and record number each time: none shared, none skipped.
    EXPECT_EQ(primeira->gnf, QStringLiteral("00043"));
    EXPECT_EQ(primeira->coo, QStringLiteral("00044"));
    EXPECT_EQ(segunda->gnf, QStringLiteral("00046"));
    EXPECT_EQ(segunda->coo, QStringLiteral("00047"));
    EXPECT_EQ(suprimento->coo, QStringLiteral("00048"));
    EXPECT_EQ(suprimento->gnf, QStringLiteral("00049"));
    EXPECT_EQ(f.ambiente.caixa().NumeroCupom, suprimento->coo);

    const QList<QSqlRecord> gravadas =
        f.linhas(QStringLiteral("SELECT DESCRICAO, COO, GNF, VALOR FROM NAO_FISCAL ORDER BY COO"));
    ASSERT_EQ(gravadas.size(), 3);
    const QList<MovimentoCaixa::Numeros> respondidas{*primeira, *segunda, *suprimento};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gravadas[i].value(1).toString(), respondidas[i].coo) << i;
        EXPECT_EQ(gravadas[i].value(2).toString(), respondidas[i].gnf) << i;
    }
    EXPECT_EQ(gravadas[2].value(0).toString(), QStringLiteral("SUPRIMENTO"));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT COD_CUPOM FROM CUPOM_FORMA WHERE TIPO = 'SUPRIMENTO'")).toString(),
              QStringLiteral("000000000000000CX001001000000000048"));
    EXPECT_TRUE(operador.perguntas.isEmpty());
    EXPECT_TRUE(f.mensagens().isEmpty());
}

// A refused slip is asked about through the operator only; each try takes a new number, and
// giving up records nothing and answers nothing.
TEST(MovimentoCaixa, ComprovanteRecusadoPerguntaAoOperadorENaoGravaAoDesistir)
{
    FixtureCaixa f;
    f.vendaEmDinheiro(1000);
    f.ambiente.caixa().PortaImpressora = QStringLiteral("/dev/corvane_porta_inexistente");
    OperadorRoteiro operador;
    operador.respostas = {true, false};
    EXPECT_FALSE(MovimentoCaixa(f.ambiente, f.db, operador).sangria(10, QStringLiteral("banco")));
    ASSERT_EQ(operador.perguntas.size(), 2);
    EXPECT_TRUE(operador.perguntas.first().startsWith(QStringLiteral("Erro a lançar a sangria no ECF! | ")));
    EXPECT_FALSE(operador.perguntas.first().endsWith(QStringLiteral(" | ")));
    EXPECT_EQ(f.valor(QStringLiteral("SELECT NUMERO FROM SEQUENCIA")).toInt(), 43);
    EXPECT_EQ(f.conta(QStringLiteral("SELECT COUNT(*) FROM NAO_FISCAL")), 0);
    EXPECT_TRUE(f.recibos.isEmpty());
    EXPECT_TRUE(f.mensagens().isEmpty());
}

} // namespace
