// The operation that stops without a further message. Windows catch it near the operator's
// action (or the start-up and the application's event dispatch catch it last); database
// failures are the program's one database error (platform/database/erro.h).
#pragma once

#include "platform/database/erro.h"

#include <stdexcept>

namespace corvane::ui {

// The operation stops without a further message: the operator has already been told.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

} // namespace corvane::ui
