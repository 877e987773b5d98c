// The plug-in places of the sale: steps run at their moment in the order they were registered,
// one answer per question, and the registry clears for the next test.
#include "support/ambiente_teste.h"
#include "sale/core/pontosvenda.h"
#include "sale/core/sessaovenda.h"
#include "sale/store/repositoriovenda.h"
#include "sale/ui/janelasvenda.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace corvane::sale;

namespace {

// A step that appends its name to a list owned by the test, so the order in which the registry
// runs steps can be read back.
class PassoAnotado : public PassoSessao
{
public:
    PassoAnotado(QStringList &anotados, QString nome) : m_anotados(anotados), m_nome(std::move(nome)) {}
    void executa(SessaoVenda &) override { m_anotados << m_nome; }

private:
    // Held by reference: the list must outlive every registration of the step, which is why the
    // test clears the registry before the list goes out of scope.
    QStringList &m_anotados;
    QString m_nome;
};


} // namespace

TEST(PontosVenda, PassosRodamNoSeuMomentoNaOrdemDoRegistro)
{
    // The registry is process-wide, so steps and answers left by an earlier test are dropped
    // first.
    janelasVenda().limpa();
    corvane::test::AmbienteTeste ambiente;
    // The session is only handed to the steps, so it runs with empty database handles.
    SessaoVenda sessao{ambiente, QSqlDatabase(), std::make_unique<store::RepositorioVenda>(QSqlDatabase())}; // only notes taken
    QStringList anotados;
    JanelasVenda &j = janelasVenda();
    // A step registered as a shared object; the lambda forms below go through the same registry.
    j.registraPasso(MomentoSessao::ItemRegistrado, std::make_shared<PassoAnotado>(anotados, QStringLiteral("a")));
    j.registraPasso(MomentoSessao::NumeroCupom, [&](SessaoVenda &s) {
        // Checks that the step receives the very session passed to executaPassos.
        EXPECT_EQ(&s, &sessao);
        anotados << QStringLiteral("cupom");
    });
    // A step that registers another while it runs: the new one waits for the next time.
    j.registraPasso(MomentoSessao::ItemRegistrado, [&](SessaoVenda &) {
        anotados << QStringLiteral("b");
        // Registers "c" only on the first run of "b"; without the count check every run would add
        // another step.
        if (anotados.count(QStringLiteral("b")) == 1)
            pontosSessao().registraPasso(MomentoSessao::ItemRegistrado,
                                         [&](SessaoVenda &) { anotados << QStringLiteral("c"); });
    });
    // An empty function registers nothing, so the first run counts 2 steps, not 3.
    j.registraPasso(MomentoSessao::ItemRegistrado, std::function<void(SessaoVenda &)>()); // ignored

    EXPECT_FALSE(pontosSessao().temPasso(MomentoSessao::IdentificaConsumidor));
    EXPECT_EQ(pontosSessao().executaPassos(MomentoSessao::IdentificaConsumidor, sessao), 0);
    // Returns how many steps ran: "a" and "b". The "c" step added during this run does not run
    // yet.
    EXPECT_EQ(pontosSessao().executaPassos(MomentoSessao::ItemRegistrado, sessao), 2);
    EXPECT_EQ(anotados, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Second run: "a", "b" and then the "c" step that waited, 3 in all. "b" now appears twice, so
    // no fourth step is added.
    EXPECT_EQ(pontosSessao().executaPassos(MomentoSessao::ItemRegistrado, sessao), 3);
    EXPECT_EQ(anotados.join(QLatin1Char(',')), QStringLiteral("a,b,a,b,c"));
    EXPECT_EQ(pontosSessao().executaPassos(MomentoSessao::NumeroCupom, sessao), 1);

    // Clearing through janelasVenda empties what pontosSessao reports, so both reach the same
    // registry.
    j.limpa();
    EXPECT_FALSE(pontosSessao().temPasso(MomentoSessao::ItemRegistrado));
    EXPECT_FALSE(pontosSessao().temPasso(MomentoSessao::NumeroCupom));
}

TEST(PontosVenda, UmaRespostaPorPergunta)
{
    janelasVenda().limpa();
    JanelasVenda &j = janelasVenda();
    // With no answer registered, resposta yields an empty callable that tests false.
    EXPECT_FALSE(j.resposta<PesquisaProduto>());
    // Answers with the text's length, so "CHOCO" gives 5.
    j.responde<PesquisaProduto>([](QWidget *, const QString &texto) { return int(texto.size()); });
    // Answers twice the code, so code 4 gives 8.0.
    j.responde<TabelaPreco>([](QWidget *, int codigo, const QString &) { return std::optional<double>(codigo * 2.0); });
    ASSERT_TRUE(pontosSessao().resposta<PesquisaProduto>());
    EXPECT_EQ(pontosSessao().resposta<PesquisaProduto>()(nullptr, QStringLiteral("CHOCO")), 5);
    EXPECT_EQ(*pontosSessao().resposta<TabelaPreco>()(nullptr, 4, QString()), 8.0);
    EXPECT_FALSE(j.resposta<EscolhaVendedor>());

    // A later answer replaces the earlier one; an empty one removes it.
    j.responde<PesquisaProduto>([](QWidget *, const QString &) { return 42; });
    EXPECT_EQ(j.resposta<PesquisaProduto>()(nullptr, QString()), 42);
    // A null answer removes the one registered; other questions keep theirs, as the TabelaPreco
    // check shows.
    j.responde<PesquisaProduto>(nullptr);
    EXPECT_FALSE(j.resposta<PesquisaProduto>());
    EXPECT_TRUE(j.resposta<TabelaPreco>());

    // limpa drops answers as well as steps.
    j.limpa();
    EXPECT_FALSE(j.resposta<TabelaPreco>());
}
