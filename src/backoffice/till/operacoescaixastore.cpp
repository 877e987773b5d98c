/*
 * Runs the till's writes and one read against the local database. Each function checks first that
 * the connection is open, then works inside a db::Transaction of its own and commits only after
 * every statement has run. A closed connection throws its own DatabaseError before any transaction
 * starts. An error thrown by executa leaves the function before commit.
 */
#include "backoffice/till/operacoescaixastore.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlQuery>

namespace corvane::backoffice {

namespace {

using db::sql::executa;

void exigeConexao(QSqlDatabase db)
{
    if (!db.isOpen())
        throw db::DatabaseError(QStringLiteral("Banco de dados local não conectado."));
}

} // namespace

void gravaNaoFiscal(QSqlDatabase db, const RegistroNaoFiscal &r, const std::optional<FormaSuprimento> &forma)
{
    exigeConexao(db);
    db::Transaction t(db);
    t.requireActive();
    executa(db,
            QStringLiteral("EXECUTE PROCEDURE ST_NAO_FISCAL(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.codigo, r.ecf, r.data.isValid() ? QVariant(r.data) : QVariant(QMetaType::fromType<QDate>()),
             r.indice, r.descricao, r.valor, r.coo, r.gnf, r.grg, r.cdc, r.denominacao, r.hora,
             r.codVendedor, r.codCaixa, r.codOperador});
    // The payment row is written inside the same transaction as the record, so both are committed
    // together by the one commit.
    if (forma) {
        executa(db, QStringLiteral("EXECUTE PROCEDURE ST_CUPOM_FORMA_INSERT(?, ?, ?, ?, ?, ?, ?, ?)"),
                {forma->codigo, forma->codCupom, forma->forma, forma->valor, 1, QStringLiteral("SUPRIMENTO"),
                 QVariant(QMetaType::fromType<int>()),
                 forma->formaTipo >= 0 ? QVariant(forma->formaTipo) : QVariant(QMetaType::fromType<int>())});
    }
    t.commit();
}

void gravaAberturaCaixa(QSqlDatabase db, const QDate &data, const QString &cooInicial)
{
    exigeConexao(db);
    db::Transaction t(db);
    t.requireActive();
    executa(db,
            QStringLiteral("UPDATE CONFIG SET CAIXA_DATA_MOVTO = ?, CAIXA_SITUACAO = 'ABERTO', "
                           "CAIXA_COO_INICIAL = ? WHERE PARNOM IS NULL"),
            {data.isValid() ? QVariant(data) : QVariant(QMetaType::fromType<QDate>()), cooInicial});
    t.commit();
}

int leHab2VSangria(QSqlDatabase db, int codCaixa)
{
    exigeConexao(db);
    db::Transaction t(db);
    t.requireActive();
    int valor = 0;
    {
        QSqlQuery q = executa(db, QStringLiteral("SELECT HAB_2V_SANGRIA FROM PARAMETROS WHERE COD_CAIXA = ?"),
                              {codCaixa});
        // With no row the result stays 0; a NULL column also reads 0 through toInt.
        if (q.next())
            valor = q.value(0).toInt();
        q.finish();
    }
    t.commit();
    return valor;
}

} // namespace corvane::backoffice
