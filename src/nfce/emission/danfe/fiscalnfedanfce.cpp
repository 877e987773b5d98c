/*
 * Keeps the one-line and two-line item layouts from both being on at once and builds a payment's
 * description from the DescricaoPagamentos flags. It also forwards each print operation of the
 * driver-backed printer to its driver, copying the exported file name into ArquivoPDF after every
 * PDF export.
 */
#include "nfce/emission/danfe/fiscalnfedanfce.h"

#include "nfce/model/nfe/nfe.h"

namespace corvane::nfce {

void TFiscalNFeDANFCEClass::SetImprimeEmUmaLinha(bool value)
{
    m_umaLinha = value;
    // Turning one layout on turns the other off; turning one off leaves the other as it is.
    if (value)
        m_duasLinhas = false;
}

void TFiscalNFeDANFCEClass::SetImprimeEmDuasLinhas(bool value)
{
    m_duasLinhas = value;
    if (value)
        m_umaLinha = false;
}

QString TFiscalNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem &aPagto) const
{
    QString bandeira;
    QString autorizacao;
    // The brand and authorization are filled only for integrated credit or debit card payments;
    // otherwise the brand flag still adds a lone space.
    if ((aPagto.tPag == fpCartaoCredito || aPagto.tPag == fpCartaoDebito) && aPagto.tpIntegra == tiPagIntegrado) {
        bandeira = TBandToDescStr(aPagto.tBand);
        autorizacao = QStringLiteral("- Aut: ") + aPagto.cAut;
    }
    QString r;
    // With the default flags, tipo and bandeira, a cash payment gives its type followed by two
    // spaces.
    if (DescricaoPagamentos & icaTipo)
        r += TPagToDescStr(aPagto.tPag) + u' ';
    if (DescricaoPagamentos & icaBandeira)
        r += bandeira + u' ';
    if (DescricaoPagamentos & icaAutorizacao)
        r += autorizacao;
    return r;
}

// The driver gets this report and lives exactly as long as it does.
TFiscalNFeDANFCEFR::TFiscalNFeDANFCEFR() : m_driver(std::make_unique<TFiscalNFeFRClass>(this)) {}

TFiscalNFeDANFCEFR::~TFiscalNFeDANFCEFR() = default;

void TFiscalNFeDANFCEFR::ImprimirDANFE(TNFe *NFE) { m_driver->ImprimirDANFE(NFE); }
void TFiscalNFeDANFCEFR::ImprimirDANFEResumido(TNFe *NFE) { m_driver->ImprimirDANFEResumido(NFE); }

void TFiscalNFeDANFCEFR::ImprimirDANFEPDF(TNFe *NFE)
{
    m_driver->ImprimirDANFEPDF(NFE);
    // The exported file name is copied so that ArquivoPDF reports it.
    m_arquivoPDF = m_driver->ArquivoExportado();
}

void TFiscalNFeDANFCEFR::ImprimirEVENTO(TNFe *NFE) { m_driver->ImprimirEVENTO(NFE); }

void TFiscalNFeDANFCEFR::ImprimirEVENTOPDF(TNFe *NFE)
{
    m_driver->ImprimirEVENTOPDF(NFE);
    m_arquivoPDF = m_driver->ArquivoExportado();
}

void TFiscalNFeDANFCEFR::ImprimirINUTILIZACAO(TNFe *NFE) { m_driver->ImprimirINUTILIZACAO(NFE); }

void TFiscalNFeDANFCEFR::ImprimirINUTILIZACAOPDF(TNFe *NFE)
{
    m_driver->ImprimirINUTILIZACAOPDF(NFE);
    m_arquivoPDF = m_driver->ArquivoExportado();
}

} // namespace corvane::nfce
