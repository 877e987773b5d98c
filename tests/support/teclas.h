// Keys sent straight to a widget, as the tests of the windows type them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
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

} // namespace corvane::test
