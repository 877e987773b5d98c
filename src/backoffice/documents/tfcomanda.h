// TFComanda ("Comanda/Mesa"): the small window where the operator types a comanda's number.
// Enter checks it: 0 does nothing, a negative number is refused, a comanda without items is
// refused ("Não tem itens lançados para esta comanda!"), otherwise the question claims its items
// for this till (written down on this till's database first) and hands it to the sale; a
// comanda another till took first is refused with a message. Escape closes without importing.
#pragma once

#include "backoffice/documents/tfrmmesas.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QLineEdit;

namespace corvane::backoffice::documents {

class TFComanda : public QDialog
{
    Q_OBJECT
public:
    // `local`: this till's database, where a claimed comanda is written down; `caixa`: this
    // till's code (PARAMETROS.COD_CAIXA).
    TFComanda(QWidget *parent, QSqlDatabase servidor, QSqlDatabase local, int caixa);

    void FechaComanda();

    const std::optional<MesaEscolhida> &escolhida() const { return m_escolhida; }
    QLineEdit *editComanda() const { return m_edit; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    MesaStore m_store;
    QSqlDatabase m_local;
    int m_caixa = 0;
    std::optional<MesaEscolhida> m_escolhida;
    QLineEdit *m_edit = nullptr;
};

} // namespace corvane::backoffice::documents
