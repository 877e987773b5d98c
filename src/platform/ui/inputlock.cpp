#include "platform/ui/inputlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPointer>

namespace corvane::ui {

namespace {

// A key held back while the lock is on, with the object it was for.
struct TeclaRetida
{
    QPointer<QObject> alvo;
    QEvent::Type tipo;
    int tecla;
    Qt::KeyboardModifiers modificadores;
    QString texto;
    bool repeticao;
    ushort vezes;
};

class InputFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // A key from the window system reaches a widget's window first, which hands it to its
            // focus widget: it is held there, for that widget. Held for the window, it would be
            // given back to a window that a modal one (the dialog that released the lock) blocks
            // by then, which drops it.
            if (watched->isWindowType() && watched->inherits("QWidgetWindow"))
                return false;
            // A scanner types while the till works: its keys are held and delivered, in order,
            // when the lock goes, never dropped.
            const auto *k = static_cast<QKeyEvent *>(event);
            retidas << TeclaRetida{watched, k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                                   ushort(k->count())};
            return true;
        }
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

    QList<TeclaRetida> retidas;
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
    const QList<TeclaRetida> retidas = filter()->retidas;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(filter());
    delete filter();
    filter() = nullptr;
    // Posted, not sent: they come after whatever the step that released the lock still does,
    // in the order they were typed.
    for (const TeclaRetida &t : retidas) {
        if (t.alvo)
            QCoreApplication::postEvent(t.alvo, new QKeyEvent(t.tipo, t.tecla, t.modificadores, t.texto, t.repeticao,
                                                              t.vezes));
    }
}

bool InputLock::isLocked()
{
    return filter() != nullptr;
}

} // namespace corvane::ui
