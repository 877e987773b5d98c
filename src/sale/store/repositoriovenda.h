// RepositorioVenda: every statement the sale runs on the local database.
//
// It holds the terminal's PARAMETROS reads, the catalogue lookups (ESTOQUE, ESTOQUE_GRADE), the
// customer of an imported document and the open coupon (CUPOM_TEMP, CUPOM_ITEM_TEMP and their
// ST_ procedures). The sale session (sale/core) calls it and never writes SQL itself.
//
// Units of work: every write method is one transaction, committed before it returns (or rolled
// back, with a db::DatabaseError thrown). The reads of one item step (parameters, lookup)
// share one short transaction that the item's write then commits with it, so a scanned item
// costs one transaction; encerraLeitura() ends those reads when the step ends or before the
// sale waits for anybody (a window, the scale, a pause), so no transaction stays open while
// nothing runs. Statements are prepared once per unit of work and reused within it: the Qt
// Firebird driver ties a prepared statement to the transaction it was prepared in.
//
// Printer steps: a row the printer has still to print is recorded with the coupon's
// AGUARDA_IMPRESSORA mark (its key, or "CABECALHO" for the coupon's opening) and committed
// before the printer is asked. The next write clears the mark; a printer refusal removes the
// row (or the opened coupon) in a new transaction. So nothing is on paper that the tables do
// not hold.
#pragma once

#include "platform/database/erro.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTime>
#include <QVariant>

#include <memory>
#include <optional>

namespace corvane::db {
class Transaction;
}

namespace corvane::sale::store {

// The mark of a coupon whose opening the printer has not yet confirmed.
inline const QString MarcaCabecalho = QStringLiteral("CABECALHO");

// This terminal's PARAMETROS columns the sale reads when its screen starts.
struct ParametrosTerminal
{
    int impressoraTipo = 0;
    QString impressoraPorta;
    int balancaDigitos = 0;
    int balancaModelo = 0;
};

// The columns item entry reads when it needs them.
struct ParametrosEntrada
{
    double limitePreco = -1; // LIMITE_PRECO; NULL is no limit
    int puxaPeso = 1;        // BALANCA_PUXA_PESO
    int mostraBalao = 1;     // MOSTRA_BALAO_PRODUTO
};

// The consumer of an imported pre-sale or quote.
struct ClienteDocumento
{
    QString cpf;
    QString nome;
    QString endereco; // address, district, city and state as the coupon shows them
};

// An ESTOQUE row as the lookup reads it (columns by position, never by asking the driver).
struct ProdutoEstoque
{
    int codigo = 0;
    QString nome, codBarra, referencia, cor, tamanho, grupo, subgrupo, unidade, cst, csosn, cfop, usaTabelaPreco;
    double aliquota = 0, estoque = 0, precoVenda = 0, precoPromocao = 0;
    QDate inicioPromocao, finalPromocao;
    QDateTime promoRelampago; // invalid when NULL
    bool invertePrecoQtde = false;
    QByteArray foto;
};

// An ESTOQUE_GRADE row (size/colour grid).
struct LinhaGrade
{
    int codproduto = 0;
    QString numeracao;
    QString cor;
    QString codbarra;
    double diferenca = 0;
};

// A CUPOM_ITEM_TEMP row, as ST_CUPOM_ITEM_TEMP_INSERT takes it.
struct LinhaItemTemp
{
    QString codigo; // ChaveCupomItem (+ "C" for a cancellation line)
    QString cupom;
    int item = 0;
    int codProduto = 0;
    QString unidade;
    double qtde = 0, unitario = 0, subtotal = 0, desconto = 0, acrescimo = 0, total = 0;
    QString cst;
    double aliquota = 0;
    int cancelado = 0;
    QString totalizador, tamanho, cor;
    int grade = 0;
    QString codBarrasGrade;
};

class RepositorioVenda
{
public:
    explicit RepositorioVenda(QSqlDatabase db);
    ~RepositorioVenda();
    RepositorioVenda(const RepositorioVenda &) = delete;
    RepositorioVenda &operator=(const RepositorioVenda &) = delete;

    QSqlDatabase banco() const { return m_db; }

    // --- reads (inside the step's read transaction) ---
    ParametrosTerminal leParametrosTerminal(int codCaixa);
    ParametrosEntrada leParametrosEntrada(int codCaixa);
    int leIdentificaVendedor(int codCaixa);
    // Nothing when the customer is not there.
    std::optional<ClienteDocumento> leCliente(int codigo);

    // Catalogue, active products only (SITUACAO not 1). `contem` texts are matched anywhere,
    // upper-cased, their LIKE wildcards taken as characters.
    std::optional<ProdutoEstoque> produtoPorBarra(const QString &barra);
    std::optional<ProdutoEstoque> produtoPorCodigo(int codigo);
    // A reference equal to the text (first), else the exact barcode.
    std::optional<ProdutoEstoque> produtoPorReferenciaIgualOuBarra(const QString &texto);
    std::optional<ProdutoEstoque> produtoPorReferencia(const QString &contem);
    QList<ProdutoEstoque> produtosPorNome(const QString &contem, int maximo);
    std::optional<LinhaGrade> gradePorBarra(const QString &barra);

    // Ends the step's reads (commits the read transaction when one is open). Call before the
    // sale waits for anybody and when a step ends.
    void encerraLeitura();

    // --- writes (each one unit of work) ---
    // ST_CODIGO_GLOBAL, ST_CUPOM_TEMP_INSERT with the opening's mark, PDV_ABERTO "SIM".
    void abreCupom(const QString &numero, const QString &ccf, const QString &serie, const QDate &data,
                   const QTime &hora, int codCaixa);
    // The printer refused the opening: the coupon goes (ST_CUPOM_TEMP_DELETE), PDV_ABERTO "NAO".
    void desfazAbertura(int codCaixa);
    // PDV_ABERTO of this terminal.
    void gravaPdvAberto(bool aberto, int codCaixa);
    // The row (an item or a cancellation line), marked as awaiting the printer, with the reads
    // of the step, in one transaction.
    void gravaLinhaAguardandoImpressora(const LinhaItemTemp &linha);
    // The printer refused the row: it goes and the mark is cleared.
    void removeLinhaRecusada(const QString &codigo);
    // ST_CUPOM_ITEM_TEMP_DESCONTO for item `item` (clears a printed row's mark too).
    void gravaDescontoItem(int item, double desconto);
    // PARAMETROS.IMPRESSORA_TIPO of this terminal.
    void gravaTipoImpressora(int tipo, int codCaixa);

private:
    QSqlQuery &prepara(const QString &sql);
    QSqlQuery &executa(const QString &sql, const QVariantList &valores);
    void iniciaSeFechada();
    void confirma();
    void desfaz();
    template<typename F> void unidade(F &&trabalho);

    QSqlDatabase m_db;
    std::unique_ptr<db::Transaction> m_transacao;
    QHash<QString, QSqlQuery> m_preparadas; // of the open transaction
};

// Ends the reads of a step however the step ends (when `ativo`).
class FimDasLeituras
{
public:
    explicit FimDasLeituras(RepositorioVenda &r, bool ativo = true) : m_r(r), m_ativo(ativo) {}
    ~FimDasLeituras()
    {
        if (m_ativo)
            m_r.encerraLeitura();
    }
    FimDasLeituras(const FimDasLeituras &) = delete;
    FimDasLeituras &operator=(const FimDasLeituras &) = delete;

private:
    RepositorioVenda &m_r;
    bool m_ativo;
};

} // namespace corvane::sale::store
