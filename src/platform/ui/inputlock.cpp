#include "platform/ui/inputlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace corvane::ui {

namespace {

class InputFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

InputFilter *&filter()
{
    static InputFilter *instance = nullptr;
    return instance;
}

} // namespace

void InputLock::lock()
{
    if (filter() || !QCoreApplication::instance())
        return;
    filter() = new InputFilter;
    QCoreApplication::instance()->installEventFilter(filter());
}

void InputLock::release()
{
    if (!filter())
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(filter());
    delete filter();
    filter() = nullptr;
}

bool InputLock::isLocked()
{
    return filter() != nullptr;
}

} // namespace corvane::ui
