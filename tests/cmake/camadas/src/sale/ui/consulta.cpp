// A window that runs its own statement.
#include <QSqlQuery>
