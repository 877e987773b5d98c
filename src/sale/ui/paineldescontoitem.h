// The item-discount panel of the sale screen (Ctrl+F5): the operator types the item number, then
// the discount as an amount ("Valor R$") or a percentage ("Valor %"; 0 switches between them),
// sees what will be done and confirms with "SIM". The panel's step is the text of its label.
#pragma once

#include "sale/ui/painelsobreposto.h"

namespace corvane::sale {

class PainelDescontoItem : public PainelCampoSimNao
{
    Q_OBJECT
public:
    explicit PainelDescontoItem(TfrmVenda &tela);

    // Ctrl+F5: asks the supervisor first when the terminal wants it, else opens the panel.
    void pede();
    // Opens the panel at the item-number step.
    void abre();

private:
    void confirmaCampo() override;
    void fecha();
    void simClick() override;
    void naoClick() override;
    double m_descontoConfirmar = 0; // the amount shown in the confirmation
};

} // namespace corvane::sale
