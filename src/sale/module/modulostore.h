// The companion order module's statements: the terminal's counters and settings it reads and
// adds to, the customer a command registers, the coupon of an order, and the catalogue the
// companion is given. Every write runs in a transaction of its own; every failure throws
// sql::ErroBanco with the driver's text.
#pragma once

#include "sale/module/pedidomodulo.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

namespace corvane::sale::modulo {

// PARAMETROS of the terminal: TEXTO_RODAPE (trimmed), MODULO_NUMPED, MODULO_BRIVANTA_NUMBAT and
// GAVETA_TIPO.
QString leRodape(QSqlDatabase db, int codCaixa);
int leNumeroPedido(QSqlDatabase db, int codCaixa);
int leNumeroBatidos(QSqlDatabase db, int codCaixa);
int leTipoGaveta(QSqlDatabase db, int codCaixa);
// MODULO_NUMPED += n + 1; MODULO_BRIVANTA_NUMBAT += n.
void somaNumeroPedido(QSqlDatabase db, int codCaixa, int n);
void somaNumeroBatidos(QSqlDatabase db, int codCaixa, int n);

// A new CLIENTE row `codigo` from the companion's customer (active, no credit).
void gravaClienteModulo(QSqlDatabase db, int codigo, const ClienteModulo &c);
// The customer `codigo` with its city's code (C.*, CODIGO_MUNICIPIO); empty when unknown.
QList<QSqlRecord> leClienteComMunicipio(QSqlDatabase db, int codigo);

// The newest coupon of order `pedido` stored between `de` and `ate` ("" when none).
QString numeroCupomDoPedido(QSqlDatabase db, int pedido, const QDateTime &de, const QDateTime &ate);
// CUPOM.NUMPED of the coupon `numeroCupom`.
void gravaPedidoNoCupom(QSqlDatabase db, int numped, const QString &numeroCupom);
// The made-to-order items ("BVB" grid codes) of the cancelled coupon `numeroCupom`.
int contaBatidosCancelados(QSqlDatabase db, const QString &numeroCupom);

// The catalogue's rows, by code: customers (12 columns), groups, subgroups, active products and
// the supervisors' passwords.
QList<QSqlRecord> leClientesExportacao(QSqlDatabase db);
QList<QSqlRecord> leGruposExportacao(QSqlDatabase db);
QList<QSqlRecord> leSubgruposExportacao(QSqlDatabase db);
QList<QSqlRecord> leProdutosExportacao(QSqlDatabase db);
QList<QSqlRecord> leSenhasSupervisor(QSqlDatabase db);

} // namespace corvane::sale::modulo
