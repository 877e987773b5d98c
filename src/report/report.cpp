/*
 * Turns a loaded template, the data sets bound to it and its variables into fixed-width prepared
 * lines. prepare() walks the bands and repeats each band once per row of its data set. It hands
 * every element to layoutElement, which runs the onBeforePrint hook, checks visibility and the
 * `when` condition, and then expands placeholders through expand() and lookup(). wrapText and
 * fitText then cut or pad that text to the template's columns. A "set.field" reference reads the
 * detail set at the current row and any other set at row 0, and falls back to variables.
 * loadFromFile keeps the template it has already read while the file's stamp is unchanged.
 */
#include "report/report.h"

#include "core/money.h"
#include "report/numberformat.h"
#include "report/reporterror.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

namespace corvane::report {

Report::FileStamp Report::FileStamp::of(const QString &fileName)
{
    struct stat st{};
    // When stat fails, the default stamp is returned; its inode of -1 makes it invalid, so
    // loadFromFile always reads the file again.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return {};
    // Times become nanoseconds since the epoch: 5 s and 7 ns give 5000000007. Any difference in
    // device, inode, size, mtime or ctime counts as a different file.
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void Report::loadFromFile(const QString &fileName)
{
    // Stamped before reading: a change made while it is read shows at the next load.
    const FileStamp stamp = FileStamp::of(fileName);
    // The template is read again when nothing is loaded yet, when the name differs, when stat
    // failed, or when any field of the stamp differs.
    if (!m_loaded || m_templateFile != fileName || !stamp.isValid() || !(stamp == m_templateStamp)) {
        // This is cleared before reading. If fromFile throws, the cache then names no file, and
        // the next load reads the file again.
        m_templateFile.clear();
        m_template = ReportTemplate::fromFile(fileName);
        m_templateFile = fileName;
        m_templateStamp = stamp;
    }
    m_loaded = true;
    m_fileName = fileName;
    // Visibility is reset on every load, even when the template read earlier is kept.
    m_visibility.clear();
}

void Report::loadFromText(const QString &text)
{
    m_template = ReportTemplate::fromText(text);
    // With this cleared, a later loadFromFile of the previous file reads it from disk instead of
    // keeping this text's template.
    m_templateFile.clear();
    m_loaded = true;
    m_fileName.clear();
    m_visibility.clear();
}

void Report::enableDataSet(DataSet *dataSet)
{
    // A null pointer is ignored, and the same pointer is never added twice. Names are not checked,
    // so of two sets with the same name, dataSet() finds the one enabled first.
    if (dataSet && !m_dataSets.contains(dataSet))
        m_dataSets.append(dataSet);
}

DataSet *Report::dataSet(const QString &name) const
{
    // The name match ignores case, and the first match wins.
    for (DataSet *d : m_dataSets)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void Report::setVariable(const QString &name, const QString &value)
{
    // Names are stored lower-cased, so "Total" and "TOTAL" are one variable, and the last value
    // set wins.
    m_variables.insert(name.toLower(), value);
}

std::optional<QString> Report::variable(const QString &name) const
{
    const auto it = m_variables.constFind(name.toLower());
    if (it == m_variables.constEnd())
        return std::nullopt;
    QString v = *it;
    // Quotes are stripped only when both ends have one and the text is at least two characters
    // long: "'S'" gives S, "''" gives an empty text, and a lone "'" stays as it is.
    if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
        v = v.mid(1, v.size() - 2);
    return v;
}

void Report::setObjectVisible(const QString &name, bool visible)
{
    m_visibility.insert(name.toLower(), visible);
}

bool Report::objectVisible(const QString &name) const
{
    return m_visibility.value(name.toLower(), true);
}

QVariant Report::lookup(const QString &ref, const DataSet *detail, int row, bool *found) const
{
    *found = true;
    const qsizetype dot = ref.indexOf(u'.');
    // Only a dot past the first character selects a data set. A field that is missing, or a set
    // that is unknown, falls through to the variables, so a name containing a dot can still be a
    // variable.
    if (dot > 0) {
        const QString set = ref.left(dot);
        const QString field = ref.mid(dot + 1);
        const DataSet *d = dataSet(set);
        if (d && d->hasField(field))
            return d->value(d == detail ? row : 0, field);
    }
    if (const auto v = variable(ref))
        return *v;
    *found = false;
    return QVariant();
}

namespace {

QString valueText(const QVariant &v, const QString &format)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (!format.isEmpty()) {
        // A format that is all digits gives money text, with the decimals clamped to 0–6: "2"
        // gives two decimals and "9" gives six. toInt also accepts "-1", which is clamped to 0.
        bool isDigits = false;
        const int decimals = format.toInt(&isDigits);
        if (isDigits) // amounts a person reads: the one money formatter
            return core::formataValor(v.toDouble(), qBound(0, decimals, 6));
        if (format == u"dt")
            return v.toDateTime().isValid() ? v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                            : QString();
        if (format == u"d")
            return v.toDateTime().isValid() ? v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"))
                                            : QString();
        // Any other format is applied as a numeric mask to the value read as a double.
        return formatMask(v.toDouble(), format);
    }
    // Without a format, doubles get two decimals. Integers and other types fall to toString().
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return core::formataValor(v.toDouble(), 2);
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                        : QString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

bool truthy(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return false;
    // Numbers count when they are non-zero, dates when they are valid, bytes when they are
    // non-empty. Anything else counts when its text is non-blank.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble() != 0;
    case QMetaType::QDateTime:
        return v.toDateTime().isValid();
    case QMetaType::QByteArray:
        return !v.toByteArray().isEmpty();
    default:
        return !v.toString().trimmed().isEmpty();
    }
}

} // namespace

QString Report::expand(const QString &text, const DataSet *detail, int row) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'[') {
            out += c;
            continue;
        }
        // A lone "]" outside a placeholder is copied as it is.
        if (i + 1 < text.size() && text.at(i + 1) == u'[') { // "[[" prints one bracket
            out += u'[';
            ++i;
            continue;
        }
        const qsizetype end = text.indexOf(u']', i + 1);
        // A "[" with no closing "]" anywhere after it makes the whole text an error.
        if (end < 0)
            throw ReportError(QStringLiteral("Modelo \"%1\": falta \"]\" em \"%2\"").arg(m_template.name, text));
        QString ref = text.mid(i + 1, end - i - 1).trimmed();
        i = end;
        // "[#]" prints the row number counted from one, so row 0 prints 1.
        if (ref == u"#") {
            out += QString::number(row + 1);
            continue;
        }
        QString format;
        const qsizetype colon = ref.indexOf(u':');
        // "[total:2]" splits into the reference "total" and the format "2". A colon at position 0
        // is not a split point.
        if (colon > 0) {
            format = ref.mid(colon + 1).trimmed();
            ref = ref.left(colon).trimmed();
        }
        bool found = false;
        const QVariant v = lookup(ref, detail, row, &found);
        // An unknown reference is an error, not an empty text.
        if (!found)
            throw ReportError(QStringLiteral("Modelo \"%1\": campo ou variável [%2] desconhecido")
                                  .arg(m_template.name, ref));
        out += valueText(v, format);
    }
    return out;
}

bool Report::condition(const QString &when, const DataSet *detail, int row) const
{
    QString w = when.trimmed();
    if (w.isEmpty())
        return true;
    bool negate = false;
    // A leading "!" negates only when the condition has no "=". "!=" comparisons are handled below
    // instead.
    if (w.startsWith(u'!') && !w.contains(u'=')) {
        negate = true;
        w = w.mid(1).trimmed();
    }
    bool found = false;
    bool result = false;
    const qsizetype ne = w.indexOf(QStringLiteral("!="));
    const qsizetype eq = w.indexOf(u'=');
    // For "cli.uf = SP", ref is "cli.uf" and expected is "SP". The value is formatted without a
    // format, trimmed and compared as text. Because "!=" also contains "=", the position of "!="
    // decides the operator.
    if (ne > 0 || eq > 0) {
        const bool different = ne > 0;
        const QString ref = w.left(different ? ne : eq).trimmed();
        const QString expected = w.mid(different ? ne + 2 : eq + 1).trimmed();
        const QVariant v = lookup(ref, detail, row, &found);
        result = (valueText(v, QString()).trimmed() == expected) != different;
    } else {
        result = truthy(lookup(w, detail, row, &found));
    }
    // An unknown name without a dot makes the condition false, or true when negated: "!desconto"
    // holds while desconto is unset. An unknown dotted reference throws.
    if (!found && !w.contains(u'.'))
        return negate; // a variable nobody set counts as empty
    if (!found)
        throw ReportError(QStringLiteral("Modelo \"%1\": condição sobre [%2] desconhecido")
                              .arg(m_template.name, w));
    return result != negate;
}

// Where a word longer than the line is cut: after its last "/" that fits (past an address's
// "://"), else after its last "." that fits, else at the width. An address breaks between its
// parts, never in the middle of one.
static qsizetype wordCut(QStringView word, int width)
{
    // Only a scheme within the piece matters (looked for there alone: a long word is cut in
    // time proportional to its length).
    const qsizetype scheme = word.left(width + 2).indexOf(QStringLiteral("://"));
    const qsizetype from = scheme >= 0 ? scheme + 3 : 0;
    for (const QChar c : {QChar(u'/'), QChar(u'.')}) {
        const qsizetype at = word.lastIndexOf(c, width - 1);
        // A separator at index 0 is never used as a cut point.
        if (at >= from && at > 0)
            return at + 1;
    }
    // With no usable separator, the word is cut hard at the width.
    return width;
}

// Line breaks as one '\n' each: "\r\n" first, then "\n\r", then a lone "\r" (each pair taken
// left to right without overlapping). A text without "\r" is returned as it is.
static QString normalBreaks(const QString &text)
{
    if (!text.contains(u'\r'))
        return text;
    auto pairs = [](QStringView in, char16_t first, char16_t second) {
        QString out;
        out.reserve(in.size());
        const qsizetype n = in.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (in[i] == first && i + 1 < n && in[i + 1] == second) {
                out += u'\n';
                ++i;
            } else {
                out += in[i];
            }
        }
        return out;
    };
    // Example: "a\n\r\r\nb" becomes "a\n\r\nb" after the first pass and "a\n\nb" after the second,
    // which is two breaks.
    QString normal = pairs(pairs(text, u'\r', u'\n'), u'\n', u'\r');
    normal.replace(u'\r', u'\n');
    return normal;
}

// Appends the lines of one paragraph (a text without line breaks) to `lines`. Its words are the
// runs between blanks; a line is its words joined by one blank. While a line is one stretch of
// the paragraph (its words one blank apart) it is only marked, and copied once when it ends.
static void wrapParagraph(QStringView paragraph, int width, QStringList &lines)
{
    QString built;            // the line, once it is no longer one stretch of the paragraph
    qsizetype from = 0;       // the line as the stretch [from, to) while `stretch`
    qsizetype to = 0;
    qsizetype size = 0;       // the line's length
    bool empty = true;
    bool stretch = true;
    auto end = [&] {
        lines.append(stretch ? paragraph.sliced(from, to - from).toString() : built);
        built = QString();
        size = 0;
        empty = true;
        stretch = true;
    };
    auto add = [&](qsizetype start, qsizetype stop) {
        const qsizetype length = stop - start;
        // The first word always starts the line, even when it is exactly the width.
        if (empty) {
            from = start;
            to = stop;
            size = length;
            empty = false;
        } else if (size + 1 + length <= width) {
            // A word exactly one blank after the stretch only moves its end; anything else forces
            // a copy into `built`.
            if (stretch && start == to + 1) {
                to = stop;
            } else {
                if (stretch) {
                    built = paragraph.sliced(from, to - from).toString();
                    stretch = false;
                }
                built += u' ';
                built += paragraph.sliced(start, length);
            }
            size += 1 + length;
        } else {
            // A word that does not fit ends the line and starts the next one.
            end();
            from = start;
            to = stop;
            size = length;
            empty = false;
        }
    };
    const qsizetype n = paragraph.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of blanks are skipped, so several blanks collapse to one, and leading or trailing
        // blanks vanish.
        if (paragraph[i] == u' ') {
            ++i;
            continue;
        }
        qsizetype start = i;
        while (i < n && paragraph[i] != u' ')
            ++i;
        // A word longer than the line is cut in pieces of about the width; each piece is copied
        // once, so a long field costs its length, not its length times its pieces.
        if (i - start > width) {
            // The current line is closed before the pieces, so pieces never share a line with
            // earlier words.
            if (!empty)
                end();
            // Only the remainder of at most the width is added as an ordinary word, so it may join
            // the words after it. With width 5, "abcdefghijkl" gives "abcde" and "fghij", and "kl"
            // goes on.
            while (i - start > width) {
                const qsizetype cut = wordCut(paragraph.sliced(start, i - start), width);
                lines.append(paragraph.sliced(start, cut).toString());
                start += cut;
            }
        }
        add(start, i);
    }
    // A blank paragraph still yields one empty line, so empty lines in the text survive.
    if (empty)
        lines.append(QString());
    else
        end();
}

QStringList wrapText(const QString &text, int width)
{
    QStringList lines;
    // A width of zero or less gives no lines at all, not even for an empty text.
    if (width <= 0)
        return lines;
    const QString normal = normalBreaks(text);
    const QStringView all(normal);
    qsizetype start = 0;
    // Each "\n" ends a paragraph, so a text ending in "\n" gives a final empty line.
    while (true) {
        const qsizetype stop = all.indexOf(u'\n', start);
        wrapParagraph(all.sliced(start, (stop < 0 ? all.size() : stop) - start), width, lines);
        if (stop < 0)
            break;
        start = stop + 1;
    }
    return lines;
}

QString fitText(const QString &text, int width, Align align)
{
    if (width <= 0)
        return QString();
    // A text that is too long keeps its tail when right-aligned, and its head otherwise.
    if (text.size() >= width)
        return align == Align::Right ? text.right(width) : text.left(width);
    const qsizetype gap = width - text.size();
    switch (align) {
    case Align::Right:
        return QString(gap, u' ') + text;
    case Align::Center:
        // For an odd gap, the extra blank goes on the right: "ab" in 5 gives one blank before and
        // two after.
        return QString(gap / 2, u' ') + text + QString(gap - gap / 2, u' ');
    case Align::Left:
    default:
        return text + QString(gap, u' ');
    }
}

void Report::layoutElement(const Element &e, const DataSet *detail, int row, PreparedPage &page)
{
    Picture picture;
    // The hook runs before the visibility check, so it can hide this very element. It gets a
    // picture to fill only for pictures.
    if (!e.name.isEmpty() && onBeforePrint)
        onBeforePrint(e.name, e.kind == Element::Kind::Picture ? &picture : nullptr);
    if (!e.name.isEmpty() && !objectVisible(e.name))
        return;
    if (!condition(e.when, detail, row))
        return;
    // Big text is double width, so a 48-column template holds 24 characters per line.
    const int width = e.big ? m_template.columns / 2 : m_template.columns;
    PreparedLine line;
    line.bold = e.bold;
    line.big = e.big;
    switch (e.kind) {
    case Element::Kind::Text: {
        const QString text = expand(e.cells.first().text, detail, row);
        // A text that expands to blanks adds no line, not even an empty one.
        if (text.trimmed().isEmpty())
            return;
        QStringList lines;
        if (e.wrap)
            lines = wrapText(text, width);
        else
            // Not wrapped: the text's own blanks stay (a receipt laid out elsewhere), each
            // line cut to the width.
            for (const QString &l : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                        .replace(u'\r', u'\n')
                                        .split(u'\n'))
                lines.append(l.left(width));
        for (const QString &l : lines) {
            line.text = fitText(l, width, e.cells.first().align);
            page.lines.append(line);
        }
        return;
    }
    case Element::Kind::Row: {
        // Cells of width 0 share whatever the fixed cells leave.
        int fixed = 0;
        int flexible = 0;
        for (const Cell &c : e.cells) {
            fixed += c.width;
            if (c.width == 0)
                ++flexible;
        }
        const int rest = qMax(0, width - fixed);
        int handed = 0;
        QString text;
        for (const Cell &c : e.cells) {
            int w = c.width;
            if (w == 0) {
                ++handed;
                w = handed == flexible ? rest - (rest / flexible) * (flexible - 1) : rest / flexible;
            }
            QString value = expand(c.text, detail, row);
            // Line breaks become blanks, so a row always stays one line.
            value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            value.replace(u'\r', u' ');
            value.replace(u'\n', u' ');
            text += fitText(value, w, c.align);
        }
        line.text = fitText(text, width, Align::Left);
        page.lines.append(line);
        return;
    }
    case Element::Kind::Rule:
        line.kind = PreparedLine::Kind::Rule;
        line.ruleChar = e.ruleChar;
        line.text = QString(width, e.ruleChar);
        page.lines.append(line);
        return;
    case Element::Kind::Space:
        line.kind = PreparedLine::Kind::Space;
        // A count of zero or less adds nothing.
        for (int i = 0; i < e.lines; ++i)
            page.lines.append(line);
        return;
    case Element::Kind::Picture: {
        // A picture filled by the hook wins over the element's field.
        if (picture.isNull() && !e.field.isEmpty()) {
            bool found = false;
            const QVariant v = lookup(e.field, detail, row, &found);
            if (!found)
                throw ReportError(QStringLiteral("Modelo \"%1\": campo [%2] desconhecido")
                                      .arg(m_template.name, e.field));
            // An image value is used as it is; anything else is decoded from bytes. A failed
            // decode leaves the picture null, so no line is added.
            if (v.typeId() == QMetaType::QImage)
                picture.image = v.value<QImage>();
            else if (!v.isNull())
                picture.image = QImage::fromData(v.toByteArray());
        }
        if (picture.isNull())
            return;
        line.kind = PreparedLine::Kind::Picture;
        line.picture = picture;
        // The picture's size is capped at the paper width.
        line.sizeMm = qMin(e.sizeMm, m_template.paperMm);
        line.align = e.align;
        page.lines.append(line);
        return;
    }
    }
}

bool Report::prepare(bool clearPrevious)
{
    if (!m_loaded)
        throw ReportError(QStringLiteral("Nenhum modelo de relatório carregado."));
    // With false, the new page is appended after the pages already prepared.
    if (clearPrevious)
        m_prepared.pages.clear();
    // The report-level settings always come from the current template, even when appending.
    m_prepared.name = m_template.name;
    m_prepared.columns = m_template.columns;
    m_prepared.paperMm = m_template.paperMm;
    m_prepared.dots = m_template.dots;
    m_prepared.target = m_template.target;
    m_prepared.qr = m_template.qr;

    // All bands go onto this one page. It is appended only when at least one line was laid out.
    PreparedPage page;
    for (int i = 0; i < 4; ++i)
        page.marginMm[i] = m_template.marginMm[i];
    for (const Band &band : m_template.bands) {
        const DataSet *detail = nullptr;
        int rows = 1;
        // A band with a data set repeats once per row, and zero rows skip it. A band without one
        // runs once with no detail set.
        if (!band.dataSet.isEmpty()) {
            detail = dataSet(band.dataSet);
            if (!detail)
                throw ReportError(QStringLiteral("Modelo \"%1\": conjunto de dados \"%2\" desconhecido")
                                      .arg(m_template.name, band.dataSet));
            rows = detail->rowCount();
        }
        for (int row = 0; row < rows; ++row) {
            if (!band.name.isEmpty() && onBeforePrint)
                onBeforePrint(band.name, nullptr);
            // Visibility is checked again after the hook for each row. Hiding the band stops its
            // remaining rows, while a failed `when` skips only the current row.
            if (!band.name.isEmpty() && !objectVisible(band.name))
                break;
            if (!condition(band.when, detail, row))
                continue;
            for (const Element &e : band.elements)
                layoutElement(e, detail, row, page);
        }
    }
    if (page.lines.isEmpty())
        return false;
    m_prepared.pages.append(page);
    return true;
}

} // namespace corvane::report
