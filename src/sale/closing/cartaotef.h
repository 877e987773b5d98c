// The closing's card stage over the card-payment client (EasyTEF): one standard payment
// ("fcsPadrao", form "TEF", "{TipoTratamento=4}") per card, the receipts it made available,
// and the confirmation or undo of the attempt's cards by their fiscal-coupon number.
#pragma once

#include "devices/tef/clientetef.h"
#include "sale/closing/servicosfechamento.h"

#include <QDateTime>

#include <functional>

namespace corvane::sale {

class ClienteCartaoTEF : public ClienteCartao
{
public:
    // `sequencial`: the next fiscal-coupon number for the client (the main window's sequence);
    // `relogio`: the date and time passed with each call.
    ClienteCartaoTEF(tef::ClienteTEF *cliente, std::function<QString()> sequencial,
                     std::function<QDateTime()> relogio = {});

    QString novoSequencial() override { return m_sequencial(); }
    TransacaoCartao paga(const QString &sequencial, int indice, int quantidade, double valor) override;
    QList<QStringList> comprovantes() override { return m_cliente->cuponsDisponiveis(); }
    void confirma(const QString &sequencial, int quantidade) override;
    void desfaz(const QString &sequencial, int quantidade) override;

private:
    QDateTime agora() const { return m_relogio ? m_relogio() : QDateTime::currentDateTime(); }

    tef::ClienteTEF *m_cliente;
    std::function<QString()> m_sequencial;
    std::function<QDateTime()> m_relogio;
};

} // namespace corvane::sale
