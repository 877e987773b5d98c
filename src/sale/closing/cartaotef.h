// The closing's card stage over the card-payment client (EasyTEF): one standard payment
// ("fcsPadrao", form "TEF", "{TipoTratamento=4}") per card, the receipts it made available,
// and the confirmation or undo of the attempt's cards by their fiscal-coupon number.
//
// The closing's card loop (SequenciaFechamento) runs the cards of a sale one by one through
// `paga`, each card as the sale screen pays it: the date and time of the operation kept on the
// main window and here, and for an approved card the pending-transaction file written
// (EasyTEFCliSiTefi.ini, read back at the next start), the acquirer's discount and cash-back
// added to the main window's totals and the transaction's data (returns 133;134) kept in its
// list. Confirmation and undo end the card payment, clear the totals and delete the
// pending-transaction file when it names their cards.
#pragma once

#include "devices/tef/clientetef.h"
#include "sale/closing/servicosfechamento.h"

#include <QDateTime>

#include <functional>

namespace corvane::tef {
class ComprovanteTEFImpressao;
class TEFPrincipal;
class TelaTEF;
}

namespace corvane::sale {

class ClienteCartaoTEF : public ClienteCartao
{
public:
    // `sequencial`: the next fiscal-coupon number for the client (the main window's sequence).
    // Each call carries the program's date and time.
    ClienteCartaoTEF(tef::ClienteTEF *cliente, std::function<QString()> sequencial);
    // Over the main window's card side: its client, its sequence and its fields.
    explicit ClienteCartaoTEF(tef::TEFPrincipal &principal);

    QString novoSequencial() override { return m_sequencial(); }
    TransacaoCartao paga(const QString &sequencial, int indice, int quantidade, double valor) override;
    QList<QStringList> comprovantes() override { return m_cliente->cuponsDisponiveis(); }
    void confirma(const QString &sequencial, int quantidade) override;
    void desfaz(const QString &sequencial, int quantidade) override;

    // The sale screen's date and time of the current card operation.
    QDate data;
    QTime hora;

private:
    void encerra();

    tef::ClienteTEF *m_cliente;
    tef::TEFPrincipal *m_principal = nullptr;
    std::function<QString()> m_sequencial;
};

// Whether the card transactions of `sequencial` belong to a sale already stored whose
// confirmation the closing record still holds: the card named by the pending-transaction file
// at start-up is then confirmed, not undone.
bool cartaoDeVendaGravada(GravacaoVenda &gravacao, const QString &sequencial);

// Prints the card receipts of the closing through the TEF receipt report (one job each),
// telling the operator on the message line; the other printer steps go to `base`.
class ImpressoraComprovanteTEF : public ImpressoraFechamento
{
public:
    ImpressoraComprovanteTEF(ImpressoraFechamento *base, tef::ComprovanteTEFImpressao *comprovante,
                             tef::TelaTEF *tela);

    void preparaVenda(const VendaFechamento &venda, double totalCrediario) override
    {
        m_base->preparaVenda(venda, totalCrediario);
    }
    QString ImprimeTotais(const QString &tipo, const QString &unidade, double valor) override
    {
        return m_base->ImprimeTotais(tipo, unidade, valor);
    }
    QString ImprimeFormaPagamento(const QString &forma, double valor) override
    {
        return m_base->ImprimeFormaPagamento(forma, valor);
    }
    QString ImprimeFechamento(const QString &mensagem, double pago, double troco) override
    {
        return m_base->ImprimeFechamento(mensagem, pago, troco);
    }
    QString ImprimeCentralizado(const QString &texto) override { return m_base->ImprimeCentralizado(texto); }
    QString ImprimeTexto(const QStringList &linhas) override { return m_base->ImprimeTexto(linhas); }
    QString AvancaPapel() override { return m_base->AvancaPapel(); }
    bool imprime() const override { return m_base->imprime(); }
    QString ImprimeComprovanteTEF(const QStringList &linhas) override;

private:
    ImpressoraFechamento *m_base;
    tef::ComprovanteTEFImpressao *m_comprovante;
    tef::TelaTEF *m_tela;
};

} // namespace corvane::sale
