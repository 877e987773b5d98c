/*
 * Computes one coupon-level promotional discount from a list of promotions and the sale's items.
 * Aplica_Promocoes drops promotions whose customer or minimum-total condition fails, or whose
 * entry kind is not 0 to 2. It then adds up descontoDaPromocao for the rest. descontoDaPromocao
 * picks the active items that match the promotion's product, group or subgroup code and counts
 * whole sets. It multiplies the per-set discount from Calcula_Desconto_Promocao by that count. An
 * error inside one promotion is thrown, caught and logged for that promotion alone, and the others
 * still count.
 */
#include "sale/core/promocoes.h"

#include <cmath>
#include <stdexcept>

namespace corvane::sale {

// Per-set discount by kind, e.g. unit 10.00: kind 1 with 15 gives 1.50, kind 2 with 2 gives 20.00,
// kind 3 with 7 gives 3.00; kind 4 with a set worth 30.00 and figure 25 gives 5.00. qtEntrada
// takes no part.
double Calcula_Desconto_Promocao(int tipo, double unitario, double desconto, double qtEntrada, double valorSet)
{
    Q_UNUSED(qtEntrada);
    switch (tipo) {
    case 0:
        return desconto;
    case 1:
        return unitario * desconto / 100.0;
    case 2:
        return unitario * desconto;
    case 3:
        return unitario - desconto;
    case 4:
        return valorSet - desconto;
    default:
        return 0;
    }
}

namespace {

// Reads a group or subgroup text as an integer, ignoring surrounding spaces; any text that is not
// a number throws, and the caller turns that into a logged skip of the promotion.
int codigoInteiro(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error("'" + texto.toStdString() + "' is not a valid integer value");
    return v;
}

// The discount of one promotion over the items (throws when it cannot be computed).
double descontoDaPromocao(const Promocao &p, const QList<ItemPromocao> &itens)
{
    // unitario ends as the price of the last matching item, so a kind 1 to 3 discount is priced
    // from that item alone.
    double unitario = 0, somaQtde = 0, somaValor = 0, somaValorSets = 0;
    // The set size truncated to a whole count, e.g. 2.9 gives 2; this count is used only by the
    // group and subgroup snapshot below.
    const qint64 qtSet = qint64(std::trunc(p.qtEntrada));
    for (const ItemPromocao &i : itens) {
        if (!i.ativo)
            continue;
        bool seleciona = false;
        if (p.tipoEntrada == 0) {
            seleciona = i.codigo == p.entrada;
        } else {
            const QString &texto = p.tipoEntrada == 1 ? i.grupo : i.subgrupo;
            // A blank group or subgroup just leaves the item out, without an error.
            if (texto.trimmed().isEmpty())
                continue;
            seleciona = codigoInteiro(texto) == p.entrada;
        }
        if (!seleciona)
            continue;
        unitario = i.preco;
        somaQtde += i.qtde;
        somaValor += i.total;
        // For group and subgroup, the running value is saved each time the truncated running
        // quantity is an exact multiple of the set size. With sets of 2 and items of quantity 1,
        // 1, 1 totalling 5, 6, 7, the sum reaches 2 after the second item and 11 is saved; the
        // third item brings 3, so nothing new is saved.
        if (p.tipoEntrada != 0) {
            if (qtSet == 0)
                throw std::runtime_error("Division by zero");
            if (qint64(std::trunc(somaQtde)) % qtSet == 0)
                somaValorSets = somaValor;
        }
    }
    if (p.qtEntrada == 0)
        throw std::runtime_error("Division by zero");
    // Whole sets only, e.g. 3 units with sets of 2 give 1; no complete set means no discount.
    const qint64 sets = qint64(std::trunc(somaQtde / p.qtEntrada));
    if (sets <= 0)
        return 0;
    // Average value of one set. In the example above, 11 / 1 = 11; kind 4 with figure 9 then gives
    // 2.00 per set and 2.00 in all.
    const double valorSet = (p.tipoEntrada == 0 ? somaValor : somaValorSets) / double(sets);
    return double(sets) * Calcula_Desconto_Promocao(p.tipoDesc, unitario, p.desconto, p.qtEntrada, valorSet);
}

} // namespace

double Aplica_Promocoes(const QList<Promocao> &promocoes, const QList<ItemPromocao> &itens,
                        bool clienteIdentificado, double totalCupom,
                        const std::function<void(const QString &)> &log)
{
    double total = 0;
    for (const Promocao &p : promocoes) {
        // A promotion counts only for an identified customer when it asks for one, and only once
        // the coupon total reaches maiorQue.
        if (p.soClienteIdentificado && !clienteIdentificado)
            continue;
        if (p.maiorQue > totalCupom)
            continue;
        if (p.tipoEntrada < 0 || p.tipoEntrada > 2)
            continue;
        try {
            total += descontoDaPromocao(p, itens);
        } catch (const std::exception &e) {
            if (log)
                log(QStringLiteral("Erro ao computar promoção %1, motivo: %2")
                        .arg(p.codigo)
                        .arg(QString::fromStdString(e.what())));
        }
    }
    return total;
}

} // namespace corvane::sale
