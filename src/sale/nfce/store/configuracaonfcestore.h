// The NFC-e configuration's statements: the terminal's NFC-e parameters, the issuing shop of the
// terminal and the shop's state on the server. Each reads one row; `achou` says whether there was
// one. Throws db::DatabaseError with the driver's text.
#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>

namespace corvane::sale::nfce {

// PARAMETROS' NFC-e columns of the terminal `codCaixa`, read in a read-only transaction (the
// closing's joint work when one is open on the connection): configuring the note at every
// CONFIRMAR starts no transaction for writing.
QSqlRecord leParametrosNFCe(QSqlDatabase db, int codCaixa, bool &achou);
// The EMITENTE row PARAMETROS.ID_EMITENTE of the terminal names.
QSqlRecord leEmitenteCaixa(QSqlDatabase db, int codCaixa, bool &achou);
// C000004.UF of the server's first branch.
QSqlRecord leUfFilial(QSqlDatabase servidor, bool &achou);

} // namespace corvane::sale::nfce
