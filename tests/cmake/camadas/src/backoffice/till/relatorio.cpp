// A report that writes its statement through the statement helper: no query class named.
#include "platform/database/sql.h"
// "SELECT in a comment" is prose, not a statement.
void fecha(QSqlDatabase db) { corvane::db::sql::executaEmTransacao(db, QStringLiteral("update CONFIG set X = 1"), {}); }
