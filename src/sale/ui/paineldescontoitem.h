// The item-discount panel of the sale screen (Ctrl+F5): the operator types the item number, then
// the discount as an amount ("Valor R$") or a percentage ("Valor %"; 0 switches between them),
// sees what will be done and confirms with "SIM". The label shows the step, and at the
// confirmation the amount confirmed after it.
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
    // The step and the label that shows it (followed by `detalhe`).
    void mostraPasso(const QString &passo, const QString &detalhe = {});
    void simClick() override;
    void naoClick() override;
    double m_descontoConfirmar = 0; // the amount shown in the confirmation
    QString m_passo;
};

} // namespace corvane::sale
