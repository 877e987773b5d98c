// The one database error of the program. Every statement that fails, whoever runs it (the data
// module, the sale's store, the printer layer's sequence), throws this type, so a caller's
// `catch (const std::exception &)` sees it too.
#pragma once

#include <QString>

#include <stdexcept>

namespace corvane::db {

// A database statement or transaction failed; the message carries the driver's text.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), texto(message)
    {
    }
    QString message() const { return texto; }

    const QString texto; // the message as the operator and the log read it
};

} // namespace corvane::db
