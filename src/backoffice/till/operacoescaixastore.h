// The till's statements outside a sale: the non-fiscal operation record (table NAO_FISCAL,
// written through ST_NAO_FISCAL), the payment row of a cash supply, the till-opening update of
// the shop settings and the terminal's second-copy flag of the withdrawal receipt.
//
// Every statement runs in a transaction of its own unless the caller passes rows to write
// together; every failure throws db::DatabaseError with the driver's text.
#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>
#include <QVariant>

#include <optional>

namespace corvane::backoffice {

// One NAO_FISCAL row (the columns of ST_NAO_FISCAL). GRG, CDC and COD_CAIXA are written NULL
// by the till operations; an invalid QVariant is a NULL.
struct RegistroNaoFiscal
{
    QString codigo;       // ChaveCupom
    QString ecf;          // SerieCaixa
    QDate data;           // DataMovimento
    QString indice;       // the totaliser code of the operation
    QString descricao;    // "SANGRIA", "SUPRIMENTO", ...
    double valor = 0;
    QString coo;
    QString gnf;
    QVariant grg;
    QVariant cdc;
    QString denominacao;  // "CN"
    QTime hora;
    QVariant codVendedor;
    QVariant codCaixa;
    QVariant codOperador;
};

// The payment row of a supply (ST_CUPOM_FORMA_INSERT); no CUPOM row goes with it.
struct FormaSuprimento
{
    QString codigo;       // ChaveCupomForma(1)
    QString codCupom;     // ChaveCupom
    QString forma;
    double valor = 0;
    int formaTipo = 0;    // written NULL when negative (a form the table does not know)
};

// Writes the record (and the supply's payment row when given) as one unit of work.
void gravaNaoFiscal(QSqlDatabase db, const RegistroNaoFiscal &registro,
                    const std::optional<FormaSuprimento> &forma = std::nullopt);

// The till opening's update of the settings row of CONFIG (the row whose PARNOM is NULL):
// the business date, "ABERTO" and the first document number of the day. The name/value
// parameter rows are left alone.
void gravaAberturaCaixa(QSqlDatabase db, const QDate &data, const QString &cooInicial);

// PARAMETROS.HAB_2V_SANGRIA of this terminal (0 for NULL or no row).
int leHab2VSangria(QSqlDatabase db, int codCaixa);

} // namespace corvane::backoffice
