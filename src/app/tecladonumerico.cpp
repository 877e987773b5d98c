/*
 * Builds a 3-by-4 grid of non-focusable buttons: digits 1-9, then erase, 0 and Enter. Each button
 * synthesises a key press and release and sends them to the focus widget of the keypad's window.
 */
#include "app/tecladonumerico.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace corvane::app {

TecladoNumerico::TecladoNumerico(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pn_teclado"));
    // Largura is 208 pixels: three 64-pixel buttons plus two 4-pixel margins and two 4-pixel gaps.
    setFixedWidth(Largura);
    auto *grade = new QGridLayout(this);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(4);

    auto cria = [this](const QString &nome, const QString &texto, int key, const QString &tecla) {
        auto *botao = new QPushButton(texto, this);
        botao->setObjectName(nome);
        // NoFocus keeps the focus on the form's control, so focusWidget in pressiona still names
        // the control the key is meant for.
        botao->setFocusPolicy(Qt::NoFocus);
        botao->setAutoDefault(false);
        botao->setMinimumSize(64, 52);
        botao->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
        connect(botao, &QPushButton::clicked, this, [this, key, tecla] { pressiona(key, tecla); });
        return botao;
    };
    for (int digito = 1; digito <= 9; ++digito) {
        const QString d = QString::number(digito);
        // Digit d goes to row (d-1)/3, column (d-1)%3, so 5 lands at row 1, column 1 and 7 at row
        // 2, column 0; Qt::Key_0 + d works because Qt's digit key codes are consecutive.
        grade->addWidget(cria(QStringLiteral("bt_") + d, d, Qt::Key_0 + digito, d), (digito - 1) / 3,
                         (digito - 1) % 3);
    }
    grade->addWidget(cria(QStringLiteral("bt_apagar"), QStringLiteral("←"), Qt::Key_Backspace,
                          QStringLiteral("\b")),
                     3, 0);
    grade->addWidget(cria(QStringLiteral("bt_0"), QStringLiteral("0"), Qt::Key_0, QStringLiteral("0")), 3, 1);
    grade->addWidget(cria(QStringLiteral("bt_enter"), QStringLiteral("Enter"), Qt::Key_Return,
                          QStringLiteral("\r")),
                     3, 2);
}

void TecladoNumerico::enviaTecla(QWidget *alvo, int key, const QString &texto)
{
    if (!alvo)
        return;
    QKeyEvent pressiona(QEvent::KeyPress, key, Qt::NoModifier, texto);
    // sendEvent delivers synchronously, so the target has handled the press before the release is
    // built and sent.
    QCoreApplication::sendEvent(alvo, &pressiona);
    QKeyEvent solta(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(alvo, &solta);
}

void TecladoNumerico::pressiona(int key, const QString &texto)
{
    QWidget *janela = window();
    QWidget *alvo = janela ? janela->focusWidget() : nullptr;
    enviaTecla(alvo, key, texto);
}

} // namespace corvane::app
