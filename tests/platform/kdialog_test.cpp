/*
 * Tests the KDialog message box and its TfrmDialog form through a ScriptedDialogService, which
 * records each form shown and answers it with a queued handler. The handlers press real keys on
 * the live form, so kinds, button texts and answers run through the form's own key handling. The
 * fixture points the program folder at a temporary directory, where suppressed dialogs write
 * logPDV.txt. modoModulo marks the till as unattended for as long as the widget m_venda is
 * visible, and every call, shown or suppressed, must leave the input lock released.
 */
#include "platform/ui/kdialog.h"
#include "platform/core/paths.h"
#include "platform/ui/inputlock.h"
#include "platform/ui/scripteddialogservice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane::ui;

namespace {

// Answers the dialog by sending it a key, as the operator would.
ScriptedDialogService::FormHandler tecla(int key, QString *botao = nullptr, bool *cancelarVisivel = nullptr)
{
    // Captures by value, so the string and flag pointed to must still be alive when KDialog shows
    // the form.
    return [=](QDialog &form) {
        auto &dialog = static_cast<TfrmDialog &>(form);
        if (botao)
            *botao = dialog.bt_confirmar()->text();
        // Which kinds offer a second choice shows in the cancel button: kind 0 keeps it visible,
        // kinds 1 and 3 hide it.
        if (cancelarVisivel)
            *cancelarVisivel = !dialog.bt_cancelar()->isHidden();
        // The key goes to a control: the window must see it first.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.bt_cancelar(), &press);
        // Read after the key, so it tells whether Enter accepted or Escape rejected the form.
        return dialog.result();
    };
}

class KDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        corvane::setProgramFolder(m_dir.path());
    }
    void TearDown() override
    {
        // Undoes every global the tests set, so an unattended check, a program folder or a held
        // lock cannot leak into the next test.
        setSemOperador(nullptr);
        corvane::setProgramFolder(QString());
        InputLock::release();
    }
    QString logPDV() const
    {
        QFile file(m_dir.filePath(QStringLiteral("logPDV.txt")));
        // A missing file reads as empty text.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    // Nobody at the till while the screen shows (as the program asks for its sale screen).
    void modoModulo()
    {
        m_venda.show();
        // Visibility is read on each call, so hiding m_venda later makes the till attended again
        // without resetting the check.
        setSemOperador([this] { return m_venda.isVisible(); });
    }
    QTemporaryDir m_dir;
    QWidget m_venda;
};

TEST_F(KDialogTest, KindsButtonsAndKeys)
{
    ScriptedDialogService dialogs;
    QString botao;
    bool cancelar = true;
    dialogs.queueForm(tecla(Qt::Key_Return, &botao, &cancelar));
    // Kind 1, not forced, while attended: one "Sair" button, and Enter answers true.
    EXPECT_TRUE(KDialog(QStringLiteral("Produto não encontrado!"), QStringLiteral("Atenção"), 1, false));
    EXPECT_EQ(botao, QStringLiteral("(Enter)\r\nSair"));
    EXPECT_FALSE(cancelar);
    // The service records the form's qualified class name and the title passed as caption.
    EXPECT_EQ(dialogs.calls().last().formClass, QStringLiteral("corvane::ui::TfrmDialog"));
    EXPECT_EQ(dialogs.calls().last().caption, QStringLiteral("Atenção"));

    dialogs.queueForm(tecla(Qt::Key_Escape));
    EXPECT_FALSE(KDialog(QStringLiteral("Produto não encontrado!"), QStringLiteral("Atenção"), 1, false));

    dialogs.queueForm(tecla(Qt::Key_Enter, &botao, &cancelar));
    // Kind 0 is a question: Enter confirms and the cancel button stays visible.
    EXPECT_TRUE(KDialog(QStringLiteral("Confirma?"), QString(), 0));
    EXPECT_EQ(botao, QStringLiteral("(Enter)\r\nConfirmar"));
    EXPECT_TRUE(cancelar);

    dialogs.queueForm(tecla(Qt::Key_Escape));
    EXPECT_FALSE(KDialog(QStringLiteral("Confirma?"), QString(), 0));

    dialogs.queueForm(tecla(Qt::Key_Return, &botao, &cancelar));
    // Kind 3 takes the "Confirmar" label of kind 0 but hides cancel like kind 1.
    EXPECT_TRUE(KDialog(QStringLiteral("Ok?"), QString(), 3));
    EXPECT_EQ(botao, QStringLiteral("(Enter)\r\nConfirmar"));
    EXPECT_FALSE(cancelar);
}

TEST_F(KDialogTest, SuppressedWhileTheModuleDrivesTheSale)
{
    ScriptedDialogService dialogs;
    modoModulo();
    // While unattended, notices of kinds 1 and 2 answer true with no form shown, and the question
    // of kind 0 answers false.
    EXPECT_TRUE(KDialog(QStringLiteral("Produto não encontrado!"), QStringLiteral("Atenção"), 1, false));
    EXPECT_TRUE(KDialog(QStringLiteral("Info"), QStringLiteral("T"), 2, false));
    EXPECT_FALSE(KDialog(QStringLiteral("Pergunta?"), QStringLiteral("T"), 0, false));
    EXPECT_TRUE(dialogs.calls().isEmpty());
    // The three suppressed calls leave two lines; the first carries the title and text of the kind
    // 1 notice.
    const QStringList linhas = logPDV().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas.at(0).endsWith(QStringLiteral("] : KDIALOG: Título: Atenção Texto: Produto não encontrado!")))
        << linhas.at(0).toStdString();

    // Forced: shown even in module mode.
    dialogs.queueForm(tecla(Qt::Key_Return));
    // True as the last argument shows the form even while unattended.
    EXPECT_TRUE(KDialog(QStringLiteral("Produto não encontrado!"), QStringLiteral("Atenção"), 1, true));
    EXPECT_EQ(dialogs.calls().size(), 1);

    // A hidden sale screen is no longer unattended.
    m_venda.hide();
    dialogs.queueForm(tecla(Qt::Key_Escape));
    EXPECT_FALSE(KDialog(QStringLiteral("x"), QStringLiteral("y"), 1, false));
    EXPECT_EQ(dialogs.calls().size(), 2);
}

TEST_F(KDialogTest, EveryCallReleasesTheInputLock)
{
    ScriptedDialogService dialogs;
    InputLock::lock();
    // No form is queued here; the call answers false and still drops the lock.
    EXPECT_FALSE(KDialog(QStringLiteral("x"), QStringLiteral("y"), 1, false));
    EXPECT_FALSE(InputLock::isLocked());

    modoModulo();
    InputLock::lock();
    // A suppressed kind 2 notice answers true and releases the lock as well.
    EXPECT_TRUE(KDialog(QStringLiteral("x"), QStringLiteral("y"), 2, false));
    EXPECT_FALSE(InputLock::isLocked());
}

TEST_F(KDialogTest, LongMessagesGrowTheWindow)
{
    TfrmDialog curto;
    curto.configura(QStringLiteral("Curto"), QString(), 1);
    EXPECT_EQ(curto.size(), TfrmDialog::TamanhoProjeto);

    TfrmDialog alto;
    QString texto;
    for (int i = 0; i < 30; ++i)
        texto += QStringLiteral("Linha %1 de uma mensagem longa\n").arg(i);
    alto.configura(texto, QString(), 1);
    EXPECT_EQ(alto.width(), TfrmDialog::TamanhoProjeto.width());
    // Thirty lines grow only the height, by more than 200 pixels; 163 - 41 - 54 - 16 is 52, so the
    // label must be 52 pixels plus the window's growth.
    EXPECT_GT(alto.height(), TfrmDialog::TamanhoProjeto.height() + 200);
    // The label got what the window grew by.
    EXPECT_EQ(alto.height() - TfrmDialog::TamanhoProjeto.height(),
              alto.lb_mensagem()->height() - (163 - 41 - 54 - 16));

    TfrmDialog largo;
    largo.configura(QString(60, QLatin1Char('W')), QString(), 2);
    // Sixty wide characters with no spaces take the form past its design width.
    EXPECT_GT(largo.width(), TfrmDialog::TamanhoProjeto.width());
}

} // namespace

// A question whose answer left alone is No (switching the computer off): Enter on the shown
// dialog answers No; Yes takes moving to "Confirmar" first.
TEST_F(KDialogTest, PadraoNaoEnterRespondeNao)
{
    ScriptedDialogService dialogs;
    for (const bool vaiAoConfirmar : {false, true}) {
        QString focoInicial;
        dialogs.queueForm([&](QDialog &form) {
            auto &dialog = static_cast<TfrmDialog &>(form);
            // Shown and processed first so the form has set its focus before it is read.
            dialog.show();
            QApplication::processEvents();
            focoInicial = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
            EXPECT_EQ(dialog.bt_cancelar()->text(), QStringLiteral("(Enter)\r\nCancelar"));
            // The keys go to a control: the window sees them first.
            if (vaiAoConfirmar) {
                QKeyEvent esquerda(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
                // Left moves from Cancelar to Confirmar, so the same Enter then answers yes.
                QCoreApplication::sendEvent(dialog.bt_cancelar(), &esquerda);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog.bt_cancelar(), &enter);
            dialog.hide();
            return dialog.result();
        });
        EXPECT_EQ(KDialogPadraoNao(QStringLiteral("Deseja desligar o computador?"), QStringLiteral("Corvanetek")),
                  vaiAoConfirmar);
        EXPECT_EQ(focoInicial, QStringLiteral("bt_cancelar")) << vaiAoConfirmar;
    }
}
