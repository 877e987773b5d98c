// The sales report's statements: the stored coupons of a period with their customer, amounts
// and operator (every coupon whether or not it names a customer or its operator's row still
// exists; the operator filter is by the operator's code), and the operators to filter by.
#pragma once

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

} // namespace corvane::backoffice::till
