// What the emission component and its notes call of an attached DANFE printer. The DANFE report
// implements it; the component never owns it. A null note asks for every note of the list.
#pragma once

#include "nfce/model/enums/conversao.h"

#include <QString>

namespace corvane::nfce {

class TNFe;

class IDANFeNFe
{
public:
    virtual ~IDANFeNFe() = default;

    virtual TTipoImpressao TipoDANFE() const = 0;
    virtual QString PathPDF() const = 0;
    virtual void ImprimirDANFE(TNFe *NFe) = 0;
    virtual void ImprimirDANFECancelado(TNFe *NFe) = 0;
    virtual void ImprimirDANFEResumido(TNFe *NFe) = 0;
    virtual void ImprimirDANFEPDF(TNFe *NFe) = 0;
    virtual void ImprimirDANFEResumidoPDF(TNFe *NFe) = 0;
    virtual void ImprimirEVENTO(TNFe *NFe) = 0;
    virtual void ImprimirEVENTOPDF(TNFe *NFe) = 0;
    virtual void ImprimirINUTILIZACAO(TNFe *NFe) = 0;
    virtual void ImprimirINUTILIZACAOPDF(TNFe *NFe) = 0;
};

} // namespace corvane::nfce
