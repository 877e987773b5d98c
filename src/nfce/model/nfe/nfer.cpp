/*
 * Reads an NF-e XML text into a TNFe in two stages. indexar makes one pass over the text and
 * records each element in document order as an Elemento with its offsets, its Marca number and the
 * index of its last descendant, so the subtree of element e is the range e to ultimo. The lerXxx
 * methods then walk the note's groups through a stack of levels (m_nivel): extrai or entrar fixes
 * the group at a level and clears every deeper one, and each field is then read by Marca from the
 * group last entered and converted by texto, decimal, data and the like. Name lookups inside a
 * group go through small per-group tables stamped with a selo, and short texts and enum codes are
 * cached across reads. LerXml is the entry point: it clears the note, and any exception thrown by
 * the index or a reader clears it again.
 */
#include "nfce/model/nfe/nfer.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Qt's "emit" keyword is an empty macro, and emit is the name of the issuer's group here.
#undef emit

namespace corvane::nfce {

// Every element name the reader asks for. A call site names its field by its Marca, so reading a
// field never looks a name up: the text's names are numbered while it is indexed.
#define CORVANE_NFER_MARCAS(X) \
    X(AAMM) X(adi) X(anoFab) X(anoMod) X(arma) X(autXML) X(avulsa) X(balsa) X(cAgreg) X(cana) X(card) \
    X(cAut) X(cBenef) X(cCor) X(cCorDENATRAN) X(cDV) X(cEAN) X(cEANTrib) X(cEnq) X(CEP) X(CEST) \
    X(cExportador) X(cFabricante) X(CFOP) X(chassi) X(chNFe) X(CIDE) X(cilin) X(clEnq) X(cListServ) X(cMod) \
    X(cMsg) X(CMT) X(cMun) X(cMunFG) X(CNAE) X(cNF) X(CNPJ) X(CNPJFab) X(CNPJProd) X(cobr) X(CODIF) \
    X(COFINS) X(COFINSST) X(comb) X(compra) X(condVeic) X(cPais) X(CPF) X(cProd) X(cProdANP) X(cProdANVISA) \
    X(cRegTrib) X(CRT) X(cSelo) X(cServico) X(cSitTrib) X(CSOSN) X(CST) X(cStat) X(cUF) X(dCompet) \
    X(dDesemb) X(dDI) X(deduc) X(dEmi) X(descANP) X(descr) X(dest) X(det) X(detExport) X(detPag) X(dFab) \
    X(dhCont) X(dhEmi) X(dhRecbto) X(dhSaiEnt) X(DI) X(DigestValue) X(digVal) X(dist) X(dPag) X(dSaiEnt) \
    X(dup) X(dVal) X(dVenc) X(email) X(emit) X(encerrante) X(enderDest) X(enderEmit) X(entrega) X(esp) \
    X(espVeic) X(exporta) X(exportInd) X(EXTIPI) X(fat) X(finNFe) X(fone) X(forDia) X(hashCSRT) X(hSaiEnt) \
    X(ICMS) X(ICMSComb) X(ICMSCons) X(ICMSInter) X(ICMSPart) X(ICMSST) X(ICMSTot) X(ICMSUFDest) X(idCSRT) \
    X(idDest) X(ide) X(idEstrangeiro) X(IE) X(IEST) X(II) X(IM) X(imposto) X(impostoDevol) X(indEscala) \
    X(indFinal) X(indIEDest) X(indIncentivo) X(indIntermed) X(indISS) X(indPag) X(indPres) X(indProc) \
    X(indTot) X(infAdFisco) X(infAdic) X(infAdProd) X(infCpl) X(infNFe) X(infNFeSupl) X(infRespTec) X(IPI) \
    X(IPINT) X(IPITrib) X(ISSQN) X(ISSQNtot) X(ISUF) X(lacres) X(lota) X(marca) X(matr) X(med) X(mod) \
    X(modBC) X(modBCST) X(modFrete) X(motDesICMS) X(nAdicao) X(natOp) X(nBico) X(nBomba) X(nCano) X(NCM) \
    X(nCOO) X(nDAR) X(nDI) X(nDraw) X(nDup) X(nECF) X(nFat) X(nFCI) X(NFref) X(nItemPed) X(nLacre) X(nLote) \
    X(nMotor) X(nNF) X(nProc) X(nProcesso) X(nProt) X(nRE) X(nRECOPI) X(nro) X(nSeqAdic) X(nSerie) \
    X(nTanque) X(NVE) X(nVol) X(obsCont) X(obsFisco) X(orig) X(pag) X(pBCOp) X(pCOFINS) X(pCredSN) \
    X(pDevol) X(pDif) X(pesoB) X(pesoL) X(pFCP) X(pFCPST) X(pFCPSTRet) X(pFCPUFDest) X(pGLP) X(pGNi) \
    X(pGNn) X(pICMS) X(pICMSEfet) X(pICMSInter) X(pICMSInterPart) X(pICMSRet) X(pICMSST) X(pICMSUFDest) \
    X(pIPI) X(PIS) X(PISST) X(placa) X(pMixGN) X(pMVAST) X(pot) X(pPIS) X(pRedBC) X(pRedBCEfet) X(pRedBCST) \
    X(procEmi) X(procRef) X(prod) X(protNFe) X(pST) X(qBCProd) X(qCom) X(qExport) X(qLote) X(qrCode) \
    X(qSelo) X(qtde) X(qTemp) X(qTotAnt) X(qTotGer) X(qTotMes) X(qTrib) X(qUnid) X(qVol) X(rastro) \
    X(reboque) X(ref) X(refCTe) X(refECF) X(Reference) X(refNF) X(refNFe) X(refNFP) X(repEmi) X(retirada) \
    X(retTransp) X(retTrib) X(RNTC) X(safra) X(serie) X(Signature) X(SignatureValue) X(tBand) X(total) \
    X(tPag) X(tpAmb) X(tpArma) X(tpComb) X(tpEmis) X(tpImp) X(tpIntegra) X(tpIntermedio) X(tpNF) X(tpOp) \
    X(tpPint) X(tpRest) X(tpVeic) X(tpViaTransp) X(transp) X(transporta) X(uCom) X(UF) X(UFCons) \
    X(UFDesemb) X(UFEmbarq) X(UFSaidaPais) X(UFST) X(UFTerceiro) X(urlChave) X(uTrib) X(vAFRMM) X(vagao) \
    X(vAliq) X(vAliqProd) X(vBC) X(vBCEfet) X(vBCFCP) X(vBCFCPST) X(vBCFCPSTRet) X(vBCFCPUFDest) X(vBCICMS) \
    X(vBCICMSST) X(vBCICMSSTCons) X(vBCICMSSTDest) X(vBCIRRF) X(vBCRet) X(vBCRetPrev) X(vBCST) X(vBCSTDest) \
    X(vBCSTRet) X(vBCUFDest) X(vCIDE) X(vCOFINS) X(vCredICMSSN) X(vDAR) X(vDed) X(vDeducao) X(vDesc) \
    X(vDescCond) X(vDescDI) X(vDescIncond) X(vDespAdu) X(vDup) X(veicProd) X(veicTransp) X(vEncFin) \
    X(vEncIni) X(verAplic) X(verProc) X(vFCP) X(vFCPST) X(vFCPSTRet) X(vFCPUFDest) X(vFor) X(vFrete) \
    X(vICMS) X(vICMSDeson) X(vICMSDif) X(vICMSEfet) X(vICMSOp) X(vICMSRet) X(vICMSST) X(vICMSSTCons) \
    X(vICMSSTDest) X(vICMSSTRet) X(vICMSSubstituto) X(vICMSUFDest) X(vICMSUFRemet) X(vII) X(VIN) X(vIOF) \
    X(vIPI) X(vIPIDevol) X(vIRRF) X(vISS) X(vISSQN) X(vISSRet) X(vLiq) X(vLiqFor) X(vNF) X(vol) X(vOrig) \
    X(vOutro) X(vPag) X(vPart) X(vPIS) X(vPMC) X(vProd) X(vRetCOFINS) X(vRetCSLL) X(vRetPIS) X(vRetPrev) \
    X(vSeg) X(vServ) X(vST) X(vTotDed) X(vTotTrib) X(vTroco) X(vUnCom) X(vUnid) X(vUnTrib) \
    X(X509Certificate) X(xAgente) X(xBairro) X(xCont) X(xContato) X(xCor) X(xCpl) X(xDed) X(xEnder) \
    X(xFant) X(xJust) X(xLgr) X(xLocDesemb) X(xLocDespacho) X(xLocEmbarq) X(xLocExporta) X(xMotivo) \
    X(xMotivoIsencao) X(xMsg) X(xMun) X(xNEmp) X(xNome) X(xOrgao) X(xPag) X(xPais) X(xPed) X(xProd) \
    X(xTexto)

#define CORVANE_NFER_ENUMERADOR(nome) nome,
// Each name in the list becomes an enumerator in list order, so a Marca's value is its index in
// kNomes, from 0 up to kMarcas - 1.
enum class TNFeR::Marca : quint16 { CORVANE_NFER_MARCAS(CORVANE_NFER_ENUMERADOR) };
#undef CORVANE_NFER_ENUMERADOR

namespace {

using M = TNFeR::Marca;

#define CORVANE_NFER_U16(texto) u##texto
#define CORVANE_NFER_NOME(nome) std::u16string_view(CORVANE_NFER_U16(#nome)),
// The same list made into UTF-16 literals, so kNomes[int(m)] is the name of Marca m and the enum
// and the names cannot fall out of step.
constexpr std::u16string_view kNomes[] = {CORVANE_NFER_MARCAS(CORVANE_NFER_NOME)};
#undef CORVANE_NFER_NOME
#undef CORVANE_NFER_U16

constexpr int kMarcas = int(std::size(kNomes));
constexpr int kDesconhecida = kMarcas; // the number of every name the reader never asks for

// numero must be below kMarcas, since kNomes has no entry for kDesconhecida; the view points at a
// static literal.
QStringView nomeDaMarca(int numero)
{
    return QStringView(kNomes[std::size_t(numero)].data(), qsizetype(kNomes[std::size_t(numero)].size()));
}

// Used only to build exception messages, where a QString is needed.
QString textoDaMarca(M marca)
{
    return nomeDaMarca(int(marca)).toString();
}

// Names are short: compared in place rather than by a call, four characters at a time.
Q_ALWAYS_INLINE bool mesmoNome(const char16_t *x, const char16_t *y, qsizetype n)
{
    // Blocks of four UTF-16 units are compared as one 64-bit word, and memcpy reads them without
    // any alignment demand. For n = 7 the loop compares units 0 to 3, the two-unit step compares 4
    // and 5, and the last line compares unit 6; n = 0 is always equal.
    for (; n >= 4; x += 4, y += 4, n -= 4) {
        quint64 a, b;
        std::memcpy(&a, x, sizeof a);
        std::memcpy(&b, y, sizeof b);
        if (a != b)
            return false;
    }
    if (n >= 2) {
        quint32 a, b;
        std::memcpy(&a, x, sizeof a);
        std::memcpy(&b, y, sizeof b);
        if (a != b)
            return false;
        x += 2;
        y += 2;
        n -= 2;
    }
    return n == 0 || *x == *y;
}

// Different sizes are unequal at once, so the inner compare always gets two ranges of the same
// length.
bool mesmoNome(QStringView a, QStringView b)
{
    return a.size() == b.size() && mesmoNome(a.utf16(), b.utf16(), a.size());
}

// The first "<" at or after i (n when none), eight characters at a time where the machine allows.
Q_ALWAYS_INLINE qsizetype proximoMenor(const char16_t *texto, qsizetype i, qsizetype n)
{
    if (i < n && texto[i] == u'<') // tags most often follow one another
        return i;
#ifdef __SSE2__
    const __m128i menor = _mm_set1_epi16(short(u'<'));
    for (; i + 8 <= n; i += 8) {
        const __m128i bloco = _mm_loadu_si128(reinterpret_cast<const __m128i *>(texto + i));
        // _mm_cmpeq_epi16 sets both bytes of each matching unit, so movemask gives two bits per
        // character and the lowest set bit over two is the unit's index. A "<" at unit 3 of the
        // block sets bits 6 and 7, ctz gives 6, and 6 / 2 = 3.
        const int achados = _mm_movemask_epi8(_mm_cmpeq_epi16(bloco, menor));
        if (achados != 0)
            return i + qsizetype(__builtin_ctz(unsigned(achados)) / 2);
    }
#endif
    // Finishes the tail shorter than eight units, or the whole range without SSE2, and returns n
    // when no "<" is left.
    while (i < n && texto[i] != u'<')
        ++i;
    return i;
}

// The size and a few letters spread the names well enough; the probe compares them whole.
std::size_t hashDoNome(const char16_t *c, std::size_t n)
{
    // An empty name hashes to 0; no name in the list is empty, so it is never found.
    if (n == 0)
        return 0;
    // Mixes the length with the first, last and middle units, and the second unit for names over
    // three units; the caller masks the result to a slot, and names that collide are told apart by
    // the full comparison in numero.
    std::size_t h = n * 0x9E3779B1u;
    h ^= c[0] * 0x85EBCA77u;
    h ^= c[n - 1] * 0xC2B2AE3Du + (h >> 7);
    h ^= c[n / 2] * 0x27D4EB2Fu + (h >> 11);
    if (n > 3)
        h ^= c[1] * 0x165667B1u + (h >> 5);
    return h ^ (h >> 15);
}

// The Marcas by name: an open table, made once, a quarter full.
class Dicionario
{
public:
    // Every slot starts at -1, free; each Marca goes to its hash slot or, by linear probing, the
    // next free slot after it, wrapping through kMascara.
    Dicionario()
    {
        m_vagas.fill(-1);
        for (int m = 0; m < kMarcas; ++m) {
            std::size_t i = hashDoNome(kNomes[std::size_t(m)].data(), kNomes[std::size_t(m)].size()) & kMascara;
            while (m_vagas[i] >= 0)
                i = (i + 1) & kMascara;
            m_vagas[i] = qint16(m);
        }
    }
    // The name's Marca, or kDesconhecida.
    int numero(const char16_t *nome, qsizetype n) const
    {
        // Probes in the same order the constructor filled, so a free slot ends the search: a name
        // that is present would have been placed before it. The table is at most a quarter full,
        // so a free slot is always reached.
        for (std::size_t i = hashDoNome(nome, std::size_t(n)) & kMascara;; i = (i + 1) & kMascara) {
            const int m = m_vagas[i];
            if (m < 0)
                return kDesconhecida;
            const std::u16string_view &conhecido = kNomes[std::size_t(m)];
            if (qsizetype(conhecido.size()) == n && mesmoNome(conhecido.data(), nome, n))
                return m;
        }
    }

private:
    // 2048 slots, a power of two so that & kMascara wraps an index; qint16 holds every Marca
    // number and -1.
    static constexpr std::size_t kMascara = 2047;
    std::array<qint16, kMascara + 1> m_vagas;
};
// Keeps the load at a quarter or less, which keeps probes short and guarantees free slots.
static_assert(kMarcas * 4 <= 2048);

const Dicionario &dicionario()
{
    // Built on first use and shared by every reader afterwards; the language makes that first
    // construction happen once even across threads.
    static const Dicionario d;
    return d;
}

// The date given to hSaiEnt, whose value is only a time of day.
const QDate kDataZero(1899, 12, 30);

// Structural failures found by indexar and lerItens go out as EFiscalDFeException with this
// prefix.
[[noreturn]] void malformado(const QString &motivo)
{
    throw EFiscalDFeException(QStringLiteral("XML da NF-e incompleto ou malformado: ") + motivo);
}

// The characters that end a tag's name where a plain start or end tag is expected: ">", a quote,
// "/" and the blanks and control characters.
constexpr std::array<bool, 128> kFimDoNome = [] {
    // Indexed by UTF-16 unit below 128; the caller tests the range first, so units at or above 128
    // never end a name here.
    std::array<bool, 128> t{};
    for (int c = 0; c <= 0x20; ++c)
        t[std::size_t(c)] = true;
    t['>'] = t['"'] = t['\''] = t['/'] = true;
    return t;
}();

// The looser test used once a tag holds attributes: any character but a blank, ">" or "/" stays in
// the name; a quote does not stop it, unlike kFimDoNome.
bool nomeChar(QChar c)
{
    return !(c.isSpace() || c == u'>' || c == u'/');
}

// The message names the tag and the whole text being read, not only the failing part.
[[noreturn]] void dataInvalida(M tag, QStringView conteudo)
{
    throw EFiscalDFeException(
        QStringLiteral("Tag <%1> com data ou hora inválida: %2").arg(textoDaMarca(tag), conteudo));
}

// A number of the date or time text at [de, de + n); -1 when absent and optional.
int parte(QStringView texto, qsizetype de, qsizetype n, M tag, bool opcional = false)
{
    // The piece is trimmed before its length is checked, so padding makes it short and refused,
    // except that an optional piece wholly blank or past the end reads as 0. Example: parte(c, 11,
    // 2, tag, true) on a 10-unit date-only text gives an empty view and returns 0, while "1a" or
    // "7" where two digits are asked throws.
    const QStringView p = texto.mid(de, n).trimmed();
    if (p.isEmpty() && opcional)
        return 0;
    bool ok = p.size() == n;
    for (QChar c : p)
        ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
    if (!ok)
        dataInvalida(tag, texto);
    // Only ASCII digits of the asked length remain, so toInt reads them in full.
    return p.toInt();
}

} // namespace

// One pass over the text records every element (name, where its start tag begins, where its
// content begins and ends, and its last descendant) and checks that the elements nest: a
// truncated text, an element left open or a closing tag that does not match is refused. Content
// is not checked, so a text whose character entities were already decoded still reads.
void TNFeR::indexar(const QString &xml)
{
    // Tables built for a previous text point at elements that no longer exist; marking them free
    // makes primeiroNoGrupo build new ones.
    const Dicionario &nomesConhecidos = dicionario();
    for (Tabela &t : m_tabelas)
        t.grupo = -1;
    // The elements and the open ones are kept in buffers of the reader, written in place.
    m_elementos.clear();
    // A first guess of one element per 16 characters, at least 64; novo doubles the buffer when it
    // fills. Elements are written through a raw pointer, which novo refreshes after each resize
    // because resizing may move the data.
    m_elementos.resize(std::max<std::size_t>(std::size_t(xml.size() / 16), 64));
    Elemento *elementos = m_elementos.data();
    int total = 0;
    const auto novo = [&](const Elemento &e) {
        if (std::size_t(total) == m_elementos.size()) {
            m_elementos.resize(m_elementos.size() * 2);
            elementos = m_elementos.data();
        }
        elementos[total++] = e;
    };
    // The stack of open elements holds their indexes; abrir grows it the same way, so nesting
    // deeper than 64 only costs a resize.
    if (m_pilha.size() < 64)
        m_pilha.resize(64);
    int *pilha = m_pilha.data();
    int altura = 0;
    const auto abrir = [&](int e) {
        if (std::size_t(altura) == m_pilha.size()) {
            m_pilha.resize(m_pilha.size() * 2);
            pilha = m_pilha.data();
        }
        pilha[altura++] = e;
    };
    // One slot per Marca plus one for kDesconhecida, holding the index of the text's first element
    // of that name or -1; primeiroNoGrupo uses it for large groups.
    m_primeiroNoTexto.assign(std::size_t(kMarcas + 1), -1);
    int *const primeiroNoTexto = m_primeiroNoTexto.data();
    // The names of a note come in the same order item after item: the name that followed each
    // name the last time is tried first, and only a name out of that order is looked up by hash.
    std::array<quint16, kMarcas + 1> seguinte;
    // seguinte[a] is the name found after name a the last time a lookup was made; kDesconhecida
    // means no prediction. anterior starts at kDesconhecida, so the first tag uses seguinte's
    // extra slot.
    seguinte.fill(quint16(kDesconhecida));
    int anterior = kDesconhecida;
    // QString stores UTF-16, so its data reads as char16_t; every offset recorded below indexes
    // into xml, which lerDocumento keeps in m_xml for the later reads.
    const char16_t *const texto = reinterpret_cast<const char16_t *>(xml.constData());
    const qsizetype n = xml.size();
    qsizetype i = 0;
    int raizes = 0;
    while (i < n) {
        // The next "<": the text between tags is skipped in one scan.
        const qsizetype lt = proximoMenor(texto, i, n);
        // No "<" remains: trailing text after the root is ignored, and an element still open is
        // caught after the loop.
        if (lt >= n)
            break;
        // The character after "<" picks the kind of markup; a NUL stands for the end of the text,
        // so the tests below simply fail.
        const char16_t depois = lt + 1 < n ? texto[lt + 1] : u'\0';
        // A comment is skipped whole, including any "<" inside it.
        if (depois == u'!' && QStringView(xml).mid(lt, 4) == u"<!--") {
            const qsizetype fim = xml.indexOf(QStringLiteral("-->"), lt + 4);
            if (fim < 0)
                malformado(QStringLiteral("comentário sem fim"));
            i = fim + 3;
            continue;
        }
        // A CDATA section is skipped so a "<" inside it is not taken for a tag; it stays inside
        // its parent's content range, which texto later detects.
        if (depois == u'!' && QStringView(xml).mid(lt, 9) == u"<![CDATA[") {
            const qsizetype fim = xml.indexOf(QStringLiteral("]]>"), lt + 9);
            if (fim < 0)
                malformado(QStringLiteral("seção CDATA sem fim"));
            i = fim + 3;
            continue;
        }
        // Other "<?" and "<!" markup ends at its first ">".
        if (depois == u'?' || depois == u'!') {
            const qsizetype fim = xml.indexOf(u'>', lt + 2);
            if (fim < 0)
                malformado(QStringLiteral("declaração sem fim"));
            i = fim + 1;
            continue;
        }
        const bool fechamento = depois == u'/';
        // inicioNome steps over "</" or "<".
        const qsizetype inicioNome = lt + (fechamento ? 2 : 1);
        if (fechamento) {
            // Most end tags close the open element at once ("</name>"): compared against its name
            // in place, without reading the name first.
            if (altura > 0) {
                // Fast close: the open element's name is read from its own start tag at abre + 1
                // and compared with the text after "</", and a ">" must follow at k. For an open
                // prod and the text "</prod>", k = inicioNome + 4 is the ">". A mismatch falls
                // through to the full reading, which reads the name properly and refuses one that
                // differs.
                Elemento &aberto = elementos[pilha[altura - 1]];
                const qsizetype k = inicioNome + aberto.tamanhoNome;
                if (k < n && texto[k] == u'>' && mesmoNome(texto + aberto.abre + 1, texto + inicioNome, aberto.tamanhoNome)) {
                    // Closing sets the content end at the "<" of the end tag and the last
                    // descendant at the last element recorded so far.
                    aberto.fimConteudo = lt;
                    aberto.ultimo = total - 1;
                    --altura;
                    i = k + 1;
                    continue;
                }
            }
        } else {
            // A start tag with the name that followed the previous one last time, and no
            // attributes: taken at once.
            const int previsto = seguinte[std::size_t(anterior)];
            if (previsto != kDesconhecida) {
                const std::u16string_view &nome = kNomes[std::size_t(previsto)];
                const qsizetype k = inicioNome + qsizetype(nome.size());
                if (k < n && texto[k] == u'>' && mesmoNome(nome.data(), texto + inicioNome, qsizetype(nome.size()))) {
                    // A start tag met with nothing open is a root; the count must end at 1.
                    if (altura == 0)
                        ++raizes;
                    const int proprio = total;
                    anterior = previsto;
                    // Elements are numbered in text order, so the first one written for a name is
                    // its first in the text.
                    if (primeiroNoTexto[previsto] < 0)
                        primeiroNoTexto[previsto] = proprio;
                    // Most such elements are fields: their text and their end tag follow, and
                    // the element is whole at once.
                    const qsizetype fimConteudo = proximoMenor(texto, k + 1, n);
                    // Example: for "<nNF>7</nNF>" at lt, k = lt + 4 is the ">", fimConteudo = lt +
                    // 6 is the next "<", and fimMarca = lt + 6 + 2 + 3 = lt + 11 must be the end
                    // tag's ">"; the element is recorded whole and never pushed.
                    const qsizetype fimMarca = fimConteudo + 2 + qsizetype(nome.size());
                    if (fimMarca < n && texto[fimConteudo + 1] == u'/' && texto[fimMarca] == u'>'
                        && mesmoNome(nome.data(), texto + fimConteudo + 2, qsizetype(nome.size()))) {
                        novo(Elemento{lt, k + 1, fimConteudo, proprio, previsto, int(nome.size())});
                        i = fimMarca + 1;
                        continue;
                    }
                    // Otherwise the element stays open with an empty content range for now; the
                    // scan resumes at the next "<", a child or the end tag, and the closing sets
                    // fimConteudo and ultimo.
                    novo(Elemento{lt, k + 1, k + 1, proprio, previsto, int(nome.size())});
                    abrir(proprio);
                    i = fimConteudo;
                    continue;
                }
            }
        }
        // End of the tag: right after the name for most tags; else the first ">" that is not in a
        // quoted attribute value.
        qsizetype j = inicioNome;
        // Fast end of name: stop at the first unit in kFimDoNome; when it is ">" the tag has no
        // attributes and j already ends it.
        while (j < n && !(texto[j] < 128 && kFimDoNome[texto[j]]))
            ++j;
        qsizetype fimNome = j;
        // Else the tag holds attributes, a blank, "/>" or a quote: j is found again as the first
        // ">" outside a quoted value, so a ">" inside an attribute value does not end the tag, and
        // the name is cut at the first blank, ">" or "/". For "<det nItem="1">" the name ends at
        // the blank and j at the last ">".
        if (j >= n || texto[j] != u'>') {
            j = lt + 1;
            char16_t aspas = 0;
            for (; j < n; ++j) {
                const char16_t c = texto[j];
                if (aspas) {
                    if (c == aspas)
                        aspas = 0;
                } else if (c == u'"' || c == u'\'') {
                    aspas = c;
                } else if (c == u'>') {
                    break;
                }
            }
            fimNome = inicioNome;
            while (fimNome < j && nomeChar(QChar(texto[fimNome])))
                ++fimNome;
        }
        // No ">" before the end means the text was cut inside a tag.
        if (j >= n)
            malformado(QStringLiteral("marca sem fim"));
        const QStringView nome(texto + inicioNome, fimNome - inicioNome);
        if (nome.isEmpty())
            malformado(QStringLiteral("marca sem nome"));
        // The end tag must close the innermost open element, so "<a><b></a>" is refused.
        if (fechamento) {
            if (altura == 0 || !mesmoNome(nomeDe(elementos[pilha[altura - 1]]), nome))
                malformado(QStringLiteral("</%1> não fecha o elemento aberto").arg(nome));
            Elemento &e = elementos[pilha[altura - 1]];
            e.fimConteudo = lt;
            e.ultimo = total - 1;
            --altura;
        } else {
            // A tag ending in "/>" is a complete empty element: recorded with an empty content
            // range and not pushed.
            const bool vazio = texto[j - 1] == u'/';
            if (altura == 0)
                ++raizes;
            const int proprio = total;
            // The full hash lookup; an unknown name gets kDesconhecida and is still recorded, so
            // nesting and subtree ranges stay whole. Only a known name updates the prediction.
            const int numero = nomesConhecidos.numero(nome.utf16(), nome.size());
            if (numero != kDesconhecida)
                seguinte[std::size_t(anterior)] = quint16(numero);
            anterior = numero;
            if (primeiroNoTexto[numero] < 0)
                primeiroNoTexto[numero] = proprio;
            novo(Elemento{lt, j + 1, j + 1, proprio, numero, int(nome.size())});
            if (!vazio)
                abrir(proprio);
        }
        i = j + 1;
    }
    // Elements still open when the text ends mean it was cut short.
    if (altura > 0)
        malformado(QStringLiteral("<%1> não foi fechado").arg(nomeDe(elementos[pilha[altura - 1]])));
    // Trimmed to what was written, so m_elementos.size() is the element count the readers rely on.
    m_elementos.resize(std::size_t(total));
    // Zero roots means no element at all; two or more means elements after the first root closed.
    if (raizes != 1)
        malformado(QStringLiteral("o documento deve ter um único elemento raiz"));
}

// Builds a table for the group (in the place of the oldest one) and answers its place.
int TNFeR::montarTabela(int grupo) const
{
    // Each table has one Entrada per Marca plus the kDesconhecida slot; storage for all Tabelas
    // tables is allocated on first use and never resized again, so each table's pointer into it
    // stays valid.
    const std::size_t nomes = std::size_t(kMarcas + 1);
    if (m_entradas.empty()) {
        m_entradas.resize(std::size_t(Tabelas) * nomes);
        for (int t = 0; t < Tabelas; ++t)
            m_tabelas[std::size_t(t)].entradas = m_entradas.data() + std::size_t(t) * nomes;
    }
    // Tables are replaced in turn, the oldest first.
    const int t = m_proximaTabela;
    m_proximaTabela = (m_proximaTabela + 1) % Tabelas;
    // m_selo stamps the entries of the table being built, and an entry whose selo differs from its
    // table's reads as absent. This spares clearing a table before each build; only when the
    // counter wraps to 0 are all entries cleared once.
    if (++m_selo == 0) { // every selo was given: the old marks are wiped, and the tables
        // that relied on them are built again when next asked
        std::fill(m_entradas.begin(), m_entradas.end(), Entrada());
        for (Tabela &tabela : m_tabelas)
            tabela.grupo = -1;
        m_selo = 1;
    }
    Tabela &tabela = m_tabelas[std::size_t(t)];
    tabela.grupo = grupo;
    tabela.selo = m_selo;
    Entrada *entradas = tabela.entradas;
    const Elemento *elementos = m_elementos.data();
    const quint32 selo = m_selo;
    // Example: a group at 10 whose last descendant is 15, with vBC at 12 and 14: the vBC entry is
    // written with 14, then 12, and answers 12. Names absent from the group keep an older selo and
    // read as absent.
    for (int e = elementos[grupo].ultimo; e > grupo; --e) // backwards: the first of each name is written last
        entradas[elementos[e].numero] = Entrada{selo, e};
    return t;
}

// The text's first element of a name answers for a large group (the whole document) where it
// stands inside it; else the group is searched element by element for the few fields read there.
// A group of a note's usual size gets a table.
int TNFeR::primeiroNoGrupo(int grupo, int numero) const
{
    const Tabela *tabela = &m_tabelas[std::size_t(m_ultimaTabela)]; // a group's fields are read in turn
    if (tabela->grupo != grupo) {
        const int ultimo = m_elementos[std::size_t(grupo)].ultimo;
        // A group with more than 512 descendants gets no table, which would cost a pass over the
        // whole group. The text's first element of the name decides: after the group's end, none
        // inside; inside, it is the group's first; at or before the group itself, the descendants
        // are searched one by one.
        if (ultimo - grupo > 512) {
            const int primeiro = m_primeiroNoTexto[std::size_t(numero)];
            if (primeiro < 0 || primeiro > ultimo)
                return -1;
            if (primeiro > grupo)
                return primeiro;
            for (int e = grupo + 1; e <= ultimo; ++e)
                if (m_elementos[std::size_t(e)].numero == numero)
                    return e;
            return -1;
        }
        // A table already built for this group is reused, else the oldest is rebuilt for it;
        // m_ultimaTabela then lets the next read in the same group skip this search.
        int t = 0;
        while (t < Tabelas && m_tabelas[std::size_t(t)].grupo != grupo)
            ++t;
        if (t == Tabelas)
            t = montarTabela(grupo);
        m_ultimaTabela = t;
        tabela = &m_tabelas[std::size_t(t)];
    }
    // An entry stamped with another selo was left by a group the table held before, so it reads as
    // absent.
    const Entrada &entrada = tabela->entradas[numero];
    return entrada.selo == tabela->selo ? entrada.elemento : -1;
}

// A pai of -1, a group not found, gives -1, so lookups can be chained without checks.
int TNFeR::procurar(int pai, Marca tag) const
{
    // The first element of the name inside pai.
    return pai < 0 ? -1 : primeiroNoGrupo(pai, int(tag));
}

// Only direct children of pai: from each child the walk jumps past its subtree through ultimo + 1,
// so a nested element of the same name is never returned. Example: pai 0 with ultimo 9 and
// children at 1 (ultimo 4) and 5 (ultimo 9) visits only 1 and 5.
int TNFeR::filho(int pai, Marca tag) const
{
    if (pai < 0)
        return -1;
    const int numero = int(tag);
    const int ultimo = m_elementos[std::size_t(pai)].ultimo;
    for (int e = pai + 1; e <= ultimo; e = m_elementos[std::size_t(e)].ultimo + 1)
        if (m_elementos[std::size_t(e)].numero == numero)
            return e;
    return -1;
}

QVarLengthArray<int, 16> TNFeR::todos(int nivel, Marca tag) const
{
    QVarLengthArray<int, 16> lista;
    // nivel is the level being filled: the parent is the group entered one level up, and a missing
    // parent gives an empty list.
    const int pai = m_nivel[nivel - 1];
    if (pai < 0)
        return lista;
    const int numero = int(tag);
    // The elements of the name inside pai, in order, each one's subtree skipped; at level 1 only
    // pai's children count (the groups of the note). Below level 1 the walk begins at the first
    // of the name inside pai: none stands before it.
    const int ultimo = m_elementos[std::size_t(pai)].ultimo;
    int e = pai + 1;
    if (nivel > 1) {
        e = primeiroNoGrupo(pai, numero);
        if (e < 0)
            return lista;
    }
    while (e <= ultimo) {
        const Elemento &el = m_elementos[std::size_t(e)];
        if (el.numero == numero) {
            lista.push_back(e);
            e = el.ultimo + 1;
        } else {
            // Below level 1 a non-matching element is stepped into, since the name may sit deeper
            // inside it; a match's subtree is skipped, so an element nested inside an earlier
            // match of the same name is not listed.
            e = nivel == 1 ? el.ultimo + 1 : e + 1;
        }
    }
    return lista;
}

bool TNFeR::extrai(int nivel, Marca tag)
{
    // The groups of the note are children of infNFe: walking only the children skips the items.
    if (nivel == 1)
        return entrar(1, filho(m_nivel[0], tag));
    // Deeper levels take the first element of the name anywhere inside the group one level up, not
    // only a child.
    return entrar(nivel, procurar(m_nivel[nivel - 1], tag));
}

// Entering a level clears every deeper one, so a group entered under an earlier sibling can never
// serve as a parent. The element becomes m_grupo even when it is -1, so after a failed extrai no
// group is current.
bool TNFeR::entrar(int nivel, int elemento)
{
    m_nivel[nivel] = elemento;
    std::fill(m_nivel.begin() + nivel + 1, m_nivel.end(), -1);
    m_grupo = elemento;
    return elemento >= 0;
}

QString TNFeR::texto(Marca tag)
{
    // An empty field gives a null QString.
    const QStringView c = conteudo(tag);
    if (c.isEmpty())
        return QString();
    // Only a text with an entity or a CDATA section needs restoring.
    bool restaurar = c.front() == u'<' && c.startsWith(u"<![CDATA[");
    // Stops at the first "&"; a text with no "&" that does not start with CDATA is used as it
    // stands.
    for (const char16_t *p = c.utf16(), *fim = p + c.size(); p != fim && !restaurar; ++p)
        restaurar = *p == u'&';
    if (!restaurar)
        return textoSimples(c);
    return RestaurarTextoXML(c.toString());
}

QString TNFeR::textoSimples(QStringView c)
{
    // Texts over 8 units are copied each time. Shorter ones go through a cache slot chosen by a
    // hash of their size and units: when the slot already holds the same text, that QString is
    // returned and shares its buffer, so a short value repeated across items costs no new
    // allocation.
    if (c.size() > 8)
        return c.toString();
    std::size_t h = std::size_t(c.size());
    for (const QChar ch : c)
        h = h * 31 + ch.unicode();
    QString &guardado = m_textosCurtos[(h * 0x9E3779B1u >> 8) % m_textosCurtos.size()];
    // A different text in the slot is replaced, so two short texts that share a slot just take
    // turns.
    if (guardado.size() != c.size() || !mesmoNome(reinterpret_cast<const char16_t *>(guardado.constData()), c.utf16(), c.size()))
        guardado = c.toString();
    return guardado;
}

// Raw content with no entity or CDATA restoration; short texts are still shared through the cache.
QString TNFeR::esp(Marca tag)
{
    const QStringView c = conteudo(tag);
    return c.isEmpty() ? c.toString() : textoSimples(c);
}

// The CNPJ wins when it has any non-blank text; otherwise the CPF is returned, which may itself be
// empty.
QString TNFeR::cnpjcpf()
{
    const QString cnpj = texto(M::CNPJ);
    return cnpj.trimmed().isEmpty() ? texto(M::CPF) : cnpj;
}

// Every character but an ASCII digit is skipped, so "12.345-6" reads 123456 and an empty field 0;
// once the value reaches 10^11 further digits are dropped, which keeps the qint64 far from
// overflow.
int TNFeR::inteiro(Marca tag)
{
    const QStringView c = conteudo(tag);
    qint64 valor = 0;
    for (QChar ch : c)
        if (ch.unicode() >= '0' && ch.unicode() <= '9' && valor < 100000000000LL)
            valor = valor * 10 + (ch.unicode() - '0');
    return int(valor);
}

Decimal4 TNFeR::decimal(Marca tag)
{
    const QStringView c = conteudo(tag);
    // An empty field reads as the default Decimal4.
    if (c.isEmpty())
        return Decimal4();
    // An amount as the note writes it ("12.50", "1.0000") is read in place; anything else (a
    // sign, more places to round, a long number) by the decimal type.
    const char16_t *p = c.utf16();
    const qsizetype n = c.size();
    // The fast path takes digits, then optionally "." or "," and at most Places digits, and
    // nothing else. Example: "12.50" gives inteiros 12, fracao 50 and casas 2; fracao is then
    // multiplied by 10 until casas reaches Places, and the raw value is 12 * Scale + fracao.
    if (n <= 14) {
        qint64 inteiros = 0;
        qsizetype i = 0;
        while (i < n && p[i] >= u'0' && p[i] <= u'9')
            inteiros = inteiros * 10 + (p[i++] - u'0');
        // i == 0 means the text does not begin with a digit, as with a sign, a blank or a leading
        // ".", and it goes to fromString.
        if (i > 0) {
            qint64 fracao = 0;
            int casas = 0;
            if (i < n && (p[i] == u'.' || p[i] == u',')) {
                ++i;
                while (i < n && casas < Decimal4::Places && p[i] >= u'0' && p[i] <= u'9') {
                    fracao = fracao * 10 + (p[i++] - u'0');
                    ++casas;
                }
            }
            // Stopping before the end, at a second separator, a letter or a fraction digit past
            // Places, also falls back to fromString.
            if (i == n) {
                for (; casas < Decimal4::Places; ++casas)
                    fracao *= 10;
                return Decimal4::fromRaw(inteiros * Decimal4::Scale + fracao);
            }
        }
    }
    // Unreadable text gives the default Decimal4 rather than an error.
    return Decimal4::fromString(c).value_or(Decimal4());
}

double TNFeR::duplo(Marca tag)
{
    // Decimal text to double without a locale ("," is read as "."); 0 when unreadable.
    const QStringView c = conteudo(tag);
    if (c.isEmpty())
        return 0;
    // A plain amount ("12.3400000000") of at most 15 digits is its digits over a power of ten:
    // both are exact doubles, and the one division rounds as the text is read.
    {
        static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char16_t *p = c.utf16();
        const qsizetype n = c.size();
        qint64 digitos = 0;
        qsizetype i = 0;
        while (i < n && p[i] >= u'0' && p[i] <= u'9')
            digitos = digitos * 10 + (p[i++] - u'0');
        qsizetype inteiros = i;
        qsizetype casas = 0;
        // A separator counts only after at least one integer digit, so ".5" takes the slow path.
        if (i < n && (p[i] == u'.' || p[i] == u',') && inteiros > 0) {
            ++i;
            while (i < n && p[i] >= u'0' && p[i] <= u'9') {
                digitos = digitos * 10 + (p[i++] - u'0');
                ++casas;
            }
            if (casas == 0)
                inteiros = 0; // "5." is left to the whole reading
        }
        // Example: "12.3400" gives digitos 123400 and casas 4, and 123400 / 1e4 = 12.34. The
        // 15-digit limit keeps digitos below 2^53, where every integer is an exact double.
        if (i == n && inteiros > 0 && inteiros + casas <= 15)
            return double(digitos) / kPotencias[casas];
    }
    char buffer[64];
    // The slow path copies the text to ASCII: 64 units or more read as 0, "," becomes ".", and a
    // non-ASCII unit becomes "?", which from_chars refuses.
    if (c.size() >= qsizetype(sizeof buffer))
        return 0;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const char16_t ch = c[i].unicode();
        buffer[i] = ch == u',' ? '.' : (ch < 128 ? char(ch) : '?');
    }
    // std::from_chars does not take a leading "+", so it is stepped over; a "-" is kept.
    const char *inicio = buffer[0] == '+' ? buffer + 1 : buffer;
    double valor = 0;
    const auto [fim, erro] = std::from_chars(inicio, buffer + c.size(), valor);
    // The whole text must be consumed: "1.5x" reads 0, not 1.5.
    return (erro == std::errc() && fim == buffer + c.size()) ? valor : 0;
}

QDateTime TNFeR::data(TTipoCampo tipo, Marca tag)
{
    const QStringView c = conteudo(tag);
    // An empty field gives an invalid QDateTime rather than an error.
    if (c.isEmpty())
        return QDateTime();
    int ano, mes, dia, h = 0, m = 0, s = 0;
    if (c.contains(u'/')) { // DD/MM/YYYY hh:nn:ss
        dia = parte(c, 0, 2, tag);
        mes = parte(c, 3, 2, tag);
        ano = parte(c, 6, 4, tag);
    } else { // YYYY-MM-DD[THH:MM:SS[offset]]; the offset is ignored
        ano = parte(c, 0, 4, tag);
        mes = parte(c, 5, 2, tag);
        dia = parte(c, 8, 2, tag);
    }
    if (tipo == tcDatHor) { // the time stands at the same place in both forms
        h = parte(c, 11, 2, tag, true);
        m = parte(c, 14, 2, tag, true);
        s = parte(c, 17, 2, tag, true);
    }
    // QDate and QTime reject impossible values such as month 13 or hour 25, which then throw just
    // as a bad digit does.
    const QDate d(ano, mes, dia);
    const QTime t(h, m, s);
    if (!d.isValid() || !t.isValid())
        dataInvalida(tag, c);
    return QDateTime(d, t);
}

QTime TNFeR::hora(Marca tag)
{
    const QStringView c = conteudo(tag);
    if (c.isEmpty())
        return QTime();
    // Expects "hh:mm:ss" at fixed places; every part is required, so "10:30" throws.
    const QTime t(parte(c, 0, 2, tag), parte(c, 3, 2, tag), parte(c, 6, 2, tag));
    if (!t.isValid())
        dataInvalida(tag, c);
    return t;
}

bool TNFeR::valorDoAtributo(const QString &nome, int elemento, QStringView *valor) const
{
    // With no element given the current group is used; with none current there is no attribute.
    if (elemento < 0)
        elemento = m_grupo;
    if (elemento < 0)
        return false;
    const Elemento &el = m_elementos[std::size_t(elemento)];
    // Only the start tag is searched, from "<" to just past ">", so attributes of children are
    // never seen.
    const QStringView marca = QStringView(m_xml).mid(el.abre, el.inicioConteudo - el.abre);
    // The attribute's name after a blank, then "=" and a quoted value.
    const qsizetype tamanho = nome.size();
    const char16_t *const texto = marca.utf16();
    const char16_t *const procurado = reinterpret_cast<const char16_t *>(nome.constData());
    for (qsizetype at = 0; tamanho > 0 && at + tamanho <= marca.size();) {
        // A candidate must match the name in full and follow a blank, so searching nItem in a tag
        // holding xnItem does not stop there; at moves past each candidate either way.
        if (texto[at] != procurado[0] || !mesmoNome(texto + at, procurado, tamanho)) {
            ++at;
            continue;
        }
        const bool inicio = at > 0 && marca[at - 1].isSpace();
        qsizetype k = at + nome.size();
        at = k;
        if (!inicio)
            continue;
        while (k < marca.size() && marca[k].isSpace())
            ++k;
        // A name not followed by "=", blanks allowed, is not this attribute, and the search goes
        // on.
        if (k >= marca.size() || marca[k] != u'=')
            continue;
        ++k;
        while (k < marca.size() && marca[k].isSpace())
            ++k;
        // An "=" with no quoted value after it ends the search with false.
        if (k >= marca.size() || (marca[k] != u'"' && marca[k] != u'\''))
            return false;
        const QChar aspas = marca[k];
        // The value runs to the next quote of the same kind; the view is raw text from m_xml with
        // entities as written, and atributo decodes it.
        const qsizetype fim = marca.indexOf(aspas, k + 1);
        if (fim < 0)
            return false;
        *valor = marca.mid(k + 1, fim - k - 1);
        return true;
    }
    return false;
}

QString TNFeR::atributo(const QString &nome, int elemento) const
{
    QStringView valor;
    if (!valorDoAtributo(nome, elemento, &valor))
        return QString();
    // A missing attribute gives a null QString; a present value is handed to RestaurarTextoXML.
    return RestaurarTextoXML(valor.toString());
}

template <typename E>
void TNFeR::enumerado(E &valor, Marca tag, E (*conversor)(bool &, const QString &))
{
    // An empty or absent code leaves valor as it was, so the value the caller already set stays.
    const QStringView codigo = conteudo(tag);
    if (codigo.isEmpty())
        return;
    // A short code the converter was given before gives the same answer. Each code has two
    // places (a pair of the table), so that two codes of one pair do not push each other out.
    MemoCodigo *memo = nullptr;
    // Codes of up to four units fit in letters, 16 bits each; the key mixes them with the length
    // and the converter's address, so one code read by two converters keeps two answers.
    if (codigo.size() <= 4) {
        quint64 letras = 0;
        for (const QChar c : codigo)
            letras = (letras << 16) | c.unicode();
        const quint64 chave = quint64(reinterpret_cast<std::uintptr_t>(conversor)) * 0x9E3779B97F4A7C15ULL
                              ^ (letras + quint64(codigo.size())) * 0xC2B2AE3D27D4EB4FULL;
        // The top bits of the mixed key give a slot index with its low bit cleared: that even
        // place and the odd one after it form the pair searched here.
        const std::size_t lugar = std::size_t((chave ^ (chave >> 29)) * 0x165667B19E3779F9ULL >> 56) & ~std::size_t(1);
        for (std::size_t k = lugar; k < lugar + 2; ++k) {
            const MemoCodigo &m = m_memoCodigos[k];
            if (m.conversor == reinterpret_cast<const void *>(conversor) && m.tamanho == codigo.size()
                && mesmoNome(m.codigo, codigo.utf16(), codigo.size())) {
                valor = static_cast<E>(m.valor);
                return;
            }
        }
        // On a miss the place written alternates between the even and odd place of the pair
        // through one flag shared by all pairs.
        m_memoAlterna ^= 1;
        memo = &m_memoCodigos[lugar + m_memoAlterna];
    }
    bool ok = false;
    // The converter only reads the code: it is handed over the text's own characters.
    valor = conversor(ok, QString::fromRawData(reinterpret_cast<const QChar *>(codigo.utf16()), codigo.size()));
    // The converter's answer is stored whatever ok says, so the same code maps again to the same
    // answer without a call.
    if (memo) {
        memo->conversor = reinterpret_cast<const void *>(conversor);
        memo->tamanho = int(codigo.size());
        std::copy(codigo.utf16(), codigo.utf16() + codigo.size(), memo->codigo);
        memo->valor = int(valor);
    }
}

// m_nfe is the note every read writes into.
TNFeR::TNFeR(TNFe *AOwner) : m_nfe(AOwner) {}

bool TNFeR::LerXml()
{
    // Errors come out of indexar or a reader as exceptions; the scope guard clears the note on the
    // way out, and dismiss keeps it only when every group was read. The result is true whenever no
    // exception was thrown.
    m_nfe->Clear();
    auto limpa = qScopeGuard([this] { m_nfe->Clear(); }); // no half-read note survives a failure
    lerDocumento();
    limpa.dismiss();
    return true;
}

void TNFeR::lerDocumento()
{
    // m_xml keeps the text alive: every Elemento offset and every view read later points into it.
    m_xml = m_leitor.Arquivo();
    indexar(m_xml);
    TNFe &nfe = *m_nfe;
    // Level 0 is infNFe (found wherever the caller's text holds it: a plain or signed note, an
    // nfeProc envelope or any other wrapper): the groups of the note are its children. The
    // signature, the supplement and the protocol are searched in the whole text.
    const int infNFe = m_elementos.front().numero == int(M::infNFe) ? 0 : procurar(0, M::infNFe);
    if (infNFe < 0)
        throw EFiscalDFeException(QStringLiteral("Não encontrei o atributo: Id"));
    entrar(0, infNFe);
    // An Id for which SoDigitos gives nothing counts as missing, with the same message.
    nfe.infNFe.ID = atributo(QStringLiteral("Id"), infNFe);
    if (SoDigitos(nfe.infNFe.ID).isEmpty())
        throw EFiscalDFeException(QStringLiteral("Não encontrei o atributo: Id"));
    // A version written with a comma reads as with a point; text that is not a number stops the
    // read.
    QString versao = atributo(QStringLiteral("versao"), infNFe).trimmed();
    versao.replace(u',', u'.');
    bool ok = false;
    const double v = versao.toDouble(&ok);
    if (!ok)
        throw EFiscalDFeException(QStringLiteral("Não encontrei o atributo: versao"));
    nfe.infNFe.setVersao(v);
    // Version tests below compare m_versao as read back from infNFe, with a 1e-9 tolerance so a
    // value stored just under 3.10 or 4.00 still counts.
    m_versao = nfe.infNFe.Versao();

    lerIde();
    lerEmit();

    if (extrai(1, M::avulsa)) {
        TAvulsa &a = nfe.Avulsa;
        a.CNPJ = texto(M::CNPJ);
        a.xOrgao = texto(M::xOrgao);
        a.matr = texto(M::matr);
        a.xAgente = texto(M::xAgente);
        a.fone = texto(M::fone);
        a.UF = texto(M::UF);
        a.nDAR = texto(M::nDAR);
        a.dEmi = data(tcDat, M::dEmi);
        a.vDAR = decimal(M::vDAR);
        a.repEmi = texto(M::repEmi);
        a.dPag = data(tcDat, M::dPag);
    }

    lerDest();
    lerLocal(nfe.Retirada, M::retirada);
    lerLocal(nfe.Entrega, M::entrega);
    // Each autXML becomes one entry holding the CNPJ or CPF it contains.
    for (const int elementoi : todos(1, M::autXML)) if (entrar(1, elementoi))
        nfe.autXML.New()->CNPJCPF = cnpjcpf();

    // The total group closes the items: a note without it is incomplete, not a note without items.
    if (!extrai(1, M::total))
        throw EFiscalDFeException(QStringLiteral("Não encontrei o grupo: total"));
    // Only the reading order puts items first; lerTotal enters total again because lerItens leaves
    // a det entered at level 1.
    lerItens();
    lerTotal();
    lerTransp();
    lerCobr();
    lerPag();
    lerInfAdic();
    lerFinais();
}

void TNFeR::lerIde()
{
    TIde &ide = m_nfe->Ide;
    if (!extrai(1, M::ide))
        return;
    ide.cUF = inteiro(M::cUF);
    ide.cNF = inteiro(M::cNF);
    if (ide.cNF == 0)
        ide.cNF = -2; // written again as 00000000, never as a new random code
    ide.natOp = texto(M::natOp);
    enumerado(ide.indPag, M::indPag, &StrToIndPag);
    ide.modelo = inteiro(M::mod);
    ide.serie = inteiro(M::serie);
    ide.nNF = inteiro(M::nNF);
    // From 3.10 the date and time come in dhEmi and dhSaiEnt; before, dEmi and dSaiEnt carry dates
    // only and the exit time comes apart in hSaiEnt.
    if (m_versao >= 3.10 - 1e-9) {
        ide.dEmi = data(tcDatHor, M::dhEmi);
        ide.dSaiEnt = data(tcDatHor, M::dhSaiEnt);
    } else {
        ide.dEmi = data(tcDat, M::dEmi);
        ide.dSaiEnt = data(tcDat, M::dSaiEnt);
        const QTime hora = this->hora(M::hSaiEnt);
        // An exit time of exactly midnight, or none, leaves hSaiEnt unset.
        if (hora.isValid() && hora != QTime(0, 0))
            ide.hSaiEnt = QDateTime(kDataZero, hora);
    }
    enumerado(ide.tpNF, M::tpNF, &StrToTpNF);
    if (m_versao >= 3.10 - 1e-9)
        enumerado(ide.idDest, M::idDest, &StrToIdDest);
    ide.cMunFG = inteiro(M::cMunFG);
    enumerado(ide.tpImp, M::tpImp, &StrToTpImp);
    enumerado(ide.tpEmis, M::tpEmis, &StrToTpEmis);
    ide.cDV = inteiro(M::cDV);
    enumerado(ide.tpAmb, M::tpAmb, &StrToTpAmb);
    enumerado(ide.finNFe, M::finNFe, &StrToFinNFe);
    if (m_versao >= 3.10 - 1e-9) {
        enumerado(ide.indFinal, M::indFinal, &StrToIndFinal);
        enumerado(ide.indPres, M::indPres, &StrToIndPres);
        ide.indIntermed = texto(M::indIntermed);
    }
    enumerado(ide.procEmi, M::procEmi, &StrToProcEmi);
    ide.verProc = texto(M::verProc);
    ide.dhCont = data(tcDatHor, M::dhCont);
    ide.xJust = texto(M::xJust);

    // Each NFref is entered at level 2 inside ide, and its refNF, refNFP and refECF are found at
    // level 3 inside that NFref, so cUF, mod and nNF here are the referenced document's, not ide's
    // own.
    for (const int elementoi : todos(2, M::NFref)) if (entrar(2, elementoi)) {
        TNFrefCollectionItem &ref = *ide.NFref.New();
        ref.refNFe = esp(M::refNFe);
        ref.refCTe = esp(M::refCTe);
        if (extrai(3, M::refNF)) {
            ref.RefNF.cUF = inteiro(M::cUF);
            ref.RefNF.AAMM = esp(M::AAMM);
            ref.RefNF.CNPJ = esp(M::CNPJ);
            ref.RefNF.modelo = inteiro(M::mod);
            ref.RefNF.serie = inteiro(M::serie);
            ref.RefNF.nNF = inteiro(M::nNF);
        }
        if (extrai(3, M::refNFP)) {
            ref.RefNFP.cUF = inteiro(M::cUF);
            ref.RefNFP.AAMM = esp(M::AAMM);
            ref.RefNFP.CNPJCPF = cnpjcpf();
            ref.RefNFP.IE = esp(M::IE);
            ref.RefNFP.modelo = texto(M::mod);
            ref.RefNFP.serie = inteiro(M::serie);
            ref.RefNFP.nNF = inteiro(M::nNF);
        }
        if (extrai(3, M::refECF)) {
            enumerado(ref.RefECF.modelo, M::mod, &StrToECFModRef);
            ref.RefECF.nECF = texto(M::nECF);
            ref.RefECF.nCOO = texto(M::nCOO);
        }
    }
}

void TNFeR::lerEmit()
{
    TEmit &emitente = m_nfe->Emit;
    if (!extrai(1, M::emit))
        return;
    // The emitter's own fields are read with emit as the group; its address comes from enderEmit
    // one level deeper.
    emitente.CNPJCPF = cnpjcpf();
    emitente.xNome = texto(M::xNome);
    emitente.xFant = texto(M::xFant);
    emitente.IE = texto(M::IE);
    emitente.IEST = texto(M::IEST);
    emitente.IM = texto(M::IM);
    emitente.CNAE = texto(M::CNAE);
    enumerado(emitente.CRT, M::CRT, &StrToCRT);
    if (extrai(2, M::enderEmit))
        lerEndereco(emitente.EnderEmit);
}

// The address fields that enderEmit, enderDest, retirada and entrega share.
template <typename T>
void TNFeR::lerCamposEndereco(T &e)
{
    e.xLgr = texto(M::xLgr);
    e.nro = texto(M::nro);
    e.xCpl = texto(M::xCpl);
    e.xBairro = texto(M::xBairro);
    // cMun, CEP and cPais keep only their digits through inteiro, so a CEP written with a dash
    // reads as its digits.
    e.cMun = inteiro(M::cMun);
    e.xMun = texto(M::xMun);
    e.UF = texto(M::UF);
    e.CEP = inteiro(M::CEP);
    e.cPais = inteiro(M::cPais);
    e.xPais = texto(M::xPais);
    e.fone = texto(M::fone);
}

// enderEmit and enderDest: an address without its country is in Brazil.
void TNFeR::lerEndereco(TEndereco &e)
{
    lerCamposEndereco(e);
    // The defaults are filled only when the text gives no country: an absent or empty cPais reads
    // as 0 through inteiro.
    if (e.cPais == 0)
        e.cPais = 1058;
    if (e.xPais.isEmpty())
        e.xPais = QStringLiteral("BRASIL");
}

void TNFeR::lerDest()
{
    TDest &dest = m_nfe->Dest;
    // A note without dest gets inNaoContribuinte as its indIEDest.
    if (!extrai(1, M::dest)) {
        dest.indIEDest = inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = cnpjcpf();
    if (m_versao >= 3.10 - 1e-9)
        dest.idEstrangeiro = texto(M::idEstrangeiro);
    dest.xNome = texto(M::xNome);
    if (m_versao >= 3.10 - 1e-9)
        enumerado(dest.indIEDest, M::indIEDest, &StrToIndIEDest);
    dest.IE = texto(M::IE);
    dest.ISUF = texto(M::ISUF);
    if (m_versao >= 3.10 - 1e-9)
        dest.IM = texto(M::IM);
    dest.Email = texto(M::email);
    if (extrai(2, M::enderDest))
        lerEndereco(dest.EnderDest);
}

void TNFeR::lerLocal(TLocal &local, Marca tag)
{
    // retirada and entrega hold their address fields directly, with no inner address group, so
    // lerCamposEndereco reads them in the level-1 group itself; no country default is applied
    // here.
    if (!extrai(1, tag))
        return;
    local.CNPJCPF = cnpjcpf();
    local.xNome = texto(M::xNome);
    lerCamposEndereco(local);
    local.Email = texto(M::email);
    local.IE = texto(M::IE);
}

// --- items -----------------------------------------------------------------------------------

void TNFeR::lerItens()
{
    TNFe &nfe = *m_nfe;
    // Only dets that are children of infNFe are items.
    for (const int elemento : todos(1, M::det)) {
        entrar(1, elemento);
        // The number itself is not kept, but a det whose nItem is not a whole number is refused.
        // A plain number of a few digits is one at once.
        QStringView valor;
        bool inteiro = valorDoAtributo(QStringLiteral("nItem"), -1, &valor) && !valor.isEmpty() && valor.size() <= 9;
        for (qsizetype k = 0; inteiro && k < valor.size(); ++k)
            inteiro = valor[k].unicode() >= '0' && valor[k].unicode() <= '9';
        // Anything else, such as blanks, a sign, an entity or more than 9 units, is decoded and
        // given to toInt: "+3" and " 12 " pass, while "1a" or an absent nItem throws.
        if (!inteiro) {
            const QString numero = atributo(QStringLiteral("nItem")).trimmed();
            numero.toInt(&inteiro);
            if (!inteiro)
                malformado(QStringLiteral("nItem \"%1\" não é um número inteiro").arg(numero));
        }
        TDetCollectionItem &det = *nfe.Det.New();
        // The item number is the position, whatever the nItem attribute says.
        det.Prod.nItem = nfe.Det.Count();
        lerItem(det);
    }
}

void TNFeR::lerItem(TDetCollectionItem &det)
{
    // infAdProd belongs to det itself, so it is read before extrai moves the level-2 group to
    // prod.
    det.infAdProd = texto(M::infAdProd);
    if (extrai(2, M::prod))
        lerProd(det.Prod);
    if (extrai(2, M::imposto))
        lerImposto(det);
    // impostoDevol holds pDevol directly and vIPIDevol inside its own IPI, found at level 3 within
    // impostoDevol, not the item's tax IPI.
    if (extrai(2, M::impostoDevol)) {
        det.pDevol = decimal(M::pDevol);
        if (extrai(3, M::IPI))
            det.vIPIDevol = decimal(M::vIPIDevol);
    }
}

// The batch fields that rastro and med share.
template <typename T>
void TNFeR::lerLote(T &lote)
{
    lote.nLote = texto(M::nLote);
    lote.qLote = decimal(M::qLote);
    lote.dFab = data(tcDat, M::dFab);
    lote.dVal = data(tcDat, M::dVal);
}

void TNFeR::lerProd(TProd &p)
{
    p.cProd = texto(M::cProd);
    p.cEAN = texto(M::cEAN);
    p.xProd = texto(M::xProd);
    p.NCM = texto(M::NCM);
    p.CEST = texto(M::CEST);
    if (m_versao >= 4.0 - 1e-9) {
        enumerado(p.indEscala, M::indEscala, &StrToIndEscala);
        p.CNPJFab = texto(M::CNPJFab);
        p.cBenef = texto(M::cBenef);
    }
    p.EXTIPI = texto(M::EXTIPI);
    p.CFOP = esp(M::CFOP);
    p.uCom = texto(M::uCom);
    p.qCom = decimal(M::qCom);
    // Unit values are read as double through duplo, while quantities and amounts are Decimal4.
    p.vUnCom = duplo(M::vUnCom);
    p.vProd = decimal(M::vProd);
    p.cEANTrib = texto(M::cEANTrib);
    p.uTrib = texto(M::uTrib);
    p.qTrib = decimal(M::qTrib);
    p.vUnTrib = duplo(M::vUnTrib);
    p.vFrete = decimal(M::vFrete);
    p.vSeg = decimal(M::vSeg);
    p.vDesc = decimal(M::vDesc);
    p.vOutro = decimal(M::vOutro);
    enumerado(p.IndTot, M::indTot, &StrToIndTot);
    p.xPed = texto(M::xPed);
    p.nItemPed = texto(M::nItemPed);
    p.nRECOPI = texto(M::nRECOPI);
    p.nFCI = texto(M::nFCI);

    // Repeated groups of the product are listed at level 3 inside prod; each is entered in turn so
    // its fields are read from it alone.
    for (const int elementoi : todos(3, M::NVE)) if (entrar(3, elementoi))
        p.NVE.New()->NVE = texto(M::NVE);
    for (const int elementoi : todos(3, M::DI)) if (entrar(3, elementoi)) {
        TDICollectionItem &di = *p.DI.New();
        di.nDi = texto(M::nDI);
        di.dDi = data(tcDat, M::dDI);
        di.xLocDesemb = texto(M::xLocDesemb);
        di.UFDesemb = texto(M::UFDesemb);
        di.dDesemb = data(tcDat, M::dDesemb);
        enumerado(di.tpViaTransp, M::tpViaTransp, &StrToTpViaTransp);
        di.vAFRMM = decimal(M::vAFRMM);
        enumerado(di.tpIntermedio, M::tpIntermedio, &StrToTpIntermedio);
        di.CNPJ = cnpjcpf();
        di.UFTerceiro = texto(M::UFTerceiro);
        di.cExportador = texto(M::cExportador);
        // Additions are level 4 inside the DI entered at level 3.
        for (const int elementoj : todos(4, M::adi)) if (entrar(4, elementoj)) {
            TAdiCollectionItem &adi = *di.adi.New();
            adi.nAdicao = inteiro(M::nAdicao);
            adi.nSeqAdi = inteiro(M::nSeqAdic);
            adi.cFabricante = texto(M::cFabricante);
            adi.vDescDI = decimal(M::vDescDI);
            adi.nDraw = texto(M::nDraw);
        }
    }
    for (const int elementoi : todos(3, M::detExport)) if (entrar(3, elementoi)) {
        TdetExportCollectionItem &ex = *p.detExport.New();
        ex.nDraw = texto(M::nDraw);
        // exportInd is optional inside each detExport; without it only nDraw is read.
        if (extrai(4, M::exportInd)) {
            ex.nRE = texto(M::nRE);
            ex.chNFe = texto(M::chNFe);
            ex.qExport = decimal(M::qExport);
        }
    }
    for (const int elementoi : todos(3, M::rastro)) if (entrar(3, elementoi)) {
        TRastroCollectionItem &r = *p.rastro.New();
        lerLote(r);
        r.cAgreg = texto(M::cAgreg);
    }
    if (extrai(3, M::veicProd)) {
        TveicProd &v = p.veicProd;
        enumerado(v.tpOP, M::tpOp, &StrToTpOP);
        v.chassi = texto(M::chassi);
        v.cCor = texto(M::cCor);
        v.xCor = texto(M::xCor);
        v.pot = texto(M::pot);
        v.Cilin = texto(M::cilin);
        v.pesoL = texto(M::pesoL);
        v.pesoB = texto(M::pesoB);
        v.nSerie = texto(M::nSerie);
        v.tpComb = texto(M::tpComb);
        v.nMotor = texto(M::nMotor);
        v.CMT = texto(M::CMT);
        v.dist = texto(M::dist);
        v.anoMod = inteiro(M::anoMod);
        v.anoFab = inteiro(M::anoFab);
        v.tpPint = texto(M::tpPint);
        v.tpVeic = inteiro(M::tpVeic);
        v.espVeic = inteiro(M::espVeic);
        v.VIN = texto(M::VIN);
        enumerado(v.condVeic, M::condVeic, &StrToCondVeic);
        v.cMod = texto(M::cMod);
        v.cCorDENATRAN = texto(M::cCorDENATRAN);
        v.lota = inteiro(M::lota);
        v.tpRest = inteiro(M::tpRest);
    }
    for (const int elementoi : todos(3, M::med)) if (entrar(3, elementoi)) {
        TmedCollectionItem &m = *p.med.New();
        m.cProdANVISA = texto(M::cProdANVISA);
        m.xMotivoIsencao = texto(M::xMotivoIsencao);
        lerLote(m);
        m.vPMC = decimal(M::vPMC);
    }
    for (const int elementoi : todos(3, M::arma)) if (entrar(3, elementoi)) {
        TarmaCollectionItem &a = *p.arma.New();
        enumerado(a.tpArma, M::tpArma, &StrToTpArma);
        a.nSerie = texto(M::nSerie);
        a.nCano = texto(M::nCano);
        a.descr = texto(M::descr);
    }
    if (extrai(3, M::comb)) {
        TComb &c = p.comb;
        c.cProdANP = inteiro(M::cProdANP);
        c.pMixGN = decimal(M::pMixGN);
        c.descANP = texto(M::descANP);
        c.pGLP = decimal(M::pGLP);
        c.pGNn = decimal(M::pGNn);
        c.pGNi = decimal(M::pGNi);
        c.vPart = decimal(M::vPart);
        c.CODIF = esp(M::CODIF);
        c.qTemp = decimal(M::qTemp);
        // The UFCons read at comb level is copied into ICMSCons first; when an ICMSCons group is
        // present, its own UFCons is read there and replaces it.
        c.UFcons = texto(M::UFCons);
        c.ICMSCons.UFcons = c.UFcons;
        // CIDE, encerrante and the ICMS groups are level 4 inside comb; each extrai starts again
        // from comb, because entering level 4 leaves level 3 as it was.
        if (extrai(4, M::CIDE)) {
            c.CIDE.qBCProd = decimal(M::qBCProd);
            c.CIDE.vAliqProd = decimal(M::vAliqProd);
            c.CIDE.vCIDE = decimal(M::vCIDE);
        }
        if (extrai(4, M::encerrante)) {
            c.encerrante.nBico = inteiro(M::nBico);
            c.encerrante.nBomba = inteiro(M::nBomba);
            c.encerrante.nTanque = inteiro(M::nTanque);
            c.encerrante.vEncIni = decimal(M::vEncIni);
            c.encerrante.vEncFin = decimal(M::vEncFin);
        }
        if (extrai(4, M::ICMSComb)) {
            c.ICMS.vBCICMS = decimal(M::vBCICMS);
            c.ICMS.vICMS = decimal(M::vICMS);
            c.ICMS.vBCICMSST = decimal(M::vBCICMSST);
            c.ICMS.vICMSST = decimal(M::vICMSST);
        }
        if (extrai(4, M::ICMSInter)) {
            c.ICMSInter.vBCICMSSTDest = decimal(M::vBCICMSSTDest);
            c.ICMSInter.vICMSSTDest = decimal(M::vICMSSTDest);
        }
        if (extrai(4, M::ICMSCons)) {
            c.ICMSCons.vBCICMSSTCons = decimal(M::vBCICMSSTCons);
            c.ICMSCons.vICMSSTCons = decimal(M::vICMSSTCons);
            c.ICMSCons.UFcons = texto(M::UFCons);
        }
    }
}

void TNFeR::lerImposto(TDetCollectionItem &det)
{
    TImposto &imp = det.Imposto;
    // vTotTrib is read with imposto as the group, before any tax group is entered.
    imp.vTotTrib = decimal(M::vTotTrib);

    if (extrai(3, M::ICMS)) {
        TICMS &i = imp.ICMS;
        // The ICMS element found above; the ICMSPart and ICMSST tests at the end search inside it.
        const int grupoICMS = m_grupo;
        enumerado(i.orig, M::orig, &StrToOrig);
        enumerado(i.CST, M::CST, &StrToCSTICMS);
        // CSOSN is read as a number and formatted again, so leading zeros and blanks are dropped
        // before StrToCSOSN; a CSOSN of 0 or absent leaves the field as it was.
        const qint64 csosn = inteiro(M::CSOSN);
        if (csosn != 0) {
            bool ok = false;
            i.CSOSN = StrToCSOSN(ok, QString::number(csosn));
        }
        enumerado(i.modBC, M::modBC, &StrToModBC);
        i.pRedBC = decimal(M::pRedBC);
        i.vBC = decimal(M::vBC);
        i.pICMS = decimal(M::pICMS);
        i.vICMSOp = decimal(M::vICMSOp);
        i.pDif = decimal(M::pDif);
        i.vICMSDif = decimal(M::vICMSDif);
        i.vICMS = decimal(M::vICMS);
        i.vBCFCP = decimal(M::vBCFCP);
        i.pFCP = decimal(M::pFCP);
        i.vFCP = decimal(M::vFCP);
        enumerado(i.modBCST, M::modBCST, &StrToModBCST);
        i.pMVAST = decimal(M::pMVAST);
        i.pRedBCST = decimal(M::pRedBCST);
        i.vBCST = decimal(M::vBCST);
        i.pICMSST = decimal(M::pICMSST);
        i.vICMSST = decimal(M::vICMSST);
        i.vBCFCPST = decimal(M::vBCFCPST);
        i.pFCPST = decimal(M::pFCPST);
        i.vFCPST = decimal(M::vFCPST);
        i.UFST = texto(M::UFST);
        i.pBCOp = decimal(M::pBCOp);
        i.vBCSTRet = decimal(M::vBCSTRet);
        i.vICMSSTRet = decimal(M::vICMSSTRet);
        i.vICMSDeson = decimal(M::vICMSDeson);
        i.vBCFCPSTRet = decimal(M::vBCFCPSTRet);
        i.pFCPSTRet = decimal(M::pFCPSTRet);
        i.vFCPSTRet = decimal(M::vFCPSTRet);
        i.pST = decimal(M::pST);
        enumerado(i.motDesICMS, M::motDesICMS, &StrToMotDesICMS);
        i.pCredSN = decimal(M::pCredSN);
        i.vCredICMSSN = decimal(M::vCredICMSSN);
        i.vBCSTDest = decimal(M::vBCSTDest);
        i.vICMSSTDest = decimal(M::vICMSSTDest);
        i.pRedBCEfet = decimal(M::pRedBCEfet);
        i.vBCEfet = decimal(M::vBCEfet);
        i.pICMSEfet = decimal(M::pICMSEfet);
        i.vICMSEfet = decimal(M::vICMSEfet);
        i.vICMSSubstituto = decimal(M::vICMSSubstituto);
        // The CST alone does not tell these forms apart: an ICMSPart subgroup turns cst10 and
        // cst90 into cstPart10 and cstPart90; failing that, an ICMSST subgroup turns cst41 and
        // cst60 into cstRep41 and cstRep60.
        if (procurar(grupoICMS, M::ICMSPart) >= 0) {
            if (i.CST == cst10)
                i.CST = cstPart10;
            else if (i.CST == cst90)
                i.CST = cstPart90;
        } else if (procurar(grupoICMS, M::ICMSST) >= 0) {
            if (i.CST == cst41)
                i.CST = cstRep41;
            else if (i.CST == cst60)
                i.CST = cstRep60;
        }
    }

    if (extrai(3, M::ICMSUFDest)) {
        TICMSUFDest &u = imp.ICMSUFDest;
        u.vBCUFDest = decimal(M::vBCUFDest);
        u.vBCFCPUFDest = decimal(M::vBCFCPUFDest);
        u.pFCPUFDest = decimal(M::pFCPUFDest);
        u.pICMSUFDest = decimal(M::pICMSUFDest);
        u.pICMSInter = decimal(M::pICMSInter);
        u.pICMSInterPart = decimal(M::pICMSInterPart);
        u.vFCPUFDest = decimal(M::vFCPUFDest);
        u.vICMSUFDest = decimal(M::vICMSUFDest);
        u.vICMSUFRemet = decimal(M::vICMSUFRemet);
    }

    if (extrai(3, M::IPI)) {
        TIPI &ipi = imp.IPI;
        ipi.clEnq = texto(M::clEnq);
        ipi.CNPJProd = texto(M::CNPJProd);
        ipi.cSelo = texto(M::cSelo);
        ipi.qSelo = inteiro(M::qSelo);
        ipi.cEnq = texto(M::cEnq);
        // A default CST by direction, ipi03 for tnEntrada and ipi53 otherwise, which a CST inside
        // IPITrib or IPINT replaces; enumerado keeps the default when that CST is empty.
        ipi.CST = m_nfe->Ide.tpNF == tnEntrada ? ipi03 : ipi53;
        if (extrai(4, M::IPITrib)) {
            enumerado(ipi.CST, M::CST, &StrToCSTIPI);
            ipi.vBC = decimal(M::vBC);
            ipi.qUnid = decimal(M::qUnid);
            ipi.vUnid = decimal(M::vUnid);
            ipi.pIPI = decimal(M::pIPI);
            ipi.vIPI = decimal(M::vIPI);
        }
        if (extrai(4, M::IPINT))
            enumerado(ipi.CST, M::CST, &StrToCSTIPI);
    }

    if (extrai(3, M::II)) {
        imp.II.vBc = decimal(M::vBC);
        imp.II.vDespAdu = decimal(M::vDespAdu);
        imp.II.vII = decimal(M::vII);
        imp.II.vIOF = decimal(M::vIOF);
    }
    TPIS &pis = imp.PIS;
    // lerPisCofins answers whether the group exists; only PIS and COFINS then read their CST,
    // still inside that group, while PISST and COFINSST fill amounts only.
    if (lerPisCofins(M::PIS, M::pPIS, M::vPIS,
                     {&pis.vBC, &pis.pPIS, &pis.vPIS, &pis.qBCProd, &pis.vAliqProd}))
        enumerado(pis.CST, M::CST, &StrToCSTPIS);
    TPISST &pisST = imp.PISST;
    lerPisCofins(M::PISST, M::pPIS, M::vPIS,
                 {&pisST.vBc, &pisST.pPis, &pisST.vPIS, &pisST.qBCProd, &pisST.vAliqProd});
    TCOFINS &cofins = imp.COFINS;
    if (lerPisCofins(M::COFINS, M::pCOFINS, M::vCOFINS,
                     {&cofins.vBC, &cofins.pCOFINS, &cofins.vCOFINS, &cofins.qBCProd, &cofins.vAliqProd}))
        enumerado(cofins.CST, M::CST, &StrToCSTCOFINS);
    TCOFINSST &cofinsST = imp.COFINSST;
    lerPisCofins(M::COFINSST, M::pCOFINS, M::vCOFINS,
                 {&cofinsST.vBC, &cofinsST.pCOFINS, &cofinsST.vCOFINS, &cofinsST.qBCProd,
                  &cofinsST.vAliqProd});
    if (extrai(3, M::ISSQN)) {
        TISSQN &s = imp.ISSQN;
        s.vBC = decimal(M::vBC);
        s.vAliq = decimal(M::vAliq);
        s.vISSQN = decimal(M::vISSQN);
        s.cMunFG = inteiro(M::cMunFG);
        s.cListServ = texto(M::cListServ);
        enumerado(s.cSitTrib, M::cSitTrib, &StrToCSitTrib);
        s.vDeducao = decimal(M::vDeducao);
        s.vOutro = decimal(M::vOutro);
        s.vDescIncond = decimal(M::vDescIncond);
        s.vDescCond = decimal(M::vDescCond);
        s.vISSRet = decimal(M::vISSRet);
        enumerado(s.indISS, M::indISS, &StrToIndISS);
        s.cServico = texto(M::cServico);
        s.cMun = inteiro(M::cMun);
        s.cPais = inteiro(M::cPais);
        s.nProcesso = texto(M::nProcesso);
        enumerado(s.indIncentivo, M::indIncentivo, &StrToIndIncentivo);
    }
}

bool TNFeR::lerPisCofins(Marca grupo, Marca tagAliq, Marca tagValor,
                         const CamposPisCofins &campos)
{
    // The five fields these groups share are written through the caller's pointers in the order
    // vBC, rate, value, qBCProd, vAliqProd; the rate and value tags differ between PIS and COFINS.
    if (!extrai(3, grupo))
        return false;
    *campos.vBC = decimal(M::vBC);
    *campos.aliq = decimal(tagAliq);
    *campos.valor = decimal(tagValor);
    *campos.qBCProd = decimal(M::qBCProd);
    *campos.vAliqProd = decimal(M::vAliqProd);
    return true;
}

// --- groups after the items ------------------------------------------------------------------

void TNFeR::lerTotal()
{
    TTotal &t = m_nfe->Total;
    // Re-entering total at level 1 is needed because lerItens left the last det there.
    extrai(1, M::total);
    if (extrai(2, M::ICMSTot)) {
        TICMSTot &i = t.ICMSTot;
        // A table of tag and member-pointer pairs, built once as a static, fills every ICMSTot
        // amount in one loop; adding a field means adding a pair.
        struct Campo { Marca tag; Decimal4 TICMSTot::*membro; };
        static const Campo campos[] = {
            {M::vBC, &TICMSTot::vBC}, {M::vICMS, &TICMSTot::vICMS}, {M::vICMSDeson, &TICMSTot::vICMSDeson},
            {M::vFCPUFDest, &TICMSTot::vFCPUFDest}, {M::vICMSUFDest, &TICMSTot::vICMSUFDest},
            {M::vICMSUFRemet, &TICMSTot::vICMSUFRemet}, {M::vFCP, &TICMSTot::vFCP}, {M::vBCST, &TICMSTot::vBCST},
            {M::vST, &TICMSTot::vST}, {M::vFCPST, &TICMSTot::vFCPST}, {M::vFCPSTRet, &TICMSTot::vFCPSTRet},
            {M::vProd, &TICMSTot::vProd}, {M::vFrete, &TICMSTot::vFrete}, {M::vSeg, &TICMSTot::vSeg},
            {M::vDesc, &TICMSTot::vDesc}, {M::vII, &TICMSTot::vII}, {M::vIPI, &TICMSTot::vIPI},
            {M::vIPIDevol, &TICMSTot::vIPIDevol}, {M::vPIS, &TICMSTot::vPIS}, {M::vCOFINS, &TICMSTot::vCOFINS},
            {M::vOutro, &TICMSTot::vOutro}, {M::vNF, &TICMSTot::vNF}, {M::vTotTrib, &TICMSTot::vTotTrib}};
        for (const Campo &c : campos)
            i.*(c.membro) = decimal(c.tag);
    }
    if (extrai(2, M::ISSQNtot)) {
        TISSQNtot &s = t.ISSQNtot;
        s.vServ = decimal(M::vServ);
        s.vBC = decimal(M::vBC);
        s.vISS = decimal(M::vISS);
        s.vPIS = decimal(M::vPIS);
        s.vCOFINS = decimal(M::vCOFINS);
        // The competence date and the fields after it are read only from 3.10 on.
        if (m_versao >= 3.10 - 1e-9) {
            s.dCompet = data(tcDat, M::dCompet);
            s.vDeducao = decimal(M::vDeducao);
            s.vOutro = decimal(M::vOutro);
            s.vDescIncond = decimal(M::vDescIncond);
            s.vDescCond = decimal(M::vDescCond);
            s.vISSRet = decimal(M::vISSRet);
            enumerado(s.cRegTrib, M::cRegTrib, &StrToCRegTrib);
        }
    }
    if (extrai(2, M::retTrib)) {
        TretTrib &r = t.retTrib;
        r.vRetPIS = decimal(M::vRetPIS);
        r.vRetCOFINS = decimal(M::vRetCOFINS);
        r.vRetCSLL = decimal(M::vRetCSLL);
        r.vBCIRRF = decimal(M::vBCIRRF);
        r.vIRRF = decimal(M::vIRRF);
        r.vBCRetPrev = decimal(M::vBCRetPrev);
        r.vRetPrev = decimal(M::vRetPrev);
    }
}

void TNFeR::lerTransp()
{
    TTransp &t = m_nfe->Transp;
    if (!extrai(1, M::transp))
        return;
    enumerado(t.modFrete, M::modFrete, &StrToModFrete);
    t.vagao = texto(M::vagao);
    t.balsa = texto(M::balsa);
    if (extrai(2, M::transporta)) {
        t.Transporta.CNPJCPF = cnpjcpf();
        t.Transporta.xNome = texto(M::xNome);
        t.Transporta.IE = texto(M::IE);
        t.Transporta.xEnder = texto(M::xEnder);
        t.Transporta.xMun = texto(M::xMun);
        t.Transporta.UF = texto(M::UF);
    }
    if (extrai(2, M::retTransp)) {
        t.retTransp.vServ = decimal(M::vServ);
        t.retTransp.vBCRet = decimal(M::vBCRet);
        t.retTransp.pICMSRet = decimal(M::pICMSRet);
        t.retTransp.vICMSRet = decimal(M::vICMSRet);
        t.retTransp.CFOP = esp(M::CFOP);
        t.retTransp.cMunFG = inteiro(M::cMunFG);
    }
    // veicTransp and each reboque share placa, UF and RNTC, each read from the vehicle group just
    // entered.
    auto veiculo = [this](TVeiculo &v) {
        v.placa = texto(M::placa);
        v.UF = texto(M::UF);
        v.RNTC = texto(M::RNTC);
    };
    if (extrai(2, M::veicTransp))
        veiculo(t.veicTransp);
    for (const int elementoi : todos(2, M::reboque)) if (entrar(2, elementoi))
        veiculo(*t.Reboque.New());
    for (const int elementoi : todos(2, M::vol)) if (entrar(2, elementoi)) {
        TVolCollectionItem &v = *t.Vol.New();
        v.qVol = inteiro(M::qVol);
        v.esp = texto(M::esp);
        v.marca = texto(M::marca);
        v.nVol = texto(M::nVol);
        v.pesoL = decimal(M::pesoL);
        v.pesoB = decimal(M::pesoB);
        // Seals are level 3 inside the vol entered at level 2.
        for (const int elementoj : todos(3, M::lacres)) if (entrar(3, elementoj))
            v.Lacres.New()->nLacre = texto(M::nLacre);
    }
}

void TNFeR::lerCobr()
{
    TCobr &c = m_nfe->Cobr;
    if (!extrai(1, M::cobr))
        return;
    if (extrai(2, M::fat)) {
        c.Fat.nFat = texto(M::nFat);
        c.Fat.vOrig = decimal(M::vOrig);
        c.Fat.vDesc = decimal(M::vDesc);
        c.Fat.vLiq = decimal(M::vLiq);
    }
    for (const int elementoi : todos(2, M::dup)) if (entrar(2, elementoi)) {
        TDupCollectionItem &d = *c.Dup.New();
        d.nDup = texto(M::nDup);
        d.dVenc = data(tcDat, M::dVenc);
        d.vDup = decimal(M::vDup);
    }
}

void TNFeR::lerPag()
{
    // Before 3.10 no payment group is read at all.
    if (m_versao < 3.10 - 1e-9)
        return;
    TpagCollection &pag = m_nfe->pag;
    // The collection is emptied here before entries are added.
    pag.Clear();
    // One payment entry read from the group entered at nivel; the card data, when present, is
    // looked up one level deeper.
    auto entrada = [this, &pag](int nivel) {
        TpagCollectionItem &p = *pag.New();
        enumerado(p.indPag, M::indPag, &StrToIndPag);
        enumerado(p.tPag, M::tPag, &StrToTPag);
        p.xPag = texto(M::xPag);
        p.vPag = decimal(M::vPag);
        if (extrai(nivel + 1, M::card)) {
            enumerado(p.tpIntegra, M::tpIntegra, &StrToTpIntegra);
            p.CNPJ = texto(M::CNPJ);
            enumerado(p.tBand, M::tBand, &StrToTBand);
            p.cAut = texto(M::cAut);
        }
    };
    // From 4.00 a single pag holds vTroco and one detPag per payment; in 3.10 each pag child of
    // infNFe is itself a payment.
    if (m_versao >= 4.0 - 1e-9) {
        if (!extrai(1, M::pag))
            return;
        pag.vTroco = decimal(M::vTroco);
        for (const int elementoi : todos(2, M::detPag)) if (entrar(2, elementoi))
            entrada(2);
    } else {
        for (const int elementoi : todos(1, M::pag)) if (entrar(1, elementoi))
            entrada(1);
    }
}

void TNFeR::lerInfAdic()
{
    TInfAdic &ia = m_nfe->InfAdic;
    if (!extrai(1, M::infAdic))
        return;
    ia.infAdFisco = texto(M::infAdFisco);
    ia.infCpl = texto(M::infCpl);
    // obsCont and obsFisco: the field's name in the xCampo attribute, its text in xTexto.
    auto observacoes = [this](auto &lista, Marca tag) {
        for (const int elementoi : todos(2, tag)) if (entrar(2, elementoi)) {
            auto &o = *lista.New();
            // xCampo is an attribute of the obsCont or obsFisco element just entered, which is the
            // current group.
            o.xCampo = atributo(QStringLiteral("xCampo"));
            o.xTexto = texto(M::xTexto);
        }
    };
    observacoes(ia.obsCont, M::obsCont);
    observacoes(ia.obsFisco, M::obsFisco);
    for (const int elementoi : todos(2, M::procRef)) if (entrar(2, elementoi)) {
        TprocRefCollectionItem &p = *ia.procRef.New();
        p.nProc = texto(M::nProc);
        enumerado(p.indProc, M::indProc, &StrToIndProc);
    }
}

void TNFeR::lerFinais()
{
    TNFe &nfe = *m_nfe;
    if (extrai(1, M::exporta)) {
        nfe.exporta.UFembarq = texto(M::UFEmbarq);
        nfe.exporta.xLocEmbarq = texto(M::xLocEmbarq);
        nfe.exporta.UFSaidaPais = texto(M::UFSaidaPais);
        nfe.exporta.xLocExporta = texto(M::xLocExporta);
        nfe.exporta.xLocDespacho = texto(M::xLocDespacho);
    }
    if (extrai(1, M::compra)) {
        nfe.compra.xNEmp = texto(M::xNEmp);
        nfe.compra.xPed = texto(M::xPed);
        nfe.compra.xCont = texto(M::xCont);
    }
    if (extrai(1, M::cana)) {
        TCana &c = nfe.cana;
        c.safra = texto(M::safra);
        c.ref = texto(M::ref);
        c.qTotMes = duplo(M::qTotMes);
        c.qTotAnt = duplo(M::qTotAnt);
        c.qTotGer = duplo(M::qTotGer);
        c.vFor = decimal(M::vFor);
        c.vTotDed = decimal(M::vTotDed);
        c.vLiqFor = decimal(M::vLiqFor);
        for (const int elementoi : todos(2, M::forDia)) if (entrar(2, elementoi)) {
            TForDiaCollectionItem &f = *c.fordia.New();
            // dia comes from forDia's attribute; a value that is not a number becomes 0 through
            // toInt.
            f.dia = atributo(QStringLiteral("dia")).toInt();
            f.qtde = decimal(M::qtde);
        }
        for (const int elementoi : todos(2, M::deduc)) if (entrar(2, elementoi)) {
            TDeducCollectionItem &d = *c.deduc.New();
            d.xDed = texto(M::xDed);
            d.vDed = decimal(M::vDed);
        }
    }
    if (extrai(1, M::infRespTec)) {
        TinfRespTec &r = nfe.infRespTec;
        r.CNPJ = texto(M::CNPJ);
        r.xContato = texto(M::xContato);
        r.email = texto(M::email);
        r.fone = texto(M::fone);
        r.idCSRT = inteiro(M::idCSRT);
        r.hashCSRT = texto(M::hashCSRT);
    }
    // The signature, the supplement and the protocol are sought from element 0, the whole text,
    // yet entered at level 1 so that field reads work as for the note's own groups.
    if (entrar(1, procurar(0, M::Signature))) {
        TSignature &s = nfe.signature;
        // The URI is an attribute of the Reference element inside SignedInfo.
        const int referencia = procurar(m_grupo, M::Reference);
        if (referencia >= 0)
            s.URI = atributo(QStringLiteral("URI"), referencia);
        s.DigestValue = texto(M::DigestValue);
        s.SignatureValue = texto(M::SignatureValue);
        s.X509Certificate = texto(M::X509Certificate);
    }
    if (entrar(1, procurar(0, M::infNFeSupl))) {
        nfe.infNFeSupl.qrCode = texto(M::qrCode);
        nfe.infNFeSupl.urlChave = texto(M::urlChave);
    }
    // protNFe's fields, tpAmb included, are read inside protNFe, so ide's tpAmb is not reused.
    if (entrar(1, procurar(0, M::protNFe))) {
        TProcNFe &p = nfe.procNFe;
        enumerado(p.tpAmb, M::tpAmb, &StrToTpAmb);
        p.verAplic = texto(M::verAplic);
        p.chNFe = texto(M::chNFe);
        p.dhRecbto = data(tcDatHor, M::dhRecbto);
        p.nProt = texto(M::nProt);
        p.digVal = texto(M::digVal);
        p.cStat = inteiro(M::cStat);
        p.xMotivo = texto(M::xMotivo);
        p.cMsg = inteiro(M::cMsg);
        p.xMsg = texto(M::xMsg);
    }
}

} // namespace corvane::nfce
