// The receivables on real databases: the shop's server database (customers, among them
// "D'ÁVILA", the settings, this terminal's open till, two bank accounts, sequence rows and
// instalments made by the test) and this terminal's local database (SEQUENCIA, the receipt
// printer on the port file LPT1.txt, the receipt template in Report/), with a scripted dialog
// service.
#pragma once

#include "app/globais.h"
#include "backoffice/receivables/receberstore.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

namespace corvane::backoffice::receivables::teste {

class FixtureReceber
{
public:
    FixtureReceber();
    ~FixtureReceber();

    test::TestProgramFolder pasta{true};
    QSqlDatabase servidor, local;
    ui::ScriptedDialogService dialogos;

    static QDate hoje() { return QDate::currentDate(); }

    // An open instalment of customer 000002 (or `cliente`) due `dias` from today.
    void parcela(const QString &codigo, double valor, int dias, const QString &cliente = QStringLiteral("000002"),
                 const QString &nossoNumero = QString());
    ConfigReceber config() { return ReceberStore(servidor).config(); }

    void execServidor(const QString &sql) { pasta.exec(servidor, sql); }
    QList<QSqlRecord> linhas(QSqlDatabase db, const QString &sql);
    QVariant valor(QSqlDatabase db, const QString &sql);
    int conta(QSqlDatabase db, const QString &sql) { return valor(db, sql).toInt(); }
    // Every row of the receivables' tables as text, to compare before and after.
    QString fotografia();
    QByteArray bytesImpressora() const;
};

} // namespace corvane::backoffice::receivables::teste
