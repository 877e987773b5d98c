// The till closing's summaries: the detailed summary with the closing record (a JSON text of
// the day by NFC-e payment code), the simple summary, and the "Outros" and payment-form grids.
// Plain classes over FechamentoStore; a database error escapes as db::DatabaseError.
#pragma once

#include "backoffice/till/fechamentostore.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace corvane::backoffice::till {

// One row of the "Fechamento" grid. A header is bold in its label, a total row in both cells.
struct LinhaResumo
{
    QString rotulo;
    QString valor;
    bool negritoRotulo = false;
    bool negritoValor = false;

    bool operator==(const LinhaResumo &) const = default;
};

// One row of the "Outros" and "Formas Pagto." grids.
struct LinhaGrade
{
    QString id;
    QString descricao;
    double valor = 0;
};

// What the closing record says of the terminal besides the period's figures.
struct DadosRegistro
{
    QString cnpj;             // the issuer's CNPJ; only its digits are written
    QString caixa;            // CodCaixa; only its digits are written
    QString operador;         // NomeUsuario
    QDateTime momento;        // when the record is built; written in UTC
    bool agrupaVendedor = false; // FECHAMENTO_AGRUPARVENDEDOR = 0: sales by salesperson
};

struct FechamentoDetalhado
{
    QList<LinhaResumo> linhas;
    QString registro;         // RegistroFechamento: compact JSON
};

// MontaFechamentoDetalhado: the grid in sections (sales by form, cash operations,
// cancellations, discounts and surcharges, product counters) and the closing record.
FechamentoDetalhado MontaFechamentoDetalhado(const FechamentoStore &store, const Periodo &periodo,
                                             const DadosRegistro &dados);

// The cash the drawer holds for the period, as the detailed closing's "TOTAL EM DINHEIRO" adds
// it: the cash sales net of their change, plus every supply and other non-fiscal entry, less
// every withdrawal (every operator's).
double DinheiroEmCaixa(const FechamentoStore &store, const Periodo &periodo);

// MontaFechamentoSimples: sales by form, the cash in the drawer and the cancelled payments.
QList<LinhaResumo> MontaFechamentoSimples(const FechamentoStore &store, const Periodo &periodo);

// ResumoNaoFiscal: the period's NAO_FISCAL rows by index and description (for the operator:
// CODVENDEDOR), the index padded with "0" to 2.
QList<LinhaGrade> ResumoNaoFiscal(const FechamentoStore &store, const Periodo &periodo);

// The payment forms of the period's coupons not cancelled, numbered from 1: net of change
// (ResumoFormasLiquido, with the detailed summary) or as paid (ResumoFormas).
QList<LinhaGrade> ResumoFormas(const FechamentoStore &store, const Periodo &periodo, bool liquido);

// An amount of the closing grid: 2 decimals, decimal comma, no thousands separator.
QString valorResumo(double valor);

} // namespace corvane::backoffice::till
