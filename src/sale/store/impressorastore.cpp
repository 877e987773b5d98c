/*
 * Reads what the receipt printer needs from the local database. Both public reads go through
 * leLinha, which checks that the connection is open and wraps any sql::ErroBanco in the
 * local-database message. Null columns become empty text.
 */
#include "sale/store/impressorastore.h"

#include "platform/database/conexaolocal.h"
#include "sale/store/sqlvenda.h"

namespace corvane::sale {

namespace {

// A null column reads as an empty QString, so a missing value never shows up as stray text on the
// receipt.
QString texto(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ImpressoraStore::ImpressoraStore(QSqlDatabase db)
    : m_db(db.isValid() ? db : QSqlDatabase::database(QString::fromLatin1(db::NomeConexaoLocal), false))
{
}

QVariantList ImpressoraStore::leLinha(const QString &sql, const QVariantList &valores, int colunas)
{
    if (!m_db.isOpen())
        throw sql::ErroBanco(QStringLiteral("Banco de dados local não conectado."));
    try {
        return sql::leLinha(m_db, sql, valores, colunas);
    } catch (const sql::ErroBanco &e) {
        throw sql::ErroBanco(QStringLiteral("Erro ao ler o banco de dados local: %1").arg(e.message()));
    }
}

devices::EmitenteImpressao ImpressoraStore::emitente()
{
    const QVariantList e = leLinha(
        QStringLiteral("SELECT FANTASIA, ENDERECO, CIDADE, CEP, TELEFONE FROM EMITENTE WHERE COD_EMP = ?"), {1}, 5);
    return {texto(e[0]), texto(e[1]), texto(e[2]), texto(e[3]), texto(e[4])};
}

QString ImpressoraStore::modeloImpressora(int codCaixa)
{
    // value(0) on the returned list gives an empty string when the column is null.
    return texto(
        leLinha(QStringLiteral("SELECT IMPRESSORA_MODELO FROM PARAMETROS WHERE COD_CAIXA = ?"), {codCaixa}, 1).value(0));
}

} // namespace corvane::sale
