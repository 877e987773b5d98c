// A store of the top floor.
#include <QSqlQuery>
