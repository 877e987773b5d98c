// The send's store over a real local database: the note number and folders of this terminal's
// row only, the unsent contingency coupons found in any month's folder and marked 3, and the
// note being issued kept in its file across a new store object.
#include "sale/nfce/armazemnfcebanco.h"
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
    n.numero = 42;
    n.chave = QString(44, QLatin1Char('5'));
    n.arquivo = QStringLiteral("/x/y-nfe.xml");
    n.estado = NotaPendente::Autorizada;
    n.protocolo = QStringLiteral("151240000000008");
    armazem.gravaPendente(n);
    const std::optional<NotaPendente> lida = ArmazemNFCeBanco(db, 1).pendente();
    ASSERT_TRUE(lida.has_value());
    EXPECT_EQ(lida->cupom, n.cupom);
    EXPECT_EQ(lida->numero, 42);
    EXPECT_EQ(lida->estado, NotaPendente::Autorizada);
    EXPECT_EQ(lida->protocolo, n.protocolo);
    armazem.gravaPendente(std::nullopt);
    EXPECT_FALSE(armazem.pendente().has_value());
}
