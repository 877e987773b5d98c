// The local table DOCUMENTO_SERVIDOR_PENDENTE: the documents of the shop's server this till took
// into a sale and has not yet settled on the server (pendenciasservidor.h settles them), and the
// local reads that tell what became of a row's sale.
#pragma once

#include "backoffice/documents/documentosstore.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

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
    bool importado = false; // every item of the document is on the sale's coupon
    QString conteudo;    // the document's items as taken (conteudoDosItens); empty in older rows
};

// The items of a document as its row keeps them, in the order they go into the coupon: "product
// code*quantity" (3 decimals) for each, separated by ";".
QString conteudoDosItens(const QList<ItemDocumento> &itens);

// A row for document `documento` of kind `tipo`.
inline Pendencia novaPendencia(const QString &tipo, const QString &documento, const QString &situacao = {},
                               const QList<int> &itens = {})
{
    Pendencia p;
    p.tipo = tipo;
    p.documento = documento;
    p.situacao = situacao;
    p.itens = itens;
    return p;
}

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
    // Every item of the document is on the coupon now.
    void importado(int id);
    void vendido(int id);
    void remove(int id);
    QList<Pendencia> todas();

    // Incompleta: stored with part of the document only (its import was cut short), which
    // sells nothing of the document.
    enum class Venda { Gravada, Cancelada, Aberta, Nenhuma, Incompleta };
    // What became of the sale of `p`. A row without the coupon's number whose document's items
    // are the first items of the open coupon belongs to that coupon: Aberta.
    Venda venda(const Pendencia &p);

    // The open coupon (CUPOM_TEMP) whose first items are, in order, the items the row `p`
    // keeps (its product codes and quantities): none when `p` keeps none or the open coupon's
    // first item is not the document's.
    struct CupomDoDocumento
    {
        QString numero;       // CUPOM_TEMP.NUMERO
        bool inteiro = false; // every item of the document is on it
    };
    std::optional<CupomDoDocumento> cupomAbertoDoDocumento(const Pendencia &p);
    // Whether any row waits.
    bool existe();

private:
    QSqlDatabase m_db;
};

} // namespace corvane::backoffice::documents
