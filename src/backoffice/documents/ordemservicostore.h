// The service orders of the shop's server (C000051, their services in C000053 and their
// products in C000032 with the product table C000025) and their auxiliary sale document (DAV)
// numbers. Every typed value is a bound parameter; failures throw db::DatabaseError.
//
// An order is claimed before it enters a sale, as a pre-sale is: its SITUACAO goes from an open
// state ("ABERTA...") to "EM VENDA" (CAIXA_VENDA the till's code) by an update conditioned on the
// open state, whose row count says which till won. The claim is given back (the state it had)
// by the till that holds it when the sale is not made, and the closing marks it "FECHADA" once
// the sale is stored.
#pragma once

#include "backoffice/documents/documentosstore.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace corvane::backoffice::documents {

namespace SituacaoOS {
inline const QString EmVenda = QStringLiteral("EM VENDA");
inline const QString Fechada = QStringLiteral("FECHADA");
inline const QString Cancelada = QStringLiteral("CANCELADA");
}

struct OrdemServicoListada
{
    QString codigo;
    QString dav;            // DAV_ATUAL: the current DAV number
    QString davAnterior;    // DAV: the earlier DAV numbers, separated by ","
    bool davImpresso = false;
    QDate data;
    QString cliente;        // empty when the customer row is missing
    QString cpf;
    double total = 0;
    QString atendente;      // empty when the attendant row is missing
    QString codCliente;
    QString codAtendente;
    double desconto = 0;
    QString situacao;
    QString marca, modelo, serial;
    double servicoSubtotal = 0, servicoDesconto = 0, servicoTotal = 0;
    double produtoSubtotal = 0, produtoDesconto = 0, produtoTotal = 0;
    double subtotal = 0;
};

struct ServicoOS
{
    QString codservico;
    QString servico;
    double valor = 0;
};

class OrdemServicoStore : private DocumentosServidorStore
{
public:
    explicit OrdemServicoStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}
    QSqlDatabase conexao() const { return m_db; }

    // The open orders by number, whether or not their customer or attendant rows exist.
    QList<OrdemServicoListada> abertas();
    // The open order `codigo` alone; nothing when it is no longer open.
    std::optional<OrdemServicoListada> aberta(const QString &codigo);
    // Gives order `codigo` a DAV number unless it has one; answers the order's number and
    // whether it was made here (another till may have numbered it first).
    QString numeraDav(const QString &codigo, bool *novo);
    // A new DAV number (SPCODIGO_DAV).
    QString novoDav();
    QList<ItemDocumento> produtos(const QString &codigo);
    QList<ServicoOS> servicos(const QString &codigo);
    double somaServicos(const QString &codigo);
    // The DAV `dav` printed for order `codigo`; `anteriores` becomes its list of earlier DAVs
    // when given.
    void davImpresso(const QString &codigo, const QString &dav, const std::optional<QString> &anteriores);

    // The state of order `codigo` while it is open ("ABERTA..."); empty when it is not.
    QString situacaoAberta(const QString &codigo);
    // Claims order `codigo` for the till `caixa` while it is still in the open state `situacao`.
    Reivindicacao reivindica(const QString &codigo, const QString &situacao, int caixa);
    // Gives back an order the till `caixa` claimed (its state `situacao` again); one another
    // till holds is left alone.
    void libera(const QString &codigo, const QString &situacao, int caixa);
    // An open or claimed order cancelled.
    void cancela(const QString &codigo);

private:
    QSqlDatabase m_db;
};

// The service line an order's services bring into the sale: "PRESTAC.DE SERVICO MUNICIPAL",
// the services' sum as quantity at unit price 1. Nothing when the sum is 0 or less.
std::optional<ItemDocumento> linhaServicos(double soma);

} // namespace corvane::backoffice::documents
