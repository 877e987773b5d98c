// The receivables' rules, with no SQL and no window: the shop's receivables settings, one
// store-credit instalment (a c000049 row) with the values the receivables window computes for
// it (display state, days late, interest and fine, amount to receive now), and the selection
// the operator builds in the list.
//
// Interest and fine are rounded to cents by the money module where they are computed, so what
// the grid shows (two decimals) is what the totals add and what the receipt records.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace corvane::backoffice::receivables {

// The receivables columns of the shop settings row (c000001), read each time they are used.
struct ConfigReceber
{
    int carencia = 0;           // CONTASRECEBER_CARENCIA: grace days
    int jurosDinheiro = 0;      // CONTASRECEBER_JUROS_DINHEIRO: 1 = interest is money per day
    double valorJuros = 0;      // CONTASRECEBER_VALORJUROS: money per day
    double taxaJurosPct = 0;    // CONTASRECEBER_TAXAJUROS: percent per day
    double multa = 0;           // CONTASRECEBER_MULTA: percent, once before the first payment
    int descontoPermitir = 0;   // CONTASRECEBER_DESCONTO_PERMITIR: 0 none, 1 limited
    double descontoPercent = 0; // CONTASRECEBER_DESCONTO_PERCENT: highest percent unauthorised
    QString planoRecebto;       // PLANO_RECEBTO_CREDIARIO: account-plan code of the postings

    bool emDinheiro() const { return jurosDinheiro == 1; }
    // TaxaJuros: money per day in money mode, else percent per day.
    double taxaJuros() const { return emDinheiro() ? valorJuros : taxaJurosPct; }
};

// Display states (SITUACAO2) with their legend texts.
enum SituacaoExibida {
    SemEstado = 0,
    AVencer = 1,      // "A vencer"
    Pagas = 2,        // "Pagas"
    Vencidas = 3,     // "Vencidas"
    VencendoHoje = 4, // "Vencendo Hoje"
    Credito = 5,      // "Crédito do Cliente"
};
QString legendaSituacao(int situacao2);

// One c000049 row and its computed values.
struct Parcela
{
    QString codigo, codCliente, codVenda, codVendedor, codCaixa;
    QDate dataEmissao, dataVencimento, dataPagamento;
    QString documento;
    double valorOriginal = 0, valorPago = 0, valorAtual = 0, valorJuros = 0, valorDesconto = 0;
    int situacao = 1; // 1 open, 2 paid
    int filtro = 0;   // the selection mark (the list's own; the server column is only cleared)
    QString nossoNumero, tipo, codCedente, codRegiao;

    // Computed (calculaCampos).
    int situacao2 = SemEstado;
    bool temJuros = false; // JUROS is empty when the instalment is not late
    double juros = 0;      // interest + fine, in cents
    int dias = 0;
    double restante = 0;   // amount to receive now
};

// Computes SITUACAO2, JUROS, DIAS and RESTANTE of `p` for the day `hoje`.
void calculaCampos(Parcela &p, const ConfigReceber &cfg, const QDate &hoje);

// The interest of `dias` days on `valor` (0 when the rate is 0): days × rate in money mode,
// valor × days × rate / 100 otherwise; rounded to cents.
double jurosDias(double valor, int dias, const ConfigReceber &cfg);

// The totals of a searched list (the labels under the grid).
struct TotaisLista
{
    double juros = 0, credito = 0, total = 0, original = 0, pago = 0;
    double subtotal() const { return original - pago; }
};
TotaisLista totaisLista(const QList<Parcela> &lista);

// The operator's selection: the total to receive now and the three sums the receipt reads.
struct Selecao
{
    double total = 0;       // sum of RESTANTE of the selected rows
    int contador = 0;
    double somaLiquido = 0; // sum of VALOR_ATUAL
    double somaJuros = 0;   // sum of JUROS
    double somaCredito = 0; // sum of |VALOR_ATUAL| of the rows that are a credit (negative)

    void limpa() { *this = Selecao(); }
    // Space / double click on a row: an open row's mark flips and its amounts enter or leave
    // the sums; another state only flips the mark; a mark other than 0/1 is left alone.
    void alterna(Parcela &p);
    // "F3 | Liquidar": every row marked and counted, whatever its state.
    void marcaTodas(QList<Parcela> &lista);
    bool vazia() const { return contador == 0; }
};

} // namespace corvane::backoffice::receivables
