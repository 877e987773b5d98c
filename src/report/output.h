// Drawing a prepared report: on any painter (PDF writer, system printer, preview image).
//
// A page is the paper's width by the height its lines need (a receipt is one long page). Text
// is set in a monospaced face sized so that the template's columns fill the printable width;
// a module picture (QR code) is drawn as vector squares, so it scans at any zoom.
#pragma once

#include "report/report.h"

#include <QImage>
#include <QString>

class QPainter;

namespace corvane::report {

struct PdfInfo
{
    QString title;
    QString author;   // also written as creator and producer
    QString subject;
    QString keywords;
};

// Height of a page in millimetres, margins included.
double pageHeightMm(const PreparedReport &report, const PreparedPage &page);

// Draws one page; the painter's units are `unitsPerMm` device units per millimetre, its origin
// the page's top-left corner.
void paintPage(QPainter &painter, const PreparedReport &report, const PreparedPage &page,
               double unitsPerMm);

// The page as an image at `pixelsPerMm`.
QImage renderPage(const PreparedReport &report, int page, double pixelsPerMm);

// Writes every page to a PDF file with the document information given. Throws ReportError when
// the file cannot be written.
void exportPdf(const PreparedReport &report, const QString &fileName, const PdfInfo &info);

// Prints on a system (CUPS) printer; an empty name means the default printer. Throws
// ReportError when there is no such printer or the job fails.
void printSystem(const PreparedReport &report, const QString &printerName, int copies,
                 const QString &documentName);

// Rewrites the PDF's document information dictionary with the entries given (the cross-reference
// table is moved to match). Answers false, leaving the bytes unchanged, when the file is not the
// plain kind it knows.
bool rewritePdfInfo(QByteArray &pdf, const PdfInfo &info, const QString &creationDate);

} // namespace corvane::report
