// A dialog service that answers from a script and records every call, for tests and for
// runs with no operator. Constructing it installs it as the current service; destroying it
// puts the previous one back. Nothing it does ever enters a modal loop.
//
// Message boxes take the next queued answer, or the default answer for their buttons
// (Ok, Cancel for Ok/Cancel, No for Yes/No). Forms are handed to the next queued handler,
// which may fill in the form's controls, send it keys and answer a result code; with no
// handler queued the default handler runs (by default the form is rejected).
#pragma once

#include "platform/ui/dialogservice.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

namespace corvane::ui {

class ScriptedDialogService : public DialogService
{
public:
    struct Call
    {
        enum Kind { Message, Form };
        Kind kind = Message;
        QString caption;        // message caption or form window title
        QString text;           // message text
        MessageIcon icon = MessageIcon::None;
        MessageButtons buttons = MessageButtons::Ok;
        QString formName;       // the form's objectName
        QString formClass;      // the form's class name
        int result = 0;         // what the call answered (MessageAnswer as int, or the form's code)
    };

    using FormHandler = std::function<int(QDialog &)>;

    ScriptedDialogService();
    ~ScriptedDialogService() override;
    ScriptedDialogService(const ScriptedDialogService &) = delete;
    ScriptedDialogService &operator=(const ScriptedDialogService &) = delete;

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    void queueForm(FormHandler handler) { m_forms.push_back(std::move(handler)); }
    // Handler used for forms when none is queued; by default the form is rejected.
    void setDefaultFormHandler(FormHandler handler) { m_defaultForm = std::move(handler); }

    const QList<Call> &calls() const { return m_calls; }
    // The texts of the message boxes shown, in order.
    QStringList messageTexts() const;
    // The class names of the forms shown, in order.
    QStringList formClasses() const;
    void clear() { m_calls.clear(); }

protected:
    MessageAnswer showMessage(const MessageRequest &request) override;
    int showForm(QDialog &form) override;

private:
    DialogService *m_previous = nullptr;
    std::deque<MessageAnswer> m_answers;
    std::deque<FormHandler> m_forms;
    FormHandler m_defaultForm;
    QList<Call> m_calls;
};

} // namespace corvane::ui
