// The quotes of the shop's server (C000074 rows with TIPO 9) and their auxiliary sale document
// (DAV) numbers: the server's own number (SPCODIGO_DAV, "9000" + 6 digits, written on the quote
// once, by whichever till lists it first) and the till's DAV row (ST_DAV, on the local
// database). Every typed value is a bound parameter; failures throw db::DatabaseError.
//
// A quote is claimed before it enters a sale, as a pre-sale is: CAIXA_VENDA gets the till's code
// by an update conditioned on no till holding it, whose row count says which till won. A
// claimed quote is not listed; the closing marks it sold (TIPO 10) once the sale is stored.
#pragma once

#include "backoffice/documents/documentosstore.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::backoffice::documents {

struct OrcamentoListado
{
    QString codigo;
    QString dav;
    QDate data;
    QString cliente;   // empty when the customer row is missing
    double total = 0;
    QString cpf;
    QString codCliente;
};

// "Número:" filled lists that quote alone; otherwise the period and, when given, the customer.
struct FiltroOrcamento
{
    QString numero;
    QDate inicio, fim;
    QString cliente;
};

class OrcamentoStore : private DocumentosServidorStore
{
public:
    explicit OrcamentoStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}
    QSqlDatabase conexao() const { return m_db; }

    // The quotes of the filter that no till holds.
    QList<OrcamentoListado> lista(const FiltroOrcamento &filtro);
    // Gives quote `codigo` a DAV number unless it has one; answers the quote's number and whether
    // it was made here (another till may have numbered it first).
    QString numeraDav(const QString &codigo, bool *novo);
    QList<ItemDocumento> itens(const QString &codigo);
    // Claims quote `codigo` for the till `caixa`.
    Reivindicacao reivindica(const QString &codigo, int caixa);
    // Gives back quote `codigo` the till `caixa` claimed and did not sell; a quote another till
    // holds is left alone.
    void libera(const QString &codigo, int caixa);

private:
    QSqlDatabase m_db;
};

// The till's DAV rows (local database).
class DavLocalStore
{
public:
    explicit DavLocalStore(QSqlDatabase local) : m_db(std::move(local)) {}
    // A DAV row for a number new on the server (ST_DAV; COO empty, COO_CUPOM_FISCAL and CCF not given).
    void registra(const QString &numero, const QString &serieCaixa, const QDate &data, const QString &titulo,
                  double valor);
    // DAV `numero` printed as the till's document `coo`: its row gets the number, or is made
    // (ST_DAV, CODIGO `chave`) when this till has none.
    void impresso(const QString &numero, const QString &coo, const QString &chave, const QString &serieCaixa,
                  const QDate &data, const QString &titulo, double valor);
    // The coupon that sold the DAV's document.
    void cupomDoDav(const QString &numero, const QString &coo, const QString &ccf);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::backoffice::documents
