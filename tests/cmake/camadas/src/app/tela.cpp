// A main-window helper that runs its own statement.
#include <QSqlQueryModel>
