// The receivables on real databases: the shop's server database (customers, among them
// "D'ÁVILA", the settings, this terminal's open till, two bank accounts, sequence rows and
// instalments made by the test) and this terminal's local database (SEQUENCIA, the receipt
// printer on the port file LPT1.txt, the receipt template in Report/), with a scripted dialog
// service.
#pragma once

#include "backoffice/receivables/receberstore.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/servidor_firebird.h"
#include "support/ambiente_teste.h"
#include "support/test_database.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <memory>

namespace corvane::backoffice::receivables::teste {

class FixtureReceber
{
public:
    // `servidorReal`: the server database on the tests' Firebird server (loopback) instead of
    // an embedded copy in the program folder.
    explicit FixtureReceber(bool servidorReal = false);
    // Another till (`codCaixa`, its own program folder and local database) on the server
    // database another fixture made and filled, reached through `servidorDeOutro`.
    FixtureReceber(const db::ConnectionSettings &servidorDeOutro, int codCaixa);
    ~FixtureReceber();

    std::unique_ptr<test::BaseServidorTeste> base;
    test::TestProgramFolder pasta;
    QSqlDatabase servidor, local;
    test::AmbienteTeste ambiente; // the till's environment, over the values set here
    ui::ScriptedDialogService dialogos;

    static QDate hoje() { return QDate::currentDate(); }

    // An open instalment of customer 000002 (or `cliente`) due `dias` from today.
    void parcela(const QString &codigo, double valor, int dias, const QString &cliente = QStringLiteral("000002"),
                 const QString &nossoNumero = QString());
    ConfigReceber config() { return ReceberStore(servidor).config(); }

    void execServidor(const QString &sql) { base ? base->exec(servidor, sql) : pasta.exec(servidor, sql); }
    QList<QSqlRecord> linhas(QSqlDatabase db, const QString &sql);
    QVariant valor(QSqlDatabase db, const QString &sql);
    int conta(QSqlDatabase db, const QString &sql) { return valor(db, sql).toInt(); }
    // Every row of the receivables' tables as text, to compare before and after.
    QString fotografia();
    QByteArray bytesImpressora() const;

private:
    void preparaCaixa(int codCaixa);
};

} // namespace corvane::backoffice::receivables::teste
