#pragma once

// The one mechanism behind every code converter of the note model.
//
// A code table is a constant list of rows, each a code text and the value it stands for, in a fixed
// order. The row order matters: a value may sit in two rows (two codes for one value), a code may sit
// in two rows (one code for two values), and then the LAST matching row wins in both directions. An
// unknown code gives the value of the FIRST row with ok false; an unlisted value gives the empty text.
// Nothing here raises and nothing keeps state, so any thread may convert.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace corvane::nfce {

template <typename E>
struct EnumRow
{
    std::u16string_view code; // the text written in the XML (or a printed description)
    E value;
};

// A view over a constant row array; built at compile time from the array, so N is never written.
template <typename E>
class EnumTable
{
public:
    template <std::size_t N>
    constexpr EnumTable(const EnumRow<E> (&rows)[N]) : m_rows(rows) {}
    // A row array computed at compile time.
    template <std::size_t N>
    constexpr EnumTable(const std::array<EnumRow<E>, N> &rows) : m_rows(rows) {}

    constexpr std::span<const EnumRow<E>> rows() const { return m_rows; }

private:
    std::span<const EnumRow<E>> m_rows;
};

inline QStringView toView(std::u16string_view text)
{
    return QStringView(text.data(), qsizetype(text.size()));
}

// Whether a code equals a text without regard to letter case. Case folding keeps the length, so
// texts of other lengths differ at once; ASCII letters are folded here, anything else by Qt.
inline bool mesmoCodigo(std::u16string_view code, QStringView text)
{
    if (qsizetype(code.size()) != text.size())
        return false;
    const char16_t *t = text.utf16();
    for (std::size_t i = 0; i < code.size(); ++i) {
        char16_t a = code[i], b = t[i];
        if (a == b)
            continue;
        if (a >= 128 || b >= 128)
            return toView(code).compare(text, Qt::CaseInsensitive) == 0;
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

// Text to value. The text is compared whole and without regard to letter case, never trimmed nor
// read as a number ("01" is not "1"). ok tells whether some row matched.
template <typename E>
E StrToEnumerado(bool &ok, QStringView text, EnumTable<E> table)
{
    const auto rows = table.rows();
    // The last matching row wins: the rows are searched from the end.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (mesmoCodigo(row->code, text)) {
            ok = true;
            return row->value;
        }
    }
    ok = false;
    return rows.empty() ? E{} : rows.front().value;
}

// A code of a table as a text over the table's own characters (the tables are constant and live
// as long as the program), so that converting copies nothing.
inline QString textoDoCodigo(std::u16string_view code)
{
    return code.data() ? QString::fromRawData(reinterpret_cast<const QChar *>(code.data()), qsizetype(code.size()))
                       : QString();
}

// Value to text: the code of the last row listing the value, or the empty text.
template <typename E>
QString EnumeradoToStr(E value, EnumTable<E> table)
{
    std::u16string_view result;
    for (const EnumRow<E> &row : table.rows()) {
        if (row.value == value)
            result = row.code;
    }
    return textoDoCodigo(result);
}

// The code at the value's ordinal position, for lists with one code per identifier in ordinal
// order; a value outside the list gives the empty text.
template <typename E, std::size_t N>
QString EnumeradoToStrPorPosicao(E value, const std::u16string_view (&codes)[N])
{
    const auto index = static_cast<std::ptrdiff_t>(value);
    if (index < 0 || index >= std::ptrdiff_t(N))
        return QString();
    return textoDoCodigo(codes[index]);
}

// The entry at the value's ordinal position of a per-identifier list, or the fallback outside it.
template <typename E, typename T, std::size_t N>
constexpr T PorPosicao(E value, const T (&list)[N], T fallback)
{
    const auto index = static_cast<std::ptrdiff_t>(value);
    return (index < 0 || index >= std::ptrdiff_t(N)) ? fallback : list[index];
}

} // namespace corvane::nfce

// Defines the pair <Stem>ToStr / StrTo<Stem> over one table; used by the converter units only.
#define CORVANE_ENUM_CONVERTERS(Type, Stem, table)                                                 \
    QString Stem##ToStr(Type value) { return corvane::nfce::EnumeradoToStr<Type>(value, table); } \
    Type StrTo##Stem(bool &ok, const QString &text)                                                 \
    {                                                                                              \
        return corvane::nfce::StrToEnumerado<Type>(ok, text, table);                               \
    }
