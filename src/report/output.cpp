/*
 * Lays out prepared receipt pages and paints them on any QPainter device, feeding three outputs:
 * an image (renderPage), a PDF file (exportPdf) and a system printer (printSystem). metricsOf
 * derives one character width from the printable width divided by the columns, and font size, line
 * heights and page height all follow from it, so each page is exactly as tall as its lines and
 * pictures. exportPdf writes to a temporary file; rewritePdfInfo then patches the document's Info
 * dictionary and shifts the cross-reference offsets before the temporary replaces the target.
 */
#include "report/output.h"
#include "core/relogio.h"

#include "report/reporterror.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

namespace corvane::report {

namespace {

const QString kFontFamily = QStringLiteral("DejaVu Sans Mono");
// Ratio of a character's advance to the em of the monospaced face; it turns the column width into
// a font size.
constexpr double kAdvancePerEm = 0.602; // advance of the monospaced face, in em
constexpr double kLineFactor = 1.22;    // line height, in em
constexpr double kPictureGapMm = 3;

struct Metrics
{
    double charMm;
    double emMm;
    double lineMm;
};

Metrics metricsOf(const PreparedReport &report, const PreparedPage &page)
{
    // Margin indices 0 and 1 are added to the page height, so they are top and bottom; 2 and 3
    // come off the paper width as left and right.
    const double printable = report.paperMm - page.marginMm[2] - page.marginMm[3];
    Metrics m;
    m.charMm = printable / report.columns;
    m.emMm = m.charMm / kAdvancePerEm;
    m.lineMm = m.emMm * kLineFactor;
    return m;
}

double lineHeightMm(const PreparedLine &line, const Metrics &m)
{
    switch (line.kind) {
    case PreparedLine::Kind::Picture: {
        const QImage &img = line.picture.image;
        // A picture keeps its aspect at the printed width, plus a gap above and below: a square
        // image 40 mm wide takes 40 + 6 = 46 mm.
        return line.sizeMm * img.height() / qMax(1, img.width()) + 2 * kPictureGapMm;
    }
    default:
        // Space lines fall here too, taking one normal line height.
        return line.big ? 2 * m.lineMm : m.lineMm;
    }
}

QString pdfTextString(const QString &text)
{
    // UTF-16BE with its byte-order mark, as a hexadecimal string.
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    // Example: "Aé" becomes <FEFF004100E9>.
    return u'<' + QString::fromLatin1(bytes.toHex().toUpper()) + u'>';
}

} // namespace

double pageHeightMm(const PreparedReport &report, const PreparedPage &page)
{
    const Metrics m = metricsOf(report, page);
    // The sum uses the same lineHeightMm as paintPage, so the page size always matches what is
    // painted on it.
    double h = page.marginMm[0] + page.marginMm[1];
    for (const PreparedLine &line : page.lines)
        h += lineHeightMm(line, m);
    return h;
}

void paintPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page,
               double unitsPerMm)
{
    const Metrics m = metricsOf(report, page);
    const double left = page.marginMm[2] * unitsPerMm;
    const double printableMm = report.paperMm - page.marginMm[2] - page.marginMm[3];
    double y = page.marginMm[0] * unitsPerMm;

    QFont normal(kFontFamily);
    normal.setStyleHint(QFont::Monospace);
    // The font's pixel size is the em in device units, never below 1.
    normal.setPixelSize(qMax(1, qRound(m.emMm * unitsPerMm)));
    QFont big = normal;
    big.setPixelSize(qMax(1, qRound(2 * m.emMm * unitsPerMm)));

    painter.setPen(Qt::black);
    for (const PreparedLine &line : page.lines) {
        const double h = lineHeightMm(line, m) * unitsPerMm;
        switch (line.kind) {
        case PreparedLine::Kind::Space:
            break;
        case PreparedLine::Kind::Text:
        case PreparedLine::Kind::Rule: {
            QFont f = line.big ? big : normal;
            f.setBold(line.bold);
            painter.setFont(f);
            const QFontMetricsF fm(f, painter.device());
            // Every character is stretched horizontally to exactly one column (two for big lines),
            // measured on the advance of "0", so columns line up even when the installed face's
            // advance differs from the 0.602 assumed above.
            const double wanted = (line.big ? 2 : 1) * m.charMm * unitsPerMm;
            const double advance = fm.horizontalAdvance(QStringLiteral("0"));
            painter.save();
            // The text's height is centred in its line slot and the origin set on the baseline,
            // since drawText draws from the baseline.
            painter.translate(left, y + (h - fm.height()) / 2 + fm.ascent());
            if (advance > 0)
                painter.scale(wanted / advance, 1.0);
            painter.drawText(QPointF(0, 0), line.text);
            painter.restore();
            break;
        }
        case PreparedLine::Kind::Picture: {
            const QImage &img = line.picture.image;
            const double w = line.sizeMm * unitsPerMm;
            const double ph = w * img.height() / qMax(1, img.width());
            double x = left;
            // Alignment is within the printable width; Left keeps the picture at the left margin.
            if (line.align == Align::Center)
                x = left + (printableMm * unitsPerMm - w) / 2;
            else if (line.align == Align::Right)
                x = left + printableMm * unitsPerMm - w;
            const double top = y + kPictureGapMm * unitsPerMm;
            if (line.picture.modules) {
                // One square per run of dark modules: sharp at any scale.
                const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
                // Module size in device units is the printed width over the module count; each run
                // of dark modules in a row is drawn as one rectangle, so no hairline shows between
                // neighbours.
                const double mod = w / g.width();
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                for (int r = 0; r < g.height(); ++r) {
                    const uchar *s = g.constScanLine(r);
                    for (int c = 0; c < g.width();) {
                        // A grey of 128 or more is a light module, the same threshold appendRaster
                        // uses.
                        if (s[c] >= 128) {
                            ++c;
                            continue;
                        }
                        int end = c;
                        while (end < g.width() && s[end] < 128)
                            ++end;
                        painter.drawRect(QRectF(x + c * mod, top + r * mod, (end - c) * mod, mod));
                        c = end;
                    }
                }
                painter.restore();
            } else {
                painter.drawImage(QRectF(x, top, w, ph), img);
            }
            break;
        }
        }
        // y advances by the slot height for every kind, blank lines included.
        y += h;
    }
}

QImage renderPage(const PreparedReport &report, int page, double pixelsPerMm)
{
    // A page number outside the report gives a null image.
    if (page < 0 || page >= report.pages.size())
        return QImage();
    const PreparedPage &p = report.pages.at(page);
    // Both sides are rounded up, so a partial pixel at the page's edge is kept.
    QImage image(qCeil(report.paperMm * pixelsPerMm), qCeil(pageHeightMm(report, p) * pixelsPerMm),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, report, p, pixelsPerMm);
    return image;
}

bool rewritePdfInfo(QByteArray &pdf, const PdfInfo &info, const QString &creationDate)
{
    // The last trailer names the Info object by number, as in "/Info 7 0 R".
    static const QRegularExpression infoRef(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (trailer < 0)
        return false;
    const auto match = infoRef.match(QString::fromLatin1(pdf.mid(trailer)));
    if (!match.hasMatch())
        return false;
    // The leading newline keeps a search for "7 0 obj" from matching inside "17 0 obj".
    const QByteArray objHead = "\n" + match.captured(1).toLatin1() + " 0 obj";
    const qsizetype obj = pdf.indexOf(objHead);
    if (obj < 0)
        return false;
    const qsizetype open = pdf.indexOf("<<", obj);
    const qsizetype close = pdf.indexOf(">>", open);
    const qsizetype endobj = pdf.indexOf("endobj", obj);
    // The dictionary must close before the object's endobj, otherwise the PDF is left unpatched
    // and false is returned.
    if (open < 0 || close < 0 || close > endobj)
        return false;

    // The author is written as Author, Creator and Producer alike (%2 three times); the date goes
    // as a literal string, the rest as hex strings.
    QString dict = QStringLiteral("\n/Title %1\n/Author %2\n/Subject %3\n/Keywords %4\n/Creator %2\n"
                                  "/Producer %2\n/CreationDate (%5)\n")
                       .arg(pdfTextString(info.title), pdfTextString(info.author),
                            pdfTextString(info.subject), pdfTextString(info.keywords), creationDate);
    // Every character of dict is ASCII (keys, hex digits, the date), so toLatin1 keeps it byte for
    // byte.
    const QByteArray replacement = dict.toLatin1();
    // Only the bytes between << and >> are replaced; delta is the new length minus the old, e.g.
    // 100 bytes replaced by 160 gives 60.
    const qsizetype oldLength = close - (open + 2);
    const qsizetype delta = replacement.size() - oldLength;
    const qsizetype changeAt = open + 2;

    // Move the offsets of the cross-reference table that follow the change.
    const qsizetype xref = pdf.lastIndexOf("\nxref");
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // The cross-reference table must lie after the change, since only the entries read from it are
    // shifted.
    if (xref < 0 || startxref < 0 || xref < changeAt)
        return false;
    QByteArray table = pdf.mid(xref, startxref - xref);
    static const QRegularExpression entry(QStringLiteral("(\\d{10}) (\\d{5}) n"));
    QString t = QString::fromLatin1(table);
    QString moved;
    qsizetype last = 0;
    auto it = entry.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        qlonglong offset = m.captured(1).toLongLong();
        // Only objects starting after the change move; those before the Info dictionary keep their
        // offsets.
        if (offset > changeAt)
            offset += delta;
        moved += t.mid(last, m.capturedStart() - last);
        // Entries keep their ten-digit zero-padded form, so every entry keeps its fixed length:
        // 0000012345 plus 60 becomes 0000012405.
        moved += QStringLiteral("%1 %2 n").arg(offset, 10, 10, QChar(u'0')).arg(m.captured(2));
        last = m.capturedEnd();
    }
    moved += t.mid(last);
    QByteArray tail = pdf.mid(startxref);
    static const QRegularExpression startRe(QStringLiteral("startxref\\s+(\\d+)"));
    const auto sm = startRe.match(QString::fromLatin1(tail));
    if (!sm.hasMatch())
        return false;
    // The table itself follows the change, so its start always moves by delta.
    const qlonglong newStart = sm.captured(1).toLongLong() + delta;
    tail = "startxref\n" + QByteArray::number(newStart) + tail.mid(sm.capturedEnd());

    QByteArray out = pdf.left(changeAt);
    out += replacement;
    // Everything from ">>" up to the table is kept unchanged.
    out += pdf.mid(close, xref - close);
    out += moved.toLatin1();
    out += tail;
    pdf = out;
    return true;
}

void exportPdf(const PreparedReport &report, const QString &fileName, const PdfInfo &info)
{
    if (report.pages.isEmpty())
        throw ReportError(QStringLiteral("Relatório sem páginas: nada a exportar."));
    QByteArray bytes;
    // Writing goes to a temporary file beside the target, so fileName is replaced only once the
    // PDF is complete.
    const QString tmpName = fileName + QStringLiteral(".parcial");
    {
        QPdfWriter writer(tmpName);
        // 1200 units per inch, so unitsPerMm below is 1200 / 25.4 ≈ 47.24.
        writer.setResolution(1200);
        writer.setTitle(info.title);
        writer.setCreator(info.author);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const PreparedPage &first = report.pages.first();
        // Each page is sized to its own content height; for later pages the size is set before
        // newPage so the new page takes it.
        writer.setPageSize(QPageSize(QSizeF(report.paperMm, pageHeightMm(report, first)),
                                     QPageSize::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("Não foi possível gravar o PDF \"%1\".").arg(fileName));
        const double unitsPerMm = writer.resolution() / 25.4;
        for (int i = 0; i < report.pages.size(); ++i) {
            const PreparedPage &page = report.pages.at(i);
            if (i > 0) {
                writer.setPageSize(QPageSize(QSizeF(report.paperMm, pageHeightMm(report, page)),
                                             QPageSize::Millimeter));
                writer.newPage();
            }
            paintPage(painter, report, page, unitsPerMm);
        }
        painter.end();
    }
    QFile tmp(tmpName);
    if (!tmp.open(QIODevice::ReadOnly)) {
        QFile::remove(tmpName);
        throw ReportError(QStringLiteral("Não foi possível gravar o PDF \"%1\".").arg(fileName));
    }
    bytes = tmp.readAll();
    tmp.close();
    // When the patch does not apply, the bytes stay as QPdfWriter wrote them, with the title and
    // creator set above.
    rewritePdfInfo(bytes, info,
                   QStringLiteral("D:") + core::agora().toString(QStringLiteral("yyyyMMddhhmmss")));
    QFile out(tmpName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        QFile::remove(tmpName);
        throw ReportError(QStringLiteral("Não foi possível gravar o PDF \"%1\": %2")
                              .arg(fileName, out.errorString()));
    }
    out.close();
    // The target is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(fileName);
    if (!QFile::rename(tmpName, fileName)) {
        QFile::remove(tmpName);
        throw ReportError(QStringLiteral("Não foi possível gravar o PDF \"%1\".").arg(fileName));
    }
}

void printSystem(const PreparedReport &report, const QString &printerName, int copies,
                 const QString &documentName)
{
    // An empty report prints nothing and raises no error, unlike exportPdf, which throws.
    if (report.pages.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // With no name given, the printer QPrinter starts with is used.
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    if (!printer.isValid())
        throw ReportError(QStringLiteral("Impressora \"%1\" não encontrada.").arg(printerName));
    printer.setDocName(documentName);
    printer.setCopyCount(qMax(1, copies));
    // Full-page mode puts the painter's origin at the paper's corner; the template's margins are
    // applied by paintPage.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(report.paperMm, pageHeightMm(report, report.pages.first())),
                                  QPageSize::Millimeter));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível imprimir em \"%1\".").arg(printer.printerName()));
    // Device units per millimetre come from the printer's resolution in high-resolution mode.
    const double unitsPerMm = printer.resolution() / 25.4;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            printer.setPageSize(QPageSize(QSizeF(report.paperMm, pageHeightMm(report, report.pages.at(i))),
                                          QPageSize::Millimeter));
            printer.newPage();
        }
        paintPage(painter, report, report.pages.at(i), unitsPerMm);
    }
    // end() reports whether the job could be finished and sent; false becomes a ReportError.
    if (!painter.end())
        throw ReportError(QStringLiteral("A impressão em \"%1\" falhou.").arg(printer.printerName()));
}

} // namespace corvane::report
