// The server's documents a sale was imported from (a pre-sale, a quote, a service order, a table
// or comanda), marked when the coupon made of them is cancelled at the till, and by the closing
// once the sale made of them is stored. Each mark is one transaction on the server's database;
// a closed connection or a failure throws sql::ErroBanco.
#pragma once

#include <QSqlDatabase>
#include <QList>
#include <QString>

namespace corvane::sale {

enum class DocumentoServidor {
    PreVenda,     // C000074, SITUACAO 3
    OrdemServico, // C000051, SITUACAO 'CANCELADA'
    Orcamento,    // C000074 quote
};

class DocumentoServidorStore
{
public:
    explicit DocumentoServidorStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}

    // Document `codigo` (its 6-digit code) marked cancelled on the server.
    void marcaCancelado(DocumentoServidor documento, const QString &codigo);
    // The sale made of document `codigo` is stored: a pre-sale gets SITUACAO 2, a service order
    // 'FECHADA', a quote TIPO 10.
    void marcaVendido(DocumentoServidor documento, const QString &codigo);
    // The sale made of table (or comanda) `mesa` is stored: the items it took (R000002 codes
    // `itens`) are removed, items ordered after the import stay; the head goes once no item is
    // left, and the table is logged in R000003 (a failure of that log is ignored).
    void limpaMesa(int mesa, const QList<int> &itens);

private:
    QSqlDatabase m_db;
};

} // namespace corvane::sale
