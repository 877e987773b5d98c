/*
 * Drives the input box through ScriptedDialogService. Each queued handler gets the shown form, can
 * inspect and edit its line edit named "edit", and returns the dialog result that CaixaEntrada
 * then acts on.
 */
#include "platform/ui/caixaentrada.h"
#include "platform/ui/scripteddialogservice.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace corvane::ui;

namespace {

TEST(CaixaEntrada, AnswersThroughTheDialogService)
{
    ScriptedDialogService dialogs;
    QString texto = QStringLiteral("inicial");
    bool senhaOculta = false;
    dialogs.queueForm([&senhaOculta](QDialog &form) {
        auto *edit = form.findChild<QLineEdit *>(QStringLiteral("edit"));
        senhaOculta = edit->echoMode() == QLineEdit::Password && edit->text() == QStringLiteral("inicial");
        edit->setText(QStringLiteral("1234"));
        return int(QDialog::Accepted);
    });
    // With true as the last argument, the edit starts with the given text in password mode, and
    // accepting copies the edit's text back into texto.
    EXPECT_TRUE(CaixaEntrada(QStringLiteral("Senha"), QStringLiteral("Digite:"), QString(), texto, true));
    EXPECT_TRUE(senhaOculta);
    EXPECT_EQ(texto, QStringLiteral("1234"));
    EXPECT_EQ(dialogs.calls().last().caption, QStringLiteral("Senha"));

    dialogs.queueForm([](QDialog &form) {
        form.findChild<QLineEdit *>(QStringLiteral("edit"))->setText(QStringLiteral("outro"));
        return int(QDialog::Rejected);
    });
    // Rejecting leaves texto as it was, even though the edit was changed.
    EXPECT_FALSE(CaixaEntrada(QStringLiteral("Senha"), QStringLiteral("Digite:"), QString(), texto, false));
    EXPECT_EQ(texto, QStringLiteral("1234"));
}

} // namespace
