/*
 * Renders a TNFe as the INI interchange text. GerarNFeIni runs three passes over one Escrita: the
 * header groups, then each item numbered from 1, then the totals, transport, billing, payment and
 * closing groups. The order of the calls is the order of the sections in the output, because
 * IniEscrita keeps sections in the order first written. Escrita formats each value (number,
 * integer, date) through the ini helpers and hands the text to IniEscrita. Lists become numbered
 * sections built with n3; lists inside an item add the item's number before their own, which keeps
 * each name unique.
 */
#include "nfce/model/ini/nfeini.h"
#include "nfce/model/ini/nfeini_formatos.h"

namespace corvane::nfce {

namespace {

using ini::n3;

// Every write of a run goes through one IniEscrita, so a section's place is set by its first key
// across the whole note, whichever helper wrote it.
class Escrita
{
public:
    void txt(const QString &s, const QString &k, const QString &v) { m_ini.Escrever(s, k, v); }
    void num(const QString &s, const QString &k, Decimal4 v) { m_ini.Escrever(s, k, ini::numero(v)); }
    // For fields held as double (unit prices, the version, the cane quantities). Like num, it
    // writes a decimal comma and no trailing zeros, so 12.50 becomes "12,5".
    void numD(const QString &s, const QString &k, double v) { m_ini.Escrever(s, k, ini::numero(v)); }
    void inteiro(const QString &s, const QString &k, int v) { m_ini.Escrever(s, k, QString::number(v)); }
    void data(const QString &s, const QString &k, const QDateTime &v) { m_ini.Escrever(s, k, ini::data(v)); }
    // data writes the date alone; dataHora adds the time of day when it is not midnight.
    void dataHora(const QString &s, const QString &k, const QDateTime &v) { m_ini.Escrever(s, k, ini::dataHora(v)); }
    QString Texto() const { return m_ini.Texto(); }

private:
    IniEscrita m_ini;
};

// The default-constructed Decimal4 that the greater-than tests compare with to decide whether an
// optional group is written.
const Decimal4 kZero;

// The sharing (partilha) and onward (repasse) groups have the plain CST of their situation; the
// converter reads them back only from their own codes, so those are the ones written.
QString codigoCSTICMS(TCSTIcms cst)
{
    // Example: cstRep60 gives its plain code followed by "rep"; any CST not listed gives the plain
    // code alone.
    switch (cst) {
    case cstPart10:
    case cstPart90:
        return CSTICMSToStr(cst) + QStringLiteral("part");
    case cstRep41:
    case cstRep60:
        return CSTICMSToStr(cst) + QStringLiteral("rep");
    default:
        return CSTICMSToStr(cst);
    }
}

// Shared by the issuer and the recipient. Every key is written even when it is empty, so the
// section appears whenever its owner does.
void escreverEndereco(Escrita &W, const QString &s, const TEndereco &e)
{
    W.txt(s, "xLgr", e.xLgr);
    W.txt(s, "nro", e.nro);
    W.txt(s, "xCpl", e.xCpl);
    W.txt(s, "xBairro", e.xBairro);
    W.inteiro(s, "cMun", e.cMun);
    W.txt(s, "xMun", e.xMun);
    W.txt(s, "UF", e.UF);
    W.inteiro(s, "CEP", e.CEP);
    W.inteiro(s, "cPais", e.cPais);
    W.txt(s, "xPais", e.xPais);
    W.txt(s, "Fone", e.fone);
}

void escreverLocal(Escrita &W, const QString &s, const TLocal &l)
{
    // The document number decides whether the place is written at all: a place with a name but no
    // CNPJCPF writes no section.
    if (l.CNPJCPF.isEmpty())
        return;
    W.txt(s, "CNPJCPF", l.CNPJCPF);
    W.txt(s, "xNome", l.xNome);
    W.txt(s, "xLgr", l.xLgr);
    W.txt(s, "nro", l.nro);
    W.txt(s, "xCpl", l.xCpl);
    W.txt(s, "xBairro", l.xBairro);
    W.inteiro(s, "cMun", l.cMun);
    W.txt(s, "xMun", l.xMun);
    W.txt(s, "UF", l.UF);
    W.inteiro(s, "CEP", l.CEP);
    W.inteiro(s, "cPais", l.cPais);
    W.txt(s, "xPais", l.xPais);
    W.txt(s, "Fone", l.fone);
    W.txt(s, "Email", l.Email);
    W.txt(s, "IE", l.IE);
}

void escreverCabecalho(Escrita &W, const TNFe &nfe)
{
    // The infNFe section is written first and so comes first in the text.
    W.txt("infNFe", "ID", nfe.infNFe.ID);
    W.numD("infNFe", "Versao", nfe.infNFe.Versao());

    const QString s = QStringLiteral("Identificacao");
    const TIde &ide = nfe.Ide;
    W.inteiro(s, "cUF", ide.cUF);
    W.inteiro(s, "Codigo", ide.cNF);
    W.txt(s, "natOp", ide.natOp);
    W.txt(s, "indPag", IndPagToStr(ide.indPag));
    W.inteiro(s, "Modelo", ide.modelo);
    W.inteiro(s, "Serie", ide.serie);
    W.inteiro(s, "nNF", ide.nNF);
    W.dataHora(s, "dEmi", ide.dEmi);
    W.dataHora(s, "dSaiEnt", ide.dSaiEnt);
    W.txt(s, "tpNF", TpNFToStr(ide.tpNF));
    W.txt(s, "idDest", IdDestToStr(ide.idDest));
    W.inteiro(s, "cMunFG", ide.cMunFG);
    W.txt(s, "tpImp", TpImpToStr(ide.tpImp));
    W.txt(s, "tpemis", TpEmisToStr(ide.tpEmis));
    W.txt(s, "tpAmb", TpAmbToStr(ide.tpAmb));
    W.txt(s, "finNFe", FinNFeToStr(ide.finNFe));
    W.txt(s, "indFinal", IndFinalToStr(ide.indFinal));
    W.txt(s, "indPres", IndPresToStr(ide.indPres));
    // The intermediary indicator (a sale without the buyer present says whether a platform took it).
    if (!ide.indIntermed.isEmpty())
        W.txt(s, "indIntermed", ide.indIntermed);
    W.txt(s, "procEmi", ProcEmiToStr(ide.procEmi));
    W.txt(s, "verProc", ide.verProc);
    // The contingency time goes whole: the authority judges it to the second.
    W.dataHora(s, "dhCont", ide.dhCont);
    W.txt(s, "xJust", ide.xJust);

    int n = 0;
    for (const TNFrefCollectionItem &ref : ide.NFref) {
        // The name is built with n + 1 before the kind is known, and n only goes up after a
        // section is written. References [NFe, empty, CTe] give NFRef001 and NFRef002.
        QString r = QStringLiteral("NFRef") + n3(n + 1);
        // The first identifier that is not blank decides the kind, in this order: NFe key, NF
        // CNPJ, producer's CNPJCPF, CTe key, ECF COO. A reference with several of them filled is
        // written only as the first kind.
        if (!ref.refNFe.trimmed().isEmpty()) {
            W.txt(r, "Tipo", "NFe");
            W.txt(r, "refNFe", ref.refNFe);
        } else if (!ref.RefNF.CNPJ.trimmed().isEmpty()) {
            W.txt(r, "Tipo", "NF");
            W.inteiro(r, "cUF", ref.RefNF.cUF);
            W.txt(r, "AAMM", ref.RefNF.AAMM);
            W.txt(r, "CNPJ", ref.RefNF.CNPJ);
            W.inteiro(r, "Modelo", ref.RefNF.modelo);
            W.inteiro(r, "Serie", ref.RefNF.serie);
            W.inteiro(r, "nNF", ref.RefNF.nNF);
        } else if (!ref.RefNFP.CNPJCPF.trimmed().isEmpty()) {
            W.txt(r, "Tipo", "NFP");
            W.inteiro(r, "cUF", ref.RefNFP.cUF);
            W.txt(r, "AAMM", ref.RefNFP.AAMM);
            // The producer's CNPJCPF is written under the key "CNPJ", and here Modelo is written
            // as text rather than as an integer.
            W.txt(r, "CNPJ", ref.RefNFP.CNPJCPF);
            W.txt(r, "IE", ref.RefNFP.IE);
            W.txt(r, "Modelo", ref.RefNFP.modelo);
            W.inteiro(r, "Serie", ref.RefNFP.serie);
            W.inteiro(r, "nNF", ref.RefNFP.nNF);
        } else if (!ref.refCTe.trimmed().isEmpty()) {
            W.txt(r, "Tipo", "CTe");
            W.txt(r, "refCTe", ref.refCTe);
        } else if (!ref.RefECF.nCOO.trimmed().isEmpty()) {
            W.txt(r, "Tipo", "ECF");
            W.txt(r, "modelo", ECFModRefToStr(ref.RefECF.modelo));
            W.txt(r, "nECF", ref.RefECF.nECF);
            W.txt(r, "nCOO", ref.RefECF.nCOO);
        } else {
            continue; // nothing to refer to: no section, and no gap in the numbering
        }
        ++n;
    }

    const QString e = QStringLiteral("Emitente");
    const TEmit &em = nfe.Emit;
    W.txt(e, "CNPJCPF", em.CNPJCPF);
    W.txt(e, "xNome", em.xNome);
    W.txt(e, "xFant", em.xFant);
    W.txt(e, "IE", em.IE);
    W.txt(e, "IEST", em.IEST);
    W.txt(e, "IM", em.IM);
    W.txt(e, "CNAE", em.CNAE);
    W.txt(e, "CRT", CRTToStr(em.CRT));
    escreverEndereco(W, e, em.EnderEmit);
    // The reader takes the note's state and place of the taxable event from the issuer's section.
    W.inteiro(e, "cUF", ide.cUF);
    W.inteiro(e, "cMunFG", ide.cMunFG);

    // The Avulsa section is written only when its CNPJ is filled.
    if (!nfe.Avulsa.CNPJ.isEmpty()) {
        const QString a = QStringLiteral("Avulsa");
        const TAvulsa &av = nfe.Avulsa;
        W.txt(a, "CNPJ", av.CNPJ);
        W.txt(a, "xOrgao", av.xOrgao);
        W.txt(a, "matr", av.matr);
        W.txt(a, "xAgente", av.xAgente);
        W.txt(a, "fone", av.fone);
        W.txt(a, "UF", av.UF);
        W.txt(a, "nDAR", av.nDAR);
        W.data(a, "dEmi", av.dEmi);
        W.num(a, "vDAR", av.vDAR);
        W.txt(a, "repEmi", av.repEmi);
        W.data(a, "dPag", av.dPag);
    }

    const QString d = QStringLiteral("Destinatario");
    const TDest &de = nfe.Dest;
    // idEstrangeiro is written only when filled; every other recipient key is always written.
    if (!de.idEstrangeiro.isEmpty())
        W.txt(d, "idEstrangeiro", de.idEstrangeiro);
    W.txt(d, "CNPJCPF", de.CNPJCPF);
    W.txt(d, "xNome", de.xNome);
    W.txt(d, "indIEDest", IndIEDestToStr(de.indIEDest));
    W.txt(d, "IE", de.IE);
    W.txt(d, "ISUF", de.ISUF);
    W.txt(d, "IM", de.IM);
    W.txt(d, "Email", de.Email);
    escreverEndereco(W, d, de.EnderDest);

    escreverLocal(W, QStringLiteral("Retirada"), nfe.Retirada);
    escreverLocal(W, QStringLiteral("Entrega"), nfe.Entrega);

    n = 0;
    for (const TautXMLCollectionItem &a : nfe.autXML) {
        // Blank entries are skipped and n goes up only for written ones, so [A, blank, B] gives
        // autXML001 and autXML002.
        if (a.CNPJCPF.trimmed().isEmpty())
            continue;
        W.txt(QStringLiteral("autXML") + n3(++n), "CNPJCPF", a.CNPJCPF);
    }
}

void escreverItem(Escrita &W, const TNFe &nfe, const TDetCollectionItem &det, int numero)
{
    // numero is the item's place in nfe.Det, counted from 1, and names every section of the item.
    // p.nItem is written separately under the key nItem, so the two need not match.
    const QString i = n3(numero);
    const QString s = QStringLiteral("Produto") + i;
    const TProd &p = det.Prod;
    W.inteiro(s, "nItem", p.nItem);
    W.txt(s, "infAdProd", det.infAdProd);
    W.txt(s, "cProd", p.cProd);
    W.txt(s, "cEAN", p.cEAN);
    W.txt(s, "xProd", p.xProd);
    W.txt(s, "NCM", p.NCM);
    W.txt(s, "CEST", p.CEST);
    W.txt(s, "indEscala", IndEscalaToStr(p.indEscala));
    W.txt(s, "CNPJFab", p.CNPJFab);
    W.txt(s, "cBenef", p.cBenef);
    W.txt(s, "EXTIPI", p.EXTIPI);
    W.txt(s, "CFOP", p.CFOP);
    W.txt(s, "uCom", p.uCom);
    W.num(s, "qCom", p.qCom);
    W.numD(s, "vUnCom", p.vUnCom);
    W.num(s, "vProd", p.vProd);
    W.txt(s, "cEANTrib", p.cEANTrib);
    W.txt(s, "uTrib", p.uTrib);
    W.num(s, "qTrib", p.qTrib);
    W.numD(s, "vUnTrib", p.vUnTrib);
    W.num(s, "vFrete", p.vFrete);
    W.num(s, "vSeg", p.vSeg);
    W.num(s, "vDesc", p.vDesc);
    W.num(s, "vOutro", p.vOutro);
    W.txt(s, "IndTot", IndTotToStr(p.IndTot));
    W.txt(s, "xPed", p.xPed);
    W.txt(s, "nItemPed", p.nItemPed);
    W.txt(s, "nFCI", p.nFCI);
    W.txt(s, "nRECOPI", p.nRECOPI);
    W.num(s, "pDevol", det.pDevol);
    W.num(s, "vIPIDevol", det.vIPIDevol);
    W.num(s, "vTotTrib", det.Imposto.vTotTrib);

    int n = 0;
    for (const TNVECollectionItem &e : p.NVE) {
        // This is break, not continue: the NVE list is cut at the first empty entry, and the
        // entries after it are not written. Rastro and DI below stop the same way, on nLote and
        // nDi.
        if (e.NVE.isEmpty())
            break;
        W.txt(QStringLiteral("NVE") + i + n3(++n), "NVE", e.NVE);
    }
    n = 0;
    for (const TRastroCollectionItem &e : p.rastro) {
        if (e.nLote.isEmpty())
            break;
        const QString r = QStringLiteral("Rastro") + i + n3(++n);
        W.txt(r, "nLote", e.nLote);
        W.num(r, "qLote", e.qLote);
        W.dataHora(r, "dFab", e.dFab);
        W.dataHora(r, "dVal", e.dVal);
        W.txt(r, "cAgreg", e.cAgreg);
    }
    int d = 0;
    for (const TDICollectionItem &di : p.DI) {
        if (di.nDi.isEmpty())
            break;
        // d stays the DI's number while its additions are written, because LADI names carry the
        // item, the DI and the addition: item 5, DI 1, second addition gives "LADI005001002".
        const QString sd = QStringLiteral("DI") + i + n3(++d);
        W.txt(sd, "nDi", di.nDi);
        W.data(sd, "dDi", di.dDi);
        W.txt(sd, "xLocDesemb", di.xLocDesemb);
        W.txt(sd, "UFDesemb", di.UFDesemb);
        W.data(sd, "dDesemb", di.dDesemb);
        W.txt(sd, "cExportador", di.cExportador);
        const QString via = TpViaTranspToStr(di.tpViaTransp);
        // The transport way is written only when it has a text code; vAFRMM goes only with
        // maritime transport.
        if (!via.isEmpty()) {
            W.txt(sd, "tpViaTransp", via);
            if (di.tpViaTransp == tvMaritima)
                W.num(sd, "vAFRMM", di.vAFRMM);
        }
        const QString inter = TpIntermedioToStr(di.tpIntermedio);
        if (!inter.isEmpty()) {
            W.txt(sd, "tpIntermedio", inter);
            // The third party's CNPJ and UF are written only when the import was not on the
            // importer's own account.
            if (di.tpIntermedio != tiContaPropria) {
                W.txt(sd, "CNPJ", di.CNPJ);
                W.txt(sd, "UFTerceiro", di.UFTerceiro);
            }
        }
        int a = 0;
        for (const TAdiCollectionItem &adi : di.adi) {
            const QString sa = QStringLiteral("LADI") + i + n3(d) + n3(++a);
            W.inteiro(sa, "nAdicao", adi.nAdicao);
            W.inteiro(sa, "nSeqAdi", adi.nSeqAdi);
            W.txt(sa, "cFabricante", adi.cFabricante);
            W.num(sa, "vDescDI", adi.vDescDI);
            W.txt(sa, "nDraw", adi.nDraw);
        }
    }
    // Every export detail the reader can take back (a drawback number or an export registry),
    // numbered without gaps: a gap would end the series when read.
    n = 0;
    for (const TdetExportCollectionItem &e : p.detExport) {
        // Items [A, empty, B] give detExport001001 and detExport001002 for item 1.
        if (e.nDraw.isEmpty() && e.nRE.isEmpty())
            continue;
        const QString se = QStringLiteral("detExport") + i + n3(++n);
        W.txt(se, "nDraw", e.nDraw);
        W.txt(se, "nRe", e.nRE);
        W.txt(se, "chNFe", e.chNFe);
        W.num(se, "qExport", e.qExport);
    }
    // impostoDevol is written only when pDevol is above zero. The same two values are also always
    // written in the Produto section.
    if (det.pDevol > kZero) {
        const QString dev = QStringLiteral("impostoDevol") + i;
        W.num(dev, "pDevol", det.pDevol);
        W.num(dev, "vIPIDevol", det.vIPIDevol);
    }
    // The vehicle group is written only when the chassis is filled.
    if (!p.veicProd.chassi.isEmpty()) {
        const QString v = QStringLiteral("Veiculo") + i;
        const TveicProd &ve = p.veicProd;
        W.txt(v, "tpOP", TpOPToStr(ve.tpOP));
        W.txt(v, "Chassi", ve.chassi);
        W.txt(v, "cCor", ve.cCor);
        W.txt(v, "xCor", ve.xCor);
        W.txt(v, "pot", ve.pot);
        W.txt(v, "Cilin", ve.Cilin);
        W.txt(v, "pesoL", ve.pesoL);
        W.txt(v, "pesoB", ve.pesoB);
        W.txt(v, "nSerie", ve.nSerie);
        W.txt(v, "tpComb", ve.tpComb);
        W.txt(v, "nMotor", ve.nMotor);
        W.txt(v, "CMT", ve.CMT);
        W.txt(v, "dist", ve.dist);
        W.inteiro(v, "anoMod", ve.anoMod);
        W.inteiro(v, "anoFab", ve.anoFab);
        W.txt(v, "tpPint", ve.tpPint);
        W.inteiro(v, "tpVeic", ve.tpVeic);
        W.inteiro(v, "espVeic", ve.espVeic);
        W.txt(v, "VIN", ve.VIN);
        W.txt(v, "condVeic", CondVeicToStr(ve.condVeic));
        W.txt(v, "cMod", ve.cMod);
        W.txt(v, "cCorDENATRAN", ve.cCorDENATRAN);
        W.inteiro(v, "lota", ve.lota);
        W.inteiro(v, "tpRest", ve.tpRest);
    }
    n = 0;
    // From version 4.0 on, a medicine has the ANVISA code and the exemption reason; before that,
    // the batch fields. vPMC is written in both cases.
    const bool v4 = nfe.infNFe.Versao() >= 4.0;
    for (const TmedCollectionItem &m : p.med) {
        const QString sm = QStringLiteral("Medicamento") + i + n3(++n);
        if (v4) {
            W.txt(sm, "cProdANVISA", m.cProdANVISA);
            W.txt(sm, "xMotivoIsencao", m.xMotivoIsencao);
        } else {
            W.txt(sm, "nLote", m.nLote);
            W.num(sm, "qLote", m.qLote);
            W.data(sm, "dFab", m.dFab);
            W.data(sm, "dVal", m.dVal);
        }
        W.num(sm, "vPMC", m.vPMC);
    }
    n = 0;
    for (const TarmaCollectionItem &a : p.arma) {
        const QString sa = QStringLiteral("Arma") + i + n3(++n);
        W.txt(sa, "tpArma", TpArmaToStr(a.tpArma));
        W.txt(sa, "nSerie", a.nSerie);
        W.txt(sa, "nCano", a.nCano);
        W.txt(sa, "descr", a.descr);
    }
    // The fuel group needs a cProdANP above zero. When it is written, CIDE, encerrante and
    // ICMSComb always go with it; ICMSInter and ICMSCons go only when their base is above zero.
    if (p.comb.cProdANP > 0) {
        const TComb &c = p.comb;
        const QString sc = QStringLiteral("Combustivel") + i;
        W.inteiro(sc, "cProdANP", c.cProdANP);
        W.num(sc, "pMixGN", c.pMixGN);
        W.txt(sc, "descANP", c.descANP);
        W.num(sc, "pGLP", c.pGLP);
        W.num(sc, "pGNn", c.pGNn);
        W.num(sc, "pGNi", c.pGNi);
        W.num(sc, "vPart", c.vPart);
        W.txt(sc, "CODIF", c.CODIF);
        W.num(sc, "qTemp", c.qTemp);
        W.txt(sc, "UFCons", c.UFcons);
        const QString cide = QStringLiteral("CIDE") + i;
        W.num(cide, "qBCprod", c.CIDE.qBCProd);
        W.num(cide, "vAliqProd", c.CIDE.vAliqProd);
        W.num(cide, "vCIDE", c.CIDE.vCIDE);
        const QString enc = QStringLiteral("encerrante") + i;
        W.inteiro(enc, "nBico", c.encerrante.nBico);
        W.inteiro(enc, "nBomba", c.encerrante.nBomba);
        W.inteiro(enc, "nTanque", c.encerrante.nTanque);
        W.num(enc, "vEncIni", c.encerrante.vEncIni);
        W.num(enc, "vEncFin", c.encerrante.vEncFin);
        const QString ic = QStringLiteral("ICMSComb") + i;
        W.num(ic, "vBCICMS", c.ICMS.vBCICMS);
        W.num(ic, "vICMS", c.ICMS.vICMS);
        W.num(ic, "vBCICMSST", c.ICMS.vBCICMSST);
        W.num(ic, "vICMSST", c.ICMS.vICMSST);
        if (c.ICMSInter.vBCICMSSTDest > kZero) {
            const QString s2 = QStringLiteral("ICMSInter") + i;
            W.num(s2, "vBCICMSSTDest", c.ICMSInter.vBCICMSSTDest);
            W.num(s2, "vICMSSTDest", c.ICMSInter.vICMSSTDest);
        }
        if (c.ICMSCons.vBCICMSSTCons > kZero) {
            const QString s2 = QStringLiteral("ICMSCons") + i;
            W.num(s2, "vBCICMSSTCons", c.ICMSCons.vBCICMSSTCons);
            W.num(s2, "vICMSSTCons", c.ICMSCons.vICMSSTCons);
            W.txt(s2, "UFCons", c.ICMSCons.UFcons);
        }
    }

    const TImposto &imp = det.Imposto;
    // ICMS is written for every item with all its keys, zero values included; the CST goes through
    // codigoCSTICMS.
    const QString si = QStringLiteral("ICMS") + i;
    const TICMS &c = imp.ICMS;
    W.txt(si, "orig", OrigToStr(c.orig));
    W.txt(si, "CST", codigoCSTICMS(c.CST));
    W.txt(si, "CSOSN", CSOSNToStr(c.CSOSN));
    W.txt(si, "modBC", ModBCToStr(c.modBC));
    W.num(si, "pRedBC", c.pRedBC);
    W.num(si, "vBC", c.vBC);
    W.num(si, "pICMS", c.pICMS);
    W.num(si, "vICMS", c.vICMS);
    W.num(si, "vBCFCP", c.vBCFCP);
    W.num(si, "pFCP", c.pFCP);
    W.num(si, "vFCP", c.vFCP);
    W.txt(si, "modBCST", ModBCSTToStr(c.modBCST));
    W.num(si, "pMVAST", c.pMVAST);
    W.num(si, "pRedBCST", c.pRedBCST);
    W.num(si, "vBCST", c.vBCST);
    W.num(si, "pICMSST", c.pICMSST);
    W.num(si, "vICMSST", c.vICMSST);
    W.num(si, "vBCFCPST", c.vBCFCPST);
    W.num(si, "pFCPST", c.pFCPST);
    W.num(si, "vFCPST", c.vFCPST);
    W.txt(si, "UFST", c.UFST);
    W.num(si, "pBCOp", c.pBCOp);
    W.num(si, "vBCSTRet", c.vBCSTRet);
    W.num(si, "pST", c.pST);
    W.num(si, "vICMSSTRet", c.vICMSSTRet);
    W.num(si, "vBCFCPSTRet", c.vBCFCPSTRet);
    W.num(si, "pFCPSTRet", c.pFCPSTRet);
    W.num(si, "vFCPSTRet", c.vFCPSTRet);
    W.txt(si, "motDesICMS", MotDesICMSToStr(c.motDesICMS));
    W.num(si, "pCredSN", c.pCredSN);
    W.num(si, "vCredICMSSN", c.vCredICMSSN);
    W.num(si, "vBCSTDest", c.vBCSTDest);
    W.num(si, "vICMSSTDest", c.vICMSSTDest);
    W.num(si, "vICMSDeson", c.vICMSDeson);
    W.num(si, "vICMSOp", c.vICMSOp);
    W.num(si, "pDif", c.pDif);
    W.num(si, "vICMSDif", c.vICMSDif);
    W.num(si, "pRedBCEfet", c.pRedBCEfet);
    W.num(si, "vBCEfet", c.vBCEfet);
    W.num(si, "pICMSEfet", c.pICMSEfet);
    W.num(si, "vICMSEfet", c.vICMSEfet);
    W.num(si, "vICMSSubstituto", c.vICMSSubstituto);

    // ICMSUFDEST is written for every item, even when all its values are zero.
    const QString su = QStringLiteral("ICMSUFDEST") + i;
    const TICMSUFDest &u = imp.ICMSUFDest;
    W.num(su, "vBCUFDest", u.vBCUFDest);
    W.num(su, "vBCFCPUFDest", u.vBCFCPUFDest);
    W.num(su, "pICMSUFDest", u.pICMSUFDest);
    W.num(su, "pICMSInter", u.pICMSInter);
    W.num(su, "pICMSInterPart", u.pICMSInterPart);
    W.num(su, "vICMSUFDest", u.vICMSUFDest);
    W.num(su, "vICMSUFRemet", u.vICMSUFRemet);
    W.num(su, "pFCPUFDest", u.pFCPUFDest);
    W.num(su, "vFCPUFDest", u.vFCPUFDest);

    // The IPI group goes whenever the note's XML carries it (a framing code, another CST or a
    // value), not only when it has values.
    const TIPI &ipi = imp.IPI;
    if (ipi.vBC > kZero || ipi.qUnid > kZero || ipi.vIPI > kZero || !ipi.cEnq.isEmpty() || ipi.CST != ipi00
        || !ipi.vUnid.isZero() || !ipi.pIPI.isZero()) {
        const QString sp = QStringLiteral("IPI") + i;
        W.txt(sp, "CST", CSTIPIToStr(ipi.CST));
        W.txt(sp, "cEnq", ipi.cEnq);
        W.txt(sp, "clEnq", ipi.clEnq);
        W.txt(sp, "CNPJProd", ipi.CNPJProd);
        W.txt(sp, "cSelo", ipi.cSelo);
        W.inteiro(sp, "qSelo", ipi.qSelo);
        W.num(sp, "vBC", ipi.vBC);
        W.num(sp, "qUnid", ipi.qUnid);
        W.num(sp, "vUnid", ipi.vUnid);
        W.num(sp, "pIPI", ipi.pIPI);
        W.num(sp, "vIPI", ipi.vIPI);
    }
    // II is written only when its base vBc is above zero.
    if (imp.II.vBc > kZero) {
        const QString sii = QStringLiteral("II") + i;
        W.num(sii, "vBc", imp.II.vBc);
        W.num(sii, "vDespAdu", imp.II.vDespAdu);
        W.num(sii, "vII", imp.II.vII);
        W.num(sii, "vIOF", imp.II.vIOF);
    }

    // PIS and COFINS: the keys of the CST's group; the "other operations" CSTs (49 to 99) carry
    // the base and rate or the quantity and rate per unit, so they get every key.
    auto chavesPorCST = [&W](const QString &s, const QString &cst, Decimal4 vBC, const char *aliq, Decimal4 pAliq,
                             Decimal4 qBCProd, Decimal4 vAliqProd, const char *valor, Decimal4 v) {
        W.txt(s, "CST", cst);
        // A CST text that is not a number reads as 0 and so gets only the value key. Trace: "01"
        // and "02" give vBC, the rate and the value; "03" gives qBCProd, vAliqProd and the value;
        // "04" to "48" give the CST alone; "49" and up give every key.
        const int codigo = cst.toInt();
        const bool outras = codigo >= 49;
        if (codigo == 1 || codigo == 2 || outras) {
            W.num(s, "vBC", vBC);
            W.num(s, QString::fromLatin1(aliq), pAliq);
        }
        if (codigo == 3 || outras) {
            W.num(s, "qBCProd", qBCProd);
            W.num(s, "vAliqProd", vAliqProd);
        }
        if (codigo <= 3 || outras)
            W.num(s, QString::fromLatin1(valor), v);
    };
    chavesPorCST(QStringLiteral("PIS") + i, CSTPISToStr(imp.PIS.CST), imp.PIS.vBC, "pPIS", imp.PIS.pPIS,
                 imp.PIS.qBCProd, imp.PIS.vAliqProd, "vPIS", imp.PIS.vPIS);
    // PISST, like COFINSST below, is written only when its base or its quantity is above zero.
    if (imp.PISST.vBc > kZero || imp.PISST.qBCProd > kZero) {
        const QString s2 = QStringLiteral("PISST") + i;
        W.num(s2, "vBc", imp.PISST.vBc);
        W.num(s2, "pPis", imp.PISST.pPis);
        W.num(s2, "qBCProd", imp.PISST.qBCProd);
        W.num(s2, "vAliqProd", imp.PISST.vAliqProd);
        W.num(s2, "vPIS", imp.PISST.vPIS);
    }
    chavesPorCST(QStringLiteral("COFINS") + i, CSTCOFINSToStr(imp.COFINS.CST), imp.COFINS.vBC, "pCOFINS",
                 imp.COFINS.pCOFINS, imp.COFINS.qBCProd, imp.COFINS.vAliqProd, "vCOFINS", imp.COFINS.vCOFINS);
    if (imp.COFINSST.vBC > kZero || imp.COFINSST.qBCProd > kZero) {
        const QString s2 = QStringLiteral("COFINSST") + i;
        W.num(s2, "vBC", imp.COFINSST.vBC);
        W.num(s2, "pCOFINS", imp.COFINSST.pCOFINS);
        W.num(s2, "qBCProd", imp.COFINSST.qBCProd);
        W.num(s2, "vAliqProd", imp.COFINSST.vAliqProd);
        W.num(s2, "vCOFINS", imp.COFINSST.vCOFINS);
    }
    // ISSQN is written only when its base is above zero.
    if (imp.ISSQN.vBC > kZero) {
        const QString s2 = QStringLiteral("ISSQN") + i;
        const TISSQN &q = imp.ISSQN;
        W.num(s2, "vBC", q.vBC);
        W.num(s2, "vAliq", q.vAliq);
        W.num(s2, "vISSQN", q.vISSQN);
        W.inteiro(s2, "cMunFG", q.cMunFG);
        W.txt(s2, "cListServ", q.cListServ);
        W.txt(s2, "cSitTrib", CSitTribToStr(q.cSitTrib));
        W.num(s2, "vDeducao", q.vDeducao);
        W.num(s2, "vOutro", q.vOutro);
        W.num(s2, "vDescIncond", q.vDescIncond);
        W.num(s2, "vDescCond", q.vDescCond);
        W.num(s2, "vISSRet", q.vISSRet);
        W.txt(s2, "indISS", IndISSToStr(q.indISS));
        W.txt(s2, "cServico", q.cServico);
        W.inteiro(s2, "cMun", q.cMun);
        W.inteiro(s2, "cPais", q.cPais);
        W.txt(s2, "nProcesso", q.nProcesso);
        W.txt(s2, "indIncentivo", IndIncentivoToStr(q.indIncentivo));
    }
}

void escreverRodape(Escrita &W, const TNFe &nfe)
{
    // Total, ISSQNtot, retTrib, Transportador and Fatura are always written, even when every value
    // is zero or empty.
    const QString t = QStringLiteral("Total");
    const TICMSTot &c = nfe.Total.ICMSTot;
    W.num(t, "vBC", c.vBC);
    W.num(t, "vICMS", c.vICMS);
    W.num(t, "vICMSDeson", c.vICMSDeson);
    W.num(t, "vFCP", c.vFCP);
    W.num(t, "vICMSUFDest", c.vICMSUFDest);
    W.num(t, "vICMSUFRemet", c.vICMSUFRemet);
    W.num(t, "vFCPUFDest", c.vFCPUFDest);
    W.num(t, "vBCST", c.vBCST);
    W.num(t, "vST", c.vST);
    W.num(t, "vFCPST", c.vFCPST);
    W.num(t, "vFCPSTRet", c.vFCPSTRet);
    W.num(t, "vProd", c.vProd);
    W.num(t, "vFrete", c.vFrete);
    W.num(t, "vSeg", c.vSeg);
    W.num(t, "vDesc", c.vDesc);
    W.num(t, "vII", c.vII);
    W.num(t, "vIPI", c.vIPI);
    W.num(t, "vIPIDevol", c.vIPIDevol);
    W.num(t, "vPIS", c.vPIS);
    W.num(t, "vCOFINS", c.vCOFINS);
    W.num(t, "vOutro", c.vOutro);
    W.num(t, "vNF", c.vNF);
    W.num(t, "vTotTrib", c.vTotTrib);

    const QString s = QStringLiteral("ISSQNtot");
    const TISSQNtot &q = nfe.Total.ISSQNtot;
    W.num(s, "vServ", q.vServ);
    W.num(s, "vBC", q.vBC);
    W.num(s, "vISS", q.vISS);
    W.num(s, "vPIS", q.vPIS);
    W.num(s, "vCOFINS", q.vCOFINS);
    W.dataHora(s, "dCompet", q.dCompet);
    W.num(s, "vDeducao", q.vDeducao);
    W.num(s, "vOutro", q.vOutro);
    W.num(s, "vDescIncond", q.vDescIncond);
    W.num(s, "vDescCond", q.vDescCond);
    W.num(s, "vISSRet", q.vISSRet);
    W.txt(s, "cRegTrib", CRegTribToStr(q.cRegTrib));

    const QString r = QStringLiteral("retTrib");
    const TretTrib &rt = nfe.Total.retTrib;
    W.num(r, "vRetPIS", rt.vRetPIS);
    W.num(r, "vRetCOFINS", rt.vRetCOFINS);
    W.num(r, "vRetCSLL", rt.vRetCSLL);
    W.num(r, "vBCIRRF", rt.vBCIRRF);
    W.num(r, "vIRRF", rt.vIRRF);
    W.num(r, "vBCRetPrev", rt.vBCRetPrev);
    W.num(r, "vRetPrev", rt.vRetPrev);

    const QString tr = QStringLiteral("Transportador");
    const TTransp &tp = nfe.Transp;
    W.txt(tr, "modFrete", ModFreteToStr(tp.modFrete));
    W.txt(tr, "CNPJCPF", tp.Transporta.CNPJCPF);
    W.txt(tr, "xNome", tp.Transporta.xNome);
    W.txt(tr, "IE", tp.Transporta.IE);
    W.txt(tr, "xEnder", tp.Transporta.xEnder);
    W.txt(tr, "xMun", tp.Transporta.xMun);
    W.txt(tr, "UF", tp.Transporta.UF);
    W.num(tr, "vServ", tp.retTransp.vServ);
    W.num(tr, "vBCRet", tp.retTransp.vBCRet);
    W.num(tr, "pICMSRet", tp.retTransp.pICMSRet);
    W.num(tr, "vICMSRet", tp.retTransp.vICMSRet);
    W.txt(tr, "CFOP", tp.retTransp.CFOP);
    W.inteiro(tr, "cMunFG", tp.retTransp.cMunFG);
    W.txt(tr, "Placa", tp.veicTransp.placa);
    W.txt(tr, "UFPlaca", tp.veicTransp.UF);
    W.txt(tr, "RNTC", tp.veicTransp.RNTC);
    W.txt(tr, "vagao", tp.vagao);
    W.txt(tr, "balsa", tp.balsa);

    int n = 0;
    // Every trailer is written, with no empty entries skipped, so the numbers follow the list one
    // to one.
    for (const TreboqueCollectionItem &e : tp.Reboque) {
        const QString sr = QStringLiteral("Reboque") + n3(++n);
        W.txt(sr, "placa", e.placa);
        W.txt(sr, "UF", e.UF);
        W.txt(sr, "RNTC", e.RNTC);
    }
    n = 0;
    for (const TVolCollectionItem &v : tp.Vol) {
        // vn is kept for the seals, so the seals of Volume002 become Lacre002001, Lacre002002 and
        // so on.
        const QString vn = n3(++n);
        const QString sv = QStringLiteral("Volume") + vn;
        W.inteiro(sv, "qVol", v.qVol);
        W.txt(sv, "esp", v.esp);
        W.txt(sv, "marca", v.marca);
        W.txt(sv, "nVol", v.nVol);
        W.num(sv, "pesoL", v.pesoL);
        W.num(sv, "pesoB", v.pesoB);
        int l = 0;
        for (const TLacresCollectionItem &lacre : v.Lacres)
            W.txt(QStringLiteral("Lacre") + vn + n3(++l), "nLacre", lacre.nLacre);
    }

    const QString f = QStringLiteral("Fatura");
    W.txt(f, "nFat", nfe.Cobr.Fat.nFat);
    W.num(f, "vOrig", nfe.Cobr.Fat.vOrig);
    W.num(f, "vDesc", nfe.Cobr.Fat.vDesc);
    W.num(f, "vLiq", nfe.Cobr.Fat.vLiq);
    n = 0;
    for (const TDupCollectionItem &d : nfe.Cobr.Dup) {
        const QString sd = QStringLiteral("Duplicata") + n3(++n);
        W.txt(sd, "nDup", d.nDup);
        W.data(sd, "dVenc", d.dVenc);
        W.num(sd, "vDup", d.vDup);
    }
    n = 0;
    QString ultimoPag;
    for (const TpagCollectionItem &p : nfe.pag) {
        // After the loop, ultimoPag holds the last payment's section name, or stays empty when
        // there are no payments.
        ultimoPag = QStringLiteral("pag") + n3(++n);
        W.txt(ultimoPag, "tPag", TPagToStr(p.tPag));
        // The description of "99 - Outros", which the authority requires with it.
        if (!p.xPag.isEmpty())
            W.txt(ultimoPag, "xPag", p.xPag);
        W.num(ultimoPag, "vPag", p.vPag);
        W.txt(ultimoPag, "indPag", IndPagToStr(p.indPag));
        W.txt(ultimoPag, "tpIntegra", TpIntegraToStr(p.tpIntegra));
        W.txt(ultimoPag, "CNPJ", p.CNPJ);
        W.txt(ultimoPag, "tBand", TBandToStr(p.tBand));
        W.txt(ultimoPag, "cAut", p.cAut);
    }
    // The change has its key in the last payment section (a note without payments has none).
    if (!ultimoPag.isEmpty())
        W.num(ultimoPag, "vTroco", nfe.pag.vTroco);

    const QString a = QStringLiteral("DadosAdicionais");
    W.txt(a, "infAdFisco", nfe.InfAdic.infAdFisco);
    W.txt(a, "infCpl", nfe.InfAdic.infCpl);
    n = 0;
    for (const TobsContCollectionItem &o : nfe.InfAdic.obsCont) {
        const QString so = QStringLiteral("InfAdic") + n3(++n);
        W.txt(so, "xCampo", o.xCampo);
        W.txt(so, "xTexto", o.xTexto);
    }
    n = 0;
    for (const TobsFiscoCollectionItem &o : nfe.InfAdic.obsFisco) {
        const QString so = QStringLiteral("ObsFisco") + n3(++n);
        W.txt(so, "xCampo", o.xCampo);
        W.txt(so, "xTexto", o.xTexto);
    }
    n = 0;
    for (const TprocRefCollectionItem &pr : nfe.InfAdic.procRef) {
        const QString sp = QStringLiteral("procRef") + n3(++n);
        W.txt(sp, "nProc", pr.nProc);
        W.txt(sp, "indProc", IndProcToStr(pr.indProc));
    }

    const TExporta &ex = nfe.exporta;
    // Exporta is written when either UF is filled.
    if (!ex.UFembarq.isEmpty() || !ex.UFSaidaPais.isEmpty()) {
        const QString se = QStringLiteral("Exporta");
        // An empty "UFembarq" key would make the reader skip the group: written only when filled.
        if (!ex.UFembarq.isEmpty())
            W.txt(se, "UFembarq", ex.UFembarq);
        W.txt(se, "xLocEmbarq", ex.xLocEmbarq);
        W.txt(se, "UFSaidaPais", ex.UFSaidaPais);
        W.txt(se, "xLocExporta", ex.xLocExporta);
        W.txt(se, "xLocDespacho", ex.xLocDespacho);
    }
    const TCompra &co = nfe.compra;
    // Compra is written when any of its three fields is filled.
    if (!co.xNEmp.isEmpty() || !co.xPed.isEmpty() || !co.xCont.isEmpty()) {
        const QString sc = QStringLiteral("Compra");
        W.txt(sc, "xNEmp", co.xNEmp);
        W.txt(sc, "xPed", co.xPed);
        W.txt(sc, "xCont", co.xCont);
    }

    // The cane group is always written, with its quantities as doubles through numD; the daily
    // supplies and deductions follow with their own numbers.
    const QString k = QStringLiteral("cana");
    const TCana &cana = nfe.cana;
    W.txt(k, "safra", cana.safra);
    W.txt(k, "ref", cana.ref);
    W.numD(k, "qTotMes", cana.qTotMes);
    W.numD(k, "qTotAnt", cana.qTotAnt);
    W.numD(k, "qTotGer", cana.qTotGer);
    W.num(k, "vFor", cana.vFor);
    W.num(k, "vTotDed", cana.vTotDed);
    W.num(k, "vLiqFor", cana.vLiqFor);
    n = 0;
    for (const TForDiaCollectionItem &d : cana.fordia) {
        const QString sd = QStringLiteral("forDia") + n3(++n);
        W.inteiro(sd, "dia", d.dia);
        W.num(sd, "qtde", d.qtde);
    }
    n = 0;
    for (const TDeducCollectionItem &d : cana.deduc) {
        const QString sd = QStringLiteral("deduc") + n3(++n);
        W.txt(sd, "xDed", d.xDed);
        W.num(sd, "vDed", d.vDed);
    }

    const TinfRespTec &rt2 = nfe.infRespTec;
    // The technical responsible is written when any of its four fields is filled.
    if (!rt2.CNPJ.isEmpty() || !rt2.xContato.isEmpty() || !rt2.email.isEmpty() || !rt2.fone.isEmpty()) {
        const QString sr = QStringLiteral("infRespTec");
        W.txt(sr, "CNPJ", rt2.CNPJ);
        W.txt(sr, "xContato", rt2.xContato);
        W.txt(sr, "email", rt2.email);
        W.txt(sr, "fone", rt2.fone);
    }

    const TProcNFe &pr = nfe.procNFe;
    const QString sp = QStringLiteral("procNFe");
    // procNFe is always written with whatever the protocol fields hold, even for a note that has
    // no protocol.
    W.txt(sp, "tpAmb", TpAmbToStr(pr.tpAmb));
    W.txt(sp, "verAplic", pr.verAplic);
    W.txt(sp, "chNFe", pr.chNFe);
    W.dataHora(sp, "dhRecbto", pr.dhRecbto);
    W.txt(sp, "nProt", pr.nProt);
    W.txt(sp, "digVal", pr.digVal);
    W.inteiro(sp, "cStat", pr.cStat);
    W.txt(sp, "xMotivo", pr.xMotivo);
}

} // namespace

QString GerarNFeIni(const TNFe &nfe)
{
    // The header, item and closing passes must run in this order, since the section order of the
    // output follows the order of the first writes.
    Escrita W;
    escreverCabecalho(W, nfe);
    int n = 0;
    // Items are numbered by position, starting at 1 because of the pre-increment.
    for (const TDetCollectionItem &det : nfe.Det)
        escreverItem(W, nfe, det, ++n);
    escreverRodape(W, nfe);
    return W.Texto();
}

} // namespace corvane::nfce
