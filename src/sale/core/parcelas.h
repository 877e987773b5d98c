// Store-credit instalments: due dates one month apart and values that add up to the amount to
// the cent.
#pragma once

#include <QDate>
#include <QList>

namespace corvane::sale {

struct Parcela
{
    int numero = 0;      // 1 .. count
    QDate vencimento;
    double valor = 0;
};

// The date plus n months; a day the target month does not have becomes its last day
// (31 January + 1 month is 28 or 29 February).
QDate vencimentoParcela(const QDate &dataMovimento, int n);

// `quantidade` instalments of `total`: each the amount divided by the count, cut to whole
// cents, and the remainder on the last, so that they add up to the total to the cent.
// Nothing for a count below 1.
QList<Parcela> calculaParcelas(double total, int quantidade, const QDate &dataMovimento);

} // namespace corvane::sale
