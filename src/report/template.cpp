/*
 * Parses the band-report XML into a ReportTemplate. fromText reads the <report> root's attributes
 * with their defaults and checks target, qr and the column range, then reads each <band> and hands
 * every child of a band to readElement, which works by tag name. Every fault goes through fail,
 * which throws ReportError with the reader's current line, so parsing stops at the first problem
 * and no partial template is returned. fromFile decodes a file and delegates to fromText, putting
 * the file name in front of any error. hasObject searches the parsed bands and elements by name.
 */
#include "report/template.h"

#include "report/reporterror.h"

#include <QFile>
#include <QXmlStreamReader>

namespace corvane::report {

namespace {

// A missing attribute gives an empty view, which every reader below treats as "keep the fallback".
QStringView attr(const QXmlStreamReader &xml, const char *name)
{
    return xml.attributes().value(QLatin1StringView(name));
}

[[noreturn]] void fail(const QXmlStreamReader &xml, const QString &what)
{
    // The line is wherever the reader stands at the moment of the failure, so a fault found after
    // reading children (an empty <row>) points past its start tag.
    throw ReportError(QStringLiteral("Modelo de relatório inválido (linha %1): %2")
                          .arg(xml.lineNumber())
                          .arg(what));
}

Align readAlign(const QXmlStreamReader &xml, Align fallback)
{
    // Lowercased so "Center" and "CENTER" are accepted; empty keeps the caller's default, which is
    // Left for text and cells and Center for pictures.
    const QString a = attr(xml, "align").toString().toLower();
    if (a.isEmpty())
        return fallback;
    if (a == u"left")
        return Align::Left;
    if (a == u"center")
        return Align::Center;
    if (a == u"right")
        return Align::Right;
    // fail never returns, so no value is needed after it.
    fail(xml, QStringLiteral("alinhamento \"%1\" desconhecido").arg(a));
}

int readInt(const QXmlStreamReader &xml, const char *name, int fallback)
{
    const QStringView v = attr(xml, name);
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    // Negative values are refused as well as non-numbers: width="-3" fails, while width="" keeps
    // the fallback.
    if (!ok || n < 0)
        fail(xml, QStringLiteral("atributo %1=\"%2\" não é um número").arg(QLatin1StringView(name), v));
    return n;
}

double readDouble(const QXmlStreamReader &xml, const char *name, double fallback)
{
    const QStringView v = attr(xml, name);
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const double n = v.toDouble(&ok);
    if (!ok || n < 0)
        fail(xml, QStringLiteral("atributo %1=\"%2\" não é um número").arg(QLatin1StringView(name), v));
    return n;
}

bool readBool(const QXmlStreamReader &xml, const char *name, bool fallback)
{
    const QString v = attr(xml, name).toString();
    if (v.isEmpty())
        return fallback;
    // Only "1" or "true" in any letter case give true; any other non-empty text, such as "yes",
    // gives false without an error.
    return v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
}

void readStyle(const QXmlStreamReader &xml, Element &e)
{
    const QString style = attr(xml, "style").toString();
    // Words separated by blanks, so style="bold big" sets both flags; an unknown word stops the
    // parse.
    for (const QString &s : style.split(u' ', Qt::SkipEmptyParts)) {
        if (s == u"bold")
            e.bold = true;
        else if (s == u"big")
            e.big = true;
        else
            fail(xml, QStringLiteral("estilo \"%1\" desconhecido").arg(s));
    }
}

// The most blank lines one <space> may ask for: a printed page's worth.
constexpr int MaxSpaceLines = 100;

Element readElement(QXmlStreamReader &xml, int columns)
{
    // Fields that the matching branch does not set keep their struct defaults.
    Element e;
    const QStringView tag = xml.name();
    e.name = attr(xml, "name").toString();
    e.when = attr(xml, "when").toString();
    // Name, condition and style are read for every kind, before the tag's own attributes.
    readStyle(xml, e);
    if (tag == u"text") {
        e.kind = Element::Kind::Text;
        e.wrap = readBool(xml, "wrap", true);
        Cell c;
        c.align = readAlign(xml, Align::Left);
        // readElementText consumes up to the end tag; a nested element puts the reader in error,
        // which fromText reports at its final hasError check.
        c.text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        e.cells.append(c);
    } else if (tag == u"row") {
        e.kind = Element::Kind::Row;
        e.wrap = false;
        int fixed = 0;
        // Reads the row's children until its end tag.
        while (xml.readNextStartElement()) {
            if (xml.name() != u"cell")
                fail(xml, QStringLiteral("<row> aceita apenas <cell>, não <%1>").arg(xml.name()));
            Cell c;
            // A width of 0 takes what the other cells leave, so it adds nothing to the fixed sum.
            c.width = readInt(xml, "width", 0);
            // Beyond the line nothing prints; refused here so that no sum of widths can overflow.
            if (c.width > columns)
                fail(xml, QStringLiteral("célula com width=\"%1\" maior que as %2 colunas").arg(c.width).arg(columns));
            fixed += c.width;
            // With 48 columns and widths 20, 20 and 10, the sum reaches 50 at the third cell and
            // the template is refused.
            if (fixed > columns)
                fail(xml, QStringLiteral("células de <row> somam %1 colunas, mais que as %2 do modelo").arg(fixed).arg(columns));
            c.align = readAlign(xml, Align::Left);
            c.text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            e.cells.append(c);
        }
        if (e.cells.isEmpty())
            fail(xml, QStringLiteral("<row> sem células"));
    } else if (tag == u"rule") {
        e.kind = Element::Kind::Rule;
        const QString ch = attr(xml, "char").toString();
        if (!ch.isEmpty())
            e.ruleChar = ch.at(0);
        // Rules, spaces and pictures have no content; skipping to their end tag lets the band's
        // loop go on with the next sibling.
        xml.skipCurrentElement();
    } else if (tag == u"space") {
        e.kind = Element::Kind::Space;
        // Defaults to one line; lines="0" is accepted.
        e.lines = readInt(xml, "lines", 1);
        if (e.lines > MaxSpaceLines)
            fail(xml, QStringLiteral("<space lines=\"%1\"> passa de uma página (%2 linhas)").arg(e.lines).arg(MaxSpaceLines));
        xml.skipCurrentElement();
    } else if (tag == u"picture") {
        e.kind = Element::Kind::Picture;
        e.field = attr(xml, "field").toString();
        // Defaults to a 30 mm picture, centred.
        e.sizeMm = readDouble(xml, "size-mm", 30);
        e.align = readAlign(xml, Align::Center);
        xml.skipCurrentElement();
    } else {
        fail(xml, QStringLiteral("elemento <%1> desconhecido").arg(tag));
    }
    return e;
}

} // namespace

ReportTemplate ReportTemplate::fromText(const QString &text)
{
    QXmlStreamReader xml(text);
    ReportTemplate t;
    // The first start element must be <report>; if the XML breaks before it, the reader's own
    // message is shown instead.
    if (!xml.readNextStartElement() || xml.name() != u"report")
        fail(xml, xml.hasError() ? xml.errorString() : QStringLiteral("falta o elemento <report>"));
    t.name = attr(xml, "name").toString();
    // Defaults equal the header's initialisers: 48 columns, 80 mm paper, 576 dots, 2 mm margins.
    t.columns = readInt(xml, "columns", 48);
    t.paperMm = readDouble(xml, "paper-mm", 80);
    t.dots = readInt(xml, "dots", 576);
    t.marginMm[0] = readDouble(xml, "margin-top", 2);
    t.marginMm[1] = readDouble(xml, "margin-bottom", 2);
    t.marginMm[2] = readDouble(xml, "margin-left", 2);
    t.marginMm[3] = readDouble(xml, "margin-right", 2);
    const QString target = attr(xml, "target").toString();
    // An empty target keeps the default "receipt".
    if (!target.isEmpty()) {
        if (target != u"receipt" && target != u"printer")
            fail(xml, QStringLiteral("destino \"%1\" desconhecido").arg(target));
        t.target = target;
    }
    t.qr = attr(xml, "qr").toString();
    if (!t.qr.isEmpty() && t.qr != u"native" && t.qr != u"raster")
        fail(xml, QStringLiteral("qr \"%1\" desconhecido").arg(t.qr));
    // Checked before any band is read, because readElement bounds row widths by t.columns.
    if (t.columns < 8 || t.columns > 200)
        fail(xml, QStringLiteral("colunas fora de 8 a 200"));
    while (xml.readNextStartElement()) {
        if (xml.name() != u"band")
            fail(xml, QStringLiteral("<report> aceita apenas <band>, não <%1>").arg(xml.name()));
        Band b;
        b.name = attr(xml, "name").toString();
        // The band's kind is stored without any check.
        b.kind = attr(xml, "kind").toString();
        b.dataSet = attr(xml, "dataset").toString();
        b.when = attr(xml, "when").toString();
        // Every child of a band is an element; readElement leaves the reader on that element's end
        // tag.
        while (xml.readNextStartElement())
            b.elements.append(readElement(xml, t.columns));
        t.bands.append(b);
    }
    // readNextStartElement returns false both at </report> and on a parse error, so without this
    // check a broken document would return whatever had been read.
    if (xml.hasError())
        fail(xml, xml.errorString());
    return t;
}

ReportTemplate ReportTemplate::fromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Não foi possível ler o modelo \"%1\": %2")
                              .arg(fileName, f.errorString()));
    try {
        // The bytes are decoded as UTF-8 before parsing.
        return fromText(QString::fromUtf8(f.readAll()));
    } catch (const ReportError &e) {
        // The operator and the maintainer learn which file to mend.
        throw ReportError(QStringLiteral("%1: %2").arg(fileName, e.message()));
    }
}

bool ReportTemplate::hasObject(const QString &name) const
{
    // Band and element names share one search; the first match in document order ends it.
    for (const Band &b : bands) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (const Element &e : b.elements)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace corvane::report
