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
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace corvane;
using namespace corvane::app;
using corvane::test::TestProgramFolder;

namespace {

// `isql-fb -x` of a database, as a sorted list of its non-empty lines without comments and the
// CREATE DATABASE line (which names the file): two structures equal apart from order give
// equal lists.
QStringList extracao(const QString &banco)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco});
    if (!isql.waitForFinished(60000)) {
        isql.kill();
        isql.waitForFinished();
        ADD_FAILURE() << "isql-fb -x did not end";
        return {};
    }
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
// program again. The backups have the database's permissions and the newest two are kept.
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

    QStringList copias;
    int gravadas = 0;
    for (int vez = 1; vez <= 3; ++vez) {
        SCOPED_TRACE(vez);
        bool tentou = false;
        QString recusa;
        AtualizacaoBanco a;
        a.setRegistro([&](const QString &t) {
            m_registro << t;
            if (tentou || !t.startsWith(QLatin1String("Criando campo")))
                return;
            // A till of the shop, mid-upgrade: a customer's row.
            tentou = true;
            db::ConnectionSettings s;
            s.path = instalado;
            QString erro;
            {
                QSqlDatabase outra = db::openDatabase(QStringLiteral("outro-programa"), s, &erro);
                if (outra.isOpen()) {
                    QSqlQuery q(outra);
                    if (outra.transaction() && q.exec(QStringLiteral("INSERT INTO T VALUES (%1, 'cliente')").arg(10 + vez))
                        && outra.commit())
                        ++gravadas;
                    q.finish();
                    outra.close();
                } else {
                    recusa = erro;
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("outro-programa"));
        });
        const ResultadoAtualizacaoBanco r = a.executa(instalado, modelo);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.erro.contains(QLatin1String("restaurado"))) << r.erro.toStdString();
        EXPECT_TRUE(tentou);
        EXPECT_TRUE(recusa.contains(QLatin1String("shutdown"))) << recusa.toStdString();
        ASSERT_FALSE(r.copiaSeguranca.isEmpty());
        EXPECT_EQ(QFile::permissions(r.copiaSeguranca) & 0x7077, modo & 0x7077);
        copias << r.copiaSeguranca;
        QThread::sleep(1); // backups are named by the second
    }
    EXPECT_EQ(gravadas, 0);
    // The two newest backups stay; the first one is gone.
    EXPECT_FALSE(QFileInfo::exists(copias.at(0)));
    EXPECT_TRUE(QFileInfo::exists(copias.at(1)));
    EXPECT_TRUE(QFileInfo::exists(copias.at(2)));
    EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("instalado.fdb.*")}, QDir::Files).size(), 2);
    EXPECT_EQ(QFile::permissions(instalado) & 0x7077, modo & 0x7077);

    // Open to every program again: two connections at once, each reads every row.
    QSqlDatabase um = abre(instalado);
    QSqlDatabase dois = abre(instalado);
    ASSERT_TRUE(um.isOpen() && dois.isOpen());
    db::Transaction t(dois);
    QSqlQuery q(dois);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM T")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2 + gravadas);
}

// Child side: the upgrade of CORVANE_UPG_INSTALADO to CORVANE_UPG_MODELO, killed with SIGKILL at
// its line CORVANE_UPG_ALVO; prints how many lines a whole upgrade has.
TEST(AtualizacaoBancoQueda, Filho)
{
    const QString instalado = qEnvironmentVariable("CORVANE_UPG_INSTALADO");
    if (instalado.isEmpty())
        GTEST_SKIP() << "started by AtualizacaoBancoTest.MortaEmCadaLinha";
    ASSERT_TRUE(db::prepareFirebirdEnvironment(TestProgramFolder::firebirdRoot()));
    const int alvo = qEnvironmentVariableIntValue("CORVANE_UPG_ALVO");
    int linhas = 0;
    AtualizacaoBanco a;
    a.setRegistro([&](const QString &) {
        if (++linhas == alvo)
            raise(SIGKILL);
    });
    const ResultadoAtualizacaoBanco r = a.executa(instalado, qEnvironmentVariable("CORVANE_UPG_MODELO"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    std::printf("LINHAS %d\n", linhas);
    std::fflush(stdout);
}

// An upgrade killed at any of its lines leaves a database the next upgrade brings up to the
// model, open to every program again, with its rows.
TEST_F(AtualizacaoBancoTest, MortaEmCadaLinhaAProximaTerminaEOBancoFicaAberto)
{
    const QString pasta = m_pasta.path();
    const QString base = criaBanco(pasta, QStringLiteral("base"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10));
INSERT INTO T VALUES (1, 'um');
INSERT INTO T VALUES (2, 'dois');
COMMIT;
)"));
    const QString modelo = criaBanco(pasta, QStringLiteral("modelo"), QStringLiteral(R"(
CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER);
CREATE UNIQUE INDEX UX_T_B ON T (B);
COMMIT;
)"));
    const QString instalado = pasta + QStringLiteral("/instalado.fdb");
    int alvo = 1;
    for (; alvo < 20; ++alvo) {
        SCOPED_TRACE(alvo);
        QFile::remove(instalado);
        ASSERT_TRUE(QFile::copy(base, instalado));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_UPG_INSTALADO"), instalado);
        env.insert(QStringLiteral("CORVANE_UPG_MODELO"), modelo);
        env.insert(QStringLiteral("CORVANE_UPG_ALVO"), QString::number(alvo));
        // A process killed inside the engine may leave its lock table unusable: the child has
        // a lock folder of its own (this process holds no attachment while it lives).
        const QString travas = pasta + QStringLiteral("/travas-%1").arg(alvo);
        QDir().mkpath(travas);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AtualizacaoBancoQueda.Filho")});
        ASSERT_TRUE(p.waitForStarted());
        ASSERT_TRUE(p.waitForFinished(300000));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() == QProcess::NormalExit) {
            ASSERT_EQ(p.exitCode(), 0) << saida.toStdString();
            ASSERT_TRUE(saida.contains(QStringLiteral("LINHAS %1\n").arg(alvo - 1))) << saida.toStdString();
            break;
        }

        const ResultadoAtualizacaoBanco r = atualiza(instalado, modelo);
        ASSERT_TRUE(r.ok) << r.erro.toStdString() << "\n" << m_registro.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(instalado + QStringLiteral(".antes-da-atualizacao")));
        EXPECT_FALSE(QFileInfo::exists(instalado + QStringLiteral(".delta")));
        {
            QSqlDatabase um = abre(instalado);
            QSqlDatabase dois = abre(instalado);
            ASSERT_TRUE(um.isOpen() && dois.isOpen());
            db::Transaction t(dois);
            QSqlQuery q(dois);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), COUNT(C) FROM T")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), 2);
            EXPECT_EQ(q.value(1).toInt(), 0);
        }
        fechaTodas();
        if (HasFailure())
            break;
    }
    EXPECT_GT(alvo, 3);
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
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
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
