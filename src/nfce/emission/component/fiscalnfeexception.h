// EFiscalNFeException: the failures of the note list and its notes (a kind of the component's
// EFiscalDFeException, so a caller that catches the latter sees both).
#pragma once

#include "nfce/model/exceptions.h"

namespace corvane::nfce {

class EFiscalNFeException : public EFiscalDFeException
{
public:
    using EFiscalDFeException::EFiscalDFeException;
};

} // namespace corvane::nfce
