// The item-cancellation panel of the sale screen (F5): the operator types the item number,
// sees the item, confirms with "SIM" (behind a supervisor password when the terminal asks for
// one) and the session cancels it.
#pragma once

#include "sale/ui/painelsobreposto.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::sale {

class PainelCancelarItem : public PainelSobreposto
{
    Q_OBJECT
public:
    explicit PainelCancelarItem(TfrmVenda &tela);

    QLabel *rotulo() const { return m_lb; }
    QLineEdit *campo() const { return m_ed; }
    QWidget *botoes() const { return m_botoes; }
    QPushButton *sim() const { return m_sim; }
    QPushButton *nao() const { return m_nao; }

    // F5: opens the panel at the item-number step (when the sale allows a cancellation).
    void abre();
    // Cancels the item confirmed in the panel (after the supervisor's password, when asked).
    void cancelaConfirmado();

protected:
    bool tecla(QWidget *alvo, QKeyEvent *tecla) override;

private:
    void confirmaNumero();
    void fecha();
    void simClick();
    void naoClick();

    QLabel *m_lb = nullptr;
    QLineEdit *m_ed = nullptr;
    QWidget *m_botoes = nullptr;
    QPushButton *m_sim = nullptr;
    QPushButton *m_nao = nullptr;
    QString m_item; // the number confirmed in the panel
};

} // namespace corvane::sale
