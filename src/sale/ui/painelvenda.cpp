/*
 * Shared helpers for the sale panels. MantemFoco is an event filter that puts the focus back on a
 * field after it leaves. mostraNoDisplay writes to the pole display only if one is open.
 * TravaEntrada holds the input lock for its lifetime. ajustaAoConteudo sizes a dialog by character
 * cells and centres it.
 */
#include "sale/ui/painelvenda.h"

#include "devices/display/displaycliente.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"

#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>

namespace corvane::sale {

// Parented to the field, so the filter is destroyed along with it.
MantemFoco::MantemFoco(QLineEdit *campo, QWidget *painel)
    : QObject(campo), m_campo(campo), m_painel(painel)
{
}

bool MantemFoco::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_campo && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        // A window switch or a popup opening is let through, so focus is not pulled back from
        // another window or menu.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && m_painel->isVisible()
            && m_campo->isVisible()) {
            QLineEdit *campo = m_campo;
            // Queued so the focus change in progress finishes first; visibility is checked again
            // because the field may be hidden by then.
            QMetaObject::invokeMethod(
                campo, [campo] { if (campo->isVisible()) ui::focusControl(campo); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void mostraNoDisplay(const QString &texto, bool novaLinha)
{
    devices::DisplayPoste *d = devices::displayAberto();
    if (!d)
        return;
    // Converted to Latin-1, so characters outside it do not reach the display intact.
    d->DispStr(texto.toLatin1());
    if (novaLinha) {
        d->LineFeed();
        d->CarRet();
    }
}

TravaEntrada::TravaEntrada() { ui::BlockInput(true); }
TravaEntrada::~TravaEntrada() { ui::BlockInput(false); }

void ajustaAoConteudo(QDialog *janela, int colunas, int linhas)
{
    const QFontMetrics m(janela->font());
    // With a '0' 10 px wide and a line spacing of 20 px, 44 columns by 8 lines gives 440 × 160
    // before the bounds below.
    QSize tamanho(m.horizontalAdvance(QLatin1Char('0')) * colunas, m.lineSpacing() * linhas);
    tamanho = tamanho.expandedTo(janela->minimumSizeHint());
    QWidget *dono = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
    // The visible owner window wins, then the screen's free area; with neither, the area is the
    // size itself and bounds nothing.
    const QRect area = dono && dono->isVisible() ? dono->geometry()
                       : janela->screen()     ? janela->screen()->availableGeometry()
                                              : QRect(QPoint(0, 0), tamanho);
    tamanho = tamanho.boundedTo(area.size());
    janela->resize(tamanho);
    janela->move(area.center() - QPoint(tamanho.width() / 2, tamanho.height() / 2));
}

} // namespace corvane::sale
