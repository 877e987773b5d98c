// The report engine's one error type: a template that does not parse, a binding to a field
// that does not exist, a file that cannot be written. Callers show what() to the operator.
#pragma once

#include <QString>

#include <stdexcept>

namespace corvane::report {

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace corvane::report
