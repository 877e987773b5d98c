/*
 * Builds the nfeProc envelope of an authorised note from the note's signed XML and its protNFe
 * element. GerarXML uses XML_NFe and XML_prot as they are; when both are empty it loads the note
 * from PathNFe and makes the protocol from a receipt-query answer, from a status-query answer or
 * from the object's own fields. Every step reports problems as alerts in the shared writer
 * m_gerador. GerarXML clears that alert list first and tests it before writing anything. The
 * envelope is the XML declaration, nfeProc, the NFe element cut out of the note's text, and the
 * protocol text, with the last two written verbatim.
 */
#include "nfce/model/procnfe.h"

#include "nfce/model/datetime.h"
#include "nfce/model/leitor.h"
#include "nfce/model/validation.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace corvane::nfce {

namespace {

// Alert messages shared by the file checks and the value checks below.
const QString kArquivoNaoEncontrado = QStringLiteral("Arquivo não encontrado");
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");

// The tag is used as given and only the text is escaped: element("cStat", "100") gives
// "<cStat>100</cStat>".
QString element(const QString &tag, const QString &text)
{
    return u'<' + tag + u'>' + EscaparTextoXML(text) + QStringLiteral("</") + tag + u'>';
}

// The text of the first element `tag` in `xml` (references undone), empty when absent.
QString firstElementText(const QString &xml, const QString &tag, bool *found = nullptr)
{
    // The lazy capture stops at the first closing tag. An attribute list is matched only after
    // whitespace, so "cStat" never matches "<cStatus>". DotMatchesEverything lets the text span
    // lines.
    const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>(.*?)</%1>").arg(QRegularExpression::escape(tag)),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto match = re.match(xml);
    if (found)
        *found = match.hasMatch();
    // RestaurarTextoXML also trims blanks and control characters from both ends of the captured
    // text.
    return match.hasMatch() ? RestaurarTextoXML(match.captured(1)) : QString();
}

// Returns false for an empty path, a missing file or a failed open, and then leaves *text
// untouched. The bytes are decoded as UTF-8 without any check.
bool readUtf8File(const QString &path, QString *text)
{
    QFile file(path);
    if (path.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

void TProcNFe::Assign(const TProcNFe &source)
{
    PathNFe = source.PathNFe;
    PathRetConsReciNFe = source.PathRetConsReciNFe;
    PathRetConsSitNFe = source.PathRetConsSitNFe;
    tpAmb = source.tpAmb;
    verAplic = source.verAplic;
    chNFe = source.chNFe;
    dhRecbto = source.dhRecbto;
    nProt = source.nProt;
    digVal = source.digVal;
    cStat = source.cStat;
    xMotivo = source.xMotivo;
    Versao = source.Versao;
    cMsg = source.cMsg;
    xMsg = source.xMsg;
    XML_NFe = source.XML_NFe;
    XML_prot = source.XML_prot;
}

QString TProcNFe::protocolFromOwnFields() const
{
    // The protocol number becomes the Id by prefixing "ID" unless "ID" already appears anywhere in
    // it: "135000000000001" gives "ID135000000000001".
    QString id = nProt.trimmed();
    if (!id.contains(QStringLiteral("ID")))
        id.prepend(QStringLiteral("ID"));
    // The time-zone suffix is added only when Versao compares as text at or above "3.10". The
    // state comes from the key's first two digits when verAplic starts with "SV", and from
    // verAplic's first two characters otherwise.
    QString received = DateTimeTodh(dhRecbto);
    if (Versao >= QStringLiteral("3.10")) {
        const QString state = verAplic.startsWith(QStringLiteral("SV")) ? CodigoParaUF(ExtrairUFChaveAcesso(chNFe))
                                                                         : verAplic.left(2);
        received += ObterFusoHorario(state, dhRecbto);
    }
    QString xml = QStringLiteral("<protNFe versao=\"%1\"><infProt Id=\"%2\">").arg(EscaparTextoXML(Versao), EscaparTextoXML(id));
    xml += element(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb));
    xml += element(QStringLiteral("verAplic"), verAplic);
    xml += element(QStringLiteral("chNFe"), chNFe);
    xml += element(QStringLiteral("dhRecbto"), received);
    // Optional elements of the schema are left out when empty (an empty nProt, digVal or xMsg
    // does not validate).
    if (!nProt.trimmed().isEmpty())
        xml += element(QStringLiteral("nProt"), nProt.trimmed());
    if (!digVal.trimmed().isEmpty())
        xml += element(QStringLiteral("digVal"), digVal.trimmed());
    // cStat is always written, and reads "0" when it was never set.
    xml += element(QStringLiteral("cStat"), QString::number(cStat));
    xml += element(QStringLiteral("xMotivo"), xMotivo);
    // cMsg is written only together with a non-blank xMsg, so the pair is either complete or
    // absent.
    if (!xMsg.trimmed().isEmpty()) {
        xml += element(QStringLiteral("cMsg"), QString::number(cMsg));
        xml += element(QStringLiteral("xMsg"), xMsg);
    }
    xml += QStringLiteral("</infProt></protNFe>");
    return xml;
}

bool TProcNFe::protocolFromReceiptAnswer()
{
    if (!QFile::exists(PathRetConsReciNFe)) {
        m_gerador.wAlerta(QStringLiteral("XR06"), QStringLiteral("PROTOCOLO"), QStringLiteral("PROTOCOLO"),
                          kArquivoNaoEncontrado);
        return false;
    }
    TLeitor leitor;
    QString text;
    readUtf8File(PathRetConsReciNFe, &text);
    leitor.setArquivo(text);
    // Walks the protNFe entries by index from 1 until an extraction comes back empty; with no
    // entries the loop ends at once and the answer is false.
    for (int item = 1;; ++item) {
        const QString group = leitor.rExtrai(1, QStringLiteral("protNFe"), QString(), item);
        if (group.isEmpty())
            break;
        // Only the entry of this note counts: a protocol left from an earlier note never makes
        // another note's entry acceptable.
        if (leitor.rCampo(tcStr, QStringLiteral("chNFe")).toString() == chNFe) {
            const QString protocol = leitor.rCampo(tcStr, QStringLiteral("nProt")).toString();
            if (!protocol.trimmed().isEmpty()) {
                nProt = protocol;
                XML_prot = group;
                // Clears the whole alert list, including the XR01 alerts raised for the entries
                // before this one. Without this, a match in the third entry would still fail the
                // build on two earlier alerts.
                m_gerador.ListaDeAlertas.clear();
                return true;
            }
        }
        // Raised for each entry that belongs to another note or has a blank nProt.
        m_gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("PROTOCOLO/NFe"),
                          QStringLiteral("Numero do protocolo"), kNenhumValor);
    }
    return false;
}

bool TProcNFe::protocolFromStatusAnswer()
{
    QString answer;
    if (!readUtf8File(PathRetConsSitNFe, &answer)) {
        m_gerador.wAlerta(QStringLiteral("XR06"), QStringLiteral("SITUAÇÃO"), QStringLiteral("SITUAÇÃO"),
                          kArquivoNaoEncontrado);
        return false;
    }
    // The status is the first cStat anywhere in the answer; it reads 0 when absent or not numeric.
    const int status = firstElementText(answer, QStringLiteral("cStat")).toInt();
    // For these three status values the cancellation part is copied in place of infProt.
    const QString partTag = (status == 101 || status == 151 || status == 155) ? QStringLiteral("infCanc")
                                                                                : QStringLiteral("infProt");
    QString part;
    // The part runs from the first opening tag to its closing tag, or to the end of the text when
    // the closing tag is missing. It is empty when the opening tag is absent.
    const qsizetype begin = answer.indexOf(u'<' + partTag);
    if (begin >= 0) {
        const QString closing = QStringLiteral("</") + partTag + u'>';
        const qsizetype end = answer.indexOf(closing, begin);
        part = end < 0 ? answer.mid(begin) : answer.mid(begin, end + closing.size() - begin);
    }
    // Mandatory elements that are absent become empty pairs of tags; the schema's optional ones
    // (nProt, digVal, cMsg, xMsg) are left out instead, as an empty one does not validate.
    auto copy = [](const QString &source, const QString &tag) {
        static const QStringList optional = {QStringLiteral("nProt"), QStringLiteral("digVal"),
                                             QStringLiteral("cMsg"), QStringLiteral("xMsg")};
        bool found = false;
        const QString text = firstElementText(source, tag, &found);
        if (!found && optional.contains(tag))
            return QString();
        return element(tag, text);
    };
    // The Id is "ID" followed by nProt taken from the part, so a part without nProt gives Id="ID".
    // The versao attribute comes from the Versao field, not from the answer.
    QString xml = QStringLiteral("<protNFe versao=\"%1\"><infProt Id=\"ID%2\">")
                      .arg(EscaparTextoXML(Versao), EscaparTextoXML(firstElementText(part, QStringLiteral("nProt"))));
    // tpAmb, verAplic, chNFe, digVal, cStat, xMotivo, cMsg and xMsg are taken from their first
    // occurrence in the whole answer, while dhRecbto and nProt come from the part alone.
    xml += copy(answer, QStringLiteral("tpAmb"));
    xml += copy(answer, QStringLiteral("verAplic"));
    xml += copy(answer, QStringLiteral("chNFe"));
    xml += copy(part, QStringLiteral("dhRecbto"));
    xml += copy(part, QStringLiteral("nProt"));
    xml += copy(answer, QStringLiteral("digVal"));
    xml += copy(answer, QStringLiteral("cStat"));
    xml += copy(answer, QStringLiteral("xMotivo"));
    xml += copy(answer, QStringLiteral("cMsg"));
    xml += copy(answer, QStringLiteral("xMsg"));
    xml += QStringLiteral("</infProt></protNFe>");
    // Once the file is read the answer is always true; GerarXML alone judges whether the protocol
    // is usable.
    XML_prot = xml;
    return true;
}

bool TProcNFe::GerarXML()
{
    m_gerador.ListaDeAlertas.clear();
    // Uses the bar-separated form that ConstaNaLista reads, so the declaration group written below
    // is matched by its prefix.
    m_gerador.FIgnorarTagNivel = QStringLiteral("|?xml version|");

    // Files are read only when both texts are empty. If only one of them is given, the missing one
    // is reported by the checks below.
    if (XML_NFe.isEmpty() && XML_prot.isEmpty()) {
        QString loaded;
        if (readUtf8File(PathNFe, &loaded)) {
            // The key is the text after "NFe" in the first Id attribute of the loaded note.
            static const QRegularExpression idRe(QStringLiteral("Id\\s*=\\s*\"NFe([^\"]*)\""));
            chNFe = idRe.match(loaded).captured(1);
            if (chNFe.trimmed().isEmpty())
                m_gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("ID/NFE"),
                                  QStringLiteral("Numero da chave da NFe"), kNenhumValor);
        } else {
            m_gerador.wAlerta(QStringLiteral("XR04"), QStringLiteral("NFE"), QStringLiteral("NFE"),
                              kArquivoNaoEncontrado);
        }

        // With both answer files named, neither is read and XML_prot stays empty, so the protNFe
        // alert below stops the build.
        const bool receipt = !PathRetConsReciNFe.isEmpty();
        const bool status = !PathRetConsSitNFe.isEmpty();
        if (!receipt && !status) {
            // The own fields are used when chNFe (possibly just taken from the file) or nProt
            // holds something.
            if (chNFe.isEmpty() && nProt.isEmpty())
                m_gerador.wAlerta(QStringLiteral("XR06"), QStringLiteral("RECIBO/SITUAÇÃO"),
                                  QStringLiteral("RECIBO/SITUAÇÃO"), kArquivoNaoEncontrado);
            else
                XML_prot = protocolFromOwnFields();
        } else if (receipt && !status) {
            protocolFromReceiptAnswer();
        } else if (status && !receipt) {
            protocolFromStatusAnswer();
        }
        // Set even when the file could not be read, in which case the NFe check below raises its
        // alert.
        XML_NFe = loaded;
    }

    // Nothing of an earlier envelope survives a failure.
    m_gerador.ArquivoFormatoXML.clear();

    // The element is found only by its namespaced opening "<NFe xmlns"; a bare "<NFe>" counts as
    // absent.
    const qsizetype begin = XML_NFe.indexOf(QStringLiteral("<NFe xmlns"));
    const qsizetype end = begin < 0 ? -1 : XML_NFe.indexOf(QStringLiteral("</NFe>"), begin);
    if (end < 0)
        m_gerador.wAlerta(QString(), QStringLiteral("NFe"), QStringLiteral("NFe"), kNenhumValor);
    if (XML_prot.trimmed().isEmpty())
        m_gerador.wAlerta(QString(), QStringLiteral("protNFe"), QStringLiteral("protNFe"), kNenhumValor);
    // Any alert, including those raised while reading the answer files, stops the build before
    // anything is written.
    if (!m_gerador.ListaDeAlertas.isEmpty())
        return false;

    m_gerador.wGrupo(QStringLiteral("?xml version=\"1.0\" encoding=\"UTF-8\"?"), QString(), false);
    m_gerador.wGrupo(QStringLiteral("nfeProc versao=\"%1\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"")
                         .arg(EscaparTextoXML(Versao)));
    // 6 is the length of "</NFe>": with begin 39 and end 5000, 4967 characters are copied, ending
    // with the closing tag.
    m_gerador.wTexto(XML_NFe.mid(begin, end + 6 - begin));
    m_gerador.wTexto(XML_prot);
    m_gerador.wGrupo(QStringLiteral("/nfeProc"));
    return true;
}

} // namespace corvane::nfce
