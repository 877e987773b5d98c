// TfrmSangria ("Retirada"): cash taken out of the drawer outside a sale.
//
// Opened modally by the sale screen (Ctrl+R, after the supervisor authorised); the companion
// order module creates it, fills ed_valor and edt_retirada, calls bt_okClick itself and
// closes it.
//
// bt_okClick needs an amount above 0, read strictly (otherwise it tells the operator why and the
// window stays). Confirmed by the operator (the button, or Enter in the description), an amount
// above the cash the drawer holds for the till's day (DinheiroEmCaixa) is told first and goes on
// only when the operator answers Yes; the module's own call is not asked. The withdrawal itself
// is the till's sequence (till/movimentocaixa.h: the document numbers, the slip on the receipt
// printer, whose refusal asks "Deseja tentar outra vez?" and on no records nothing, the
// NAO_FISCAL row "SANGRIA" and the designed receipt); then the window closes. Database failures
// throw db::DatabaseError out of bt_okClick (the slip already printed is not undone); the
// window's own button catches it, tells the operator and stays open.
//
// "&Cancelar" closes without writing. The opener deletes the window after it closed.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/till/campovalor.h"

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QPushButton;

namespace corvane::backoffice {


class TfrmSangria : public QDialog
{
    Q_OBJECT
public:
    // `db`: the local database; an invalid handle takes the program's connection.
    explicit TfrmSangria(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    // The confirm action (see above). Throws db::DatabaseError.
    void bt_okClick();

    CampoValor *ed_valor() const { return m_valor; }
    QLineEdit *edt_retirada() const { return m_retirada; }
    QPushButton *bt_ok() const { return m_ok; }
    QPushButton *bt_cancelar() const { return m_cancelar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void confirmaPeloBotao();
    // True when the amount is above the drawer's cash and the operator did not confirm it.
    bool excedeODinheiroEmCaixa();

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    CampoValor *m_valor = nullptr;
    QLineEdit *m_retirada = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancelar = nullptr;
};

} // namespace corvane::backoffice
