// The sale's statements through the program's one statement helper (platform/database/sql.h),
// and the sale's filters shared by its stores.
#pragma once

#include "platform/database/erro.h"
#include "platform/database/sql.h"

#include <QString>

namespace corvane::sale::sql {

// The program's one database error (platform/database/erro.h).
using ErroBanco = db::DatabaseError;

using db::sql::executa;
using db::sql::leLinha;
using db::sql::leLinhas;

// The one rule for a product the sale may sell and the searches may list: SITUACAO 1 marks an
// inactive product, and a product whose situation was never set (NULL) is not offered either.
inline const QString FiltroProdutoAtivo = QStringLiteral(" AND SITUACAO IS NOT NULL AND SITUACAO <> 1");

} // namespace corvane::sale::sql
