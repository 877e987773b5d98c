// A store class outside a store folder.
#include <QSqlQuery>
