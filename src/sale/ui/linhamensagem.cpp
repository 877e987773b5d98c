/*
 * Shows the session's messages: the constructor connects mensagemMudou to mostra. mostra sets the
 * text and colour, then lowers the font a point at a time until the text fits the line width at
 * the current scale. aplicaEscala stores the scale and redraws the current text with it.
 */
#include "sale/ui/linhamensagem.h"

#include "sale/core/sessaovenda.h"

#include <QFontMetrics>

namespace corvane::sale {

namespace {

// At the screen's design size: the line's width and its font.
constexpr int LarguraMensagem = 668;
constexpr double FonteMensagem = 23;

} // namespace

LinhaMensagem::LinhaMensagem(SessaoVenda &sessao, QWidget *parent) : QLabel(TextoCaixaLivre, parent)
{
    setObjectName(QStringLiteral("lb_produto"));
    setMinimumHeight(48);
    setStyleSheet(QStringLiteral("background: #0b1f33;"));
    connect(&sessao, &SessaoVenda::mensagemMudou, this, &LinhaMensagem::mostra);
}

void LinhaMensagem::mostra(const QString &texto, CorMensagem cor)
{
    m_cor = cor;
    setText(texto);
    // A new sheet restyles the label: only when the colour changed.
    const QString folha = QStringLiteral("background: #0b1f33; color: %1;").arg(corQt(cor).name());
    if (folha != styleSheet())
        setStyleSheet(folha);
    // Before aplicaEscala runs, m_escala is 0, so the design size is used.
    const double escala = m_escala > 0 ? m_escala : 1;
    QFont f(QStringLiteral("Segoe UI"));
    double tamanho = FonteMensagem * escala;
    f.setPointSizeF(tamanho);
    // At scale 1 the font starts at 23 points; a text wider than 668 pixels drops to 22, 21 and so
    // on, stopping at 8 points even if it still overflows.
    while (tamanho > 8 && QFontMetrics(f).horizontalAdvance(texto) > LarguraMensagem * escala)
        f.setPointSizeF(--tamanho);
    setFont(f);
    // Painted at once rather than at the next pass of the event loop.
    repaint();
}

void LinhaMensagem::aplicaEscala(double escala)
{
    m_escala = escala;
    // The height follows the scale: 48 pixels at 1, 72 at 1.5.
    setMinimumHeight(int(48 * escala));
    mostra(text(), m_cor);
}

} // namespace corvane::sale
