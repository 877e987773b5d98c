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
// nothing runs. The transactions are read committed (a price committed by the back office is
// the next item's price). Statements are native ones (platform/database/native.h), prepared
// once for the connection's life and reused by every later unit of work.
//
// The terminal's entry parameters (LIMITE_PRECO, BALANCA_PUXA_PESO, MOSTRA_BALAO_PRODUTO) and
// IDENTIFICA_VENDEDOR are read once per sale: the sale's opening forgets them.
//
// Printer steps: a row the printer has still to print is recorded with its own
// AGUARDA_IMPRESSORA mark (CUPOM_ITEM_TEMP; "CABECALHO" in CUPOM_TEMP for the coupon's opening)
// and committed before the printer is asked; a printer refusal removes the row (or the opened
// coupon) in a new transaction. So nothing is on paper that the tables do not hold. The opening's
// mark goes as soon as the printer printed it. A printed row keeps its mark and its key goes to the
// printed-line file (linhaimpressa.h), so the item costs no write of the database beyond its own
// transaction; a mark found after a restart is a line the paper lacks unless that file names it.
#pragma once

#include "platform/database/erro.h"
#include "sale/core/dadosvenda.h"
#include "sale/store/linhaimpressa.h"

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
class NativeConnection;
class NativeStatement;
class NativeTransaction;
class NativeKeptRead;
}

namespace corvane::sale::store {

class RepositorioVenda : public DadosVenda
{
public:
    explicit RepositorioVenda(QSqlDatabase db);
    ~RepositorioVenda();
    RepositorioVenda(const RepositorioVenda &) = delete;
    RepositorioVenda &operator=(const RepositorioVenda &) = delete;

    QSqlDatabase banco() const { return m_db; }

    // --- reads (inside the step's read transaction) ---
    ParametrosTerminal leParametrosTerminal(int codCaixa) override;
    ParametrosEntrada leParametrosEntrada(int codCaixa) override;
    int leIdentificaVendedor(int codCaixa) override;
    // Nothing when the customer is not there.
    std::optional<ClienteDocumento> leCliente(int codigo) override;

    // Catalogue, active products only (SITUACAO not 1). `contem` texts are matched anywhere,
    // upper-cased, their LIKE wildcards taken as characters.
    std::optional<ProdutoEstoque> produtoPorBarra(const QString &barra) override;
    std::optional<ProdutoEstoque> produtoPorCodigo(int codigo) override;
    // A reference equal to the text (first), else the exact barcode.
    std::optional<ProdutoEstoque> produtoPorReferenciaIgualOuBarra(const QString &texto) override;
    std::optional<ProdutoEstoque> produtoPorReferencia(const QString &contem) override;
    QList<ProdutoEstoque> produtosPorNome(const QString &contem, int maximo) override;
    std::optional<LinhaGrade> gradePorBarra(const QString &barra) override;

    // Ends the step's reads (commits the read transaction when one is open). Call before the
    // sale waits for anybody and when a step ends.
    void encerraLeitura() override;

    // EMITENTE of company 1 (ImpressoraStore).
    devices::EmitenteImpressao leEmitente() override;
    // PROMOCAO: the statement prepared once, run in one read-only, read-committed transaction
    // kept open for this object's life (the engine counts it committed from its start, so it
    // holds nobody back and sees every commit; no transaction is started per item). A failed
    // read starts it again once.
    QList<Promocao> promocoesAtivas(const QDateTime &momento) override;

    // --- writes (each one unit of work) ---
    // ST_CODIGO_GLOBAL, ST_CUPOM_TEMP_INSERT with the opening's mark, PDV_ABERTO "SIM".
    void abreCupom(const QString &numero, const QString &ccf, const QString &serie, const QDate &data,
                   const QTime &hora, int codCaixa) override;
    // The printer refused the opening: the coupon goes (ST_CUPOM_TEMP_DELETE), PDV_ABERTO "NAO".
    void desfazAbertura(int codCaixa) override;
    // PDV_ABERTO of this terminal.
    void gravaPdvAberto(bool aberto, int codCaixa) override;
    // The row (an item or a cancellation line), marked as awaiting the printer, with the reads
    // of the step, in one transaction.
    void gravaLinhaAguardandoImpressora(const LinhaItemTemp &linha) override;
    // The printer refused the row: it goes and the mark is cleared.
    void removeLinhaRecusada(const QString &codigo) override;
    // A printed row: its key to the printed-line file (no transaction); the opening, or marks an
    // earlier run left: one short unit of work of its own, right after the printer answered.
    void impressoraImprimiu() override;
    bool linhaImpressa(const QString &codigo) override;
    bool linhasImpressasDanificadas() override;
    // ST_CUPOM_ITEM_TEMP_DESCONTO for item `item` (clears a printed row's mark too).
    void gravaDescontoItem(int item, double desconto) override;
    // PARAMETROS.IMPRESSORA_TIPO of this terminal.
    void gravaTipoImpressora(int tipo, int codCaixa) override;
    // SEQUENCIA (SequenciaStore).
    std::optional<qint64> proximoNumero(QString *erro) override;

private:
    db::NativeStatement &executa(const QString &sql, const QVariantList &valores);
    void iniciaSeFechada();
    void confirma();
    void desfaz();
    template<typename F> void unidade(F &&trabalho);
    void esqueceParametros();
    // In the running unit of work: clears the mark of the row (or the opening) recorded before.
    void limpaMarcaAnterior();
    // After a committed write: what is now marked as awaiting the printer.
    void marcasGravadas(bool cabecalho, const QString &linha);

    QSqlDatabase m_db;
    std::unique_ptr<db::NativeConnection> m_nativa;
    std::unique_ptr<db::NativeTransaction> m_transacao;
    std::unique_ptr<db::NativeKeptRead> m_leituraPromocoes;
    // Parameters read in this sale, for terminal m_caixaLido.
    std::optional<ParametrosEntrada> m_parametrosEntrada;
    std::optional<int> m_identificaVendedor;
    int m_caixaLido = 0;
    // The marks this object wrote; until its first write, what is marked is unknown.
    bool m_marcasConhecidas = false;
    bool m_cabecalhoMarcado = false;
    QString m_linhaMarcada;
    LinhaImpressa m_linhaImpressa;
    bool m_usaLinhaImpressa = false; // the file was emptied when this object opened the sale
};

} // namespace corvane::sale::store
