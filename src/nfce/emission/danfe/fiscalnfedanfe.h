// The DANFE NF-e printer (model 55): the NF-e settings and text rules, printing through the same
// report driver as the NFC-e printer. No path of the till prints an A4 DANFE; the data sets use
// these rules whenever this printer is the driver's owner.
#pragma once

#include "nfce/emission/danfe/fiscaldfereport.h"
#include "nfce/emission/danfe/fiscalnfefr.h"
#include "nfce/model/enums/itens.h"

namespace corvane::nfce {

// Bit positions for DetVeiculos. ManterVeiculos prints table row m for bit m, so these members and
// that table must stay in the same order.
enum TDetVeiculo {
    dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb,
    dv_nMotor, dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN,
    dv_condVeic, dv_cMod, dv_cCorDENATRAN, dv_lota, dv_tpRest
};
// Bit positions for DetMedicamentos; 0x1F sets all five.
enum TDetMedicamento { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
// Bit positions for DetCombustiveis; 0xFF sets all eight.
enum TDetCombustivel { dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE };
// Bit positions for DetRastros; 0x1F sets all five.
enum TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };

// A set of enumeration members as bits.
template <typename E>
constexpr unsigned Membro(E e) { return 1u << unsigned(e); }

// The NF-e printer settings and the virtual Manter* methods that turn note data into DANFE text; a
// subclass can override any of them.
class TFiscalNFeDANFEClass : public TFiscalDFeDANFeReport
{
public:
    bool FormularioContinuo = false;
    TImprimirUnidQtdeValor ImprimeValor = iuComercial;
    // Makes ManterVDesc return the discount as a percentage of the gross value instead of its
    // amount.
    bool ImprimeDescPorPercentual = false;
    // Switches the vehicle, medicine, batch, weapon and fuel blocks in the item text on or off as
    // a group.
    bool ImprimeDetalhamentoEspecifico = true;
    TImprimeDescAcrescItem ImprimeDescAcrescItem = idaiSempre;
    TPosRecibo PosCanhoto = prCabecalho;
    TPosReciboLayout PosCanhotoLayout = prlPadrao;
    bool ExibeResumoCanhoto = true;
    QString TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    // Gates ManterDocreferenciados; when false, no referenced documents are printed.
    bool ExibeDadosDocReferenciados = true;
    // By default only chassis, colour name, serial, fuel, engine number and the model and
    // manufacture years are printed: mask 0x670A.
    unsigned DetVeiculos = Membro(dv_chassi) | Membro(dv_xCor) | Membro(dv_nSerie) | Membro(dv_tpComb)
                           | Membro(dv_nMotor) | Membro(dv_anoMod) | Membro(dv_anoFab);
    unsigned DetMedicamentos = 0x1F;
    unsigned DetArmamentos = 0xF;
    unsigned DetCombustiveis = 0xFF;
    unsigned DetRastros = 0x1F;
    // Set the mode before the custom percentage, since the setter for the percentage keeps it only
    // under ptPersonalizado.
    TPercentualTributos TributosPercentual() const { return m_tribPerc; }
    void SetTributosPercentual(TPercentualTributos value);
    double TributosPercentualPersonalizado() const { return m_tribPercPers; }
    void SetTributosPercentualPersonalizado(double value);
    bool ExpandirDadosAdicionaisAuto = false;

    virtual QString ManterVeiculos(const TNFe &aNFE, int inItem) const;
    virtual QString ManterMedicamentos(const TNFe &aNFE, int inItem) const;
    virtual QString ManterArma(const TNFe &aNFE, int inItem) const;
    virtual QString ManterCombustivel(const TNFe &aNFE, int inItem) const;
    virtual QString ManterRastro(const TNFe &aNFE, int inItem) const;
    virtual double ManterVDesc(double dvDesc, double dVUnCom, double dQCom) const;
    virtual QString ManterDocreferenciados(const TNFe &aNFE) const;
    virtual QString ManterContingencia(const TNFe &aNFE) const;
    virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const;
    virtual QString ManterValAprox(const TNFe &aNFE, int inItem) const;
    QString ManterinfAdProd(const TNFe &aNFE, int inItem) const override;

    bool ManterColunaDesconto(double Value) const;
    QString ManterProtocolo(const TNFe &aNFE) const;
    QString ManterSuframa(const TNFe &aNFE) const;
    QString ManterInformacoesDadosAdicionais(const TNFe &aNFE) const;
    QString NomeClasse() const override { return QStringLiteral("TFiscalNFeDANFEClass"); }

private:
    TPercentualTributos m_tribPerc = ptValorProdutos;
    // Nonzero only while m_tribPerc is ptPersonalizado; both setters keep this rule.
    double m_tribPercPers = 0;
};

// Printer that hands every print and PDF request to a report driver created in its constructor and
// owned for its whole life.
class TFiscalNFeDANFEFR : public TFiscalNFeDANFEClass
{
public:
    TFiscalNFeDANFEFR();
    ~TFiscalNFeDANFEFR() override;

    int EspessuraBorda = 1;
    QString MarcaDaguaMSG;

    // Gives access to driver settings that have no forwarder here, such as the event and voiding
    // templates.
    TFiscalNFeFRClass &Driver() { return *m_driver; }
    QString FastFile() const { return m_driver->FastFile; }
    void SetFastFile(const QString &value) { m_driver->FastFile = value; }

    void ImprimirDANFE(TNFe *NFE) override;
    void ImprimirDANFEResumido(TNFe *NFE) override;
    void ImprimirDANFEPDF(TNFe *NFE) override;
    void ImprimirEVENTO(TNFe *NFE) override;
    void ImprimirEVENTOPDF(TNFe *NFE) override;
    void ImprimirINUTILIZACAO(TNFe *NFE) override;
    void ImprimirINUTILIZACAOPDF(TNFe *NFE) override;
    QString NomeClasse() const override { return QStringLiteral("TFiscalNFeDANFEFR"); }

private:
    // Created in the constructor, so it is never null while this object exists.
    std::unique_ptr<TFiscalNFeFRClass> m_driver;
};

} // namespace corvane::nfce
