// Keys sent straight to a widget, as the tests of the windows type them.
#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace corvane::test {

// One key pressed and released on the widget.
inline void tecla(QWidget *alvo, int key, const QString &texto = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent pressiona(QEvent::KeyPress, key, mods, texto);
    QApplication::sendEvent(alvo, &pressiona);
    QKeyEvent solta(QEvent::KeyRelease, key, mods, texto);
    QApplication::sendEvent(alvo, &solta);
}

inline void tecla(QWidget *alvo, int key, Qt::KeyboardModifiers mods, const QString &texto = {})
{
    tecla(alvo, key, texto, mods);
}

// The key a keyboard gives for a typed character: a letter's key is its capital.
inline int codigoTecla(QChar c)
{
    return c.toUpper().unicode();
}

// Each character of the text as its key, and nothing else.
inline void digita(QWidget *alvo, const QString &texto)
{
    for (const QChar c : texto)
        tecla(alvo, codigoTecla(c), QString(c));
}

// The text put into the field at once (as a scanner hands it over) and Enter, the field focused.
inline void entra(QLineEdit *campo, const QString &texto)
{
    campo->setFocus();
    campo->setText(texto);
    tecla(campo, Qt::Key_Return);
}

// The field emptied, the text typed into it and Enter.
inline void preenche(QLineEdit *campo, const QString &texto)
{
    campo->clear();
    digita(campo, texto);
    tecla(campo, Qt::Key_Return);
}

// Where a click lands across a field.
enum class Clique { Esquerda, Meio, Direita };

// The pointer's first button pressed and released in `campo` (a spin box: in its text), at its
// left, middle or right, half its height down: the application gives it the keyboard as a hand's
// click does, and the press places the text cursor there. Answers the widget clicked.
inline QWidget *clica(QWidget *campo, Clique onde)
{
    QWidget *alvo = campo;
    if (qobject_cast<QAbstractSpinBox *>(campo))
        if (auto *texto = campo->findChild<QLineEdit *>())
            alvo = texto;
    const int x = onde == Clique::Esquerda ? 2 : onde == Clique::Meio ? alvo->width() / 2 : alvo->width() - 3;
    const QPointF ponto(x, alvo->height() / 2);
    // The application gives the keyboard to a field clicked (for the window system's own events).
    if (!campo->hasFocus() && (campo->focusPolicy() & Qt::ClickFocus))
        campo->setFocus(Qt::MouseFocusReason);
    QMouseEvent pressiona(QEvent::MouseButtonPress, ponto, alvo->mapToGlobal(ponto), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(alvo, &pressiona);
    QMouseEvent solta(QEvent::MouseButtonRelease, ponto, alvo->mapToGlobal(ponto), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(alvo, &solta);
    return alvo;
}

} // namespace corvane::test
