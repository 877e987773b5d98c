// The till killed with SIGKILL while issuing the NFC-e: after signing and before the answer, and
// after the answer and before the sale stored it. The restarted till, on the same database and
// folders, ends the sale with one note, and the simulator received that one note only.
#include "nota_support.h"

#include "nfce/emission/webservices/fiscalnfewebservicesowner.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "sale/nfce/store/armazemnfcebanco.h"
#include "sale/nfce/envianfce.h"
#include "support/sefaz_simulator.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

using namespace comptest;
using namespace corvane::sale::nfce;

namespace {

using LeituraColapso = notateste::LeituraMT;

VendaNota vendaColapso() { return notateste::vendaAgua(); }

void configurar(TFiscalNFe &fiscal, const QString &ini, const QString &pasta)
{
    notateste::configurarFiscal(fiscal, ini, pasta);
}

ConfigEnvioNFCe configEnvio(const std::function<void(const QString &)> &mensagem,
                            const std::function<void(const QString &)> &log)
{
    ConfigEnvioNFCe c;
    c.opcoes.ambiente = taHomologacao;
    c.opcoes.formas.dinheiro = QStringList{QStringLiteral("DINHEIRO")};
    c.pergunta = [](const QString &) { return false; };
    c.mensagem = mensagem;
    c.log = log;
    return c;
}

const QString kCupom = QStringLiteral("CX001-COLAPSO");

} // namespace

// Child side: issues the sale's note on the parent's database and folders and kills itself at
// the step named by CORVANE_COLAPSO_NFCE. Skipped unless started by the test below.
TEST(ColapsoNFCe, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_COLAPSO_NFCE_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by ColapsoNFCe.UmaNotaPorVendaDepoisDoReinicio";
    corvane::setProgramFolder(pasta);
    ASSERT_TRUE(corvane::db::prepareFirebirdEnvironment(corvane::test::TestProgramFolder::firebirdRoot()));
    corvane::db::ConnectionSettings s;
    s.path = qEnvironmentVariable("CORVANE_COLAPSO_NFCE_BANCO");
    QString erro;
    QSqlDatabase db = corvane::db::openDatabase(QStringLiteral("filho"), s, &erro);
    ASSERT_TRUE(db.isOpen()) << erro.toStdString();

    TFiscalNFe fiscal;
    configurar(fiscal, qEnvironmentVariable("CORVANE_COLAPSO_NFCE_INI"), pasta);
    LeituraColapso leitura;
    ArmazemNFCeBanco armazem(db, 1);
    const QString passo = qEnvironmentVariable("CORVANE_COLAPSO_NFCE");
    EnvioNFCe envio(fiscal, leitura, armazem,
                    configEnvio(
                        [&](const QString &texto) {
                            if (passo == QLatin1String("assinada") && texto.contains(QStringLiteral("ENVIANDO")))
                                ::raise(SIGKILL);
                        },
                        [&](const QString &texto) {
                            if (passo == QLatin1String("autorizada") && texto.contains(QStringLiteral("autorizada, protocolo")))
                                ::raise(SIGKILL);
                        }));
    const ResultadoEnvio r = envio.Envia_NFCe(vendaColapso(), kCupom);
    FAIL() << "not killed: " << r.erro.toStdString();
}

TEST(ColapsoNFCe, UmaNotaPorVendaDepoisDoReinicio)
{
    ASSERT_FALSE(ssltest::pastaCertificados().isEmpty());
    for (const char *passo : {"assinada", "autorizada"}) {
        SCOPED_TRACE(passo);
        corvane::test::TestProgramFolder pasta;
        QSqlDatabase db = pasta.local();
        pasta.exec(db, QStringLiteral("delete from PARAMETROS; insert into PARAMETROS (COD_CAIXA, NFCE_NUMERO) "
                                      "values (1, 700)"));
        corvane::test::SefazSimulator sim(ssltest::arquivo("server.pem"), ssltest::arquivo("server.key"),
                                          ssltest::arquivo("ca.pem"));
        ASSERT_TRUE(sim.start());
        const QString ini = pasta.path() + QStringLiteral("/FiscalNFeServicos.ini");
        ASSERT_TRUE(sim.writeServicesIni(ini));

        QProcess filho;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_COLAPSO_NFCE_PASTA"), pasta.path());
        env.insert(QStringLiteral("CORVANE_COLAPSO_NFCE_BANCO"), pasta.localDatabasePath());
        env.insert(QStringLiteral("CORVANE_COLAPSO_NFCE_INI"), ini);
        env.insert(QStringLiteral("CORVANE_COLAPSO_NFCE"), QString::fromLatin1(passo));
        // A process killed inside the engine may leave its lock table unusable: the child gets a
        // lock folder of its own, and the parent's attachment stays closed while the child lives.
        const QString travas = pasta.path() + QStringLiteral("/travas");
        QDir().mkpath(travas);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
        db.close();
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ColapsoNFCe.Filho")});
        ASSERT_TRUE(filho.waitForStarted(10000));
        ASSERT_TRUE(filho.waitForFinished(60000));
        EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit); // ended by SIGKILL at the step
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        const int enviadasAntes = sim.recorded(QStringLiteral("-autorizacao-dados.xml")).size();
        EXPECT_EQ(enviadasAntes, QString::fromLatin1(passo) == QLatin1String("assinada") ? 0 : 1);

        // The restarted till on the same database and folders.
        TFiscalNFe fiscal;
        configurar(fiscal, ini, pasta.path());
        LeituraColapso leitura;
        ArmazemNFCeBanco armazem(db, 1);
        EnvioNFCe envio(fiscal, leitura, armazem, configEnvio({}, {}));
        const ResultadoEnvio r = envio.Envia_NFCe(vendaColapso(), kCupom);
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(r.numero, 700);
        EXPECT_EQ(r.offline, 0);
        EXPECT_EQ(armazem.numeroAtual(), 701);

        QSet<QString> chaves;
        static const QRegularExpression re(QStringLiteral("Id=\"NFe(\\d{44})\""));
        for (const QString &f : sim.recorded(QStringLiteral("-autorizacao-dados.xml")))
            chaves << re.match(QString::fromUtf8(ssltest::lerArquivo(f))).captured(1);
        EXPECT_EQ(chaves, QSet<QString>{r.chave}); // one note for the sale
        EXPECT_EQ(sim.recorded(QStringLiteral("-autorizacao-dados.xml")).size(), 1);
    }
}
