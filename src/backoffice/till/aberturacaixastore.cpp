/*
 * Reads and writes the till's opening. The shop settings row is the CONFIG row whose PARNOM is
 * NULL, and it holds the opening, closing and situation. Each operator's ADM.DATA_USUARIO is where
 * that operator's next closing starts.
 */
#include "backoffice/till/aberturacaixastore.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

namespace corvane::backoffice::till {

SituacaoCaixa AberturaCaixaStore::situacao()
{
    const QVariantList linha = sale::sql::leLinha(
        m_db,
        QStringLiteral("SELECT FIRST 1 ABERTURA, FECHAMENTO, CAIXA_SITUACAO FROM CONFIG "
                       "WHERE PARNOM IS NULL ORDER BY CODIGO"),
        {}, 3);
    SituacaoCaixa s;
    // A NULL opening becomes an invalid QDateTime, so callers test isValid() rather than compare
    // with a date.
    s.abertura = linha.at(0).isNull() ? QDateTime() : linha.at(0).toDateTime();
    // The closing stays a QVariant so that NULL can still be told apart from a date by fechadoEm.
    s.fechamento = linha.at(1);
    s.situacao = linha.at(2).toString();
    return s;
}

void AberturaCaixaStore::abre(const QDateTime &momento)
{
    // Both updates share one transaction. If either throws, commit is never reached and neither is
    // kept.
    db::Transaction transaction(m_db);
    transaction.requireActive();
    sale::sql::executa(m_db, QStringLiteral("UPDATE CONFIG SET ABERTURA = ? WHERE PARNOM IS NULL"), {momento});
    // There is no WHERE, so every operator's start moves to the opening.
    sale::sql::executa(m_db, QStringLiteral("UPDATE ADM SET DATA_USUARIO = ?"), {momento});
    transaction.commit();
}

QDateTime AberturaCaixaStore::dataUsuario(int codigo)
{
    // Only the first column of the row read is used. A NULL value gives an invalid QDateTime
    // below.
    const QVariant v = sale::sql::leLinha(m_db, QStringLiteral("SELECT DATA_USUARIO FROM ADM WHERE CODIGO = ?"), {codigo}, 1)[0];
    return v.isNull() ? QDateTime() : v.toDateTime();
}

} // namespace corvane::backoffice::till
