// The till windows on a real local database: this terminal (COD_CAIXA 1, receipt printer on
// the port "LPT1", i.e. the file LPT1.txt of the test's program folder), SEQUENCIA at 41, the
// CONFIG settings row and one name/value row, a scripted dialog service, the designed
// receipts captured, and the program's ending recorded instead of done.
#pragma once

#include "core/formaspgto.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/ambiente_teste.h"
#include "support/test_database.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace corvane::backoffice::teste {

class FixtureCaixa
{
public:
    FixtureCaixa();
    ~FixtureCaixa();

    test::TestProgramFolder pasta;
    QSqlDatabase db;
    ui::ScriptedDialogService dialogos;
    test::AmbienteTeste ambiente; // the till's environment, over the values set here
    QList<QStringList> recibos;   // designed receipts printed, in order
    QString falhaRecibo;          // when set, the designed receipt fails with this reason
    int encerramentos = 0;        // times the program was told to end
    QStringList kdialogs;         // texts of the message dialogs answered by the default handler

    static QDate dataMovimento() { return QDate(2024, 5, 17); }
    static QList<core::FormaPgto> formas();

    void exec(const QString &sql) { pasta.exec(db, sql); }
    QVariant valor(const QString &sql);
    int conta(const QString &sql) { return valor(sql).toInt(); }
    // Every row of a query (fails the test on error).
    QList<QSqlRecord> linhas(const QString &sql);
    // What the receipt printer's port holds.
    QByteArray bytesImpressora() const;
    // Texts of the message boxes shown (not the message dialogs).
    QStringList mensagens() const { return dialogos.messageTexts(); }
    // Queues an answer to the next message dialog (KDialog): true confirms. The dialog's text
    // is recorded in `kdialogs`.
    void respondeKDialog(bool confirma);
    // A cash sale of `valor` early on the day's business date (a CUPOM row and its DINHEIRO
    // payment), so that withdrawals up to it find the cash in the drawer.
    void vendaEmDinheiro(double valor);
};

} // namespace corvane::backoffice::teste
