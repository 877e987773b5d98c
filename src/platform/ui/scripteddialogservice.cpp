/*
 * Answers message boxes and forms from queues filled beforehand and appends each request, with
 * what it answered, to m_calls, which messageTexts and formClasses filter by kind. The constructor
 * swaps itself in as the current dialog service and keeps the one it replaced. The destructor puts
 * that one back, so nested instances must be destroyed in the reverse order of their creation.
 */
#include "platform/ui/scripteddialogservice.h"

#include <QDialog>

namespace corvane::ui {

ScriptedDialogService::ScriptedDialogService()
{
    m_previous = setDialogService(this);
}

ScriptedDialogService::~ScriptedDialogService()
{
    setDialogService(m_previous);
}

QStringList ScriptedDialogService::messageTexts() const
{
    QStringList texts;
    for (const Call &call : m_calls) {
        if (call.kind == Call::Message)
            texts << call.text;
    }
    return texts;
}

QStringList ScriptedDialogService::formClasses() const
{
    QStringList classes;
    for (const Call &call : m_calls) {
        if (call.kind == Call::Form)
            classes << call.formClass;
    }
    return classes;
}

MessageAnswer ScriptedDialogService::showMessage(const MessageRequest &request)
{
    MessageAnswer answer;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    } else {
        // With no queued answer: YesNo and YesNoDefaultNo give No, OkCancel gives Cancel, and any
        // other button set gives Ok.
        answer = request.buttons == MessageButtons::YesNo || request.buttons == MessageButtons::YesNoDefaultNo
                     ? MessageAnswer::No
                 : request.buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                               : MessageAnswer::Ok;
    }
    Call call;
    call.kind = Call::Message;
    call.caption = request.caption;
    call.text = request.text;
    call.icon = request.icon;
    call.buttons = request.buttons;
    call.result = int(answer);
    m_calls.append(call);
    return answer;
}

int ScriptedDialogService::showForm(QDialog &form)
{
    Call call;
    call.kind = Call::Form;
    call.caption = form.windowTitle();
    call.formName = form.objectName();
    call.formClass = QString::fromLatin1(form.metaObject()->className());
    FormHandler handler;
    if (!m_forms.empty()) {
        // Queued handlers are used once each, first in first out.
        handler = std::move(m_forms.front());
        m_forms.pop_front();
    } else {
        handler = m_defaultForm;
    }
    // An empty handler (none queued and no default set) answers QDialog::Rejected. The form never
    // enters its own loop, so its code runs only through what the handler does to it.
    const int result = handler ? handler(form) : int(QDialog::Rejected);
    call.result = result;
    m_calls.append(call);
    return result;
}

} // namespace corvane::ui
