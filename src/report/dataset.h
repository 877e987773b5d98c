// DataSet: a named in-memory table that a report template binds to.
//
// Fields are typed (text with a nominal size, float, integer, date-time, binary, picture) and
// every row starts with all fields null; a template prints a null as nothing. Texts are kept
// whole even when longer than their nominal size, so a legal text is never cut by the table.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

namespace corvane::report {

enum class FieldType { Text, Float, Integer, DateTime, Blob, Picture };

struct Field
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // nominal size of a text field, in characters
};

class DataSet
{
public:
    explicit DataSet(QString name = QString()) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }

    // Replaces the field list; the rows go with it.
    void defineFields(const QList<Field> &fields);
    void addField(const QString &name, FieldType type, int size = 0);
    const QList<Field> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // -1 when absent (names ignore letter case)
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    // Removes every row; the fields stay.
    void clear() { m_rows.clear(); }
    // Appends a row of nulls; it becomes the row that set() writes.
    void append();
    int rowCount() const { return int(m_rows.size()); }

    // Writes a field of the last appended row. Unknown fields and a set() before any append()
    // throw ReportError: a binding mistake must not pass silently.
    void set(const QString &field, const QVariant &value);
    // The value of a field in a row; null outside the table or for an unknown field.
    QVariant value(int row, const QString &field) const;
    QVariant value(const QString &field) const { return value(0, field); }

private:
    QString m_name;
    QList<Field> m_fields;
    QHash<QString, int> m_index; // lower-cased name -> column
    std::vector<QList<QVariant>> m_rows;
};

} // namespace corvane::report
