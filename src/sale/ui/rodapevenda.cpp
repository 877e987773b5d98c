/*
 * Builds the foot row: three labels on the left, a stretch, then one flat button per touch key.
 * Each button re-emits its Comando through the comando signal, and the sale screen acts on it.
 */
#include "sale/ui/rodapevenda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace corvane::sale {

RodapeVenda::RodapeVenda(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rodape_venda"));
    auto *rodape = new QHBoxLayout(this);
    rodape->setContentsMargins(0, 0, 0, 0);
    m_operador = new QLabel(this);
    m_operador->setObjectName(QStringLiteral("lb_operador"));
    m_serie = new QLabel(this);
    m_serie->setObjectName(QStringLiteral("lb_numero_serie"));
    // The terminal number label starts at "01"; no member here changes it.
    m_ecf = new QLabel(QStringLiteral("01"), this);
    m_ecf->setObjectName(QStringLiteral("lb_ecf_caixa"));
    for (QLabel *l : {m_operador, m_serie, m_ecf})
        rodape->addWidget(l);
    rodape->addStretch();
    // Each caption is split over two lines by "\r\n", the key name above the action; only these
    // six keys get buttons.
    const struct
    {
        const char *texto;
        Comando comando;
    } toques[] = {{"F1\r\nAjuda", Comando::Opcoes},          {"F2\r\nProdutos", Comando::PesquisaProdutos},
                  {"F3\r\nFecha Cupom", Comando::FecharCupom}, {"F4\r\nCancela Cupom", Comando::CancelarCupom},
                  {"F6\r\nPreço", Comando::ConsultaPrecos},    {"F11\r\nSair", Comando::Sair}};
    for (const auto &t : toques) {
        auto *b = new QPushButton(QString::fromUtf8(t.texto), this);
        // No focus and no auto-default, so a tap leaves the focus in the sale's edits and Enter
        // there never presses a button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        // The command is copied out so each lambda keeps its own value.
        const Comando c = t.comando;
        connect(b, &QPushButton::clicked, this, [this, c] { emit comando(c); });
        rodape->addWidget(b);
    }
}

} // namespace corvane::sale
