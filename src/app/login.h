// The operator login check over the local table ADM (CODIGO, user name INFO1, password INFO2,
// level INFO3; "4" is a supervisor), read through the terminal's store (armazemterminal.h).
//
// The password is compared by equality and the user text is a LIKE pattern ("%" and "_" are
// wildcards), first against the code, then against the upper-cased name. Every text is a
// bound parameter: an apostrophe or any SQL in a password is just characters of it.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace corvane::app {

// The user name that accepts the password of any supervisor.
inline constexpr const char *UsuarioEspecial = "MARVOLT";
// The login mode in which the accepted user becomes the current operator.
inline constexpr const char *ModoLoginOperador = "001";

// ValidaUsuario: true when the user and password match an ADM row.
// - `usuario` = "MARVOLT": true when some level-4 row has the password; nothing else changes.
// - otherwise by code (CODIGO LIKE usuario), then by name (UPPER(INFO1) LIKE usuario; the user
//   text is not upper-cased here), with INFO2 = senha. A row found with `modo` "001" makes
//   its user the current operator (CodUsuario, NomeUsuario).
// Works on the data module's local connection unless given another one. Throws db::DatabaseError
// when the database fails.
bool ValidaUsuario(const QString &usuario, const QString &senha, const QString &modo);
bool ValidaUsuario(QSqlDatabase db, const QString &usuario, const QString &senha, const QString &modo);

// TfrmPrincipal.IsInteger: the integer value of a text, 0 when it is none.
int IsInteger(const QString &s);

} // namespace corvane::app
