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

// What the companion order module is answered when the note was not issued: a note that could
// not be built, a failure in module mode (after its retry in contingency), or a failure with no
// module. Empty for a note issued.
QString TextoErroModulo(bool moduloAtivado, const ResultadoEnvio &r);

class EmissorNFCe : public EmissorDocumento
{
public:
    explicit EmissorNFCe(EnvioNFCe &envio, ::corvane::nfce::TFiscalNFe &fiscal) : m_envio(envio), m_fiscal(fiscal) {}

    std::optional<DocumentoEmitido> emite(const VendaFechamento &venda, QString *erro) override;
    QString imprime(const VendaFechamento &venda, const DocumentoEmitido &documento) override;
    // `antesDeEscrever` runs once the DANFE is rendered, right before it is shown or printed; a
    // reprint's DANFE says "REIMPRESSÃO" on each copy.
    QString imprimeMarcando(const VendaFechamento &venda, const DocumentoEmitido &documento,
                            const std::function<void()> &antesDeEscrever, bool reimpressao) override;
    bool registraNaEmissao() override { return m_envio.tomaAdiadas(); }
    void preparaPedidoModulo(bool imprime) override
    {
        imprimeCupomModulo = imprime;
        erroModulo.clear();
    }
    QString respostaModulo() const override { return erroModulo; }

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
    // TextoErroModulo of the last issue (empty when it was issued, or failed on a database or
    // file error rather than at the authority); the closing empties it before each attempt.
    QString erroModulo;
    // False: the companion order module's order asked for no printed DANFE (without the
    // preview nothing is printed or asked). The closing sets it for each sale.
    bool imprimeCupomModulo = true;

private:
    EnvioNFCe &m_envio;
    ::corvane::nfce::TFiscalNFe &m_fiscal;
    ResultadoEnvio m_ultimo;
    QString m_ultimoPDF;
};

} // namespace corvane::sale::nfce
