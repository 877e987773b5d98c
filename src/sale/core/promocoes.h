// The promotion engine: one coupon-level discount (DescontoPromocao) from the promotions active
// now and the active items of the sale. It never touches an item: no row, no item total and no
// item discount changes; the closing panel takes the result as a coupon discount of its own,
// kept apart from the item discounts.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace corvane::sale {

// One row of PROMOCAO that is active now (ativo = 1, data_inicio <= now <= data_fim).
struct Promocao
{
    int codigo = 0;
    bool soClienteIdentificado = false; // c_cli_ident = 1
    double maiorQue = 0;                // c_maiorque: smallest TotalCupom for which it counts
    int tipoEntrada = 0;                // 0 product, 1 group, 2 subgroup; others ignored
    int entrada = 0;                    // the product, group or subgroup code
    double qtEntrada = 0;               // quantity that makes one set
    double desconto = 0;                // the figure read according to tipoDesc
    int tipoDesc = 0;
};

// An item of the sale as the engine reads it.
struct ItemPromocao
{
    bool ativo = true;   // an item row not cancelled
    int codigo = 0;
    QString grupo;       // texts as the grid holds them; compared as integers
    QString subgrupo;
    double qtde = 0;
    double preco = 0;
    double total = 0;
};

// The discount of one set, by kind: 0 the figure itself, 1 that percentage of one unit,
// 2 that many units free, 3 one unit at the price given, 4 the set sold for the figure;
// other kinds 0.
double Calcula_Desconto_Promocao(int tipo, double unitario, double desconto, double qtEntrada, double valorSet);

// Sum of the promotions' discounts over the items. `clienteIdentificado`: the sale's customer
// document is set. A promotion that cannot be computed (a group that is not a number, a set
// quantity of 0) is reported through `log` ("Erro ao computar promoção N, motivo: ...") and
// skipped; what it added before the error stays.
double Aplica_Promocoes(const QList<Promocao> &promocoes, const QList<ItemPromocao> &itens,
                        bool clienteIdentificado, double totalCupom,
                        const std::function<void(const QString &)> &log = {});

} // namespace corvane::sale
