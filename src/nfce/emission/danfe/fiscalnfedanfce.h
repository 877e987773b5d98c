// The DANFE NFC-e printer: TFiscalNFeDANFCEClass holds the receipt's own settings (items,
// consumer copy, change, payment lines), TFiscalNFeDANFCEFR prints through the report driver.
#pragma once

#include "nfce/emission/danfe/fiscaldfereport.h"
#include "nfce/emission/danfe/fiscalnfefr.h"

namespace corvane::nfce {

// The values are single bits, combined with '|' in DescricaoPagamentos and tested with '&'.
enum TDescricaoPagamento { icaTipo = 1, icaBandeira = 2, icaAutorizacao = 4 };

class TFiscalNFeDANFCEClass : public TFiscalDFeDANFeReport
{
public:
    int LarguraBobina = 302;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeItens = true;
    bool ImprimeQRCodeLateral = false;
    bool ImprimeLogoLateral = false;
    int EspacoFinal = 38;
    // By default the type and brand are shown but not the authorization.
    int DescricaoPagamentos = icaTipo | icaBandeira;
    // At most one of the two layouts is on; both may be off.
    bool ImprimeEmUmaLinha() const { return m_umaLinha; }
    void SetImprimeEmUmaLinha(bool value);
    bool ImprimeEmDuasLinhas() const { return m_duasLinhas; }
    void SetImprimeEmDuasLinhas(bool value);

    bool ViaConsumidor = false;
    // The copy printed again after a stop that may have printed it already: it says "REIMPRESSÃO"
    // (Parametros.Reimpressao, empty otherwise).
    bool Reimpressao = false;
    Decimal4 vTroco;

    virtual QString ManterDescricaoPagamentos(const TpagCollectionItem &aPagto) const;
    QString NomeClasse() const override { return QStringLiteral("TFiscalNFeDANFCEClass"); }

private:
    bool m_umaLinha = false;
    bool m_duasLinhas = false;
};

// Delegates each print operation to the driver; ImprimirDANFECancelado is not overridden, so the
// base sets Cancelada and calls the overridden ImprimirDANFE.
class TFiscalNFeDANFCEFR : public TFiscalNFeDANFCEClass
{
public:
    TFiscalNFeDANFCEFR();
    ~TFiscalNFeDANFCEFR() override;

    // The reference stays valid as long as this report lives.
    TFiscalNFeFRClass &Driver() { return *m_driver; }

    // The template file names are kept in the driver, not in this report.
    QString FastFile() const { return m_driver->FastFile; }
    void SetFastFile(const QString &value) { m_driver->FastFile = value; }
    QString FastFileEvento() const { return m_driver->FastFileEvento; }
    void SetFastFileEvento(const QString &value) { m_driver->FastFileEvento = value; }
    QString FastFileInutilizacao() const { return m_driver->FastFileInutilizacao; }
    void SetFastFileInutilizacao(const QString &value) { m_driver->FastFileInutilizacao = value; }

    const report::PreparedReport *PreparedReport() { return m_driver->GetPreparedReport(); }
    const report::PreparedReport *PreparedReportEvento() { return m_driver->GetPreparedReportEvento(); }
    const report::PreparedReport *PreparedReportInutilizacao()
    {
        return m_driver->GetPreparedReportInutilizacao();
    }

    void ImprimirDANFE(TNFe *NFE) override;
    void ImprimirDANFEResumido(TNFe *NFE) override;
    void ImprimirDANFEPDF(TNFe *NFE) override;
    void ImprimirEVENTO(TNFe *NFE) override;
    void ImprimirEVENTOPDF(TNFe *NFE) override;
    void ImprimirINUTILIZACAO(TNFe *NFE) override;
    void ImprimirINUTILIZACAOPDF(TNFe *NFE) override;
    QString NomeClasse() const override { return QStringLiteral("TFiscalNFeDANFCEFR"); }

private:
    // Created in the constructor and never reset, so every forwarding call can dereference it.
    std::unique_ptr<TFiscalNFeFRClass> m_driver;
};

} // namespace corvane::nfce
