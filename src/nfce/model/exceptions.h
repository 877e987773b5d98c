// Errors raised by the few NFC-e model routines that do raise (most report through their result or
// the tag writer's alert list instead).
#pragma once

#include <QString>

#include <stdexcept>

namespace corvane::nfce {

// A fiscal-document error whose text is meant for the operator or the log.
class EFiscalDFeException : public std::runtime_error
{
public:
    explicit EFiscalDFeException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace corvane::nfce
