// DadosVenda: what the sale session asks of the database, as the session sees it. The store
// (sale/store/repositoriovenda.h) implements it on the local database; the session holds one
// and never writes SQL itself.
//
// Units of work: every write is one transaction, committed before it returns (or rolled back,
// with a db::DatabaseError thrown). The reads of one item step share one short transaction that
// the item's write then commits with it; encerraLeitura() ends those reads when the step ends or
// before the sale waits for anybody (a window, the scale, a pause).
//
// Printer steps: a row the printer has still to print is recorded with the coupon's
// AGUARDA_IMPRESSORA mark and committed before the printer is asked; a printer refusal removes
// it in a new transaction. So nothing is on paper that the tables do not hold. Once printed, the
// opening's mark goes; a printed row may keep its mark, the store recording that it was printed:
// what carries a mark after a restart and was not recorded as printed never reached the paper,
// and the recovery prints it.
#pragma once

#include "devices/printer/camadaimpressao.h"
#include "platform/database/erro.h"
#include "sale/core/promocoes.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace corvane::sale {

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
    int codAbastecimento = 0; // the fuelling an item row sells (0: none)
};

class DadosVenda
{
public:
    virtual ~DadosVenda() = default;

    // --- reads (inside the step's read transaction) ---
    virtual ParametrosTerminal leParametrosTerminal(int codCaixa) = 0;
    virtual ParametrosEntrada leParametrosEntrada(int codCaixa) = 0;
    virtual int leIdentificaVendedor(int codCaixa) = 0;
    // Nothing when the customer is not there.
    virtual std::optional<ClienteDocumento> leCliente(int codigo) = 0;

    // Catalogue, active products only. `contem` texts are matched anywhere, upper-cased, their
    // LIKE wildcards taken as characters.
    virtual std::optional<ProdutoEstoque> produtoPorBarra(const QString &barra) = 0;
    virtual std::optional<ProdutoEstoque> produtoPorCodigo(int codigo) = 0;
    // A reference equal to the text (first), else the exact barcode.
    virtual std::optional<ProdutoEstoque> produtoPorReferenciaIgualOuBarra(const QString &texto) = 0;
    virtual std::optional<ProdutoEstoque> produtoPorReferencia(const QString &contem) = 0;
    virtual QList<ProdutoEstoque> produtosPorNome(const QString &contem, int maximo) = 0;
    virtual std::optional<LinhaGrade> gradePorBarra(const QString &barra) = 0;

    // Ends the step's reads. Call before the sale waits for anybody and when a step ends.
    virtual void encerraLeitura() = 0;

    // The issuer's lines of the receipt header, read fresh (empty lines when there is no row).
    virtual devices::EmitenteImpressao leEmitente() = 0;

    // The promotions in force at `momento` (PROMOCAO rows active whose period holds it), in the
    // order the database gives them, read fresh at each call (a promotion changed by the back
    // office counts from the next item) in a read-only unit of work of its own.
    virtual QList<Promocao> promocoesAtivas(const QDateTime &momento) = 0;

    // --- writes (each one unit of work) ---
    // The coupon opened, marked as awaiting the printer's heading, and the terminal marked busy.
    virtual void abreCupom(const QString &numero, const QString &ccf, const QString &serie, const QDate &data,
                           const QTime &hora, int codCaixa) = 0;
    // The printer refused the opening: the coupon goes and the terminal is free again.
    virtual void desfazAbertura(int codCaixa) = 0;
    // PDV_ABERTO of this terminal.
    virtual void gravaPdvAberto(bool aberto, int codCaixa) = 0;
    // The row (an item or a cancellation line), marked as awaiting the printer, with the reads
    // of the step, in one transaction.
    virtual void gravaLinhaAguardandoImpressora(const LinhaItemTemp &linha) = 0;
    // The printer refused the row: it goes and the mark is cleared.
    virtual void removeLinhaRecusada(const QString &codigo) = 0;
    // The printer printed what was marked (the opening, a row; after a restart, whatever an
    // earlier run left marked): the marks go.
    virtual void impressoraImprimiu() = 0;
    // The printer printed the row `codigo`, whose mark may still be there.
    virtual bool linhaImpressa(const QString &codigo) = 0;
    // Whether the record of the printed lines is there but damaged (what it named is lost).
    virtual bool linhasImpressasDanificadas() { return false; }
    // The discount of item `item` (clears a printed row's mark too).
    virtual void gravaDescontoItem(int item, double desconto) = 0;
    // PARAMETROS.IMPRESSORA_TIPO of this terminal.
    virtual void gravaTipoImpressora(int tipo, int codCaixa) = 0;
    // The next document number of the till, handed out once (its own unit of work); nothing,
    // with the reason in `erro`, when none could be had.
    virtual std::optional<qint64> proximoNumero(QString *erro) = 0;
};

// Ends the reads of a step however the step ends (when `ativo`).
class FimDasLeituras
{
public:
    explicit FimDasLeituras(DadosVenda &r, bool ativo = true) : m_r(r), m_ativo(ativo) {}
    ~FimDasLeituras()
    {
        if (m_ativo)
            m_r.encerraLeitura();
    }
    FimDasLeituras(const FimDasLeituras &) = delete;
    FimDasLeituras &operator=(const FimDasLeituras &) = delete;

private:
    DadosVenda &m_r;
    bool m_ativo;
};

} // namespace corvane::sale
