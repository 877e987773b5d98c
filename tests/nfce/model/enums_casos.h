#pragma once

// A table-driven check shared by the converter tests: each converter pair is described by the rows
// the system documents for it (in row order), and one routine checks every row both ways, letter
// case, round trips, a batch of near-miss codes that must stay unknown, and unlisted values.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace enums_casos {

template <typename E>
struct Linha
{
    E value;
    QString code;
};

template <typename E>
struct Conversor
{
    const char *nome;
    QString (*toStr)(E);             // nullptr for a table read in one direction only
    E (*strTo)(bool &, const QString &);
    std::vector<Linha<E>> linhas;    // one row per identifier, in the table's row order
    bool ordemOrdinal = true;        // rows follow the identifiers' ordinal order
    QStringList desconhecidos = {};  // further texts that must read as unknown
};

template <typename E>
bool conhecido(const Conversor<E> &c, const QString &text)
{
    for (const Linha<E> &linha : c.linhas) {
        if (linha.code.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

template <typename E>
void verificaConversor(const Conversor<E> &c)
{
    SCOPED_TRACE(c.nome);
    ASSERT_FALSE(c.linhas.empty());
    const E primeiro = c.linhas.front().value;

    for (std::size_t i = 0; i < c.linhas.size(); ++i) {
        const Linha<E> &linha = c.linhas[i];
        SCOPED_TRACE("code \"" + linha.code.toStdString() + "\"");
        if (c.ordemOrdinal) {
            EXPECT_EQ(int(linha.value), int(i)) << "identifier out of ordinal order";
        }
        if (c.toStr) {
            EXPECT_EQ(c.toStr(linha.value), linha.code);
        }
        for (const QString &variante : {linha.code, linha.code.toLower(), linha.code.toUpper()}) {
            bool ok = false;
            EXPECT_EQ(c.strTo(ok, variante), linha.value) << variante.toStdString();
            EXPECT_TRUE(ok) << variante.toStdString();
        }
        bool ok = false;
        if (c.toStr) {
            EXPECT_EQ(c.toStr(c.strTo(ok, linha.code)), linha.code) << "round trip";
        }
    }

    // Codes are compared whole: no trimming, no numeric reading, no prefix match.
    QStringList desconhecidos = c.desconhecidos;
    desconhecidos << QStringLiteral("?") << QString() << QStringLiteral("-1");
    for (const Linha<E> &linha : c.linhas) {
        desconhecidos << QLatin1Char(' ') + linha.code << linha.code + QLatin1Char(' ')
                      << QLatin1Char('0') + linha.code << linha.code + QLatin1Char('x');
        if (linha.code.size() > 1)
            desconhecidos << linha.code.left(linha.code.size() - 1);
    }
    for (const QString &text : desconhecidos) {
        if (conhecido(c, text))
            continue;
        bool ok = true;
        EXPECT_EQ(c.strTo(ok, text), primeiro) << "unknown \"" << text.toStdString() << "\"";
        EXPECT_FALSE(ok) << "unknown \"" << text.toStdString() << "\"";
    }

    // A value that no row lists (an identifier past the last one, a negative number) writes "".
    if (!c.toStr)
        return;
    EXPECT_EQ(c.toStr(static_cast<E>(int(c.linhas.size()))), QString());
    EXPECT_EQ(c.toStr(static_cast<E>(-1)), QString());
}

// Two-digit text of a number ("01", "49").
inline QString doisDigitos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace enums_casos
