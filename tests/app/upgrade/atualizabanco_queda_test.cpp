// The upgrade tool, run as the demo runs it (corvane_atualiza_banco <database> --scripts
// <folder>), killed with SIGKILL at named points of its runs: the line it has just printed, a
// page write of the engine after a line, a page write of the gbak that restores its backup.
// Whatever a run finds, the run after it leaves the database open to every program, every row
// kept, and the run that finishes records every script.
#include "platform/database/firebird.h"
#include "support/test_database.h"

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
#include <sys/types.h>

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
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(CORVANE_BINARY_DIR "/src/corvane_atualiza_banco"),
                {m_instalado, QStringLiteral("--scripts"), m_scripts});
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

// The record of a killed upgrade names a backup that is gone or cut short: the run says so, leaves
// the database as it found it (its rows there) and open to every program, and keeps the record,
// so the next run refuses the same way instead of upgrading on top of half an upgrade.
TEST_F(AtualizaBancoQueda, CopiaDaAtualizacaoMortaAusenteOuCortadaEhRecusadaComOBancoAberto)
{
    const struct
    {
        const char *nome;
        bool apaga; // else cut short
        const char *motivo;
    } casos[] = {{"ausente", true, "ela não existe"}, {"cortada", false, "não pôde ser restaurada"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(m_instalado);
        for (const QString &n : QDir(QFileInfo(m_instalado).absolutePath()).entryList(QDir::Files))
            QFile::remove(QFileInfo(m_instalado).absoluteDir().filePath(n));
        QString erro;
        ASSERT_TRUE(db::createDatabase(m_instalado, m_pasta.path() + QStringLiteral("/scripts-1"), &erro)) << erro.toStdString();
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
        // Open to every program: two connections at once, each row of T there.
        db::ConnectionSettings s;
        s.path = m_instalado;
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
}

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

} // namespace
