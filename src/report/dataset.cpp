/*
 * Keeps a table's columns in a list plus an index of lower-cased names, and its rows as QVariant
 * lists sized to the columns; set() always writes the last row, value() reads any row.
 */
#include "report/dataset.h"

#include "report/reporterror.h"

namespace corvane::report {

void DataSet::defineFields(const QList<Field> &fields)
{
    m_fields.clear();
    m_index.clear();
    m_rows.clear();
    for (const Field &f : fields)
        addField(f.name, f.type, f.size);
}

void DataSet::addField(const QString &name, FieldType type, int size)
{
    const QString key = name.toLower();
    // The duplicate check ignores case, so "Total" after "TOTAL" throws.
    if (m_index.contains(key))
        throw ReportError(QStringLiteral("Campo \"%1\" repetido no conjunto de dados \"%2\".")
                              .arg(name, m_name));
    m_index.insert(key, int(m_fields.size()));
    m_fields.append(Field{name, type, size});
    // Rows already present grow by a null, so every row keeps one entry per field.
    for (QList<QVariant> &row : m_rows)
        row.append(QVariant());
}

int DataSet::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

void DataSet::append()
{
    // The new row has one null per current field; fields added later are appended to it by
    // addField.
    m_rows.emplace_back(QList<QVariant>(m_fields.size()));
}

void DataSet::set(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw ReportError(QStringLiteral("O conjunto de dados \"%1\" não tem o campo \"%2\".")
                              .arg(m_name, field));
    if (m_rows.empty())
        throw ReportError(QStringLiteral("O conjunto de dados \"%1\" não tem registro aberto.")
                              .arg(m_name));
    m_rows.back()[i] = value;
}

QVariant DataSet::value(int row, const QString &field) const
{
    const int i = fieldIndex(field);
    // Unlike set(), reading never throws: an unknown field or a row outside the table gives a
    // null, which a template prints as nothing.
    if (i < 0 || row < 0 || row >= rowCount())
        return QVariant();
    return m_rows[size_t(row)][i];
}

} // namespace corvane::report
