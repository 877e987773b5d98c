// A day of sales on the local database: cash with change, two cash rows on one coupon, card,
// store credit, a gift voucher of a salesperson without an ADM row, a coupon without payment
// rows, a cancelled coupon, a sale of the day before, a supply, two withdrawals of one amount
// and a receipt row; items of the five counted products, one of them cancelled.
#pragma once

#include "../fixture_caixa.h"

namespace corvane::backoffice::teste {

// One CUPOM row. desconto and acrescimo default to 0, so most entries list only eight values.
struct Cupom
{
    const char *codigo;
    const char *data;
    const char *hora;
    int operador;
    int vendedor;
    double total;
    double troco;
    int cancelado;
    double desconto = 0;
    double acrescimo = 0;
};

// One CUPOM_FORMA row; tipo is written to FORMA_TIPO.
struct Forma
{
    const char *cupom;
    const char *forma;
    int tipo;
    double valor;
};

// Operators 3 and 4 get ADM rows. C6's salesperson 99 has none, which gives the gift voucher of a
// salesperson without an ADM row.
inline void semeia(FixtureCaixa &f)
{
    f.exec(QStringLiteral("INSERT INTO ADM (CODIGO, INFO1) VALUES (3, 'JOAO CAIXA');"
                          "INSERT INTO ADM (CODIGO, INFO1) VALUES (4, 'MARIA')"));
    // C4 is cancelled, C7 gets no payment row, and C8 falls on 2024-05-16, the day before the
    // others.
    const Cupom cupons[] = {
        {"C1", "2024-05-17", "10:00:00", 3, 3, 80, 20, 0},
        {"C2", "2024-05-17", "11:00:00", 3, 3, 50, 0, 0, 5, 0},
        {"C3", "2024-05-17", "12:00:00", 4, 4, 30, 0, 0, 0, 2},
        {"C4", "2024-05-17", "13:00:00", 3, 3, 40, 0, 1},
        {"C5", "2024-05-17", "14:00:00", 3, 3, 25, 5, 0},
        {"C6", "2024-05-17", "15:00:00", 3, 99, 12, 0, 0},
        {"C7", "2024-05-17", "16:00:00", 3, 3, 7, 0, 0},
        {"C8", "2024-05-16", "16:00:00", 3, 3, 999, 0, 0},
    };
    // total fills both VALOR_TOTAL and VALOR_PRODUTO through the repeated %6. Each later arg
    // replaces the lowest placeholder left, so desconto and acrescimo end up in %9 and %10.
    for (const Cupom &c : cupons)
        f.exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, DATA, HORA, COD_OPERADOR, COD_VENDEDOR, VALOR_TOTAL, "
                              "VALOR_PRODUTO, VALOR_TROCO, CANCELADO, VALOR_DESCONTO, VALOR_ACRESCIMO) "
                              "VALUES ('%1', '%2', '%3', %4, %5, %6, %6, %7, %8, %9, %10)")
                   .arg(QLatin1String(c.codigo), QLatin1String(c.data), QLatin1String(c.hora))
                   .arg(c.operador).arg(c.vendedor).arg(c.total).arg(c.troco).arg(c.cancelado)
                   .arg(c.desconto).arg(c.acrescimo));
    // C1 pays 100 against a total of 80 with 20 change (100 − 20 = 80). C5 pays two cash rows, 10
    // + 20 = 30, against 25 with 5 change.
    const Forma formas[] = {
        {"C1", "DINHEIRO", 0, 100}, {"C2", "CARTAO CREDITO", 2, 50}, {"C3", "CREDIARIO", 4, 30},
        {"C4", "DINHEIRO", 0, 40},  {"C5", "DINHEIRO", 0, 10},       {"C5", "DINHEIRO", 0, 20},
        {"C6", "VALE PRESENTE", 9, 12}, {"C8", "DINHEIRO", 0, 999},
    };
    int n = 0;
    // The pre-increment numbers the payment rows F1 to F8 in array order.
    for (const Forma &fp : formas)
        f.exec(QStringLiteral("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, FORMA_TIPO, VALOR) "
                              "VALUES ('F%1', '%2', '%3', %4, %5)")
                   .arg(++n).arg(QLatin1String(fp.cupom), QLatin1String(fp.forma)).arg(fp.tipo).arg(fp.valor));
    // One supply of 100, two withdrawals of 30 each by operators 3 and 4, and one receipt row of
    // 5, all on 2024-05-17.
    f.exec(QStringLiteral(
        "INSERT INTO NAO_FISCAL (CODIGO, DATA, HORA, INDICE, DESCRICAO, VALOR, CODVENDEDOR, COD_OPERADOR) "
        "VALUES ('N1', '2024-05-17', '08:30:00', 'SU', 'SUPRIMENTO', 100, 3, 3);"
        "INSERT INTO NAO_FISCAL (CODIGO, DATA, HORA, INDICE, DESCRICAO, VALOR, CODVENDEDOR, COD_OPERADOR) "
        "VALUES ('N2', '2024-05-17', '12:30:00', 'SG', 'SANGRIA', 30, 3, 3);"
        "INSERT INTO NAO_FISCAL (CODIGO, DATA, HORA, INDICE, DESCRICAO, VALOR, CODVENDEDOR, COD_OPERADOR) "
        "VALUES ('N3', '2024-05-17', '15:30:00', 'SG', 'SANGRIA', 30, 4, 4);"
        "INSERT INTO NAO_FISCAL (CODIGO, DATA, HORA, INDICE, DESCRICAO, VALOR, CODVENDEDOR, COD_OPERADOR) "
        "VALUES ('N4', '2024-05-17', '16:30:00', 'RG', 'RECEBIMENTO', 5, 3, 3)"));
    // Items use products 1 and 2. I3 on C2 is cancelled; I4 sits on the cancelled coupon C4.
    f.exec(QStringLiteral(
        "INSERT INTO ESTOQUE (CODIGO, NOME) VALUES (1, 'MD COPO ACAI');"
        "INSERT INTO ESTOQUE (CODIGO, NOME) VALUES (2, 'SALADA DE FRUTAS SIMPLES');"
        "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, COD_PRODUTO, CANCELADO) VALUES ('I1', 'C1', 1, 0);"
        "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, COD_PRODUTO, CANCELADO) VALUES ('I2', 'C2', 2, 0);"
        "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, COD_PRODUTO, CANCELADO) VALUES ('I3', 'C2', 2, 1);"
        "INSERT INTO CUPOM_ITEM (CODIGO, COD_CUPOM, COD_PRODUTO, CANCELADO) VALUES ('I4', 'C4', 1, 0)"));
}

} // namespace corvane::backoffice::teste
