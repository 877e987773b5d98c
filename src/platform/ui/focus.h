// The focusing rule of the whole program: giving the keyboard focus to a control that cannot
// take it now (hidden, disabled, refusing focus, or on a window that is not showing) does
// nothing and raises nothing. Windows give focus through this call, never through
// QWidget::setFocus() directly.
#pragma once

class QWidget;

namespace corvane::ui {

// Answers true when the control can take the focus now.
bool canFocus(const QWidget *control);

// Gives `control` the focus when it can take it, activating its window as well when no other
// modal window holds the keyboard; answers whether it did. A null control is ignored.
bool focusControl(QWidget *control);

} // namespace corvane::ui
