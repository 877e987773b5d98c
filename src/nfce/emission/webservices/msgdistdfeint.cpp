/*
 * Builds the distribution request distDFeInt and reads its answer retDistDFeInt, whose docZip
 * elements each carry one Base64-encoded, compressed document. GerarXML writes the request with
 * the tag writer and picks one query: a specific NSU, a key, or everything after the last NSU
 * received. LerXml reads the answer's header, then decodes and unpacks each docZip under a
 * per-document limit and a running limit for the whole answer. It passes the text to LerDocumento,
 * which fills the item's summary, event or full-document fields. A callback, when set, receives
 * each item as soon as it is read.
 */
#include "nfce/emission/webservices/msgdistdfeint.h"
#include "core/relogio.h"

#include "nfce/emission/webservices/respostaautoridade.h"
#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QFile>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace corvane::nfce {

// A trimmed run of 1 to 15 digits is padded with leading zeros to 15 characters; any other text
// gives 15 zeros. For example " 123 " becomes 000000000000123 and "12a" becomes 000000000000000.
QString FormatarNSU(const QString &nsu)
{
    static const QRegularExpression digitos(QStringLiteral("^\\d{1,15}$"));
    const QString t = nsu.trimmed();
    return digitos.match(t).hasMatch() ? t.rightJustified(15, u'0') : QString(15, u'0');
}

TDistDFeInt::TDistDFeInt(const QString &AVersao, bool AGerarcUFAutor, const QString &AtagchDFe,
                         const QString &AtagconsChDFe, const QString &AtagGrupoMsg, const QString &ANameSpace)
    : FVersao(AVersao), FGerarcUFAutor(AGerarcUFAutor), FtagchDFe(AtagchDFe), FtagconsChDFe(AtagconsChDFe),
      FtagGrupoMsg(AtagGrupoMsg), FNameSpace(ANameSpace)
{
}

// Clears the writer's text first, so a second call writes a fresh request. When FtagGrupoMsg is
// not empty, it wraps the request, and its closing tag is written at the end under the same
// condition.
bool TDistDFeInt::GerarXML()
{
    FGerador.ArquivoFormatoXML.clear();
    if (!FtagGrupoMsg.isEmpty())
        FGerador.wGrupo(FtagGrupoMsg);
    FGerador.wGrupo(QStringLiteral("distDFeInt ") + FNameSpace + QStringLiteral(" versao=\"") + FVersao + u'"');
    FGerador.wCampo(tcStr, QStringLiteral("A03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                    QStringLiteral("Identificação do Ambiente"));
    // cUFAutor is written only when the constructor asked for it and a value was set; zero skips
    // it.
    if (FGerarcUFAutor && cUFAutor != 0)
        FGerador.wCampo(tcInt, QStringLiteral("A04"), QStringLiteral("cUFAutor"), 2, 2, 1, cUFAutor,
                        QStringLiteral("Sigla da UF"));
    FGerador.wCampoCNPJCPF(QStringLiteral("A05"), QStringLiteral("A06"), CNPJCPF);
    // Exactly one query group is written: a specific NSU wins over a key, and with neither the
    // request asks for the documents after ultNSU.
    if (!NSU.isEmpty()) {
        FGerador.wGrupo(QStringLiteral("consNSU"));
        FGerador.wCampo(tcStr, QStringLiteral("A10"), QStringLiteral("NSU"), 1, 15, 1, FormatarNSU(NSU),
                        QStringLiteral("NSU específico"));
        FGerador.wGrupo(QStringLiteral("/consNSU"));
    } else if (!Chave.isEmpty()) {
        FGerador.wGrupo(FtagconsChDFe);
        FGerador.wCampo(tcStr, QStringLiteral("A12"), FtagchDFe, 44, 44, 1, Chave, QStringLiteral("Chave do DFe"));
        // The field writer checks only the length of 44. This extra alert, raised when
        // ValidarChaveAcesso refuses the key, makes GerarXML return false.
        if (!ValidarChaveAcesso(Chave))
            FGerador.wAlerta(QStringLiteral("A12"), FtagchDFe, QStringLiteral("Chave do DFe"),
                             QStringLiteral("Chave do DFe inválida"));
        FGerador.wGrupo(u'/' + FtagconsChDFe);
    } else {
        FGerador.wGrupo(QStringLiteral("distNSU"));
        FGerador.wCampo(tcStr, QStringLiteral("A08"), QStringLiteral("ultNSU"), 1, 15, 1, FormatarNSU(ultNSU),
                        QStringLiteral("Último NSU recebido pela Empresa"));
        FGerador.wGrupo(QStringLiteral("/distNSU"));
    }
    FGerador.wGrupo(QStringLiteral("/distDFeInt"));
    if (!FtagGrupoMsg.isEmpty())
        FGerador.wGrupo(u'/' + FtagGrupoMsg);
    return FGerador.ListaDeAlertas.isEmpty();
}

// The current time from core::agora() as 14 digits, followed by "-con-dist-dfe.xml".
QString TDistDFeInt::ObterNomeArquivo() const
{
    return core::agora().toString(QStringLiteral("yyyyMMddhhmmss"))
           + QStringLiteral("-con-dist-dfe.xml");
}

// ---------------------------------------------------------------------------------------------
namespace {

// A document that unpacks past the limit it was given (the answer's own limit tells its reason).
class EDocumentoGrande : public EFiscalDFeException
{
public:
    // Thrown by the unpackers so that LerXml can tell a size limit apart from other unpacking
    // failures and report which limit was passed.
    explicit EDocumentoGrande(qsizetype limite)
        : EFiscalDFeException(QStringLiteral("documento maior que o limite de %1 bytes").arg(limite))
    {
    }
};

// Inflates at most `tamanho` bytes of `dados` from `inicio` (never past the data's end; a
// negative `tamanho` takes the rest) with zlib (windowBits says gzip, zlib or raw), stopping with
// an error past `limite` bytes; `*fim` gets the offset just after the compressed stream.
QByteArray inflar(const QByteArray &dados, qsizetype inicio, int windowBits, qsizetype limite, qsizetype *fim,
                  qsizetype tamanho = -1)
{
    // An offset past the end is refused before any zlib state exists, so nothing needs freeing.
    if (inicio < 0 || inicio > dados.size())
        throw EFiscalDFeException(QStringLiteral("conteúdo compactado incompleto"));
    const qsizetype resto = dados.size() - inicio;
    // avail_in is a zlib uInt, so the input is capped at its largest value. With tamanho 100 and
    // 60 bytes left, 60 bytes are fed.
    const qsizetype entrada = std::min<qsizetype>(tamanho < 0 ? resto : std::min(tamanho, resto),
                                                  qsizetype(std::numeric_limits<uInt>::max()));
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        throw EFiscalDFeException(QStringLiteral("falha ao iniciar a descompactação"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData() + inicio));
    z.avail_in = uInt(entrada);
    QByteArray saida;
    char buffer[16384];
    int ret = Z_OK;
    QString erro;
    // Inflates repeatedly into a 16384-byte buffer and appends each filled part to saida. It stops
    // when the stream ends, zlib reports an error, or the input runs dry.
    while (true) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        ret = inflate(&z, Z_NO_FLUSH);
        // These results mean the data cannot be inflated. The message is kept and thrown only
        // after inflateEnd has freed the stream. A Z_BUF_ERROR is caught by the input check
        // further down.
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
            erro = QStringLiteral("conteúdo compactado inválido (%1)")
                       .arg(QString::fromLatin1(z.msg ? z.msg : "erro de dados"));
            break;
        }
        saida.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        // The limit is checked after each append, so at most one buffer past the limit is held.
        // inflateEnd runs before the throw so the stream is freed.
        if (saida.size() > limite) {
            inflateEnd(&z);
            throw EDocumentoGrande(limite);
        }
        if (ret == Z_STREAM_END)
            break;
        // All input has been used while the buffer was not filled, so zlib needs more data than
        // was given and the stream is cut short.
        if (z.avail_in == 0 && z.avail_out != 0) {
            erro = QStringLiteral("conteúdo compactado incompleto");
            break;
        }
    }
    // total_in counts the compressed bytes consumed, so fim points just past the stream; the ZIP
    // reader looks for a data descriptor there.
    if (fim)
        *fim = inicio + qsizetype(z.total_in);
    inflateEnd(&z);
    if (!erro.isEmpty())
        throw EFiscalDFeException(erro);
    return saida;
}

// Reads a little-endian 32-bit value and throws instead of reading past the end of the array.
quint32 le32(const QByteArray &b, qsizetype pos)
{
    if (pos + 4 > b.size())
        throw EFiscalDFeException(QStringLiteral("arquivo ZIP incompleto"));
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + pos);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &b, qsizetype pos)
{
    if (pos + 2 > b.size())
        throw EFiscalDFeException(QStringLiteral("arquivo ZIP incompleto"));
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + pos);
    return quint16(p[0] | p[1] << 8);
}

// Unpacks the single entry whose local file header sits at offset 0. The offsets follow the ZIP
// local header: flags at 6, method at 8, CRC-32 at 14, compressed size at 18, name and extra-field
// lengths at 26 and 28. The content starts right after the 30-byte header and those two fields.
QByteArray primeiraEntradaZip(const QByteArray &dados, qsizetype limite)
{
    const quint16 flags = le16(dados, 6);
    const quint16 metodo = le16(dados, 8);
    quint32 crc = le32(dados, 14);
    const quint32 compactado = le32(dados, 18);
    // The name and the extra field lengths come from the data: the entry's content must begin
    // within it.
    const qsizetype inicio = 30 + le16(dados, 26) + le16(dados, 28);
    if (inicio > dados.size())
        throw EFiscalDFeException(QStringLiteral("arquivo ZIP incompleto"));
    QByteArray saida;
    qsizetype fim = inicio;
    // Method 0 stores the content unchanged. Its header size is checked against the limit and
    // against the data before the bytes are copied.
    if (metodo == 0) {
        if (qsizetype(compactado) > limite)
            throw EDocumentoGrande(limite);
        if (inicio + qsizetype(compactado) > dados.size())
            throw EFiscalDFeException(QStringLiteral("arquivo ZIP incompleto"));
        saida = dados.mid(inicio, compactado);
        fim = inicio + compactado;
    } else if (metodo == 8) {
        // Without a data descriptor the header's compressed size bounds the stream.
        saida = inflar(dados, inicio, -MAX_WBITS, limite, &fim, flags & 0x08 ? -1 : qsizetype(compactado));
    } else {
        throw EFiscalDFeException(QStringLiteral("método de compactação ZIP %1 não suportado").arg(metodo));
    }
    if (flags & 0x08) { // the sizes and the sum follow the data, with or without a signature
        // The descriptor's signature is optional, so it is skipped when present and pos lands on
        // the CRC-32 that follows.
        const qsizetype pos = le32(dados, fim) == 0x08074b50u ? fim + 4 : fim;
        crc = le32(dados, pos);
    }
    // The sum is computed over the unpacked bytes and compared with the header's or the
    // descriptor's value.
    const quint32 calculado = quint32(crc32(0L, reinterpret_cast<const Bytef *>(saida.constData()), uInt(saida.size())));
    if (calculado != crc)
        throw EFiscalDFeException(QStringLiteral("soma de verificação (CRC-32) não confere"));
    return saida;
}

} // namespace

// Chooses the format from the leading bytes: the gzip magic 1F 8B, a ZIP local header "PK\3\4", a
// zlib header, and otherwise raw deflate. windowBits MAX_WBITS+16 makes zlib expect gzip,
// MAX_WBITS a zlib header, and -MAX_WBITS raw deflate.
QByteArray DescompactarDocumento(const QByteArray &dados, qsizetype limite)
{
    // Positions past the end read as 0, so a text shorter than four bytes matches no signature and
    // falls through to raw deflate.
    const auto byte = [&dados](int i) { return i < dados.size() ? uchar(dados[i]) : 0; };
    if (byte(0) == 0x1F && byte(1) == 0x8B)
        return inflar(dados, 0, MAX_WBITS + 16, limite, nullptr);
    if (byte(0) == 'P' && byte(1) == 'K' && byte(2) == 3 && byte(3) == 4)
        return primeiraEntradaZip(dados, limite);
    // A zlib header has method 8 in the low four bits of its first byte, and its first two bytes,
    // read big-endian, are divisible by 31. For 78 9C: 0x789C = 30876 = 31 × 996.
    if ((byte(0) & 0x0F) == 8 && (byte(0) << 8 | byte(1)) % 31 == 0)
        return inflar(dados, 0, MAX_WBITS, limite, nullptr);
    return inflar(dados, 0, -MAX_WBITS, limite, nullptr);
}

// ---------------------------------------------------------------------------------------------
TRetDistDFeInt::TRetDistDFeInt(const QString &AtpDFe) : FtpDFe(AtpDFe) {}

bool TRetDistDFeInt::LerXMLFromFile(const QString &CaminhoArquivo)
{
    FLeitor.CarregarArquivo(CaminhoArquivo);
    return LerXml();
}

namespace {

// Adds the UTF-8 XML declaration unless the text already starts with one, so each stored document
// stands as its own XML file.
QString comDeclaracao(const QString &xml)
{
    return xml.startsWith(QStringLiteral("<?xml")) ? xml
                                                   : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + xml;
}

QDateTime dataHora(TLeitor &l, const QString &tag)
{
    return l.rCampo(tcDatHor, tag).toDateTime();
}

// The CNPJ wins; the CPF is read only when the CNPJ field comes back empty.
QString cnpjOuCpf(TLeitor &l)
{
    const QString cnpj = l.rCampo(tcStr, QStringLiteral("CNPJ")).toString();
    return cnpj.isEmpty() ? l.rCampo(tcStr, QStringLiteral("CPF")).toString() : cnpj;
}

} // namespace

// Keeps the whole text in XML and reads the header only when a retDistDFeInt group is found.
// Without one, false is returned and the other fields stay as they were.
bool TRetDistDFeInt::LerXml()
{
    XML = FLeitor.Arquivo();
    FLeitor.setGrupo(FLeitor.Arquivo());
    if (FLeitor.rExtrai(1, QStringLiteral("retDistDFeInt")).isEmpty())
        return false;
    versao = FLeitor.rAtributo(QStringLiteral("versao"), QStringLiteral("retDistDFeInt")).toString();
    tpAmb = resposta::lerAmbiente(FLeitor);
    verAplic = resposta::lerTexto(FLeitor, QStringLiteral("verAplic"));
    cStat = resposta::lerInteiro(FLeitor, QStringLiteral("cStat"));
    xMotivo = resposta::lerTexto(FLeitor, QStringLiteral("xMotivo"));
    dhResp = dataHora(FLeitor, QStringLiteral("dhResp"));
    ultNSU = FLeitor.rCampo(tcStr, QStringLiteral("ultNSU")).toString();
    maxNSU = FLeitor.rCampo(tcStr, QStringLiteral("maxNSU")).toString();

    // Adds up the bytes of every document unpacked so far, so that the whole answer stays under
    // kTamanhoMaximoResposta.
    qsizetype total = 0; // unpacked so far
    for (int n = 1;; ++n) {
        // Extracts the n-th docZip at level 2; the loop ends at the first n with none.
        const QString grupo = FLeitor.rExtrai(2, QStringLiteral("docZip"), QString(), n);
        if (grupo.isEmpty())
            break;
        TdocZipCollectionItem &item = *docZip.New();
        item.NSU = FLeitor.rAtributo(QStringLiteral("NSU"), QStringLiteral("docZip")).toString();
        item.schema = StrToSchemaDFe(FLeitor.rAtributo(QStringLiteral("schema"), QStringLiteral("docZip")).toString());
        // The content lies between the first '>' of the group and its closing tag; without either,
        // InfZip is empty.
        const qsizetype abre = grupo.indexOf(u'>');
        const qsizetype fecha = grupo.indexOf(QStringLiteral("</docZip"));
        item.InfZip = abre >= 0 && fecha > abre ? grupo.mid(abre + 1, fecha - abre - 1) : QString();
        try {
            // Whitespace is removed first because AbortOnBase64DecodingErrors rejects any
            // character outside the Base64 alphabet.
            const QByteArray base64 = item.InfZip.toLatin1().replace(' ', "").replace('\n', "").replace('\r', "")
                                          .replace('\t', "");
            const auto decodificado =
                QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decodificado)
                throw EFiscalDFeException(QStringLiteral("conteúdo Base64 inválido"));
            // Each document may unpack up to the smaller of the per-document limit and what the
            // answer has left. For instance, with 1000 bytes left and a larger per-document limit,
            // a document unpacking to 1200 bytes stops at 1000.
            const qsizetype restante = kTamanhoMaximoResposta - total;
            QByteArray doc;
            try {
                doc = DescompactarDocumento(*decodificado, std::min(kTamanhoMaximoDocumento, restante));
            } catch (const EDocumentoGrande &) {
                // If the per-document limit was the smaller bound, its own message is kept;
                // otherwise the answer's total limit is reported.
                if (restante >= kTamanhoMaximoDocumento)
                    throw;
                throw EFiscalDFeException(QStringLiteral("a resposta passa do limite de %1 bytes descompactados")
                                              .arg(kTamanhoMaximoResposta));
            }
            total += doc.size();
            LerDocumento(item, QString::fromUtf8(doc));
        } catch (const EFiscalDFeException &e) {
            // Every failure while reading this document, the size messages above included, is
            // thrown again prefixed with its NSU.
            throw EFiscalDFeException(QStringLiteral("Documento NSU %1: %2").arg(item.NSU, e.message()));
        }
        // Each item goes to the callback as soon as it is read, and its XML is then emptied, so
        // the collection keeps no document text for those items.
        if (AoLerDocumento) {
            AoLerDocumento(item);
            item.XML = QString();
        }
    }
    return true;
}

// Tries four groups, each searched from the whole text: a summary (res + FtpDFe), an event summary
// (resEvento), a full processed document (lowercase FtpDFe + Proc or OSProc), and a registered
// event (procEvento + FtpDFe). Each group found overwrites item.XML, so when several match, the
// last in this order is kept. The conversions' ok flag is not consulted.
void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem &item, const QString &xml)
{
    TLeitor l;
    l.setArquivo(xml);
    bool ok = false;

    // Each search first resets the reader's group to the whole text, because rExtrai narrows it to
    // the group it found.
    l.setGrupo(xml);
    QString g = l.rExtrai(1, QStringLiteral("res") + FtpDFe);
    if (!g.isEmpty()) {
        item.XML = comDeclaracao(g);
        TresDFe &r = item.resDFe;
        r.chDFe = l.rCampo(tcStr, QStringLiteral("ch") + FtpDFe).toString();
        r.CNPJCPF = cnpjOuCpf(l);
        r.xNome = resposta::lerTexto(l, QStringLiteral("xNome"));
        r.IE = l.rCampo(tcStr, QStringLiteral("IE")).toString();
        r.dhEmi = dataHora(l, QStringLiteral("dhEmi"));
        r.tpNF = StrToTpNF(ok, l.rCampo(tcStr, QStringLiteral("tpNF")).toString());
        r.vNF = l.rCampoDecimal(QStringLiteral("vNF"));
        r.digVal = l.rCampo(tcStr, QStringLiteral("digVal")).toString();
        r.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
        r.nProt = l.rCampo(tcStr, QStringLiteral("nProt")).toString();
        r.cSitDFe = StrToSituacaoDFe(ok, l.rCampo(tcStr, QStringLiteral("cSit") + FtpDFe).toString());
    }

    l.setGrupo(xml);
    g = l.rExtrai(1, QStringLiteral("resEvento"));
    if (!g.isEmpty()) {
        item.XML = comDeclaracao(g);
        TresEvento &r = item.resEvento;
        r.cOrgao = resposta::lerInteiro(l, QStringLiteral("cOrgao"));
        r.CNPJCPF = cnpjOuCpf(l);
        r.chDFe = l.rCampo(tcStr, QStringLiteral("ch") + FtpDFe).toString();
        r.dhEvento = dataHora(l, QStringLiteral("dhEvento"));
        r.tpEvento = StrToTpEventoDFe(ok, l.rCampo(tcStr, QStringLiteral("tpEvento")).toString(), FtpDFe);
        r.nSeqEvento = resposta::lerInteiro(l, QStringLiteral("nSeqEvento"));
        r.xEvento = resposta::lerTexto(l, QStringLiteral("xEvento"));
        r.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
        r.nProt = l.rCampo(tcStr, QStringLiteral("nProt")).toString();
    }

    l.setGrupo(xml);
    // With FtpDFe "NFe" this searches for nfeProc, then for nfeOSProc when nfeProc is absent.
    g = l.rExtrai(1, FtpDFe.toLower() + QStringLiteral("Proc"));
    if (g.isEmpty()) {
        l.setGrupo(xml);
        g = l.rExtrai(1, FtpDFe.toLower() + QStringLiteral("OSProc"));
    }
    if (!g.isEmpty()) {
        item.XML = comDeclaracao(g);
        TresDFe &r = item.resDFe;
        // The CT-e information group is spelled infCte, so it needs its own name.
        const QString inf = FtpDFe == QStringLiteral("CTe") ? QStringLiteral("infCte") : QStringLiteral("inf") + FtpDFe;
        const QString grupoInf = l.rExtrai(2, inf);
        // The key follows Id=" and the FtpDFe prefix: when Id="NFe starts at position p, the 44
        // characters start at p + 4 + 3.
        const qsizetype id = grupoInf.indexOf(QStringLiteral("Id=\""));
        if (id >= 0)
            r.chDFe = grupoInf.mid(id + 4 + FtpDFe.size(), 44);
        // emit, ide and total are searched at level 3 inside the information group. A group that
        // is absent leaves its fields as they were.
        if (!l.rExtrai(3, QStringLiteral("emit")).isEmpty()) {
            r.CNPJCPF = cnpjOuCpf(l);
            r.xNome = resposta::lerTexto(l, QStringLiteral("xNome"));
            r.IE = l.rCampo(tcStr, QStringLiteral("IE")).toString();
        }
        if (!l.rExtrai(3, QStringLiteral("ide")).isEmpty()) {
            r.dhEmi = dataHora(l, QStringLiteral("dhEmi"));
            // When dhEmi gives no valid date-time, the date-only dEmi field is read instead.
            if (!r.dhEmi.isValid())
                r.dhEmi = l.rCampo(tcDat, QStringLiteral("dEmi")).toDateTime();
            r.tpNF = StrToTpNF(ok, l.rCampo(tcStr, QStringLiteral("tpNF")).toString());
        }
        if (!l.rExtrai(3, QStringLiteral("total")).isEmpty()) {
            r.vNF = l.rCampoDecimal(QStringLiteral("vNF"));
            // When vNF is zero and a vPrest group is present, vTPrest is taken as the value.
            if (r.vNF.isZero() && !l.rExtrai(4, QStringLiteral("vPrest")).isEmpty())
                r.vNF = l.rCampoDecimal(QStringLiteral("vTPrest"));
        }
        // Resets the group so that infProt is searched in the whole text rather than inside the
        // total group extracted last.
        l.setGrupo(xml);
        if (!l.rExtrai(1, QStringLiteral("infProt")).isEmpty()) {
            r.digVal = l.rCampo(tcStr, QStringLiteral("digVal")).toString();
            r.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
            r.nProt = l.rCampo(tcStr, QStringLiteral("nProt")).toString();
            // cStat 100, 101, 110 and 132 set the situation; any other code leaves cSitDFe as it
            // was.
            switch (resposta::lerInteiro(l, QStringLiteral("cStat"))) {
            case 100: r.cSitDFe = snAutorizado; break;
            case 101: r.cSitDFe = snCancelado; break;
            case 110: r.cSitDFe = snDenegado; break;
            case 132: r.cSitDFe = snEncerrado; break;
            default: break;
            }
        }
    }

    l.setGrupo(xml);
    g = l.rExtrai(1, QStringLiteral("procEvento") + FtpDFe);
    if (!g.isEmpty()) {
        item.XML = comDeclaracao(g);
        TprocEvento &p = item.procEvento;
        p.Id = l.rAtributo(QStringLiteral("Id")).toString();
        p.cOrgao = resposta::lerInteiro(l, QStringLiteral("cOrgao"));
        p.tpAmb = StrToTpAmb(ok, l.rCampo(tcStr, QStringLiteral("tpAmb")).toString());
        p.CNPJ = l.rCampo(tcStr, QStringLiteral("CNPJ")).toString();
        p.chDFe = l.rCampo(tcStr, QStringLiteral("ch") + FtpDFe).toString();
        p.dhEvento = dataHora(l, QStringLiteral("dhEvento"));
        p.tpEvento = StrToTpEventoDFe(ok, l.rCampo(tcStr, QStringLiteral("tpEvento")).toString(), FtpDFe);
        p.nSeqEvento = resposta::lerInteiro(l, QStringLiteral("nSeqEvento"));
        p.verEvento = l.rCampo(tcStr, QStringLiteral("verEvento")).toString();
        if (!l.rExtrai(2, QStringLiteral("detEvento")).isEmpty()) {
            TprocEvento_DetEvento &d = p.detEvento;
            d.versao = l.rAtributo(QStringLiteral("versao"), QStringLiteral("detEvento")).toString();
            d.nProt = l.rCampo(tcStr, QStringLiteral("nProt")).toString();
            d.xJust = resposta::lerTexto(l, QStringLiteral("xJust"));
            d.xCorrecao = resposta::lerTexto(l, QStringLiteral("xCorrecao"));
            d.descEvento = resposta::lerTexto(l, QStringLiteral("descEvento"));
            d.tpAutor = resposta::lerInteiro(l, QStringLiteral("tpAutor"));
            d.verAplic = l.rCampo(tcStr, QStringLiteral("verAplic")).toString();
            // The CTe and emit groups are searched at level 3 inside detEvento.
            if (!l.rExtrai(3, QStringLiteral("CTe")).isEmpty()) {
                d.CTe.chCTe = l.rCampo(tcStr, QStringLiteral("chCTe")).toString();
                d.CTe.modal = StrToModal(ok, l.rCampo(tcStr, QStringLiteral("modal")).toString());
                d.CTe.dhEmi = dataHora(l, QStringLiteral("dhEmi"));
                d.CTe.nProt = l.rCampo(tcStr, QStringLiteral("nProt")).toString();
                d.CTe.dhRecbto = dataHora(l, QStringLiteral("dhRecbto"));
            }
            if (!l.rExtrai(3, QStringLiteral("emit")).isEmpty()) {
                d.Emit.CNPJ = l.rCampo(tcStr, QStringLiteral("CNPJ")).toString();
                d.Emit.IE = l.rCampo(tcStr, QStringLiteral("IE")).toString();
                d.Emit.xNome = resposta::lerTexto(l, QStringLiteral("xNome"));
            }
            // Each itensAverbados group inside detEvento adds one item; n counts from 1 until no
            // group is found.
            for (int n = 1;; ++n) {
                if (l.rExtrai(3, QStringLiteral("itensAverbados"), QString(), n).isEmpty())
                    break;
                TitensAverbadosCollectionItem &it = *d.itensAverbados.New();
                it.dhEmbarque = dataHora(l, QStringLiteral("dhEmbarque"));
                it.dhAverbacao = dataHora(l, QStringLiteral("dhAverbacao"));
                it.nDue = l.rCampo(tcStr, QStringLiteral("nDue")).toString();
                it.nItem = resposta::lerInteiro(l, QStringLiteral("nItem"));
                it.nItemDue = resposta::lerInteiro(l, QStringLiteral("nItemDue"));
                it.qItem = resposta::lerInteiro(l, QStringLiteral("qItem"));
                it.motAlteracao = resposta::lerInteiro(l, QStringLiteral("motAlteracao"));
            }
        }
        // The answer part is searched inside the procEvento group as retEvento first, then with
        // the FtpDFe suffix.
        QString ret = l.rExtrai(2, QStringLiteral("retEvento"));
        if (ret.isEmpty())
            ret = l.rExtrai(2, QStringLiteral("retEvento") + FtpDFe);
        if (!ret.isEmpty()) {
            TprocEvento_RetInfEvento &r = p.RetinfEvento;
            r.Id = l.rAtributo(QStringLiteral("Id")).toString();
            r.tpAmb = StrToTpAmb(ok, l.rCampo(tcStr, QStringLiteral("tpAmb")).toString());
            r.verAplic = l.rCampo(tcStr, QStringLiteral("verAplic")).toString();
            r.cOrgao = resposta::lerInteiro(l, QStringLiteral("cOrgao"));
            r.cStat = resposta::lerInteiro(l, QStringLiteral("cStat"));
            r.xMotivo = resposta::lerTexto(l, QStringLiteral("xMotivo"));
            r.chDFe = l.rCampo(tcStr, QStringLiteral("ch") + FtpDFe).toString();
            r.tpEvento = StrToTpEventoDFe(ok, l.rCampo(tcStr, QStringLiteral("tpEvento")).toString(), FtpDFe);
            r.xEvento = resposta::lerTexto(l, QStringLiteral("xEvento"));
            r.nSeqEvento = resposta::lerInteiro(l, QStringLiteral("nSeqEvento"));
            r.CNPJDest = l.rCampo(tcStr, QStringLiteral("CNPJDest")).toString();
            r.dhRegEvento = dataHora(l, QStringLiteral("dhRegEvento"));
            r.nProt = l.rCampo(tcStr, QStringLiteral("nProt")).toString();
        }
    }
}

} // namespace corvane::nfce
