// The server's documents a sale was imported from (a pre-sale, a service order), marked when the
// coupon made of them is cancelled at the till. Each mark is one transaction on the server's
// database; a closed connection or a failure throws sql::ErroBanco.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace corvane::sale {

enum class DocumentoServidor {
    PreVenda,     // C000074, SITUACAO 3
    OrdemServico, // C000051, SITUACAO 'CANCELADA'
};

class DocumentoServidorStore
{
public:
    explicit DocumentoServidorStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}

    // Document `codigo` (its 6-digit code) marked cancelled on the server.
    void marcaCancelado(DocumentoServidor documento, const QString &codigo);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
