// The sale's people on the sale screen, on a line of their own so a long name never widens the
// screen: the salesperson and the consumer.
#pragma once

#include <QWidget>

class QLabel;

namespace corvane::sale {

class SessaoVenda;

class PainelConsumidor : public QWidget
{
    Q_OBJECT
public:
    PainelConsumidor(SessaoVenda &sessao, QWidget *parent);

    QLabel *vendedor() const { return m_vendedor; }
    QLabel *consumidor() const { return m_consumidor; }

private:
    QLabel *m_vendedor = nullptr;
    QLabel *m_consumidor = nullptr;
};

} // namespace corvane::sale
