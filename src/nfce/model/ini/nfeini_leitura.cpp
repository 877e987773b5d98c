/*
 * Fills a TNFe from the text of a note INI. LerNFeIni wraps the IniTexto in one Leitura and passes
 * it to section readers, which each write their own part of the note in a fixed sequence. Every
 * key is looked up through a list of alias names, and the last one present wins. Many sections
 * accept two names, with the first taking precedence when it exists. Repeated groups use
 * zero-filled sections numbered 001 up to 999 and stop at the first number whose deciding key is
 * absent, empty or, in most lists, "FIM". Unreadable decimals, dates and strict integers throw
 * EFiscalDFeException, while loose integers and coded values fall back to defaults.
 */
#include "nfce/model/ini/nfeini.h"
#include "nfce/model/ini/nfeini_formatos.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QRegularExpression>

#include <initializer_list>

namespace corvane::nfce {

namespace {

// This literal value ends several numbered lists just as an empty key does; see vazioOuFim.
const QString kFim = QStringLiteral("FIM");

// A key read after its aliases: the last of the names present wins, even when it is empty.
struct Valor
{
    QString texto;
    // Holds the alias that supplied the text, or the first alias when none was present, so error
    // messages always name a key.
    QString chave;
    // Tells an absent key from one written with an empty value. txt, inteiro and data rely on this
    // difference, while vazio treats both alike.
    bool presente = false;
    bool vazio() const { return !presente || texto.isEmpty(); }
    bool vazioOuFim() const { return vazio() || texto == kFim; }
};

// Gives typed reads over an IniTexto that it holds by reference, so the IniTexto must outlive the
// Leitura. Every method is const and only reads it.
class Leitura
{
public:
    explicit Leitura(const IniTexto &ini) : m_ini(ini) {}

    bool existe(const QString &secao) const { return m_ini.SecaoExiste(secao); }
    // The first name when a section of that name exists, else the second.
    QString escolher(const QString &a, const QString &b) const { return existe(a) ? a : b; }

    // Walks every alias without stopping, so a later alias overrides an earlier one. With xLgr=A
    // and Logradouro=B both present, the result is B with chave "Logradouro". The list must not be
    // empty, because its first element is dereferenced.
    Valor ler(const QString &secao, std::initializer_list<QString> chaves) const
    {
        Valor v;
        v.chave = *chaves.begin();
        for (const QString &c : chaves) {
            if (m_ini.ChaveExiste(secao, c)) {
                v.texto = m_ini.Ler(secao, c);
                v.chave = c;
                v.presente = true;
            }
        }
        return v;
    }

    // A present empty value is returned as empty, not replaced by padrao; only an absent key
    // yields padrao.
    QString txt(const QString &secao, std::initializer_list<QString> chaves, const QString &padrao = QString()) const
    {
        const Valor v = ler(secao, chaves);
        return v.presente ? v.texto : padrao;
    }

    // An absent key and text that lerInteiro rejects both give padrao without any error, so
    // CEP=abc reads as 0.
    int inteiro(const QString &secao, std::initializer_list<QString> chaves, int padrao = 0) const
    {
        const Valor v = ler(secao, chaves);
        if (!v.presente)
            return padrao;
        bool ok = false;
        const int n = ini::lerInteiro(v.texto, ok);
        return ok ? n : padrao;
    }

    // Has no default: an absent or blank key also fails lerInteiro and throws. Callers therefore
    // check presence first when the field is optional.
    int inteiroEstrito(const QString &secao, std::initializer_list<QString> chaves) const
    {
        const Valor v = ler(secao, chaves);
        bool ok = false;
        const int n = ini::lerInteiro(v.texto, ok);
        if (!ok)
            throw erro(secao, v, QStringLiteral("um número inteiro"));
        return n;
    }

    // Absent or empty gives padrao. Anything else must parse, so "1.234,5" throws instead of
    // silently becoming the default.
    Decimal4 num(const QString &secao, std::initializer_list<QString> chaves, Decimal4 padrao = Decimal4()) const
    {
        const Valor v = ler(secao, chaves);
        if (v.vazio())
            return padrao;
        const auto d = ini::lerDecimal(v.texto);
        if (!d)
            throw erro(secao, v, QStringLiteral("um número"));
        return *d;
    }

    // Follows the same rules as num, but yields a double through lerDouble.
    double numD(const QString &secao, std::initializer_list<QString> chaves, double padrao = 0) const
    {
        const Valor v = ler(secao, chaves);
        if (v.vazio())
            return padrao;
        bool ok = false;
        const double d = ini::lerDouble(v.texto, ok);
        if (!ok)
            throw erro(secao, v, QStringLiteral("um número"));
        return d;
    }

    // Absent gives an invalid QDateTime. A present empty value or "0" also gives one, because
    // lerDataHora accepts those with ok set. Any other text that fails to parse throws.
    QDateTime data(const QString &secao, std::initializer_list<QString> chaves) const
    {
        const Valor v = ler(secao, chaves);
        if (!v.presente)
            return QDateTime();
        bool ok = false;
        const QDateTime d = ini::lerDataHora(v.texto, ok);
        if (!ok)
            throw erro(secao, v, QStringLiteral("uma data"));
        return d;
    }

    // The converter's ok flag is discarded and its result is returned as it is. When the key is
    // absent, the padrao text itself goes through the converter, so defaults are given as INI
    // codes such as "0" or "1".
    template <typename E>
    E cod(const QString &secao, std::initializer_list<QString> chaves, const QString &padrao,
          E (*conversor)(bool &, const QString &)) const
    {
        bool ok = false;
        return conversor(ok, txt(secao, chaves, padrao).trimmed());
    }

private:
    // Returns the exception without throwing it, and its message names the section, the alias
    // actually used, the raw text and what was expected.
    static EFiscalDFeException erro(const QString &secao, const Valor &v, const QString &esperado)
    {
        return EFiscalDFeException(QStringLiteral("INI inválido: [%1] %2 = \"%3\" não é %4.")
                                       .arg(secao, v.chave, v.texto, esperado));
    }

    const IniTexto &m_ini;
};

using ini::n3;

// Reads an address from section s; the emitter and the recipient both use it.
void lerEndereco(const Leitura &L, const QString &s, TEndereco &e)
{
    e.xLgr = L.txt(s, {"xLgr", "Logradouro"});
    // nro and xCpl are assigned only when non-empty, so an absent or blank key leaves whatever
    // value the field already held.
    const QString nro = L.txt(s, {"nro", "Numero"});
    if (!nro.isEmpty())
        e.nro = nro;
    const QString xCpl = L.txt(s, {"xCpl", "Complemento"});
    if (!xCpl.isEmpty())
        e.xCpl = xCpl;
    e.xBairro = L.txt(s, {"xBairro", "Bairro"});
    e.cMun = L.inteiro(s, {"cMun", "CidadeCod"});
    e.xMun = L.txt(s, {"xMun", "Cidade"});
    e.UF = L.txt(s, {"UF"});
    e.CEP = L.inteiro(s, {"CEP"});
    // cPais falls back to 1058 when its key is absent, blank or unreadable. xPais becomes "BRASIL"
    // only when absent, so a blank xPais stays empty.
    e.cPais = L.inteiro(s, {"cPais", "PaisCod"}, 1058);
    e.xPais = L.txt(s, {"xPais", "Pais"}, QStringLiteral("BRASIL"));
    e.fone = L.txt(s, {"Fone"});
}

// Leaves the place struct untouched unless one of the document aliases holds a non-empty value;
// CNPJ wins over CPF and CNPJCPF when several are present.
void lerLocal(const Leitura &L, const QString &s, TLocal &l)
{
    const Valor doc = L.ler(s, {"CNPJCPF", "CPF", "CNPJ"});
    if (doc.vazio())
        return;
    l.CNPJCPF = doc.texto;
    l.xNome = L.txt(s, {"xNome"});
    l.xLgr = L.txt(s, {"xLgr"});
    l.nro = L.txt(s, {"nro"});
    l.xCpl = L.txt(s, {"xCpl"});
    l.xBairro = L.txt(s, {"xBairro"});
    l.cMun = L.inteiro(s, {"cMun"});
    l.xMun = L.txt(s, {"xMun"});
    l.UF = L.txt(s, {"UF"});
    l.CEP = L.inteiro(s, {"CEP"});
    l.cPais = L.inteiro(s, {"cPais", "PaisCod"}, 1058);
    l.xPais = L.txt(s, {"xPais", "Pais"}, QStringLiteral("BRASIL"));
    l.fone = L.txt(s, {"Fone"});
    l.Email = L.txt(s, {"Email"});
    l.IE = L.txt(s, {"IE"});
}

void lerIdentificacao(const Leitura &L, TNFe &nfe, const PadroesNFeIni &p)
{
    // Uses "Identificacao" when that section exists and "ide" otherwise; all keys below come from
    // that one section.
    const QString s = L.escolher(QStringLiteral("Identificacao"), QStringLiteral("ide"));
    TIde &ide = nfe.Ide;
    ide.cNF = L.inteiro(s, {"cNF", "Codigo"});
    ide.natOp = L.txt(s, {"natOp", "NaturezaOperacao"});
    // For coded fields an absent key sends the default code through the converter, so absent
    // indPag converts "0".
    ide.indPag = L.cod(s, {"indPag", "FormaPag"}, QStringLiteral("0"), StrToIndPag);
    ide.modelo = L.inteiro(s, {"mod", "Modelo"}, 65);
    ide.serie = L.inteiro(s, {"Serie"}, 1);
    ide.nNF = L.inteiro(s, {"nNF", "Numero"});
    ide.dEmi = L.data(s, {"dhEmi", "dEmi", "Emissao"});
    ide.dSaiEnt = L.data(s, {"dhSaiEnt", "dSaiEnt", "Saida"});
    ide.hSaiEnt = L.data(s, {"hSaiEnt"});
    ide.tpNF = L.cod(s, {"tpNF", "Tipo"}, QStringLiteral("1"), StrToTpNF);
    ide.idDest = L.cod(s, {"idDest"}, QStringLiteral("1"), StrToIdDest);
    ide.tpImp = L.cod(s, {"tpImp"}, QStringLiteral("1"), StrToTpImp);
    // The emission type and environment defaults come from the caller's padroes, not from fixed
    // codes.
    ide.tpEmis = L.cod(s, {"tpEmis"}, p.tpEmis, StrToTpEmis);
    ide.tpAmb = L.cod(s, {"tpAmb"}, p.tpAmb, StrToTpAmb);
    ide.finNFe = L.cod(s, {"finNFe", "Finalidade"}, QStringLiteral("0"), StrToFinNFe);
    ide.indFinal = L.cod(s, {"indFinal"}, QStringLiteral("0"), StrToIndFinal);
    ide.indPres = L.cod(s, {"indPres"}, QStringLiteral("0"), StrToIndPres);
    ide.indIntermed = L.txt(s, {"indIntermed"});
    ide.procEmi = L.cod(s, {"procEmi"}, QStringLiteral("0"), StrToProcEmi);
    ide.verProc = L.txt(s, {"verProc"}, QStringLiteral("FiscalNFe"));
    ide.dhCont = L.data(s, {"dhCont"});
    ide.xJust = L.txt(s, {"xJust"});

    // For each NFrefNNN, an absent, empty or "FIM" Tipo is inferred from the first non-empty key
    // among refNFe, refCTe, nECF, IE and CNPJ, in that order. When none is set the list ends.
    // NFref002 with only refCTe gives "CTE", and an empty NFref003 stops the list. Tipo is
    // uppercased, so "nfe" matches "NFE".
    for (int n = 1; n <= 999; ++n) {
        const QString r = QStringLiteral("NFref") + n3(n);
        QString tipo = L.txt(r, {"Tipo"}).toUpper();
        if (tipo.isEmpty() || tipo == kFim) {
            if (!L.txt(r, {"refNFe"}).isEmpty())
                tipo = QStringLiteral("NFE");
            else if (!L.txt(r, {"refCTe"}).isEmpty())
                tipo = QStringLiteral("CTE");
            else if (!L.txt(r, {"nECF"}).isEmpty())
                tipo = QStringLiteral("ECF");
            else if (!L.txt(r, {"IE"}).isEmpty())
                tipo = QStringLiteral("NFP");
            else if (!L.txt(r, {"CNPJ"}).isEmpty())
                tipo = QStringLiteral("NF");
            else
                break;
        }
        // The item is appended first and then filled by the branch that matches tipo.
        TNFrefCollectionItem &ref = *ide.NFref.New();
        if (tipo == QStringLiteral("NFE")) {
            ref.refNFe = L.txt(r, {"refNFe"});
        } else if (tipo == QStringLiteral("NF")) {
            ref.RefNF.cUF = L.inteiro(r, {"cUF"});
            ref.RefNF.AAMM = L.txt(r, {"AAMM"});
            ref.RefNF.CNPJ = L.txt(r, {"CNPJ"});
            ref.RefNF.modelo = L.inteiro(r, {"mod", "Modelo"});
            ref.RefNF.serie = L.inteiro(r, {"Serie"});
            ref.RefNF.nNF = L.inteiro(r, {"nNF"});
        } else if (tipo == QStringLiteral("NFP")) {
            ref.RefNFP.cUF = L.inteiro(r, {"cUF"});
            ref.RefNFP.AAMM = L.txt(r, {"AAMM"});
            ref.RefNFP.CNPJCPF = L.txt(r, {"CNPJCPF", "CPF", "CNPJ"});
            ref.RefNFP.IE = L.txt(r, {"IE"});
            ref.RefNFP.modelo = L.txt(r, {"mod", "Modelo"});
            ref.RefNFP.serie = L.inteiro(r, {"Serie"});
            ref.RefNFP.nNF = L.inteiro(r, {"nNF"});
        } else if (tipo == QStringLiteral("CTE")) {
            ref.refCTe = L.txt(r, {"refCTe"});
        } else if (tipo == QStringLiteral("ECF")) {
            // The writer has always put the model under "modelo": read it too.
            ref.RefECF.modelo = L.cod(r, {"modelo", "mod", "ModECF"}, QString(), StrToECFModRef);
            ref.RefECF.nECF = L.txt(r, {"nECF"});
            ref.RefECF.nCOO = L.txt(r, {"nCOO"});
        }
    }
}

// lerEndereco must run before the two Ide lines at the end. cUF defaults to the code of the
// address UF, and cMunFG to the address cMun.
void lerEmitente(const Leitura &L, TNFe &nfe)
{
    const QString s = L.escolher(QStringLiteral("Emitente"), QStringLiteral("emit"));
    TEmit &e = nfe.Emit;
    e.CNPJCPF = L.txt(s, {"CNPJCPF", "CNPJ"});
    e.xNome = L.txt(s, {"xNome", "Razao"});
    e.xFant = L.txt(s, {"xFant", "Fantasia"});
    e.IE = L.txt(s, {"IE"});
    e.IEST = L.txt(s, {"IEST"});
    e.IM = L.txt(s, {"IM"});
    e.CNAE = L.txt(s, {"CNAE"});
    e.CRT = L.cod(s, {"CRT"}, QStringLiteral("3"), StrToCRT);
    lerEndereco(L, s, e.EnderEmit);
    nfe.Ide.cUF = L.inteiro(s, {"cUF"}, UFparaCodigo(e.EnderEmit.UF));
    // cMunFG also accepts CidadeCod, the same alias the address used for cMun, so one CidadeCod
    // key fills both.
    nfe.Ide.cMunFG = L.inteiro(s, {"cMunFG", "CidadeCod"}, e.EnderEmit.cMun);
}

void lerPartes(const Leitura &L, TNFe &nfe)
{
    const QString a = QStringLiteral("Avulsa");
    // The Avulsa group is read only when its CNPJ is non-empty.
    if (!L.ler(a, {"CNPJ"}).vazio()) {
        TAvulsa &av = nfe.Avulsa;
        av.CNPJ = L.txt(a, {"CNPJ"});
        av.xOrgao = L.txt(a, {"xOrgao"});
        av.matr = L.txt(a, {"matr"});
        av.xAgente = L.txt(a, {"xAgente"});
        av.fone = L.txt(a, {"fone"});
        av.UF = L.txt(a, {"UF"});
        av.nDAR = L.txt(a, {"nDAR"});
        av.dEmi = L.data(a, {"dEmi"});
        av.vDAR = L.num(a, {"vDAR"});
        av.repEmi = L.txt(a, {"repEmi"});
        av.dPag = L.data(a, {"dPag"});
    }

    const QString s = L.escolher(QStringLiteral("Destinatario"), QStringLiteral("dest"));
    TDest &d = nfe.Dest;
    d.idEstrangeiro = L.txt(s, {"idEstrangeiro"});
    // CPF is listed first, so when CNPJCPF or CNPJ is also present the later alias replaces it.
    d.CNPJCPF = L.txt(s, {"CPF", "CNPJCPF", "CNPJ"});
    d.xNome = L.txt(s, {"xNome", "NomeRazao"});
    d.indIEDest = L.cod(s, {"indIEDest"}, QStringLiteral("1"), StrToIndIEDest);
    d.IE = L.txt(s, {"IE"});
    d.ISUF = L.txt(s, {"ISUF"});
    d.IM = L.txt(s, {"IM"});
    d.Email = L.txt(s, {"Email"});
    lerEndereco(L, s, d.EnderDest);

    lerLocal(L, QStringLiteral("Retirada"), nfe.Retirada);
    lerLocal(L, QStringLiteral("Entrega"), nfe.Entrega);

    // Non-digit characters are removed, so "123.456.789-09" becomes "12345678909". A missing key,
    // or one with no digits at all, ends the authorised list.
    for (int n = 1; n <= 999; ++n) {
        const QString doc = L.txt(QStringLiteral("autXML") + n3(n), {"CNPJCPF", "CPF", "CNPJ"})
                                .remove(QRegularExpression(QStringLiteral("\\D")));
        if (doc.isEmpty())
            break;
        nfe.autXML.New()->CNPJCPF = doc;
    }
}

// Reads item data from product section s. i is the item's three-digit number and is appended to
// the names of its sub-sections: "rastro" + "001" + "002" is the second batch of item 1.
void lerProduto(const Leitura &L, const QString &s, const QString &i, TDetCollectionItem &det)
{
    TProd &p = det.Prod;
    det.infAdProd = L.txt(s, {"infAdProd"});
    p.cProd = L.txt(s, {"cProd", "Codigo"});
    const QString ean = L.txt(s, {"cEAN", "EAN"});
    // cEAN and cEANTrib are overwritten only when non-empty; otherwise the field keeps its prior
    // value.
    if (!ean.isEmpty())
        p.cEAN = ean;
    p.xProd = L.txt(s, {"xProd", "Descricao"});
    p.NCM = L.txt(s, {"NCM"});
    p.CEST = L.txt(s, {"CEST"});
    p.indEscala = L.cod(s, {"indEscala"}, QString(), StrToIndEscala);
    p.CNPJFab = L.txt(s, {"CNPJFab"});
    p.cBenef = L.txt(s, {"cBenef"});
    p.EXTIPI = L.txt(s, {"EXTIPI"});
    p.CFOP = L.txt(s, {"CFOP"});
    p.uCom = L.txt(s, {"uCom", "Unidade"});
    p.qCom = L.num(s, {"qCom", "Quantidade"});
    p.vUnCom = L.numD(s, {"vUnCom", "ValorUnitario"});
    p.vProd = L.num(s, {"vProd", "ValorTotal"});
    const QString eanTrib = L.txt(s, {"cEANTrib"});
    if (!eanTrib.isEmpty())
        p.cEANTrib = eanTrib;
    // The taxable unit, quantity and unit price default to the commercial ones read above, so
    // those reads must come first.
    p.uTrib = L.txt(s, {"uTrib"}, p.uCom);
    p.qTrib = L.num(s, {"qTrib"}, p.qCom);
    p.vUnTrib = L.numD(s, {"vUnTrib"}, p.vUnCom);
    p.vFrete = L.num(s, {"vFrete"});
    p.vSeg = L.num(s, {"vSeg"});
    p.vDesc = L.num(s, {"vDesc", "ValorDesconto"});
    p.vOutro = L.num(s, {"vOutro"});
    p.IndTot = L.cod(s, {"indTot"}, QStringLiteral("1"), StrToIndTot);
    p.xPed = L.txt(s, {"xPed"});
    p.nItemPed = L.txt(s, {"nItemPed"});
    p.nFCI = L.txt(s, {"nFCI"});
    p.nRECOPI = L.txt(s, {"nRECOPI"});
    // These two values may be replaced below by the item's impostoDevol section.
    det.pDevol = L.num(s, {"pDevol"});
    det.vIPIDevol = L.num(s, {"vIPIDevol"});
    det.Imposto.vTotTrib = L.num(s, {"vTotTrib"});

    // NVE codes stop at the first section whose NVE key is absent or empty.
    for (int n = 1; n <= 999; ++n) {
        const Valor v = L.ler(QStringLiteral("NVE") + i + n3(n), {"NVE"});
        if (v.vazio())
            break;
        p.NVE.New()->NVE = v.texto;
    }
    // Batches stop at the first section whose nLote is absent or empty. The quantity and dates of
    // each batch follow the num and data rules.
    for (int n = 1; n <= 999; ++n) {
        const QString r = QStringLiteral("rastro") + i + n3(n);
        const Valor lote = L.ler(r, {"nLote"});
        if (lote.vazio())
            break;
        TRastroCollectionItem &e = *p.rastro.New();
        e.nLote = lote.texto;
        e.qLote = L.num(r, {"qLote"});
        e.dFab = L.data(r, {"dFab"});
        e.dVal = L.data(r, {"dVal"});
        e.cAgreg = L.txt(r, {"cAgreg"});
    }
    // DI sections are numbered per item (DI + item + d). Each DI's additions use another counter:
    // LADI001002003 is addition 3 of DI 2 of item 1, with "LADI" preferred over "adi".
    for (int d = 1; d <= 999; ++d) {
        const QString sd = QStringLiteral("DI") + i + n3(d);
        const Valor nDi = L.ler(sd, {"nDi", "NumeroDI"});
        if (nDi.vazio())
            break;
        TDICollectionItem &di = *p.DI.New();
        di.nDi = nDi.texto;
        di.dDi = L.data(sd, {"dDi", "DataRegistroDI"});
        di.xLocDesemb = L.txt(sd, {"xLocDesemb", "LocalDesembaraco"});
        di.UFDesemb = L.txt(sd, {"UFDesemb", "UFDesembaraco"});
        di.dDesemb = L.data(sd, {"dDesemb", "DataDesembaraco"});
        di.cExportador = L.txt(sd, {"cExportador", "CodigoExportador"});
        di.tpViaTransp = L.cod(sd, {"tpViaTransp"}, QString(), StrToTpViaTransp);
        di.vAFRMM = L.num(sd, {"vAFRMM"});
        di.tpIntermedio = L.cod(sd, {"tpIntermedio"}, QString(), StrToTpIntermedio);
        di.CNPJ = L.txt(sd, {"CNPJ"});
        di.UFTerceiro = L.txt(sd, {"UFTerceiro"});
        for (int n = 1; n <= 999; ++n) {
            const QString sa = L.escolher(QStringLiteral("LADI") + i + n3(d) + n3(n),
                                          QStringLiteral("adi") + i + n3(d) + n3(n));
            // The presence check comes first, so a missing nAdicao ends the list. A present value
            // that is not an integer, such as "12a", then throws in inteiroEstrito.
            if (L.ler(sa, {"nAdicao", "NumeroAdicao"}).vazioOuFim())
                break;
            TAdiCollectionItem &adi = *di.adi.New();
            adi.nAdicao = L.inteiroEstrito(sa, {"nAdicao", "NumeroAdicao"});
            // nSeqAdi defaults to the loop counter, so the third addition gets 3 when the key is
            // missing or unreadable.
            adi.nSeqAdi = L.inteiro(sa, {"nSeqAdi"}, n);
            adi.cFabricante = L.txt(sa, {"cFabricante", "CodigoFabricante"});
            adi.vDescDI = L.num(sa, {"vDescDI", "DescontoADI"});
            adi.nDraw = L.txt(sa, {"nDraw"});
        }
    }
    for (int n = 1; n <= 999; ++n) {
        const QString se = QStringLiteral("detExport") + i + n3(n);
        // An export detail continues the list when either nRE or nDraw holds a real value.
        if (L.ler(se, {"nRE"}).vazioOuFim() && L.ler(se, {"nDraw"}).vazioOuFim())
            break;
        TdetExportCollectionItem &e = *p.detExport.New();
        e.nDraw = L.txt(se, {"nDraw"});
        e.nRE = L.txt(se, {"nRE"});
        e.chNFe = L.txt(se, {"chNFe"});
        e.qExport = L.num(se, {"qExport"});
    }
    const QString dev = QStringLiteral("impostoDevol") + i;
    // When this section has pDevol, both devolution values read from the product section are
    // replaced.
    if (!L.ler(dev, {"pDevol"}).vazioOuFim()) {
        det.pDevol = L.num(dev, {"pDevol"});
        det.vIPIDevol = L.num(dev, {"vIPIDevol"});
    }

    const QString sv = L.escolher(QStringLiteral("Veiculo") + i, QStringLiteral("veicProd") + i);
    // The vehicle group is read only when Chassi is non-empty, under "Veiculo" when that section
    // exists and "veicProd" otherwise.
    if (!L.ler(sv, {"Chassi"}).vazio()) {
        TveicProd &v = p.veicProd;
        v.tpOP = L.cod(sv, {"tpOP"}, QStringLiteral("0"), StrToTpOP);
        v.chassi = L.txt(sv, {"Chassi"});
        v.cCor = L.txt(sv, {"cCor"});
        v.xCor = L.txt(sv, {"xCor"});
        v.pot = L.txt(sv, {"pot"});
        v.Cilin = L.txt(sv, {"Cilin", "CM3"});
        v.pesoL = L.txt(sv, {"pesoL"});
        v.pesoB = L.txt(sv, {"pesoB"});
        v.nSerie = L.txt(sv, {"nSerie"});
        v.tpComb = L.txt(sv, {"tpComb"});
        v.nMotor = L.txt(sv, {"nMotor"});
        v.CMT = L.txt(sv, {"CMT", "CMKG"});
        v.dist = L.txt(sv, {"dist"});
        v.anoMod = L.inteiro(sv, {"anoMod"});
        v.anoFab = L.inteiro(sv, {"anoFab"});
        v.tpPint = L.txt(sv, {"tpPint"});
        v.tpVeic = L.inteiro(sv, {"tpVeic"});
        v.espVeic = L.inteiro(sv, {"espVeic"});
        v.VIN = L.txt(sv, {"VIN"});
        v.condVeic = L.cod(sv, {"condVeic"}, QStringLiteral("1"), StrToCondVeic);
        v.cMod = L.txt(sv, {"cMod"});
        v.cCorDENATRAN = L.txt(sv, {"cCorDENATRAN"});
        v.lota = L.inteiro(sv, {"lota"});
        v.tpRest = L.inteiro(sv, {"tpRest"});
    }

    for (int n = 1; n <= 999; ++n) {
        // Medicine sections prefer "Medicamento" over "med" per number, and the list ends at an
        // absent, empty or "FIM" cProdANVISA.
        const QString sm = L.escolher(QStringLiteral("Medicamento") + i + n3(n), QStringLiteral("med") + i + n3(n));
        const Valor cod = L.ler(sm, {"cProdANVISA"});
        if (cod.vazioOuFim())
            break;
        TmedCollectionItem &m = *p.med.New();
        m.cProdANVISA = cod.texto;
        m.nLote = L.txt(sm, {"nLote"});
        m.xMotivoIsencao = L.txt(sm, {"xMotivoIsencao"});
        m.qLote = L.num(sm, {"qLote"});
        m.dFab = L.data(sm, {"dFab"});
        m.dVal = L.data(sm, {"dVal"});
        m.vPMC = L.num(sm, {"vPMC"});
    }
    for (int n = 1; n <= 999; ++n) {
        const QString sa = QStringLiteral("Arma") + i + n3(n);
        const Valor serie = L.ler(sa, {"nSerie"});
        if (serie.vazioOuFim())
            break;
        TarmaCollectionItem &a = *p.arma.New();
        a.tpArma = L.cod(sa, {"tpArma"}, QStringLiteral("0"), StrToTpArma);
        a.nSerie = serie.texto;
        a.nCano = L.txt(sa, {"nCano"});
        a.descr = L.txt(sa, {"descr"});
    }

    const QString sc = L.escolher(QStringLiteral("Combustivel") + i, QStringLiteral("comb") + i);
    // The fuel group is gated on cProdANP. Inside it, the CIDE, encerrante and ICMSComb
    // sub-sections are read unconditionally, while ICMSInter and ICMSCons each need their own base
    // value.
    if (!L.ler(sc, {"cProdANP"}).vazio()) {
        TComb &c = p.comb;
        c.cProdANP = L.inteiro(sc, {"cProdANP"});
        c.pMixGN = L.num(sc, {"pMixGN"});
        c.descANP = L.txt(sc, {"descANP"});
        c.pGLP = L.num(sc, {"pGLP"});
        c.pGNn = L.num(sc, {"pGNn"});
        c.pGNi = L.num(sc, {"pGNi"});
        c.vPart = L.num(sc, {"vPart"});
        c.CODIF = L.txt(sc, {"CODIF"});
        c.qTemp = L.num(sc, {"qTemp"});
        c.UFcons = L.txt(sc, {"UFCons"});
        const QString cide = QStringLiteral("CIDE") + i;
        c.CIDE.qBCProd = L.num(cide, {"qBCprod"});
        c.CIDE.vAliqProd = L.num(cide, {"vAliqProd"});
        c.CIDE.vCIDE = L.num(cide, {"vCIDE"});
        const QString enc = QStringLiteral("encerrante") + i;
        c.encerrante.nBico = L.inteiro(enc, {"nBico"});
        c.encerrante.nBomba = L.inteiro(enc, {"nBomba"});
        c.encerrante.nTanque = L.inteiro(enc, {"nTanque"});
        c.encerrante.vEncIni = L.num(enc, {"vEncIni"});
        c.encerrante.vEncFin = L.num(enc, {"vEncFin"});
        const QString ic = QStringLiteral("ICMSComb") + i;
        c.ICMS.vBCICMS = L.num(ic, {"vBCICMS"});
        c.ICMS.vICMS = L.num(ic, {"vICMS"});
        c.ICMS.vBCICMSST = L.num(ic, {"vBCICMSST"});
        c.ICMS.vICMSST = L.num(ic, {"vICMSST"});
        const QString inter = QStringLiteral("ICMSInter") + i;
        if (!L.ler(inter, {"vBCICMSSTDest"}).vazio()) {
            c.ICMSInter.vBCICMSSTDest = L.num(inter, {"vBCICMSSTDest"});
            c.ICMSInter.vICMSSTDest = L.num(inter, {"vICMSSTDest"});
        }
        const QString cons = QStringLiteral("ICMSCons") + i;
        if (!L.ler(cons, {"vBCICMSSTCons"}).vazio()) {
            c.ICMSCons.vBCICMSSTCons = L.num(cons, {"vBCICMSSTCons"});
            c.ICMSCons.vICMSSTCons = L.num(cons, {"vICMSSTCons"});
            c.ICMSCons.UFcons = L.txt(cons, {"UFCons"});
        }
    }
}

// Reads the taxes of item i; each group lives in its own section, named as the group plus i, such
// as "ICMS001".
void lerImpostos(const Leitura &L, const QString &i, TDetCollectionItem &det)
{
    TImposto &imp = det.Imposto;
    const QString si = QStringLiteral("ICMS") + i;
    // ICMS is read when either CST or CSOSN holds something other than empty or "FIM". An absent
    // CST then converts as "00".
    if (!L.ler(si, {"CST"}).vazioOuFim() || !L.ler(si, {"CSOSN"}).vazioOuFim()) {
        TICMS &c = imp.ICMS;
        c.orig = L.cod(si, {"orig", "Origem"}, QStringLiteral("0"), StrToOrig);
        c.CST = L.cod(si, {"CST"}, QStringLiteral("00"), StrToCSTICMS);
        c.CSOSN = L.cod(si, {"CSOSN"}, QString(), StrToCSOSN);
        c.modBC = L.cod(si, {"modBC", "Modalidade"}, QStringLiteral("0"), StrToModBC);
        c.pRedBC = L.num(si, {"pRedBC", "PercentualReducao"});
        c.vBC = L.num(si, {"vBC", "ValorBase"});
        c.pICMS = L.num(si, {"pICMS", "Aliquota"});
        c.vICMS = L.num(si, {"vICMS", "Valor"});
        c.vBCFCP = L.num(si, {"vBCFCP", "ValorBaseFCP"});
        c.pFCP = L.num(si, {"pFCP", "PercentualFCP"});
        c.vFCP = L.num(si, {"vFCP", "ValorFCP"});
        c.modBCST = L.cod(si, {"modBCST", "ModalidadeST"}, QStringLiteral("0"), StrToModBCST);
        c.pMVAST = L.num(si, {"pMVAST", "PercentualMargemST"});
        c.pRedBCST = L.num(si, {"pRedBCST", "PercentualReducaoST"});
        c.vBCST = L.num(si, {"vBCST", "ValorBaseST"});
        c.pICMSST = L.num(si, {"pICMSST", "AliquotaST"});
        c.vICMSST = L.num(si, {"vICMSST", "ValorST"});
        c.vBCFCPST = L.num(si, {"vBCFCPST", "ValorBaseFCPST"});
        c.pFCPST = L.num(si, {"pFCPST", "PercentualFCPST"});
        c.vFCPST = L.num(si, {"vFCPST", "ValorFCPST"});
        c.UFST = L.txt(si, {"UFST"});
        c.pBCOp = L.num(si, {"pBCOp"});
        c.vBCSTRet = L.num(si, {"vBCSTRet"});
        c.pST = L.num(si, {"pST"});
        c.vICMSSTRet = L.num(si, {"vICMSSTRet"});
        c.vBCFCPSTRet = L.num(si, {"vBCFCPSTRet", "ValorBaseFCPSTRes"});
        c.pFCPSTRet = L.num(si, {"pFCPSTRet", "PercentualFCPSTRet"});
        c.vFCPSTRet = L.num(si, {"vFCPSTRet", "ValorFCPSTRet"});
        c.motDesICMS = L.cod(si, {"motDesICMS"}, QStringLiteral("0"), StrToMotDesICMS);
        c.pCredSN = L.num(si, {"pCredSN"});
        c.vCredICMSSN = L.num(si, {"vCredICMSSN"});
        c.vBCSTDest = L.num(si, {"vBCSTDest"});
        c.vICMSSTDest = L.num(si, {"vICMSSTDest"});
        c.vICMSDeson = L.num(si, {"vICMSDeson"});
        c.vICMSOp = L.num(si, {"vICMSOp"});
        c.pDif = L.num(si, {"pDif"});
        c.vICMSDif = L.num(si, {"vICMSDif"});
        c.pRedBCEfet = L.num(si, {"pRedBCEfet"});
        c.vBCEfet = L.num(si, {"vBCEfet"});
        c.pICMSEfet = L.num(si, {"pICMSEfet"});
        c.vICMSEfet = L.num(si, {"vICMSEfet"});
        c.vICMSSubstituto = L.num(si, {"vICMSSubstituto"});
    }

    const QString su = QStringLiteral("ICMSUFDest") + i;
    if (!L.ler(su, {"vBCUFDest"}).vazio()) {
        TICMSUFDest &u = imp.ICMSUFDest;
        u.vBCUFDest = L.num(su, {"vBCUFDest"});
        u.vBCFCPUFDest = L.num(su, {"vBCFCPUFDest"});
        u.pFCPUFDest = L.num(su, {"pFCPUFDest"});
        u.pICMSUFDest = L.num(su, {"pICMSUFDest"});
        u.pICMSInter = L.num(su, {"pICMSInter"});
        u.pICMSInterPart = L.num(su, {"pICMSInterPart"});
        u.vFCPUFDest = L.num(su, {"vFCPUFDest"});
        u.vICMSUFDest = L.num(su, {"vICMSUFDest"});
        u.vICMSUFRemet = L.num(su, {"vICMSUFRemet"});
    }

    const QString sp = QStringLiteral("IPI") + i;
    const Valor cstIpi = L.ler(sp, {"CST"});
    if (!cstIpi.vazio()) {
        bool ok = false;
        // The CST is converted and stored whatever the converter reports, but the other IPI fields
        // are read only when it reports ok.
        imp.IPI.CST = StrToCSTIPI(ok, cstIpi.texto.trimmed());
        if (ok) {
            TIPI &p = imp.IPI;
            p.clEnq = L.txt(sp, {"clEnq", "ClasseEnquadramento"});
            p.CNPJProd = L.txt(sp, {"CNPJProd", "CNPJProdutor"});
            p.cSelo = L.txt(sp, {"cSelo", "CodigoSeloIPI"});
            p.qSelo = L.inteiro(sp, {"qSelo", "QuantidadeSelos"});
            p.cEnq = L.txt(sp, {"cEnq", "CodigoEnquadramento"});
            p.vBC = L.num(sp, {"vBC", "ValorBase"});
            p.qUnid = L.num(sp, {"qUnid", "Quantidade"});
            p.vUnid = L.num(sp, {"vUnid", "ValorUnidade"});
            p.pIPI = L.num(sp, {"pIPI", "Aliquota"});
            p.vIPI = L.num(sp, {"vIPI", "Valor"});
        }
    }

    const QString sii = QStringLiteral("II") + i;
    // The import tax group needs a non-empty base under either alias.
    if (!L.ler(sii, {"vBC", "ValorBase"}).vazio()) {
        imp.II.vBc = L.num(sii, {"vBC", "ValorBase"});
        imp.II.vDespAdu = L.num(sii, {"vDespAdu", "ValorDespAduaneiras"});
        imp.II.vII = L.num(sii, {"vII", "ValorII"});
        imp.II.vIOF = L.num(sii, {"vIOF", "ValorIOF"});
    }

    const QString spis = QStringLiteral("PIS") + i;
    const Valor cstPis = L.ler(spis, {"CST"});
    if (!cstPis.vazio()) {
        bool ok = false;
        // Works as for IPI: the PIS values are read only when the CST converts with ok.
        imp.PIS.CST = StrToCSTPIS(ok, cstPis.texto.trimmed());
        if (ok) {
            imp.PIS.vBC = L.num(spis, {"vBC", "ValorBase"});
            imp.PIS.pPIS = L.num(spis, {"pPIS", "Aliquota"});
            imp.PIS.qBCProd = L.num(spis, {"qBCProd", "Quantidade"});
            imp.PIS.vAliqProd = L.num(spis, {"vAliqProd", "ValorAliquota"});
            imp.PIS.vPIS = L.num(spis, {"vPIS", "Valor"});
        }
    }

    // PISST and COFINSST: present when "ValorBase" + "Quantidade" (or else "vBC" + "qBCProd") say
    // so; an absent first key stands as "F" and an absent second one as "IM".
    auto presenteST = [&L](const QString &s) {
        // When both keys are absent, "F"+"IM" spells "FIM" and the vBC/qBCProd pair is checked
        // instead. ValorBase=10 alone gives "10IM", which counts as present. Both keys present but
        // empty give "", which counts as absent without the second check.
        const QString a = L.txt(s, {"ValorBase"}, QStringLiteral("F")) + L.txt(s, {"Quantidade"}, QStringLiteral("IM"));
        if (a != kFim)
            return !a.isEmpty();
        const QString b = L.txt(s, {"vBC"}, QStringLiteral("F")) + L.txt(s, {"qBCProd"}, QStringLiteral("IM"));
        return b != kFim && !b.isEmpty();
    };
    const QString spst = QStringLiteral("PISST") + i;
    if (presenteST(spst)) {
        imp.PISST.vBc = L.num(spst, {"vBC", "ValorBase"});
        imp.PISST.pPis = L.num(spst, {"pPis", "AliquotaPerc"});
        imp.PISST.qBCProd = L.num(spst, {"qBCProd", "Quantidade"});
        imp.PISST.vAliqProd = L.num(spst, {"vAliqProd", "AliquotaValor"});
        imp.PISST.vPIS = L.num(spst, {"vPIS", "ValorPISST"});
    }

    const QString scof = QStringLiteral("COFINS") + i;
    const Valor cstCof = L.ler(scof, {"CST"});
    if (!cstCof.vazio()) {
        bool ok = false;
        // Works as for PIS: the COFINS values need a CST that converts with ok.
        imp.COFINS.CST = StrToCSTCOFINS(ok, cstCof.texto.trimmed());
        if (ok) {
            imp.COFINS.vBC = L.num(scof, {"vBC", "ValorBase"});
            imp.COFINS.pCOFINS = L.num(scof, {"pCOFINS", "Aliquota"});
            imp.COFINS.qBCProd = L.num(scof, {"qBCProd", "Quantidade"});
            imp.COFINS.vAliqProd = L.num(scof, {"vAliqProd", "ValorAliquota"});
            imp.COFINS.vCOFINS = L.num(scof, {"vCOFINS", "Valor"});
        }
    }
    const QString scst = QStringLiteral("COFINSST") + i;
    if (presenteST(scst)) {
        imp.COFINSST.vBC = L.num(scst, {"vBC", "ValorBase"});
        imp.COFINSST.pCOFINS = L.num(scst, {"pCOFINS", "AliquotaPerc"});
        imp.COFINSST.qBCProd = L.num(scst, {"qBCProd", "Quantidade"});
        imp.COFINSST.vAliqProd = L.num(scst, {"vAliqProd", "AliquotaValor"});
        imp.COFINSST.vCOFINS = L.num(scst, {"vCOFINS", "ValorCOFINSST"});
    }

    const QString siss = QStringLiteral("ISSQN") + i;
    const Valor baseIss = L.ler(siss, {"vBC", "ValorBase"});
    if (!baseIss.vazio()) {
        const auto base = ini::lerDecimal(baseIss.texto);
        // ISSQN needs a readable base above zero. A base of "0" or an unreadable one skips the
        // group quietly instead of throwing as num would. Inside the group, cMunFG is strict and
        // throws when missing.
        if (base && *base > Decimal4()) {
            TISSQN &s = imp.ISSQN;
            s.vBC = *base;
            s.vAliq = L.num(siss, {"vAliq", "Aliquota"});
            s.vISSQN = L.num(siss, {"vISSQN", "ValorISSQN"});
            s.cMunFG = L.inteiroEstrito(siss, {"cMunFG", "MunicipioFatoGerador"});
            s.cListServ = L.txt(siss, {"cListServ", "CodigoServico"});
            s.cSitTrib = L.cod(siss, {"cSitTrib"}, QString(), StrToCSitTrib);
            s.vDeducao = L.num(siss, {"vDeducao", "ValorDeducao"});
            s.vOutro = L.num(siss, {"vOutro", "ValorOutro"});
            s.vDescIncond = L.num(siss, {"vDescIncond", "ValorDescontoIncondicional"});
            s.vDescCond = L.num(siss, {"vDescCond", "vDescontoCondicional"});
            s.vISSRet = L.num(siss, {"vISSRet", "ValorISSRetido"});
            s.indISS = L.cod(siss, {"indISS"}, QString(), StrToIndISS);
            s.cServico = L.txt(siss, {"cServico"});
            s.cMun = L.inteiro(siss, {"cMun"});
            s.cPais = L.inteiro(siss, {"cPais"}, 1058);
            s.nProcesso = L.txt(siss, {"nProcesso"});
            s.indIncentivo = L.cod(siss, {"indIncentivo"}, QString(), StrToIndIncentivo);
        }
    }
}

// The item list ends when the cProd/Codigo key is absent or "FIM". A present but empty code still
// creates an item. nItem follows the section number, so items are numbered 1, 2, 3 in section
// order.
void lerItens(const Leitura &L, TNFe &nfe)
{
    for (int n = 1; n <= 999; ++n) {
        const QString i = n3(n);
        const QString s = L.escolher(QStringLiteral("Produto") + i, QStringLiteral("det") + i);
        const Valor cod = L.ler(s, {"cProd", "Codigo"});
        if (!cod.presente || cod.texto == kFim)
            break;
        TDetCollectionItem &det = *nfe.Det.New();
        det.Prod.nItem = n;
        lerProduto(L, s, i, det);
        // lerProduto and lerImpostos share the item number i, which ties each tax section to its
        // product.
        lerImpostos(L, i, det);
    }
}

void lerTotais(const Leitura &L, TNFe &nfe)
{
    const QString t = QStringLiteral("Total");
    TICMSTot &c = nfe.Total.ICMSTot;
    c.vBC = L.num(t, {"vBC", "BaseICMS"});
    c.vICMS = L.num(t, {"vICMS", "ValorICMS"});
    c.vICMSDeson = L.num(t, {"vICMSDeson"});
    c.vFCP = L.num(t, {"vFCP", "ValorFCP"});
    c.vBCST = L.num(t, {"vBCST", "BaseICMSSubstituicao"});
    c.vST = L.num(t, {"vST", "ValorICMSSubstituicao"});
    c.vFCPST = L.num(t, {"vFCPST", "ValorFCPST"});
    c.vFCPSTRet = L.num(t, {"vFCPSTRet", "ValorFCPSTRet"});
    c.vProd = L.num(t, {"vProd", "ValorProduto"});
    c.vFrete = L.num(t, {"vFrete", "ValorFrete"});
    c.vSeg = L.num(t, {"vSeg", "ValorSeguro"});
    c.vDesc = L.num(t, {"vDesc", "ValorDesconto"});
    c.vII = L.num(t, {"vII", "ValorII"});
    c.vIPI = L.num(t, {"vIPI", "ValorIPI"});
    c.vIPIDevol = L.num(t, {"vIPIDevol", "ValorIPIDevol"});
    c.vPIS = L.num(t, {"vPIS", "ValorPIS"});
    c.vCOFINS = L.num(t, {"vCOFINS", "ValorCOFINS"});
    c.vOutro = L.num(t, {"vOutro", "ValorOutrasDespesas"});
    c.vNF = L.num(t, {"vNF", "ValorNota"});
    c.vTotTrib = L.num(t, {"vTotTrib"});
    c.vFCPUFDest = L.num(t, {"vFCPUFDest"});
    c.vICMSUFDest = L.num(t, {"vICMSUFDest"});
    c.vICMSUFRemet = L.num(t, {"vICMSUFRemet"});

    const QString s = QStringLiteral("ISSQNtot");
    TISSQNtot &q = nfe.Total.ISSQNtot;
    // Service totals prefer the keys in Total and fall back to ISSQNtot. The ISSQNtot value is
    // parsed as the default argument before the Total key is checked, so an unreadable ISSQNtot
    // value throws even when Total supplies the field.
    q.vServ = L.num(t, {"ValorServicos"}, L.num(s, {"vServ"}));
    q.vBC = L.num(t, {"ValorBaseISS"}, L.num(s, {"vBC"}));
    q.vISS = L.num(t, {"ValorISSQN"}, L.num(s, {"vISS"}));
    q.vPIS = L.num(t, {"ValorPISISS"}, L.num(s, {"vPIS"}));
    q.vCOFINS = L.num(t, {"ValorCONFINSISS"}, L.num(s, {"vCOFINS"}));
    q.dCompet = L.data(s, {"dCompet"});
    q.vDeducao = L.num(s, {"vDeducao"});
    q.vOutro = L.num(s, {"vOutro"});
    q.vDescIncond = L.num(s, {"vDescIncond"});
    q.vDescCond = L.num(s, {"vDescCond"});
    q.vISSRet = L.num(s, {"vISSRet"});
    q.cRegTrib = L.cod(s, {"cRegTrib"}, QStringLiteral("1"), StrToCRegTrib);

    const QString r = QStringLiteral("retTrib");
    TretTrib &rt = nfe.Total.retTrib;
    rt.vRetPIS = L.num(r, {"vRetPIS"});
    rt.vRetCOFINS = L.num(r, {"vRetCOFINS"});
    rt.vRetCSLL = L.num(r, {"vRetCSLL"});
    rt.vBCIRRF = L.num(r, {"vBCIRRF"});
    rt.vIRRF = L.num(r, {"vIRRF"});
    rt.vBCRetPrev = L.num(r, {"vBCRetPrev"});
    rt.vRetPrev = L.num(r, {"vRetPrev"});
}

void lerTransporte(const Leitura &L, TNFe &nfe)
{
    // Uses "Transportador" when that section exists and "transp" otherwise. The carrier, ICMS
    // retention and vehicle fields all come from that one section.
    const QString s = L.escolher(QStringLiteral("Transportador"), QStringLiteral("transp"));
    TTransp &t = nfe.Transp;
    t.modFrete = L.cod(s, {"modFrete", "FretePorConta"}, QStringLiteral("0"), StrToModFrete);
    t.Transporta.CNPJCPF = L.txt(s, {"CNPJCPF"});
    t.Transporta.xNome = L.txt(s, {"xNome", "NomeRazao"});
    t.Transporta.IE = L.txt(s, {"IE"});
    t.Transporta.xEnder = L.txt(s, {"xEnder", "Endereco"});
    t.Transporta.xMun = L.txt(s, {"xMun", "Cidade"});
    t.Transporta.UF = L.txt(s, {"UF"});
    t.retTransp.vServ = L.num(s, {"vServ", "ValorServico"});
    t.retTransp.vBCRet = L.num(s, {"vBCRet", "ValorBase"});
    t.retTransp.pICMSRet = L.num(s, {"pICMSRet", "Aliquota"});
    t.retTransp.vICMSRet = L.num(s, {"vICMSRet", "Valor"});
    t.retTransp.CFOP = L.txt(s, {"CFOP"});
    t.retTransp.cMunFG = L.inteiro(s, {"cMunFG", "CidadeCod"});
    t.veicTransp.placa = L.txt(s, {"Placa"});
    t.veicTransp.UF = L.txt(s, {"UFPlaca"});
    t.veicTransp.RNTC = L.txt(s, {"RNTC"});
    t.vagao = L.txt(s, {"vagao"});
    t.balsa = L.txt(s, {"balsa"});

    // Trailers stop at the first absent, empty or "FIM" placa.
    for (int n = 1; n <= 999; ++n) {
        const QString r = QStringLiteral("Reboque") + n3(n);
        const Valor placa = L.ler(r, {"placa"});
        if (placa.vazioOuFim())
            break;
        TreboqueCollectionItem &e = *t.Reboque.New();
        e.placa = placa.texto;
        e.UF = L.txt(r, {"UF"});
        e.RNTC = L.txt(r, {"RNTC"});
    }

    for (int v = 1; v <= 999; ++v) {
        const QString sv = L.escolher(QStringLiteral("Volume") + n3(v), QStringLiteral("vol") + n3(v));
        const Valor qVol = L.ler(sv, {"qVol", "Quantidade"});
        // A volume continues the list when any of six keys is non-empty, so a section with only
        // Marca still adds a volume.
        const bool algum = !qVol.vazio() || !L.ler(sv, {"esp", "Especie"}).vazio() || !L.ler(sv, {"Marca"}).vazio()
                           || !L.ler(sv, {"nVol", "Numeracao"}).vazio() || !L.ler(sv, {"pesoL", "PesoLiquido"}).vazio()
                           || !L.ler(sv, {"pesoB", "PesoBruto"}).vazio();
        if (!algum)
            break;
        TVolCollectionItem &vol = *t.Vol.New();
        // qVol is strict only when given: absent or blank gives 0, while "3x" throws.
        vol.qVol = qVol.vazio() ? 0 : L.inteiroEstrito(sv, {"qVol", "Quantidade"});
        vol.esp = L.txt(sv, {"esp", "Especie"});
        vol.marca = L.txt(sv, {"Marca"});
        vol.nVol = L.txt(sv, {"nVol", "Numeracao"});
        vol.pesoL = L.num(sv, {"pesoL", "PesoLiquido"});
        vol.pesoB = L.num(sv, {"pesoB", "PesoBruto"});
        for (int n = 1; n <= 999; ++n) {
            // Seals of volume v prefer "lacres" over "Lacre", with the volume number before the
            // seal number, as in lacres001002.
            const QString sl = L.escolher(QStringLiteral("lacres") + n3(v) + n3(n), QStringLiteral("Lacre") + n3(v) + n3(n));
            const Valor lacre = L.ler(sl, {"nLacre"});
            if (lacre.vazioOuFim())
                break;
            vol.Lacres.New()->nLacre = lacre.texto;
        }
    }
}

void lerCobrancaEPagamento(const Leitura &L, TNFe &nfe)
{
    const QString f = L.escolher(QStringLiteral("Fatura"), QStringLiteral("fat"));
    nfe.Cobr.Fat.nFat = L.txt(f, {"nFat", "Numero"});
    nfe.Cobr.Fat.vOrig = L.num(f, {"vOrig", "ValorOriginal"});
    nfe.Cobr.Fat.vDesc = L.num(f, {"vDesc", "ValorDesconto"});
    nfe.Cobr.Fat.vLiq = L.num(f, {"vLiq", "ValorLiquido"});
    for (int n = 1; n <= 999; ++n) {
        const QString s = L.escolher(QStringLiteral("Duplicata") + n3(n), QStringLiteral("dup") + n3(n));
        const Valor nDup = L.ler(s, {"nDup", "Numero"});
        if (nDup.vazioOuFim())
            break;
        TDupCollectionItem &d = *nfe.Cobr.Dup.New();
        d.nDup = nDup.texto;
        d.dVenc = L.data(s, {"dVenc", "DataVencimento"});
        d.vDup = L.num(s, {"vDup", "Valor"});
    }
    for (int n = 1; n <= 999; ++n) {
        const QString s = QStringLiteral("pag") + n3(n);
        const Valor tPag = L.ler(s, {"tPag"});
        if (tPag.vazioOuFim())
            break;
        TpagCollectionItem &p = *nfe.pag.New();
        bool ok = false;
        // The converter's ok flag is ignored, so tPag takes whatever the converter returns for the
        // trimmed text.
        p.tPag = StrToTPag(ok, tPag.texto.trimmed());
        p.xPag = L.txt(s, {"xPag"});
        p.vPag = L.num(s, {"vPag"});
        p.indPag = L.cod(s, {"indPag"}, QStringLiteral("0"), StrToIndPag);
        p.tpIntegra = L.cod(s, {"tpIntegra"}, QString(), StrToTpIntegra);
        p.CNPJ = L.txt(s, {"CNPJ"});
        p.tBand = L.cod(s, {"tBand"}, QStringLiteral("99"), StrToTBand);
        p.cAut = L.txt(s, {"cAut"});
        // vTroco is assigned to the whole payment list on every pass. The value left is therefore
        // the one from the last pag section read, or the default when that section has no vTroco.
        nfe.pag.vTroco = L.num(s, {"vTroco"});
    }
}

void lerFechamento(const Leitura &L, TNFe &nfe)
{
    const QString a = L.escolher(QStringLiteral("DadosAdicionais"), QStringLiteral("infAdic"));
    nfe.InfAdic.infAdFisco = L.txt(a, {"infAdFisco", "Fisco"});
    nfe.InfAdic.infCpl = L.txt(a, {"infCpl", "Complemento"});
    for (int n = 1; n <= 999; ++n) {
        // Observations prefer "obsCont" over "InfAdic" for each number and end at an absent, empty
        // or "FIM" xCampo.
        const QString s = L.escolher(QStringLiteral("obsCont") + n3(n), QStringLiteral("InfAdic") + n3(n));
        const Valor campo = L.ler(s, {"xCampo", "Campo"});
        if (campo.vazioOuFim())
            break;
        TobsContCollectionItem &o = *nfe.InfAdic.obsCont.New();
        o.xCampo = campo.texto;
        o.xTexto = L.txt(s, {"xTexto", "Texto"});
    }
    for (int n = 1; n <= 999; ++n) {
        const QString s = QStringLiteral("obsFisco") + n3(n);
        const Valor campo = L.ler(s, {"xCampo", "Campo"});
        if (campo.vazioOuFim())
            break;
        TobsFiscoCollectionItem &o = *nfe.InfAdic.obsFisco.New();
        o.xCampo = campo.texto;
        o.xTexto = L.txt(s, {"xTexto", "Texto"});
    }
    for (int n = 1; n <= 999; ++n) {
        const QString s = QStringLiteral("procRef") + n3(n);
        const Valor nProc = L.ler(s, {"nProc"});
        if (nProc.vazioOuFim())
            break;
        TprocRefCollectionItem &p = *nfe.InfAdic.procRef.New();
        p.nProc = nProc.texto;
        p.indProc = L.cod(s, {"indProc"}, QStringLiteral("0"), StrToIndProc);
    }

    const QString e = QStringLiteral("exporta");
    const Valor emb = L.ler(e, {"UFembarq"});
    // If UFembarq is present, its own emptiness decides. Only when it is absent does a non-empty
    // UFSaidaPais turn on the export group.
    const bool exporta = emb.presente ? !emb.texto.isEmpty() : !L.ler(e, {"UFSaidaPais"}).vazio();
    if (exporta) {
        nfe.exporta.UFembarq = L.txt(e, {"UFembarq"});
        nfe.exporta.xLocEmbarq = L.txt(e, {"xLocEmbarq"});
        nfe.exporta.UFSaidaPais = L.txt(e, {"UFSaidaPais"});
        nfe.exporta.xLocExporta = L.txt(e, {"xLocExporta"});
        nfe.exporta.xLocDespacho = L.txt(e, {"xLocDespacho"});
    }

    const QString c = QStringLiteral("compra");
    // The purchase group is read when any one of its three keys is non-empty.
    if (!L.ler(c, {"xNEmp"}).vazio() || !L.ler(c, {"xPed"}).vazio() || !L.ler(c, {"xCont"}).vazio()) {
        nfe.compra.xNEmp = L.txt(c, {"xNEmp"});
        nfe.compra.xPed = L.txt(c, {"xPed"});
        nfe.compra.xCont = L.txt(c, {"xCont"});
    }

    const QString k = QStringLiteral("cana");
    // The cana fields are read unconditionally, so absent keys just leave the defaults. The three
    // quantities are doubles through numD.
    TCana &cana = nfe.cana;
    cana.safra = L.txt(k, {"safra"});
    cana.ref = L.txt(k, {"ref"});
    cana.qTotMes = L.numD(k, {"qTotMes"});
    cana.qTotAnt = L.numD(k, {"qTotAnt"});
    cana.qTotGer = L.numD(k, {"qTotGer"});
    cana.vFor = L.num(k, {"vFor"});
    cana.vTotDed = L.num(k, {"vTotDed"});
    cana.vLiqFor = L.num(k, {"vLiqFor"});
    for (int n = 1; n <= 999; ++n) {
        const QString s = QStringLiteral("forDia") + n3(n);
        // The presence check ends the list at an absent, empty or "FIM" dia. A present non-integer
        // dia throws.
        if (L.ler(s, {"dia"}).vazioOuFim())
            break;
        TForDiaCollectionItem &d = *cana.fordia.New();
        d.dia = L.inteiroEstrito(s, {"dia"});
        d.qtde = L.num(s, {"qtde"});
    }
    for (int n = 1; n <= 999; ++n) {
        const QString s = QStringLiteral("deduc") + n3(n);
        const Valor xDed = L.ler(s, {"xDed"});
        if (xDed.vazioOuFim())
            break;
        TDeducCollectionItem &d = *cana.deduc.New();
        d.xDed = xDed.texto;
        d.vDed = L.num(s, {"vDed"});
    }

    const QString r = QStringLiteral("infRespTec");
    // infRespTec is read whenever the section exists, even when all its keys are absent.
    if (L.existe(r)) {
        nfe.infRespTec.CNPJ = L.txt(r, {"CNPJ"});
        nfe.infRespTec.xContato = L.txt(r, {"xContato"});
        nfe.infRespTec.email = L.txt(r, {"email"});
        nfe.infRespTec.fone = L.txt(r, {"fone"});
    }
}

} // namespace

// Any exception from a reader leaves the parts of nfe written before it in place.
void LerNFeIni(TNFe &nfe, const IniTexto &ini, const PadroesNFeIni &padroes)
{
    const Leitura L(ini);
    // The layout version is read as a double from infNFe, using the caller's default when the key
    // is absent or empty.
    nfe.infNFe.setVersao(L.numD(QStringLiteral("infNFe"), {"versao"}, padroes.versao));
    lerIdentificacao(L, nfe, padroes);
    lerEmitente(L, nfe);
    lerPartes(L, nfe);
    lerItens(L, nfe);
    lerTotais(L, nfe);
    lerTransporte(L, nfe);
    lerCobrancaEPagamento(L, nfe);
    lerFechamento(L, nfe);
}

} // namespace corvane::nfce
