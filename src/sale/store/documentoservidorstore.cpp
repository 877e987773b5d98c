#include "sale/store/documentoservidorstore.h"

#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

namespace corvane::sale {

void DocumentoServidorStore::marcaCancelado(DocumentoServidor documento, const QString &codigo)
{
    const QString sqlServidor = documento == DocumentoServidor::PreVenda
        ? QStringLiteral("update C000074 set SITUACAO = 3 where CODIGO = ?")
        : QStringLiteral("update C000051 set SITUACAO = 'CANCELADA' where CODIGO = ?");
    if (!m_db.isOpen())
        throw sql::ErroBanco(QStringLiteral("banco do servidor não conectado"));
    db::Transaction t(m_db);
    sql::executa(m_db, sqlServidor, {codigo});
    if (!t.commit())
        throw sql::ErroBanco(t.lastError());
}

} // namespace corvane::sale
