// The two bases of every DANFE printer.
//
// TFiscalDFeReport holds what any fiscal-document report needs (printer, copies, preview, the
// PDF folder, logo, credits, margins and the decimal places of quantities and unit prices);
// TFiscalDFeDANFeReport adds the link to the emission component, the print operations (each
// concrete printer overrides those it offers) and the text rules (Manter...) that turn a note's
// fields into printed texts.
#pragma once

#include "nfce/emission/component/fiscalnfeexception.h"
#include "nfce/emission/component/idanfenfe.h"
#include "core/decimal4.h"
#include "nfce/model/enums/conversao.h"

#include <QString>

#include <memory>

namespace corvane::report {
struct Picture;
}

namespace corvane::nfce {

using core::Decimal4;

class TFiscalDFe;
class TFiscalNFe;
class TNFe;
class TpagCollectionItem;

// Raised by the DANFE printers' own checks (template path, missing component or event).
class EFiscalNFeDANFEFR : public EFiscalNFeException
{
public:
    using EFiscalNFeException::EFiscalNFeException;
};

class TCasasDecimais
{
public:
    TDetFormato Formato = tdetInteger;
    int qCom() const { return m_qCom; }
    void SetqCom(int value) { m_qCom = qBound(0, value, 4); }
    int vUnCom() const { return m_vUnCom; }
    void SetvUnCom(int value) { m_vUnCom = qBound(0, value, 10); }
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");

private:
    int m_qCom = 2;
    int m_vUnCom = 2;
};

// The default credit line of `Sistema`.
inline const QString &CreditoPadrao()
{
    static const QString texto = QStringLiteral("Corvane PDV - Corvanetek");
    return texto;
}

class TFiscalDFeReport
{
public:
    TFiscalDFeReport();
    virtual ~TFiscalDFeReport();

    QString Impressora;
    int NumCopias() const { return m_numCopias; }
    void SetNumCopias(int value); // a negative value is ignored
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    bool UsaSeparadorPathPDF = false;
    QString Logo;
    QString Sistema = CreditoPadrao();
    QString Usuario, Fax, Site, Email;
    double MargemInferior = 8, MargemSuperior = 8, MargemEsquerda = 6, MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    TCasasDecimais &CasasDecimais() { return m_casas; }
    const TCasasDecimais &CasasDecimais() const { return m_casas; }

    QString NomeDocumento() const { return m_nomeDocumento; }
    void SetNomeDocumento(const QString &value);
    // The PDF folder as read (see the .cpp); GetPathPDFArmazenado gives the stored text.
    QString GetPathPDF() const;
    QString GetPathPDFArmazenado() const { return m_pathPDF; }
    void SetPathPDF(const QString &value);
    QString ArquivoPDF() const { return m_arquivoPDF; }

    virtual QString CompletarPathPDF(const QString &pasta) const { return pasta; }
    virtual QString FormatarQuantidade(double dValor, bool dForcarDecimais = true) const;
    virtual QString FormatarValorUnitario(double dValor) const;

protected:
    QString m_arquivoPDF;

private:
    int m_numCopias = 1;
    QString m_nomeDocumento;
    QString m_pathPDF;
    TCasasDecimais m_casas;
};

// Number mask built from a count of decimals: "0" below 1, else ",0." and that many zeros.
QString MascaraDeCasas(int casas);
// A value by a mask of that kind (comma for decimals, dot between thousands); an empty mask is
// ",0.00".
QString FormatarMascara(double valor, const QString &mascara);

class TFiscalDFeDANFeReport : public TFiscalDFeReport, public IDANFeNFe
{
public:
    TFiscalDFeDANFeReport();
    ~TFiscalDFeDANFeReport() override;

    // The emission component. Assigning one of another kind raises and keeps the old link.
    TFiscalNFe *FiscalNFe() const { return m_fiscalNFe; }
    void SetFiscalNFe(TFiscalDFe *componente);
    // Called by whoever removes the component while it is linked.
    void ComponenteRemovido() { m_fiscalNFe = nullptr; }

    TTipoImpressao TipoDANFE() const override { return m_tipoDANFE; }
    virtual void SetTipoDANFE(TTipoImpressao value) { m_tipoDANFE = value; }
    QString PathPDF() const override { return GetPathPDF(); }

    bool QuebraLinhaEmDetalhamentos = true;
    bool ImprimeTotalLiquido = true;
    enum TTributos { trbNenhum, trbNormal, trbSeparadamente } ImprimeTributos = trbNormal;
    bool ExibeTotalTributosItem = false;
    enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente } ExibeInforAdicProduto = infDescricao;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;

    QString Protocolo;
    bool Cancelada = false;
    Decimal4 vTribFed, vTribEst, vTribMun;
    QString FonteTributos;
    QString ChaveTributos;

    void ImprimirDANFE(TNFe *ANFe) override;
    void ImprimirDANFECancelado(TNFe *ANFe) override;
    void ImprimirDANFEResumido(TNFe *ANFe) override;
    void ImprimirDANFEPDF(TNFe *ANFe) override;
    void ImprimirDANFEResumidoPDF(TNFe *ANFe) override;
    void ImprimirEVENTO(TNFe *ANFe) override;
    void ImprimirEVENTOPDF(TNFe *ANFe) override;
    void ImprimirINUTILIZACAO(TNFe *ANFe) override;
    void ImprimirINUTILIZACAOPDF(TNFe *ANFe) override;

    QString CompletarPathPDF(const QString &pasta) const override;

    virtual QString SeparadorDetalhamentos() const;
    virtual QString ManterCodigo(const QString &scEAN, const QString &scProd) const;
    virtual QString ManterNomeImpresso(const QString &sXNome, const QString &sXFant) const;
    virtual QString ManterUnidades(const QString &sUCom, const QString &sUTrib) const;
    virtual QString ManterQuantidades(double dQCom, double dQTrib) const;
    virtual QString ManterValoresUnitarios(double dVCom, double dVTrib) const;
    virtual QString ManterInfAdFisco(const TNFe &ANFe) const;
    virtual QString TrataDocumento(const QString &sCNPJCPF) const;
    virtual QString ManterinfAdProd(const TNFe &aNFE, int inItem) const;
    virtual QString ManterInfCompl(const TNFe &ANFe) const;
    virtual QString ManterInfContr(const TNFe &ANFe) const;
    virtual QString ManterObsFisco(const TNFe &ANFe) const;
    virtual QString ManterProcreferenciado(const TNFe &ANFe) const;
    virtual QString ManterVprod(double dVProd, double dvDesc) const;
    virtual QString ManterCst(TCRT dCRT, TCSOSNIcms dCSOSN, TCSTIcms dCST) const;
    virtual QString ManterdvTotTrib(double dvTotTrib) const;
    QString ManterXProd(const TNFe &aNFE, int inItem) const;

    // The class name that the not-implemented error names.
    virtual QString NomeClasse() const { return QStringLiteral("TFiscalDFeDANFeReport"); }

protected:
    [[noreturn]] void NaoImplementado(const QString &operacao) const;

private:
    TFiscalNFe *m_fiscalNFe = nullptr;
    TTipoImpressao m_tipoDANFE = tiRetrato;
};

// Draws the QR code of `texto` (UTF-8) into the picture: one pixel per module, quiet zone of
// one module, dark modules black and the rest white. The picture remembers the text, so a
// receipt printer may draw the code itself.
void DesenharQRCode(const QString &texto, report::Picture &picture);

} // namespace corvane::nfce
