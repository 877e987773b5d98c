// The road of a server document into the sale, shared by the entries (F9 pre-sales, Ctrl+E
// tables, Ctrl+C comandas): the server connection asked for again while the operator wants,
// the "Venda Aberta!" refusal, and the items registered through the sale's own item
// registration after the sale is opened. A document that cannot be brought in whole leaves
// nothing behind: the partial coupon is cancelled, the import values cleared and, once the
// coupon is cancelled, the document given back to the server (its claim released).
#pragma once

#include "backoffice/ambiente.h"
#include "backoffice/documents/documentosstore.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace corvane::sale {
class TfrmVenda;
}

namespace corvane::backoffice::documents {

// The shop server's connection, connected unless it is; on a failure the operator is asked
// `pergunta` + whether to try again (bounded). An invalid connection when it could not be had.
enum class PerguntaConexao {
    ComMensagem,  // "Erro na conexão com o banco de dados do servidor!" with the error
    SemMensagem,  // "Não foi possível se conectar ao servidor!"
};
QSqlDatabase conectaServidor(ServidorLoja &servidor, PerguntaConexao pergunta);

// "Venda Aberta!" in red on the message line, the previous text back 1.5 s later. True when a
// sale is open (the entry must stop).
bool recusaVendaAberta(sale::TfrmVenda &tela);

// Opens the sale (showing `inicio` first) and registers `itens` in order; an item cancelled at
// the table is registered and cancelled at once. `aposItem` runs after each item (the number
// registered so far); `aberta` once, right after the sale opened: when it answers false (the
// till could not note which coupon holds the document) no item goes in, the coupon is cancelled,
// `devolve` runs and the operator is told, since a sale whose coupon the document's note does
// not name could not be told apart after a stop. On a refused item the
// session's import values are cleared and the partial coupon cancelled; `devolve` runs only once
// it is cancelled (a coupon left open keeps the document with this till, and the operator is
// told which coupon is open). When the sale could not be opened, the import values are cleared,
// `devolve` run and "ERRO AO ABRIR O CUPOM!" shown. False on any of these.
bool importaItens(sale::TfrmVenda &tela, const QList<ItemDocumento> &itens, const QString &inicio,
                  const std::function<void()> &devolve, const std::function<void(int)> &aposItem = {},
                  const std::function<bool()> &aberta = {});

} // namespace corvane::backoffice::documents
