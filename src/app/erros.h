// The exceptions of the application frame. Windows catch them near the operator's action
// (or the start-up and the application's event dispatch catch them last), log and tell.
#pragma once

#include "platform/database/erro.h"

#include <QString>

#include <stdexcept>

namespace corvane::app {

// A database statement failed: the program's one database error (platform/database/erro.h).
using DatabaseError = db::DatabaseError;

// The operation stops without a further message: the operator has already been told.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

} // namespace corvane::app
