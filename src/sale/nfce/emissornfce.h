// The closing's document stage for the NFC-e: the sale as the closing holds it becomes the note's
// plain data, Envia_NFCe issues it (online or in contingency) and the DANFE is printed from the
// note issued.
#pragma once

#include "nfce/emission/danfe/impressaovenda.h"
#include "sale/closing/servicosfechamento.h"
#include "sale/nfce/envianfce.h"

#include <functional>

namespace corvane::sale::nfce {

// The note's view of a closing sale: active items, the discounts each counted once (item
// discounts on their items, the promotion and the closing panel's discount spread), the used
// payment slots, the change and the consumer.
VendaNota vendaDaNota(const VendaFechamento &venda);

class EmissorNFCe : public EmissorDocumento
{
public:
    explicit EmissorNFCe(EnvioNFCe &envio, ::corvane::nfce::TFiscalNFe &fiscal) : m_envio(envio), m_fiscal(fiscal) {}

    std::optional<DocumentoEmitido> emite(const VendaFechamento &venda, QString *erro) override;
    QString imprime(const VendaFechamento &venda, const DocumentoEmitido &documento) override;

    // The last answer (rejection code, whether the build failed or contingency was refused).
    const ResultadoEnvio &ultimo() const { return m_ultimo; }
    // Runs before each issue (the program copies the terminal's NFC-e parameters into the
    // component there).
    std::function<void()> antesDeEmitir;
    // The terminal's DANFE settings for the sale's print (template, printer, copies, preview or
    // question, PDF folder); the change comes from the sale. Unset: one copy on the default port.
    std::function<::corvane::nfce::ImpressaoDANFEVenda()> impressaoDANFE;
    // The PDF written by the last print (empty when none was asked for).
    const QString &ultimoPDF() const { return m_ultimoPDF; }

private:
    EnvioNFCe &m_envio;
    ::corvane::nfce::TFiscalNFe &m_fiscal;
    ResultadoEnvio m_ultimo;
    QString m_ultimoPDF;
};

} // namespace corvane::sale::nfce
