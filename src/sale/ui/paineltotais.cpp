/*
 * A grid of two captioned figures, the item count above the coupon total, that follows the sale
 * session: each totaisMudaram signal from SessaoVenda calls atualiza, which reads the session's
 * count and total. limpa puts back the starting texts without reading the session, and
 * aplicaEscala resizes only the total.
 */
#include "sale/ui/paineltotais.h"

#include "core/texto.h"
#include "core/money.h"
#include "sale/core/sessaovenda.h"

#include <QGridLayout>
#include <QLabel>

namespace corvane::sale {

namespace {

// Base point size of the total; aplicaEscala multiplies it, while the constructor sets the same 28
// directly.
constexpr double FonteTotal = 28; // at the screen's design size

} // namespace

PainelTotais::PainelTotais(SessaoVenda &sessao, QWidget *parent) : QWidget(parent), m_sessao(sessao)
{
    setObjectName(QStringLiteral("painel_totais"));
    m_grade = new QGridLayout(this);
    m_grade->setContentsMargins(0, 0, 0, 0);
    m_total = new QLabel(QStringLiteral("R$ 0,00"), this);
    m_total->setObjectName(QStringLiteral("lb_total"));
    QFont grande = m_total->font();
    grande.setPointSize(28);
    grande.setBold(true);
    m_total->setFont(grande);
    m_itens = new QLabel(QStringLiteral("0"), this);
    m_itens->setObjectName(QStringLiteral("lb_item"));
    int linha = 0;
    // Each caption lands in column 0 and its figure in column 1 of the same row: Itens on row 0,
    // Total on row 1.
    for (const auto &[legenda, valor] : {std::pair{QStringLiteral("Itens"), m_itens},
                                        std::pair{QStringLiteral("Total"), m_total}}) {
        auto *rotulo = new QLabel(legenda, this);
        m_rotulos << rotulo;
        m_grade->addWidget(rotulo, linha, 0);
        m_grade->addWidget(valor, linha++, 1);
    }
    // The figures start where the item edits above start.
    m_grade->setColumnStretch(1, 1);
    connect(&m_sessao, &SessaoVenda::totaisMudaram, this, &PainelTotais::atualiza);
}

void PainelTotais::setLarguraRotulos(int largura)
{
    m_grade->setColumnMinimumWidth(0, largura);
}

void PainelTotais::atualiza()
{
    const SessaoVenda &s = m_sessao;
    // Decimals come from the session, so the total follows its format rather than a fixed two
    // places.
    m_total->setText(QStringLiteral("R$ ") + core::formataValor(s.TotalCupom, s.casasFormato()));
    // While the coupon is open the count goes through core::StrZero with width 3; otherwise it is
    // the bare number.
    m_itens->setText(s.EstadoCupom.aberto ? core::StrZero(QString::number(s.QtdeItens), 3)
                                          : QString::number(s.QtdeItens));
}

void PainelTotais::limpa()
{
    m_total->setText(QStringLiteral("R$ 0,00"));
    m_itens->setText(QStringLiteral("0"));
}

void PainelTotais::aplicaEscala(double escala)
{
    QFont grande = m_total->font();
    // Starts from the current font so boldness is kept; for example, escala 1.5 gives 28 × 1.5 =
    // 42 pt.
    grande.setPointSizeF(FonteTotal * escala);
    m_total->setFont(grande);
}

} // namespace corvane::sale
