// The exchange of goods: the customer's earlier coupon is cancelled, and Tfrmvenda_troca lists its
// items. The operator marks those being returned (Space, or a click on the box) and confirms with
// F2: the unmarked items are registered into a new sale (opened when none is), each once, with
// quantity 1 at the product's current price; Esc leaves without registering anything (the
// cancellation stands).
#pragma once

#include "sale/store/cupomfechadostore.h"

#include <QDialog>
#include <QList>
#include <QString>

class QTableWidget;

namespace corvane::sale {

class TfrmVenda;

class Tfrmvenda_troca : public QDialog
{
    Q_OBJECT
public:
    Tfrmvenda_troca(TfrmVenda &venda, const QList<ItemTroca> &itens);

    QTableWidget *grid_venda() const { return m_grid; }
    // Concluir (F2): the unmarked items into the sale; the window closes when all went in.
    void Finalizar1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TfrmVenda &m_venda;
    QTableWidget *m_grid = nullptr;
};

// Enter on the coupon-number panel opened by "Troca de Mercadoria": cancels coupon `numero` (the
// last one when empty) and, only when that succeeded, shows the exchange window with its items.
// False when the coupon was not cancelled (the panel stays).
bool trocaMercadoria(TfrmVenda &tela, const QString &numero);

} // namespace corvane::sale
