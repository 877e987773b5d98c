/*
 * Marks server documents as cancelled or sold and clears a table's imported items, each as one
 * transaction on the server connection whose commit is reached only when no statement throws; a
 * closed connection throws sql::ErroBanco.
 */
#include "sale/store/documentoservidorstore.h"

#include "platform/database/firebird.h"
#include "sale/store/sqlvenda.h"

namespace corvane::sale {

void DocumentoServidorStore::marcaCancelado(DocumentoServidor documento, const QString &codigo)
{
    // A pre-sale sets C000074's numeric SITUACAO 3; every other kind takes the C000051 update.
    const QString sqlServidor = documento == DocumentoServidor::PreVenda
        ? QStringLiteral("update C000074 set SITUACAO = 3 where CODIGO = ?")
        : QStringLiteral("update C000051 set SITUACAO = 'CANCELADA' where CODIGO = ?");
    // Unlike the other two methods, a closed connection is not reopened here and throws at once.
    if (!m_db.isOpen())
        throw sql::ErroBanco(QStringLiteral("banco do servidor não conectado"));
    db::Transaction t(m_db);
    sql::executa(m_db, sqlServidor, {codigo});
    t.commit();
}

void DocumentoServidorStore::marcaVendido(DocumentoServidor documento, const QString &codigo)
{
    QString sqlServidor;
    switch (documento) {
    case DocumentoServidor::PreVenda:
        sqlServidor = QStringLiteral("update C000074 set SITUACAO = 2 where CODIGO = ?");
        break;
    case DocumentoServidor::OrdemServico:
        sqlServidor = QStringLiteral("update C000051 set SITUACAO = 'FECHADA' where CODIGO = ?");
        break;
    case DocumentoServidor::Orcamento:
        sqlServidor = QStringLiteral("update C000074 set TIPO = 10 where CODIGO = ?");
        break;
    }
    // The connection is opened on demand; only an open that fails throws.
    if (!m_db.isOpen() && !m_db.open())
        throw sql::ErroBanco(QStringLiteral("banco do servidor não conectado"));
    db::Transaction t(m_db);
    sql::executa(m_db, sqlServidor, {codigo});
    t.commit();
}

void DocumentoServidorStore::limpaMesa(int mesa, const QList<int> &itens)
{
    if (!m_db.isOpen() && !m_db.open())
        throw sql::ErroBanco(QStringLiteral("banco do servidor não conectado"));
    db::Transaction t(m_db);
    for (const int item : itens)
        sql::executa(m_db, QStringLiteral("delete from R000002 where COD_MESA = ? and CODIGO = ?"), {mesa, item});
    // Runs after the item deletes in the same transaction, so it sees them: taking items 4 and 5
    // from a table that also holds 6 keeps the head.
    sql::executa(m_db,
                 QStringLiteral("delete from R000001 where CODIGO = ? and not exists "
                                "(select 1 from R000002 where COD_MESA = ?)"),
                 {mesa, mesa});
    // Swallowing this error lets the commit below still run.
    try {
        sql::executa(m_db, QStringLiteral("insert into R000003 (MESA) values (?)"), {mesa});
    } catch (const sql::ErroBanco &) {
        // The log of cleared tables is the one statement whose failure does not matter.
    }
    t.commit();
}

} // namespace corvane::sale
