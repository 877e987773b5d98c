// The card receipt of the dial-up exchange recorded as the program records it: a TEFDiscado as the
// program makes it writes each printed receipt's NAO_FISCAL row into the local database (a real
// Firebird copy) through the sale's store the program installs, with the terminal and session of
// the program's values; a row that cannot be written is logged and the receipt still counts as
// printed.
#include "app/composicao.h"
#include "app/globais.h"
#include "devices/fiscal/simuladorecf.h"
#include "devices/fiscal/unecf.h"
#include "devices/tef/naofiscaltef.h"
#include "devices/tef/untef.h"
#include "platform/core/paths.h"
#include "platform/database/conexaolocal.h"
#include "platform/database/firebird.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::tef;

namespace {

struct Linha
{
    QString codigo, ecf, indice, descricao, coo, denominacao, grg;
    QDate data;
    double valor = 0;
    int codCaixa = 0;
    bool temHora = false;
};

QList<Linha> linhas(QSqlDatabase db)
{
    QList<Linha> r;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT CODIGO, ECF, INDICE, DESCRICAO, COO, DENOMINACAO, GRG, DATA, VALOR, "
                                      "COD_CAIXA, HORA FROM NAO_FISCAL ORDER BY INDICE")));
    while (q.next())
        r << Linha{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                   q.value(3).toString().trimmed(), q.value(4).toString().trimmed(), q.value(5).toString().trimmed(),
                   q.value(6).toString().trimmed(), q.value(7).toDate(), q.value(8).toDouble(), q.value(9).toInt(),
                   q.value(10).toTime().isValid()};
    return r;
}

} // namespace

TEST(NaoFiscalTEF, TheProgramRecordsEachPrintedReceiptInTheLocalDatabase)
{
    test::TestProgramFolder pasta;
    setProgramFolder(pasta.path());
    QSqlDatabase db = pasta.local();
    const QString nome = QString::fromLatin1(db::NomeConexaoLocal);
    {
        QSqlDatabase conexao = QSqlDatabase::cloneDatabase(db, nome);
        ASSERT_TRUE(conexao.open());
    }
    struct Sai
    {
        QString nome;
        ~Sai()
        {
            QSqlDatabase::database(nome, false).close();
            QSqlDatabase::removeDatabase(nome);
            fiscal::setBibliotecaECF(1, nullptr);
            app::reiniciaGlobais();
            setProgramFolder(QString());
        }
    } sai{nome};
    ui::ScriptedDialogService dialogos;
    // The terminal and the session of the program's values, read as the composition installs.
    app::reiniciaGlobais();
    app::ComposicaoPrograma composicao;
    composicao.compoe();
    app::Globais &g = app::globais();
    g.SerieCaixa = QStringLiteral("CX001");
    g.CodCaixa = 1;
    g.CodUsuario = 3;
    g.DataMovimento = QDate(2024, 5, 17);

    fiscal::SimuladorECF ecf(fiscal::SimuladorECF::Fabricante::Bematech);
    fiscal::setBibliotecaECF(1, &ecf);
    fiscal::setImpressoraFiscal([] { return true; });
    TEFDiscado tef; // as the program makes it: no writer of our own
    tef.tempos.pausaImpressoraMs = 1;
    tef.modeloECF = 1;
    tef.NumeroCupom = QStringLiteral("000050");
    tef.CamposTEF[3] = QStringLiteral("1050");
    QDir().mkpath(tef.pastaLocal());
    const auto comprovante = [&] {
        QFile imp(tef.pastaLocal() + QStringLiteral("/TEF.Imp"));
        ASSERT_TRUE(imp.open(QIODevice::WriteOnly));
        imp.write("VIA CLIENTE\r\nVALOR 10,50\r\n \r\n");
    };
    comprovante();
    fiscal::RespostaECF = QStringLiteral("OK");
    ASSERT_TRUE(tef.ImprimeComprovanteTEF(QStringLiteral("V")));
    comprovante();
    ASSERT_TRUE(tef.ImprimeComprovanteTEF(QStringLiteral("R")));

    const QList<Linha> r = linhas(db);
    ASSERT_EQ(r.size(), 2);
    const Linha &cc = r[0];
    EXPECT_EQ(cc.codigo, QStringLiteral("000000000000000CX001001000000000050"));
    EXPECT_EQ(cc.ecf, QStringLiteral("CX001"));
    EXPECT_EQ(cc.data, QDate(2024, 5, 17));
    EXPECT_EQ(cc.indice, QStringLiteral("CC"));
    EXPECT_EQ(cc.descricao, QStringLiteral("CNFV"));
    EXPECT_DOUBLE_EQ(cc.valor, 10.5);
    EXPECT_EQ(cc.coo, QStringLiteral("000050"));
    EXPECT_EQ(cc.denominacao, QStringLiteral("CC"));
    EXPECT_EQ(cc.codCaixa, 1);
    EXPECT_TRUE(cc.temHora);
    const Linha &rg = r[1];
    EXPECT_EQ(rg.indice, QStringLiteral("RG"));
    EXPECT_EQ(rg.descricao, QStringLiteral("RELATÓRIO GERENCIAL"));
    EXPECT_DOUBLE_EQ(rg.valor, 0);
    EXPECT_EQ(rg.coo, tef.NumeroCupom); // the management report's own coupon
    EXPECT_FALSE(rg.grg.isEmpty());

    // The database gone: the receipt is still printed and the lost row is in the log.
    QSqlDatabase::database(nome, false).close();
    comprovante();
    EXPECT_TRUE(tef.ImprimeComprovanteTEF(QStringLiteral("V")));
    EXPECT_EQ(tef.StatusTEF, QStringLiteral("0"));
    QFile log(pasta.path() + QStringLiteral("/logPDV.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(QStringLiteral("TEF - registro não fiscal do comprovante (CNFV"))); // Windows-1252
    EXPECT_EQ(linhas(db).size(), 2);
}
