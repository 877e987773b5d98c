// TfrmOS ("Ordens de Serviço"): the open service orders of the shop's server, refreshed every
// 5 seconds; an order listed without a DAV number gets one (and this till its DAV row, "OS").
// F2 "Concluir" claims the selected order for this till and hands it to the sale; F4
// "Cancelar" cancels it (supervisor and question); F5 "Imprimir" prints its auxiliary sale
// document (DAV-OS) on the terminal's receipt printer; F8 the fiscal menu; Esc closes.
// An order another till took first is refused with a message and the list is rebuilt. The
// order is written down on this till's database (DOCUMENTO_SERVIDOR_PENDENTE) before it is
// claimed, so no stop leaves it claimed for ever.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/documents/listadocumentos.h"
#include "backoffice/documents/orcamentostore.h"
#include "backoffice/documents/ordemservicostore.h"

#include <QDate>
#include <QSqlDatabase>

#include <functional>
#include <optional>

namespace corvane::backoffice::documents {

struct OrdemServicoEscolhida
{
    OrdemServicoListada os;
    QString situacaoAnterior;     // the open state it had before this till claimed it
    QList<ItemDocumento> itens;   // the services' line first (when they sum above 0), then the products
    int pendencia = 0;            // its row in DOCUMENTO_SERVIDOR_PENDENTE
};

// The items order `codigo` brings into a sale. Throws db::DatabaseError.
QList<ItemDocumento> itensOrdemServico(OrdemServicoStore &store, const QString &codigo);

class TfrmOS : public JanelaListaDocumentos
{
    Q_OBJECT
public:
    // `porta`: the receipt printer's port the DAV-OS goes to; empty when this terminal has no
    // receipt printer (the print is then refused).
    TfrmOS(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, QString serieCaixa,
           QDate dataMovimento,
           QString porta);

    // What "Cancelar" does with a claimed order once confirmed: opens a sale of its items and
    // cancels it (the sale screen's part). Unset: the order is only marked cancelled.
    std::function<void(const OrdemServicoEscolhida &)> cancelaNaVenda;

    void Concluir();
    void Cancelar();
    void Imprimir();

    const std::optional<OrdemServicoEscolhida> &escolhida() const { return m_escolhida; }
    const QList<OrdemServicoListada> &lista() const { return m_lista; }

protected:
    QList<QStringList> le() override;
    QString chaveLinha(int linha) const override;

private:
    std::optional<OrdemServicoListada> selecionada() const;
    void cancela(const OrdemServicoListada &os);
    // The claim of `os` for this till, written down first: the open state it had in `situacao`,
    // its row's id in `pendencia`. The order must still have the items `itens` once claimed,
    // else it is given back.
    bool reivindica(const OrdemServicoListada &os, const QList<ItemDocumento> &itens, QString *situacao,
                    int *pendencia);

    Ambiente &m_ambiente;
    OrdemServicoStore m_store;
    DavLocalStore m_local;
    QSqlDatabase m_banco;
    QString m_serie;
    QDate m_data;
    QString m_porta;
    QList<OrdemServicoListada> m_lista;
    std::optional<OrdemServicoEscolhida> m_escolhida;
};

} // namespace corvane::backoffice::documents
