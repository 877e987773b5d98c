// The item-discount panel of the sale screen (Ctrl+F5): the operator types the item number, then
// the discount as an amount ("Valor R$") or a percentage ("Valor %"; 0 switches between them),
// sees what will be done and confirms with "SIM". The panel's step is the text of its label.
#pragma once

#include "sale/ui/painelsobreposto.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::sale {

class PainelDescontoItem : public PainelSobreposto
{
    Q_OBJECT
public:
    explicit PainelDescontoItem(TfrmVenda &tela);

    QLabel *rotulo() const { return m_lb; }
    QLineEdit *campo() const { return m_ed; }
    QWidget *botoes() const { return m_botoes; }
    QPushButton *sim() const { return m_sim; }
    QPushButton *nao() const { return m_nao; }

    // Ctrl+F5: asks the supervisor first when the terminal wants it, else opens the panel.
    void pede();
    // Opens the panel at the item-number step.
    void abre();

protected:
    bool tecla(QWidget *alvo, QKeyEvent *tecla) override;

private:
    void confirma();
    void fecha();
    void simClick();
    void naoClick();

    QLabel *m_lb = nullptr;
    QLineEdit *m_ed = nullptr;
    QWidget *m_botoes = nullptr;
    QPushButton *m_sim = nullptr;
    QPushButton *m_nao = nullptr;
    double m_descontoConfirmar = 0; // the amount shown in the confirmation
};

} // namespace corvane::sale
