// The send's store over a real local database: the note number and folders of this terminal's
// row only, the unsent contingency coupons found in any month's folder and marked 3, and the
// note being issued kept with its number in the terminal's row across a new store object.
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/store/sqlvenda.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace corvane::sale::nfce;

TEST(ArmazemNFCeBanco, NumbersFoldersContingenciesAndThePendingNote)
{
    corvane::test::TestProgramFolder pasta;
    QSqlDatabase db = pasta.local();
    const QString contingencias = pasta.path() + QStringLiteral("/Cont");
    pasta.exec(db, QStringLiteral("delete from PARAMETROS; "
                                  "insert into PARAMETROS (COD_CAIXA, NFCE_NUMERO, NFCE_PASTA_CONTINGENCIAS) "
                                  "values (1, 41, '%1'); "
                                  "insert into PARAMETROS (COD_CAIXA, NFCE_NUMERO) values (2, 900); "
                                  "insert into CUPOM (CODIGO, COD_CAIXA, NFCE_NUM, CHAVE_NFCE, OFFLINE) "
                                  "values ('A', 1, 40, '%2', 1); "
                                  "insert into CUPOM (CODIGO, COD_CAIXA, NFCE_NUM, CHAVE_NFCE, OFFLINE) "
                                  "values ('B', 1, 39, '%3', 0); "
                                  "insert into CUPOM (CODIGO, COD_CAIXA, NFCE_NUM, CHAVE_NFCE, OFFLINE) "
                                  "values ('C', 2, 38, '%4', 1)")
                                   .arg(contingencias, QString(44, QLatin1Char('1')), QString(44, QLatin1Char('2')),
                                        QString(44, QLatin1Char('3'))));
    // A note left in an earlier month's folder.
    ASSERT_TRUE(QDir().mkpath(contingencias + QStringLiteral("/202401")));
    QFile f(contingencias + QStringLiteral("/202401/") + QString(44, QLatin1Char('1')) + QStringLiteral("-nfe.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    ArmazemNFCeBanco armazem(db, 1);
    EXPECT_EQ(armazem.numeroAtual(), 41);
    armazem.gravaProximoNumero(42);
    EXPECT_EQ(armazem.numeroAtual(), 42);
    // Moved up only, by this terminal's row alone.
    armazem.avancaNumero(42);
    armazem.avancaNumero(40);
    EXPECT_EQ(armazem.numeroAtual(), 42);
    armazem.avancaNumero(43);
    EXPECT_EQ(armazem.numeroAtual(), 43);
    EXPECT_EQ(ArmazemNFCeBanco(db, 2).numeroAtual(), 900); // the other terminal's row is untouched

    const PastasNFCe p = armazem.pastas();
    EXPECT_EQ(p.contingencias, contingencias);
    EXPECT_EQ(p.validadas, pasta.path() + QStringLiteral("/NFCe/Validadas"));

    const QList<ContingenciaPendente> pendentes = armazem.contingenciasPendentes();
    ASSERT_EQ(pendentes.size(), 1);
    EXPECT_EQ(pendentes[0].chave, QString(44, QLatin1Char('1')));
    EXPECT_EQ(pendentes[0].arquivo, f.fileName());
    // The last sending error is kept on the coupon until the note is sent.
    armazem.gravaErroContingencia(pendentes[0].chave, QStringLiteral("Rejeição 464: QR inválido"));
    const auto erroGravado = [&] {
        return corvane::sale::sql::leLinha(db, QStringLiteral("select ERRO_CONTINGENCIA from CUPOM where CODIGO = 'A'"),
                                           {}, 1)[0];
    };
    EXPECT_EQ(erroGravado().toString(), QStringLiteral("Rejeição 464: QR inválido"));
    armazem.marcaContingenciaEnviada(pendentes[0].chave, QStringLiteral("151240000000007"), pendentes[0].chave);
    EXPECT_TRUE(armazem.contingenciasPendentes().isEmpty());
    EXPECT_TRUE(erroGravado().isNull());
    EXPECT_EQ(ArmazemNFCeBanco(db, 2).contingenciasPendentes().size(), 1);

    EXPECT_FALSE(armazem.pendente().has_value());
    NotaPendente n;
    n.cupom = QStringLiteral("CUPOM-9");
    n.numero = 43;
    n.chave = QString(44, QLatin1Char('5'));
    n.arquivo = QStringLiteral("/x/y-nfe.xml");
    n.estado = NotaPendente::Contingencia;
    n.protocolo = QStringLiteral("151240000000008");
    // The note and its number in one write: the next number moves past it.
    armazem.gravaPendente(n);
    const EstadoNFCe lido = ArmazemNFCeBanco(db, 1).estado();
    ASSERT_TRUE(lido.pendente.has_value());
    EXPECT_EQ(lido.pendente->cupom, n.cupom);
    EXPECT_EQ(lido.pendente->numero, 43);
    EXPECT_EQ(lido.pendente->chave, n.chave);
    EXPECT_EQ(lido.pendente->arquivo, n.arquivo);
    EXPECT_EQ(lido.pendente->estado, NotaPendente::Contingencia);
    EXPECT_EQ(lido.pendente->protocolo, n.protocolo);
    EXPECT_EQ(lido.numero, 44);
    EXPECT_EQ(lido.pastas.contingencias, contingencias);
    EXPECT_FALSE(ArmazemNFCeBanco(db, 2).pendente().has_value());
    EXPECT_EQ(ArmazemNFCeBanco(db, 2).numeroAtual(), 900);
    // Kept without giving the number back, or refused and the number given back unless the
    // next number moved on since.
    armazem.descartaPendente(n, false);
    EXPECT_FALSE(armazem.pendente().has_value());
    EXPECT_EQ(armazem.numeroAtual(), 44);
    armazem.gravaPendente(n);
    armazem.descartaPendente(n, true);
    EXPECT_EQ(armazem.numeroAtual(), 43);
    armazem.gravaPendente(n);
    armazem.gravaProximoNumero(50);
    armazem.descartaPendente(n, true);
    EXPECT_EQ(armazem.numeroAtual(), 50);
    // A note of a number below the next one leaves the next one as it is.
    armazem.gravaPendente(n);
    EXPECT_EQ(armazem.numeroAtual(), 50);
    // No row for the terminal: the note is not silently lost.
    EXPECT_THROW(ArmazemNFCeBanco(db, 7).gravaPendente(n), std::runtime_error);
}

// A terminal updated while a note was being issued by the release that kept it in a file: the note
// is read from the file once, carried into the terminal's row with its number moved past it, and
// the file removed.
TEST(ArmazemNFCeBanco, TheNoteAnEarlierReleaseKeptInAFileIsCarriedIntoTheRow)
{
    corvane::test::TestProgramFolder pasta;
    QSqlDatabase db = pasta.local();
    pasta.exec(db, QStringLiteral("delete from PARAMETROS; insert into PARAMETROS (COD_CAIXA, NFCE_NUMERO) values (3, 12)"));
    ASSERT_TRUE(QDir().mkpath(pasta.path() + QStringLiteral("/BD")));
    QFile antigo(pasta.path() + QStringLiteral("/BD/NFCePendente3.json"));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write(R"({"cupom":"CUPOM-7","numero":12,"chave":")" + QByteArray(44, '7')
                 + R"(","arquivo":"/v/n-nfe.xml","estado":1,"protocolo":""})");
    antigo.close();

    const EstadoNFCe lido = ArmazemNFCeBanco(db, 3).estado();
    ASSERT_TRUE(lido.pendente.has_value());
    EXPECT_EQ(lido.pendente->cupom, QStringLiteral("CUPOM-7"));
    EXPECT_EQ(lido.pendente->numero, 12);
    EXPECT_EQ(lido.pendente->chave, QString(44, QLatin1Char('7')));
    EXPECT_EQ(lido.pendente->estado, NotaPendente::Assinada);
    EXPECT_EQ(lido.numero, 13);
    EXPECT_FALSE(antigo.exists());
    // From the row from now on.
    const EstadoNFCe depois = ArmazemNFCeBanco(db, 3).estado();
    ASSERT_TRUE(depois.pendente.has_value());
    EXPECT_EQ(depois.pendente->arquivo, QStringLiteral("/v/n-nfe.xml"));
    EXPECT_EQ(depois.numero, 13);
}
