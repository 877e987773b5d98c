// The receivables' rules with no database: the computed values of an instalment, the
// selection's sums, and the receipt's plan on both roads.
#include "backoffice/receivables/recebimento.h"
#include "backoffice/receivables/regrasreceber.h"

#include <gtest/gtest.h>

namespace corvane::backoffice::receivables {
namespace {

// Every date below is an offset from this fixed day, so due-date states and day counts never
// depend on the real clock.
const QDate Hoje(2024, 5, 20);

// Builds an open instalment that owes valor now. A part payment pago is added back into
// valorOriginal, so parcela("A", 123.45, d, 20, e) starts from 143.45 with 20 already paid on e.
Parcela parcela(const char *codigo, double valor, const QDate &vencimento, double pago = 0,
                const QDate &pagamento = QDate())
{
    Parcela p;
    p.codigo = QString::fromLatin1(codigo);
    p.codCliente = QStringLiteral("000002");
    p.documento = QStringLiteral("DOC-") + p.codigo;
    p.dataVencimento = vencimento;
    p.valorOriginal = valor + pago;
    p.valorAtual = valor;
    p.valorPago = pago;
    p.dataPagamento = pagamento;
    return p;
}

// Percent-mode config. In the 15-day case, 0.33 on 123.45 gives 123.45 × 0.0033 × 15 = 6.11, and a
// multa of 2 gives 2.47 once. So taxa reads as a daily percent and multa as a one-off percent of
// the amount.
ConfigReceber percentual(int carencia, double taxa, double multa)
{
    ConfigReceber c;
    c.carencia = carencia;
    c.taxaJurosPct = taxa;
    c.multa = multa;
    return c;
}

// Money-mode config, where interest is porDia for each day late: 4 days × 2.5 = 10.00 on the 7000
// row.
ConfigReceber dinheiro(int carencia, double porDia)
{
    ConfigReceber c;
    c.carencia = carencia;
    c.jurosDinheiro = 1;
    c.valorJuros = porDia;
    c.taxaJurosPct = 9.99; // never used in money mode
    return c;
}

TEST(CalculaCampos, JurosMultaEDiasPorCaso)
{
    // Each case gives the expected state, day count, interest flag, interest and amount left.
    // "ontem, na carencia" still counts 1 day but charges nothing inside grace 10. "dinheiro,
    // carencia 2" charges all 6 days (15.00) once past grace. "a vencer" counts -3. The
    // part-payment case gives 123.45 × 0.0033 × 5 = 2.04.
    const struct
    {
        const char *nome;
        Parcela p;
        ConfigReceber cfg;
        int situacao2, dias;
        bool temJuros;
        double juros, restante;
    } casos[] = {
        {"vence hoje", parcela("A", 100, Hoje), percentual(0, 1, 2), VencendoHoje, 0, false, 0, 100},
        {"a vencer", parcela("A", 100, Hoje.addDays(3)), percentual(0, 1, 2), AVencer, -3, false, 0, 100},
        {"ontem, na carencia", parcela("A", 100, Hoje.addDays(-1)), percentual(10, 0.33, 2), Vencidas, 1, false, 0,
         100},
        // 15 days, grace 10: interest counts every day from the due date, and the fine once.
        {"15 dias, percentual", parcela("A", 123.45, Hoje.addDays(-15)), percentual(10, 0.33, 2), Vencidas, 15, true,
         6.11 + 2.47, 123.45 + 6.11 + 2.47},
        // A part payment 5 days ago: days from the payment, no grace, no fine.
        {"apos pagamento parcial", parcela("A", 123.45, Hoje.addDays(-15), 20, Hoje.addDays(-5)),
         percentual(10, 0.33, 2), Vencidas, 5, true, 2.04, 123.45 + 2.04},
        {"dinheiro, sem carencia", parcela("A", 7000, Hoje.addDays(-4)), dinheiro(0, 2.5), Vencidas, 4, true, 10.00,
         7010.00},
        {"dinheiro, carencia 2", parcela("A", 1, Hoje.addDays(-6)), dinheiro(2, 2.5), Vencidas, 6, true, 15.00,
         16.00},
        // Without an interest rate the fine shows in JUROS only.
        {"so multa", parcela("A", 100, Hoje.addDays(-3)), percentual(0, 0, 2), Vencidas, 3, true, 2.00, 100},
        {"credito", parcela("A", -30, Hoje.addDays(-30)), percentual(0, 1, 2), Credito, 0, true, 0, -30},
    };
    // Takes each case by copy because casos is const and calculaCampos writes into c.p.
    for (auto c : casos) {
        calculaCampos(c.p, c.cfg, Hoje);
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.p.situacao2, c.situacao2);
        EXPECT_EQ(c.p.dias, c.dias);
        EXPECT_EQ(c.p.temJuros, c.temJuros);
        EXPECT_DOUBLE_EQ(c.p.juros, c.juros);
        EXPECT_DOUBLE_EQ(c.p.restante, c.restante);
    }
    // Paid in full 35 days ago and flagged situacao 2. Although it is 40 days past due, it must
    // still earn no interest.
    Parcela paga = parcela("P", 0, Hoje.addDays(-40), 100, Hoje.addDays(-35));
    paga.situacao = 2;
    calculaCampos(paga, percentual(0, 1, 2), Hoje);
    EXPECT_EQ(paga.situacao2, Pagas);
    EXPECT_DOUBLE_EQ(paga.juros, 0);
}

TEST(Selecao, CreditoEntraESaiERowsPagasSoMarcam)
{
    // A owes 50 and C is a 30 credit. P is flagged situacao 2, which the first test shows is read
    // as Pagas.
    QList<Parcela> lista{parcela("A", 50, Hoje), parcela("C", -30, Hoje.addDays(-2)), parcela("P", 0, Hoje)};
    lista[2].situacao = 2;
    for (Parcela &p : lista)
        calculaCampos(p, percentual(0, 0, 0), Hoje);
    Selecao s;
    s.alterna(lista[0]);
    s.alterna(lista[1]);
    // 50 + (-30) = 20 goes into both total and somaLiquido, while the credit's magnitude of 30
    // goes to somaCredito.
    EXPECT_DOUBLE_EQ(s.total, 20);
    EXPECT_EQ(s.contador, 2);
    EXPECT_DOUBLE_EQ(s.somaLiquido, 20);
    EXPECT_DOUBLE_EQ(s.somaCredito, 30);
    s.alterna(lista[2]); // a paid row: only its mark
    EXPECT_EQ(lista[2].filtro, 1);
    EXPECT_EQ(s.contador, 2);
    // Toggling the credit off undoes both of its sums: total goes back to 50 and somaCredito to 0.
    s.alterna(lista[1]);
    EXPECT_DOUBLE_EQ(s.somaCredito, 0);
    EXPECT_DOUBLE_EQ(s.total, 50);
    lista[0].filtro = 7; // neither mark: left alone
    s.alterna(lista[0]);
    EXPECT_EQ(lista[0].filtro, 7);
    EXPECT_DOUBLE_EQ(s.total, 50);
}

// --- the receipt's plan ---

struct Respostas
{
    // Scripted answers to the receipt's questions. The defaults keep no difference as credit,
    // refuse a remaining instalment and confirm.
    bool credito = false, restante = false, confirma = true;
    QList<double> trocos;
    int perguntasRestante = 0;
    std::optional<LancamentoBanco> banco;
    QString historicoBanco;

    // The callbacks capture this, so a Respostas must outlive every planejaRecebimento call made
    // with its perguntas. trocos and perguntasRestante record what each question was given and how
    // often it was put.
    PerguntasRecebimento perguntas()
    {
        PerguntasRecebimento p;
        p.diferencaComoCredito = [this] { return credito; };
        p.mostraTroco = [this](double t) { trocos << t; };
        p.geraParcelaRestante = [this] {
            ++perguntasRestante;
            return restante;
        };
        p.confirmaLancamentoRestante = [this] { return confirma; };
        p.lancamentoBanco = [this](const QString &h) {
            historicoBanco = h;
            return banco;
        };
        return p;
    }
};

ContextoRecebimento contexto()
{
    ContextoRecebimento c;
    c.codCaixa = 1;
    c.codUsuario = 3;
    c.dataCaixa = Hoje;
    c.plano = QStringLiteral("1.01.001");
    c.codCliente = QStringLiteral("000002");
    c.nomeCliente = QStringLiteral("MARIA APARECIDA DOS SANTOS");
    return c;
}

// total is derived as liquido + juros - desconto, so entrada(100, {40}, 5, 2) gives 103 while the
// means list only says 40.
EntradaRecebimento entrada(double liquido, Meios meios, double juros = 0, double desconto = 0)
{
    EntradaRecebimento e;
    e.liquido = liquido;
    e.juros = juros;
    e.desconto = desconto;
    e.total = liquido + juros - desconto;
    e.meios = meios;
    e.pagamento = Hoje;
    return e;
}

// Makes one open, selected instalment per amount, coded 000000001, 000000002 and so on. Each is
// due today plus its index, so none is late and the default config adds no interest.
QList<Parcela> abertas(std::initializer_list<double> valores)
{
    QList<Parcela> l;
    int i = 0;
    for (double v : valores) {
        Parcela p = parcela(QByteArray("00000000").append(char('1' + i)).constData(), v, Hoje.addDays(i));
        calculaCampos(p, ConfigReceber(), Hoje);
        // 1 is the mark that alterna sets, as Selecao checks. The plan's tests expect every row
        // cleared back to 0.
        p.filtro = 1;
        l << p;
        ++i;
    }
    return l;
}

// Renders each movement as code:value with two decimals, in the plan's order, so the expected
// strings also pin down that order.
QString resumoMovimentos(const PlanoRecebimento &p)
{
    QStringList l;
    for (const Movimento &m : p.movimentos)
        l << QString::number(m.movimento) + QLatin1Char(':') + QString::number(m.valor, 'f', 2);
    return l.join(QLatin1Char(' '));
}

TEST(PlanoRecebimento, UmaParcela)
{
    // In "um centavo fecha", 99.99 paid on 100 closes the row with nothing left. In "diferenca
    // como credito", the extra 20 stays on the row as valorAtual -20, so the row stays open at
    // situacao 1.
    const struct
    {
        const char *nome;
        double valor;
        Meios meios;
        bool credito;
        double valorPago, valorAtual;
        int situacao;
        double troco, creditoRow;
        const char *movimentos;
    } casos[] = {
        {"troco recusado como credito", 100, {120}, false, 100, 0, 2, 20, 0, "9:100.00"},
        {"diferenca como credito", 100, {120}, true, 120, -20, 1, 0, 20, "9:120.00"},
        {"pagamento parcial", 100, {60}, false, 60, 40, 1, 0, 0, "9:60.00"},
        {"um centavo fecha", 100, {99.99}, false, 99.99, 0, 2, 0, 0, "9:99.99"},
        // The change is booked once, off the cash, whatever other means came with it.
        {"troco com dinheiro e cartao", 100, {50, 0, 0, 70}, false, 100, 0, 2, 20, 0, "9:30.00 12:70.00"},
        // More change than cash: the cash row is gone and one change row books the rest.
        {"troco maior que o dinheiro", 100, {10, 0, 0, 110}, false, 100, 0, 2, 20, 0, "12:110.00 9:-10.00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Respostas r;
        r.credito = c.credito;
        PlanoRecebimento plano;
        // An empty result means no refusal, and every case here must produce a plan.
        ASSERT_FALSE(planejaRecebimento(entrada(c.valor, c.meios), abertas({c.valor}), contexto(), r.perguntas(), plano));
        ASSERT_EQ(plano.parcelas.size(), 1);
        EXPECT_DOUBLE_EQ(plano.parcelas[0].valorPago, c.valorPago);
        EXPECT_DOUBLE_EQ(plano.parcelas[0].valorAtual, c.valorAtual);
        EXPECT_EQ(plano.parcelas[0].situacao, c.situacao);
        EXPECT_EQ(plano.parcelas[0].dataPagamento, Hoje);
        ASSERT_EQ(plano.recibos.size(), 1);
        // The receipt's troco and credito are compared exactly, so each case expects exactly 20 or
        // 0.
        EXPECT_EQ(*plano.recibos[0].troco, c.troco);
        EXPECT_EQ(*plano.recibos[0].credito, c.creditoRow);
        EXPECT_EQ(resumoMovimentos(plano), QString::fromLatin1(c.movimentos));
        EXPECT_FALSE(plano.parcelaRestante);
    }
}

TEST(PlanoRecebimento, VariasParcelas)
{
    // Each case pairs the amounts due with the cash paid and the answer to the
    // remaining-instalment question. A valorPagoRecibo of -1 on a positive row means that row's
    // receipt must carry no paid amount, as with the fourth, untouched 50.
    const struct
    {
        const char *nome;
        std::initializer_list<double> valores;
        double pago;
        bool restante;
        QList<double> valorAtual, valorPagoRecibo;
        double parcelaRestante; // 0: none
    } casos[] = {
        {"tres de 50 com 120, sem restante", {50, 50, 50}, 120, false, {0, 0, 30}, {50, 50, 20}, 0},
        {"tres de 50 com 120, com restante", {50, 50, 50}, 120, true, {0, 0, 0}, {50, 50, 50}, 30},
        {"quatro de 50 com 120", {50, 50, 50, 50}, 120, false, {0, 0, 30, 50}, {50, 50, 20, -1}, 0},
        {"credito de 30 e duas de 50 com 70", {-30, 50, 50}, 70, false, {0, 0, 0}, {-30, 50, 50}, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Respostas r;
        r.restante = c.restante;
        QList<Parcela> lista = abertas(c.valores);
        // The entry is built the way the selection sums it: liquido adds all rows, and credito
        // adds the magnitudes of negative rows. So {-30, 50, 50} gives 70 and 30.
        double liquido = 0, credito = 0;
        for (const Parcela &p : lista) {
            liquido += p.valorAtual;
            if (p.valorAtual < 0)
                credito -= p.valorAtual;
        }
        EntradaRecebimento e = entrada(liquido, {c.pago});
        e.somaCredito = credito;
        PlanoRecebimento plano;
        ASSERT_FALSE(planejaRecebimento(e, lista, contexto(), r.perguntas(), plano));
        ASSERT_EQ(plano.parcelas.size(), lista.size());
        for (int i = 0; i < lista.size(); ++i) {
            EXPECT_DOUBLE_EQ(plano.parcelas[i].valorAtual, c.valorAtual[i]) << i;
            // A row counts as closed (situacao 2) only when nothing is left on it; otherwise it
            // stays open at 1.
            EXPECT_EQ(plano.parcelas[i].situacao, c.valorAtual[i] == 0 ? 2 : 1) << i;
            EXPECT_EQ(plano.parcelas[i].dataPagamento, Hoje) << i;
            EXPECT_EQ(plano.parcelas[i].filtro, 0) << i;
            if (c.valorPagoRecibo[i] < 0 && lista[i].valorAtual > 0)
                EXPECT_FALSE(plano.recibos[i].valorPago) << i;
            else
                EXPECT_DOUBLE_EQ(*plano.recibos[i].valorPago, c.valorPagoRecibo[i]) << i;
        }
        EXPECT_EQ(plano.parcelaRestante.has_value(), c.parcelaRestante != 0);
        if (plano.parcelaRestante)
            EXPECT_DOUBLE_EQ(plano.parcelaRestante->valor, c.parcelaRestante);
        // Whatever the split across rows, a single cash movement books the whole amount paid, 120
        // or 70.
        EXPECT_EQ(resumoMovimentos(plano), QStringLiteral("9:%1").arg(c.pago, 0, 'f', 2));
    }
    // The credit row's paid amount falls by its credit.
    Respostas r;
    PlanoRecebimento plano;
    EntradaRecebimento e = entrada(70, {70});
    e.somaCredito = 30;
    ASSERT_FALSE(planejaRecebimento(e, abertas({-30, 50, 50}), contexto(), r.perguntas(), plano));
    // With rows of -30, 50 and 50 and 70 paid, the credit row records its -30 as paid.
    EXPECT_DOUBLE_EQ(plano.parcelas[0].valorPago, -30);
}

// With interest, an instalment is closed when what is left covers its amount due now (interest
// included) and otherwise keeps that amount less what it got.
TEST(PlanoRecebimento, VariasComJurosParcialFicaComORestanteDevido)
{
    QList<Parcela> lista;
    for (const char *codigo : {"000000001", "000000002"}) {
        Parcela p = parcela(codigo, 100, Hoje.addDays(-10));
        calculaCampos(p, percentual(0, 1, 0), Hoje);
        p.filtro = 1;
        lista << p;
    }
    // 100 that is 10 days late at 1% a day, with no fine, comes to 100 + 10 = 110 due now.
    ASSERT_DOUBLE_EQ(lista[0].restante, 110);
    Respostas r;
    PlanoRecebimento plano;
    // 200 of principal plus 20 of interest is 220 due, against 150 in cash. The first row takes
    // 110 and records 100 paid. The second gets the other 40 and keeps 110 - 40 = 70. One question
    // about a remaining instalment is asked.
    ASSERT_FALSE(planejaRecebimento(entrada(200, {150}, 20), lista, contexto(), r.perguntas(), plano));
    EXPECT_EQ(r.perguntasRestante, 1);
    EXPECT_EQ(plano.parcelas[0].situacao, 2);
    EXPECT_DOUBLE_EQ(plano.parcelas[0].valorPago, 100);
    EXPECT_EQ(plano.parcelas[1].situacao, 1);
    EXPECT_DOUBLE_EQ(plano.parcelas[1].valorPago, 40);
    EXPECT_DOUBLE_EQ(plano.parcelas[1].valorAtual, 70);
    EXPECT_EQ(resumoMovimentos(plano), QStringLiteral("9:150.00 13:20.00"));
}

TEST(PlanoRecebimento, TrocoNaVariasSaiDoDinheiroECreditoRepartido)
{
    Respostas r;
    PlanoRecebimento plano;
    // 100 due, 130 in cash and no credit: the change of 30 is shown once, and the cash movement of
    // 100 is split across the two receipts.
    ASSERT_FALSE(planejaRecebimento(entrada(100, {130}), abertas({50, 50}), contexto(), r.perguntas(), plano));
    EXPECT_EQ(r.trocos, QList<double>{30});
    EXPECT_EQ(r.perguntasRestante, 0);
    EXPECT_EQ(resumoMovimentos(plano), QStringLiteral("9:100.00"));
    EXPECT_DOUBLE_EQ(*plano.recibos[0].dinheiro + *plano.recibos[1].dinheiro, 100);
    EXPECT_DOUBLE_EQ(plano.restante, 0);

    // The same plano is passed again, so these expectations rely on the second call replacing
    // whatever the first left in it.
    r.credito = true;
    r.trocos.clear();
    ASSERT_FALSE(planejaRecebimento(entrada(100, {130}), abertas({50, 50}), contexto(), r.perguntas(), plano));
    EXPECT_TRUE(r.trocos.isEmpty());
    EXPECT_DOUBLE_EQ(*plano.recibos[0].credito + *plano.recibos[1].credito, 30);
    EXPECT_EQ(resumoMovimentos(plano), QStringLiteral("9:130.00"));
}

TEST(PlanoRecebimento, BancoRegistraOTotalComDescontoEJuros)
{
    Respostas r;
    r.banco = LancamentoBanco{QStringLiteral("000001"), Hoje, QStringLiteral("DEP 1"), QStringLiteral("h")};
    // 100 due with interest 5 and discount 2. The bank gets 103 in one movement, and the discount
    // and the interest are each booked separately after it.
    EntradaRecebimento e = entrada(100, {40}, 5, 2);
    e.destino = Destino::Banco;
    PlanoRecebimento plano;
    ASSERT_FALSE(planejaRecebimento(e, abertas({100}), contexto(), r.perguntas(), plano));
    // The history carries the customer's name cut to its first 20 characters, followed by the
    // first instalment's document.
    EXPECT_EQ(r.historicoBanco, QStringLiteral("Recebto. MARIA APARECIDA DOS  - Docto: DOC-000000001"));
    ASSERT_TRUE(plano.banco);
    // valorBanco and somatorio both hold the total of 103, and plano.restante stays 0 even though
    // the means list says only 40.
    EXPECT_DOUBLE_EQ(plano.valorBanco, 103);
    EXPECT_DOUBLE_EQ(plano.somatorio, 103);
    EXPECT_DOUBLE_EQ(plano.restante, 0);
    EXPECT_EQ(plano.recibos[0].caixaBanco, 2);
    EXPECT_EQ(*plano.recibos[0].dinheiro, 0); // the hidden means are not a payment
    EXPECT_EQ(plano.parcelas[0].situacao, 2);
    EXPECT_EQ(resumoMovimentos(plano), QStringLiteral("15:103.00 14:2.00 13:5.00"));
    EXPECT_EQ(plano.movimentos[1].historico, QStringLiteral("Desc.Recebto. MARIA APARECIDA DOS  - Docto: DOC-000000001"));

    // The bank window cancelled: a silent stop.
    r.banco.reset();
    const std::optional<RecusaRecebimento> recusa =
        planejaRecebimento(e, abertas({100}), contexto(), r.perguntas(), plano);
    ASSERT_TRUE(recusa);
    EXPECT_TRUE(recusa->mensagem.isEmpty());
}

TEST(PlanoRecebimento, RecusasAntesDeQualquerEscrita)
{
    Respostas r;
    PlanoRecebimento plano;
    // An empty means list is refused even though a row is selected.
    auto recusa = planejaRecebimento(entrada(100, {}), abertas({100}), contexto(), r.perguntas(), plano);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->mensagem, QStringLiteral("Favor informar o meio do recebimento!"));
    // An empty selection is refused with the shared message, even with 10 offered.
    recusa = planejaRecebimento(entrada(0, {10}), {}, contexto(), r.perguntas(), plano);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->mensagem, mensagemNenhumaSelecionada());
    // 60 against two rows of 50 leaves one row partly paid. Asking for a remaining instalment but
    // refusing its confirmation cancels the whole receipt.
    r.restante = true;
    r.confirma = false;
    recusa = planejaRecebimento(entrada(100, {60}), abertas({50, 50}), contexto(), r.perguntas(), plano);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->mensagem, QStringLiteral("Cancelado pelo usuário."));
}

} // namespace
} // namespace corvane::backoffice::receivables
