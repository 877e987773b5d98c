// The structure upgrade against real Firebird databases: a database built from an older
// release's scripts and holding rows, brought up to today's model; the additive rules on a
// small pair of databases; a failing step that must leave the database as it was.
#include "app/upgrade/atualizacaobanco.h"
#include "app/upgrade/comparadorbanco.h"
#include "app/upgrade/armazemestrutura.h"
#include "platform/core/paths.h"
#include "platform/database/firebird.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <dlfcn.h>

using namespace corvane;
using namespace corvane::app;
using corvane::test::TestProgramFolder;

namespace {

// The kill tests' cases: each line of an upgrade, each page write of the step that creates a
// table; the last case of each runs past them (the upgrade then runs whole).
constexpr int UltimaLinha = 9;
constexpr int UltimaEscrita = 44;

// `isql-fb -x` of a database, as a sorted list of its non-empty lines without comments and the
// CREATE DATABASE line (which names the file): two structures equal apart from order give
// equal lists.
QStringList extracao(const QString &banco)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco});
    isql.waitForFinished(-1); // as long as the extraction takes
    QStringList linhas;
    for (const QString &l : QString::fromUtf8(isql.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString t = l.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("/*")) || t.contains(QLatin1String("CREATE DATABASE")))
            continue;
        linhas << t;
    }
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

void gravaArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

QStringList diferenca(const QStringList &a, const QStringList &b)
{
    QStringList so;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(so));
    return so;
}

// Every row of every user table, one text per row, sorted per table: equal before and after
// an upgrade when no row was lost or changed (new columns read NULL or their default and are
// left out by reading only the columns listed).
QMap<QString, QStringList> linhas(QSqlDatabase db, const QMap<QString, QStringList> &colunas)
{
    QMap<QString, QStringList> r;
    for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(it.value().join(QStringLiteral(", ")), it.key()))) {
            ADD_FAILURE() << q.lastError().text().toStdString();
            continue;
        }
        QStringList tabela;
        while (q.next()) {
            QStringList valores;
            for (int i = 0; i < q.record().count(); ++i)
                valores << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            tabela << valores.join(QLatin1Char('|'));
        }
        std::sort(tabela.begin(), tabela.end());
        r.insert(it.key(), tabela);
    }
    return r;
}

QMap<QString, QStringList> colunasDasTabelas(QSqlDatabase db)
{
    db::Transaction t(db);
    const EstruturaBanco e = ArmazemEstrutura(db).estrutura();
    QMap<QString, QStringList> r;
    for (const TabelaBanco &tabela : e.tabelas) {
        if (tabela.visao)
            continue;
        for (const ColunaBanco &c : tabela.colunas) {
            if (!c.tipoBase.startsWith(QLatin1String("BLOB")))
                r[tabela.nome] << c.nome;
        }
    }
    return r;
}

// A database built from a folder of scripts written by the test.
QString criaBanco(const QString &pasta, const QString &nome, const QString &sql)
{
    const QString scripts = pasta + QStringLiteral("/scripts-") + nome;
    QDir().mkpath(scripts);
    QFile f(scripts + QStringLiteral("/001.sql"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sql.toUtf8());
    f.close();
    const QString banco = pasta + QLatin1Char('/') + nome + QStringLiteral(".fdb");
    QString erro;
    EXPECT_TRUE(db::createDatabase(banco, scripts, &erro)) << erro.toStdString();
    return banco;
}

class AtualizacaoBancoTest : public ::testing::Test
{
protected:
    QSqlDatabase abre(const QString &caminho)
    {
        const QString nome = QStringLiteral("teste-atualiza-%1").arg(++m_conexoes);
        m_nomes << nome;
        db::ConnectionSettings s;
        s.path = caminho;
        QString erro;
        QSqlDatabase db = db::openDatabase(nome, s, &erro);
        EXPECT_TRUE(db.isOpen()) << erro.toStdString();
        return db;
    }
    void fechaTodas()
    {
        for (const QString &n : std::as_const(m_nomes)) {
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
        m_nomes.clear();
    }
    void TearDown() override { fechaTodas(); }

    ResultadoAtualizacaoBanco atualiza(const QString &instalado, const QString &modelo)
    {
        AtualizacaoBanco a;
        a.setRegistro([this](const QString &t) { m_registro << t; });
        return a.executa(instalado, modelo);
    }

    TestProgramFolder m_pasta;
    QStringList m_registro;
    QStringList m_nomes;
    int m_conexoes = 0;
};

// The first release's database: the scripts numbered below 004, which were all the first
// release had (old scripts are never edited), with rows of the shop in it.
TEST_F(AtualizacaoBancoTest, BancoDaVersaoAnteriorComLinhasChegaAoModeloSemPerderNada)
{
    const QString antigos = m_pasta.path() + QStringLiteral("/scripts-antigos");
    QDir().mkpath(antigos);
    for (const QString &script : db::scriptFiles(QStringLiteral(CORVANE_DB_DIR "/local"))) {
        if (QFileInfo(script).fileName() < QLatin1String("004"))
            ASSERT_TRUE(QFile::copy(script, antigos + QLatin1Char('/') + QFileInfo(script).fileName()));
    }
    const QString instalado = m_pasta.path() + QStringLiteral("/BD/ANTIGO.FDB");
    QString erro;
    ASSERT_TRUE(db::createDatabase(instalado, antigos, &erro)) << erro.toStdString();
    QSqlDatabase antigo = abre(instalado);
    m_pasta.exec(antigo,
                 QStringLiteral("INSERT INTO PARAMETROS (COD_CAIXA) VALUES (1);"
                                "INSERT INTO ADM (CODIGO, INFO1, INFO2, INFO3) VALUES (1, 'OPERADOR', '123', '1');"
                                "INSERT INTO CUPOM_TEMP (NUMERO, CCF, ECF, TOTALIZADO) VALUES ('000123', '1', '1', 0);"
                                "INSERT INTO CUPOM (CODIGO, NUMERO, VALOR_TOTAL) VALUES ('C1', '000120', 12.5);"
                                "INSERT INTO CUPOM (CODIGO, NUMERO, VALOR_TOTAL) VALUES ('C2', 'ÁÉÇ', 7);"
                                // A column this shop added by hand; the model has none.
                                "ALTER TABLE CUPOM ADD OBS_LOJA VARCHAR(30)"));
    m_pasta.exec(antigo, QStringLiteral("UPDATE CUPOM SET OBS_LOJA = 'guardar' WHERE CODIGO = 'C1'"));
    const QMap<QString, QStringList> colunas = colunasDasTabelas(antigo);
    QMap<QString, QStringList> antes;
    {
        db::Transaction t(antigo);
        antes = linhas(antigo, colunas);
    }
    ASSERT_FALSE(antes.value(QStringLiteral("CUPOM")).isEmpty());
    antigo = QSqlDatabase();
    fechaTodas();

    const QString modelo = m_pasta.path() + QStringLiteral("/BD/Update/datpdvnovo.fdb");
    QDir().mkpath(QFileInfo(modelo).absolutePath());
    ASSERT_TRUE(QFile::copy(TestProgramFolder::localTemplate(), modelo));
    QFile::setPermissions(modelo, QFile::ReadOwner | QFile::WriteOwner);

    const ResultadoAtualizacaoBanco r = atualiza(instalado, modelo);
    ASSERT_TRUE(r.ok) << r.erro.toStdString() << "\n" << m_registro.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(r.passos, 0);
    EXPECT_TRUE(QFileInfo::exists(r.copiaSeguranca));
    // The shop's own column: kept and told. The indexes the release's model no longer has (the
    // product index over the sold items and the note's key) are gone, as the versions recorded
    // below say.
    ASSERT_EQ(r.relatorio.size(), 1) << r.relatorio.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.relatorio.first().contains(QLatin1String("CUPOM.OBS_LOJA")));
    EXPECT_TRUE(m_registro.join(QLatin1Char('\n')).contains(QLatin1String("CUPOM.OBS_LOJA")));
    EXPECT_TRUE(m_registro.join(QLatin1Char('\n')).contains(QStringLiteral("Removendo índice IX_CUPOM_ITEM_COD_PRODUTO")));

    // Firebird's own extraction: the upgraded structure is the model's apart from order, plus
    // the shop's column; its indexes are exactly those of a database created today.
    const QStringList atualizado = extracao(instalado);
    const QStringList doModelo = extracao(modelo);
    ASSERT_FALSE(doModelo.isEmpty());
    EXPECT_EQ(diferenca(doModelo, atualizado), QStringList());
    const QStringList mantidos = diferenca(atualizado, doModelo);
    EXPECT_EQ(mantidos, QStringList{QStringLiteral("OBS_LOJA VARCHAR(30),")});
    const QStringList indicesNovos = extracao(TestProgramFolder::localTemplate()).filter(QStringLiteral(" INDEX "));
    ASSERT_FALSE(indicesNovos.isEmpty());
    EXPECT_EQ(atualizado.filter(QStringLiteral(" INDEX ")), indicesNovos);

    QSqlDatabase depois = abre(instalado);
    db::Transaction t(depois);
    EXPECT_EQ(linhas(depois, colunas), antes);
    // The schema version now names every script of the model.
    QSqlQuery v(depois);
    ASSERT_TRUE(v.exec(QStringLiteral("SELECT COUNT(*) FROM VERSAO_BANCO")));
    ASSERT_TRUE(v.next());
    EXPECT_EQ(v.value(0).toInt(), int(db::scriptFiles(QStringLiteral(CORVANE_DB_DIR "/local")).size()));
    t.rollback();
    v.finish();
    depois = QSqlDatabase();
    fechaTodas();

    // A second run finds nothing to do and writes no second backup.
    m_registro.clear();
    const ResultadoAtualizacaoBanco segunda = atualiza(instalado, modelo);
    EXPECT_TRUE(segunda.ok) << segunda.erro.toStdString();
    EXPECT_EQ(segunda.passos, 0);
    EXPECT_TRUE(segunda.copiaSeguranca.isEmpty());
}

// Every kind of object the script adds, and what it must keep as installed.
TEST_F(AtualizacaoBancoTest, ScriptSoAcrescentaEAlargaEOResultoTemAEstruturaDoModelo)
{
    const QString pasta = m_pasta.path();
    const QString instalado = criaBanco(pasta, QStringLiteral("instalado"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER NOT NULL, B VARCHAR(10), C NUMERIC(9,2), D CHAR(5), E VARCHAR(40),
  CONSTRAINT PK_T PRIMARY KEY (A));
CREATE TABLE SO_LOJA (X INTEGER);
CREATE INDEX IX_T_B ON T (B);
CREATE INDEX IX_T_D ON T (D, A);
CREATE INDEX IX_SO_LOJA_X ON SO_LOJA (X);
CREATE INDEX IX_T_UPPER_E ON T COMPUTED BY (UPPER(E));
CREATE EXCEPTION E_VELHA 'velha';
SET TERM ^ ;
CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END^
SET TERM ; ^
INSERT INTO T (A, B, C, D, E) VALUES (1, 'um', 1.5, 'ab', 'texto');
INSERT INTO SO_LOJA VALUES (7);
COMMIT;
)"));
    const QString modelo = criaBanco(pasta, QStringLiteral("modelo"), QStringLiteral(R"(
CREATE SEQUENCE GEN_T;
CREATE EXCEPTION E_VELHA 'nova mensagem';
CREATE DOMAIN D_SIM_NAO AS CHAR(1) DEFAULT 'N' CHECK (VALUE IN ('S', 'N'));
CREATE TABLE T (A BIGINT NOT NULL, B VARCHAR(20), C NUMERIC(15,2), D INTEGER, E VARCHAR(20),
  F VARCHAR(10) DEFAULT 'novo', G D_SIM_NAO, H COMPUTED BY (B || '!'),
  CONSTRAINT PK_T PRIMARY KEY (A));
CREATE TABLE PAI (ID INTEGER NOT NULL, CONSTRAINT PK_PAI PRIMARY KEY (ID));
CREATE TABLE FILHA (ID INTEGER NOT NULL, PAI_ID INTEGER, VALOR NUMERIC(15,4) DEFAULT 0 NOT NULL,
  CONSTRAINT PK_FILHA PRIMARY KEY (ID),
  CONSTRAINT FK_FILHA_PAI FOREIGN KEY (PAI_ID) REFERENCES PAI (ID) ON DELETE CASCADE,
  CONSTRAINT CK_FILHA_VALOR CHECK (VALOR >= 0));
CREATE INDEX IX_T_B ON T (B, A);
CREATE DESCENDING INDEX IX_FILHA_VALOR ON FILHA (VALOR);
CREATE INDEX IX_T_UPPER_B ON T COMPUTED BY (UPPER(B));
CREATE VIEW V_T (A, B) AS SELECT A, B FROM T;
SET TERM ^ ;
CREATE PROCEDURE P (X INTEGER, Z INTEGER = NULL) RETURNS (Y INTEGER) AS BEGIN Y = X + COALESCE(Z, 0); SUSPEND; END^
CREATE PROCEDURE Q (X INTEGER) RETURNS (Y INTEGER) AS BEGIN SELECT Y FROM P(:X, 1) INTO :Y; SUSPEND; END^
CREATE TRIGGER TG_T_BI FOR T ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS
BEGIN
  IF (NEW.F IS NULL) THEN NEW.F = 'novo';
END^
SET TERM ; ^
COMMIT;
)"));

    const ResultadoAtualizacaoBanco r = atualiza(instalado, modelo);
    ASSERT_TRUE(r.ok) << r.erro.toStdString() << "\n" << m_registro.join(QLatin1Char('\n')).toStdString();

    // What stays as installed, each said once: a key column Firebird cannot widen, a CHAR that
    // cannot become an INTEGER, a text the model made narrower, the table the model lacks and
    // its index, an index computed by an expression. The index over the model's columns that
    // the model no longer has is dropped.
    const QString relatorio = r.relatorio.join(QLatin1Char('\n'));
    EXPECT_EQ(r.relatorio.size(), 6) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Índice IX_SO_LOJA_X"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Índice IX_T_UPPER_E"))) << relatorio.toStdString();
    EXPECT_FALSE(relatorio.contains(QLatin1String("IX_T_D"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("T.A é INTEGER e no modelo BIGINT, mas faz parte da restrição PK_T")))
        << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("T.D é CHAR(5) e no modelo INTEGER"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QStringLiteral("T.E é VARCHAR(40) e no modelo VARCHAR(20)"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(QLatin1String("Tabela SO_LOJA"))) << relatorio.toStdString();

    // Read back from the system tables: nothing left to do.
    QSqlDatabase depois = abre(instalado);
    QSqlDatabase novo = abre(modelo);
    EstruturaBanco eDepois, eModelo;
    {
        db::Transaction t1(depois), t2(novo);
        eDepois = ArmazemEstrutura(depois).estrutura();
        eModelo = ArmazemEstrutura(novo).estrutura();
    }
    const DiferencaBanco resto = comparaEstruturas(eDepois, eModelo);
    QStringList sqls;
    for (const PassoAtualizacao &p : resto.passos)
        sqls << p.sql;
    EXPECT_EQ(sqls, QStringList());
    EXPECT_EQ(resto.relatorio, r.relatorio);

    // The rows and the new objects work: the widened columns hold wider values, the procedures
    // call each other with the new parameter, the trigger fills the new column.
    m_pasta.exec(depois, QStringLiteral("INSERT INTO T (A, B, C) VALUES (50, 'vinte caracteres xx', 1234567890.12)"));
    db::Transaction t(depois);
    QSqlQuery q(depois);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT A, B, D, E, F, H FROM T ORDER BY A")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 1);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("um"));
    EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("ab"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("texto"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 50);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("novo"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("vinte caracteres xx!"));
    QSqlQuery p(depois);
    ASSERT_TRUE(p.exec(QStringLiteral("SELECT Y FROM Q(4)"))) << p.lastError().text().toStdString();
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(0).toInt(), 5);
    QSqlQuery s(depois);
    ASSERT_TRUE(s.exec(QStringLiteral("SELECT X FROM SO_LOJA")));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toInt(), 7);
}

// A step that fails after others were committed: the backup is put back, the database is as
// it was (structure and rows), and the failure is answered and logged.
TEST_F(AtualizacaoBancoTest, PassoQueFalhaRestauraOBancoComoEstavaEDizPorque)
{
    const QString pasta = m_pasta.path();
    const QString instalado = criaBanco(pasta, QStringLiteral("instalado"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10));
INSERT INTO T VALUES (1, 'igual');
INSERT INTO T VALUES (2, 'igual');
COMMIT;
)"));
    // The new column comes before the index; the unique index cannot be built on these rows.
    const QString modelo = criaBanco(pasta, QStringLiteral("modelo"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER);
CREATE UNIQUE INDEX UX_T_B ON T (B);
COMMIT;
)"));
    const QStringList antes = extracao(instalado);

    const ResultadoAtualizacaoBanco r = atualiza(instalado, modelo);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains(QLatin1String("UX_T_B"))) << r.erro.toStdString();
    EXPECT_TRUE(r.erro.contains(QLatin1String("restaurado"))) << r.erro.toStdString();
    EXPECT_TRUE(m_registro.join(QLatin1Char('\n')).contains(r.erro));
    EXPECT_TRUE(QFileInfo::exists(r.copiaSeguranca));

    EXPECT_EQ(extracao(instalado), antes);
    QSqlDatabase db = abre(instalado);
    db::Transaction t(db);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM T WHERE B = 'igual'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// Another program that writes while a failing upgrade runs: the database is shut to it for the
// whole upgrade, so the restore loses nothing it wrote; afterwards the database is open to every
// program again. The backup has the database's permissions and, with the two of earlier upgrades
// beside it, the newest two are kept.
TEST_F(AtualizacaoBancoTest, FalhaNaoApagaOQueOutroProgramaGravouEGuardaDuasCopiasPrivadas)
{
    const QString pasta = m_pasta.path();
    const QString instalado = criaBanco(pasta, QStringLiteral("instalado"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10));
INSERT INTO T VALUES (1, 'igual');
INSERT INTO T VALUES (2, 'igual');
COMMIT;
)"));
    const QString modelo = criaBanco(pasta, QStringLiteral("modelo"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER);
CREATE UNIQUE INDEX UX_T_B ON T (B);
COMMIT;
)"));
    const QFile::Permissions modo = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(instalado, modo));
    // The backups of two earlier upgrades (named by their date, as the upgrade names them).
    const QStringList anteriores{instalado + QStringLiteral(".20250102-090000.fbk"),
                                 instalado + QStringLiteral(".20250103-090000.fbk")};
    for (const QString &a : anteriores)
        gravaArquivo(a, "cópia anterior");

    bool tentou = false;
    bool gravou = false;
    QString recusa;
    QString recusaDoPrograma;
    AtualizacaoBanco a;
    a.setRegistro([&](const QString &t) {
        m_registro << t;
        if (tentou || !t.startsWith(QLatin1String("Criando campo")))
            return;
        // A till of the shop, mid-upgrade: a customer's row. The program's connection is refused
        // by the record of the unfinished upgrade; one that passes it, by the engine's shutdown.
        tentou = true;
        for (const bool passaORegistro : {false, true}) {
            db::ConnectionSettings s;
            s.path = instalado;
            s.upgrade = passaORegistro;
            QString erro;
            {
                QSqlDatabase outra = db::openDatabase(QStringLiteral("outro-programa"), s, &erro);
                if (outra.isOpen()) {
                    QSqlQuery q(outra);
                    gravou = gravou
                             || (outra.transaction() && q.exec(QStringLiteral("INSERT INTO T VALUES (10, 'cliente')"))
                                 && outra.commit());
                    q.finish();
                    outra.close();
                } else {
                    (passaORegistro ? recusa : recusaDoPrograma) = erro;
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("outro-programa"));
        }
    });
    const ResultadoAtualizacaoBanco r = a.executa(instalado, modelo);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains(QLatin1String("restaurado"))) << r.erro.toStdString();
    EXPECT_TRUE(tentou);
    EXPECT_FALSE(gravou);
    EXPECT_TRUE(recusa.contains(QLatin1String("shutdown"))) << recusa.toStdString();
    EXPECT_TRUE(recusaDoPrograma.contains(QStringLiteral("nenhum programa pode usá-lo"))) << recusaDoPrograma.toStdString();
    ASSERT_FALSE(r.copiaSeguranca.isEmpty());
    EXPECT_EQ(QFile::permissions(r.copiaSeguranca) & 0x7077, modo & 0x7077);
    // The two newest backups stay; the oldest one is gone.
    EXPECT_FALSE(QFileInfo::exists(anteriores.at(0)));
    EXPECT_TRUE(QFileInfo::exists(anteriores.at(1)));
    EXPECT_TRUE(QFileInfo::exists(r.copiaSeguranca));
    // Beside them only the upgrade's lock, which stays.
    EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("instalado.fdb.*")}, QDir::Files),
              (QStringList{QFileInfo(anteriores.at(1)).fileName(), QFileInfo(r.copiaSeguranca).fileName(),
                           QStringLiteral("instalado.fdb.atualizacao-trava")}));
    EXPECT_EQ(QFile::permissions(instalado) & 0x7077, modo & 0x7077);

    // Open to every program again: two connections at once, each reads every row.
    QSqlDatabase um = abre(instalado);
    QSqlDatabase dois = abre(instalado);
    ASSERT_TRUE(um.isOpen() && dois.isOpen());
    db::Transaction t(dois);
    QSqlQuery q(dois);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM T")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// Child side: the upgrade of CORVANE_UPG_INSTALADO to CORVANE_UPG_MODELO, killed with SIGKILL at
// its line CORVANE_UPG_ALVO, or (CORVANE_UPG_ESCRITA, with tests/support/queda_escrita.cc
// preloaded) in place of that page write of the engine while it runs the step that creates a
// table. Prints how many lines a whole upgrade has and how many writes that step made.
TEST(AtualizacaoBancoQueda, Filho)
{
    const QString instalado = qEnvironmentVariable("CORVANE_UPG_INSTALADO");
    if (instalado.isEmpty())
        GTEST_SKIP() << "started by the AtualizacaoBancoMorta tests";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot()));
    const int alvo = qEnvironmentVariableIntValue("CORVANE_UPG_ALVO");
    const long escrita = qEnvironmentVariableIntValue("CORVANE_UPG_ESCRITA");
    using Arma = void (*)(long);
    using Feitas = long (*)();
    const auto arma = reinterpret_cast<Arma>(dlsym(RTLD_DEFAULT, "corvane_queda_na_escrita"));
    const auto feitas = reinterpret_cast<Feitas>(dlsym(RTLD_DEFAULT, "corvane_escritas_feitas"));
    if (escrita > 0) {
        ASSERT_TRUE(arma && feitas) << "corvane_queda_escrita is not preloaded";
    }
    int linhas = 0;
    bool armada = false;
    long escritas = -1;
    AtualizacaoBanco a;
    a.setRegistro([&](const QString &texto) {
        if (++linhas == alvo)
            raise(SIGKILL);
        if (armada) {
            escritas = feitas();
            arma(0);
            armada = false;
        }
        if (escrita > 0 && texto.startsWith(QLatin1String("Criando tabela "))) {
            arma(escrita);
            armada = true;
        }
    });
    const ResultadoAtualizacaoBanco r = a.executa(instalado, qEnvironmentVariable("CORVANE_UPG_MODELO"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    std::printf("LINHAS %d ESCRITAS %ld\n", linhas, escritas);
    std::fflush(stdout);
}

// The kill tests: a table with rows that gains a column and a unique index, and a new table with
// its primary key. Each case kills one upgrade at one point (a line, a page write) and then runs
// the next, so that every case stays short.
class AtualizacaoBancoMorta : public AtualizacaoBancoTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        const QString pasta = m_pasta.path();
        m_base = criaBanco(pasta, QStringLiteral("base"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10));
INSERT INTO T VALUES (1, 'um');
INSERT INTO T VALUES (2, 'dois');
COMMIT;
)"));
        m_modelo = criaBanco(pasta, QStringLiteral("modelo"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER);
CREATE TABLE NOVA (ID INTEGER NOT NULL, NOME VARCHAR(20), CONSTRAINT PK_NOVA PRIMARY KEY (ID));
CREATE UNIQUE INDEX UX_T_B ON T (B);
COMMIT;
)"));
        m_instalado = pasta + QStringLiteral("/instalado.fdb");
        ASSERT_TRUE(QFile::copy(m_base, m_instalado));
    }

    // Runs the child with `variavel` set to `valor`; true when it was killed.
    bool morta(const char *variavel, int valor, QString *saida)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_UPG_INSTALADO"), m_instalado);
        env.insert(QStringLiteral("CORVANE_UPG_MODELO"), m_modelo);
        env.insert(QString::fromLatin1(variavel), QString::number(valor));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANE_QUEDA_ESCRITA));
        // A process killed inside the engine may leave its lock table unusable: the child has
        // a lock folder of its own (this process holds no attachment while it lives).
        const QString travas = m_pasta.path() + QStringLiteral("/travas-filho");
        QDir().mkpath(travas);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AtualizacaoBancoQueda.Filho")});
        EXPECT_TRUE(p.waitForStarted(-1));
        p.waitForFinished(-1); // as long as the upgrade takes
        *saida = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(p.exitCode(), 0) << saida->toStdString();
        }
        return p.exitStatus() != QProcess::NormalExit;
    }

    // What a whole upgrade printed, or -1.
    static int conta(const QString &saida, const char *nome)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("%1 (-?\\d+)").arg(QLatin1String(nome))).match(saida);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // After a kill, upgrades run until one finishes, at most `vezes`: each one that fails must
    // have put the backup back. Then the database has the model's structure, is open to every
    // program again, and holds its rows.
    void proximaTermina(int vezes)
    {
        for (int vez = 1; vez <= vezes; ++vez) {
            m_registro.clear();
            const ResultadoAtualizacaoBanco r = atualiza(m_instalado, m_modelo);
            if (r.ok)
                break;
            ASSERT_LT(vez, vezes) << r.erro.toStdString() << "\n" << m_registro.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(r.erro.contains(QLatin1String("restaurado"))) << r.erro.toStdString();
            linhasGuardadas(false);
        }
        EXPECT_FALSE(QFileInfo::exists(m_instalado + QStringLiteral(".antes-da-atualizacao")));
        EXPECT_FALSE(QFileInfo::exists(m_instalado + QStringLiteral(".restaurado")));
        EXPECT_FALSE(QFileInfo::exists(m_instalado + QStringLiteral(".delta")));
        EXPECT_FALSE(QFileInfo::exists(m_instalado + QStringLiteral(".atualizacao-pendente")));
        linhasGuardadas(true);
    }

    // Two connections at once (the database is open to every program), each row of T there;
    // with `atualizado`, the new column and the new table with its key too.
    void linhasGuardadas(bool atualizado)
    {
        {
            QSqlDatabase um = abre(m_instalado);
            QSqlDatabase dois = abre(m_instalado);
            ASSERT_TRUE(um.isOpen() && dois.isOpen());
            db::Transaction t(dois);
            QSqlQuery q(dois);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(A), MIN(B), MAX(B) FROM T")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 2);
            EXPECT_EQ(q.value(1).toInt(), 3);
            EXPECT_EQ(q.value(2).toString(), QStringLiteral("dois"));
            EXPECT_EQ(q.value(3).toString(), QStringLiteral("um"));
            q.finish();
            if (atualizado) {
                QSqlQuery c(dois);
                ASSERT_TRUE(c.exec(QStringLiteral("SELECT COUNT(C) FROM T"))) << c.lastError().text().toStdString();
                ASSERT_TRUE(c.next());
                EXPECT_EQ(c.value(0).toInt(), 0);
                c.finish();
                QSqlQuery n(dois);
                EXPECT_TRUE(n.exec(QStringLiteral("INSERT INTO NOVA (ID, NOME) VALUES (1, 'um')")))
                    << n.lastError().text().toStdString();
                EXPECT_FALSE(n.exec(QStringLiteral("INSERT INTO NOVA (ID, NOME) VALUES (1, 'outro')")));
            }
            t.rollback();
        }
        fechaTodas();
    }

    QString m_base;
    QString m_modelo;
    QString m_instalado;
};

// Killed at any of its lines, the next upgrade brings the database up to the model, open to every
// program again, with its rows. The last cases are past the upgrade's lines: it runs whole.
class AtualizacaoBancoMortaNaLinha : public AtualizacaoBancoMorta
{
};

TEST_P(AtualizacaoBancoMortaNaLinha, AProximaTerminaEOBancoFicaAberto)
{
    const int alvo = GetParam();
    QString saida;
    if (!morta("CORVANE_UPG_ALVO", alvo, &saida)) {
        const int linhas = conta(saida, "LINHAS");
        EXPECT_GT(linhas, 3) << saida.toStdString();
        EXPECT_LT(linhas, alvo) << saida.toStdString();
        return;
    }
    EXPECT_LT(alvo, UltimaLinha) << "the upgrade has more lines than these cases: add cases";
    proximaTermina(1);
}

// Killed in place of each page write the engine makes while it creates a table (the kill leaves
// pages of a table that was never created, and the next table of that id cannot get its primary
// key): the next upgrade puts back the backup taken before the killed one, before it changes
// anything, and finishes. The last case is past the step's writes.
class AtualizacaoBancoMortaAoCriarTabela : public AtualizacaoBancoMorta
{
};

TEST_P(AtualizacaoBancoMortaAoCriarTabela, AProximaTerminaComTodasAsLinhas)
{
    const int escrita = GetParam();
    QString saida;
    if (!morta("CORVANE_UPG_ESCRITA", escrita, &saida)) {
        const int escritas = conta(saida, "ESCRITAS");
        EXPECT_GT(escritas, 0) << saida.toStdString();
        EXPECT_LT(escritas, escrita) << saida.toStdString();
        return;
    }
    EXPECT_LT(escrita, UltimaEscrita) << "creating a table makes more page writes than these cases: add cases";
    proximaTermina(1);
}

// Refusals that must not touch the installed file at all.
TEST_F(AtualizacaoBancoTest, RecusasNaoTocamNoBancoInstalado)
{
    const QString instalado = m_pasta.localDatabasePath();
    const QString modelo = m_pasta.path() + QStringLiteral("/BD/Update/datpdvnovo.fdb");
    const QStringList original = extracao(instalado);

    // No model.
    ResultadoAtualizacaoBanco r = atualiza(instalado, modelo);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains(QLatin1String("datpdvnovo.fdb"))) << r.erro.toStdString();
    EXPECT_TRUE(r.copiaSeguranca.isEmpty());
    EXPECT_EQ(extracao(instalado), original);

    // The database is open elsewhere (a till still running on it).
    QDir().mkpath(QFileInfo(modelo).absolutePath());
    ASSERT_TRUE(QFile::copy(TestProgramFolder::localTemplate(), modelo));
    m_pasta.exec(m_pasta.local(), QStringLiteral("ALTER TABLE CUPOM ADD OBS_LOJA INTEGER"));
    const QStringList comColuna = extracao(instalado);
    r = atualiza(instalado, modelo);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains(QLatin1String("aberto por outro programa"))) << r.erro.toStdString();
    EXPECT_TRUE(r.copiaSeguranca.isEmpty());
    EXPECT_NE(original, comColuna);
    EXPECT_EQ(extracao(instalado), comColuna);
    EXPECT_TRUE(m_registro.join(QLatin1Char('\n')).contains(QLatin1String("aberto por outro programa")));
}

INSTANTIATE_TEST_SUITE_P(Linhas, AtualizacaoBancoMortaNaLinha, ::testing::Range(1, UltimaLinha + 1));
INSTANTIATE_TEST_SUITE_P(Escritas, AtualizacaoBancoMortaAoCriarTabela, ::testing::Range(1, UltimaEscrita + 1));

TEST(AtualizacaoBancoCaminhos, TiposConhecidosEOsOutros)
{
    QTemporaryDir dir;
    corvane::setProgramFolder(dir.path() + QStringLiteral("/PDV"));
    QDir().mkpath(dir.path() + QStringLiteral("/PDV/bd/update"));
    QString instalado, modelo;
    EXPECT_TRUE(AtualizacaoBanco::Caminhos(QStringLiteral("PDV"), &instalado, &modelo));
    // The folders as they exist on disk, whatever their letter case.
    EXPECT_EQ(instalado, dir.path() + QStringLiteral("/PDV/bd/DATPDV.fdb"));
    EXPECT_EQ(modelo, dir.path() + QStringLiteral("/PDV/bd/update/datpdvnovo.fdb"));
    EXPECT_TRUE(AtualizacaoBanco::Caminhos(QStringLiteral("SERVER"), &instalado, &modelo));
    EXPECT_EQ(instalado, dir.path() + QStringLiteral("/PDV/bd/base.fdb"));
    EXPECT_EQ(modelo, dir.path() + QStringLiteral("/PDV/bd/update/basenovo.fdb"));
    for (const char *tipo : {"NONE", "", "pdv"}) {
        EXPECT_FALSE(AtualizacaoBanco::Caminhos(QString::fromLatin1(tipo), &instalado, &modelo)) << tipo;
        EXPECT_TRUE(instalado.isEmpty());
    }
    corvane::setProgramFolder(QString());
}

} // namespace

// The demo's road (scripts/run.sh): the tool finds the scripts a database has not recorded,
// builds the model from them beside it, upgrades and removes the model; a second run has
// nothing to do.
TEST_F(AtualizacaoBancoTest, FerramentaAtualizaPelosScriptsQueOBancoNaoRegistrou)
{
    const QString antigos = m_pasta.path() + QStringLiteral("/scripts-antigos");
    QDir().mkpath(antigos);
    for (const QString &script : db::scriptFiles(QStringLiteral(CORVANE_DB_DIR "/server"))) {
        if (QFileInfo(script).fileName() < QLatin1String("004"))
            ASSERT_TRUE(QFile::copy(script, antigos + QLatin1Char('/') + QFileInfo(script).fileName()));
    }
    const QString instalado = m_pasta.path() + QStringLiteral("/BD/BASE.FDB");
    QString erro;
    ASSERT_TRUE(db::createDatabase(instalado, antigos, &erro)) << erro.toStdString();
    auto roda = [&instalado](QString *saida) {
        QProcess p;
        p.start(QStringLiteral(CORVANE_BINARY_DIR "/src/corvane_atualiza_banco"),
                {instalado, QStringLiteral("--scripts"), QStringLiteral(CORVANE_DB_DIR "/server")});
        p.waitForFinished(-1); // as long as the tool's own run takes
        *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString saida;
    ASSERT_EQ(roda(&saida), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("BASE.FDB: scripts novos: "))) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Criando tabela VERSAO_BANCO"))) << saida.toStdString();
    EXPECT_FALSE(QFileInfo::exists(instalado + QStringLiteral(".modelo.fdb")));
    ASSERT_EQ(roda(&saida), 0) << saida.toStdString();
    EXPECT_EQ(saida.trimmed(), QStringLiteral("BASE.FDB: estrutura em dia."));
}
