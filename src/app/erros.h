// The exceptions of the application frame. Windows catch them near the operator's action
// (or the start-up and the application's event dispatch catch them last), log and tell.
#pragma once

#include <QString>

#include <stdexcept>

namespace corvane::app {

// A database statement failed; the message carries the driver's text.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The operation stops without a further message: the operator has already been told.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

} // namespace corvane::app
