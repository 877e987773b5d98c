/*
 * Checks the closing amounts of a sale, and each function answers the refusal text or nothing when
 * the sale may go on. validaValores compares the change with the cash-family payments, then checks
 * for negative values and for a total below the amount to pay. validaCartoes caps the card
 * families at the amount to pay. validaConvenio gets the customer's limit and open balance through
 * the callbacks in ConsultaConvenio. Change and cash are compared as whole ten-thousandths so that
 * floating-point residue cannot tip a comparison.
 */
#include "sale/closing/validacaofechamento.h"

#include <cmath>

namespace corvane::sale {

namespace {

// Rounds to the nearest ten-thousandth as an integer, e.g. 10.5 becomes 105000.
qint64 dezMilesimos(double v) { return qint64(std::llround(v * 10000.0)); }

} // namespace

std::optional<QString> validaValores(const VendaFechamento &v, const FamiliasFormas &familias)
{
    if (v.troco > 0) {
        bool temDinheiro = false;
        qint64 somaDinheiro = 0;
        // Names are compared upper-cased, so a form listed twice in familias.dinheiro, in any
        // case, is summed once.
        QStringList vistos;
        for (const QString &nome : familias.dinheiro) {
            if (vistos.contains(nome.toUpper()))
                continue;
            vistos << nome.toUpper();
            for (const SlotPagamento &s : v.pagamentos)
                if (s.forma.toUpper() == nome.toUpper()) {
                    temDinheiro = true;
                    somaDinheiro += dezMilesimos(s.valor);
                }
        }
        if (!temDinheiro)
            return QStringLiteral("Troco somente com formas em dinheiro");
        // Cash must be strictly greater than the change: cash 50.00 with change 50.00 is refused.
        if (somaDinheiro <= dezMilesimos(v.troco))
            return QStringLiteral("Valor em dinheiro menor que o troco");
        // Reads pagamentos[0..2] directly, so pagamentos must hold at least three slots. Example:
        // slots 30 cash, 20 card, 0 give 500000 - 300000 = 200000, refused when totalizador is
        // 20.00 or less.
        const qint64 semDinheiro =
            qint64(std::llround((v.pagamentos[0].valor + v.pagamentos[1].valor + v.pagamentos[2].valor) * 10000.0)) - somaDinheiro;
        if (semDinheiro >= dezMilesimos(v.totalizador))
            return QStringLiteral("Formas sem dinheiro maiores que o valor da nota");
    }
    if (v.troco < 0)
        return QStringLiteral("Troco não pode ser negativo!");
    for (const SlotPagamento &s : v.pagamentos)
        if (s.valor < 0)
            return QStringLiteral("Pagamento não pode ser negativo!");
    if (v.valorAjuste < 0 || v.totalPagar < 0 || v.totalizador < 0)
        return QStringLiteral("Existe valor negativo!");
    // Reached only after all the negative checks, so only a non-negative shortfall gets this text.
    if (v.totalizador < v.totalPagar)
        return QStringLiteral("Valor lançado é inferior ao total do cupom!");
    return std::nullopt;
}

std::optional<QString> validaCartoes(const VendaFechamento &v, const FamiliasFormas &familias)
{
    // The check below lets cards exceed totalPagar by up to 0.0001 before refusing.
    const double cartoes = somaFamilia(v.pagamentos, familias.cartaoDebito) + somaFamilia(v.pagamentos, familias.cartaoCredito);
    // A delivery's fee is part of the total: a card may pay it too.
    if (v.totalPagar + 0.0001 < cartoes)
        return QStringLiteral("Valor em Cartão maior que o cupom!");
    return std::nullopt;
}

std::optional<QString> validaConvenio(const VendaFechamento &v, const FamiliasFormas &familias,
                                      const ConsultaConvenio &consulta)
{
    // The limit is consulted only when agreement forms carry a positive sum and the customer code
    // is not blank.
    if (somaFamilia(v.pagamentos, familias.convenio) <= 0 || v.cliente.codigo.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int codigo = v.cliente.codigo.trimmed().toInt(&ok);
    // A code that is not a number, or a missing limite callback, lets the sale go on.
    if (!ok || !consulta.limite)
        return std::nullopt;
    const std::optional<double> limite = consulta.limite(codigo);
    // No row, or a limit of zero or less, counts as no limit.
    if (!limite || *limite <= 0)
        return std::nullopt;
    const double emAberto = consulta.emAberto ? consulta.emAberto(codigo) : 0;
    // Example: 400 open + 150 coupon > 500 limit is refused; a total exactly equal to the limit
    // passes.
    if (emAberto + v.totalCupom > *limite)
        return QStringLiteral("O cliente ") + v.cliente.nome + QStringLiteral(" atingiu o limite de compras em convênio.");
    return std::nullopt;
}

} // namespace corvane::sale
