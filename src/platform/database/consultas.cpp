/*
 * Reads the first row of a statement inside a Transaction of its own and copies that row's values
 * into a QSqlRecord. Also turns a text column's value into a QString.
 */
#include "platform/database/consultas.h"

#include "platform/database/erro.h"
#include "platform/database/firebird.h"
#include "platform/database/sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace corvane::db {

QSqlRecord primeiraLinha(QSqlDatabase db, const QString &sql, const QVariantList &valores, bool &achou)
{
    Transaction transacao(db);
    transacao.requireActive();
    QSqlQuery query = db::sql::executa(db, sql, valores);
    achou = query.next();
    QSqlRecord linha = query.record();
    if (achou) {
        for (int i = 0; i < linha.count(); ++i)
            linha.setValue(i, query.value(i));
    }
    // The values were copied into the record above, so finishing the query and committing the
    // transaction leave the returned record intact.
    query.finish();
    transacao.commit();
    return linha;
}

QString texto(const QVariant &valor)
{
    if (valor.isNull())
        return QString();
    if (valor.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(valor.toByteArray());
    return valor.toString();
}

} // namespace corvane::db
