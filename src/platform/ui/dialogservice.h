// The one road every message box, question, input box and modal form of the program takes.
//
// Windows never call QMessageBox::exec() or QDialog::exec() themselves: they ask the current
// dialog service. The program installs the Qt service (real modal windows); tests install the
// scripted service (scripteddialogservice.h), which answers from a script and records every
// call, so no test ever blocks on a modal loop.
//
// Every call first releases the application-wide input lock (inputlock.h), so that whatever
// the program was doing, the operator can always answer a dialog. When the dialog closed, the
// window that had the keyboard before is activated again with its focus field, so the next
// key reaches it even where no window manager does that.
#pragma once

#include <QString>

class QDialog;

namespace corvane::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };

// The buttons of a plain message box, and the answer: which button closed it. A Yes/No box
// presses Yes on Enter; YesNoDefaultNo presses No (for a question whose Yes the operator must
// choose on purpose).
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoDefaultNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest
{
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    // A plain message box. Escape or closing the box answers Cancel/No (Ok for an Ok box).
    MessageAnswer message(const MessageRequest &request);
    // Shorthands for the usual boxes.
    void information(const QString &caption, const QString &text);
    void error(const QString &caption, const QString &text);
    bool question(const QString &caption, const QString &text, MessageIcon icon = MessageIcon::Question);

    // Shows a modal form and answers its result code (QDialog::Accepted, Rejected or the
    // value given to done()). The form is not deleted here: the caller owns it.
    int exec(QDialog &form);

protected:
    virtual MessageAnswer showMessage(const MessageRequest &request) = 0;
    virtual int showForm(QDialog &form) = 0;
};

// The program's service: real modal windows.
class QtDialogService : public DialogService
{
protected:
    MessageAnswer showMessage(const MessageRequest &request) override;
    int showForm(QDialog &form) override;
};

// The current service; the Qt service until another one is installed.
DialogService &dialogs();

// Installs `service` (not owned) as the current one; nullptr restores the Qt service.
// Answers the service that was current before.
DialogService *setDialogService(DialogService *service);

} // namespace corvane::ui
