// TFrm_Baixa: the stock write-off window. Each barcode scanned becomes one write-off row of
// BAIXA_ITENS (quantity 1 at the product's sale price, numbered from SEQUENCIA.BAIXA + "/PBE"),
// and the window lists the write-offs of the day. The product's stock in ESTOQUE is not changed.
//
// Opened modally by the main window's "Baixa de Estoque" through the window registry; the
// opener deletes it after it closed. Enter in ed_barra writes off; Escape anywhere in the
// window and the button "ESC - Sair" close it. The list stays empty until the first
// write-off made in the window.
//
// A write-off (the row and the counter step) is one unit of work: a database failure writes
// nothing, tells the operator the driver's message and leaves the window open. An unknown
// barcode is told on lbl_prod in red for a moment (input is locked meanwhile, the event loop
// keeps running), then the label returns to "Produto:" and the typed text is selected.
// Enter on a blank field does nothing.
#pragma once

#include "backoffice/stock/baixaestoquestore.h"

#include "backoffice/ambiente.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvane::backoffice {

class TFrm_Baixa : public QDialog
{
    Q_OBJECT
public:
    // `db`: the local database; an invalid handle takes the program's connection.
    explicit TFrm_Baixa(Ambiente &ambiente, QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    // Enter in the barcode field: writes off the product typed (see above).
    void ed_barraEnter();

    QLabel *lbl_prod() const { return m_lblProd; }
    QLineEdit *ed_barra() const { return m_barra; }
    QTableWidget *grid1() const { return m_grid; }
    QPushButton *bt_sair() const { return m_sair; }

    // How long an unknown barcode is shown (2000 ms in the program; tests shorten it).
    static void setPausaAviso(int ms);
    static int pausaAviso();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void carregaLista();
    void avisaNaoEncontrado(const QString &texto);

    QSqlDatabase m_db;
    QLabel *m_lblProd = nullptr;
    QLineEdit *m_barra = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_sair = nullptr;
};

} // namespace corvane::backoffice
