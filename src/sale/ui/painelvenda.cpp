#include "sale/ui/painelvenda.h"

#include "app/displaycliente.h"
#include "app/globais.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace corvane::sale {

MantemFoco::MantemFoco(QLineEdit *campo, QWidget *painel)
    : QObject(campo), m_campo(campo), m_painel(painel)
{
}

bool MantemFoco::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_campo && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && m_painel->isVisible()
            && m_campo->isVisible()) {
            QLineEdit *campo = m_campo;
            QMetaObject::invokeMethod(
                campo, [campo] { if (campo->isVisible()) ui::focusControl(campo); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void mostraNoDisplay(const QString &texto, bool novaLinha)
{
    if (app::globais().EstadoDisplay != 1)
        return;
    app::DisplayPoste *d = app::displayPoste();
    if (!d)
        return;
    d->DispStr(texto.toLatin1());
    if (novaLinha) {
        d->LineFeed();
        d->CarRet();
    }
}

TravaEntrada::TravaEntrada() { ui::BlockInput(true); }
TravaEntrada::~TravaEntrada() { ui::BlockInput(false); }

} // namespace corvane::sale
