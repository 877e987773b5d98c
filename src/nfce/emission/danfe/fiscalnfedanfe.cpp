/*
 * Builds the NF-e DANFE text: the additional information printed under each item, the
 * additional-data block and the percentages and switches used by the columns. Per-item text is
 * assembled by ManterinfAdProd from the tax approximation and the vehicle, medicine, batch, weapon
 * and fuel blocks, each gated by a bitmask setting declared in the header. Each block starts with
 * SeparadorDetalhamentos() and ends its lines with it. ManterInformacoesDadosAdicionais joins
 * protocol, SUFRAMA, referenced documents, fiscal and taxpayer notes and contingency text, then
 * turns every ';' into a line break. TFiscalNFeDANFEFR forwards each print call to the
 * TFiscalNFeFRClass driver it owns.
 */
#include "nfce/emission/danfe/fiscalnfedanfe.h"

#include "nfce/emission/danfe/formatacao.h"
#include "nfce/model/chave.h"
#include "nfce/model/nfe/nfe.h"

#include <QLocale>

#include <cmath>

namespace corvane::nfce {

namespace {

// Two-decimal mask for money and percentages, e.g. the tax value and its share in ManterValAprox.
QString v2(double v) { return FormatarMascara(v, QStringLiteral(",0.00")); }
// Mask with n decimal places, used for batch quantities (3) and fuel quantities and CIDE values
// (4).
QString casas(double v, int n) { return FormatarMascara(v, MascaraDeCasas(n)); }
// Fixed day/month/year form used by the batch block; an invalid date prints nothing instead of a
// placeholder.
QString data(const QDateTime &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
// Short date in the default locale, so the medicine dates can print differently from the fixed
// form in data() on another locale.
QString dataCurta(const QDateTime &d) { return d.isValid() ? QLocale().toString(d.date(), QLocale::ShortFormat) : QString(); }

// Labelled append of (rotulo, valor) to a text.
void anexarRotulado(QString &t, const QString &rotulo, const QString &valor)
{
    // Repeated labels are written once. Tracing two NF-e keys and then one CT-e key: "NFe
    // Ref.:(K1)", then "NFe Ref.:(K1), (K2)", then "NFe Ref.:(K1), (K2), CTe Ref.:(K3)".
    // contains() searches the whole text, so a label seen earlier anywhere is not repeated.
    if (t.isEmpty())
        t = rotulo;
    else if (t.contains(rotulo))
        t += QStringLiteral(", ");
    else
        t += QStringLiteral(", ") + rotulo;
    t += u'(' + valor + u')';
}

} // namespace

// Any mode other than ptPersonalizado clears the custom percentage. That keeps ManterVTribPerc
// from returning a stale custom value.
void TFiscalNFeDANFEClass::SetTributosPercentual(TPercentualTributos value)
{
    m_tribPerc = value;
    if (value != ptPersonalizado)
        m_tribPercPers = 0;
}

// The value is kept only while the mode is already ptPersonalizado, so the mode must be set first;
// otherwise 0 is stored.
void TFiscalNFeDANFEClass::SetTributosPercentualPersonalizado(double value)
{
    m_tribPercPers = m_tribPerc == ptPersonalizado ? value : 0;
}

// The base-class text comes first, then the tax approximation, then the specific blocks in a fixed
// order. The approximation is checked inside ManterValAprox and does not depend on
// ImprimeDetalhamentoEspecifico.
QString TFiscalNFeDANFEClass::ManterinfAdProd(const TNFe &aNFE, int inItem) const
{
    QString r = TFiscalDFeDANFeReport::ManterinfAdProd(aNFE, inItem) + ManterValAprox(aNFE, inItem);
    if (ImprimeDetalhamentoEspecifico)
        r += ManterVeiculos(aNFE, inItem) + ManterMedicamentos(aNFE, inItem) + ManterRastro(aNFE, inItem)
             + ManterArma(aNFE, inItem) + ManterCombustivel(aNFE, inItem);
    return r;
}

// Returns empty when the per-item total is switched off, the index is out of range or the item's
// tax is zero. In that case not even a separator is added.
QString TFiscalNFeDANFEClass::ManterValAprox(const TNFe &aNFE, int inItem) const
{
    if (!ExibeTotalTributosItem || inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    const TDetCollectionItem &det = *aNFE.Det.Items(inItem);
    const double trib = det.Imposto.vTotTrib.toDouble();
    if (trib == 0)
        return QString();
    QString r = SeparadorDetalhamentos() + QStringLiteral("Val Aprox Tributos: ") + v2(trib);
    const TProd &p = det.Prod;
    // Under ptValorNF the percentage is based on the item's gross value plus freight, other costs,
    // insurance, IPI and ICMS-ST. Every other mode divides by vProd alone.
    if (m_tribPerc == ptValorNF) {
        // The parts are added as decimals and converted to double once.
        const double base = (p.vProd + p.vFrete + p.vOutro + p.vSeg + det.Imposto.IPI.vIPI
                             + det.Imposto.ICMS.vICMSST).toDouble();
        if (base != 0)
            r += QStringLiteral(" (") + v2(std::round(trib * 100 / base * 10000) / 10000) + QStringLiteral("%)");
    } else if (p.vProd.toDouble() != 0) {
        // Example: tax 15 on vProd 60 gives 25. A zero vProd leaves the percentage out.
        r += QStringLiteral(" (") + v2(trib * 100 / p.vProd.toDouble()) + QStringLiteral("%)");
    }
    return r;
}

QString TFiscalNFeDANFEClass::ManterVeiculos(const TNFe &aNFE, int inItem) const
{
    if (inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    // The block exists only for items whose vehicle data has a chassis number.
    const TveicProd &v = aNFE.Det.Items(inItem)->Prod.veicProd;
    if (v.chassi.isEmpty())
        return QString();
    const QString sep = SeparadorDetalhamentos();
    // Row m of this table is printed when bit m of DetVeiculos is set, so the rows must stay in
    // TDetVeiculo order and the loop bound must stay 24.
    const std::pair<const char *, QString> linhas[] = {
        {"TIPO DA OPERAÇÃO: ", TpOPToDescStr(v.tpOP)},
        {"CHASSI: ", v.chassi},
        {"CÓDIGO DA COR: ", v.cCor},
        {"NOME DA COR: ", v.xCor},
        {"POTÊNCIA DO MOTOR: ", v.pot},
        {"CILINDRADAS: ", v.Cilin},
        {"PESO LÍQUIDO: ", v.pesoL},
        {"PESO BRUTO: ", v.pesoB},
        {"NÚMERO DE SÉRIE: ", v.nSerie},
        {"COMBUSTÍVEL: ", TpCombToDescStr(v.tpComb)},
        {"NÚMERO DO MOTOR: ", v.nMotor},
        {"CAP. MÁX. TRAÇÃO: ", v.CMT},
        {"DISTÂNCIA ENTRE EIXOS: ", v.dist},
        {"ANO DO MODELO: ", QString::number(v.anoMod)},
        {"ANO DE FABRICAÇÃO: ", QString::number(v.anoFab)},
        {"TIPO DE PINTURA: ", v.tpPint},
        {"TIPO DE VEÍCULO: ", TpVeicToDescStr(v.tpVeic)},
        {"ESPÉCIE DO VEÍCULO: ", EspVeicToDescStr(v.espVeic)},
        {"VIN (CHASSI): ", VINToDescStr(v.VIN)},
        {"CONDIÇÃO DO VEÍCULO: ", CondVeicToDescStr(v.condVeic)},
        {"CÓDIGO MARCA MODELO: ", v.cMod},
        {"CÓDIGO COR DENATRAN: ", CCorDENATRANToDescStr(v.cCorDENATRAN)},
        {"CAPACIDADE MÁXIMA DE LOTAÇÃO: ", QString::number(v.lota)},
        {"RESTRIÇÃO: ", TpRestToDescStr(v.tpRest)},
    };
    // The block starts with a separator even when no bit is set, so an empty mask still yields one
    // separator.
    QString r = sep;
    for (unsigned m = 0; m < 24; ++m)
        if (DetVeiculos & (1u << m))
            r += QString::fromUtf8(linhas[m].first) + linhas[m].second + sep;
    return r;
}

QString TFiscalNFeDANFEClass::ManterMedicamentos(const TNFe &aNFE, int inItem) const
{
    if (inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    const auto &meds = aNFE.Det.Items(inItem)->Prod.med;
    if (meds.Count() == 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    for (const TmedCollectionItem &m : meds) {
        // From layout 4 on, only the ANVISA code is printed for each medicine, whatever the bits
        // say. Lot, quantity and dates are printed only for older layouts.
        if (aNFE.infNFe.Versao() >= 4) {
            r += QStringLiteral("C.P. ANVISA ") + m.cProdANVISA + sep;
        } else {
            if (DetMedicamentos & Membro(dm_nLote))
                r += QStringLiteral("LOTE: ") + m.nLote + sep;
            if (DetMedicamentos & Membro(dm_qLote))
                r += QStringLiteral("QTD: ") + casas(m.qLote.toDouble(), 3) + sep;
            if (DetMedicamentos & Membro(dm_dFab))
                r += QStringLiteral("FAB: ") + dataCurta(m.dFab) + sep;
            if (DetMedicamentos & Membro(dm_dVal))
                r += QStringLiteral("VAL: ") + dataCurta(m.dVal) + sep;
        }
        // The consumer maximum price is printed in both layouts, but only when its bit is set and
        // it is above a default-constructed Decimal4.
        if ((DetMedicamentos & Membro(dm_vPMC)) && m.vPMC > Decimal4())
            r += QStringLiteral("PMC: R$") + v2(m.vPMC.toDouble()) + sep;
    }
    return r;
}

QString TFiscalNFeDANFEClass::ManterArma(const TNFe &aNFE, int inItem) const
{
    if (inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    const auto &armas = aNFE.Det.Items(inItem)->Prod.arma;
    if (armas.Count() == 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    // Each weapon of the item gets its own set of lines. The default DetArmamentos of 0xF enables
    // all four.
    for (const TarmaCollectionItem &a : armas) {
        if (DetArmamentos & Membro(da_tpArma))
            r += QStringLiteral("TIPO DE ARMA: ") + TpArmaToDescStr(a.tpArma) + sep;
        if (DetArmamentos & Membro(da_nSerie))
            r += QStringLiteral("No. SÉRIE ARMA: ") + a.nSerie + sep;
        if (DetArmamentos & Membro(da_nCano))
            r += QStringLiteral("No. SÉRIE CANO: ") + a.nCano + sep;
        if (DetArmamentos & Membro(da_descr))
            r += QStringLiteral("DESCRIÇÃO ARMA: ") + a.descr + sep;
    }
    return r;
}

QString TFiscalNFeDANFEClass::ManterCombustivel(const TNFe &aNFE, int inItem) const
{
    if (inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    const TComb &c = aNFE.Det.Items(inItem)->Prod.comb;
    // Fuel details appear only when the ANP product code is positive.
    if (c.cProdANP <= 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    if (DetCombustiveis & Membro(dc_cProdANP))
        r += QStringLiteral("CÓD. PRODUTO ANP: ") + QString::number(c.cProdANP) + sep;
    if ((DetCombustiveis & Membro(dc_CODIF)) && !c.CODIF.isEmpty())
        r += QStringLiteral("AUTORIZAÇÃO/CODIF: ") + c.CODIF + sep;
    if ((DetCombustiveis & Membro(dc_qTemp)) && c.qTemp > Decimal4())
        r += QStringLiteral("QTD. FATURADA TEMP. AMBIENTE: ") + casas(c.qTemp.toDouble(), 4) + sep;
    if (DetCombustiveis & Membro(dc_UFCons))
        r += QStringLiteral("UF DE CONSUMO: ") + c.UFcons + sep;
    // The three CIDE lines need a positive CIDE base and, each, its own bit in DetCombustiveis.
    if (c.CIDE.qBCProd > Decimal4()) {
        if (DetCombustiveis & Membro(dc_qBCProd))
            r += QStringLiteral("BASE DE CÁLCULO CIDE: ") + casas(c.CIDE.qBCProd.toDouble(), 4) + sep;
        if (DetCombustiveis & Membro(dc_vAliqProd))
            r += QStringLiteral("ALÍQUOTA CIDE: ") + casas(c.CIDE.vAliqProd.toDouble(), 4) + sep;
        if (DetCombustiveis & Membro(dc_vCIDE))
            r += QStringLiteral("VALOR CIDE: ") + v2(c.CIDE.vCIDE.toDouble()) + sep;
    }
    const Tencerrante &e = c.encerrante;
    // The pump-counter lines do not depend on DetCombustiveis; they appear whenever a nozzle
    // number is set. The pump line is skipped when its number is zero, but the tank line is always
    // written.
    if (e.nBico > 0) {
        r += QStringLiteral("ENCERRANTE") + sep;
        r += QStringLiteral("BICO: ") + QString::number(e.nBico) + sep;
        if (e.nBomba > 0)
            r += QStringLiteral("BOMBA: ") + QString::number(e.nBomba) + sep;
        r += QStringLiteral("TANQUE: ") + QString::number(e.nTanque) + sep;
        r += QStringLiteral("NO INÍCIO: ") + casas(e.vEncIni.toDouble(), 3) + sep;
        r += QStringLiteral("NO FINAL: ") + casas(e.vEncFin.toDouble(), 3) + sep;
    }
    return r;
}

QString TFiscalNFeDANFEClass::ManterRastro(const TNFe &aNFE, int inItem) const
{
    // Unlike the other blocks, an empty DetRastros mask returns before the separator is added.
    if (DetRastros == 0 || inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    const auto &rastros = aNFE.Det.Items(inItem)->Prod.rastro;
    if (rastros.Count() == 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    for (const TRastroCollectionItem &l : rastros) {
        if (DetRastros & Membro(dr_nLote))
            r += QStringLiteral("LOTE: ") + l.nLote + sep;
        if (DetRastros & Membro(dr_qLote))
            r += QStringLiteral("QTD: ") + v2(l.qLote.toDouble()) + sep;
        if (DetRastros & Membro(dr_dFab))
            r += QStringLiteral("FAB: ") + data(l.dFab) + sep;
        if (DetRastros & Membro(dr_dVal))
            r += QStringLiteral("VAL: ") + data(l.dVal) + sep;
        if (DetRastros & Membro(dr_cAgreg))
            r += QStringLiteral("C.AGREGAÇÃO: ") + l.cAgreg + sep;
    }
    return r;
}

double TFiscalNFeDANFEClass::ManterVDesc(double dvDesc, double dVUnCom, double dQCom) const
{
    // Without the percent option the discount value passes through unchanged.
    if (!ImprimeDescPorPercentual)
        return dvDesc;
    // The discount becomes a percentage of the gross value. Example: discount 5 on 5 units of 10
    // gives 5*100/50 = 10. With the option on, any non-positive input gives 0.
    if (dvDesc > 0 && dVUnCom > 0 && dQCom > 0)
        return dvDesc * 100 / (dVUnCom * dQCom);
    return 0;
}

QString TFiscalNFeDANFEClass::ManterDocreferenciados(const TNFe &aNFE) const
{
    if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0)
        return QString();
    QString r;
    // One reference entry can add several labelled parts, for example a key and an ECF reference.
    for (const TNFrefCollectionItem &ref : aNFE.Ide.NFref) {
        if (!ref.refNFe.isEmpty()) {
            // In an access key the model sits in characters 21–22. "59" is labelled as CF-e SAT
            // and "65" as NFC-e; anything else, including a key too short to hold a model, is
            // labelled as NF-e.
            const QString mod = ref.refNFe.mid(20, 2);
            const QString rotulo = mod == u"59"   ? QStringLiteral("CFe-SAT Ref.:")
                                   : mod == u"65" ? QStringLiteral("NFCe Ref.:")
                                                  : QStringLiteral("NFe Ref.:");
            anexarRotulado(r, rotulo, FormatarChaveAcesso(ref.refNFe));
        }
        if (!ref.refCTe.isEmpty())
            anexarRotulado(r, QStringLiteral("CTe Ref.:"), FormatarChaveAcesso(ref.refCTe));
        if (ref.RefECF.modelo != ECFModRefVazio)
            anexarRotulado(r, QStringLiteral("ECF Ref.:"),
                           QStringLiteral("modelo: ") + ECFModRefToStr(ref.RefECF.modelo) + QStringLiteral(" ECF: ")
                               + ref.RefECF.nECF + QStringLiteral(" COO: ") + ref.RefECF.nCOO);
        if (!ref.RefNF.CNPJ.isEmpty())
            anexarRotulado(r, QStringLiteral("NF Ref.:"),
                           QStringLiteral("série: ") + QString::number(ref.RefNF.serie) + QStringLiteral(" número: ")
                               + QString::number(ref.RefNF.nNF) + QStringLiteral(" emit: ")
                               + FormatarCNPJouCPF(ref.RefNF.CNPJ) + QStringLiteral(" modelo: ")
                               + QString::number(ref.RefNF.modelo));
        if (ref.RefNFP.nNF > 0)
            anexarRotulado(r, QStringLiteral("NFP Ref.:"),
                           QStringLiteral("série: ") + QString::number(ref.RefNFP.serie) + QStringLiteral(" número: ")
                               + QString::number(ref.RefNFP.nNF) + QStringLiteral(" modelo: ") + ref.RefNFP.modelo
                               + QStringLiteral(" emit: ") + FormatarCNPJouCPF(ref.RefNFP.CNPJCPF)
                               + QStringLiteral(" IE: ") + ref.RefNFP.IE + QStringLiteral(" UF: ")
                               + CUFtoUF(ref.RefNFP.cUF));
    }
    // The separator is appended only when at least one reference was written.
    if (!r.isEmpty())
        r += SeparadorDetalhamentos();
    return r;
}

QString TFiscalNFeDANFEClass::ManterContingencia(const TNFe &aNFE) const
{
    // Built once and returned for every emission type other than normal and DPEC.
    static const QString fs =
        QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;");
    switch (aNFE.Ide.tpEmis) {
    case teNormal:
        return QString();
    case teDPEC: {
        // A missing date/time or justification prints a single space. The ';' marks become line
        // breaks in ManterInformacoesDadosAdicionais.
        const QString dh = aNFE.Ide.dhCont.isValid()
                               ? QLocale().toString(aNFE.Ide.dhCont, QLocale::ShortFormat)
                               : QStringLiteral(" ");
        return QStringLiteral("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL "
                              "DO BRASIL;DATA/HORA INÍCIO: ")
               + dh + QStringLiteral(";MOTIVO CONTINGÊNCIA: ")
               + (aNFE.Ide.xJust.isEmpty() ? QStringLiteral(" ") : aNFE.Ide.xJust) + u';';
    }
    default:
        return fs;
    }
}

double TFiscalNFeDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const
{
    switch (m_tribPerc) {
    case ptValorProdutos:
        // Example: tax 30 on products worth 200 gives 15. A non-positive base gives 0.
        return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
    case ptValorNF:
        return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
    default:
        // Any mode other than the two above returns the stored custom percentage. That value is 0
        // unless it was set while ptPersonalizado was chosen.
        return m_tribPercPers;
    }
}

bool TFiscalNFeDANFEClass::ManterColunaDesconto(double Value) const
{
    // idaiNunca hides the discount column, idaiComValor shows it only for a positive value, and
    // any other mode shows it.
    if (ImprimeDescAcrescItem == idaiNunca)
        return false;
    if (ImprimeDescAcrescItem == idaiComValor)
        return Value > 0;
    return true;
}

QString TFiscalNFeDANFEClass::ManterProtocolo(const TNFe &aNFE) const
{
    // The protocol line appears only for contingency or FS-DA emissions that were later authorized
    // (cStat 100). An invalid receipt time leaves just a trailing space.
    if ((aNFE.Ide.tpEmis == teContingencia || aNFE.Ide.tpEmis == teFSDA) && aNFE.procNFe.cStat == 100)
        return QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO: ") + aNFE.procNFe.nProt + u' '
               + (aNFE.procNFe.dhRecbto.isValid() ? aNFE.procNFe.dhRecbto.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                                  : QString());
    return QString();
}

QString TFiscalNFeDANFEClass::ManterSuframa(const TNFe &aNFE) const
{
    return aNFE.Dest.ISUF.isEmpty() ? QString() : QStringLiteral("INSCRIÇÃO SUFRAMA: ") + aNFE.Dest.ISUF;
}

QString TFiscalNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe &aNFE) const
{
    // The pieces are joined without separators of their own, in this order, so each piece must
    // carry its own separator.
    QString r = ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterDocreferenciados(aNFE) + ManterInfAdFisco(aNFE)
                + ManterObsFisco(aNFE) + ManterProcreferenciado(aNFE) + ManterInfContr(aNFE) + ManterInfCompl(aNFE)
                + ManterContingencia(aNFE);
    // Every ';' becomes CR LF, including any inside free text such as the justification, so a
    // semicolon in user text also breaks the line.
    r.replace(u";"_qs, QStringLiteral("\r\n"));
    return r;
}

// The driver gets this object as its owner and reads its settings and margins while printing.
TFiscalNFeDANFEFR::TFiscalNFeDANFEFR() : m_driver(std::make_unique<TFiscalNFeFRClass>(this)) {}
TFiscalNFeDANFEFR::~TFiscalNFeDANFEFR() = default;

void TFiscalNFeDANFEFR::ImprimirDANFE(TNFe *NFE) { m_driver->ImprimirDANFE(NFE); }
void TFiscalNFeDANFEFR::ImprimirDANFEResumido(TNFe *NFE) { m_driver->ImprimirDANFEResumido(NFE); }
void TFiscalNFeDANFEFR::ImprimirDANFEPDF(TNFe *NFE)
{
    m_driver->ImprimirDANFEPDF(NFE);
    // After each PDF export the driver's exported path is copied so it can be read from this
    // object.
    m_arquivoPDF = m_driver->ArquivoExportado();
}
void TFiscalNFeDANFEFR::ImprimirEVENTO(TNFe *NFE) { m_driver->ImprimirEVENTO(NFE); }
void TFiscalNFeDANFEFR::ImprimirEVENTOPDF(TNFe *NFE)
{
    m_driver->ImprimirEVENTOPDF(NFE);
    m_arquivoPDF = m_driver->ArquivoExportado();
}
void TFiscalNFeDANFEFR::ImprimirINUTILIZACAO(TNFe *NFE) { m_driver->ImprimirINUTILIZACAO(NFE); }
void TFiscalNFeDANFEFR::ImprimirINUTILIZACAOPDF(TNFe *NFE)
{
    m_driver->ImprimirINUTILIZACAOPDF(NFE);
    m_arquivoPDF = m_driver->ArquivoExportado();
}

} // namespace corvane::nfce
