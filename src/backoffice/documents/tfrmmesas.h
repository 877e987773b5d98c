// TfrmMesas ("Mesas"): the open restaurant tables of the shop's server (those with items),
// refreshed every 5 seconds. F2 "Concluir" hands the selected table to the sale after the
// question; F5 "Imprimir" prints the table's check ("CONFERÊNCIA DE MESA") on the terminal's
// receipt printer; F8 the fiscal menu; Esc closes. "Cancelar" (F4) is shown disabled.
//
// "Concluir" claims the table's items for this till (all of them or none), written down on this
// till's database (DOCUMENTO_SERVIDOR_PENDENTE) first; a table another till took first is
// refused with a message and the list rebuilt. Items ordered after the claim are free: the
// table is listed with them alone.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/documents/documentosstore.h"
#include "backoffice/documents/listadocumentos.h"

#include <QSqlDatabase>

#include <optional>

namespace corvane::backoffice::documents {

// A table or comanda handed to the sale: its number, its check text and its items.
struct MesaEscolhida
{
    int numero = 0;
    QString texto;
    QList<ItemDocumento> itens;
    int pendencia = 0;  // its row in DOCUMENTO_SERVIDOR_PENDENTE, once claimed
};

// The items no till holds and the head of table (or comanda) `numero` when it has such items,
// with its check text; nothing when it has none. Throws db::DatabaseError.
std::optional<MesaEscolhida> leMesa(MesaStore &store, int numero);

// The claim of the items of `m` for the till `caixa`, written down on `local` first as a row of
// kind `tipo` (TipoPendencia::Mesa or Comanda), whose id goes to m.pendencia. Items changed on
// the server since they were read are given back: Alterada, what changed in `alteracao`. Throws
// db::DatabaseError.
Reivindicacao reivindicaMesa(MesaStore &store, QSqlDatabase local, MesaEscolhida &m, const QString &tipo, int caixa,
                             QString *alteracao);

// The operator's text for a table (or comanda, `tipo`) whose items changed once claimed.
QString textoMesaAlterada(const QString &tipo, int numero, const QString &alteracao);

class TfrmMesas : public JanelaListaDocumentos
{
    Q_OBJECT
public:
    // `local` receives the check's record; `porta` is the receipt printer's port (PortaImpressora).
    TfrmMesas(Ambiente &ambiente, QWidget *parent, QSqlDatabase servidor, QSqlDatabase local = {}, QString porta = {});

    void Concluir();
    void Imprimir();

    const std::optional<MesaEscolhida> &escolhida() const { return m_escolhida; }
    const QList<MesaListada> &lista() const { return m_lista; }
    bool seleciona(int numero) { return JanelaListaDocumentos::seleciona(QString::number(numero)); }

protected:
    QList<QStringList> le() override;
    QString chaveLinha(int linha) const override;

private:
    Ambiente &m_ambiente;
    MesaStore m_store;
    QSqlDatabase m_local;
    QString m_porta;
    QList<MesaListada> m_lista;
    std::optional<MesaEscolhida> m_escolhida;
};

} // namespace corvane::backoffice::documents
