// The sales report of the till ("Relatórios Gerenciais"): the stored coupons of a period with
// their customer, amounts and operator, by situation and operator, and the printable report
// "Report/Vendas.fr3" over the same rows.
//
// Every coupon is listed whether or not it names a customer (a consumer sale has none) and
// whether or not its operator's row still exists; the operator filter is by the operator's
// code, so one name never matches another. The report's sums count active coupons only: a
// cancelled coupon is shown, and summed apart as "Canceladas".
#pragma once

#include "backoffice/till/relatoriovendasstore.h"
#include "report/report.h"

namespace corvane::backoffice::till {

// The sum of VALOR_TOTAL of the cancelled coupons (CANCELADO 1) of the rows.
double totalCancelado(const QList<CupomRelatorio> &cupons);

// The report's texts, as the window gives them.
struct CabecalhoVendas
{
    QString operador; // the chosen operator entry ("Todos" or a name)
    QString situacao; // the chosen situation entry
    QDate inicio;
    QDate fim;
};

// "Report/Vendas.fr3" of the program folder prepared over the rows (data set "Vendas", with
// per-day group marks and sums) and the variables titulo, operador, situacao, periodo and
// totalcancelado. Throws report::ReportError for a missing or broken template.
report::PreparedReport preparaRelatorioVendas(const QList<CupomRelatorio> &cupons, const CabecalhoVendas &cabecalho);

} // namespace corvane::backoffice::till
