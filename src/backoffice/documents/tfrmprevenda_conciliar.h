// TfrmPrevenda_conciliar ("Pre-Venda - Conciliação"): joins the ticked pre-sales into a new
// one. The customer grid (one row per customer, the first ticked; ticking one unticks the
// others), the item grid (every item ticked, "Qtde." editable: the row's total becomes unit
// price × quantity − discount) and the summary of the ticked items. "&Ok" writes the new
// pre-sale and cancels the joined ones in one server transaction; "&Cancelar" writes nothing.
#pragma once

#include "backoffice/documents/documentosstore.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace corvane::backoffice::documents {

class TfrmPrevenda_conciliar : public QDialog
{
    Q_OBJECT
public:
    TfrmPrevenda_conciliar(QWidget *parent, PreVendaStore &store, QDate dataMovimento);

    // A ticked pre-sale: its customer (once) and its items.
    void adicionaPreVenda(const PreVendaListada &preVenda, const QList<ItemDocumento> &itens);

    void Ok();
    bool concluida() const { return m_concluida; }
    QString codigoConciliado() const { return m_codigo; }

    QTableWidget *grid_clientes() const { return m_clientes; }
    QTableWidget *grid_produtos() const { return m_produtos; }
    int qtdeSelecionados() const { return m_qtde; }
    double totalSelecionado() const { return m_total; }
    // Ticks or unticks a row of a grid as a click on its "S" column does.
    void marcaCliente(int linha);
    void marcaProduto(int linha, bool marcado);
    // Sets an item's quantity as an edit of "Qtde." does.
    void alteraQtde(int linha, double qtde);

private:
    void resumo();

    PreVendaStore &m_store;
    QDate m_data;
    QList<ItemDocumento> m_itens;
    QStringList m_preVendas;
    QList<PreVendaLida> m_lidas;  // the joined pre-sales as read
    bool m_concluida = false;
    bool m_preenchendo = false;
    QString m_codigo;
    int m_qtde = 0;
    double m_total = 0;
    QTableWidget *m_clientes = nullptr;
    QTableWidget *m_produtos = nullptr;
    QLabel *m_lbQtde = nullptr;
    QLabel *m_lbTotal = nullptr;
};

} // namespace corvane::backoffice::documents
