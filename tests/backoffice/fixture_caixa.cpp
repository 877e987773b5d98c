/*
 * Builds the till fixture on a fresh local database. The constructor fills the environment,
 * inserts the PARAMETROS, SEQUENCIA and CONFIG rows, and installs hooks that record dialogs,
 * receipts and program endings in the fixture's fields. The destructor removes the global hooks
 * again. `linhas` is the query path that `valor` and `conta` build on. `vendaEmDinheiro` writes
 * sales straight into the database instead of going through the screen.
 */
#include "fixture_caixa.h"

#include "platform/ui/kdialog.h"
#include "backoffice/till/operacoescaixa.h"
#include "backoffice/till/tfrmcaixa_abertura.h"
#include "devices/printer/camadaimpressao.h"
#include "sale/ui/janelasvenda.h"

#include <QFile>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace corvane::backoffice::teste {

FixtureCaixa::FixtureCaixa()
{
    // Emptied here and again in the destructor, so that windows registered by one test do not
    // reach the next.
    sale::janelasVenda().limpa();
    db = pasta.local();

    test::AmbienteTeste &g = ambiente;
    g.CodCaixa = 1;
    g.SerieCaixa = QStringLiteral("CX001");
    g.DataMovimento = dataMovimento();
    g.CodUsuario = 3;
    g.NomeUsuario = QStringLiteral("JOAO CAIXA");
    g.TipoImpressora = core::NaoFiscal;
    g.PortaImpressora = QStringLiteral("LPT1");
    g.LinhasFinaisCupom = 5;
    g.TotalizadorSangria = QStringLiteral("SG");
    g.TotalizadorSuprimento = QStringLiteral("SU");

    exec(QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, IMPRESSORA_TIPO, IMPRESSORA_PORTA, HAB_2V_SANGRIA, "
                        "PDV_ABERTO) VALUES (1, 1, 'LPT1', 1, 'NAO')"));
    exec(QStringLiteral("INSERT INTO SEQUENCIA (NUMERO, BAIXA) VALUES (41, 1)"));
    exec(QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, CAIXA_SITUACAO, CAIXA_COO_INICIAL, TOTALIZADOR_SANGRIA) "
                        "VALUES (1, NULL, 'FECHADO', '00007', 'SG')"));
    exec(QStringLiteral("INSERT INTO CONFIG (CODIGO, PARNOM, PARVAL, PARTIP) "
                        "VALUES (2, 'COLUNA_CONSULTA_PRODUTOS', '0', 'I')"));

    // Each form not queued with `queueForm` is rejected. Only message dialogs (TfrmDialog) leave
    // their text in `kdialogs`; any other form is rejected without a record.
    dialogos.setDefaultFormHandler([this](QDialog &form) {
        if (auto *d = qobject_cast<ui::TfrmDialog *>(&form))
            kdialogs << d->lb_mensagem()->text();
        return int(QDialog::Rejected);
    });
    // A non-empty `falhaRecibo` is returned as the failure reason, and nothing is recorded.
    // Otherwise the lines are kept, and an empty string reports success.
    setImpressoraReciboCaixa([this](const QStringList &linhas) {
        if (!falhaRecibo.isEmpty())
            return falhaRecibo;
        recibos << linhas;
        return QString();
    });
    TfrmCaixa_Abertura::setEncerraAplicacao([this] { ++encerramentos; });

    // The printer is released before it is created, so each fixture starts with a new one, set to
    // a zero line pause.
    devices::LiberaImpressora();
    devices::CriaImpressora()->setPausaLinha(0);
}

FixtureCaixa::~FixtureCaixa()
{
    // Undoes the constructor's hooks in the same order, so that later tests see none of this
    // fixture's handlers.
    devices::LiberaImpressora();
    setImpressoraReciboCaixa({});
    TfrmCaixa_Abertura::setEncerraAplicacao({});
    sale::janelasVenda().limpa();
}

QList<core::FormaPgto> FixtureCaixa::formas()
{
    auto forma = [](int id, const char *nome, int tipo) {
        core::FormaPgto f;
        f.id = id;
        f.Nome = QString::fromUtf8(nome);
        f.forma_tipo = tipo;
        return f;
    };
    return {forma(1, " DINHEIRO ", core::FormaDinheiro), forma(2, "valor recebido", core::FormaDinheiro),
            forma(3, "", core::FormaOutras),           forma(4, "Troco", core::FormaDinheiro),
            forma(5, "CARTAO DEBITO", core::FormaCartaoDebito)};
}

QList<QSqlRecord> FixtureCaixa::linhas(const QString &sql)
{
    QList<QSqlRecord> resultado;
    // The transaction is committed even when the query fails. The query is finished and destroyed
    // in its own scope before the commit, so no open cursor remains.
    db.transaction();
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            ADD_FAILURE() << q.lastError().text().toStdString() << " in " << sql.toStdString();
        while (q.next())
            resultado << q.record();
        q.finish();
    }
    db.commit();
    return resultado;
}

QVariant FixtureCaixa::valor(const QString &sql)
{
    const QList<QSqlRecord> r = linhas(sql);
    // No rows gives an invalid QVariant, so `conta` reads 0 for an empty result.
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

QByteArray FixtureCaixa::bytesImpressora() const
{
    QFile f(pasta.path() + QStringLiteral("/LPT1.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void FixtureCaixa::respondeKDialog(bool confirma)
{
    dialogos.queueForm([this, confirma](QDialog &form) {
        auto *d = qobject_cast<ui::TfrmDialog *>(&form);
        EXPECT_NE(d, nullptr) << "expected a message dialog, got " << form.metaObject()->className();
        if (d)
            kdialogs << d->lb_mensagem()->text();
        return int(confirma ? QDialog::Accepted : QDialog::Rejected);
    });
}

void FixtureCaixa::vendaEmDinheiro(double valor)
{
    // The counter is static, so codes stay unique across fixtures in one process: the first call
    // writes CUPOM DINHEIRO1 and its payment FDINHEIRO1.
    static int vendas = 0;
    const QString codigo = QStringLiteral("DINHEIRO%1").arg(++vendas);
    // `valor` is both the total and the products' value, with no change given.
    exec(QStringLiteral("INSERT INTO CUPOM (CODIGO, DATA, HORA, VALOR_TOTAL, VALOR_PRODUTO, VALOR_TROCO, CANCELADO) "
                        "VALUES ('%1', '%2', '00:00:01', %3, %3, 0, 0)")
             .arg(codigo, dataMovimento().toString(Qt::ISODate))
             .arg(valor));
    exec(QStringLiteral("INSERT INTO CUPOM_FORMA (CODIGO, COD_CUPOM, FORMA, FORMA_TIPO, VALOR) "
                        "VALUES ('F%1', '%1', 'DINHEIRO', 0, %2)")
             .arg(codigo)
             .arg(valor));
}

} // namespace corvane::backoffice::teste
