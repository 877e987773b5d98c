/*
 * Reads a customer's agreement limit and the total of the customer's open instalments.
 */
#include "sale/store/conveniostore.h"

#include "sale/store/sqlvenda.h"

#include <QSqlError>

namespace corvane::sale {

std::optional<double> ConvenioStore::limite(int codCliente)
{
    const QList<QSqlRecord> linhas =
        sql::leLinhas(m_db, QStringLiteral("select LIMITE from CLIENTE where CODIGO = ?"), {codCliente}, 1);
    if (linhas.isEmpty())
        return std::nullopt;
    return linhas.first().value(0).toDouble();
}

double ConvenioStore::emAberto(int codCliente)
{
    // Opens the connection when it is closed; a failed open throws ErroBanco.
    if (!m_db.isOpen() && !m_db.open())
        throw sql::ErroBanco(m_db.lastError().text());
    const QVariantList linha = sql::leLinha(
        m_db, QStringLiteral("select sum(VALOR_ATUAL) from C000049 where CODCLIENTE = ? and SITUACAO = 1"),
        {QString::number(codCliente).rightJustified(6, QLatin1Char('0'))}, 1);
    return linha.value(0).toDouble();
}

} // namespace corvane::sale
