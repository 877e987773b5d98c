// ReportTemplate: our band-report format, read at run time from a file or a text.
//
// The format is a small XML, described for template authors in report/FORMATO.md. A template is
// a list of bands printed top to bottom; a band with a data set prints once per row of it, any
// other band once. Bands and their elements may carry a name (the program shows, hides or fills
// them by name before printing) and a condition (`when`) on a field or variable. The layout is
// measured in character columns, the way a receipt printer lays out its lines, so one template
// prints the same on the receipt printer, in a PDF and in the preview.
#pragma once

#include <QList>
#include <QString>

namespace corvane::report {

enum class Align { Left, Center, Right };

struct Cell
{
    QString text;      // literal text with [DataSet.Field], [Variable] and [#] placeholders
    int width = 0;     // columns; 0 takes what the other cells leave
    Align align = Align::Left;
};

struct Element
{
    enum class Kind { Text, Row, Rule, Picture, Space };
    Kind kind = Kind::Text;
    QString name;        // report object name ("" for none)
    QString when;        // condition (see FORMATO.md); empty: always
    bool bold = false;
    bool big = false;    // double width and height: half the columns
    bool wrap = true;    // Text: break long lines at blanks
    QList<Cell> cells;   // Text: one cell; Row: one or more
    QChar ruleChar = u'-';
    int lines = 1;       // Space
    QString field;       // Picture: a data-set field holding the image bytes
    double sizeMm = 30;  // Picture: printed width (and height for a square code)
    Align align = Align::Center;
};

struct Band
{
    QString name;
    QString kind;    // title, header, detail, footer, child, summary: documentation only
    QString dataSet; // detail bands: the data set whose rows it repeats over
    QString when;
    QList<Element> elements;
};

struct ReportTemplate
{
    QString name;
    int columns = 48;        // characters per line at the normal size
    double paperMm = 80;     // paper width
    int dots = 576;          // printable dots per line of the receipt printer
    double marginMm[4] = {2, 2, 2, 2}; // top, bottom, left, right (PDF, preview, system printer)
    QString target = QStringLiteral("receipt"); // "receipt": printer port bytes; "printer": system printer
    QString qr;              // receipt printer: "native" QR command, "raster" image, "" the caller's choice
    QList<Band> bands;

    // Reads a template. Throws ReportError naming the line of a fault.
    static ReportTemplate fromText(const QString &xml);
    static ReportTemplate fromFile(const QString &fileName);
    // True when some band or element has that name (letter case ignored).
    bool hasObject(const QString &name) const;
};

} // namespace corvane::report
