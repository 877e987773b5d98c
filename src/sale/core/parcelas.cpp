#include "sale/core/parcelas.h"

#include <cmath>

namespace corvane::sale {

QDate vencimentoParcela(const QDate &dataMovimento, int n)
{
    // QDate::addMonths keeps the day and takes the month's last day when it has fewer.
    return dataMovimento.addMonths(n);
}

QList<Parcela> calculaParcelas(double total, int quantidade, const QDate &dataMovimento)
{
    QList<Parcela> r;
    if (quantidade < 1)
        return r;
    const qint64 centavos = qint64(std::llround(total * 100.0));
    const qint64 cada = centavos / quantidade;
    for (int n = 1; n <= quantidade; ++n) {
        const qint64 valor = n < quantidade ? cada : centavos - cada * (quantidade - 1);
        r.append({n, vencimentoParcela(dataMovimento, n), double(valor) / 100.0});
    }
    return r;
}

} // namespace corvane::sale
