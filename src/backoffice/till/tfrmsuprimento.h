// TfrmSuprimento ("Suprimento"): cash put into the drawer outside a sale.
//
// Opened modally by the sale screen (Ctrl+S, after the supervisor authorised) and by the till
// opening; the companion order module creates it, fills ed_valor, edt_retirada and selects
// the first entry of list_Forma, then calls bt_okClick itself and closes it.
//
// bt_okClick needs an amount above 0, read strictly, and a payment form (otherwise it tells the operator and
// the window stays). The supply itself is the till's sequence (till/movimentocaixa.h: the document
// numbers, the slip on the receipt printer, whose refusal asks "Deseja tentar outra vez?" and on
// no records nothing, the NAO_FISCAL row "SUPRIMENTO" with its CUPOM_FORMA row as one unit and
// the designed receipt); then the window closes.
// Database failures throw db::DatabaseError out of bt_okClick (the slip already printed is
// not undone); the window's own button catches it, tells the operator and stays open.
//
// Esc cancels (closes without writing); F8 opens the fiscal menu. The opener deletes the
// window after it closed.
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/till/campovalor.h"
#include "core/formaspgto.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane::backoffice {


class TfrmSuprimento : public QDialog
{
    Q_OBJECT
public:
    // `db`: the local database; an invalid handle takes the program's connection. The
    // payment forms are the program's (the data module's tbForma_Pgto).
    explicit TfrmSuprimento(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    // Fills list_Forma from `formas` in their order: names trimmed, empty names and
    // "VALOR RECEBIDO" / "TROCO" (any letter case) left out.
    void setFormas(const QList<core::FormaPgto> &formas);

    // The confirm action (see above). Throws db::DatabaseError.
    void bt_okClick();

    CampoValor *ed_valor() const { return m_valor; }
    QLineEdit *edt_retirada() const { return m_retirada; }
    QListWidget *list_Forma() const { return m_formas; }
    QPushButton *bt_ok() const { return m_ok; }
    QPushButton *bt_cancelar() const { return m_cancelar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void confirmaPeloBotao();
    // The forma_tipo of a form as listed (names compared trimmed); -1 when unknown.
    int tipoDaForma(const QString &forma) const;

    Ambiente &m_ambiente;
    QSqlDatabase m_db;
    QList<core::FormaPgto> m_tbForma;
    CampoValor *m_valor = nullptr;
    QLineEdit *m_retirada = nullptr;
    QListWidget *m_formas = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancelar = nullptr;
};

} // namespace corvane::backoffice
