// The upgrade tool, run as the demo runs it (corvane_atualiza_banco <database> --scripts
// <folder>), killed with SIGKILL at named points of its runs: the line it has just printed, a
// page write of the engine after a line, a page write of the gbak that restores its backup.
// Whatever a run finds, the run after it leaves the database open to every program, every row
// kept, and the run that finishes records every script.
#include "app/globais.h"
#include "app/startup.h"
#include "app/tfrmmodulo.h"
#include "app/tfrmprincipal.h"
#include "app/upgrade/tfrmatualizabanco.h"
#include "platform/database/firebird.h"
#include "platform/ui/kdialog.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/test_database.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace corvane;
using corvane::test::TestProgramFolder;

namespace {

// A kill point: the line after which the run dies, or a page write after that line, or a page
// write of the restoring gbak.
struct Queda
{
    const char *linha = nullptr;
    int escrita = 0;
    int restauro = 0;
};

void PrintTo(const Queda &q, std::ostream *os)
{
    *os << (q.linha ? q.linha : "") << " escrita " << q.escrita << " restauro " << q.restauro;
}

// The release the database was built from, and the next one: a column, a unique index on rows
// already there, and two tables with their keys. A kill while the first table is created leaves
// pages of a table never created, on which the engine crashes when the key of that table is
// committed over them, unless the database is first put back as it was.
const char *const Script001 = R"(
CREATE TABLE VERSAO_BANCO (SCRIPT VARCHAR(100) NOT NULL, CONSTRAINT PK_VERSAO_BANCO PRIMARY KEY (SCRIPT));
CREATE TABLE T (A INTEGER, B VARCHAR(10));
INSERT INTO T VALUES (1, 'um');
INSERT INTO T VALUES (2, 'dois');
COMMIT;
)";
const char *const Script002 = R"(
ALTER TABLE T ADD C INTEGER;
CREATE TABLE NOVA (COD VARCHAR(50) NOT NULL, INDICE INTEGER NOT NULL, NOME VARCHAR(20),
                   CONSTRAINT PK_NOVA PRIMARY KEY (COD, INDICE));
CREATE TABLE OUTRA (ID INTEGER NOT NULL, NOME VARCHAR(20), CONSTRAINT PK_OUTRA PRIMARY KEY (ID));
CREATE UNIQUE INDEX UX_T_B ON T (B);
COMMIT;
)";

class AtualizaBancoQueda : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString pasta = m_pasta.path();
        const QString antigos = pasta + QStringLiteral("/scripts-1");
        m_scripts = pasta + QStringLiteral("/scripts-2");
        QDir().mkpath(antigos);
        QDir().mkpath(m_scripts);
        grava(antigos + QStringLiteral("/001.sql"), Script001);
        grava(m_scripts + QStringLiteral("/001.sql"), Script001);
        grava(m_scripts + QStringLiteral("/002.sql"), Script002);
        m_instalado = pasta + QStringLiteral("/BD/LOJA.FDB");
        QString erro;
        ASSERT_TRUE(db::createDatabase(m_instalado, antigos, &erro)) << erro.toStdString();
        m_travas = pasta + QStringLiteral("/travas-ferramenta");
        QDir().mkpath(m_travas);
    }

    static void grava(const QString &caminho, const char *texto)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }

    // Starts a run of the tool, to be killed at `queda` when given (or, with `pausa`, held still
    // at its line until it is continued).
    void inicia(QProcess &p, const Queda &queda, bool pausa = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANE_QUEDA_ESCRITA));
        // The runs share a lock folder of their own, as the runs of one installation do; this
        // process holds no attachment while they live.
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_travas);
        if (queda.linha)
            env.insert(QStringLiteral("CORVANE_QUEDA_LINHA"), QString::fromUtf8(queda.linha));
        if (queda.escrita)
            env.insert(QStringLiteral("CORVANE_QUEDA_ESCRITA"), QString::number(queda.escrita));
        if (queda.restauro)
            env.insert(QStringLiteral("CORVANE_QUEDA_RESTAURO"), QString::number(queda.restauro));
        if (pausa)
            env.insert(QStringLiteral("CORVANE_QUEDA_PAUSA"), QStringLiteral("1"));
        if (!m_gbak.isEmpty())
            env.insert(QStringLiteral("CORVANE_GBAK"), m_gbak);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // As the demo runs it (a model built from the scripts), or with a model of its own.
        p.start(QStringLiteral(CORVANE_BINARY_DIR "/src/corvane_atualiza_banco"),
                m_modelo.isEmpty() ? QStringList{m_instalado, QStringLiteral("--scripts"), m_scripts}
                                   : QStringList{m_instalado, m_modelo});
        EXPECT_TRUE(p.waitForStarted(-1));
    }

    // Waits until a run started with `pausa` is held still at its line (its state in /proc is
    // "T"); false when it ended first.
    static bool parada(QProcess &p)
    {
        const QString estado = QStringLiteral("/proc/%1/stat").arg(p.processId());
        for (;;) {
            QFile f(estado);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const QByteArray linha = f.readAll();
            if (linha.mid(linha.lastIndexOf(')') + 2, 1) == "T")
                return true;
            if (p.waitForFinished(20))
                return false;
        }
    }

    // Lets a held run go on to its end; its exit code, -1 when it did not end normally.
    int continua(QProcess &p)
    {
        ::kill(pid_t(p.processId()), SIGCONT);
        p.waitForFinished(-1);
        m_saidas << QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs a statement on the database as another program of the installation would, between
    // the tool's steps (isql, with the tools' lock folder).
    // Its output, with the statement's error when it failed.
    QByteArray executaComoOutroPrograma(const QString &sql)
    {
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_pasta.path() + QStringLiteral("/Firebird"));
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_travas);
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                                               QStringLiteral("SYSDBA"), m_instalado});
        EXPECT_TRUE(isql.waitForStarted(-1));
        isql.write(sql.toUtf8() + "\nCOMMIT;\n");
        isql.closeWriteChannel();
        isql.waitForFinished(-1);
        const QByteArray saida = isql.readAll();
        EXPECT_EQ(isql.exitCode(), 0) << saida.toStdString();
        return saida;
    }

    // One run of the tool, killed at `queda` when given; its exit code, -1 when it was killed.
    int roda(const Queda &queda, QString *saida = nullptr)
    {
        QProcess p;
        inicia(p, queda);
        p.waitForFinished(-1); // as long as the run takes
        const QString texto = QString::fromUtf8(p.readAll());
        m_saidas << texto;
        if (saida)
            *saida = texto;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs killed as asked (each must die there), then one that must finish.
    void mortasEDepoisTermina(const QList<Queda> &quedas)
    {
        for (const Queda &q : quedas)
            ASSERT_EQ(roda(q), -1) << "not killed at the point asked for:\n" << todas().toStdString();
        ASSERT_EQ(roda({}), 0) << todas().toStdString();
    }

    QString todas() const { return m_saidas.join(QStringLiteral("\n----\n")); }

    // The backup a run wrote, from its output.
    static QString copiaGravada(const QString &saida)
    {
        return QRegularExpression(QStringLiteral("Gravando cópia de segurança em (\\S+)")).match(saida).captured(1);
    }

    // Two connections at once (the database is open to every program): each row of T is there,
    // the new column, the new tables with their keys and the index are, every script is recorded.
    void bancoAtualizadoEAberto()
    {
        db::ConnectionSettings s;
        s.path = m_instalado;
        {
            QString erro1, erro2;
            QSqlDatabase um = db::openDatabase(QStringLiteral("queda-um"), s, &erro1);
            QSqlDatabase dois = db::openDatabase(QStringLiteral("queda-dois"), s, &erro2);
            ASSERT_TRUE(um.isOpen()) << erro1.toStdString();
            ASSERT_TRUE(dois.isOpen()) << erro2.toStdString() << "\n" << todas().toStdString();
            db::Transaction t(dois);
            QSqlQuery q(dois);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(A), MIN(B), MAX(B), COUNT(C) FROM T")))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 2);
            EXPECT_EQ(q.value(1).toInt(), 3);
            EXPECT_EQ(q.value(2).toString(), QStringLiteral("dois"));
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("um"));
            EXPECT_EQ(q.value(4).toInt(), 0);
            q.finish();
            QSqlQuery v(dois);
            ASSERT_TRUE(v.exec(QStringLiteral("SELECT LIST(TRIM(SCRIPT), ',') FROM (SELECT SCRIPT FROM VERSAO_BANCO "
                                              "ORDER BY SCRIPT)")));
            ASSERT_TRUE(v.next());
            EXPECT_EQ(v.value(0).toString(), QStringLiteral("001.sql,002.sql"));
            v.finish();
            // The keys and the unique index hold.
            QSqlQuery n(dois);
            EXPECT_TRUE(n.exec(QStringLiteral("INSERT INTO NOVA (COD, INDICE, NOME) VALUES ('a', 1, 'um')")))
                << n.lastError().text().toStdString();
            EXPECT_FALSE(n.exec(QStringLiteral("INSERT INTO NOVA (COD, INDICE, NOME) VALUES ('a', 1, 'outro')")));
            EXPECT_TRUE(n.exec(QStringLiteral("INSERT INTO OUTRA (ID) VALUES (1)"))) << n.lastError().text().toStdString();
            EXPECT_FALSE(n.exec(QStringLiteral("INSERT INTO OUTRA (ID) VALUES (1)")));
            EXPECT_FALSE(n.exec(QStringLiteral("UPDATE T SET B = 'um' WHERE A = 2")));
            t.rollback();
            um.close();
            dois.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("queda-um"));
        QSqlDatabase::removeDatabase(QStringLiteral("queda-dois"));
        EXPECT_FALSE(QFileInfo::exists(m_instalado + QStringLiteral(".restaurado")));
        EXPECT_FALSE(QFileInfo::exists(m_instalado + QStringLiteral(".antes-da-atualizacao")));
    }

    TestProgramFolder m_pasta;
    QString m_scripts;
    QString m_instalado;
    QString m_modelo; // when given, the runs upgrade to it instead of the scripts
    QString m_gbak;   // the gbak the runs use, when not the system's
    QString m_travas;
    QStringList m_saidas;
};

// Killed as it ends, between the line that says so and opening the database again: the next
// run finds nothing to change and still leaves the database open.
TEST_F(AtualizaBancoQueda, MortaAoTerminarAProximaAbreOBanco)
{
    mortasEDepoisTermina({{"Banco de dados atualizado"}});
    EXPECT_TRUE(m_saidas.last().contains(QLatin1String("estrutura em dia"))) << todas().toStdString();
    bancoAtualizadoEAberto();
}

// A run started while another one is between its steps (held still once it found scripts to
// run, before it builds its model beside the database) is refused and changes nothing; the first
// one then finishes.
TEST_F(AtualizaBancoQueda, SegundaExecucaoEnquantoUmaCorreERecusada)
{
    QProcess primeira;
    inicia(primeira, {"scripts novos"}, true);
    ASSERT_TRUE(parada(primeira)) << primeira.readAll().toStdString();
    QString saida;
    EXPECT_EQ(roda({}, &saida), 1) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("já está sendo atualizado por outro programa"))) << saida.toStdString();
    EXPECT_FALSE(saida.contains(QStringLiteral("Gravando cópia"))) << saida.toStdString();
    EXPECT_EQ(continua(primeira), 0) << todas().toStdString();
    EXPECT_TRUE(m_saidas.last().contains(QLatin1String("Banco de dados atualizado"))) << todas().toStdString();
    bancoAtualizadoEAberto();
}

// A run that put back the backup of a killed upgrade has undone it: what another program writes
// once the database is open again, while the run builds its model, is kept by the upgrade that
// follows (the backup is not put back a second time).
TEST_F(AtualizaBancoQueda, LinhaGravadaDepoisDeDesfazerAAtualizacaoMortaFica)
{
    ASSERT_EQ(roda({"Criando tabela NOVA", 12}), -1) << todas().toStdString();
    QProcess segunda;
    inicia(segunda, {"scripts novos"}, true);
    ASSERT_TRUE(parada(segunda)) << segunda.readAll().toStdString();
    ASSERT_EQ(executaComoOutroPrograma(QStringLiteral("INSERT INTO T (A, B) VALUES (3, 'tres');")).trimmed(), "");
    ASSERT_EQ(continua(segunda), 0) << todas().toStdString();
    const QByteArray linhas = executaComoOutroPrograma(
        QStringLiteral("SET HEADING OFF; SELECT 'linhas=' || COUNT(*) FROM T WHERE A = 3 AND B = 'tres' AND C IS NULL;"));
    EXPECT_TRUE(linhas.contains("linhas=1")) << linhas.toStdString() << todas().toStdString();
    // Without that row the database is as the upgrade must leave it.
    executaComoOutroPrograma(QStringLiteral("DELETE FROM T WHERE A = 3;"));
    bancoAtualizadoEAberto();
}

// How the backup named by the record is lost: removed, or cut short.
struct CopiaPerdida
{
    const char *nome;
    bool apaga; // else cut short
    const char *motivo;
};

void PrintTo(const CopiaPerdida &c, std::ostream *os)
{
    *os << c.nome;
}

class AtualizaBancoQuedaCopiaPerdida : public AtualizaBancoQueda, public ::testing::WithParamInterface<CopiaPerdida>
{
};

// The record of a killed upgrade names a backup that is gone or cut short: the run says so, leaves
// the database as it found it (its rows there) and open to the engine, and keeps the record, so
// the next run refuses the same way instead of upgrading on top of half an upgrade, and every
// other program is refused, told why.
TEST_P(AtualizaBancoQuedaCopiaPerdida, EhRecusadaComOBancoAberto)
{
    const CopiaPerdida &c = GetParam();
    QString saida;
    ASSERT_EQ(roda({"Criando tabela NOVA", 12}, &saida), -1) << saida.toStdString();
    const QString copia = copiaGravada(saida);
    ASSERT_TRUE(QFileInfo::exists(copia)) << saida.toStdString();
    if (c.apaga) {
        ASSERT_TRUE(QFile::remove(copia));
    } else {
        ASSERT_TRUE(QFile::resize(copia, QFileInfo(copia).size() / 3));
    }
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_EQ(roda({}, &saida), 1) << todas().toStdString();
        EXPECT_TRUE(saida.contains(QString::fromUtf8(c.motivo))) << saida.toStdString();
        EXPECT_TRUE(saida.contains(QDir::toNativeSeparators(copia))) << saida.toStdString();
        EXPECT_FALSE(saida.contains(QStringLiteral("Gravando cópia"))) << saida.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(m_instalado + QStringLiteral(".atualizacao-pendente")));
    db::ConnectionSettings s;
    s.path = m_instalado;
    {
        QString erro;
        EXPECT_FALSE(db::openDatabase(QStringLiteral("recusa-programa"), s, &erro).isOpen());
        EXPECT_TRUE(erro.contains(QStringLiteral("nenhum programa pode usá-lo"))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QDir::toNativeSeparators(copia))) << erro.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("recusa-programa"));
    // Open to the engine (the upgrade's own connections): two at once, each row of T there.
    s.upgrade = true;
    {
        QString erro1, erro2;
        QSqlDatabase um = db::openDatabase(QStringLiteral("recusa-um"), s, &erro1);
        QSqlDatabase dois = db::openDatabase(QStringLiteral("recusa-dois"), s, &erro2);
        ASSERT_TRUE(um.isOpen()) << erro1.toStdString();
        ASSERT_TRUE(dois.isOpen()) << erro2.toStdString();
        db::Transaction t(dois);
        QSqlQuery q(dois);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(A) FROM T"))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_EQ(q.value(1).toInt(), 3);
        q.finish();
        t.rollback();
        um.close();
        dois.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("recusa-um"));
    QSqlDatabase::removeDatabase(QStringLiteral("recusa-dois"));
}

// Each case its own test: they run side by side.
INSTANTIATE_TEST_SUITE_P(Copia, AtualizaBancoQuedaCopiaPerdida,
                         ::testing::Values(CopiaPerdida{"ausente", true, "ela não existe"},
                                           CopiaPerdida{"cortada", false, "não pôde ser restaurada"}));

// Page writes of the step that creates the first table at which the first run dies; each leaves
// pages of a table never created (the next table of that id then cannot get its key).
class AtualizaBancoQuedaAoCriarTabela : public AtualizaBancoQueda, public ::testing::WithParamInterface<int>
{
};

// Killed while creating a table: the next run finishes at once.
TEST_P(AtualizaBancoQuedaAoCriarTabela, AProximaTermina)
{
    mortasEDepoisTermina({{"Criando tabela NOVA", GetParam()}});
    bancoAtualizadoEAberto();
}

INSTANTIATE_TEST_SUITE_P(Escritas, AtualizaBancoQuedaAoCriarTabela, ::testing::Values(6, 12, 30));

// Killed while creating a table, then the next run killed before, during and just after the
// restore of the backup taken before that upgrade: the third run finishes.
class AtualizaBancoQuedaNoRestauro : public AtualizaBancoQueda, public ::testing::WithParamInterface<Queda>
{
};

TEST_P(AtualizaBancoQuedaNoRestauro, ATerceiraTermina)
{
    mortasEDepoisTermina({{"Criando tabela NOVA", 12}, GetParam()});
    bancoAtualizadoEAberto();
}

INSTANTIATE_TEST_SUITE_P(Pontos, AtualizaBancoQuedaNoRestauro,
                         ::testing::Values(Queda{"Restaurando a cópia de segurança"}, Queda{nullptr, 0, 1},
                                           Queda{nullptr, 0, 40}, Queda{"restaurado da cópia de segurança"}));

// Three runs killed one after the other at points drawn from a fixed seed: a page write after one
// of the upgrade's first statements, a page write of the next run's restore of its backup, and
// the third run as it ends (once it said the database is upgraded); the run after them finds the
// structure in order and leaves the database open, and the backup taken before the first is kept.
class AtualizaBancoTresQuedas : public AtualizaBancoQueda, public ::testing::WithParamInterface<QList<Queda>>
{
};

TEST_P(AtualizaBancoTresQuedas, AQuartaDeixaOBancoAtualizadoEAberto)
{
    QString saida;
    ASSERT_EQ(roda(GetParam().at(0), &saida), -1) << saida.toStdString();
    const QString primeira = copiaGravada(saida);
    ASSERT_FALSE(primeira.isEmpty()) << saida.toStdString();
    mortasEDepoisTermina(GetParam().mid(1));
    EXPECT_TRUE(m_saidas.last().contains(QLatin1String("estrutura em dia"))) << todas().toStdString();
    EXPECT_TRUE(QFileInfo::exists(primeira)) << todas().toStdString();
    bancoAtualizadoEAberto();
}

QList<QList<Queda>> tresQuedasSorteadas()
{
    static const char *const linhas[] = {"Criando tabela NOVA", "Criando tabela OUTRA", "Criando campo T.C"};
    std::mt19937 sorteio(20261215);
    QList<QList<Queda>> casos;
    for (int i = 0; i < 2; ++i) {
        const char *linha = linhas[sorteio() % 3];
        const int escrita = int(1 + sorteio() % 20);
        const int restauro = int(1 + sorteio() % 40);
        casos << QList<Queda>{{linha, escrita}, {nullptr, 0, restauro}, {"Banco de dados atualizado"}};
    }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Sorteio, AtualizaBancoTresQuedas, ::testing::ValuesIn(tresQuedasSorteadas()));

// Runs killed one after the other, each after it wrote its own backup: the backup taken before
// the first of them is never rotated away while no upgrade has finished.
TEST_F(AtualizaBancoQueda, CopiaDeAntesDaAtualizacaoFicaEnquantoElaNaoTermina)
{
    QString saida;
    ASSERT_EQ(roda({"Criando tabela NOVA", 12}, &saida), -1) << saida.toStdString();
    const QString primeira = copiaGravada(saida);
    ASSERT_FALSE(primeira.isEmpty()) << saida.toStdString();
    for (int vez = 0; vez < 3; ++vez) {
        ASSERT_EQ(roda({"Criando tabela NOVA"}, &saida), -1) << todas().toStdString();
        EXPECT_TRUE(QFileInfo::exists(primeira)) << todas().toStdString();
        EXPECT_TRUE(QFileInfo::exists(copiaGravada(saida))) << todas().toStdString();
    }
    ASSERT_EQ(roda({}), 0) << todas().toStdString();
    bancoAtualizadoEAberto();
}

// The till's own database, a release behind the model an update brought (a table and a column
// more), owned by another user with mode 0660 (by `nobody` when the tests run as root), upgraded by
// runs whose gbak fails its first restores as on a full disk (a script in its place,
// CORVANE_GBAK). Run 1 is killed while it creates the table; a restore of its backup then fails
// once, either in run 2 of the tool or in the upgrade the till's start runs.
struct RestauroFalho
{
    const char *nome;
    bool peloInicio; // the restore that fails is the one of the upgrade the till's start runs
};

void PrintTo(const RestauroFalho &r, std::ostream *os)
{
    *os << r.nome;
}

class AtualizaBancoQuedaERestauroFalho : public AtualizaBancoQueda, public ::testing::WithParamInterface<RestauroFalho>
{
protected:
    void SetUp() override
    {
        corvane::app::reiniciaGlobais();
        const QString pasta = m_pasta.path();
        m_instalado = m_pasta.localDatabasePath();
        m_pasta.exec(m_pasta.local(), QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA, CAIXA_ALOGIN) VALUES (1, 1);"
                                                     "INSERT INTO CONFIG (CODIGO, CAIXA_SITUACAO) VALUES (1, 'FECHADO')"));
        // The fixture's own connection is what a running till would hold: let it go.
        QSqlDatabase::database(m_pasta.local().connectionName(), false).close();
        m_travas = pasta + QStringLiteral("/travas-ferramenta");
        QDir().mkpath(m_travas);

        // The model: today's database and one script more, recorded as the scripts are.
        m_modelo = GetParam().peloInicio ? pasta + QStringLiteral("/BD/Update/datpdvnovo.fdb") : pasta + QStringLiteral("/modelo.fdb");
        const QString scripts = pasta + QStringLiteral("/scripts-proxima");
        QDir().mkpath(scripts);
        QDir().mkpath(QFileInfo(m_modelo).absolutePath());
        grava(scripts + QStringLiteral("/999_proxima_versao.sql"),
              "CREATE TABLE PROXIMA_VERSAO (ID INTEGER NOT NULL, CONSTRAINT PK_PROXIMA_VERSAO PRIMARY KEY (ID));\n"
              "ALTER TABLE PARAMETROS ADD NOVO_PARAMETRO VARCHAR(10) DEFAULT 'S';\nCOMMIT;\n"
              "INSERT INTO VERSAO_BANCO (SCRIPT) VALUES ('999_proxima_versao.sql');\nCOMMIT;\n");
        ASSERT_TRUE(QFile::copy(TestProgramFolder::localTemplate(), m_modelo));
        QFile::setPermissions(m_modelo, QFile::ReadOwner | QFile::WriteOwner);
        QString erro;
        ASSERT_TRUE(db::runScripts(m_modelo, scripts, &erro)) << erro.toStdString();

        // gbak, failing as many restores as the count file says before it lets them through.
        m_contaFalhas = pasta + QStringLiteral("/restauros-que-falham");
        falhamRestauros(0);
        const QString sistema = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        ASSERT_FALSE(sistema.isEmpty());
        m_gbak = pasta + QStringLiteral("/gbak-disco-cheio");
        grava(m_gbak, QStringLiteral("#!/bin/sh\n"
                                     "for a in \"$@\"; do\n"
                                     "  if [ \"$a\" = -c ]; then\n"
                                     "    n=$(cat '%1')\n"
                                     "    if [ \"$n\" -gt 0 ]; then\n"
                                     "      echo $((n - 1)) > '%1'\n"
                                     "      echo 'gbak: ERROR:I/O error during \"write\" operation: No space left on device'\n"
                                     "      exit 1\n"
                                     "    fi\n"
                                     "  fi\n"
                                     "done\n"
                                     "exec '%2' \"$@\"\n")
                          .arg(m_contaFalhas, sistema)
                          .toUtf8()
                          .constData());
        ASSERT_TRUE(QFile::setPermissions(m_gbak, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // Another user's database (the till runs as that user).
        ASSERT_EQ(::chmod(QFile::encodeName(m_instalado).constData(), 0660), 0);
        m_uid = ::geteuid();
        m_gid = ::getegid();
        if (m_uid == 0) {
            const passwd *ninguem = ::getpwnam("nobody");
            ASSERT_NE(ninguem, nullptr);
            m_uid = ninguem->pw_uid;
            m_gid = ninguem->pw_gid;
            ASSERT_EQ(::chown(QFile::encodeName(m_instalado).constData(), m_uid, m_gid), 0);
        }
    }

    void TearDown() override
    {
        qunsetenv("CORVANE_GBAK");
        corvane::app::reiniciaGlobais();
    }

    void falhamRestauros(int n) { grava(m_contaFalhas, QByteArray::number(n).constData()); }

    QByteArray soma() const
    {
        QFile f(m_instalado);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }

    // Answers the forms of the till's start as the program runs them (the upgrade window of a
    // waiting model runs as its showing runs it); what the start told goes to m_mensagens.
    void respondeAoInicio(corvane::ui::ScriptedDialogService &dialogs)
    {
        m_mensagens.clear();
        dialogs.setDefaultFormHandler([this](QDialog &form) {
            if (auto *banco = qobject_cast<corvane::app::TfrmAtualizaBanco *>(&form)) {
                banco->ExecutarComparer();
                return banco->result();
            }
            if (auto *d = qobject_cast<corvane::ui::TfrmDialog *>(&form))
                m_mensagens << d->lb_mensagem()->text();
            return int(QDialog::Accepted);
        });
    }

    QString m_contaFalhas;
    QStringList m_mensagens;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// While the record of the unfinished upgrade stands no program works on the database: the till's
// start says why and ends with status 1, no window shown and nothing written. The next run puts the
// backup back and finishes: the database holds its rows and the upgrade, with its owner and mode,
// and the till opens it.
TEST_P(AtualizaBancoQuedaERestauroFalho, NenhumProgramaUsaOBancoAteAProximaTerminar)
{
    const bool peloInicio = GetParam().peloInicio;
    QString saida;
    ASSERT_EQ(roda({"Criando tabela PROXIMA_VERSAO", 12}, &saida), -1) << saida.toStdString();
    const QString copia = copiaGravada(saida);
    ASSERT_FALSE(copia.isEmpty()) << saida.toStdString();
    falhamRestauros(1);
    if (!peloInicio) {
        ASSERT_EQ(roda({}, &saida), 1) << todas().toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("não pôde ser restaurada"))) << saida.toStdString();
    }
    const QString pendente = m_instalado + QStringLiteral(".atualizacao-pendente");
    EXPECT_TRUE(peloInicio || QFileInfo::exists(pendente));
    const QByteArray antes = soma();

    qputenv("CORVANE_GBAK", QFile::encodeName(m_gbak));
    {
        corvane::ui::ScriptedDialogService dialogs;
        respondeAoInicio(dialogs);
        const QStringList &mensagens = m_mensagens;
        // A start that opened the database anyway would run its event loop: it ends at once.
        QTimer fim;
        fim.setSingleShot(true);
        QObject::connect(&fim, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        fim.start(0);
        corvane::app::Startup inicio({QStringLiteral("CorvanePDV")});
        EXPECT_EQ(inicio.executa(), 1);
        ASSERT_FALSE(mensagens.isEmpty());
        if (peloInicio) {
            // The start's own upgrade failed to put the backup back, and said so.
            ASSERT_EQ(mensagens.size(), 2) << mensagens.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(mensagens.first().contains(QStringLiteral("não pôde ser restaurada")))
                << mensagens.first().toStdString();
        } else {
            ASSERT_EQ(mensagens.size(), 1) << mensagens.join(QLatin1Char('\n')).toStdString();
            // Not even opened: the file is as the failed run left it.
            EXPECT_EQ(soma(), antes);
        }
        const QString recusa = mensagens.last();
        EXPECT_TRUE(recusa.contains(QStringLiteral("atualização de estrutura que não terminou"))) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains(QStringLiteral("nenhum programa pode usá-lo"))) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains(QDir::toNativeSeparators(copia))) << recusa.toStdString();
        EXPECT_TRUE(recusa.endsWith(QStringLiteral("O sistema será finalizado!"))) << recusa.toStdString();
        EXPECT_EQ(corvane::app::frmmodulo, nullptr);
        EXPECT_EQ(corvane::app::frmPrincipal, nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
    EXPECT_TRUE(QFileInfo::exists(pendente));
    // Any other program of the installation is refused the same way.
    {
        db::ConnectionSettings s;
        s.path = m_instalado;
        QString erro;
        EXPECT_FALSE(db::openDatabase(QStringLiteral("outro-programa"), s, &erro).isOpen());
        EXPECT_TRUE(erro.contains(QStringLiteral("nenhum programa pode usá-lo"))) << erro.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outro-programa"));

    // The next run: the tool, or the till's next start, which runs the upgrade of the model that
    // still waits.
    corvane::app::reiniciaGlobais();
    if (!peloInicio) {
        ASSERT_EQ(roda({}, &saida), 0) << todas().toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("Restaurando a cópia de segurança"))) << saida.toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("Banco de dados atualizado"))) << saida.toStdString();
    }
    {
        corvane::ui::ScriptedDialogService dialogs;
        respondeAoInicio(dialogs);
        const QStringList &mensagens = m_mensagens;
        corvane::app::Startup inicio({QStringLiteral("CorvanePDV")});
        ASSERT_EQ(inicio.decide(), corvane::app::Startup::Decisao::Executar);
        ASSERT_TRUE(inicio.cria()) << mensagens.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(pendente));
        // The till's own model is removed once applied.
        EXPECT_NE(QFileInfo::exists(m_modelo), peloInicio);
        QSqlDatabase banco = corvane::app::frmmodulo->conexao();
        db::Transaction t(banco);
        QSqlQuery q(banco);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), MAX(COD_CAIXA), MAX(NOVO_PARAMETRO) FROM PARAMETROS")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toInt(), 1);
        EXPECT_TRUE(q.value(2).isNull()); // the new column, on a row older than it
        q.finish();
        QSqlQuery c(banco);
        ASSERT_TRUE(c.exec(QStringLiteral("SELECT COUNT(*), MAX(CAIXA_SITUACAO) FROM CONFIG")));
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.value(0).toInt(), 1);
        EXPECT_EQ(c.value(1).toString(), QStringLiteral("FECHADO"));
        c.finish();
        QSqlQuery n(banco);
        EXPECT_TRUE(n.exec(QStringLiteral("INSERT INTO PROXIMA_VERSAO (ID) VALUES (1)"))) << n.lastError().text().toStdString();
        EXPECT_FALSE(n.exec(QStringLiteral("INSERT INTO PROXIMA_VERSAO (ID) VALUES (1)")));
        n.finish();
        QSqlQuery v(banco);
        ASSERT_TRUE(v.exec(QStringLiteral("SELECT COUNT(*) FROM VERSAO_BANCO WHERE SCRIPT = '999_proxima_versao.sql'")));
        ASSERT_TRUE(v.next());
        EXPECT_EQ(v.value(0).toInt(), 1);
        v.finish();
        t.rollback();
    }
    corvane::app::reiniciaGlobais();
    // The restored file is the database's user's, with its mode.
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(m_instalado).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(info.st_uid, m_uid);
    EXPECT_EQ(info.st_gid, m_gid);
}

INSTANTIATE_TEST_SUITE_P(FalhaNo, AtualizaBancoQuedaERestauroFalho,
                         ::testing::Values(RestauroFalho{"Ferramenta", false}, RestauroFalho{"InicioDoCaixa", true}));

} // namespace
