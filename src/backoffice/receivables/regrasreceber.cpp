/*
 * Computes what the receivables window shows for each instalment and keeps the operator's
 * selection. calculaCampos derives an instalment's display state, days, interest plus fine and
 * amount to receive now from the settings and a given day. totaisLista adds those values for the
 * labels under the grid. Selecao adds or removes a row's computed values as its mark flips, so
 * calculaCampos must run on a row before the row is marked. The selection sums are rounded to
 * cents at each step.
 */
#include "backoffice/receivables/regrasreceber.h"

#include "core/money.h"

#include <cmath>

namespace corvane::backoffice::receivables {

namespace {
double centavos(double v)
{
    return core::arredondaABNT(v, 2);
}
} // namespace

QString legendaSituacao(int situacao2)
{
    switch (situacao2) {
    case AVencer:
        return QStringLiteral("A vencer");
    case VencendoHoje:
        return QStringLiteral("Vencendo Hoje");
    case Vencidas:
        return QStringLiteral("Vencidas");
    case Pagas:
        return QStringLiteral("Pagas");
    case Credito:
        return QStringLiteral("Crédito do Cliente");
    default:
        return QString();
    }
}

double jurosDias(double valor, int dias, const ConfigReceber &cfg)
{
    const double taxa = cfg.taxaJuros();
    // A zero rate gives no interest, however late the instalment is.
    if (taxa == 0)
        return 0;
    // In money mode the value does not count: 3 days at 0.50 give 1.50. In percent mode, 100.00
    // for 3 days at 0.2% gives 100 × 3 × 0.2 / 100 = 0.60.
    if (cfg.emDinheiro())
        return centavos(dias * taxa);
    return centavos(valor * dias * taxa / 100.0);
}

void calculaCampos(Parcela &p, const ConfigReceber &cfg, const QDate &hoje)
{
    const double v = p.valorAtual;
    p.temJuros = false;
    p.juros = 0;
    p.situacao2 = SemEstado;
    // Paid rows show Pagas. Open rows compare their due date with `hoje`. Any other situation, and
    // an open row without a due date, stay SemEstado.
    if (p.situacao == 2)
        p.situacao2 = Pagas;
    else if (p.situacao == 1 && p.dataVencimento.isValid())
        p.situacao2 = hoje == p.dataVencimento ? VencendoHoje : (hoje > p.dataVencimento ? Vencidas : AVencer);
    p.restante = 0;

    // A row that is not open carries no interest. Its amount to receive is its current value, and
    // temJuros is set so the grid shows 0.00 rather than an empty JUROS.
    if (p.situacao != 1) {
        p.dias = 0;
        p.restante = v;
        p.temJuros = true;
        return;
    }
    // An open row of zero or less is the customer's credit. It takes no interest and shows the
    // Credito state.
    if (v <= 0) {
        p.dias = 0;
        p.restante = v;
        p.temJuros = true;
        p.situacao2 = Credito;
        return;
    }

    int d = 0;
    double multa = 0;
    const bool semPagamento = !p.dataPagamento.isValid();
    // With no payment yet, days count from the due date and are negative before it. The fine
    // applies only on this road, once, as a percent of the current value.
    if (semPagamento) {
        d = p.dataVencimento.isValid() ? int(p.dataVencimento.daysTo(hoje)) : 0;
        if (cfg.multa > 0)
            multa = centavos(v * cfg.multa / 100.0);
    } else {
        // After a part payment, days count from the later of the due date and the last payment. A
        // payment made early therefore does not start the count before the due date.
        const QDate base = (p.dataVencimento.isValid() && p.dataVencimento > p.dataPagamento) ? p.dataVencimento
                                                                                              : p.dataPagamento;
        d = int(base.daysTo(hoje));
    }
    // A part payment ends the grace: interest counts from the next day.
    const bool atrasada = p.valorPago == 0 ? d - cfg.carencia >= 1 : d >= 1;
    const double juros = atrasada ? jurosDias(v, d, cfg) : 0;
    p.dias = d;
    if (!atrasada) {
        p.restante = v;
        return;
    }
    p.temJuros = true;
    p.juros = centavos(juros + multa);
    // Without an interest rate the fine shows in JUROS only.
    p.restante = cfg.taxaJuros() != 0 ? centavos(v + juros + multa) : v;
}

TotaisLista totaisLista(const QList<Parcela> &lista)
{
    TotaisLista t;
    for (const Parcela &p : lista) {
        t.juros += p.juros;
        // The credit total adds the negative values as they are, so the label shows a negative
        // amount.
        if (p.valorAtual < 0)
            t.credito += p.valorAtual;
        t.total += p.restante;
        t.original += p.valorOriginal;
        t.pago += p.valorPago;
    }
    return t;
}

void Selecao::alterna(Parcela &p)
{
    // A mark other than 0 or 1 is left alone and changes no sum.
    if (p.filtro != 0 && p.filtro != 1)
        return;
    const bool marcar = p.filtro == 0;
    p.filtro = marcar ? 1 : 0;
    // A row that is not open only flips its mark. Its amounts never enter the sums, so the receipt
    // does not count it.
    if (p.situacao != 1)
        return;
    const double sinal = marcar ? 1.0 : -1.0;
    // Unmarking subtracts exactly what marking added. A row with amount to receive 120.50 takes
    // the total from 300.00 to 420.50 and back.
    total = centavos(total + sinal * p.restante);
    contador += marcar ? 1 : -1;
    somaLiquido = centavos(somaLiquido + sinal * p.valorAtual);
    somaJuros = centavos(somaJuros + sinal * p.juros);
    if (p.valorAtual < 0)
        somaCredito = centavos(somaCredito + sinal * std::fabs(p.valorAtual));
}

void Selecao::marcaTodas(QList<Parcela> &lista)
{
    // Unlike alterna, every row is marked and counted here, paid rows and rows with odd marks
    // included. The sums start from zero, so no row is counted twice.
    limpa();
    for (Parcela &p : lista) {
        p.filtro = 1;
        total = centavos(total + p.restante);
        ++contador;
        somaLiquido = centavos(somaLiquido + p.valorAtual);
        somaJuros = centavos(somaJuros + p.juros);
        if (p.valorAtual < 0)
            somaCredito = centavos(somaCredito + std::fabs(p.valorAtual));
    }
}

} // namespace corvane::backoffice::receivables
