// The closing's plain rules: CONFIRMAR's checks, the closing panel, promotions, instalments.

#include "sale/core/parcelas.h"
#include "sale/core/promocoes.h"
#include "sale/closing/regrasfechamento.h"
#include "sale/closing/validacaofechamento.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane::sale {
namespace {

// Groups form names into families for the validations. "TEF" sits with "Cartão Crédito" in the
// credit family, so it counts as a card wherever card rules apply.
FamiliasFormas familias()
{
    FamiliasFormas f;
    f.dinheiro = {QStringLiteral("Dinheiro")};
    f.cartaoDebito = {QStringLiteral("Cartão Débito")};
    f.cartaoCredito = {QStringLiteral("Cartão Crédito"), QStringLiteral("TEF")};
    f.cheque = {QStringLiteral("Cheque")};
    f.crediario = {QStringLiteral("Crediário")};
    f.convenio = {QStringLiteral("Convênio")};
    return f;
}

// Derives the totals the way the panel would. For example, venda(45, 30 + 20) gives totalizador 50
// and troco 5, while venda(45, 30) gives troco −15.
VendaFechamento venda(double totalPagar, std::array<SlotPagamento, 3> pagamentos)
{
    VendaFechamento v;
    v.totalCupom = totalPagar;
    v.totalPagar = totalPagar;
    v.pagamentos = pagamentos;
    v.totalizador = pagamentos[0].valor + pagamentos[1].valor + pagamentos[2].valor;
    v.troco = v.totalizador - v.totalPagar;
    return v;
}

struct CasoValidacao
{
    const char *nome;
    VendaFechamento venda;
    const char *recusa; // nullptr: accepted
};

TEST(ValidacaoFechamento, RecusasNaOrdemComOsTextosDoCaixa)
{
    const QString din = QStringLiteral("Dinheiro"), deb = QStringLiteral("Cartão Débito"),
                  chq = QStringLiteral("Cheque");
    // The real sum is 10 + (−1) = 9. Forcing troco to 0 and totalizador to 10 keeps the change and
    // short-total checks quiet, so only the negative-payment refusal can fire.
    VendaFechamento negativo = venda(10, {{{din, 10}, {chq, -1}, {}}});
    negativo.troco = 0;
    negativo.totalizador = 10;
    VendaFechamento ajusteNegativo = venda(10, {{{din, 10}, {}, {}}});
    // Payments match the total exactly, so only the negative adjustment can be refused.
    ajusteNegativo.valorAjuste = -1;
    VendaFechamento inferior = venda(45, {{{din, 30}, {}, {}}});
    inferior.troco = 0; // the change field left at 0 while the total paid is short
    // Each case is built to trip one refusal. Case one: debit 30 + cheque 20 = 50 gives change 5
    // with no cash. Case two: cash 0.50 equal to change 0.50 (10 − 9.50) is still refused. Case
    // seven: cash 20 covers change 5, so it is accepted.
    const CasoValidacao casos[] = {
        {"troco só com dinheiro", venda(45, {{{deb, 30}, {chq, 20}, {}}}), "Troco somente com formas em dinheiro"},
        {"dinheiro igual ao troco", venda(9.50, {{{din, 0.50}, {deb, 9.50}, {}}}), "Valor em dinheiro menor que o troco"},
        {"troco negativo", venda(45, {{{din, 30}, {}, {}}}), "Troco não pode ser negativo!"},
        {"pagamento negativo", negativo, "Pagamento não pode ser negativo!"},
        {"ajuste negativo", ajusteNegativo, "Existe valor negativo!"},
        {"pago inferior ao total", inferior, "Valor lançado é inferior ao total do cupom!"},
        {"troco com dinheiro", venda(45, {{{deb, 30}, {din, 20}, {}}}), nullptr},
        {"cartão exato", venda(30, {{{deb, 30}, {}, {}}}), nullptr},
    };
    for (const CasoValidacao &c : casos) {
        // The "<aceito>" sentinel lets accepted and refused cases share one EXPECT_EQ, and a wrong
        // refusal prints its text.
        const std::optional<QString> r = validaValores(c.venda, familias());
        EXPECT_EQ(r.value_or(QStringLiteral("<aceito>")),
                  c.recusa ? QString::fromUtf8(c.recusa) : QStringLiteral("<aceito>"))
            << c.nome;
    }
}

TEST(ValidacaoFechamento, CartaoAcimaDoTotalComToleranciaDeUmDecimoDeMilesimo)
{
    const QString deb = QStringLiteral("Cartão Débito");
    // 30.00005 exceeds the coupon by 0.00005, inside the tolerance, so it is accepted. 30.01 is
    // over by a cent and refused.
    EXPECT_FALSE(validaCartoes(venda(30, {{{deb, 30.00005}, {}, {}}}), familias()));
    EXPECT_EQ(validaCartoes(venda(30, {{{deb, 30.01}, {}, {}}}), familias()).value_or(QString()),
              QStringLiteral("Valor em Cartão maior que o cupom!"));
}

TEST(ValidacaoFechamento, LimiteDoConvenioSomaEmAbertoEProdutos)
{
    int consultasServidor = 0;
    ConsultaConvenio consulta;
    // Code 1 has a limit of 100, code 2 has a zero limit, and any other code has no record.
    consulta.limite = [](int codigo) -> std::optional<double> {
        if (codigo == 1)
            return 100.0;
        if (codigo == 2)
            return 0.0;
        return std::nullopt;
    };
    // The open amount is always 60. The counter records how often the server is asked.
    consulta.emAberto = [&](int) {
        ++consultasServidor;
        return 60.0;
    };
    struct Caso
    {
        const char *nome;
        const char *cliente;
        double produtos;
        bool recusa;
    } casos[] = {
        {"no limite", "1", 40.00, false},
        {"um centavo acima", "1", 40.01, true},
        {"limite zero", "2", 500, false},
        {"sem cadastro", "3", 500, false},
        {"sem cliente", "", 500, false},
    };
    // 60 open + 40.00 reaches exactly 100 and is accepted. 40.01 makes 100.01 and is refused. A
    // zero limit, an unknown code and an empty customer are all accepted.
    for (const Caso &c : casos) {
        VendaFechamento v = venda(c.produtos, {{{QStringLiteral("Convênio"), c.produtos}, {}, {}}});
        v.cliente.codigo = QString::fromLatin1(c.cliente);
        v.cliente.nome = QStringLiteral("JOSE");
        const auto r = validaConvenio(v, familias(), consulta);
        EXPECT_EQ(r.has_value(), c.recusa) << c.nome;
        if (r) {
            EXPECT_EQ(*r, QStringLiteral("O cliente JOSE atingiu o limite de compras em convênio."));
        }
    }
    // Only the two code-1 cases reach the open-amount query.
    EXPECT_EQ(consultasServidor, 2); // only where a positive limit exists
}

TEST(ValidacaoFechamento, CartoesDebitoPrimeiroDepoisCredito)
{
    // Slots are 1-based. The lowercase "cartão débito" in slot 3 still matches the debit family.
    // Cash is left out, and debit (slot 3, 30) comes before credit (slot 1).
    const auto l = listaCartoes({{{QStringLiteral("Cartão Crédito"), 20}, {QStringLiteral("Dinheiro"), 5},
                                  {QStringLiteral("cartão débito"), 30}}},
                                familias());
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].slot, 3);
    EXPECT_EQ(l[0].valor, 30);
    EXPECT_EQ(l[1].slot, 1);
}

// --- closing panel ---

RegrasFechamento::Config config(const QString &mask = QStringLiteral("1111"))
{
    // With the "1111" mask every adjustment type used below is allowed. The "1100" test shows
    // AcrescimoPercentual refused.
    RegrasFechamento::Config c;
    c.formas = {QStringLiteral("Dinheiro"), QStringLiteral("Cheque"), QStringLiteral("Cartão Crédito"),
                QStringLiteral("Cartão Débito"), QStringLiteral("Crediário")};
    c.descAcres = mask;
    c.formasCartaoCredito = {QStringLiteral("Cartão Crédito")};
    return c;
}

// An open sale carrying only the coupon total and the discounts already known when the panel
// opens.
VendaFechamento aberta(double total, double descontoItens = 0, double promocao = 0)
{
    VendaFechamento v;
    v.totalCupom = total;
    v.descontoItens = descontoItens;
    v.descontoPromocao = promocao;
    return v;
}

TEST(RegrasFechamento, AberturaRecusadaSemCupomOuZerado)
{
    RegrasFechamento p(config());
    // No open coupon is refused with a yellow warning. An open coupon with a zero total is refused
    // in red.
    const auto semCupom = p.abre(false, aberta(10));
    EXPECT_TRUE(semCupom.recusado);
    EXPECT_EQ(semCupom.mensagem, QStringLiteral("Não há cupom aberto!"));
    EXPECT_EQ(semCupom.cor, CorAviso::Amarelo);
    const auto zerado = p.abre(true, aberta(0));
    EXPECT_EQ(zerado.mensagem, QStringLiteral("CUPOM ESTÁ ZERADO!"));
    EXPECT_EQ(zerado.cor, CorAviso::Vermelho);
}

TEST(RegrasFechamento, AjustesDoCupom)
{
    struct Caso
    {
        const char *nome;
        int tipo;
        double valor;
        double totalPagar, desconto, acrescimo;
    } casos[] = {
        {"10 % de desconto", DescontoPercentual, 10, 45.00, 5.00, 0},
        {"desconto em reais", DescontoValor, 7.5, 42.50, 7.5, 0},
        {"acréscimo de 3,333 %", AcrescimoPercentual, 3.333, 51.67, 0, 1.67},
        {"acréscimo em reais", AcrescimoValor, 2, 52.00, 0, 2},
        {"valor zero", DescontoPercentual, 0, 50.00, 0, 0},
    };
    for (const Caso &c : casos) {
        RegrasFechamento p(config());
        EXPECT_EQ(p.abre(true, aberta(50)).foco, CampoFechamento::Forma1) << c.nome; // the road starts at the form
        // After the adjustment, slot 1 holds the whole new total and the totalizador follows it.
        p.mudaTipo(c.tipo);
        const auto r = p.saiAjuste(c.valor);
        EXPECT_EQ(r.foco, CampoFechamento::Forma1) << c.nome;
        EXPECT_DOUBLE_EQ(p.venda().totalPagar, c.totalPagar) << c.nome;
        EXPECT_DOUBLE_EQ(p.venda().descontoFechamento, c.desconto) << c.nome;
        EXPECT_DOUBLE_EQ(p.venda().acrescimoFechamento, c.acrescimo) << c.nome;
        EXPECT_DOUBLE_EQ(p.venda().pagamentos[0].valor, c.totalPagar) << c.nome;
        EXPECT_DOUBLE_EQ(p.venda().totalizador, c.totalPagar) << c.nome;
    }
}

TEST(RegrasFechamento, AjusteRecusadoVoltaAZero)
{
    RegrasFechamento p(config(QStringLiteral("1100")));
    p.abre(true, aberta(50));
    // A forbidden type opens a dialog, and the type falls back to DescontoPercentual.
    const auto proibido = p.mudaTipo(AcrescimoPercentual);
    EXPECT_EQ(proibido.dialogo, QStringLiteral("Sistema não é permitido a dar Acréscimo - %:"));
    EXPECT_EQ(p.venda().tipoAjuste, DescontoPercentual);

    // A negative value shows its message for 2000 ms and keeps focus on the adjustment field.
    const auto negativo = p.saiAjuste(-1);
    EXPECT_EQ(negativo.mensagem, QStringLiteral("Valor não pode ser negativo!"));
    EXPECT_EQ(negativo.esperaMs, 2000);
    EXPECT_EQ(negativo.foco, CampoFechamento::Ajuste);

    RegrasFechamento::Config cfg = config();
    // With supervisor authorisation on, the discount is applied at once (50 → 45) while it waits
    // for approval. A refusal undoes it in the discount, the total and slot 1.
    cfg.autorizaDescAcres = true;
    RegrasFechamento s(cfg);
    s.abre(true, aberta(50));
    EXPECT_TRUE(s.saiAjuste(10).pedeSupervisor);
    EXPECT_DOUBLE_EQ(s.venda().totalPagar, 45);
    s.supervisorRecusou();
    EXPECT_DOUBLE_EQ(s.venda().descontoFechamento, 0);
    EXPECT_DOUBLE_EQ(s.venda().totalPagar, 50);
    EXPECT_DOUBLE_EQ(s.venda().pagamentos[0].valor, 50);
}

TEST(RegrasFechamento, PromocaoEDescontosDeItemNuncaSeSobrepoem)
{
    // A promotion: locked money discount, taken off once.
    RegrasFechamento p(config());
    // A promotion of 3 is shown as a locked money discount, and the total becomes 50 − 3 = 47.
    EXPECT_EQ(p.abre(true, aberta(50, 0, 3)).foco, CampoFechamento::Forma1);
    EXPECT_TRUE(p.ajusteTravado());
    EXPECT_EQ(p.venda().tipoAjuste, DescontoValor);
    EXPECT_DOUBLE_EQ(p.venda().valorAjuste, 3);
    EXPECT_DOUBLE_EQ(p.venda().totalPagar, 47);

    // Item discounts and a promotion together: the item discounts are already out of the
    // total; the coupon's discount counts both, once each.
    RegrasFechamento q(config());
    // The 48 is already net of the 2 item discount. Only the promotion comes off (48 − 3 = 45),
    // while descontoCupom reports 2 + 3 = 5.
    q.abre(true, aberta(48, 2, 3));
    EXPECT_DOUBLE_EQ(q.venda().totalPagar, 45);
    EXPECT_DOUBLE_EQ(q.venda().descontoCupom(), 5);

    // Item discounts alone: shown locked, the total to pay untouched.
    RegrasFechamento r(config());
    // The locked field shows the 2 item discount, but the total stays 48 because that discount is
    // already out of it. A later saiAjuste(10) changes nothing and asks no supervisor.
    r.abre(true, aberta(48, 2));
    EXPECT_TRUE(r.ajusteTravado());
    EXPECT_DOUBLE_EQ(r.venda().valorAjuste, 2);
    EXPECT_DOUBLE_EQ(r.venda().totalPagar, 48);
    EXPECT_FALSE(r.saiAjuste(10).pedeSupervisor);
    EXPECT_DOUBLE_EQ(r.venda().totalPagar, 48);
}

TEST(RegrasFechamento, SlotsTotalizadorETroco)
{
    RegrasFechamento p(config());
    p.abre(true, aberta(50));
    p.saiAjuste(10); // total 45
    // Of the 45 total, 30 in slot 1 leaves 15. Slot 2 opens with that remainder and the form after
    // Dinheiro in the list, which is Cheque.
    auto r = p.saiValor(1, 30);
    EXPECT_EQ(r.foco, CampoFechamento::Forma2);
    EXPECT_TRUE(p.slotVisivel(2));
    EXPECT_EQ(p.venda().pagamentos[1].forma, QStringLiteral("Cheque"));
    EXPECT_DOUBLE_EQ(p.venda().pagamentos[1].valor, 15);
    // 30 + 20 = 50 against 45 leaves change 5, shown in red and announced on CONFIRMAR.
    r = p.saiValor(2, 20);
    EXPECT_EQ(r.foco, CampoFechamento::Confirmar);
    EXPECT_DOUBLE_EQ(p.venda().totalizador, 50);
    EXPECT_DOUBLE_EQ(p.venda().troco, 5);
    EXPECT_TRUE(p.trocoVermelho());
    EXPECT_EQ(p.entraConfirmar().mensagem, QStringLiteral("Troco: R$ 5,00  - [ENTER] Confirmar"));

    // Slot 3 opens after the form following slot 2's; the last form wraps to the first.
    RegrasFechamento q(config());
    q.abre(true, aberta(100));
    // Out of 100, with 10 + 10 paid, slot 2 uses Crediário, the last form in the list. Slot 3
    // therefore wraps to Dinheiro with the remaining 80.
    q.saiValor(1, 10);
    q.escolheForma(2, QStringLiteral("Crediário"));
    q.saiValor(2, 10);
    EXPECT_TRUE(q.slotVisivel(3));
    EXPECT_EQ(q.venda().pagamentos[2].forma, QStringLiteral("Dinheiro"));
    EXPECT_DOUBLE_EQ(q.venda().pagamentos[2].valor, 80);

    // The same form twice is refused, except "TEF".
    q.escolheForma(3, QStringLiteral("Crediário"));
    EXPECT_EQ(q.saiForma(3).mensagem, QStringLiteral("Meio de Pagamento já utilizado!"));
    // Putting TEF in both slots is the one repeat that saiForma lets through.
    q.escolheForma(2, QStringLiteral("TEF"));
    q.escolheForma(3, QStringLiteral("TEF"));
    EXPECT_FALSE(q.saiForma(3).recusado);
}

TEST(RegrasFechamento, CartaoDeCreditoPedeParcelasSemTef)
{
    RegrasFechamento p(config());
    p.abre(true, aberta(10));
    p.escolheForma(1, QStringLiteral("Cartão Crédito"));
    // A form listed in formasCartaoCredito sends focus to the instalment field. Switching the slot
    // to cash resets its instalments to 0 and goes straight to the value.
    EXPECT_EQ(p.enterForma(1).foco, CampoFechamento::Parcela1);
    p.escolheParcelas(1, 3);
    EXPECT_EQ(p.venda().pagamentos[0].parcelas, 3);
    p.escolheForma(1, QStringLiteral("Dinheiro"));
    EXPECT_EQ(p.enterForma(1).foco, CampoFechamento::Valor1);
    EXPECT_EQ(p.venda().pagamentos[0].parcelas, 0);
}

TEST(RegrasFechamento, TeclasFPagamTudoEConfirmam)
{
    RegrasFechamento p(config());
    p.abre(true, aberta(50));
    // Key 2 picks the second form, Cheque, puts the whole 50 in slot 1 and asks to confirm.
    const auto r = p.teclaPagaTudo(2);
    EXPECT_TRUE(r.confirmar);
    EXPECT_EQ(r.foco, CampoFechamento::Confirmar);
    EXPECT_EQ(p.venda().pagamentos[0].forma, QStringLiteral("Cheque"));
    EXPECT_DOUBLE_EQ(p.venda().pagamentos[0].valor, 50);

    // With a surcharge the key pays the products only: slot 2 opens with the surcharge.
    RegrasFechamento s(config());
    s.abre(true, aberta(50));
    // A surcharge of 2 makes the total 52. The key pays the 50 of products in slot 1, and slot 2
    // opens holding the 2.
    s.mudaTipo(AcrescimoValor);
    s.saiAjuste(2);
    const auto a = s.teclaPagaTudo(1);
    EXPECT_EQ(a.foco, CampoFechamento::Forma2);
    EXPECT_DOUBLE_EQ(s.venda().pagamentos[1].valor, 2);
}

// --- promotions ---

TEST(Promocoes, ConjuntosPorTipo)
{
    // Active items total 8 + 20 + 20 = 48, the value passed as the sale total below. Product 10
    // counts 2 + 5 = 7 units, since the cancelled 9 are left out.
    const QList<ItemPromocao> itens = {
        {true, 10, QStringLiteral("3"), QStringLiteral("30"), 2, 4.00, 8.00},
        {false, 10, QStringLiteral("3"), QStringLiteral("30"), 9, 4.00, 36.00}, // cancelled
        {true, 10, QStringLiteral("3"), QStringLiteral("30"), 5, 4.00, 20.00},
        {true, 20, QStringLiteral("3"), QString(), 1, 20.00, 20.00},
    };
    struct Caso
    {
        const char *nome;
        Promocao p;
        double esperado;
    } casos[] = {
        {"3 unidades, 1 grátis: 7 dão 2 conjuntos", {1, false, 0, 0, 10, 3, 1, 2}, 8.00},
        {"conjunto de 8: nenhum", {2, false, 0, 0, 10, 8, 1, 2}, 0},
        {"10 % de uma unidade", {3, false, 0, 0, 20, 1, 10, 1}, 2.00},
        {"valor fixo por conjunto", {4, false, 0, 0, 10, 7, 1.5, 0}, 1.50},
        {"conjunto vendido por 20", {5, false, 0, 0, 10, 7, 20, 4}, 8.00},
        {"grupo: 8 unidades, conjunto de 4", {6, false, 0, 1, 3, 4, 1, 0}, 2.00},
        {"só acima de 100", {7, false, 100, 0, 10, 3, 1, 2}, 0},
        {"só com cliente identificado", {8, true, 0, 0, 10, 3, 1, 2}, 0},
        {"tipo de entrada desconhecido", {9, false, 0, 5, 10, 3, 1, 2}, 0},
    };
    for (const Caso &c : casos)
        EXPECT_NEAR(Aplica_Promocoes({c.p}, itens, false, 48, {}), c.esperado, 1e-9) << c.nome;
}

TEST(Promocoes, GrupoQueNaoEhNumeroRegistraESegue)
{
    const QList<ItemPromocao> itens = {{true, 10, QStringLiteral("ABC"), {}, 3, 4, 12},
                                       {true, 11, QStringLiteral("3"), {}, 3, 4, 12}};
    QStringList log;
    // The group promotion meets the item group "ABC", logs one error and moves on. The product
    // promotion still finds 3 units of product 11, one set worth 1.
    const double d = Aplica_Promocoes({{1, false, 0, 1, 3, 3, 1, 0}, {2, false, 0, 0, 11, 3, 1, 0}}, itens, false, 24,
                                      [&](const QString &t) { log << t; });
    EXPECT_DOUBLE_EQ(d, 1); // the product promotion still counts
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Erro ao computar promoção 1, motivo: "))) << log[0].toStdString();
}

// --- instalments ---

// The last day of a month, by the standard library's calendar.
QDate esperadoIndependente(const QDate &d, int n)
{
    using namespace std::chrono;
    // Computes the expected date with std::chrono instead of the code under test. It adds n months
    // and then clamps the day to that month's last day.
    const year_month ym = year_month(year(d.year()), month(unsigned(d.month()))) + months(n);
    const unsigned ultimo = unsigned((ym / last).day());
    const unsigned dia = std::min(unsigned(d.day()), ultimo);
    return QDate(int(ym.year()), int(unsigned(ym.month())), int(dia));
}

TEST(Parcelas, VencimentosNoFimDoMesESomaExata)
{
    // The start dates cover 31-day ends, leap and non-leap Februaries, a year end and 29 February.
    // Going up to 14 months crosses a year boundary.
    const QDate datas[] = {QDate(2024, 1, 31), QDate(2023, 1, 31), QDate(2024, 3, 31), QDate(2024, 8, 30),
                           QDate(2024, 12, 31), QDate(2024, 2, 29)};
    for (const QDate &d : datas)
        for (int n = 1; n <= 14; ++n)
            EXPECT_EQ(vencimentoParcela(d, n), esperadoIndependente(d, n)) << d.toString().toStdString() << " + " << n;

    // 100 / 3 gives 33.33 for each instalment, and the last takes the leftover cent, 33.34.
    // Starting on 31 January 2024, the due dates clamp to 29 February and 30 April.
    const auto p = calculaParcelas(100, 3, QDate(2024, 1, 31));
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].vencimento, QDate(2024, 2, 29));
    EXPECT_EQ(p[1].vencimento, QDate(2024, 3, 31));
    EXPECT_EQ(p[2].vencimento, QDate(2024, 4, 30));
    EXPECT_DOUBLE_EQ(p[0].valor, 33.33);
    EXPECT_DOUBLE_EQ(p[2].valor, 33.34);

    for (const double total : {0.01, 0.05, 99.99, 100.0, 1234.57})
        for (int n : {1, 2, 3, 7, 12, 100}) {
            // The sum is taken in integer cents via llround, so double rounding cannot hide a lost
            // or extra cent, even for 0.01 spread over 100 instalments.
            qint64 soma = 0;
            for (const Parcela &x : calculaParcelas(total, n, QDate(2024, 1, 31)))
                soma += qint64(std::llround(x.valor * 100));
            EXPECT_EQ(soma, qint64(std::llround(total * 100))) << total << " / " << n;
        }
    // Zero instalments give an empty list.
    EXPECT_TRUE(calculaParcelas(10, 0, QDate(2024, 1, 1)).isEmpty());
}

} // namespace
} // namespace corvane::sale
