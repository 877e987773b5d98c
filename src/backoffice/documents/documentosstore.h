// The statements of the documents the till brings from the shop's server database into a sale:
// pre-sales (C000074/C000075) with their merge, restaurant tables and comandas
// (R000001/R000002). Every typed value is a bound parameter; every failure throws
// db::DatabaseError with the driver's text. Reads run in short transactions of their own.
//
// Several tills (and the counter) work on one server database at once. A document is claimed
// before it enters a sale: an update conditioned on its open state, whose row count says who
// won; the loser is told and sells nothing. A concurrent update of the same row (the other
// till's claim still uncommitted) counts as lost once it is settled. A claim writes the till's
// code (CAIXA_VENDA) on the document, and a till gives back only what carries its own code.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariantList>

class QSqlQuery;

namespace corvane::backoffice::documents {

// One item of a document as the sale registers it.
struct ItemDocumento
{
    QString produto;
    QString unidade;
    QString cst;
    double aliquota = 0;
    int codproduto = 0;
    QString codbarra;
    double qtde = 0;
    double unitario = 0;
    double total = 0;
    double desconto = 0;
    double acrescimo = 0;
    bool cancelado = false;  // table and comanda items cancelled at the table
    int codigo = 0;          // R000002.CODIGO of a table item (what the claim takes and the closing removes)
    QString codVendedor;     // pre-sale item's salesperson
    bool semCadastro = false; // its product is missing from the server's product table (C000025)
};

// What differs between the items `lidos` (what the operator confirmed) and `agora` (the same
// document read again), for the operator ("item 3 (FEIJAO CARIOCA): quantidade 1,000 -> 3,000;
// 7 itens em vez de 6"); empty when nothing that goes into the sale differs.
QString alteracaoItens(const QList<ItemDocumento> &lidos, const QList<ItemDocumento> &agora);

// The codes (6 digits, in order) of the items whose product is missing from the server's product
// table: a document with any of them is not sold at all.
QStringList produtosSemCadastro(const QList<ItemDocumento> &itens);

// A listed open pre-sale. Customer and salesperson names are empty when their rows are missing.
struct PreVendaListada
{
    QString codigo;
    QDate data;
    QString cliente;
    double valor = 0;
    QString vendedor;
    QString codCliente;
    QString codVendedor;
    double desconto = 0;
    double acrescimo = 0;
};

// The result of a claim.
enum class Reivindicacao {
    Ganha,    // this till holds the document now
    Tomada,   // another till (or the counter) took, sold or cancelled it first
    Alterada, // the document changed on the server after it was read: given back, nothing sold
};

// What every store of the shop server's documents shares: the claim, the server's DAV numbers
// and the item row of a document. Each throws db::DatabaseError with the driver's text.
class DocumentosServidorStore
{
protected:
    // The claim: Ganha when the conditioned update `sql` changed exactly one row.
    static Reivindicacao reivindica(QSqlDatabase db, const QString &sql, const QVariantList &valores);
    // A claim of several rows in one transaction: `sql` run with each list of `valores`; Ganha
    // (committed) when every run changed exactly one row, Tomada (nothing kept) otherwise.
    static Reivindicacao reivindicaTodos(QSqlDatabase db, const QString &sql, const QList<QVariantList> &valores);
    // A new DAV number from SPCODIGO_DAV inside the caller's transaction: "9000" + the code
    // zero-filled to 6 digits.
    static QString novoNumeroDav(QSqlDatabase db);
    // Gives document `codigo` a new DAV number unless it has one: `atualiza` (bound to the
    // number and the code) writes it only where there is none, so two tills numbering it at once
    // number it once; `consulta` (bound to the code) reads the number it has. Answers the
    // document's number and whether it was made here.
    static QString numeraDav(QSqlDatabase db, const QString &atualiza, const QString &consulta,
                             const QString &codigo, bool *novo);
    // The item of a row whose first nine columns are: product code, name, unit, CST, rate,
    // barcode, quantity, unit price, total; column `colunaCadastro` holds the product table's
    // code (NULL: the product is missing, the item is `semCadastro`).
    static ItemDocumento itemDaLinha(const QSqlQuery &q, int colunaCadastro);
};

// State values of C000074.SITUACAO for a pre-sale.
namespace SituacaoPreVenda {
inline constexpr int Aberta = 1;
inline constexpr int Vendida = 2;
inline constexpr int Cancelada = 3;
inline constexpr int EmVenda = 4;  // claimed by the till in CAIXA_VENDA, its sale not yet stored
}

// A joined pre-sale as the merge read it.
struct PreVendaLida
{
    QString codigo;
    QDate data;
    QList<ItemDocumento> itens;
};

// A merge: the chosen customer and the ticked items (quantities as edited).
struct Conciliacao
{
    QStringList preVendas;      // the codes of the pre-sales joined
    QList<PreVendaLida> lidas;  // what the merge read of them
    QString codCliente;         // chosen customer
    QList<ItemDocumento> itens; // ticked items (codproduto, qtde, unitario, desconto, total, unidade, codVendedor)
    double total = 0;
    QDate data;                 // DataMovimento
};

class PreVendaStore : private DocumentosServidorStore
{
public:
    explicit PreVendaStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}
    QSqlDatabase conexao() const { return m_db; }

    // The open pre-sales (not quotes), by code, whether or not their customer or salesperson
    // rows exist.
    QList<PreVendaListada> abertas();
    // The items of pre-sale `codigo` dated `data` (with the product's name, barcode, CST, rate),
    // those whose product is missing too (`semCadastro`).
    QList<ItemDocumento> itens(const QString &codigo, const QDate &data);
    // Claims an open pre-sale for the till `caixa` (SITUACAO 4, CAIXA_VENDA the till).
    Reivindicacao reivindica(const QString &codigo, int caixa);
    // Gives back a pre-sale the till `caixa` claimed and did not sell (it is open again); one
    // another till holds is left alone.
    void libera(const QString &codigo, int caixa);
    // Marks an open or claimed pre-sale cancelled (SITUACAO 3).
    void cancela(const QString &codigo);
    // Writes the merged pre-sale (head and items, codes from the C000000 sequences "000048" and
    // "000032") and cancels the joined ones, in one transaction. Answers the new code; a joined
    // pre-sale no longer open (taken by another till) rolls everything back: Tomada in
    // `resultado`; one whose items are no longer those of c.lidas too: Alterada.
    QString concilia(const Conciliacao &c, Reivindicacao *resultado);

private:
    static ItemDocumento itemPreVenda(const QSqlQuery &q);

    QSqlDatabase m_db;
};

// Heads of the restaurant tables and comandas (R000001).
struct MesaListada
{
    int numero = 0;
    QDate data;
    QTime hora;
    double consumo = 0;
};

struct CabecalhoMesa
{
    bool existe = false;
    QString coo, cer, ecf;
    QDate data;
    QTime hora;
};

class MesaStore : private DocumentosServidorStore
{
public:
    explicit MesaStore(QSqlDatabase servidor) : m_db(std::move(servidor)) {}
    QSqlDatabase conexao() const { return m_db; }

    // Tables with at least one item no till holds, by number, with the sum of those items.
    QList<MesaListada> abertas();
    // The items of table (or comanda) `numero` no till holds, in order, cancelled ones included
    // (and those whose product is missing, `semCadastro`).
    QList<ItemDocumento> itens(int numero);
    // The items `itens` (R000002 codes) of table `numero` the till `caixa` holds, in order.
    QList<ItemDocumento> itensReivindicados(int numero, const QList<int> &itens, int caixa);
    // Whether a till holds items of table (or comanda) `numero` in a sale.
    bool emVenda(int numero);
    // Claims the items `itens` (R000002 codes) of table `numero` for the till `caixa`: all of
    // them or none.
    Reivindicacao reivindica(int numero, const QList<int> &itens, int caixa);
    // Gives back the items `itens` of table `numero` the till `caixa` claimed (items still
    // there); those another till holds are left alone.
    void libera(int numero, const QList<int> &itens, int caixa);
    CabecalhoMesa cabecalho(int numero);
    // The check `coo` printed for table `numero` by this till (ECF "01").
    void conferenciaImpressa(int numero, const QString &coo, const QString &cer);

private:
    QSqlDatabase m_db;
};

// "ECF: 001 - Conferência de Mesa - CER No. 0005 - COO No. 000345 - Mesa: 000012".
QString textoConferenciaMesa(const CabecalhoMesa &cabecalho, int numero);

} // namespace corvane::backoffice::documents
