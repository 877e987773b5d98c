/*
 * Reads a fiscal note's XML as plain text, without building a tree. A file or stream is loaded
 * into level 0. rExtrai then cuts the item-th group out of the level above it and stores that
 * group both at its own level and as the current group. rCampo, rCampoDecimal, rCampoCNPJCPF and
 * rAtributo read from the current group. Each setNivel stamps its level with a fresh version
 * number, and rExtrai keeps a per-level cursor that it reuses only while the parent's version is
 * unchanged. Tag searches run on a cached ASCII-uppercased copy of the group, while values are
 * sliced from the original text at the same positions.
 */
#include "nfce/model/leitor.h"

#include "nfce/model/exceptions.h"
#include "nfce/model/validation.h"

#include <QDateTime>
#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace corvane::nfce {

namespace {

// Upper case of the ASCII letters only, so that positions in the result are positions in the text.
QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// Drops trailing characters with codes up to 0x20 (spaces, tabs, CR, LF and other controls) and
// keeps leading ones, so "<a>1</a>\r\n" becomes "<a>1</a>".
QString trimRight(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 0x20)
        --end;
    return text.left(end).toString();
}

// A part of a date or time text (1-based positions); throws when it is not a number.
int datePart(const QString &content, int from, int to, const QString &tag, bool optional = false)
{
    // from and to are inclusive and 1-based, so for "12345678" with from 5 and to 7 this takes
    // mid(4, 3), which is "567".
    const QString part = content.mid(from - 1, to - from + 1).trimmed();
    // Optional parts that are absent count as zero, so a value that has a date but no time gets
    // midnight.
    if (part.isEmpty() && optional)
        return 0;
    // An empty required part fails, as does a sign or any other non-digit that is left after
    // trimming.
    bool ok = !part.isEmpty();
    for (QChar c : part)
        ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
    if (!ok)
        throw EFiscalDFeException(QStringLiteral("Tag <%1> com data ou hora inválida: %2").arg(tag, content));
    return part.toInt();
}

QDateTime makeDateTime(int year, int month, int day, int hour, int minute, int second, const QString &tag,
                       const QString &content)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate and QTime reject out-of-range parts such as month 13, day 31 of a 30-day month, or
    // hour 24.
    if (!date.isValid() || !time.isValid())
        throw EFiscalDFeException(QStringLiteral("Tag <%1> com data ou hora inválida: %2").arg(tag, content));
    return QDateTime(date, time);
}

QTime makeTime(int hour, int minute, int second, const QString &tag, const QString &content)
{
    const QTime time(hour, minute, second);
    if (!time.isValid())
        throw EFiscalDFeException(QStringLiteral("Tag <%1> com data ou hora inválida: %2").arg(tag, content));
    return time;
}

} // namespace

void TLeitor::setArquivo(const QString &texto)
{
    m_arquivo = texto;
    // Level 0 gets a new version here, so any saved level-1 cursor stops matching.
    setNivel(0, texto);
}

void TLeitor::setGrupo(const QString &texto)
{
    m_grupo = texto;
    // Marks the uppercase cache stale; grupoUpper rebuilds it on next use.
    m_grupoUpperValid = false;
}

void TLeitor::setNivel(int nivel, const QString &texto)
{
    // nivel must lie in 0..NiveisMaximos-1, because no range check is done here.
    m_nivel[std::size_t(nivel)] = texto;
    // Versions come from a counter rather than from the text, so setting the same text again still
    // invalidates the cursors of the level below.
    m_versao[std::size_t(nivel)] = m_proximaVersao++;
}

QString TLeitor::Nivel(int nivel) const
{
    // Out-of-range levels read as an empty string instead of failing.
    if (nivel < 0 || nivel >= NiveisMaximos)
        return QString();
    return m_nivel[std::size_t(nivel)];
}

bool TLeitor::CarregarArquivo(const QString &CaminhoArquivo)
{
    QFile file(CaminhoArquivo);
    // Failure is reported by exception, so every return from this method is true.
    if (!file.open(QIODevice::ReadOnly))
        throw EFiscalDFeException(QStringLiteral("Não foi possível abrir o arquivo: %1").arg(CaminhoArquivo));
    const QByteArray bytes = file.readAll();
    QString text;
    // encodingForData recognises a byte-order mark, and the file is decoded in the encoding that
    // the mark names.
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        text = QStringDecoder(*bom).decode(bytes);
    } else {
        // A note is UTF-8. A stray byte is named, never read as another encoding (which would
        // turn every accented letter of the file into other characters).
        qsizetype invalido = -1;
        text = DecodificarUTF8(bytes, &invalido);
        // A non-negative invalido is reported as the offset of the offending byte.
        if (invalido >= 0)
            throw EFiscalDFeException(QStringLiteral("Arquivo %1 não está em UTF-8: byte inválido na posição %2.")
                                          .arg(CaminhoArquivo)
                                          .arg(invalido));
    }
    // Removes a leading U+FEFF if decoding left one.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Normalises line ends: for "a\nb\r\n" the split gives ["a", "b\r", ""], then ["a", "b"], and
    // the stored text is "a\r\nb\r\n". An empty file stores an empty level 0.
    QStringList lines = text.split(QStringLiteral("\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    setArquivo(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    return true;
}

bool TLeitor::CarregarArquivo(QIODevice *Stream)
{
    // A stream is taken as UTF-8 with no mark detection and no line-end normalisation; a null
    // stream gives an empty level 0.
    setArquivo(Stream ? QString::fromUtf8(Stream->readAll()) : QString());
    return true;
}

QString TLeitor::rExtrai(int nivel, const QString &TagInicio, const QString &TagFim, int item)
{
    // Clears the current group first, so an out-of-range level leaves nothing to read fields from.
    setGrupo(QString());
    if (nivel < 1 || nivel >= NiveisMaximos)
        return QString();
    const QString tagInicio = TagInicio.trimmed();
    // An empty end tag means the group closes with the same name it opens with.
    const QString tagFim = TagFim.trimmed().isEmpty() ? tagInicio : TagFim.trimmed();
    const QString &parent = m_nivel[std::size_t(nivel - 1)];
    const QString closeTag = QStringLiteral("</") + tagFim + u'>';
    // The "</tag:" form is searched only when no plain "</tag>" follows the position.
    const QString closeTagColon = QStringLiteral("</") + tagFim + u':';
    if (item < 1)
        item = 1;

    // Skip the first item - 1 groups, resuming from the previous call when it walked the same
    // parent with the same tags up to an earlier item.
    Cursor &cursor = m_cursor[std::size_t(nivel)];
    qsizetype position = 0;
    int skipped = 0;
    // Resumes when the same parent and tags were walked up to an earlier item. For example, asking
    // for item 3 after item 2 starts from the saved position with one group already skipped and
    // skips one more.
    if (cursor.skipped >= 0 && cursor.skipped <= item - 1
        && cursor.parentVersion == m_versao[std::size_t(nivel - 1)] && cursor.tagInicio == tagInicio
        && cursor.tagFim == tagFim) {
        position = cursor.position;
        skipped = cursor.skipped;
    }
    // Items are counted by closing tags of TagFim, each skip moving just past the next one, not by
    // opening tags.
    while (skipped < item - 1 && position < parent.size()) {
        const qsizetype close = parent.indexOf(closeTag, position);
        position = close < 0 ? parent.size() : close + closeTag.size();
        ++skipped;
    }
    // If the parent runs out before enough groups are skipped, the position goes to the end and
    // the result is empty.
    if (skipped < item - 1)
        position = parent.size();
    cursor = Cursor{m_versao[std::size_t(nivel - 1)], tagInicio, tagFim, item - 1, position};

    // The working text ends right after the first closing tag.
    qsizetype close = parent.indexOf(closeTag, position);
    if (close < 0)
        close = parent.indexOf(closeTagColon, position);
    QString result;
    if (close >= 0) {
        // Moves past "</" + tagFim + ">", which is tagFim.size() + 3 characters; for "det" that is
        // 6.
        const qsizetype end = close + tagFim.size() + 3;
        const QStringView working = QStringView(parent).mid(position, end - position);
        // The opening tag is tried bare, then followed by a space (attributes), then followed by a
        // colon.
        qsizetype open = working.indexOf(QString(u'<' + tagInicio + u'>'));
        if (open < 0)
            open = working.indexOf(QString(u'<' + tagInicio + u' '));
        if (open < 0)
            open = working.indexOf(QString(u'<' + tagInicio + u':'));
        if (open >= 0)
            result = trimRight(working.mid(open));
    }
    // Storing the result gives this level a new version, which invalidates the cursor of the level
    // below.
    setNivel(nivel, result);
    setGrupo(result);
    return result;
}

const QString &TLeitor::grupoUpper()
{
    // Built once per group, because several fields are usually read from the same group.
    if (!m_grupoUpperValid) {
        m_grupoUpper = asciiUpper(m_grupo);
        m_grupoUpperValid = true;
    }
    return m_grupoUpper;
}

QString TLeitor::fieldContent(const QString &TAG, const QString &TAGparada)
{
    // Tags match regardless of ASCII letter case, since both the group and the tag are uppercased.
    const QString tag = asciiUpper(TAG.trimmed());
    const QString &upper = grupoUpper();
    const QString openTag = u'<' + tag + u'>';
    const QString closeTag = QStringLiteral("</") + tag + u'>';
    // Finds the first occurrence anywhere in the group, including inside nested groups.
    const qsizetype start = upper.indexOf(openTag);
    qsizetype end = -1;
    if (!TAGparada.trimmed().isEmpty()) {
        end = upper.indexOf(u'<' + asciiUpper(TAGparada.trimmed()) + u'>');
        // When the stop tag is absent, end equals start, so the check below lets the field
        // through.
        if (end < 0)
            end = start;
    } else {
        end = upper.indexOf(closeTag);
    }
    // With a stop tag, a field found only after that tag yields an empty string.
    if (end < start)
        return QString(); // the field stands after the stop tag
    qsizetype contentStart = -1;
    if (start >= 0) {
        contentStart = start + openTag.size();
    } else {
        if (end < 0)
            return QString();
        // An opening tag with attributes: the content begins after the last ">" before the end.
        const qsizetype gt = upper.lastIndexOf(u'>', end - 1);
        if (gt < 0)
            return QString();
        contentStart = gt + 1;
    }
    const qsizetype contentEnd = upper.indexOf(closeTag, contentStart);
    if (contentEnd < 0)
        return QString();
    // ASCII uppercasing keeps the length, so these positions index the original text and the
    // original case is returned.
    return m_grupo.mid(contentStart, contentEnd - contentStart).trimmed();
}

QVariant TLeitor::rCampo(TTipoCampo Tipo, const QString &TAG, const QString &TAGparada)
{
    const QString content = fieldContent(TAG, TAGparada);
    const QString tag = TAG.trimmed();
    switch (Tipo) {
    case tcStr:
        return RestaurarTextoXML(content);
    case tcEsp:
        return content;
    case tcInt: {
        if (content.isEmpty())
            return qint64(0);
        bool ok = false;
        // Empty or unconvertible content reads as 0.
        const qint64 value = SoDigitos(content).toLongLong(&ok);
        return ok ? value : qint64(0);
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe10: {
        if (content.isEmpty())
            return 0.0;
        bool ok = false;
        // A decimal comma is accepted, so "1,50" gives 1.5. Every decimal kind yields the same
        // double; none rounds to its precision here, and bad text gives 0.0.
        const double value = QString(content).replace(u',', u'.').toDouble(&ok);
        return ok ? value : 0.0;
    }
    case tcDat:
        if (content.isEmpty())
            return QDateTime();
        // Expects "YYYY-MM-DD"; the separator characters are never checked.
        return makeDateTime(datePart(content, 1, 4, tag), datePart(content, 6, 7, tag),
                            datePart(content, 9, 10, tag), 0, 0, 0, tag, content);
    case tcDatHor:
        if (content.isEmpty())
            return QDateTime();
        // Expects "DD/MM/YYYY hh:mm:ss". Time parts may be missing, and anything past position 19,
        // such as a UTC offset, is ignored.
        if (content.contains(u'/'))
            return makeDateTime(datePart(content, 7, 10, tag), datePart(content, 4, 5, tag),
                                datePart(content, 1, 2, tag), datePart(content, 12, 13, tag, true),
                                datePart(content, 15, 16, tag, true), datePart(content, 18, 19, tag, true), tag,
                                content);
        return makeDateTime(datePart(content, 1, 4, tag), datePart(content, 6, 7, tag),
                            datePart(content, 9, 10, tag), datePart(content, 12, 13, tag, true),
                            datePart(content, 15, 16, tag, true), datePart(content, 18, 19, tag, true), tag,
                            content);
    case tcHor:
        if (content.isEmpty())
            return QTime(0, 0);
        return makeTime(datePart(content, 1, 2, tag), datePart(content, 4, 5, tag), datePart(content, 7, 8, tag),
                        tag, content);
    case tcDatCFe:
        if (content.isEmpty())
            return QDateTime();
        // Compact form "YYYYMMDD", with no separators.
        return makeDateTime(datePart(content, 1, 4, tag), datePart(content, 5, 6, tag),
                            datePart(content, 7, 8, tag), 0, 0, 0, tag, content);
    case tcHorCFe:
        if (content.isEmpty())
            return QTime(0, 0);
        // Compact form "hhmmss".
        return makeTime(datePart(content, 1, 2, tag), datePart(content, 3, 4, tag), datePart(content, 5, 6, tag),
                        tag, content);
    case tcDatVcto:
        if (content.isEmpty())
            return QDateTime();
        // Day first: "DD/MM/YYYY".
        return makeDateTime(datePart(content, 7, 10, tag), datePart(content, 4, 5, tag),
                            datePart(content, 1, 2, tag), 0, 0, 0, tag, content);
    case tcDatHorCFe:
        if (content.isEmpty())
            return QDateTime();
        // Compact form "YYYYMMDDhhmmss".
        return makeDateTime(datePart(content, 1, 4, tag), datePart(content, 5, 6, tag),
                            datePart(content, 7, 8, tag), datePart(content, 9, 10, tag),
                            datePart(content, 11, 12, tag), datePart(content, 13, 14, tag), tag, content);
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr:
        break;
    }
    throw EFiscalDFeException(QStringLiteral("Tag <%1> com conteúdo inválido. %2").arg(tag, content));
}

Decimal4 TLeitor::rCampoDecimal(const QString &TAG, const QString &TAGparada)
{
    // Uses the raw content without comma replacement; unparsable or empty content gives a default
    // Decimal4.
    return Decimal4::fromString(fieldContent(TAG, TAGparada)).value_or(Decimal4());
}

QString TLeitor::rCampoCNPJCPF(const QString &TAGparada)
{
    const QString cnpj = rCampo(tcStr, QStringLiteral("CNPJ"), TAGparada).toString();
    // A CNPJ made only of whitespace counts as absent, so the CPF is returned instead.
    if (!cnpj.trimmed().isEmpty())
        return cnpj;
    return rCampo(tcStr, QStringLiteral("CPF"), TAGparada).toString();
}

QVariant TLeitor::rAtributo(const QString &Atributo, const QString &Tag)
{
    if (Atributo.trimmed().isEmpty())
        return QString();
    // A name already ending in "=" is searched as given. Otherwise "name=" is tried first, then
    // "name " for the spaced form "name = value".
    auto find = [this, &Atributo](qsizetype from, QString *name) {
        if (Atributo.endsWith(u'=')) {
            *name = Atributo;
            return m_grupo.indexOf(Atributo, from);
        }
        *name = Atributo + u'=';
        qsizetype at = m_grupo.indexOf(*name, from);
        if (at < 0) {
            *name = Atributo + u' ';
            at = m_grupo.indexOf(*name, from);
        }
        return at;
    };
    QString name;
    qsizetype at = find(0, &name);
    const QString tag = Tag.trimmed();
    if (!tag.isEmpty()) {
        // If the first match comes before Tag, the search restarts at Tag. Both searches are
        // case-sensitive and are made on the original group.
        const qsizetype tagAt = m_grupo.indexOf(tag);
        if (tagAt >= 0 && at >= 0 && at < tagAt)
            at = find(tagAt, &name);
    }
    if (at < 0)
        return QString();
    // Any "=" and spaces left before the quote are passed over by the quote search below.
    const QString rest = m_grupo.mid(at + name.size()).trimmed();
    const qsizetype dq = rest.indexOf(u'"');
    const qsizetype sq = rest.indexOf(u'\'');
    if (dq < 0 && sq < 0)
        return QString();
    // Whichever quote comes first opens the value, and the same kind of quote must close it.
    const qsizetype open = (sq >= 0 && (dq < 0 || sq < dq)) ? sq : dq;
    const QChar quote = rest[open];
    qsizetype valueStart = open + 1;
    // Leading spaces inside the quotes are dropped and trailing ones kept, so id=" 12 " gives "12
    // ".
    while (valueStart < rest.size() && rest[valueStart] == u' ')
        ++valueStart;
    const qsizetype close = rest.indexOf(quote, valueStart);
    if (close < 0)
        return QString();
    return RestaurarTextoXML(rest.mid(valueStart, close - valueStart));
}

int TLeitor::PosLast(const QString &SubStr, const QString &S)
{
    // Returns the 1-based position of the last match, or 0 when there is none; "." in "a.b.c"
    // gives 4.
    return int(S.lastIndexOf(SubStr) + 1);
}

} // namespace corvane::nfce
