#include "platform/ui/substituiaodigitar.h"

#include "platform/ui/focus.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace corvane::ui {

namespace {

const char *const NomeComportamento = "corvane_substitui_ao_digitar";

class SubstituiAoDigitar : public QObject
{
public:
    static SubstituiAoDigitar *de(QWidget *campo)
    {
        return campo ? campo->findChild<SubstituiAoDigitar *>(QString::fromLatin1(NomeComportamento),
                                                              Qt::FindDirectChildrenOnly)
                     : nullptr;
    }

    explicit SubstituiAoDigitar(QWidget *campo) : QObject(campo), m_campo(campo)
    {
        setObjectName(QString::fromLatin1(NomeComportamento));
        auto *spin = qobject_cast<QAbstractSpinBox *>(campo);
        // A spin box's text lives in its own line edit.
        m_edicao = spin ? spin->findChild<QLineEdit *>() : qobject_cast<QLineEdit *>(campo);
        // A text the program put (setText, clear): shown, not typed. A spin box puts its value
        // with its line edit's signals blocked: its text is judged when a key comes (tecla).
        if (m_edicao)
            connect(m_edicao, &QLineEdit::textChanged, this, [this] {
                if (!m_edicao->isModified())
                    mostrado();
            });
        campo->installEventFilter(this);
    }

    // The field shows a text the program put there: the next character typed replaces it.
    void mostrado()
    {
        m_substitui = true;
        m_moveu = false;
        if (!m_campo->hasFocus() || somenteLeitura())
            return;
        // After the click that gave the keyboard has placed its cursor.
        QPointer<QWidget> campo = m_campo;
        QTimer::singleShot(0, this, [this, campo] {
            if (campo && campo->hasFocus() && m_substitui)
                selecionaTudo();
        });
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_campo)
            return false;
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason razao = static_cast<QFocusEvent *>(e)->reason();
            if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
                mostrado();
        } else if (e->type() == QEvent::KeyPress) {
            tecla(*static_cast<QKeyEvent *>(e));
        }
        return false;
    }

private:
    bool somenteLeitura() const
    {
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(m_campo))
            return spin->isReadOnly();
        return m_edicao && m_edicao->isReadOnly();
    }
    void selecionaTudo()
    {
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(m_campo))
            spin->selectAll(); // the value, without its prefix and suffix
        else if (m_edicao)
            m_edicao->selectAll();
    }
    void tecla(const QKeyEvent &k)
    {
        if (somenteLeitura() || (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return;
        const QString texto = k.text();
        if (!texto.isEmpty() && texto.at(0).isPrint()) {
            // The text is still the program's: put there since the field got the keyboard, or
            // since then, unedited and the cursor not moved by a key.
            if (m_substitui || (m_edicao && !m_edicao->isModified() && !m_moveu))
                selecionaTudo();
            m_substitui = false;
            m_moveu = false;
            return;
        }
        switch (k.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_moveu = true;
            Q_FALLTHROUGH();
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // Editing the text shown in place: it is the person's own from now on.
            m_substitui = false;
            break;
        default:
            break;
        }
    }

    QWidget *m_campo;
    QLineEdit *m_edicao = nullptr;
    bool m_substitui = true; // the next character typed replaces the text
    bool m_moveu = false;     // the cursor was moved by a key since the program put the text
};

} // namespace

void substituiAoDigitar(QWidget *campo)
{
    if (campo && !SubstituiAoDigitar::de(campo))
        new SubstituiAoDigitar(campo);
}

void devolveTeclado(QWidget *campo)
{
    if (!campo)
        return;
    focusControl(campo);
    if (SubstituiAoDigitar *s = SubstituiAoDigitar::de(campo)) {
        s->mostrado();
        return;
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(campo))
        spin->selectAll();
    else if (auto *edicao = qobject_cast<QLineEdit *>(campo))
        edicao->selectAll();
}

} // namespace corvane::ui
