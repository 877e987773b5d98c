// The item-cancellation panel of the sale screen (F5): the operator types the item number,
// sees the item, confirms with "SIM" (behind a supervisor password when the terminal asks for
// one) and the session cancels it.
#pragma once

#include "sale/ui/painelsobreposto.h"

namespace corvane::sale {

class PainelCancelarItem : public PainelCampoSimNao
{
    Q_OBJECT
public:
    explicit PainelCancelarItem(TfrmVenda &tela);

    // F5: opens the panel at the item-number step (when the sale allows a cancellation).
    void abre();
    // Cancels the item confirmed in the panel (after the supervisor's password, when asked).
    void cancelaConfirmado();

private:
    void confirmaCampo() override; // the item number
    void fecha();
    void simClick() override;
    void naoClick() override;
    QString m_item; // the number confirmed in the panel
};

} // namespace corvane::sale
