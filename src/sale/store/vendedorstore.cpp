/*
 * Searches the VENDEDORES table by name prefix and, only when no name matches a text of 1 to 6
 * digits, by that number as a zero-padded code; le runs each query and LocalizarVendedor picks
 * which.
 */
#include "sale/store/vendedorstore.h"

#include "platform/database/consultas.h"
#include "sale/store/sqlvenda.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <limits>

namespace corvane::sale {

namespace {

// Runs one SELECT whose WHERE is the caller's fragment with a single bound value; ordering by name
// and then code keeps equal names in a stable order.
QList<LinhaVendedor> le(QSqlDatabase db, const QString &onde, const QVariant &valor)
{
    QList<LinhaVendedor> linhas;
    for (const QSqlRecord &r :
         sql::leLinhas(db, QStringLiteral("SELECT CODIGO, NOME FROM VENDEDORES WHERE ") + onde
                               + QStringLiteral(" ORDER BY NOME, CODIGO"),
                       {valor}, std::numeric_limits<int>::max()))
        linhas.append({db::texto(r.value(0)), db::texto(r.value(1))});
    return linhas;
}

} // namespace

QList<LinhaVendedor> VendedorStore::LocalizarVendedor(const QString &texto) const
{
    if (texto.isEmpty())
        return {};
    QString padrao = texto.toUpper();
    // The backslash is doubled first, so the escapes added for % and _ are not doubled again:
    // "A_1%" becomes "A\_1\%", then gets the trailing % that makes it a prefix match.
    padrao.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    padrao.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    padrao.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    QList<LinhaVendedor> linhas =
        le(m_db, QStringLiteral("UPPER(COALESCE(NOME, '')) LIKE ? ESCAPE '\\'"), padrao + QLatin1Char('%'));
    static const QRegularExpression inteiro(QStringLiteral("^[0-9]{1,6}$"));
    // A code lookup happens only when no name matched: "42" and "000042" both become "000042".
    if (linhas.isEmpty() && inteiro.match(texto).hasMatch())
        linhas = le(m_db, QStringLiteral("CODIGO = ?"), QString::number(texto.toInt()).rightJustified(6, QLatin1Char('0')));
    return linhas;
}

} // namespace corvane::sale
