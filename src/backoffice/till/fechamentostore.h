// Every statement of the till's closing: the period's payment rows, coupon sums, non-fiscal
// rows, product counters and the insert of the closing record. Reads run in short
// transactions of their own; every failure throws db::DatabaseError with the driver's text.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

namespace corvane::backoffice::till {

// The closing's period: a coupon (or NAO_FISCAL row) belongs to it when its DATA plus HORA
// lies between `inicio` and `fim`. `operador` set = an operator closing: only that operator's
// coupons (CUPOM.COD_OPERADOR) count.
struct Periodo
{
    QDateTime inicio;
    QDateTime fim;
    std::optional<int> operador;
};

// The payment rows of one form on one coupon, summed: the coupon's change is carried once,
// however many rows of the form the coupon has.
struct PagamentoCupom
{
    QString cupom;
    QString forma;
    int formaTipo = -1;       // -1: the row has no type
    int codVendedor = 0;
    QString nomeVendedor;     // ADM.INFO1; empty when the salesperson has no ADM row
    double valor = 0;         // sum of CUPOM_FORMA.VALOR
    int linhas = 0;           // number of payment rows
    double troco = 0;         // the coupon's VALOR_TROCO
};

// NAO_FISCAL rows grouped by index (when asked) and description.
struct GrupoNaoFiscal
{
    QString indice;
    QString descricao;
    double valor = 0;
};

struct DescontosAcrescimos
{
    double desconto = 0;
    double acrescimo = 0;
    double produto = 0;
};

class FechamentoStore
{
public:
    explicit FechamentoStore(QSqlDatabase db) : m_db(db) {}

    // Payment rows of the period's coupons with CANCELADO = `cancelados` (for the operator).
    QList<PagamentoCupom> pagamentos(const Periodo &periodo, bool cancelados) const;

    // Sum of VALOR_TROCO of the period's coupons not cancelled (for the operator).
    double somaTroco(const Periodo &periodo) const;

    // Sum of VALOR_TOTAL of the period's coupons with CANCELADO = `cancelados` (for the operator).
    double somaValorTotal(const Periodo &periodo, bool cancelados) const;

    // Which NAO_FISCAL column names the operator of an operator closing.
    enum class OperadorNaoFiscal { Nenhum, CodVendedor, CodOperador };

    // The period's NAO_FISCAL rows summed by description (and index when `porIndice`, then
    // ordered by index), without the "RG" rows when `semRG`.
    QList<GrupoNaoFiscal> naoFiscal(const Periodo &periodo, bool porIndice, bool semRG,
                                    OperadorNaoFiscal operador) const;

    // Discounts, surcharges and product values of the period's coupons not cancelled.
    DescontosAcrescimos descontosAcrescimos(const Periodo &periodo) const;

    // The five product counters (names starting "MD", "GD", ending "SIMPLES", "PREMIUM", "TRIO"):
    // items not cancelled of the period's coupons not cancelled (for the operator).
    std::array<int, 5> contadoresProdutos(const Periodo &periodo) const;

    // Inserts the closing record into FECHAMENTOS (EX 0, empty ERRO_ENVIO).
    void insereFechamento(const QString &registro) const;

    // This terminal's PARAMETROS.TIPO_Z and QTD_VIAS_FECHAMENTO (0 for NULL or no row).
    struct Parametros
    {
        int tipoZ = 0;
        int viasFechamento = 0;
    };
    Parametros parametros(int codCaixa) const;

    // The issuer's CNPJ: the EMITENTE row the terminal names (ID_EMITENTE), else COD_EMP = 1.
    QString cnpjEmitente(int codCaixa) const;

    // The till closing: the settings row of CONFIG becomes "FECHADO" with the business date
    // and the closing moment.
    void fechaCaixa(const QDate &dataMovimento, const QDateTime &momento) const;

    // The companion module's order and batch counters start again (this terminal's row).
    void reiniciaContadoresModulo(int codCaixa) const;

    // The operator closing: the operator's next period starts at `momento`.
    void fechaOperador(int codOperador, const QDateTime &momento) const;

private:
    QSqlDatabase m_db;
};

} // namespace corvane::backoffice::till
