/*
 * Shows the salesperson and the consumer side by side on a line of their own, each label updated
 * directly by the session's signals.
 */
#include "sale/ui/painelconsumidor.h"

#include "sale/core/sessaovenda.h"

#include <QHBoxLayout>
#include <QLabel>

namespace corvane::sale {

PainelConsumidor::PainelConsumidor(SessaoVenda &sessao, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("painel_consumidor"));
    auto *pessoas = new QHBoxLayout(this);
    pessoas->setContentsMargins(0, 0, 0, 0);
    m_vendedor = new QLabel(this);
    m_vendedor->setObjectName(QStringLiteral("lbvendedor"));
    m_consumidor = new QLabel(this);
    m_consumidor->setObjectName(QStringLiteral("lblconsumidor"));
    for (QLabel *l : {m_vendedor, m_consumidor}) {
        // With an ignored horizontal policy a long name never widens the layout, and stretch 1 on
        // each label splits the line equally.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pessoas->addWidget(l, 1);
    }
    connect(&sessao, &SessaoVenda::vendedorMudou, m_vendedor, &QLabel::setText);
    connect(&sessao, &SessaoVenda::consumidorMudou, m_consumidor, &QLabel::setText);
}

} // namespace corvane::sale
