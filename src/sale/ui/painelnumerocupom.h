// The sale screen's coupon-number panel: the reprint of a stored NFC-e (Ctrl+Shift+P, no coupon
// open), the exchange of goods (Ctrl+Shift+T, no coupon open: the coupon typed is cancelled and
// its items offered again) and the number the open coupon is stored under (Ctrl+Q, and the
// opening when SOLICITA_ID_CUPOM is 0). Each command writes its message on the message line; the
// panel keeps which one opened it, since the opening goes on writing there under the panel.
#pragma once

#include "sale/ui/painelsobreposto.h"

class QLineEdit;

namespace corvane::sale {

class PainelNumeroCupom : public PainelSobreposto
{
    Q_OBJECT
public:
    explicit PainelNumeroCupom(TfrmVenda &tela);

    QLineEdit *campo() const { return m_ed; }

    // Ctrl+Shift+P: the reprint, refused while a coupon is open.
    void reimprimir();
    // Ctrl+Q: the open coupon's number, refused while none is open.
    void alterarNumero();
    // Ctrl+Shift+T: the coupon whose goods are exchanged, refused while a coupon is open.
    void trocaMercadoria();

protected:
    bool tecla(QWidget *alvo, QKeyEvent *tecla) override;

private:
    void abre(const QString &mensagem);
    void fecha();

    QLineEdit *m_ed = nullptr;
    // The message of the command that opened the panel: the message line may have changed
    // since (the opening goes on registering its first item under the panel).
    QString m_acao;
};

} // namespace corvane::sale
