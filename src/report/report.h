// Report: one template, the data sets enabled on it, its variables and the prepared result.
//
// prepare() walks the bands top to bottom and lays every visible element out in the template's
// columns: the result (PreparedReport) is what the outputs draw — receipt-printer bytes
// (escpos.h), PDF, system printer and preview (output.h, preview.h) — so all of them print the
// same lines. Before each named object is laid out the onBeforePrint hook runs with the object's
// name and, for a picture, the picture to fill; the hook may show or hide any object by name.
#pragma once

#include "report/dataset.h"
#include "report/template.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvane::report {

// A picture set at print time. A picture made of modules (a QR code: one pixel per module) is
// only ever scaled by whole modules, or drawn as squares, so it keeps scanning; `qrText` keeps
// the encoded text for printers that draw the code themselves.
struct Picture
{
    QImage image;
    QString qrText;
    bool modules = false;
    bool isNull() const { return image.isNull(); }
};

struct PreparedLine
{
    enum class Kind { Text, Rule, Picture, Space };
    Kind kind = Kind::Text;
    QString text;      // Text: exactly the line's width in characters
    bool bold = false;
    bool big = false;  // double width and height (the text holds columns / 2 characters)
    QChar ruleChar = u'-';
    Picture picture;
    double sizeMm = 0;
    Align align = Align::Center;
};

struct PreparedPage
{
    QList<PreparedLine> lines;
    double marginMm[4] = {2, 2, 2, 2}; // top, bottom, left, right
};

struct PreparedReport
{
    QString name;
    int columns = 48;
    double paperMm = 80;
    int dots = 576;
    QString target = QStringLiteral("receipt");
    QString qr; // the template's QR choice for the receipt printer ("" none)
    QList<PreparedPage> pages;
    bool isEmpty() const { return pages.isEmpty(); }
};

class Report
{
public:
    // Loading replaces the template and forgets the visibility set by earlier prints. A file
    // loaded again unchanged since this report last read it (the same file, its size and its
    // modification time to the nanosecond) keeps the template read then; a file changed or
    // replaced on disk is read again.
    void loadFromFile(const QString &fileName);
    void loadFromText(const QString &text);
    bool isLoaded() const { return m_loaded; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    // The report's file name (the document name of prints and exports).
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // The data sets the template may bind to (not owned).
    void clearDataSets() { m_dataSets.clear(); }
    void enableDataSet(DataSet *dataSet);
    DataSet *dataSet(const QString &name) const;
    const QList<DataSet *> &dataSets() const { return m_dataSets; }

    // Variables: a text, or an expression for a text in quotes ('S').
    void setVariable(const QString &name, const QString &value);
    void clearVariables() { m_variables.clear(); }
    std::optional<QString> variable(const QString &name) const;

    bool hasObject(const QString &name) const { return m_template.hasObject(name); }
    void setObjectVisible(const QString &name, bool visible);
    bool objectVisible(const QString &name) const;

    std::function<void(const QString &objectName, Picture *picture)> onBeforePrint;

    // Lays the template out with the current data. With `clearPrevious` false the new pages
    // follow the prepared ones. True when the template produced a page. Throws ReportError
    // when no template is loaded.
    bool prepare(bool clearPrevious = true);
    const PreparedReport &prepared() const { return m_prepared; }
    PreparedReport &prepared() { return m_prepared; }
    void clearPrepared() { m_prepared.pages.clear(); }

    // Expands the placeholders of a text for the given row of the detail data set (tests and
    // the template authors' checks).
    QString expand(const QString &text, const DataSet *detail = nullptr, int row = 0) const;
    // Whether a `when` condition holds.
    bool condition(const QString &when, const DataSet *detail = nullptr, int row = 0) const;

private:
    QVariant lookup(const QString &ref, const DataSet *detail, int row, bool *found) const;
    void layoutElement(const Element &e, const DataSet *detail, int row, PreparedPage &page);

    // What identifies a file's contents on disk without reading it.
    struct FileStamp
    {
        qint64 device = -1, inode = -1, size = -1, modifiedNs = -1, changedNs = -1;
        static FileStamp of(const QString &fileName);
        bool isValid() const { return inode >= 0; }
        bool operator==(const FileStamp &) const = default;
    };

    ReportTemplate m_template;
    bool m_loaded = false;
    QString m_fileName;
    QString m_templateFile;      // the file m_template was read from (empty: from a text)
    FileStamp m_templateStamp;   // and how that file stood when it was read
    QList<DataSet *> m_dataSets;
    QHash<QString, QString> m_variables;   // lower-cased name -> value
    QHash<QString, bool> m_visibility;     // lower-cased name -> visible
    PreparedReport m_prepared;
};

// Word-wraps a text into lines of at most `width` characters (line breaks in the text kept:
// "\r\n", "\n\r", "\n" or "\r", each one break). Its time is linear in the text's length
// whatever its shape: long words, short words or frequent line breaks.
QStringList wrapText(const QString &text, int width);
// Pads or cuts a text to exactly `width` characters.
QString fitText(const QString &text, int width, Align align);

} // namespace corvane::report
