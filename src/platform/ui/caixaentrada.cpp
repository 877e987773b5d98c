/*
 * Builds and shows a modal text-entry dialog with a prompt, one line edit and Ok/Cancelar buttons,
 * laid out in dialog units taken from the form's font so the layout scales with it. The caller's
 * texto seeds the edit and receives the typed text only when dialogs().exec reports acceptance;
 * cancelling returns false and leaves texto unchanged.
 */
#include "platform/ui/caixaentrada.h"

#include "platform/ui/dialogservice.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace corvane::ui {

bool CaixaEntrada(const QString &titulo, const QString &prompt, const QString &mascara, QString &texto,
                  bool senha)
{
    QDialog form;
    form.setObjectName(QStringLiteral("CaixaEntrada"));
    form.setWindowTitle(titulo);
    // Dialog units: a quarter of the average letter width across, an eighth of the font's
    // height down.
    const QFontMetrics metrics(form.font());
    const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double x = metrics.horizontalAdvance(letras) / 52.0;
    const double y = metrics.height();
    auto dx = [x](int units) { return int(std::lround(units * x / 4.0)); };
    auto dy = [y](int units) { return int(std::lround(units * y / 8.0)); };
    // Example: with 364 px for the 52 letters (x = 7) and a 16 px font height, dx(180) = 315 and
    // dy(63) = 126, so the form is fixed at 315 by 126 pixels.
    form.setFixedSize(dx(180), dy(63));

    auto *label = new QLabel(prompt, &form);
    label->setObjectName(QStringLiteral("prompt"));
    label->move(dx(8), dy(8));
    label->adjustSize();

    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setGeometry(dx(8), dy(19), dx(164), edit->sizeHint().height());
    if (!mascara.isEmpty())
        edit->setInputMask(mascara);
    edit->setMaxLength(255);
    if (senha)
        edit->setEchoMode(QLineEdit::Password);
    edit->setText(texto);
    // Selecting the seeded text lets the first keystroke replace it.
    edit->selectAll();

    auto *ok = new QPushButton(QStringLiteral("Ok"), &form);
    ok->setObjectName(QStringLiteral("ok"));
    // As the default button, Ok accepts the dialog when Enter is pressed in the edit.
    ok->setDefault(true);
    ok->setGeometry(dx(38), dy(41), dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &form);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setGeometry(dx(92), dy(41), dx(50), dy(14));
    QObject::connect(cancelar, &QPushButton::clicked, &form, &QDialog::reject);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());

    if (dialogs().exec(form) != QDialog::Accepted)
        return false;
    // The edit is a child of the stack-allocated form, so it is still alive to read after exec
    // returns.
    texto = edit->text();
    return true;
}

} // namespace corvane::ui
