// Filling the DANFE data sets from the driver's note: identification, parties, items, totals,
// payments, additional information, print parameters and the NF-e groups.
#include "nfce/emission/component/fiscalnfe.h"
#include "nfce/emission/danfe/fiscalnfedanfce.h"
#include "nfce/emission/danfe/fiscalnfedanfe.h"
#include "nfce/emission/danfe/fiscalnfefr.h"
#include "nfce/emission/danfe/formatacao.h"
#include "nfce/model/chave.h"
#include "nfce/model/enums/impostos.h"
#include "nfce/model/enums/itens.h"
#include "nfce/model/nfe/nfe.h"
#include "platform/core/paths.h"

#include <QFile>

#include <cmath>

namespace corvane::nfce {

namespace {

// Line break used between the fiscal message lines and between the additional-information parts.
const QString kCRLF = QStringLiteral("\r\n");
const QString kDataHora = QStringLiteral("dd/MM/yyyy hh:mm:ss");
const QString kData = QStringLiteral("dd/MM/yyyy");
// Thousands-grouped, two-decimal mask used by valor() for every money column filled as text.
const QString kMascaraValor = QStringLiteral("###,###,##0.00");

// Keeps only the characters QChar::isDigit accepts. It strips the key ID and counts the digits of
// a consumer's CPF/CNPJ.
QString digitos(const QString &s)
{
    QString d;
    for (const QChar c : s)
        if (c.isDigit())
            d += c;
    return d;
}

// Both overloads format with the money mask; Decimal4 goes through double first.
QString valor(Decimal4 v) { return FormatarMascara(v.toDouble(), kMascaraValor); }
QString valor(double v) { return FormatarMascara(v, kMascaraValor); }

// The decimals a value carries, at most `maximo` (0,347 carries 3; 2,5 carries 1).
int casasDoValor(double v, int maximo)
{
    // Each d from 0 to maximo-1 is tried in turn: the value is scaled by 10^d, and d is accepted
    // once the result is within 1e-6 of an integer. The tolerance absorbs binary rounding. For
    // 0.347: 0.347, 3.47 and 34.7 fail, 347 passes, so the answer is 3. A value that never passes
    // returns maximo.
    for (int d = 0; d < maximo; ++d) {
        const double escalado = v * std::pow(10.0, d);
        if (std::fabs(escalado - std::round(escalado)) < 1e-6)
            return d;
    }
    return maximo;
}

// Invalid dates print as empty text instead of a placeholder.
QString dataHora(const QDateTime &d) { return d.isValid() ? d.toString(kDataHora) : QString(); }

// The watermark tests cStat against these fixed sets. The default protocol caption further down
// tests its own list, which leaves out 135.
bool cancelado(int cStat) { return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155; }
bool denegado(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

// Splits at ";" outside double quotes.
QStringList dividirObs(const QString &texto)
{
    QStringList partes;
    QString atual;
    bool aspas = false;
    for (const QChar c : texto) {
        if (c == u'"')
            aspas = !aspas;
        if (c == u';' && !aspas) {
            partes.append(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes.append(atual);
    return partes;
}

// The address fields that the issuer's and the recipient's rows share, as printed.
void carregaEndereco(report::DataSet &ds, const TEndereco &end)
{
    ds.set(QStringLiteral("XLgr"), end.xLgr);
    ds.set(QStringLiteral("Nro"), end.nro);
    ds.set(QStringLiteral("XCpl"), end.xCpl);
    ds.set(QStringLiteral("XBairro"), end.xBairro);
    ds.set(QStringLiteral("CMun"), QString::number(end.cMun));
    ds.set(QStringLiteral("XMun"), NormalizarMunicipio(end.xMun));
    ds.set(QStringLiteral("UF"), end.UF);
    ds.set(QStringLiteral("CEP"), FormatarCEP(end.CEP));
    ds.set(QStringLiteral("CPais"), QString::number(end.cPais));
    ds.set(QStringLiteral("XPais"), end.xPais);
    ds.set(QStringLiteral("Fone"), FormatarFone(end.fone));
}

// A field of the data set's row as it was set, trimmed: the printed address lines are made of these.
QString campoAparado(const report::DataSet &ds, const char *campo)
{
    // Because it reads back what was already set, the callers' address lines show the formatted
    // CEP and phone. Those fields must therefore be set before this is called.
    return ds.value(QString::fromLatin1(campo)).toString().trimmed();
}

} // namespace

// NFe is dereferenced by every loader, so it must be set first. The flag is cleared here and then
// set again by CarregaParametros, which stops carregaDadosProdutos from loading the parameters a
// second time. Identification must run before the recipient, because carregaDestinatario reads its
// Mod_ field.
void TFiscalNFeFRClass::CarregaDadosNFe()
{
    m_parametrosAbertos = false;
    CarregaParametros();
    carregaIdentificacao();
    carregaEmitente();
    carregaDestinatario();
    carregaDadosProdutos();
    carregaCalculoImposto();
    carregaTransportador();
    carregaVeiculo();
    carregaVolumes();
    carregaDuplicatas();
    carregaISSQN();
    // The same loader fills both places; the flag picks Retirada or Entrega.
    carregaLocal(QStringLiteral("LocalRetirada"), true);
    carregaLocal(QStringLiteral("LocalEntrega"), false);
    carregaFatura();
    carregaPagamento();
    carregaInformacoesAdicionais();
}

// Each identification load clears the set and writes exactly one row, so no older note's row is
// left behind.
void TFiscalNFeFRClass::carregaIdentificacao()
{
    report::DataSet &ds = DataSet(QStringLiteral("Identificacao"));
    ds.clear();
    ds.append();
    const TNFe &n = *NFe;
    const TIde &ide = n.Ide;
    // The key is kept as bare digits in Id and grouped for display in Chave.
    const QString id = digitos(n.infNFe.ID);
    ds.set(QStringLiteral("Id"), id);
    ds.set(QStringLiteral("Versao"), n.infNFe.Versao());
    ds.set(QStringLiteral("Chave"), FormatarChaveAcesso(id));
    ds.set(QStringLiteral("cUF"), QString::number(ide.cUF));
    ds.set(QStringLiteral("cNF"), QString::number(ide.cNF));
    ds.set(QStringLiteral("NatOp"), ide.natOp);
    ds.set(QStringLiteral("IndPag"), IndPagToStr(ide.indPag));
    ds.set(QStringLiteral("Mod_"), QString::number(ide.modelo));
    ds.set(QStringLiteral("Serie"), QString::number(ide.serie));
    ds.set(QStringLiteral("NNF"), FormatarNumeroDocumento(QString::number(ide.nNF)));
    // Model 65 prints the emission date with its time, while any other model prints the date only.
    ds.set(QStringLiteral("DEmi"), ide.dEmi.isValid() ? ide.dEmi.toString(ide.modelo == 65 ? kDataHora : kData)
                                                      : QString());
    ds.set(QStringLiteral("DSaiEnt"), ide.dSaiEnt.isValid() ? ide.dSaiEnt.toString(kData) : QString());
    ds.set(QStringLiteral("TpNF"), TpNFToStr(ide.tpNF));
    ds.set(QStringLiteral("CMunFG"), QString::number(ide.cMunFG));
    ds.set(QStringLiteral("TpImp"), TpImpToStr(ide.tpImp));
    ds.set(QStringLiteral("TpEmis"), TpEmisToStr(ide.tpEmis));
    ds.set(QStringLiteral("CDV"), QString::number(ide.cDV));
    ds.set(QStringLiteral("TpAmb"), TpAmbToStr(ide.tpAmb));
    ds.set(QStringLiteral("FinNFe"), FinNFeToStr(ide.finNFe));
    ds.set(QStringLiteral("ProcEmi"), ProcEmiToStr(ide.procEmi));
    ds.set(QStringLiteral("VerProc"), ide.verProc);
    QString hora;
    // The exact comparison with 2.0 picks the version that keeps the exit time in hSaiEnt. Any
    // other version takes the time part of dSaiEnt, and an invalid source leaves HoraSaida empty.
    if (n.infNFe.Versao() == 2.0) {
        if (ide.hSaiEnt.isValid())
            hora = ide.hSaiEnt.time().toString(QStringLiteral("hh:mm:ss"));
    } else if (ide.dSaiEnt.isValid()) {
        hora = ide.dSaiEnt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    ds.set(QStringLiteral("HoraSaida"), hora);

    QString mensagem;
    QString url;
    // Only model 65 fills the message area and URL; other models print both empty. A non-normal
    // emission with no protocol gets the contingency text. Homologation adds its line after two
    // CRLFs. trimmed() removes those leading CRLFs when homologation is the only message, and the
    // fixed caption is used when neither applies.
    if (ide.modelo == 65) {
        if (ide.tpEmis != teNormal && n.procNFe.nProt.isEmpty())
            mensagem = QStringLiteral("EMITIDA EM CONTINGÊNCIA") + kCRLF + QStringLiteral("Pendente de autorização");
        if (ide.tpAmb == taHomologacao)
            mensagem += kCRLF + kCRLF + QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
        if (mensagem.isEmpty())
            mensagem = QStringLiteral("ÁREA DE MENSAGEM FISCAL");
        mensagem = mensagem.trimmed();
        // The note's own query URL comes first. When it is empty, the owner's FiscalNFe component
        // builds one from state, environment and version, and the URL stays empty if there is no
        // component.
        url = n.infNFeSupl.urlChave;
        if (url.isEmpty() && m_owner->FiscalNFe())
            url = m_owner->FiscalNFe()->GetURLConsultaNFCe(ide.cUF, ide.tpAmb, n.infNFe.Versao());
    }
    ds.set(QStringLiteral("MensagemFiscal"), mensagem);
    ds.set(QStringLiteral("URL"), url);
}

// One row; the printed name is the one the owner chooses between the corporate and fantasy names.
void TFiscalNFeFRClass::carregaEmitente()
{
    report::DataSet &ds = DataSet(QStringLiteral("Emitente"));
    ds.clear();
    ds.append();
    const TEmit &e = NFe->Emit;
    const TenderEmit &end = e.EnderEmit;
    ds.set(QStringLiteral("CNPJ"), FormatarCNPJouCPF(e.CNPJCPF));
    ds.set(QStringLiteral("XNome"), m_owner->ManterNomeImpresso(e.xNome, e.xFant));
    ds.set(QStringLiteral("XFant"), e.xFant);
    carregaEndereco(ds, end);
    ds.set(QStringLiteral("IE"), e.IE);
    ds.set(QStringLiteral("IM"), e.IM);
    ds.set(QStringLiteral("IEST"), e.IEST);
    const QString crt = CRTToStr(e.CRT);
    ds.set(QStringLiteral("CRT"), crt);
    // CRT text "1" switches the tax-code column heading to CSOSN; any other CRT keeps CST.
    ds.set(QStringLiteral("DESCR_CST"), crt.trimmed() == u"1" ? QStringLiteral("CSOSN") : QStringLiteral("CST"));

    // The one-block address reuses the formatted, trimmed row fields. The complement is added only
    // when present. A "\r Fone:" line follows, then the owner's fax, site and email, each only
    // when non-empty.
    auto f = [&ds](const char *campo) { return campoAparado(ds, campo); };
    QString endereco = f("XLgr") + QStringLiteral(", ") + f("Nro");
    if (!f("XCpl").isEmpty())
        endereco += QStringLiteral(", ") + f("XCpl");
    endereco += QStringLiteral(" - ") + f("XBairro") + QStringLiteral(" - ") + f("XMun") + QStringLiteral(" - ")
                + f("UF") + QStringLiteral(" - CEP: ") + f("CEP");
    endereco += QStringLiteral("\r Fone: ") + f("Fone");
    if (!m_owner->Fax.isEmpty())
        endereco += QStringLiteral(" - FAX: ") + FormatarFone(m_owner->Fax.trimmed());
    if (!m_owner->Site.isEmpty())
        endereco += u'\r' + m_owner->Site.trimmed();
    if (!m_owner->Email.isEmpty())
        endereco += u'\r' + m_owner->Email.trimmed();
    ds.set(QStringLiteral("DADOS_ENDERECO"), endereco);
}

// A foreign ID is printed as typed; otherwise the CNPJ/CPF is formatted.
void TFiscalNFeFRClass::carregaDestinatario()
{
    report::DataSet &ds = DataSet(QStringLiteral("Destinatario"));
    ds.clear();
    ds.append();
    const TDest &d = NFe->Dest;
    const TenderDest &end = d.EnderDest;
    ds.set(QStringLiteral("CNPJCPF"), !d.idEstrangeiro.isEmpty() ? d.idEstrangeiro : FormatarCNPJouCPF(d.CNPJCPF));
    ds.set(QStringLiteral("XNome"), d.xNome);
    carregaEndereco(ds, end);
    ds.set(QStringLiteral("IE"), d.IE);

    QString consumidor;
    // The consumer block exists only for model 65 and depends on Identificacao already holding
    // Mod_. Eleven digits give the CPF label and any other count gives CNPJ; an empty document
    // gives the unidentified text. Extra lines follow, joined by \r: street and number,
    // complement, then neighbourhood–city/UF, each only when its leading field is non-empty.
    if (DataSet(QStringLiteral("Identificacao")).value(QStringLiteral("Mod_")).toString() == u"65") {
        auto f = [&ds](const char *campo) { return campoAparado(ds, campo); };
        if (!d.idEstrangeiro.isEmpty())
            consumidor = QStringLiteral("ESTRANGEIRO: ") + f("CNPJCPF") + u' ' + f("XNome");
        else if (f("CNPJCPF").isEmpty())
            consumidor = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
        else
            consumidor = (digitos(d.CNPJCPF).size() == 11 ? QStringLiteral("CONSUMIDOR CPF: ")
                                                          : QStringLiteral("CONSUMIDOR CNPJ: "))
                         + f("CNPJCPF") + u' ' + f("XNome");
        if (!f("XLgr").isEmpty())
            consumidor += u'\r' + f("XLgr") + QStringLiteral(", ") + f("Nro");
        if (!f("XCpl").isEmpty())
            consumidor += u'\r' + f("XCpl");
        if (!f("XMun").isEmpty())
            consumidor += u'\r' + f("XBairro") + QStringLiteral(" - ") + f("XMun") + u'/' + f("UF");
    }
    ds.set(QStringLiteral("Consumidor"), consumidor);
}

// Parameters are loaded only when this pass has not loaded them yet. The two dynamic_casts decide
// which owner-specific rules apply. When neither cast matches, only the generic m_owner hooks are
// used.
void TFiscalNFeFRClass::carregaDadosProdutos()
{
    if (!m_parametrosAbertos)
        CarregaParametros();
    report::DataSet &ds = DataSet(QStringLiteral("DadosProdutos"));
    ds.clear();
    const auto *nfce = dynamic_cast<const TFiscalNFeDANFCEClass *>(m_owner);
    const auto *nfe55 = dynamic_cast<const TFiscalNFeDANFEClass *>(m_owner);
    // An NFC-e owner that does not print items leaves the set cleared with no rows.
    if (nfce && !nfce->ImprimeItens)
        return;
    const TNFe &n = *NFe;
    for (int i = 0; i < n.Det.Count(); ++i) {
        const TDetCollectionItem &det = *n.Det.Items(i);
        const TProd &p = det.Prod;
        const TICMS &icms = det.Imposto.ICMS;
        ds.append();
        ds.set(QStringLiteral("ChaveNFe"), n.infNFe.ID);
        ds.set(QStringLiteral("CProd"), m_owner->ManterCodigo(p.cEAN, p.cProd));
        ds.set(QStringLiteral("cEAN"), p.cEAN);
        QString xprod = p.xProd;
        // Semicolons in the description become line breaks on the print.
        xprod.replace(u';', u'\r');
        ds.set(QStringLiteral("XProd"), xprod);
        ds.set(QStringLiteral("infAdProd"), m_owner->ManterinfAdProd(n, i));
        ds.set(QStringLiteral("NCM"), p.NCM);
        ds.set(QStringLiteral("EXTIPI"), p.EXTIPI);
        ds.set(QStringLiteral("genero"), QString());
        ds.set(QStringLiteral("CFOP"), p.CFOP);
        ds.set(QStringLiteral("UCom"), p.uCom);
        ds.set(QStringLiteral("QCom"), p.qCom.toDouble());
        ds.set(QStringLiteral("VUnCom"), p.vUnCom);
        ds.set(QStringLiteral("VProd"), m_owner->ManterVprod(p.vProd.toDouble(), p.vDesc.toDouble()));
        ds.set(QStringLiteral("cEANTrib"), p.cEANTrib);
        ds.set(QStringLiteral("UTrib"), p.uTrib);
        ds.set(QStringLiteral("QTrib"), p.qTrib.toDouble());
        ds.set(QStringLiteral("vUnTrib"), p.vUnTrib);
        ds.set(QStringLiteral("vFrete"), valor(p.vFrete));
        ds.set(QStringLiteral("vOutro"), valor(p.vOutro));
        ds.set(QStringLiteral("vSeg"), valor(p.vSeg));
        // DANFE owners may turn the discount into another figure, using the unit price and
        // quantity; other owners print the raw discount.
        ds.set(QStringLiteral("vDesc"),
               nfe55 ? valor(nfe55->ManterVDesc(p.vDesc.toDouble(), p.vUnCom, p.qCom.toDouble())) : valor(p.vDesc));
        ds.set(QStringLiteral("ORIGEM"), QString::number(int(icms.orig)));
        ds.set(QStringLiteral("CST"), m_owner->ManterCst(n.Emit.CRT, icms.CSOSN, icms.CST));
        ds.set(QStringLiteral("vBC"), valor(icms.vBC));
        ds.set(QStringLiteral("pICMS"), valor(icms.pICMS));
        ds.set(QStringLiteral("vICMS"), valor(icms.vICMS));
        ds.set(QStringLiteral("vIPI"), valor(det.Imposto.IPI.vIPI));
        ds.set(QStringLiteral("pIPI"), valor(det.Imposto.IPI.pIPI));
        ds.set(QStringLiteral("VTotTrib"), m_owner->ManterdvTotTrib(det.Imposto.vTotTrib.toDouble()));
        ds.set(QStringLiteral("vISSQN"), valor(det.Imposto.ISSQN.vISSQN));
        ds.set(QStringLiteral("vBcISSQN"), valor(det.Imposto.ISSQN.vBC));
        ds.set(QStringLiteral("vBcST"), valor(icms.vBCST));
        ds.set(QStringLiteral("pMVAST"), valor(icms.pMVAST));
        ds.set(QStringLiteral("pICMSST"), valor(icms.pICMSST));
        ds.set(QStringLiteral("vICMSST"), valor(icms.vICMSST));
        ds.set(QStringLiteral("DescricaoProduto"), m_owner->ManterXProd(n, i));

        // Defaults come from the commercial fields, formatted by the owner's own decimal rules.
        QString unidade = p.uCom;
        QString quantidade = m_owner->FormatarQuantidade(p.qCom.toDouble(), true);
        QString unitario = m_owner->FormatarValorUnitario(p.vUnCom);
        // The NFC-e receipt never prints fewer decimals than the note carries: a weighed 0,347 kg
        // is not "0,35" and a unit price of 5,789 is not "5,79".
        const TCasasDecimais &casas = m_owner->CasasDecimais();
        // For non-DANFE owners in integer decimal format, decimals are only ever widened, never
        // cut. With qCom 0.347 and 2 configured places, cq is 3, so the mask becomes ",0.000".
        // Unit prices are checked up to 10 places.
        if (!nfe55 && casas.Formato == tdetInteger) {
            const int cq = casasDoValor(p.qCom.toDouble(), 4);
            if (cq > casas.qCom())
                quantidade = FormatarMascara(p.qCom.toDouble(), QStringLiteral(",0.") + QString(cq, u'0'));
            const int cu = casasDoValor(p.vUnCom, 10);
            if (cu > casas.vUnCom())
                unitario = FormatarMascara(p.vUnCom, QStringLiteral(",0.") + QString(cu, u'0'));
        }
        // A DANFE owner can switch to the taxable unit, quantity and price. It can also print both
        // sets, but only when the two units differ; with equal units the commercial defaults stay.
        if (nfe55 && nfe55->ImprimeValor == iuTributavel) {
            unidade = p.uTrib;
            quantidade = m_owner->FormatarQuantidade(p.qTrib.toDouble(), true);
            unitario = m_owner->FormatarValorUnitario(p.vUnTrib);
        } else if (nfe55 && nfe55->ImprimeValor == iuComercialETributavel && p.uCom != p.uTrib) {
            unidade = m_owner->ManterUnidades(p.uCom, p.uTrib);
            quantidade = m_owner->ManterQuantidades(p.qCom.toDouble(), p.qTrib.toDouble());
            unitario = m_owner->ManterValoresUnitarios(p.vUnCom, p.vUnTrib);
        }
        ds.set(QStringLiteral("Unidade"), unidade);
        ds.set(QStringLiteral("Quantidade"), quantidade);
        ds.set(QStringLiteral("ValorUnitario"), unitario);
        // Computed in Decimal4 before formatting: vProd 10.00 and vDesc 1.50 give a net of 8,50.
        ds.set(QStringLiteral("Valorliquido"), valor(p.vProd - p.vDesc));
        ds.set(QStringLiteral("ValorAcrescimos"), valor(p.vProd + p.vOutro));
    }
}

// One row of note totals stored as doubles; ValorApagar repeats vNF.
void TFiscalNFeFRClass::carregaCalculoImposto()
{
    report::DataSet &ds = DataSet(QStringLiteral("CalculoImposto"));
    ds.clear();
    ds.append();
    const TICMSTot &t = NFe->Total.ICMSTot;
    const std::pair<const char *, Decimal4> valores[] = {
        {"VBC", t.vBC},       {"VICMS", t.vICMS},       {"VBCST", t.vBCST},         {"VST", t.vST},
        {"VProd", t.vProd},   {"VFrete", t.vFrete},     {"VSeg", t.vSeg},           {"VDesc", t.vDesc},
        {"vICMSDeson", t.vICMSDeson}, {"VII", t.vII},   {"VIPI", t.vIPI},           {"VPIS", t.vPIS},
        {"VCOFINS", t.vCOFINS}, {"VOutro", t.vOutro},   {"VNF", t.vNF},             {"VTotTrib", t.vTotTrib},
        {"VFCP", t.vFCP},     {"VFCPST", t.vFCPST},     {"VFCPSTRet", t.vFCPSTRet}, {"VIPIDevol", t.vIPIDevol},
        {"ValorApagar", t.vNF}};
    for (const auto &[campo, v] : valores)
        ds.set(QString::fromLatin1(campo), v.toDouble());
    const auto *nfce = dynamic_cast<const TFiscalNFeDANFCEClass *>(m_owner);
    const auto *nfe55 = dynamic_cast<const TFiscalNFeDANFEClass *>(m_owner);
    // The tax-burden percentage is set only for DANFE owners, and the source note only when the
    // owner has one.
    if (nfe55)
        ds.set(QStringLiteral("VTribPerc"),
               nfe55->ManterVTribPerc(t.vTotTrib.toDouble(), t.vProd.toDouble(), t.vNF.toDouble()));
    if (!m_owner->FonteTributos.isEmpty())
        ds.set(QStringLiteral("VTribFonte"), QStringLiteral("(Fonte: ") + m_owner->FonteTributos + u')');
    // The note's change is used when positive. Otherwise an NFC-e owner's vTroco is used, even
    // when it is zero. vTotPago is vProd plus the change: 50.00 and 10.00 give 60.00. A DANFE
    // owner with no positive change on the note gets neither field.
    std::optional<Decimal4> troco;
    if (NFe->pag.vTroco > Decimal4())
        troco = NFe->pag.vTroco;
    else if (nfce)
        troco = nfce->vTroco;
    if (troco) {
        ds.set(QStringLiteral("vTroco"), troco->toDouble());
        ds.set(QStringLiteral("vTotPago"), (t.vProd + *troco).toDouble());
    }
}

// One row per payment, in order. NFC-e owners describe the payment themselves, and an empty CNPJ
// is formatted as fourteen zeros.
void TFiscalNFeFRClass::carregaPagamento()
{
    report::DataSet &ds = DataSet(QStringLiteral("Pagamento"));
    ds.clear();
    const auto *nfce = dynamic_cast<const TFiscalNFeDANFCEClass *>(m_owner);
    const TpagCollection &pag = NFe->pag;
    for (int i = 0; i < pag.Count(); ++i) {
        const TpagCollectionItem &p = *pag.Items(i);
        ds.append();
        ds.set(QStringLiteral("tPag"), nfce ? nfce->ManterDescricaoPagamentos(p) : TPagToDescStr(p.tPag));
        ds.set(QStringLiteral("vPag"), p.vPag.toDouble());
        ds.set(QStringLiteral("CNPJ"), FormatarCNPJouCPF(p.CNPJ.isEmpty() ? QStringLiteral("00000000000000") : p.CNPJ));
        ds.set(QStringLiteral("tBand"), TBandToDescStr(p.tBand));
        ds.set(QStringLiteral("cAut"), p.cAut);
    }
    // A change row is added after the payments only when the change is positive. The owner's
    // vTroco replaces the note's only when the note's is exactly zero.
    Decimal4 troco = pag.vTroco;
    if (troco.isZero() && nfce)
        troco = nfce->vTroco;
    if (troco > Decimal4()) {
        ds.append();
        ds.set(QStringLiteral("tPag"), QStringLiteral("Troco R$"));
        ds.set(QStringLiteral("vPag"), troco.toDouble());
    }
}

void TFiscalNFeFRClass::carregaInformacoesAdicionais()
{
    report::DataSet &ds = DataSet(QStringLiteral("InformacoesAdicionais"));
    ds.clear();
    ds.append();
    const TNFe &n = *NFe;
    QString texto;
    // The DANFE order puts referenced documents first and contingency text last; other owners skip
    // those two parts.
    if (const auto *nfe55 = dynamic_cast<const TFiscalNFeDANFEClass *>(m_owner)) {
        texto = nfe55->ManterDocreferenciados(n) + m_owner->ManterInfAdFisco(n) + m_owner->ManterObsFisco(n)
                + m_owner->ManterProcreferenciado(n) + m_owner->ManterInfContr(n) + m_owner->ManterInfCompl(n)
                + nfe55->ManterContingencia(n);
    } else {
        texto = m_owner->ManterInfAdFisco(n) + m_owner->ManterObsFisco(n) + m_owner->ManterProcreferenciado(n)
                + m_owner->ManterInfContr(n) + m_owner->ManterInfCompl(n);
    }
    // Whitespace-only text leaves OBS empty. Otherwise each ";" part outside quotes ends with a
    // CRLF. LinhasOBS is 1 whenever there is any text, however many parts it has.
    QString obs;
    if (!texto.trimmed().isEmpty())
        for (const QString &parte : dividirObs(texto))
            obs += parte + kCRLF;
    ds.set(QStringLiteral("OBS"), obs);
    ds.set(QStringLiteral("LinhasOBS"), obs.isEmpty() ? 0 : 1);
    ds.set(QStringLiteral("MensagemSEFAZ"), n.procNFe.xMsg);
}

// Sets the flag that carregaDadosProdutos checks, then writes a single row. Three casts select
// DANFCE, DANFE and DANFE-FR options; an owner that matches none gets only the common fields.
void TFiscalNFeFRClass::CarregaParametros()
{
    m_parametrosAbertos = true;
    report::DataSet &ds = DataSet(QStringLiteral("Parametros"));
    ds.clear();
    ds.append();
    const auto *nfce = dynamic_cast<const TFiscalNFeDANFCEClass *>(m_owner);
    const auto *nfe55 = dynamic_cast<const TFiscalNFeDANFEClass *>(m_owner);
    const auto *nfe55fr = dynamic_cast<const TFiscalNFeDANFEFR *>(m_owner);
    const QString portal =
        QStringLiteral("Consulta de autenticidade no portal nacional da NF-e\rwww.nfe.fazenda.gov.br/portal"
                       " ou no site da Sefaz autorizadora");
    // These five fields always exist and are empty unless a later step fills them.
    for (const char *campo : {"poscanhoto", "poscanhotolayout", "ResumoCanhoto", "Mensagem0", "Contingencia_ID"})
        ds.set(QString::fromLatin1(campo), QString());
    ds.set(QStringLiteral("ConsultaAutenticidade"), portal);
    if (nfe55) {
        ds.set(QStringLiteral("poscanhoto"), QString::number(int(nfe55->PosCanhoto)));
        ds.set(QStringLiteral("poscanhotolayout"), QString::number(int(nfe55->PosCanhotoLayout)));
    }
    // Imagem is set only when a logo is configured.
    if (!m_owner->Logo.isEmpty())
        ds.set(QStringLiteral("Imagem"), m_owner->Logo);
    ds.set(QStringLiteral("Sistema"), m_owner->Sistema.isEmpty() ? CreditoPadrao() : m_owner->Sistema);
    // Usuario and Fax carry their " - " separator only when set, so an empty value adds nothing to
    // the printed line.
    ds.set(QStringLiteral("Usuario"), m_owner->Usuario.isEmpty() ? QString() : QStringLiteral(" - ") + m_owner->Usuario);
    ds.set(QStringLiteral("Fax"), m_owner->Fax.isEmpty() ? QString() : QStringLiteral(" - FAX ") + m_owner->Fax);
    ds.set(QStringLiteral("Site"), m_owner->Site);
    ds.set(QStringLiteral("Email"), m_owner->Email);
    ds.set(QStringLiteral("Desconto"),
           nfe55 && nfe55->ImprimeDescPorPercentual ? QStringLiteral("%") : QStringLiteral("VALOR"));
    ds.set(QStringLiteral("TotalLiquido"),
           m_owner->ImprimeTotalLiquido ? QStringLiteral("LÍQUIDO") : QStringLiteral("TOTAL"));
    ds.set(QStringLiteral("LinhasPorPagina"), 0);
    ds.set(QStringLiteral("LogoExpandido"), m_owner->ExpandeLogoMarca ? QStringLiteral("1") : QStringLiteral("0"));
    ds.set(QStringLiteral("sDisplayFormat"), QStringLiteral("###,###,###,##0.%.*d"));
    const TCasasDecimais &casas = m_owner->CasasDecimais();
    ds.set(QStringLiteral("iFormato"), int(casas.Formato));
    ds.set(QStringLiteral("Casas_qCom"), casas.qCom());
    ds.set(QStringLiteral("Casas_vUnCom"), casas.vUnCom());
    ds.set(QStringLiteral("Mask_qCom"), casas.MaskqCom);
    ds.set(QStringLiteral("Mask_vUnCom"), casas.MaskvUnCom);
    // The logo file at localPath(Logo) is read as bytes. If it cannot be opened, the text of Logo
    // itself is stored as UTF-8.
    if (!m_owner->Logo.isEmpty()) {
        QFile f(localPath(m_owner->Logo));
        ds.set(QStringLiteral("LogoCarregado"), f.open(QIODevice::ReadOnly) ? f.readAll() : m_owner->Logo.toUtf8());
    }
    // NFC-e-only flags, stored as "S"/"N" text, except ImprimeDescAcrescItem, which is stored as
    // 1/0.
    if (nfce) {
        ds.set(QStringLiteral("QrCodeLateral"), nfce->ImprimeQRCodeLateral ? QStringLiteral("S") : QStringLiteral("N"));
        ds.set(QStringLiteral("ImprimeEm1Linha"), nfce->ImprimeEmUmaLinha() ? QStringLiteral("S") : QStringLiteral("N"));
        ds.set(QStringLiteral("ImprimeEmDuasLinhas"),
               nfce->ImprimeEmDuasLinhas() ? QStringLiteral("S") : QStringLiteral("N"));
        ds.set(QStringLiteral("DescricaoViaEstabelec"),
               nfce->ViaConsumidor ? QStringLiteral("Via Consumidor") : QStringLiteral("Via Estabelecimento"));
        ds.set(QStringLiteral("Reimpressao"), nfce->Reimpressao ? QStringLiteral("REIMPRESSÃO") : QString());
        ds.set(QStringLiteral("ImprimeDescAcrescItem"), nfce->ImprimeDescAcrescItem ? 1 : 0);
    }
    ds.set(QStringLiteral("ExpandirDadosAdicionaisAuto"),
           nfe55 && nfe55->ExpandirDadosAdicionaisAuto ? QStringLiteral("S") : QStringLiteral("N"));

    // Everything below needs a note with a non-empty ID. Without one, Mensagem0, Contingencia_ID
    // and ResumoCanhoto keep their empty defaults.
    if (NFe && !NFe->infNFe.ID.isEmpty()) {
        const TNFe &n = *NFe;
        const TIde &ide = n.Ide;
        const int cStat = n.procNFe.cStat;
        const QString &nProt = n.procNFe.nProt;
        // The stub summary is the owner's text when given. Otherwise it is built from the emission
        // date, the recipient name and vNF with two decimals.
        if (nfe55 && nfe55->ExibeResumoCanhoto)
            ds.set(QStringLiteral("ResumoCanhoto"),
                   !nfe55->TextoResumoCanhoto.isEmpty()
                       ? nfe55->TextoResumoCanhoto
                       : QStringLiteral("Emissão: ") + ide.dEmi.toString(kData) + QStringLiteral("  Dest/Reme: ")
                             + n.Dest.xNome + QStringLiteral("  Valor Total: ")
                             + FormatarMascara(n.Total.ICMSTot.vNF.toDouble(), QStringLiteral(",0.00")));

        // Watermark.
        QString marca;
        // Homologation is always marked; non-normal, non-offline types add a contingency line,
        // plus CANCELADA for a cancelled code. In production with these four types, the first
        // match wins: cancelled, denied, no protocol anywhere, then simplified print. Other
        // production types get no watermark.
        const bool normalOuOffline = ide.tpEmis == teNormal || ide.tpEmis == teOffLine;
        if (ide.tpAmb == taHomologacao) {
            if (normalOuOffline)
                marca = QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO");
            else if (cancelado(cStat))
                marca = QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO \n\rNFe em Contingência - CANCELADA");
            else
                marca = QStringLiteral("NFe sem Valor Fiscal - HOMOLOGAÇÃO\n\rNFe em Contingência");
        } else if (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teDPEC
                   || ide.tpEmis == teOffLine) {
            if (m_owner->Cancelada || (!nProt.isEmpty() && cancelado(cStat)))
                marca = QStringLiteral("NFe Cancelada");
            else if (denegado(cStat))
                marca = QStringLiteral("NFe denegada pelo Fisco");
            else if (m_owner->Protocolo.isEmpty() && nProt.isEmpty())
                marca = QStringLiteral("NFe sem Autorização de Uso da SEFAZ");
            else if (ide.tpImp == tiSimplificado)
                marca = QStringLiteral("EMISSÃO NORMAL");
        }

        // Key and protocol block.
        const QString dh = dataHora(n.procNFe.dhRecbto);
        // Contingency and FSDA show a key made by the owner's FiscalNFe component, which is empty
        // when there is none. They also clear the authenticity-portal text.
        switch (ide.tpEmis) {
        case teContingencia:
        case teFSDA: {
            ds.set(QStringLiteral("ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
            QString chave;
            if (m_owner->FiscalNFe())
                chave = m_owner->FiscalNFe()->GerarChaveContingencia(n);
            ds.set(QStringLiteral("Contingencia_ID"), chave);
            ds.set(QStringLiteral("Contingencia_Descricao"), QStringLiteral("DADOS DA NF-E"));
            ds.set(QStringLiteral("Contingencia_Valor"), FormatarChaveAcesso(chave));
            ds.set(QStringLiteral("ConsultaAutenticidade"), QString());
            break;
        }
        // DPEC shows the note's protocol and date when present. Otherwise it shows the owner's
        // Protocolo as the registration number, or leaves the value unset.
        case teDPEC:
            if (!nProt.isEmpty()) {
                ds.set(QStringLiteral("Contingencia_Descricao"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
                ds.set(QStringLiteral("Contingencia_Valor"), nProt + u' ' + dh);
            } else {
                ds.set(QStringLiteral("Contingencia_Descricao"), QStringLiteral("NÚMERO DE REGISTRO DPEC"));
                if (!m_owner->Protocolo.isEmpty())
                    ds.set(QStringLiteral("Contingencia_Valor"), m_owner->Protocolo);
            }
            break;
        // Offline writes protocol and date even when both are empty, and copies dhRecbto only when
        // it is valid.
        case teOffLine:
            ds.set(QStringLiteral("Contingencia_Valor"), nProt + u' ' + dh);
            ds.set(QStringLiteral("nProt"), nProt);
            if (n.procNFe.dhRecbto.isValid())
                ds.set(QStringLiteral("dhRecbto"), n.procNFe.dhRecbto);
            break;
        // The caption follows the cancel or deny state. The value comes from the owner's Protocolo
        // when set, otherwise from the note's protocol.
        default: {
            ds.set(QStringLiteral("ChaveAcesso_Descricao"), QStringLiteral("CHAVE DE ACESSO"));
            ds.set(QStringLiteral("Contingencia_ID"), QString());
            if (m_owner->Cancelada || cStat == 101 || cStat == 151 || cStat == 155)
                ds.set(QStringLiteral("Contingencia_Descricao"),
                       QStringLiteral("PROTOCOLO DE HOMOLOGAÇÃO DO CANCELAMENTO"));
            else if (denegado(cStat))
                ds.set(QStringLiteral("Contingencia_Descricao"), QStringLiteral("PROTOCOLO DE DENEGAÇÃO DE USO"));
            else
                ds.set(QStringLiteral("Contingencia_Descricao"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
            if (m_owner->Protocolo.isEmpty()) {
                if (nProt.isEmpty()) {
                    ds.set(QStringLiteral("Contingencia_Valor"), QStringLiteral("NFe sem Autorização de Uso da SEFAZ"));
                } else {
                    ds.set(QStringLiteral("Contingencia_Valor"), nProt + u' ' + dh);
                    ds.set(QStringLiteral("nProt"), nProt);
                    ds.set(QStringLiteral("dhRecbto"), n.procNFe.dhRecbto);
                }
            } else {
                // The owner's text is split at its first "-": the left part becomes nProt and the
                // right part is parsed as date and time. "123 - x" gives nProt "123" and a null
                // date. With no hyphen, the whole trimmed text is nProt.
                const QString &prot = m_owner->Protocolo;
                ds.set(QStringLiteral("Contingencia_Valor"), prot);
                const qsizetype hifen = prot.indexOf(u'-');
                if (hifen >= 0) {
                    ds.set(QStringLiteral("nProt"), prot.left(hifen).trimmed());
                    const QDateTime lido =
                        QDateTime::fromString(prot.mid(hifen + 1).trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
                    ds.set(QStringLiteral("dhRecbto"), lido.isValid() ? QVariant(lido) : QVariant(QDateTime()));
                } else {
                    ds.set(QStringLiteral("nProt"), prot.trimmed());
                    ds.set(QStringLiteral("dhRecbto"), QDateTime());
                }
            }
            break;
        }
        }
        // Item count taken from Det, whether or not the items were printed.
        ds.set(QStringLiteral("QtdeItens"), n.Det.Count());
        // A non-empty watermark ends with "\n\r", followed by the DANFE-FR owner's extra message
        // when the owner is of that type.
        if (!marca.isEmpty()) {
            marca += QStringLiteral("\n\r");
            if (nfe55fr)
                marca += nfe55fr->MarcaDaguaMSG;
        }
        ds.set(QStringLiteral("Mensagem0"), marca);
    }
}

// ---------------------------------------------------------------------------------------------
// The NF-e groups

void TFiscalNFeFRClass::carregaTransportador()
{
    // One row. The freight-mode description depends on the note version, converted to the enum
    // that ModFreteToDescStr takes.
    report::DataSet &ds = DataSet(QStringLiteral("Transportador"));
    ds.clear();
    ds.append();
    const TTransp &t = NFe->Transp;
    bool ok = true;
    ds.set(QStringLiteral("ModFrete"), ModFreteToDescStr(t.modFrete, DblToVersaoDF(ok, NFe->infNFe.Versao())));
    ds.set(QStringLiteral("CNPJCPF"), FormatarCNPJouCPF(t.Transporta.CNPJCPF));
    ds.set(QStringLiteral("XNome"), t.Transporta.xNome);
    ds.set(QStringLiteral("IE"), t.Transporta.IE);
    ds.set(QStringLiteral("XEnder"), t.Transporta.xEnder);
    ds.set(QStringLiteral("XMun"), NormalizarMunicipio(t.Transporta.xMun));
    ds.set(QStringLiteral("UF"), t.Transporta.UF);
}

void TFiscalNFeFRClass::carregaVeiculo()
{
    report::DataSet &ds = DataSet(QStringLiteral("Veiculo"));
    ds.clear();
    ds.append();
    const TveicTransp &v = NFe->Transp.veicTransp;
    ds.set(QStringLiteral("PLACA"), v.placa);
    ds.set(QStringLiteral("UF"), v.UF);
    ds.set(QStringLiteral("RNTC"), v.RNTC);
}

// One row per volume; a note with no volumes leaves the set empty.
void TFiscalNFeFRClass::carregaVolumes()
{
    report::DataSet &ds = DataSet(QStringLiteral("Volumes"));
    ds.clear();
    for (const TVolCollectionItem &v : NFe->Transp.Vol) {
        ds.append();
        ds.set(QStringLiteral("QVol"), double(v.qVol));
        ds.set(QStringLiteral("Esp"), v.esp);
        ds.set(QStringLiteral("Marca"), v.marca);
        ds.set(QStringLiteral("NVol"), v.nVol);
        ds.set(QStringLiteral("PesoL"), v.pesoL.toDouble());
        ds.set(QStringLiteral("PesoB"), v.pesoB.toDouble());
    }
}

void TFiscalNFeFRClass::carregaDuplicatas()
{
    report::DataSet &ds = DataSet(QStringLiteral("Duplicatas"));
    ds.clear();
    const auto *nfe55 = dynamic_cast<const TFiscalNFeDANFEClass *>(m_owner);
    if (!nfe55)
        return;
    if (nfe55->ExibeCampoFatura && NFe->Ide.indPag == ipVista && NFe->infNFe.Versao() <= 3.10)
        return;
    for (const TDupCollectionItem &d : NFe->Cobr.Dup) {
        ds.append();
        ds.set(QStringLiteral("NDup"), d.nDup);
        ds.set(QStringLiteral("DVenc"), d.dVenc.isValid() ? d.dVenc.toString(kData) : QString());
        ds.set(QStringLiteral("VDup"), d.vDup.toDouble());
        ds.set(QStringLiteral("ChaveNFe"), NFe->infNFe.ID);
    }
}

// One row of service-tax totals, stored as doubles.
void TFiscalNFeFRClass::carregaISSQN()
{
    report::DataSet &ds = DataSet(QStringLiteral("ISSQN"));
    ds.clear();
    ds.append();
    const TISSQNtot &t = NFe->Total.ISSQNtot;
    ds.set(QStringLiteral("vSERV"), t.vServ.toDouble());
    ds.set(QStringLiteral("vBC"), t.vBC.toDouble());
    ds.set(QStringLiteral("vISS"), t.vISS.toDouble());
    ds.set(QStringLiteral("vDescIncond"), t.vDescIncond.toDouble());
    ds.set(QStringLiteral("vISSRet"), t.vISSRet.toDouble());
}

// A place with an empty street is treated as absent, and its set stays empty.
void TFiscalNFeFRClass::carregaLocal(const QString &nome, bool retirada)
{
    report::DataSet &ds = DataSet(nome);
    ds.clear();
    const TLocal &l = retirada ? static_cast<const TLocal &>(NFe->Retirada) : NFe->Entrega;
    if (l.xLgr.isEmpty())
        return;
    ds.append();
    ds.set(QStringLiteral("CNPJ"), FormatarCNPJouCPF(l.CNPJCPF));
    ds.set(QStringLiteral("XLgr"), l.xLgr);
    ds.set(QStringLiteral("Nro"), l.nro);
    ds.set(QStringLiteral("XCpl"), l.xCpl);
    ds.set(QStringLiteral("XBairro"), l.xBairro);
    ds.set(QStringLiteral("CMun"), QString::number(l.cMun));
    ds.set(QStringLiteral("XMun"), NormalizarMunicipio(l.xMun));
    ds.set(QStringLiteral("UF"), l.UF);
    ds.set(QStringLiteral("XNome"), l.xNome);
    ds.set(QStringLiteral("CEP"), FormatarCEP(l.CEP));
    ds.set(QStringLiteral("XPais"), l.xPais);
    ds.set(QStringLiteral("Fone"), FormatarFone(l.fone));
    ds.set(QStringLiteral("IE"), l.IE);
}

// Only DANFE owners that show the invoice field get a row. Version 4 and later always use the
// "DADOS DA FATURA" caption; older versions pick the caption by indPag.
void TFiscalNFeFRClass::carregaFatura()
{
    report::DataSet &ds = DataSet(QStringLiteral("Fatura"));
    ds.clear();
    const auto *nfe55 = dynamic_cast<const TFiscalNFeDANFEClass *>(m_owner);
    if (!nfe55 || !nfe55->ExibeCampoFatura)
        return;
    const TNFe &n = *NFe;
    const bool v4 = n.infNFe.Versao() >= 4;
    const TFat &fat = n.Cobr.Fat;
    if (fat.nFat.isEmpty() && (v4 || n.Ide.indPag == ipOutras))
        return; // the row is dropped
    ds.append();
    ds.set(QStringLiteral("iForma"), int(n.Ide.indPag));
    if (v4)
        ds.set(QStringLiteral("Pagamento"), QStringLiteral("DADOS DA FATURA"));
    else if (n.Ide.indPag == ipVista)
        ds.set(QStringLiteral("Pagamento"), QStringLiteral("PAGAMENTO À VISTA"));
    else if (n.Ide.indPag == ipPrazo)
        ds.set(QStringLiteral("Pagamento"), QStringLiteral("PAGAMENTO A PRAZO"));
    else if (n.Ide.indPag == ipOutras)
        ds.set(QStringLiteral("Pagamento"), QStringLiteral("OUTROS"));
    // Without an invoice number the row keeps only iForma and the caption.
    if (!fat.nFat.isEmpty()) {
        ds.set(QStringLiteral("nFat"), fat.nFat);
        ds.set(QStringLiteral("vOrig"), fat.vOrig.toDouble());
        ds.set(QStringLiteral("vDesc"), fat.vDesc.toDouble());
        ds.set(QStringLiteral("vLiq"), fat.vLiq.toDouble());
    }
}

} // namespace corvane::nfce
