#include "platform/ui/focus.h"

#include <QWidget>

namespace corvane::ui {

bool canFocus(const QWidget *control)
{
    if (!control)
        return false;
    if (!control->isVisible() || !control->isEnabled())
        return false;
    if (control->focusPolicy() == Qt::NoFocus && !control->focusProxy())
        return false;
    const QWidget *window = control->window();
    return window && window->isVisible() && window->isEnabled();
}

bool focusControl(QWidget *control)
{
    if (!canFocus(control))
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace corvane::ui
