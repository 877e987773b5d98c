// The sale screen's foot: the operator, the terminal's series and number, and the touch keys
// that repeat the main commands.
#pragma once

#include "sale/core/mapateclas.h"

#include <QWidget>

class QLabel;

namespace corvane::sale {

class RodapeVenda : public QWidget
{
    Q_OBJECT
public:
    explicit RodapeVenda(QWidget *parent);

    QLabel *operador() const { return m_operador; }
    QLabel *serie() const { return m_serie; }

signals:
    // A touch key was pressed.
    void comando(Comando comando);

private:
    QLabel *m_operador = nullptr;
    QLabel *m_serie = nullptr;
    QLabel *m_ecf = nullptr;
};

} // namespace corvane::sale
