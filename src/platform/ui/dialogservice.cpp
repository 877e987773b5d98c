#include "platform/ui/dialogservice.h"

#include "platform/ui/escalatela.h"
#include "platform/ui/focus.h"
#include "platform/ui/inputlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace corvane::ui {

namespace {
DialogService *&currentService()
{
    static DialogService *service = nullptr;
    return service;
}

QtDialogService &qtService()
{
    static QtDialogService service;
    return service;
}

// Gives the keyboard back to the window that had it once a dialog above it closed. Without a
// window manager nobody else does: the next key would reach no window at all. The window
// gets back its own focus field (the one it had, or the one its code chose meanwhile).
class KeyboardReturn
{
public:
    explicit KeyboardReturn(QWidget *owner = nullptr)
        : m_window(QApplication::activeWindow() ? QApplication::activeWindow() : owner ? owner->window() : nullptr)
    {
    }
    ~KeyboardReturn()
    {
        if (!m_window || !m_window->isVisible() || !m_window->isEnabled())
            return;
        // Another dialog still open above it keeps the keyboard until it closes in turn.
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != m_window)
            return;
        if (!m_window->isActiveWindow())
            m_window->activateWindow();
        if (QWidget *field = m_window->focusWidget(); field && field != QApplication::focusWidget())
            focusControl(field);
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

MessageAnswer DialogService::message(const MessageRequest &request)
{
    InputLock::release();
    KeyboardReturn keyboard;
    return showMessage(request);
}

void DialogService::information(const QString &caption, const QString &text)
{
    message({caption, text, MessageIcon::Information, MessageButtons::Ok});
}

void DialogService::error(const QString &caption, const QString &text)
{
    message({caption, text, MessageIcon::Error, MessageButtons::Ok});
}

bool DialogService::question(const QString &caption, const QString &text, MessageIcon icon)
{
    return message({caption, text, icon, MessageButtons::YesNo}) == MessageAnswer::Yes;
}

int DialogService::exec(QDialog &form)
{
    InputLock::release();
    KeyboardReturn keyboard(form.parentWidget());
    // Every form grows with a screen larger than the one it was drawn for and stays inside it.
    ajustaJanelaATela(form);
    return showForm(form);
}

MessageAnswer QtDialogService::showMessage(const MessageRequest &request)
{
    QMessageBox box;
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (request.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MessageButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    // The program carries no translation of Qt's own texts: the standard buttons are named in
    // Portuguese here, as the operator reads everything else.
    const std::pair<QMessageBox::StandardButton, const char *> nomes[] = {
        {QMessageBox::Yes, "&Sim"}, {QMessageBox::No, "&Não"}, {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Cancelar"}};
    for (const auto &[botao, nome] : nomes)
        if (QAbstractButton *b = box.button(botao))
            b->setText(QString::fromUtf8(nome));
    ajustaJanelaATela(box);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    switch (clicked) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    default:
        return request.buttons == MessageButtons::YesNo || request.buttons == MessageButtons::YesNoDefaultNo
                   ? MessageAnswer::No
               : request.buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                              : MessageAnswer::Ok;
    }
}

int QtDialogService::showForm(QDialog &form)
{
    return form.exec();
}

DialogService &dialogs()
{
    DialogService *service = currentService();
    return service ? *service : qtService();
}

DialogService *setDialogService(DialogService *service)
{
    DialogService *previous = currentService();
    currentService() = service;
    return previous;
}

} // namespace corvane::ui
