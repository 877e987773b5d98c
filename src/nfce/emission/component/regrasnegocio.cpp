/*
 * Checks a note tree against the authority's rejection rules and collects every broken rule as a
 * line of the form "code-Rejeição: text" ended by "\r\n". RegrasNegocioQuebradas sets a receipt
 * time five minutes after the given or current time. It then runs, in order, the document rules,
 * the rules of model 65 or 55, the authorised-download documents, the item rules with their
 * reconciliation of totals, and the payment rules, all writing into one Coletor. The rules only
 * read the note. ValidarRegrasdeNegocios puts a header with nNF above the lines, and the
 * NotaFiscal and TNotasFiscais hooks build the context from the configuration and keep the texts.
 */
#include "nfce/emission/component/regrasnegocio.h"
#include "core/relogio.h"

#include "nfce/model/validation.h"

#include <QRegularExpression>

namespace corvane::nfce {

namespace {

// The cProdANP value that the GLP rules 670, 706, 720 and 722 compare each item's fuel group
// against.
constexpr int kCodigoGLP = 210203001;

// A signed integer wide enough that multiplying two raw decimal values, or scaling one by 10^6,
// cannot overflow before icmsDifereDoProduto compares them.
__extension__ typedef __int128 Int128;

// A text made only of whitespace counts as not given, so "  " in an optional field triggers no
// "informed" rule.
bool vazio(const QString &texto)
{
    return texto.trimmed().isEmpty();
}

// An invalid QDateTime means the date was never filled; every rule on an optional date checks this
// first.
bool dataDefinida(const QDateTime &d)
{
    return d.isValid();
}

// Seconds from a to b (b - a).
qint64 segundos(const QDateTime &a, const QDateTime &b)
{
    return a.secsTo(b);
}

// Strictly more than dias*86400 seconds, so a gap of exactly 30 days (2,592,000 s) still passes. A
// negative gap, with depois before antes, never counts.
bool maisDeDias(const QDateTime &antes, const QDateTime &depois, int dias)
{
    return segundos(antes, depois) > qint64(dias) * 86400;
}

// Works on the decimal text, so 3550308 gives 35. It compares a city code's state prefix with a
// state code.
int doisPrimeirosDigitos(int codigo)
{
    const QString t = QString::number(codigo);
    return t.left(2).toInt();
}

Decimal4 zero()
{
    return Decimal4();
}

// Strictly greater than the default-built Decimal4, so a zero or negative amount counts as a group
// that was not filled.
bool positivo(Decimal4 v)
{
    return v > zero();
}

// The 43 digits the key is made of, from the note's own fields.
QString camposDaChave(const TNFe &nfe)
{
    // A document in the Avulsa group takes the place of the issuer's CNPJ/CPF in the key. The
    // digits are left-padded with zeros to 14, and a missing emission date gives "0000".
    const TIde &ide = nfe.Ide;
    QString doc = SoDigitos(nfe.Emit.CNPJCPF);
    if (!SoDigitos(nfe.Avulsa.CNPJ).isEmpty())
        doc = SoDigitos(nfe.Avulsa.CNPJ);
    return QStringLiteral("%1").arg(ide.cUF, 2, 10, QLatin1Char('0'))
        + (ide.dEmi.isValid() ? ide.dEmi.toString(QStringLiteral("yyMM")) : QStringLiteral("0000"))
        + doc.rightJustified(14, QLatin1Char('0'))
        + QStringLiteral("%1").arg(ide.modelo, 2, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(ide.serie, 3, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(ide.nNF, 9, 10, QLatin1Char('0')) + TpEmisToStr(ide.tpEmis)
        + QStringLiteral("%1").arg(ide.cNF, 8, 10, QLatin1Char('0'));
}

bool chaveConfereComIde(const TNFe &nfe)
{
    const QString chave = SoDigitos(nfe.infNFe.ID);
    // Only the first 43 digits are compared; the 44th, the check digit, is tested on its own by
    // rule 253.
    return chave.size() == 44 && chave.left(43) == camposDaChave(nfe);
}

// |pICMS / 100 x vBC - vICMS| > 0.01, computed exactly (scale 10^10).
bool icmsDifereDoProduto(const TICMS &icms)
{
    // Example: pICMS 18.0000 and vBC 100.0000 have raws 180000 and 1000000, so the product is
    // 1.8e11. vICMS 18.0200 has raw 180200, which scales to 1.802e11. The difference of 2e8 is
    // above the limit, so the method answers true.
    const Int128 produto = Int128(icms.pICMS.raw()) * icms.vBC.raw(); // x10^8, percent
    const Int128 valor = Int128(icms.vICMS.raw()) * 1000000;         // x10^10
    Int128 diff = produto - valor;
    if (diff < 0)
        diff = -diff;
    // The difference must be strictly above 0.01, so an ICMS off by exactly one cent is accepted.
    return diff > Int128(100000000); // 0.01 at scale 10^10
}

// Builds the rejection text one line at a time, in the order the rules run; an empty text means no
// rule was broken.
class Coletor
{
public:
    void add(const char *mensagem) { m_texto += QString::fromUtf8(mensagem) + QStringLiteral("\r\n"); }
    // The item messages end with "[nItem: " and this call closes the bracket. With nItem 3 the
    // line becomes "...[nItem: 3]\r\n".
    void addItem(const char *mensagem, int nItem)
    {
        m_texto += QString::fromUtf8(mensagem) + QString::number(nItem) + QStringLiteral("]\r\n");
    }
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// Rules shared by both models: the access key, the dates against the receipt time, the contingency
// type against the configured form of emission, and the documents and city codes of the issuer,
// recipient, pickup, delivery and carrier.
void regrasDoDocumento(const TNFe &nfe, const ContextoRegrasNegocio &ctx, const QDateTime &recebimento,
                       Coletor &c)
{
    const TIde &ide = nfe.Ide;
    const TEmit &emitente = nfe.Emit;
    const QString ufEmit = emitente.EnderEmit.UF;
    // The issuer's state code taken from its UF text. Rules 271 and 273 compare city-code prefixes
    // with it, while rule 226 uses the configured authorising UF code instead.
    const int cUFEmit = UFparaCodigo(ufEmit);

    if (nfe.infNFe.Versao() < 3.1)
        c.add("701-Rejeição: Versão inválida");
    if (!chaveConfereComIde(nfe))
        c.add("502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes");
    if (!ValidarCodigoNumerico(ide.cNF, ide.nNF))
        c.add("897-Rejeição: Código numérico em formato inválido ");
    if (doisPrimeirosDigitos(emitente.EnderEmit.cMun) != ctx.ufCodigo)
        c.add("226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    if (ide.dEmi.isValid() && ide.dEmi > recebimento)
        c.add("703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    // A missing emission date also breaks this rule. Otherwise the limit is 30 days before the
    // receipt time, which is agora plus 300 s.
    if (!ide.dEmi.isValid() || maisDeDias(ide.dEmi, recebimento, 30))
        c.add("228-Rejeição: Data de Emissão muito atrasada");
    if (!ValidarChaveAcesso(nfe.infNFe.ID))
        c.add("253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    if (!ValidarCodigoMunicipio(ide.cMunFG))
        c.add("270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    if (doisPrimeirosDigitos(ide.cMunFG) != cUFEmit)
        c.add("271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");

    // Types 3, 6 and 7 are valid only when the configuration itself is in SCAN or SVC contingency.
    // Rules 571 and 713 check the other way round: the configured contingency requires the
    // matching type on the note.
    const bool tpEmisSCANouSVC = ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS;
    if (tpEmisSCANouSVC && ctx.formaEmissao == teNormal)
        c.add("570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    if (ide.tpEmis != teSCAN && ctx.formaEmissao == teSCAN)
        c.add("571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN");
    if ((ctx.formaEmissao == teSVCAN || ctx.formaEmissao == teSVCRS) && ide.tpEmis != teSVCAN
        && ide.tpEmis != teSVCRS)
        c.add("713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    if (ctx.ambiente != ide.tpAmb)
        c.add("252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do ambiente do Web Service)");
    if ((ide.procEmi == peAvulsaFisco || ide.procEmi == peAvulsaContribuinte) && ide.tpEmis != teNormal)
        c.add("370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
    // A normal emission must carry neither a justification nor a contingency entry time; rule 557
    // asks for the justification on the offline-style types.
    if (ide.tpEmis == teNormal && (!ide.xJust.isEmpty() || dataDefinida(ide.dhCont)))
        c.add("556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
    if ((ide.tpEmis == teContingencia || ide.tpEmis == teFSDA || ide.tpEmis == teOffLine) && ide.xJust.isEmpty())
        c.add("557-A Justificativa de entrada em contingência deve ser informada");
    if (dataDefinida(ide.dhCont) && ide.dhCont > recebimento)
        c.add("558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    if (dataDefinida(ide.dhCont) && maisDeDias(ide.dhCont, recebimento, 30))
        c.add("569-Rejeição: Data de entrada em contingência muito atrasada");

    if (!ValidarCNPJouCPF(emitente.CNPJCPF))
        c.add("207-Rejeição: CNPJ do emitente inválido");
    if (!ValidarCodigoMunicipio(emitente.EnderEmit.cMun))
        c.add("272-Rejeição: Código Município do Emitente: dígito inválido");
    if (doisPrimeirosDigitos(emitente.EnderEmit.cMun) != cUFEmit)
        c.add("273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    if (emitente.IE.isEmpty())
        c.add("229-Rejeição: IE do emitente não informada");
    if (!ValidarIE(emitente.IE, ufEmit))
        c.add("209-Rejeição: IE do emitente inválida ");

    // More than 13 digits is treated as a CNPJ and checked. A CPF for the recipient is checked
    // only in the NF-e rules (237).
    const QString docDest = SoDigitos(nfe.Dest.CNPJCPF).trimmed();
    if (docDest.size() > 13 && !ValidarCNPJ(docDest))
        c.add("208-Rejeição: CNPJ do destinatário inválido");

    const TRetirada &ret = nfe.Retirada;
    // A place abroad (UF "EX") must use the city code 9999999. For other places, the city digit is
    // checked only when a city name is given, and the UF prefix only when both UF and code are
    // present.
    if (ret.UF == QLatin1String("EX") && ret.cMun != 9999999)
        c.add("513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"");
    if (ret.UF != QLatin1String("EX") && !ret.xMun.isEmpty() && !ValidarCodigoMunicipio(ret.cMun))
        c.add("276-Rejeição: Código Município do Local de Retirada: dígito inválido");
    if (!ret.UF.isEmpty() && ret.cMun > 0 && doisPrimeirosDigitos(ret.cMun) != UFparaCodigo(ret.UF))
        c.add("277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");

    const TEntrega &ent = nfe.Entrega;
    if (ent.UF == QLatin1String("EX") && ent.cMun != 9999999)
        c.add("515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"");
    if (ent.UF != QLatin1String("EX") && !ent.xMun.isEmpty() && !ValidarCodigoMunicipio(ent.cMun))
        c.add("278-Rejeição: Código Município do Local de Entrega: dígito inválido");
    if (!ent.UF.isEmpty() && ent.cMun > 0 && doisPrimeirosDigitos(ent.cMun) != UFparaCodigo(ent.UF))
        c.add("279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");

    const TTransporta &tr = nfe.Transp.Transporta;
    // The length decides the check: more than 13 digits is checked as a CNPJ, fewer than 12 as a
    // CPF, and 12 or 13 digits fall under neither rule.
    if (!vazio(tr.CNPJCPF)) {
        const QString d = SoDigitos(tr.CNPJCPF);
        if (d.size() > 13 && !ValidarCNPJ(d))
            c.add("542-Rejeição: CNPJ do Transportador inválido");
        if (d.size() < 12 && !ValidarCPF(d))
            c.add("543-Rejeição: CPF do Transportador inválido");
    }
    // An IE given without a UF breaks 559 and is also passed with the empty UF to ValidarIE for
    // rule 544.
    if (!vazio(tr.IE) && vazio(tr.UF))
        c.add("559-Rejeição: UF do Transportador não informada");
    if (!vazio(tr.IE) && !ValidarIE(tr.IE, tr.UF))
        c.add("544-Rejeição: IE do Transportador inválida");
}

// Rules of model 65 (NFC-e). Home delivery (indPres pcEntregaDomicilio) relaxes the presence,
// freight and carrier rules (717, 753, 754), and then demands a delivery address (787) and a
// carrier name and document (786).
void regrasNFCe(const TNFe &nfe, const QDateTime &recebimento, Coletor &c)
{
    const TIde &ide = nfe.Ide;
    const TTransp &transp = nfe.Transp;
    const TTransporta &tr = transp.Transporta;
    const bool entrega = ide.indPres == pcEntregaDomicilio;

    // The limit is the receipt time minus 600 s, that is 300 s before agora. With agora at
    // 10:00:00 a note issued at 09:54:59 is late. Contingency, FSDA and offline types are exempt.
    if (ide.dEmi.isValid() && ide.dEmi < recebimento.addSecs(-600)
        && (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS))
        c.add("704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    if (dataDefinida(ide.dSaiEnt))
        c.add("705-Rejeição: NFC-e com data de entrada/saída");
    if (ide.tpNF == tnEntrada)
        c.add("706-Rejeição: NFC-e para operação de entrada");
    if (ide.idDest != doInterna)
        c.add("707-NFC-e para operação interestadual ou com o exterior");
    if (ide.tpImp != tiNFCe && ide.tpImp != tiMsgEletronica)
        c.add("709-Rejeição: NFC-e com formato de DANFE inválido");
    // Offline contingency is refused only for the UFs where ContingenciaOfflinePermitida answers
    // false.
    if (ide.tpEmis == teOffLine && !ContingenciaOfflinePermitida(nfe.Emit.EnderEmit.UF))
        c.add("712-Rejeição: NF-e com contingência off-line");
    if (ide.tpEmis == teSCAN)
        c.add("782-Rejeição: NFC-e não é autorizada pelo SCAN");
    if (ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS)
        c.add("783-Rejeição: NFC-e não é autorizada pela SVC");
    if (ide.finNFe != fnNormal)
        c.add("715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    if (ide.indFinal == cfNao)
        c.add("716-Rejeição: NFC-e em operação não destinada a consumidor final");
    if (ide.indPres != pcPresencial && !entrega)
        c.add("717-Rejeição: NFC-e em operação não presencial");
    // States that forbid home delivery by NFC-e: none today.
    static const QStringList ufsSemEntrega = {QStringLiteral("XX")};
    if (entrega && ufsSemEntrega.contains(nfe.Emit.EnderEmit.UF))
        c.add("785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    if (ide.NFref.Count() > 0)
        c.add("708-Rejeição: NFC-e não pode referenciar documento fiscal");
    if (!vazio(nfe.Emit.IEST))
        c.add("718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    if (entrega && vazio(nfe.Entrega.xLgr) && vazio(nfe.Dest.EnderDest.xLgr))
        c.add("787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    if (nfe.Dest.indIEDest != inNaoContribuinte)
        c.add("789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    if (!vazio(nfe.Dest.IE))
        c.add("729-Rejeição: NFC-e com informação da IE do destinatário");
    if (!vazio(nfe.Dest.ISUF))
        c.add("730-Rejeição: NFC-e com Inscrição Suframa");
    if (transp.modFrete != mfSemFrete && !entrega)
        c.add("753-Rejeição: NFC-e com Frete");
    // Without delivery, any filled carrier field breaks the rule, even one holding only the state.
    if (!entrega
        && (!vazio(tr.CNPJCPF) || !vazio(tr.xNome) || !vazio(tr.IE) || !vazio(tr.xEnder) || !vazio(tr.xMun)
            || !vazio(tr.UF)))
        c.add("754-Rejeição: NFC-e com dados do Transportador");
    if (entrega && (vazio(tr.CNPJCPF) || vazio(tr.xNome)))
        c.add("786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
    const TretTransp &rt = transp.retTransp;
    // Any positive retention amount, a CFOP or a city code in retTransp counts as a filled ICMS
    // transport-retention group.
    if (positivo(rt.vServ) || positivo(rt.vBCRet) || positivo(rt.pICMSRet) || positivo(rt.vICMSRet)
        || !vazio(rt.CFOP) || rt.cMunFG > 0)
        c.add("755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    if (!vazio(transp.veicTransp.placa) || !vazio(transp.veicTransp.UF) || !vazio(transp.veicTransp.RNTC))
        c.add("756-Rejeição: NFC-e com dados do veículo de Transporte");
    if (transp.Reboque.Count() > 0)
        c.add("757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    if (!vazio(transp.vagao))
        c.add("758-Rejeição: NFC-e com dados do Vagão de Transporte");
    if (!vazio(transp.balsa))
        c.add("759-Rejeição: NFC-e com dados da Balsa de Transporte");
    const TFat &fat = nfe.Cobr.Fat;
    if (!vazio(fat.nFat) || positivo(fat.vOrig) || positivo(fat.vDesc) || positivo(fat.vLiq)
        || nfe.Cobr.Dup.Count() > 0)
        c.add("760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    if (nfe.pag.Count() == 0)
        c.add("769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    // The three purchase texts are joined before trimming, so a single non-blank one is enough to
    // break the rule.
    if (!(nfe.compra.xNEmp + nfe.compra.xPed + nfe.compra.xCont).trimmed().isEmpty())
        c.add("762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    if (!vazio(nfe.cana.safra) || !vazio(nfe.cana.ref) || nfe.cana.fordia.Count() > 0
        || nfe.cana.deduc.Count() > 0)
        c.add("763-Rejeição: NFC-e com dados de aquisição de Cana");
}

// Rules of model 55. The payment group must be present from version 4 on and absent before it. The
// presence, vehicle and invoice/instalment rules run only for version 4, and the
// invoice/instalment checks only for normal or complementary notes.
void regrasNFe(const TNFe &nfe, const QDateTime &recebimento, Coletor &c)
{
    const TIde &ide = nfe.Ide;
    const bool v4 = nfe.infNFe.Versao() >= 4;
    const TDest &dest = nfe.Dest;

    // Rule 504 flags an exit date more than 30 days after the receipt time, and rule 505 one more
    // than 30 days before it. The exit date must also not be earlier than the emission (506).
    if (dataDefinida(ide.dSaiEnt) && maisDeDias(recebimento, ide.dSaiEnt, 30))
        c.add("504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    if (dataDefinida(ide.dSaiEnt) && maisDeDias(ide.dSaiEnt, recebimento, 30))
        c.add("505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    if (dataDefinida(ide.dSaiEnt) && ide.dEmi.isValid() && ide.dSaiEnt < ide.dEmi)
        c.add("506-Rejeição: Data de Saída menor que a Data de Emissão");
    if (ide.tpImp == tiNFCe || ide.tpImp == tiMsgEletronica)
        c.add("710-Rejeição: NF-e com formato de DANFE inválido");
    if (ide.tpEmis == teOffLine)
        c.add("711-Rejeição: NF-e com contingência off-line");
    // A complementary note needs exactly one reference. The issuer and UF checks run only in that
    // case, and only when the reference carries a document or a number.
    if (ide.finNFe == fnComplementar) {
        const int refs = ide.NFref.Count();
        if (refs == 0)
            c.add("254-Rejeição: NF-e complementar não possui NF referenciada");
        if (refs > 1)
            c.add("255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
        if (refs == 1) {
            const TNFrefCollectionItem &r = *ide.NFref[0];
            // The referenced CNPJ comes from RefNF and, when that is empty, from the producer
            // reference RefNFP; it is compared as stored, without reducing it to digits.
            const QString cnpjRef = !r.RefNF.CNPJ.isEmpty() ? r.RefNF.CNPJ : r.RefNFP.CNPJCPF;
            if (!cnpjRef.isEmpty() && cnpjRef != nfe.Emit.CNPJCPF)
                c.add("269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
            // RefNF wins when it has a number; otherwise the producer reference's number and UF
            // are used. Without any number, rule 678 is not tested.
            const bool temNF = r.RefNF.nNF > 0;
            const int nNFRef = temNF ? r.RefNF.nNF : r.RefNFP.nNF;
            const int cUFRef = temNF ? r.RefNF.cUF : r.RefNFP.cUF;
            if (nNFRef > 0 && cUFRef != UFparaCodigo(nfe.Emit.EnderEmit.UF))
                c.add("678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
        }
    }
    if (ide.finNFe == fnDevolucao && ide.NFref.Count() == 0)
        c.add("321-Rejeição: NF-e devolução não possui NF referenciada");
    if (ide.indPres == pcEntregaDomicilio)
        c.add("794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    // Fewer than 12 digits is checked as a CPF; an empty document is skipped here and caught by
    // 721 only for interstate operations.
    const QString docDest = SoDigitos(dest.CNPJCPF).trimmed();
    if (!docDest.isEmpty() && docDest.size() < 12 && !ValidarCPF(docDest))
        c.add("237-Rejeição: CPF do destinatário inválido");
    if (ide.idDest == doInterestadual && vazio(dest.CNPJCPF))
        c.add("721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    if (ide.idDest == doInterna && !vazio(dest.idEstrangeiro) && ide.indFinal != cfConsumidorFinal)
        c.add("723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    if (vazio(dest.xNome))
        c.add("724-Rejeição: NF-e sem o nome do destinatário");
    if (vazio(dest.EnderDest.xLgr))
        c.add("726-Rejeição: NF-e sem a informação de endereço do destinatário");
    // A recipient abroad is identified by the city code 9999999.
    if (dest.EnderDest.UF == QLatin1String("EX") && dest.EnderDest.cMun != 9999999)
        c.add("509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
    if (ide.idDest == doExterior && dest.EnderDest.UF != QLatin1String("EX"))
        c.add("727-Rejeição: Operação com Exterior e UF diferente de EX");
    if (ide.idDest == doInterestadual && dest.EnderDest.UF == QLatin1String("EX"))
        c.add("771-Rejeição: Operação Interestadual e UF de destino com EX");
    if (ide.idDest == doInterna && dest.EnderDest.UF != nfe.Emit.EnderEmit.UF && ide.indPres != pcPresencial)
        c.add("773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    if (ide.idDest == doExterior && dest.indIEDest != inNaoContribuinte)
        c.add("790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    if (v4 && nfe.pag.Count() == 0)
        c.add("769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");
    if (!v4 && nfe.pag.Count() > 0)
        c.add("768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    // Everything below applies to version 4 only.
    if (!v4)
        return;
    if (ide.indPres == pcPresencialForaEstabelecimento && ide.NFref.Count() == 0)
        c.add("864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF referenciada");
    const TTransp &transp = nfe.Transp;
    if (ide.idDest == doInterestadual
        && (!vazio(transp.veicTransp.placa) || !vazio(transp.veicTransp.UF) || !vazio(transp.veicTransp.RNTC)
            || transp.Reboque.Count() > 0))
        c.add("868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");
    // The invoice and instalment checks below cover only normal and complementary notes.
    if (ide.finNFe != fnNormal && ide.finNFe != fnComplementar)
        return;
    const TFat &fat = nfe.Cobr.Fat;
    // Without a Fat group all three amounts stay at their defaults, so vLiq equals vOrig minus
    // vDesc and neither rule fires.
    if (fat.vOrig < fat.vDesc)
        c.add("895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
    if (fat.vLiq != fat.vOrig - fat.vDesc)
        c.add("896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");
    const QDate dataEmissao = ide.dEmi.date();
    // The first instalment is compared with the emission date for both 894 and 867. Each later
    // instalment is compared with the one before it.
    QDate anterior = dataEmissao;
    Decimal4 somaDup;
    for (int i = 0; i < nfe.Cobr.Dup.Count(); ++i) {
        const TDupCollectionItem &dup = *nfe.Cobr.Dup[i];
        const QDate venc = dup.dVenc.date();
        if (dup.nDup.isEmpty())
            c.add("857-Rejeição: Número da parcela inválido ou não informado");
        if (!venc.isValid() || venc < dataEmissao)
            c.add("894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        if (!venc.isValid() || venc < anterior)
            c.add("867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela anterior");
        anterior = venc;
        somaDup += dup.vDup;
    }
    if (nfe.Cobr.Dup.Count() > 0) {
        // With vLiq positive the rule breaks when vLiq exceeds the sum: vLiq 100 against
        // instalments of 90 fails. Otherwise the target is vOrig minus vDesc: vOrig 100, vDesc 10
        // and a sum of 80 fail. A sum above the target is never flagged.
        const bool quebra = positivo(fat.vLiq) ? fat.vLiq > somaDup : somaDup < fat.vOrig - fat.vDesc;
        if (quebra)
            c.add("872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
    }
}

// The text "SEM GTIN" counts as no GTIN, just like a blank one.
bool gtinInformado(const QString &gtin)
{
    return !vazio(gtin) && gtin.trimmed() != QLatin1String("SEM GTIN");
}

// The totals built from the items that take part in the note's total (IndTot itSomaTotalNFe), to
// compare with Total.ICMSTot.
struct Somas
{
    Decimal4 vTotTrib, vBC, vICMS, vICMSDeson, vBCST, vICMSST, vFCP, vFCPST, vFCPSTRet;
    Decimal4 vFrete, vSeg, vDesc, vOutro, vII, vIPI, vPIS, vCOFINS, vISSQNBC, vIPIDevol, vProd;
};

// Checks each item and then reconciles the item sums with the note's totals. It also notes whether
// any item is direct billing (which changes the vNF formula), an import (whose CFOP starts with 3,
// skipping rule 610) or consumed in another UF (skipping 772).
void regrasDosItens(const TNFe &nfe, Coletor &c)
{
    const bool nfce = nfe.Ide.modelo == 65;
    const bool v4 = nfe.infNFe.Versao() >= 4;
    // An item's CFOP digits are searched for as text within this comma-separated list; an empty
    // CFOP always breaks rule 725.
    const QString cfopsNFCe = QStringLiteral("XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933");
    const QString ufEmit = nfe.Emit.EnderEmit.UF;

    bool consumoOutraUF = false;
    bool faturamentoDireto = false;
    bool importacao = false;
    Somas s;

    for (int i = 0; i < nfe.Det.Count(); ++i) {
        const TDetCollectionItem &det = *nfe.Det[i];
        const TProd &p = det.Prod;
        const TImposto &imp = det.Imposto;
        const TICMS &icms = imp.ICMS;
        const int n = p.nItem;

        const QString ncm = p.NCM.trimmed();
        // NCM "00" is exempt from the eight-digit rule. Its vProd also stays out of the product
        // total further down, unless the note is an adjustment (fnAjuste).
        if (ncm != QLatin1String("00") && ncm.size() < 8)
            c.addItem("777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", n);
        if (nfce) {
            const QString cfop = SoDigitos(p.CFOP);
            if (cfop.isEmpty() || !cfopsNFCe.contains(cfop))
                c.addItem("725-Rejeição: NFC-e com CFOP inválido [nItem: ", n);
            if (p.IndTot == itNaoSomaTotalNFe)
                c.addItem("774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ", n);
            if (!p.veicProd.chassi.isEmpty())
                c.addItem("736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ", n);
            if (p.med.Count() > 0)
                c.addItem("737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ", n);
            if (p.arma.Count() > 0)
                c.addItem("738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", n);
            if (!p.nRECOPI.isEmpty())
                c.addItem("348-Rejeição: NFC-e com grupo RECOPI [nItem: ", n);
            if (icms.CST == cst50)
                c.addItem("766-Rejeição: NFC-e com CST 50-Suspensão [nItem: ", n);
            if (icms.CST == cst51)
                c.addItem("740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", n);
            if (icms.CST == cstPart10 || icms.CST == cstPart90)
                c.addItem("741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ", n);
            const TIPI &ipi = imp.IPI;
            if (!ipi.cEnq.isEmpty() || !ipi.vBC.isZero() || !ipi.qUnid.isZero() || !ipi.vUnid.isZero()
                || !ipi.pIPI.isZero() || !ipi.vIPI.isZero())
                c.addItem("742-Rejeição: NFC-e com grupo do IPI [nItem: ", n);
            const TII &ii = imp.II;
            // A CFOP starting with 3 (an import) breaks 743 on an NFC-e even when the II group is
            // empty.
            if (positivo(ii.vBc) || positivo(ii.vDespAdu) || positivo(ii.vII) || positivo(ii.vIOF)
                || p.CFOP.startsWith(QLatin1Char('3')))
                c.addItem("743-Rejeição: NFC-e com grupo do II [nItem: ", n);
            const TPISST &pisst = imp.PISST;
            if (positivo(pisst.vBc) || positivo(pisst.pPis) || positivo(pisst.qBCProd)
                || positivo(pisst.vAliqProd) || positivo(pisst.vPIS))
                c.addItem("746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ", n);
            const TCOFINSST &cofst = imp.COFINSST;
            if (positivo(cofst.vBC) || positivo(cofst.pCOFINS) || positivo(cofst.qBCProd)
                || positivo(cofst.vAliqProd) || positivo(cofst.vCOFINS))
                c.addItem("749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ", n);
        } else if (v4 && p.comb.cProdANP == kCodigoGLP && !positivo(p.comb.vPart)) {
            // In a version 4 NF-e, an item with the GLP code needs a positive starting value in
            // comb.vPart.
            c.addItem("856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ", n);
        }
        // Only for CST 00, 10, 20 and 70 in a normal note; the tolerance is the one cent of
        // icmsDifereDoProduto.
        if ((icms.CST == cst00 || icms.CST == cst10 || icms.CST == cst20 || icms.CST == cst70)
            && nfe.Ide.finNFe == fnNormal && icmsDifereDoProduto(icms))
            c.addItem("528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", n);
        if (icms.motDesICMS == mdiSuframa && nfe.Dest.ISUF.isEmpty())
            c.addItem("625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ", n);
        const TISSQN &iss = imp.ISSQN;
        // Any ISSQN amount, city code or service list item requires the issuer's municipal
        // registration.
        if (nfe.Emit.IM.isEmpty()
            && (positivo(iss.vBC) || positivo(iss.vAliq) || positivo(iss.vISSQN) || iss.cMunFG > 0
                || !iss.cListServ.isEmpty()))
            c.addItem("530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ", n);
        if (iss.cMunFG > 0 && !ValidarCodigoMunicipio(iss.cMunFG))
            c.addItem("287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ", n);

        // The GTIN rules pair cEAN with cEANTrib: each one given must be valid and well prefixed,
        // and giving one without the other breaks 885 or 886. A blank cEAN breaks 889, but "SEM
        // GTIN" does not.
        if (v4) {
            const bool ean = gtinInformado(p.cEAN);
            const bool eanTrib = gtinInformado(p.cEANTrib);
            if (ean && !ValidarGTIN(p.cEAN.trimmed()))
                c.addItem("611-Rejeição: GTIN (cEAN) inválido [nItem: ", n);
            if (ean && !ValidarPrefixoGTIN(p.cEAN.trimmed()))
                c.addItem("882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", n);
            if (ean && !eanTrib)
                c.addItem("885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ", n);
            if (eanTrib && !ValidarGTIN(p.cEANTrib.trimmed()))
                c.addItem("612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ", n);
            if (eanTrib && !ValidarPrefixoGTIN(p.cEANTrib.trimmed()))
                c.addItem("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", n);
            if (eanTrib && !ean)
                c.addItem("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ", n);
            if (vazio(p.cEAN))
                c.addItem("889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ", n);
            if (p.indEscala == ieNaoRelevante && p.CNPJFab.isEmpty())
                c.addItem("879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ", n);
            if (!p.CNPJFab.isEmpty() && !ValidarCNPJ(p.CNPJFab))
                c.addItem("489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ", n);
            if (p.comb.cProdANP == kCodigoGLP && p.uTrib.toUpper() != QLatin1String("KG"))
                c.addItem("854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ", n);
            for (int r = 0; r < p.rastro.Count(); ++r) {
                const TRastroCollectionItem &ra = *p.rastro[r];
                if (ra.dFab.isValid() && nfe.Ide.dEmi.isValid() && ra.dFab > nfe.Ide.dEmi)
                    c.addItem("877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ", n);
                if (ra.dFab.isValid() && ra.dVal.isValid() && ra.dFab > ra.dVal)
                    c.addItem("870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ", n);
            }
            for (int m = 0; m < p.med.Count(); ++m) {
                if (!p.med[m]->cProdANVISA.isEmpty() && p.rastro.Count() == 0)
                    c.addItem("873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ", n);
            }
            const bool glp = p.comb.cProdANP == kCodigoGLP;
            if (!glp && (positivo(p.comb.pGLP) || positivo(p.comb.pGNn) || positivo(p.comb.pGNi)))
                c.addItem("461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP [nItem: ", n);
            // For GLP the three percentages must add up to exactly 100; 60 + 30 + 9.9999 fails.
            if (glp && p.comb.pGLP + p.comb.pGNn + p.comb.pGNi != *Decimal4::fromInteger(100))
                c.addItem("855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ", n);
            // Set once any version 4 item's fuel group names a consumption UF other than the
            // issuer's; it keeps rule 772 from firing.
            if (!consumoOutraUF && !p.comb.UFcons.isEmpty() && p.comb.UFcons != ufEmit)
                consumoOutraUF = true;
        }

        // Items flagged as not taking part in the total add nothing to the sums, yet the per-item
        // checks above still ran on them.
        if (p.IndTot == itSomaTotalNFe) {
            s.vTotTrib += imp.vTotTrib;
            s.vBC += icms.vBC;
            s.vICMS += icms.vICMS;
            s.vICMSDeson += icms.vICMSDeson;
            s.vBCST += icms.vBCST;
            s.vICMSST += icms.vICMSST;
            s.vFCP += icms.vFCP;
            s.vFCPST += icms.vFCPST;
            s.vFCPSTRet += icms.vFCPSTRet;
            s.vFrete += p.vFrete;
            s.vSeg += p.vSeg;
            s.vDesc += p.vDesc;
            s.vOutro += p.vOutro;
            s.vII += imp.II.vII;
            s.vIPI += imp.IPI.vIPI;
            s.vPIS += imp.PIS.vPIS;
            s.vCOFINS += imp.COFINS.vCOFINS;
            s.vISSQNBC += imp.ISSQN.vBC;
            s.vIPIDevol += det.vIPIDevol;
            // vProd of an item with NCM "00" is left out of the sum, except in an adjustment note.
            if (ncm != QLatin1String("00") || nfe.Ide.finNFe == fnAjuste)
                s.vProd += p.vProd;
        }
        if (p.veicProd.tpOP == toFaturamentoDireto)
            faturamentoDireto = true;
        if (p.CFOP.startsWith(QLatin1Char('3')))
            importacao = true;
    }

    const TICMSTot &tot = nfe.Total.ICMSTot;
    const TDest &dest = nfe.Dest;
    // An interstate operation whose recipient is in the issuer's own UF is refused, unless the
    // recipient is the issuer itself or an item declared consumption in another UF.
    if (!consumoOutraUF && nfe.Ide.idDest == doInterestadual && dest.EnderDest.UF == ufEmit
        && dest.CNPJCPF != nfe.Emit.CNPJCPF)
        c.add("772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");
    if (s.vBC != tot.vBC)
        c.add("531-Rejeição: Total da BC ICMS difere do somatório dos itens");
    if (s.vICMS != tot.vICMS)
        c.add("532-Rejeição: Total do ICMS difere do somatório dos itens");
    if (s.vICMSDeson != tot.vICMSDeson)
        c.add("795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
    if (s.vBCST != tot.vBCST)
        c.add("533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    if (s.vICMSST != tot.vST)
        c.add("534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
    if (s.vProd != tot.vProd)
        c.add("564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    if (s.vFrete != tot.vFrete)
        c.add("535-Rejeição: Total do Frete difere do somatório dos itens");
    if (s.vSeg != tot.vSeg)
        c.add("536-Rejeição: Total do Seguro difere do somatório dos itens");
    if (s.vDesc != tot.vDesc)
        c.add("537-Rejeição: Total do Desconto difere do somatório dos itens");
    if (s.vII != tot.vII)
        c.add("601-Rejeição: Total do II difere do somatório dos itens");
    if (s.vIPI != tot.vIPI)
        c.add("538-Rejeição: Total do IPI difere do somatório dos itens");
    if (s.vPIS != tot.vPIS)
        c.add("602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
    if (s.vCOFINS != tot.vCOFINS)
        c.add("603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
    if (s.vOutro != tot.vOutro)
        c.add("604-Rejeição: Total do vOutro difere do somatório dos itens");
    if (s.vFCP != tot.vFCP)
        c.add("861-Rejeição: Total do FCP difere do somatório dos itens");
    // The FCP-ST, retained FCP-ST and returned IPI totals are reconciled for NF-e only.
    if (!nfce) {
        if (s.vFCPST != tot.vFCPST)
            c.add("862-Rejeição: Total do FCP ST difere do somatório dos itens");
        if (s.vFCPSTRet != tot.vFCPSTRet)
            c.add("859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens");
        if (s.vIPIDevol != tot.vIPIDevol)
            c.add("863-Rejeição: Total do IPI devolvido difere do somatório dos itens");
    }
    // Direct billing leaves out ICMS-ST, FCP-ST and returned IPI. Example for a normal sale: vProd
    // 100 + vFrete 10 − vDesc 5 gives 105.
    const Decimal4 computado = faturamentoDireto
        ? s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + s.vISSQNBC - (s.vDesc + s.vICMSDeson)
        : s.vProd + s.vICMSST + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + s.vISSQNBC + s.vFCPST
            + s.vIPIDevol - (s.vDesc + s.vICMSDeson);
    // The total is accepted either as computed or with the exempted ICMS added back. Notes with
    // any import item skip this rule.
    if (!importacao && computado != tot.vNF && tot.vNF != computado + s.vICMSDeson)
        c.add("610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    if (s.vTotTrib != tot.vTotTrib)
        c.add("685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");
}

// The payments are summed once. Before version 4 only the NFC-e equality with vNF is checked. From
// version 4 on, normal and complementary notes check the payment type, the shortfall and the
// change, and returns must use "no payment" on every entry.
void regrasDosPagamentos(const TNFe &nfe, Coletor &c)
{
    const bool nfce = nfe.Ide.modelo == 65;
    const Decimal4 vNF = nfe.Total.ICMSTot.vNF;
    Decimal4 soma;
    for (int i = 0; i < nfe.pag.Count(); ++i)
        soma += nfe.pag[i]->vPag;

    if (nfe.infNFe.Versao() < 4) {
        if (nfce && soma != vNF)
            c.add("767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
        return;
    }
    const TFinalidadeNFe fin = nfe.Ide.finNFe;
    if (fin == fnNormal || fin == fnComplementar) {
        if (nfce) {
            for (int i = 0; i < nfe.pag.Count(); ++i) {
                // Reported once per note, however many entries use "no payment".
                if (nfe.pag[i]->tPag == fpSemPagamento) {
                    c.add("899-Rejeição: Informado incorretamente o campo meio de pagamento");
                    break;
                }
            }
            if (vNF > soma)
                c.add("865-Rejeição: Total dos pagamentos menor que o total da nota");
        }
        // Change applies to both models. Zero change with overpayment breaks 866. Positive change
        // must equal the sum minus vNF: with vNF 50, payments of 60 and change of 10 pass, while
        // change of 5 breaks 869.
        const Decimal4 troco = nfe.pag.vTroco;
        if (troco.isZero() && soma > vNF)
            c.add("866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota");
        if (positivo(troco) && vNF != soma - troco)
            c.add("869-Rejeição: Valor do troco incorreto");
    } else if (fin == fnDevolucao) {
        // Reported once per offending entry, so two wrong payments give two lines.
        for (int i = 0; i < nfe.pag.Count(); ++i) {
            if (nfe.pag[i]->tPag != fpSemPagamento)
                c.add("871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
        }
    }
}

} // namespace

// Returns the joined lines of every broken rule, or an empty text. A model other than 65 or 55
// still runs the document, download, item and payment rules.
QString RegrasNegocioQuebradas(const TNFe &nfe, const ContextoRegrasNegocio &contexto)
{
    // An invalid contexto.agora falls back to the clock, so callers can pin the time for
    // repeatable checks.
    const QDateTime agora = contexto.agora.isValid() ? contexto.agora : core::agora();
    // The receipt time is five minutes after agora. With agora 10:00:00 it is 10:05:00: an
    // emission after 10:05:00 breaks 703, and NFC-e rule 704 cuts off at 09:55:00.
    const QDateTime recebimento = agora.addSecs(300);
    Coletor c;
    regrasDoDocumento(nfe, contexto, recebimento, c);
    if (nfe.Ide.modelo == 65)
        regrasNFCe(nfe, recebimento, c);
    else if (nfe.Ide.modelo == 55)
        regrasNFe(nfe, recebimento, c);
    // Each document allowed to download the XML is checked by length: up to 11 digits as a CPF
    // (including an empty one), more as a CNPJ.
    for (int i = 0; i < nfe.autXML.Count(); ++i) {
        const QString doc = SoDigitos(nfe.autXML[i]->CNPJCPF).trimmed();
        if (doc.size() <= 11 && !ValidarCPF(doc))
            c.add("325-Rejeição: CPF autorizado para download inválido");
        if (doc.size() > 11 && !ValidarCNPJ(doc))
            c.add("323-Rejeição: CNPJ autorizado para download inválido");
    }
    regrasDosItens(nfe, c);
    regrasDosPagamentos(nfe, c);
    return c.texto();
}

// Empty when no rule is broken. Otherwise a header line with the note's number, then the rule
// lines, each ending in "\r\n".
QString ValidarRegrasdeNegocios(const TNFe &nfe, const ContextoRegrasNegocio &contexto)
{
    const QString linhas = RegrasNegocioQuebradas(nfe, contexto);
    if (linhas.isEmpty())
        return QString();
    return QStringLiteral("Erro(s) nas Regras de negócios da nota: ") + QString::number(nfe.Ide.nNF)
        + QStringLiteral("\r\n") + linhas;
}

// False only for SP, whatever its case or surrounding spaces; every other text, even an empty one,
// allows offline contingency.
bool ContingenciaOfflinePermitida(const QString &uf)
{
    return uf.trimmed().compare(QLatin1String("SP"), Qt::CaseInsensitive) != 0;
}

// Finds the first three digits followed by '-' at the start of the text or just after a newline. A
// text from ValidarRegrasdeNegocios thus gives the code on the line after the header: "Erro(s)...:
// 12\r\n528-Rejeição..." yields 528. No match gives 0.
int PrimeiroCodigoRejeicao(const QString &erros)
{
    static const QRegularExpression re(QStringLiteral("(?:^|\\n)(\\d{3})-"));
    const QRegularExpressionMatch m = re.match(erros);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace corvane::nfce

// The note list's hooks (declared in notasfiscais.h).
#include "nfce/emission/component/fiscalnfe.h"

namespace corvane::nfce {

// Builds the context from the list's configuration: form of emission, environment and authorising
// UF code. It replaces the previous text in ErroRegrasdeNegocios, so a passing run clears it.
bool NotaFiscal::ValidarRegrasdeNegocios(const QDateTime &agora)
{
    const TConfiguracoesNFe &cfg = m_lista.Configuracoes();
    ContextoRegrasNegocio ctx;
    ctx.formaEmissao = cfg.Geral().FormaEmissao();
    ctx.ambiente = cfg.WebServices().Ambiente();
    ctx.ufCodigo = cfg.WebServices().UFCodigo();
    ctx.agora = agora;
    m_erroRegrasdeNegocios = corvane::nfce::ValidarRegrasdeNegocios(*m_nfe, ctx);
    return m_erroRegrasdeNegocios.isEmpty();
}

// Checks every note without stopping at the first failure and appends to Erros without clearing it
// first.
bool TNotasFiscais::ValidarRegrasdeNegocios(QString &Erros)
{
    bool ok = true;
    for (auto &nota : m_items) {
        if (!nota->ValidarRegrasdeNegocios()) {
            ok = false;
            // The note's text already ends in "\r\n", so the added "\r\n" leaves a blank line
            // between notes.
            Erros += nota->ErroRegrasdeNegocios() + QStringLiteral("\r\n");
        }
    }
    return ok;
}

} // namespace corvane::nfce
