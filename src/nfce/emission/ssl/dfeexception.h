// Failures of the security facade are the model's EFiscalDFeException, carrying the
// operator's message; EFiscalDFeExceptionNoPrivateKey tells a caller that the certificate
// was found but its private key may not be exported.
#pragma once

#include "nfce/model/exceptions.h"

namespace corvane::nfce {

class EFiscalDFeExceptionNoPrivateKey : public EFiscalDFeException
{
public:
    using EFiscalDFeException::EFiscalDFeException;
};

} // namespace corvane::nfce
