// The sales report of the till ("Relatórios Gerenciais"): the stored coupons of a period with
// their customer, amounts and operator, by situation and operator, and the printable report
// "Report/Vendas.fr3" over the same rows.
//
// Every coupon is listed whether or not it names a customer (a consumer sale has none) and
// whether or not its operator's row still exists; the operator filter is by the operator's
// code, so one name never matches another. The report's sums count active coupons only: a
// cancelled coupon is shown, and summed apart as "Canceladas".
#pragma once

#include "report/report.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::backoffice::till {

// The window's "Situação" choices, in their order.
enum class SituacaoVendas { Todas = 0, Ativas = 1, Canceladas = 2 };

struct FiltroVendas
{
    QDate inicio;
    QDate fim;
    SituacaoVendas situacao = SituacaoVendas::Todas;
    std::optional<int> operador; // ADM.CODIGO; none: every operator
};

// One row of the list query.
struct CupomRelatorio
{
    QDate data;
    QString codigo;
    int cancelado = 0;
    QString numero;
    int nfceNum = 0;
    int nfceSerie = 0;
    int codCliente = 0;
    QString nomeCliente;
    double valorTotal = 0;
    int codSupAut = 0;
    double valorPago = 0;
    double valorTroco = 0;
    double valorDesconto = 0;
    double valorAcrescimo = 0;
    QString operador; // ADM.INFO1
};

struct Operador
{
    int codigo = 0;
    QString nome;
};

// Throws db::DatabaseError with the driver's text.
class RelatorioVendasStore
{
public:
    explicit RelatorioVendasStore(QSqlDatabase db) : m_db(db) {}

    // The operators (ADM rows with INFO3 = 3), by name.
    QList<Operador> operadores() const;
    // The coupons of the filter, non-fiscal receipts (OFFLINE 2) left out, newest coupon code
    // first.
    QList<CupomRelatorio> lista(const FiltroVendas &filtro) const;
    // ADM.INFO1 of a code ("" when unknown).
    QString nomeOperador(int codigo) const;

private:
    QSqlDatabase m_db;
};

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
