// The statements every document store of the shop's server shares: a bound statement, a read
// in a short transaction of its own, the conditioned update that claims a document for one
// till, the server's DAV numbers and the item row of a document. Every failure throws
// db::DatabaseError with the driver's text.
#pragma once

#include "backoffice/documents/documentosstore.h"
#include "platform/database/sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

namespace corvane::backoffice::documents::sql {

// Opens `db` when it is closed.
void abre(QSqlDatabase &db);
using db::sql::executa;
using db::sql::prepara;
// Every row of `sql`, read in a short transaction of its own.
void le(QSqlDatabase db, const QString &sql, const QVariantList &valores,
        const std::function<void(const QSqlQuery &)> &linha);
// One conditioned update in a transaction of its own; the rows it changed. A concurrent
// update of the row (another till's claim not yet settled) is waited out, a bounded number of
// times, and the update tried again: once settled it changes nothing and counts as lost.
int atualizaCondicionado(QSqlDatabase db, const QString &sql, const QVariantList &valores);
// The claim: Ganha when `sql` changed exactly one row.
Reivindicacao reivindica(QSqlDatabase db, const QString &sql, const QVariantList &valores);
// Whether the driver's error is a lock conflict with another transaction.
bool conflito(const QSqlError &erro);

// A new DAV number from SPCODIGO_DAV inside the caller's transaction: "9000" + the code
// zero-filled to 6 digits.
QString novoNumeroDav(QSqlDatabase db);

// Gives document `codigo` a new DAV number unless it has one: `atualiza` (bound to the number
// and the code) writes it only where there is none, so two tills numbering it at once number
// it once; `consulta` (bound to the code) reads the number it has. Answers the document's number
// and whether it was made here.
QString numeraDav(QSqlDatabase db, const QString &atualiza, const QString &consulta, const QString &codigo,
                  bool *novo);

// The item of a row whose first nine columns are: product code, name, unit, CST, rate,
// barcode, quantity, unit price, total.
ItemDocumento itemDaLinha(const QSqlQuery &q);

} // namespace corvane::backoffice::documents::sql
