#include "platform/ui/dialogservice.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/teclas.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace corvane::ui;

namespace {

TEST(DialogService, ScriptedServiceAnswersRecordsAndRestores)
{
    DialogService *antes = &dialogs();
    {
        ScriptedDialogService scripted;
        EXPECT_EQ(&dialogs(), &scripted);
        // Default answers never confirm.
        EXPECT_FALSE(dialogs().question(QStringLiteral("C"), QStringLiteral("Q?")));
        scripted.queueAnswer(MessageAnswer::Yes);
        EXPECT_TRUE(dialogs().question(QStringLiteral("C"), QStringLiteral("Q2?")));
        dialogs().error(QStringLiteral("Erro"), QStringLiteral("E"));
        EXPECT_EQ(scripted.messageTexts(), QStringList({"Q?", "Q2?", "E"}));
        EXPECT_EQ(scripted.calls().at(2).icon, MessageIcon::Error);
        EXPECT_EQ(scripted.calls().at(2).caption, QStringLiteral("Erro"));

        QDialog form;
        form.setObjectName(QStringLiteral("frmTeste"));
        EXPECT_EQ(dialogs().exec(form), int(QDialog::Rejected));
        scripted.queueForm([](QDialog &) { return 42; });
        EXPECT_EQ(dialogs().exec(form), 42);
        EXPECT_EQ(scripted.calls().last().formName, QStringLiteral("frmTeste"));
        EXPECT_EQ(scripted.calls().last().result, 42);
        {
            ScriptedDialogService nested;
            EXPECT_EQ(&dialogs(), &nested);
        }
        EXPECT_EQ(&dialogs(), &scripted);
    }
    EXPECT_EQ(&dialogs(), antes);
}

// The program's own message box: Enter presses Yes on a Yes/No question, and No on one whose
// Yes the operator must choose on purpose; the buttons read in Portuguese without any translation
// of Qt's texts installed, as the program runs.
TEST(DialogService, EnterOnTheProgramsQuestionPressesItsDefaultButton)
{
    const struct
    {
        MessageButtons botoes;
        MessageAnswer enter;
    } casos[] = {{MessageButtons::YesNo, MessageAnswer::Yes}, {MessageButtons::YesNoDefaultNo, MessageAnswer::No}};
    for (const auto &c : casos) {
        SCOPED_TRACE(int(c.botoes));
        int vezes = 0;
        QStringList botoes;
        QTimer enter;
        enter.setInterval(10);
        QObject::connect(&enter, &QTimer::timeout, [&] {
            if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
                    botoes << (caixa->button(b) ? caixa->button(b)->text() : QString());
                corvane::test::tecla(caixa->focusWidget() ? caixa->focusWidget() : caixa, Qt::Key_Return);
                return;
            }
            // Never left waiting: a box that did not come up as the modal window is closed.
            if (++vezes > 1000)
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *caixa = qobject_cast<QMessageBox *>(w))
                        caixa->reject();
        });
        enter.start();
        const MessageAnswer resposta =
            dialogs().message({QStringLiteral("Atenção"), QStringLiteral("Pergunta?"), MessageIcon::Question, c.botoes});
        enter.stop();
        EXPECT_EQ(resposta, c.enter);
        EXPECT_EQ(botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
    }
}

TEST(InputLockTest, SwallowsInputUntilADialogReleasesIt)
{
    QLineEdit edit;
    edit.show();
    QPushButton button;
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    auto clique = [&button] {
        const QPointF p(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, p, button.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, button.mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &press);
        QApplication::sendEvent(&button, &release);
    };

    BlockInput(true);
    EXPECT_TRUE(InputLock::isLocked());
    corvane::test::tecla(&edit, Qt::Key_A, QStringLiteral("a"));
    clique();
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(clicks, 0);
    // Programmatic work goes on while locked.
    edit.setText(QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("x"));

    ScriptedDialogService scripted;
    dialogs().information(QStringLiteral("C"), QStringLiteral("T"));
    EXPECT_FALSE(InputLock::isLocked());
    corvane::test::tecla(&edit, Qt::Key_A, QStringLiteral("a"));
    clique();
    EXPECT_EQ(edit.text(), QStringLiteral("xa"));
    EXPECT_EQ(clicks, 1);

    BlockInput(true);
    QDialog form;
    dialogs().exec(form);
    EXPECT_FALSE(InputLock::isLocked());
}

// A key from the window system reaches the window before its control. Held there while the
// lock is on, it goes to the control the window had the keyboard at, even when the dialog that
// released the lock is modal over that window by then.
TEST(InputLockTest, AKeyHeldAtItsWindowReachesItsControlBehindTheModalDialogThatReleasedTheLock)
{
    QWidget janela;
    auto *edit = new QLineEdit(&janela);
    janela.show();
    janela.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    ASSERT_NE(janela.windowHandle(), nullptr);

    BlockInput(true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(janela.windowHandle(), &press);
    EXPECT_EQ(edit->text(), QString());

    QDialog dialogo;
    dialogo.setModal(true);
    dialogo.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialogo);
    InputLock::release();
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    dialogo.hide();
}

TEST(FocusRule, ControlsThatCannotTakeFocusAreLeftAlone)
{
    QWidget janela;
    auto *visivel = new QLineEdit(&janela);
    auto *oculto = new QLineEdit(&janela);
    auto *desabilitado = new QLineEdit(&janela);
    auto *semFoco = new QLineEdit(&janela);
    semFoco->setFocusPolicy(Qt::NoFocus);
    desabilitado->setEnabled(false);

    // The window is not showing yet: nothing can take the focus.
    EXPECT_FALSE(focusControl(visivel));

    janela.show();
    oculto->hide();
    janela.activateWindow();
    EXPECT_FALSE(focusControl(nullptr));
    EXPECT_FALSE(focusControl(oculto));
    EXPECT_FALSE(focusControl(desabilitado));
    EXPECT_FALSE(focusControl(semFoco));
    EXPECT_FALSE(oculto->hasFocus() || desabilitado->hasFocus() || semFoco->hasFocus());
    EXPECT_TRUE(focusControl(visivel));
    EXPECT_EQ(janela.focusWidget(), visivel);
}

// After a window above it closed, the focus goes back with the window activated: the next key
// reaches the control, not a window nobody activated. A modal window still open keeps the keyboard.
TEST(FocusRule, TheControlsWindowIsActivatedUnlessAModalWindowHoldsTheKeyboard)
{
    QWidget janela;
    auto *campo = new QLineEdit(&janela);
    janela.show();
    QWidget outra;
    outra.show();
    outra.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(outra.isActiveWindow());

    EXPECT_TRUE(focusControl(campo));
    QCoreApplication::processEvents();
    EXPECT_TRUE(janela.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), campo);

    QDialog modal;
    modal.setModal(true);
    modal.show();
    modal.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(modal.isActiveWindow());
    EXPECT_TRUE(focusControl(campo));
    QCoreApplication::processEvents();
    EXPECT_TRUE(modal.isActiveWindow());
}

// A dialog took the keyboard away (it became the active window); once it closed, the window
// under it is active again with its field focused.
TEST(FocusRule, TheKeyboardGoesBackToTheWindowUnderAClosedDialog)
{
    ScriptedDialogService service;
    QWidget janela;
    auto *outro = new QLineEdit(&janela);
    auto *campo = new QLineEdit(&janela);
    janela.show();
    janela.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(focusControl(campo));
    ASSERT_NE(QApplication::focusWidget(), outro);

    QWidget dialogo;
    auto roubaTeclado = [&dialogo] {
        dialogo.show();
        dialogo.activateWindow();
        QCoreApplication::processEvents();
        dialogo.hide();
    };
    service.queueForm([&](QDialog &) {
        roubaTeclado();
        return int(QDialog::Accepted);
    });
    QDialog form(&janela);
    dialogs().exec(form);
    QCoreApplication::processEvents();
    EXPECT_TRUE(janela.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), campo);

}

} // namespace
