// The store of the terminal's configuration: reads this terminal's PARAMETROS row and the
// shop's CONFIG settings row of the local database into a core::ConfiguracaoTerminal.
//
// The start-up reads in three steps because the payment-form table is built between the second
// and the third, and each step fails on its own: the terminal's row first (a failure there ends
// the start-up), then the shop settings, then the terminal's remaining switches (a failure in
// either is told and the start-up goes on). Each step only writes the members it reads, so what
// a failed step did not reach keeps the value it had.
#pragma once

#include "core/terminal.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace corvane::app {

class ArmazemTerminal
{
public:
    explicit ArmazemTerminal(QSqlDatabase db);

    // COD_CAIXA of the first PARAMETROS row, that terminal's row (kept for leParametrosFinais),
    // the printer, drawer, sale and DANFE switches and the scale. The scale's columns never fail
    // the step: unreadable, the scale stays as it was (BalancaModelo 0: none). Throws
    // db::DatabaseError for an unreadable table or a missing column.
    void leParametros(core::ConfiguracaoTerminal &c);
    // The CONFIG settings row (the one without a parameter name): the shop's settings and the
    // payment-form name lists (left absent without a row). Answers usa_tef_tecban. Throws
    // db::DatabaseError.
    int leConfig(core::ConfiguracaoTerminal &c);
    // The remaining switches of the row leParametros read, the program folder `pastaPrograma`
    // (without a trailing separator) and its configuration file, the series and the decimals.
    // EnviaEmailFechamento is only ever switched on here. Throws db::DatabaseError for a missing
    // column.
    void leParametrosFinais(core::ConfiguracaoTerminal &c, int usaTefTecban, const QString &pastaPrograma);

    // PARAMETROS.FORMAS_PGTO of the terminal `codCaixa` (empty without a row). Throws
    // db::DatabaseError.
    QString mascaraFormas(int codCaixa);

    // LOCKUM_APP of the terminal of the first PARAMETROS row, read in one transaction (0 for
    // NULL, for no row, or for an empty table). Throws db::DatabaseError.
    int lockumApp();

    // "SELECT <campo> FROM <tabela> WHERE <chave> = ?" with `valor` bound: the first row's value
    // (invalid with no row). The names must be plain SQL names (anything else is refused with
    // db::DatabaseError, as is a failing statement).
    QVariant valorColuna(const QString &campo, const QString &tabela, const QString &chave, int valor);
    // "SELECT <campo> FROM <tabela>": the first row's value (invalid with no row).
    QVariant valorColuna(const QString &campo, const QString &tabela);

    // The operators' names (ADM.INFO1), in the order the table gives them. Throws
    // db::DatabaseError.
    QStringList nomesOperadores();
    // ADM.CODIGO of the first operator (by CODIGO) of level `nivel` whose password is `senha`
    // (both compared as text, equality); nothing when there is none or either is wider than
    // the columns can hold. Throws db::DatabaseError.
    std::optional<int> supervisor(const QString &senha, const QString &nivel);

    // An operator the login found: ADM.CODIGO and the name (INFO1).
    struct Operador
    {
        QVariant codigo;
        QString nome;
    };
    // The first operator (by CODIGO) whose code written as text matches the LIKE pattern
    // `usuario` and whose password is `senha`; without one, the first whose upper-cased name
    // matches it. Nothing when neither, or when a text is wider than the columns can hold.
    // Throws db::DatabaseError.
    std::optional<Operador> operador(const QString &usuario, const QString &senha);

    // A payment-form name list as stored in CONFIG: items end at a comma or a blank; an item in
    // double quotes may hold both ("" inside it is one quote).
    static QStringList separaNomes(const QString &texto);

private:
    QSqlDatabase m_db;
    QSqlRecord m_parametros;
    bool m_temParametros = false;
};

} // namespace corvane::app
