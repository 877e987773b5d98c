#include "platform/ui/focus.h"

#include <QApplication>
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
    // Without a window manager nobody gives the keyboard back to a window once a dialog above
    // it closed: the window is activated here too, unless a modal window still holds the
    // keyboard (the focus then waits for it to close).
    QWidget *window = control->window();
    QWidget *modal = QApplication::activeModalWidget();
    if (!window->isActiveWindow() && (!modal || modal == window))
        window->activateWindow();
    return true;
}

} // namespace corvane::ui
