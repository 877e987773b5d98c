// TfrmMesas ("Mesas"): the open restaurant tables of the shop's server (those with items),
// refreshed every 5 seconds. F2 "Concluir" hands the selected table to the sale after the
// question; F8 the fiscal menu; Esc closes. "Cancelar" (F4) is shown disabled.
#pragma once

#include "backoffice/documents/documentosstore.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QTableWidget;
class QTimer;

namespace corvane::backoffice::documents {

// A table or comanda handed to the sale: its number, its check text and its items.
struct MesaEscolhida
{
    int numero = 0;
    QString texto;
    QList<ItemDocumento> itens;
};

// The items and head of table (or comanda) `numero` when it has items, with its check text;
// nothing when it has none. Throws db::DatabaseError.
std::optional<MesaEscolhida> leMesa(MesaStore &store, int numero);

class TfrmMesas : public QDialog
{
    Q_OBJECT
public:
    TfrmMesas(QWidget *parent, QSqlDatabase servidor);

    void Atualiza();
    void Concluir();

    const std::optional<MesaEscolhida> &escolhida() const { return m_escolhida; }
    const QList<MesaListada> &lista() const { return m_lista; }
    QTableWidget *grid() const { return m_grid; }
    QTimer *tm_Atualiza() const { return m_timer; }
    bool seleciona(int numero);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MesaStore m_store;
    QList<MesaListada> m_lista;
    std::optional<MesaEscolhida> m_escolhida;
    bool m_erroAvisado = false;
    QTableWidget *m_grid = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace corvane::backoffice::documents
