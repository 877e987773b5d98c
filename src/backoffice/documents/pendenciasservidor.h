// The documents of the shop's server this till took into a sale and has not yet settled on the
// server (the local table DOCUMENTO_SERVIDOR_PENDENTE), and their settling.
//
// A document is written down when the till takes it (a claimed pre-sale or service order, a
// quote, a table), before its sale is opened, and gets the coupon's number once the sale is
// open. Settling a row asks the local database what became of that sale:
// - stored (or known stored by the closing): the document is marked sold on the server (a
//   pre-sale SITUACAO 2, a service order "FECHADA", a quote TIPO 10, a table's taken items
//   removed);
// - stored and cancelled, or never stored and no longer open: a claim is given back (the
//   document is open again; one already marked cancelled stays so);
// - still open (the coupon being recovered): the row waits.
// A settled row is removed; a server failure leaves it for the next start or the next stored
// sale, so no document stays claimed for ever, and none is marked twice.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace corvane::backoffice::documents {

struct Pendencia
{
    int id = 0;
    QString tipo;        // "PV", "OS", "OR", "ME", "CO"
    QString documento;   // the document's code (a table's number)
    QString situacao;    // a service order's open state before the claim
    QList<int> itens;    // a table's R000002 codes taken into the sale
    QString codCupom;    // ChaveCupom of the sale, once open
    QString numeroCupom;
    bool vendido = false;
};

namespace TipoPendencia {
inline const QString PreVenda = QStringLiteral("PV");
inline const QString OrdemServico = QStringLiteral("OS");
inline const QString Orcamento = QStringLiteral("OR");
inline const QString Mesa = QStringLiteral("ME");
inline const QString Comanda = QStringLiteral("CO");
}

// The local table. Failures throw db::DatabaseError.
class PendenciaStore
{
public:
    explicit PendenciaStore(QSqlDatabase local) : m_db(std::move(local)) {}

    // The new row's id.
    int registra(const Pendencia &p);
    void cupom(int id, const QString &codCupom, const QString &numeroCupom);
    void vendido(int id);
    void remove(int id);
    QList<Pendencia> todas();

    enum class Venda { Gravada, Cancelada, Aberta, Nenhuma };
    // What became of the sale of `p`.
    Venda venda(const Pendencia &p);

private:
    QSqlDatabase m_db;
};

struct ResultadoAcerto
{
    int acertados = 0;   // rows settled and removed
    int pendentes = 0;   // rows still waiting (open sale or failure)
    QString erro;        // the failure that stopped the settling, if any
};

// Settles every row it can; stops at the first server failure.
ResultadoAcerto acertaPendencias(QSqlDatabase local, QSqlDatabase servidor);
// Whether any row waits (a failure of the local read counts as none).
bool temPendencias(QSqlDatabase local);

} // namespace corvane::backoffice::documents
