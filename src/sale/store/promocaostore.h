// The promotions in force, as the promotion engine (sale/core/promocoes.h) reads them: one
// short read transaction; a failure throws db::DatabaseError.
#pragma once

#include "sale/core/promocoes.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>

namespace corvane::sale {

// PROMOCAO rows active (ATIVO 1) whose period holds `momento`.
QList<Promocao> promocoesAtivas(QSqlDatabase db, const QDateTime &momento);

} // namespace corvane::sale
