// TFComanda ("Comanda/Mesa"): the small window where the operator types a comanda's number.
// Enter checks it: 0 does nothing, a negative number is refused, a comanda without items is
// refused ("Não tem itens lançados para esta comanda!"), otherwise the question hands it to the
// sale. Escape closes without importing.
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
    TFComanda(QWidget *parent, QSqlDatabase servidor);

    void FechaComanda();

    const std::optional<MesaEscolhida> &escolhida() const { return m_escolhida; }
    QLineEdit *editComanda() const { return m_edit; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    MesaStore m_store;
    std::optional<MesaEscolhida> m_escolhida;
    QLineEdit *m_edit = nullptr;
};

} // namespace corvane::backoffice::documents
