// The item being entered on the sale screen: the product's photo, the code field (ed_barra) and
// the quantity, unit price and item total edits. It handles its own keys: Enter moves through
// the edits and confirms, the code field takes only the characters a code may hold, and the
// price of an item in promotion cannot be typed over.
#pragma once

#include "sale/core/sessaovenda.h"

#include <QWidget>

class QFocusEvent;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableView;

namespace corvane::sale {

class PainelItem : public QWidget
{
    Q_OBJECT
public:
    // `grid`: the coupon's lines (the focus passes through it after an item went in).
    PainelItem(SessaoVenda &sessao, QTableView *grid, QWidget *parent);

    QLabel *foto() const { return m_foto; }
    QLineEdit *barra() const { return m_barra; }
    QLineEdit *qtde() const { return m_qtde; }
    QLineEdit *unitario() const { return m_unitario; }
    QLineEdit *total() const { return m_total; }

    // The captions' column, as wide as `largura` (the totals below line up with it).
    QList<QLabel *> rotulos() const { return m_rotulos; }
    void setLarguraRotulos(int largura);

    // Enter in the code field: the code goes to the session.
    void confirmaCodigo();
    // Enter in the item total: the edited item goes to the session.
    void confirmaEdicao();
    // The code field emptied for the next code (the session cleared its controls).
    void limpa();

    // From the screen's key preview: the focus entering the code field.
    void codigoRecebeFoco(const QFocusEvent *evento);
    // From the screen's key preview, after the panels and the keyboard map: true when the key
    // was taken here.
    bool tecla(QObject *alvo, const QKeyEvent *tecla);

signals:
    // A code was handled (confirmaCodigo) with this result.
    void codigoTratado(SessaoVenda::ResultadoEntrada resultado);

private:
    void mostraValores(double qtde, double unitario, double total);

    SessaoVenda &m_sessao;
    QTableView *m_grid;
    QGridLayout *m_grade = nullptr;
    QList<QLabel *> m_rotulos;
    QLabel *m_foto = nullptr;
    QLineEdit *m_barra = nullptr;
    QLineEdit *m_qtde = nullptr;
    QLineEdit *m_unitario = nullptr;
    QLineEdit *m_total = nullptr;
};

} // namespace corvane::sale
