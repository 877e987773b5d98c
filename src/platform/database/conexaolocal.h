// The name of the program's connection to the local database (opened by the data module at
// start-up; the layers that read the local database on their own find it by this name).
#pragma once

namespace corvane::db {

inline constexpr const char *NomeConexaoLocal = "conexao";

} // namespace corvane::db
