/*
 * Turns a receipt entry and the selected open instalments into a PlanoRecebimento, asking the
 * operator through PerguntasRecebimento on the way. The plan holds the instalment updates, the
 * receipt rows, an optional remainder instalment and the till or bank movements.
 * planejaRecebimento first settles bank against till and the amount paid. It then takes either the
 * one-instalment path or the several-instalments path, which spends the payment over the
 * instalments in the order given. Nothing is written here; the plan is the input of
 * ReceberStore::gravaRecebimento.
 */
#include "backoffice/receivables/recebimento.h"

#include "core/money.h"

#include <cmath>

namespace corvane::backoffice::receivables {

namespace {

// Rounds to two decimals with the ABNT rule from core::arredondaABNT.
double c2(double v)
{
    return core::arredondaABNT(v, 2);
}

// A zero share becomes no value rather than 0.00, so the receipt row leaves that means empty.
Valor naoZero(double v)
{
    return v != 0 ? Valor(c2(v)) : std::nullopt;
}

// The cash movements of a till receipt. The change is booked once: taken off the cash row as
// far as the cash goes, and whatever is left of it as one change row after the other means.
void movimentosCaixa(PlanoRecebimento &plano, const Meios &m, double troco, const EntradaRecebimento &e,
                     const QString &nome20, const QString &sufixo)
{
    const QString historico = QStringLiteral("Recebto. ") + nome20 + sufixo;
    // Change comes off the cash first. With cash 50 and change 8, the cash row is 42 and no change
    // row is written. With cash 5 and change 8, no cash row is written and a change row of -3
    // follows.
    const double trocoNoDinheiro = m.dinheiro > 0 ? std::min(troco, m.dinheiro) : 0.0;
    const double dinheiro = c2(m.dinheiro - trocoNoDinheiro);
    if (dinheiro != 0)
        plano.movimentos << Movimento{9, dinheiro, dinheiro, std::nullopt, historico};
    // The other means use movement codes 10, 11, 12 and 15, with 0 in the entry column and no exit
    // value.
    const struct
    {
        int movimento;
        double valor;
    } outros[] = {{10, m.chequeAV}, {11, m.chequeAP}, {12, m.cartao}, {15, m.boleto}};
    for (const auto &o : outros)
        if (o.valor != 0)
            plano.movimentos << Movimento{o.movimento, c2(o.valor), 0.0, std::nullopt, historico};
    const double resto = c2(troco - trocoNoDinheiro);
    // The change the cash could not cover is one negative code-9 row, with its size in the exit
    // column.
    if (resto > 0)
        plano.movimentos << Movimento{9, -resto, std::nullopt, resto,
                                      QStringLiteral("Troco no Recebto. ") + nome20 + sufixo};
    if (e.desconto > 0)
        plano.movimentos << Movimento{14, c2(e.desconto), 0.0, std::nullopt,
                                      QStringLiteral("Desc.Recebto. ") + nome20 + sufixo};
    if (e.juros > 0)
        plano.movimentos << Movimento{13, c2(e.juros), 0.0, std::nullopt,
                                      QStringLiteral("Juros Recebido ") + nome20 + sufixo};
}

void movimentosBanco(PlanoRecebimento &plano, const EntradaRecebimento &e, const QString &nome20,
                     const QString &sufixo)
{
    // The bank's row carries both columns at 0: nothing entered or left the till's cash.
    plano.movimentos << Movimento{15, c2(e.total), 0.0, 0.0, QStringLiteral("Recebto. ") + nome20 + sufixo};
    // Discount and interest rows are the same as on the till path.
    if (e.desconto > 0)
        plano.movimentos << Movimento{14, c2(e.desconto), 0.0, std::nullopt,
                                      QStringLiteral("Desc.Recebto. ") + nome20 + sufixo};
    if (e.juros > 0)
        plano.movimentos << Movimento{13, c2(e.juros), 0.0, std::nullopt,
                                      QStringLiteral("Juros Recebido ") + nome20 + sufixo};
}

// Refusal for a till receipt where no means was filled in.
RecusaRecebimento semMeio()
{
    return {QStringLiteral("Favor informar o meio do recebimento!"), QStringLiteral("Atenção")};
}

} // namespace

QString mensagemNenhumaSelecionada()
{
    return QStringLiteral("Nenhuma prestação em aberto foi selecionada!");
}

double Meios::soma() const
{
    return c2(dinheiro + chequeAV + chequeAP + cartao + boleto);
}

double EntradaRecebimento::restante() const
{
    return c2(total - somatorio());
}

double PlanoRecebimento::recebido() const
{
    return c2(somatorio - troco);
}

std::optional<RecusaRecebimento> planejaRecebimento(const EntradaRecebimento &entradaOriginal,
                                                    const QList<Parcela> &abertas,
                                                    const ContextoRecebimento &ctx,
                                                    const PerguntasRecebimento &perguntas, PlanoRecebimento &plano)
{
    // Reset first, so a refusal returns an empty plan, never one left over from an earlier call.
    plano = PlanoRecebimento();
    if (abertas.isEmpty())
        return RecusaRecebimento{mensagemNenhumaSelecionada(), QStringLiteral("Atenção")};
    EntradaRecebimento e = entradaOriginal;
    const QString nome20 = ctx.nomeCliente.left(20);
    const bool banco = e.destino == Destino::Banco;
    // 2 marks a bank receipt and 1 a till receipt; it is copied into each receipt row.
    const int caixaBanco = banco ? 2 : 1;
    // A bank receipt records the whole total; the hidden means fields are not a payment.
    if (banco)
        e.meios = Meios();
    // S is what was paid: the whole total for the bank, the sum of the means for the till. R is
    // total minus paid, so a negative R is an overpayment. R is 0 for the bank, so the change and
    // credit questions never arise there.
    double S = banco ? c2(e.total) : e.somatorio();
    double R = banco ? 0.0 : e.restante();
    const double D = c2(e.desconto), J = c2(e.juros), P = e.descontoPct;

    plano.varias = abertas.size() > 1;
    if (banco) {
        QString historico = QStringLiteral("Recebto. ") + nome20;
        if (!plano.varias)
            historico += QStringLiteral(" - Docto: ") + abertas.first().documento;
        // Without a bank posting the receipt is refused with no message.
        plano.banco = perguntas.lancamentoBanco(historico);
        if (!plano.banco)
            return RecusaRecebimento{};
        plano.valorBanco = c2(e.total);
    } else if (S == 0) {
        return semMeio();
    }

    if (!plano.varias) {
        const Parcela &p = abertas.first();
        const QString sufixo = QStringLiteral(" - Docto: ") + p.documento;
        // The last three fields keep the values read, which the store compares before it updates
        // the row.
        AtualizacaoParcela a{p.codigo, e.pagamento, p.valorPago, p.valorAtual, p.situacao, std::nullopt,
                             p.valorPago, p.valorAtual, p.situacao};
        const double L = p.valorAtual;
        double troco = 0, credito = 0;
        // An overpayment is either kept as credit or handed back as change. Change with L 100 and
        // S 120 (R -20) gives valorPago +100 and valorAtual 100-(120-20)=0.
        if (R < 0) {
            if (perguntas.diferencaComoCredito()) {
                a.valorPago = c2(a.valorPago + S);
                a.valorAtual = c2(L + J - D - S);
                credito = -R;
            } else {
                perguntas.mostraTroco(-R);
                a.valorPago = c2(a.valorPago + S + R);
                a.valorAtual = c2(L + J - (D + S + R));
                troco = -R;
            }
        } else {
            a.valorPago = c2(a.valorPago + S);
            a.valorAtual = c2(L + J - D - S);
        }
        // Within two cents of zero counts as settled: situation 2 and filter 0.
        if (a.valorAtual > -0.02 && a.valorAtual < 0.02) {
            a.valorAtual = 0;
            a.situacao = 2;
            a.filtro = 0;
        }
        plano.parcelas << a;
        LinhaRecibo r;
        // This path keeps only the first 9 characters of the instalment code; the
        // several-instalments path keeps the whole code.
        r.codConta = p.codigo.left(9);
        r.codCliente = p.codCliente;
        r.data = e.pagamento;
        r.valorParcela = c2(e.liquido);
        r.valorJuros = J;
        r.valorDesconto = D;
        r.valorPago = S;
        r.dinheiro = c2(e.meios.dinheiro);
        r.chequeAV = c2(e.meios.chequeAV);
        r.chequeAP = c2(e.meios.chequeAP);
        r.cartao = c2(e.meios.cartao);
        r.boleto = c2(e.meios.boleto);
        r.troco = c2(troco);
        r.credito = c2(credito);
        r.caixaBanco = caixaBanco;
        plano.recibos << r;
        plano.troco = troco;
        plano.credito = credito;
        plano.somatorio = S;
        plano.restante = R;
        // The cash net of change; it goes negative when the change is larger than the cash.
        plano.dinheiroNoCaixa = c2(e.meios.dinheiro - troco);
        if (banco)
            movimentosBanco(plano, e, nome20, sufixo);
        else
            movimentosCaixa(plano, e.meios, troco, e, nome20, sufixo);
        return std::nullopt;
    }

    // Several instalments (or none still open).
    double credito = 0, troco = 0;
    // Taking change sets R to 0, so every instalment then takes the fully-paid branch. Taking
    // credit keeps R negative.
    if (R < 0) {
        if (perguntas.diferencaComoCredito()) {
            credito = -R;
        } else {
            perguntas.mostraTroco(-R);
            troco = -R;
            R = 0;
        }
    }
    bool restanteNovo = false;
    // A short payment or a credit asks for a remainder instalment. Declining the confirmation
    // cancels with an empty title.
    if (R != 0)
        restanteNovo = perguntas.geraParcelaRestante();
    if (restanteNovo && !perguntas.confirmaLancamentoRestante())
        return RecusaRecebimento{QStringLiteral("Cancelado pelo usuário."), QString()};

    // The change leaves through the cash (as far as it goes; movimentosCaixa books the rest).
    Meios m = e.meios;
    // The change is taken off the cash before sharing it out, so the cash column of the rows adds
    // up net of change.
    const double trocoNoDinheiro = m.dinheiro > 0 ? std::min(troco, m.dinheiro) : 0.0;
    m.dinheiro = c2(m.dinheiro - trocoNoDinheiro);

    // Both start as paid + credit used + discount. A1 fills the receipt rows' valorPago, A2 the
    // instalment updates, each spent in list order. With A1 150 and instalments 100 and 80, the
    // rows get 100 and 50.
    double A1 = c2(S + e.somaCredito + D), A2 = A1;
    for (const Parcela &p : abertas) {
        const double va = p.valorAtual;
        LinhaRecibo r;
        r.codConta = p.codigo;
        r.codCliente = p.codCliente;
        r.data = e.pagamento;
        r.valorParcela = c2(va);
        // Interest per instalment only when a total interest was entered: its share of the extra
        // rate plus the instalment's own interest.
        const double juros = J != 0 ? c2(va * e.taxaJurosAdicional + p.valorJuros) : 0.0;
        r.valorJuros = juros;
        const double desconto = P != 0 ? c2(va * P / 100.0) : 0.0;
        if (P != 0)
            r.valorDesconto = desconto;
        if (restanteNovo) {
            r.valorPago = c2(va);
        } else if (A1 > 0) {
            if (va > A1) {
                r.valorPago = c2(A1);
                A1 = 0;
            } else {
                r.valorPago = c2(va);
                A1 = c2(A1 - va);
            }
        }
        // The instalment's share of the payment (none of a zero total).
        const double parte = e.total != 0 ? (va + juros - desconto) * 100.0 / e.total : 0.0;
        r.dinheiro = naoZero(m.dinheiro * parte / 100.0);
        r.chequeAV = naoZero(m.chequeAV * parte / 100.0);
        r.chequeAP = naoZero(m.chequeAP * parte / 100.0);
        r.cartao = naoZero(m.cartao * parte / 100.0);
        r.boleto = naoZero(m.boleto * parte / 100.0);
        // Here R is nonzero only for a short payment or a credit, and the row takes its share of
        // it.
        if (R != 0)
            r.troco = c2(R * parte / 100.0);
        if (credito != 0)
            r.credito = c2(credito * parte / 100.0);
        r.caixaBanco = caixaBanco;
        plano.recibos << r;

        AtualizacaoParcela a{p.codigo, e.pagamento, p.valorPago, p.valorAtual, p.situacao, 0,
                             p.valorPago, p.valorAtual, p.situacao};
        // With a remainder instalment, or with exact payment or change, every instalment is paid
        // in full.
        if (restanteNovo || R == 0) {
            a.valorPago = c2(a.valorPago + va);
            a.valorAtual = 0;
            a.situacao = 2;
        } else if (A2 <= 0) {
            // Nothing left for it: only the payment date and the mark.
        } else if (J > 0) {
            // With interest, the instalment is settled when A2 plus the interest already deducted
            // covers its remaining value. Otherwise it keeps p.restante - A2.
            if (A2 + e.jurosAbatidos >= p.restante) {
                a.valorPago = c2(a.valorPago + va);
                A2 = c2(A2 - p.restante);
                a.valorAtual = 0;
                a.situacao = 2;
            } else {
                a.valorPago = c2(a.valorPago + A2);
                a.valorAtual = c2(p.restante - A2);
                A2 = 0;
            }
        } else if (va <= A2) {
            a.valorPago = c2(a.valorPago + va);
            A2 = c2(A2 - va);
            a.valorAtual = 0;
            a.situacao = 2;
        } else {
            a.valorPago = c2(a.valorPago + A2);
            a.valorAtual = c2(va - A2);
            A2 = 0;
            // A negative accumulated paid value also closes the instalment.
            if (a.valorPago < 0) {
                a.valorAtual = 0;
                a.situacao = 2;
            }
        }
        // A value below zero is clamped to 0, and any instalment at or below zero is marked paid.
        if (a.valorAtual < 0) {
            a.valorAtual = 0;
            a.situacao = 2;
        }
        if (a.valorAtual <= 0 && a.situacao == 1)
            a.situacao = 2;
        plano.parcelas << a;
    }
    // The remainder instalment carries R, dated at the payment date.
    if (restanteNovo)
        plano.parcelaRestante = ParcelaRestante{c2(R), e.pagamento};
    plano.troco = troco;
    plano.credito = credito;
    plano.somatorio = S;
    plano.restante = R;
    plano.dinheiroNoCaixa = c2(e.meios.dinheiro - troco);
    if (banco)
        movimentosBanco(plano, e, nome20, QString());
    else
        movimentosCaixa(plano, e.meios, troco, e, nome20, QString());
    return std::nullopt;
}

} // namespace corvane::backoffice::receivables
