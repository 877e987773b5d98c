// The update pass against a real FTP server on 127.0.0.1: what is fetched by date (the
// server's dates are UTC), the program swapped through the staging folder (also killed at each
// of its steps), archives that must leave the installed program as it was, names and sizes the
// pass must not take.
#include "app/updater/arquivo7z.h"
#include "app/updater/atualizacaoftp.h"
#include "platform/core/paths.h"
#include "servidorftp.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstdio>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::app;
using corvane::test::ServidorFtp;

namespace {

const QDateTime Servidor = QDateTime(QDate(2026, 11, 20), QTime(15, 0, 0), Qt::UTC);

class AtualizacaoFtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_servidor.ativo());
        m_programa = m_dir.path() + QStringLiteral("/PDV");
        QDir().mkpath(m_programa);
        setProgramFolder(m_programa);
        // The three folders exist on the server even when empty.
        QDir().mkpath(m_servidor.raiz() + QStringLiteral("/Downloads/atualizacao/CorvanePDV/BD/Update"));
        QDir().mkpath(m_servidor.raiz() + QStringLiteral("/Downloads/atualizacao/Ferramentas"));
        ServidorFtp::escreve(local(QStringLiteral("CorvanePDV")), "programa v1", Servidor.addDays(-30));
    }
    void TearDown() override { setProgramFolder(QString()); }

    QString local(const QString &relativo) const { return m_programa + QLatin1Char('/') + relativo; }

    ResultadoPassagemFtp passa(const QString &senha = QStringLiteral("s3nha"))
    {
        ContaFtp conta = m_servidor.conta(senha);
        if (m_limiteBytes > 0)
            conta.limiteBytes = m_limiteBytes;
        AtualizacaoFtp a(conta, m_programa, QStringLiteral("CorvanePDV"));
        if (!m_programa7z.isEmpty())
            a.setPrograma7z(m_programa7z);
        if (m_limites7z)
            a.setLimites7z(*m_limites7z);
        a.setStatus([this](const QString &t) { m_status << t; });
        return a.executa();
    }

    // A shell script that stands for 7-Zip in the passes after it.
    void usa7z(const QString &nome, const QByteArray &script)
    {
        m_programa7z = m_dir.path() + QLatin1Char('/') + nome;
        QFile f(m_programa7z);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + script);
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Nothing of a pass is left behind in the program folder.
    void semPreparo() const
    {
        const QStringList restos = QDir(m_programa).entryList({QStringLiteral(".atualizacao-*")},
                                                              QDir::Dirs | QDir::Hidden);
        EXPECT_TRUE(restos.isEmpty()) << restos.join(QLatin1Char(' ')).toStdString();
    }

    ServidorFtp m_servidor;
    QTemporaryDir m_dir;
    QString m_programa;
    QStringList m_status;
    qint64 m_limiteBytes = 0;   // the account's own when 0
    QString m_programa7z;       // 7z from PATH when empty
    std::optional<Limites7z> m_limites7z; // the pass's own when unset
};

TEST_F(AtualizacaoFtpTest, SoOsArquivosMaisNovosQueOsLocaisSaoBaixadosComparandoEmUTC)
{
    // The local dates are 2 hours off the server's: read as local time (UTC-3 here) the
    // server's dates would look 3 hours later and the newer local file would be fetched.
    m_servidor.poe(QStringLiteral("CorvanePDV/velho.txt"), "novo do servidor", Servidor);
    ServidorFtp::escreve(local(QStringLiteral("velho.txt")), "local antigo", Servidor.addSecs(-2 * 3600));
    m_servidor.poe(QStringLiteral("CorvanePDV/recente.txt"), "do servidor", Servidor);
    ServidorFtp::escreve(local(QStringLiteral("recente.txt")), "local mais novo", Servidor.addSecs(2 * 3600));
    m_servidor.poe(QStringLiteral("CorvanePDV/igual.txt"), "do servidor", Servidor);
    ServidorFtp::escreve(local(QStringLiteral("igual.txt")), "local igual", Servidor);
    m_servidor.poe(QStringLiteral("CorvanePDV/faltando.txt"), "faltava", Servidor);
    m_servidor.poe(QStringLiteral("Ferramentas/ferramenta.ini"), "[x]", Servidor);
    // A new database model: unpacked into BD/Update, and the pass asks for the upgrade.
    m_servidor.poe(QStringLiteral("CorvanePDV/BD/Update/BANCONOVO.zip"),
                   ServidorFtp::zip({{QStringLiteral("datpdvnovo.fdb"), "modelo"}}), Servidor);

    const ResultadoPassagemFtp r = passa();
    ASSERT_TRUE(r.conectou) << r.erroConexao.toStdString();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("velho.txt"))), "novo do servidor");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("recente.txt"))), "local mais novo");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("igual.txt"))), "local igual");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("faltando.txt"))), "faltava");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("Ferramentas/ferramenta.ini"))), "[x]");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("BD/Update/datpdvnovo.fdb"))), "modelo");
    EXPECT_TRUE(r.precisaAtualizarBanco);
    EXPECT_FALSE(r.precisaReiniciar);
    // A downloaded file carries the server's date.
    EXPECT_EQ(QFileInfo(local(QStringLiteral("velho.txt"))).lastModified().toUTC(), Servidor);
    EXPECT_TRUE(m_status.contains(QStringLiteral("Verificando: ") + QDir::toNativeSeparators(local(QStringLiteral("velho.txt")))));
    EXPECT_TRUE(m_status.contains(QStringLiteral("Arquivos Atualizados.")));
    semPreparo();
    const QString log = QString::fromUtf8(ServidorFtp::le(local(QStringLiteral("logUpdate.txt"))));
    EXPECT_TRUE(log.contains(QStringLiteral("] : Atualizado arquivos de banco de dados."))) << log.toStdString();

    // So the next pass fetches nothing.
    const ResultadoPassagemFtp segunda = passa();
    EXPECT_TRUE(segunda.atualizados.isEmpty()) << segunda.atualizados.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(segunda.precisaAtualizarBanco);
}

TEST_F(AtualizacaoFtpTest, ProgramaNovoEntraPelaPastaDePreparoEOAnteriorFicaComoBackup)
{
    m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"),
                   ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "programa v2"},
                                     {QStringLiteral("Report/vazio.txt"), ""},
                                     {QStringLiteral("Report/Novo.fr3"), "modelo de relatório"}}),
                   Servidor);
    const ResultadoPassagemFtp r = passa();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.precisaReiniciar);
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v2");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV_Backup"))), "programa v1");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("Report/Novo.fr3"))), "modelo de relatório");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("Report/vazio.txt"))), "");
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("CorvanePDV"))).isExecutable());
    semPreparo();
}

// An archive that must not be installed leaves the program as it was and is fetched again by
// the next pass (it is not kept with the server's date).
TEST_F(AtualizacaoFtpTest, ArquivoQueNaoPodeSerInstaladoDeixaOProgramaComoEstava)
{
    const QByteArray bom = ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "programa v2"},
                                             {QStringLiteral("leiame.txt"), "v2"}});
    struct Caso
    {
        const char *nome;
        QByteArray arquivo;
        const char *motivo;
    };
    const Caso casos[] = {
        {"truncado", bom.left(bom.size() / 2), "defeito"},
        {"caminho com ..", ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "v2"}, {QStringLiteral("../fora.txt"), "x"}}),
         "../fora.txt"},
        {"caminho absoluto", ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "v2"}, {QStringLiteral("/tmp/abs.txt"), "x"}}),
         "/tmp/abs.txt"},
        // The archive brings a file where the program folder has a folder: the swap stops
        // and what it replaced already is put back.
        {"destino é uma pasta", ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "v2"}, {QStringLiteral("Report"), "x"}}),
         "Report"},
    };
    QDir().mkpath(local(QStringLiteral("Report")));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"), c.arquivo, Servidor);
        const ResultadoPassagemFtp r = passa();
        ASSERT_EQ(r.falhas.size(), 1);
        EXPECT_TRUE(r.falhas.first().startsWith(QLatin1String("CorvanePDV.zip | Motivo: ")));
        EXPECT_TRUE(r.falhas.first().contains(QLatin1String(c.motivo))) << r.falhas.first().toStdString();
        EXPECT_FALSE(r.precisaReiniciar);
        EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v1");
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("CorvanePDV_Backup"))));
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("CorvanePDV.zip"))));
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("leiame.txt"))));
        EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/fora.txt")));
        EXPECT_TRUE(QFileInfo(local(QStringLiteral("Report"))).isDir());
        semPreparo();
        const QString log = QString::fromUtf8(ServidorFtp::le(local(QStringLiteral("logUpdate.txt"))));
        // (the log is in Windows-1252, as the program's other logs)
        EXPECT_TRUE(log.contains(QStringLiteral("baixar CorvanePDV.zip | Motivo: ")));
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/abs.txt")));
}

// Links and archives that unpack past the limit are refused on 7-Zip's listing: 7-Zip never
// runs to extract them (whatever a 7-Zip of some version would make of a link), and nothing of
// them reaches the program folder.
TEST_F(AtualizacaoFtpTest, AtalhoOuDescompactadoAlemDoLimiteEhRecusadoAntesDeExtrair)
{
    const QString chamadas = m_dir.path() + QStringLiteral("/chamadas-7z");
    usa7z(QStringLiteral("7z-espiao"),
          "echo \"$1\" >> '" + chamadas.toUtf8() + "'\nexec 7z \"$@\"\n");
    m_limiteBytes = 1024 * 1024;
    const QString programa = QStringLiteral("z.writestr('CorvanePDV', b'programa v2')\n");
    const QString tar = QStringLiteral(
        "t=tarfile.open(sys.argv[1],'w')\n"
        "i=tarfile.TarInfo('CorvanePDV'); i.size=11; t.addfile(i, io.BytesIO(b'programa v2'))\n");
    struct Caso
    {
        const char *nome;
        QString codigo;
        const char *motivo;
    };
    const Caso casos[] = {
        {"atalho num zip",
         QStringLiteral("z=zipfile.ZipFile(sys.argv[1],'w')\n") + programa
             + QStringLiteral("i=zipfile.ZipInfo('Report'); i.create_system=3; i.external_attr=0o120777<<16\n"
                              "z.writestr(i, b'../../fora')\nz.close()\n"),
         "atalho \"Report\""},

        // 2 KB that unpack to 2 MiB of zeros, with a limit of 1 MiB.
        {"descompactado além do limite",
         QStringLiteral("z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n") + programa
             + QStringLiteral("z.writestr('leiame.txt', bytes(2*1024*1024))\nz.close()\n"),
         "limite de uma atualização"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(chamadas);
        const QByteArray arquivo = ServidorFtp::forjado(c.codigo);
        ASSERT_LT(arquivo.size(), m_limiteBytes);
        m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"), arquivo, Servidor);
        const ResultadoPassagemFtp r = passa();
        ASSERT_EQ(r.falhas.size(), 1) << r.falhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(r.falhas.first().startsWith(QLatin1String("CorvanePDV.zip | Motivo: ")));
        EXPECT_TRUE(r.falhas.first().contains(QString::fromUtf8(c.motivo))) << r.falhas.first().toStdString();
        EXPECT_FALSE(r.precisaReiniciar);
        EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v1");
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("leiame.txt"))));
        EXPECT_FALSE(QFileInfo(local(QStringLiteral("Report"))).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("Report"))));
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("CorvanePDV.zip"))));
        const QByteArray rodou = ServidorFtp::le(chamadas);
        EXPECT_TRUE(rodou.startsWith("l\n")) << rodou.toStdString();
        EXPECT_FALSE(rodou.contains("x\n")) << rodou.toStdString();
        semPreparo();
    }
    // A tar is no update (only a zip is), but the listing refuses its links all the same.
    const Caso tars[] = {
        {"atalho num tar", tar + QStringLiteral("i=tarfile.TarInfo('leiame.txt'); i.type=tarfile.SYMTYPE; "
                                               "i.linkname='/etc/passwd'; t.addfile(i)\nt.close()\n"),
         "atalho \"leiame.txt\""},
        {"ligação física num tar", tar + QStringLiteral("i=tarfile.TarInfo('leiame.txt'); i.type=tarfile.LNKTYPE; "
                                                        "i.linkname='CorvanePDV'; t.addfile(i)\nt.close()\n"),
         "atalho \"leiame.txt\""},
    };
    for (const Caso &c : tars) {
        SCOPED_TRACE(c.nome);
        QFile::remove(chamadas);
        const QString arquivo = m_dir.path() + QStringLiteral("/atalho.tar");
        ServidorFtp::escreve(arquivo, ServidorFtp::forjado(c.codigo), Servidor);
        QString erro;
        EXPECT_FALSE(Arquivo7z(m_programa7z).extrai(arquivo, m_dir.path() + QStringLiteral("/tar"), m_limiteBytes, &erro));
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
        EXPECT_EQ(ServidorFtp::le(chamadas), QByteArray("l\n"));
        EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/tar/leiame.txt")));
    }
}

// An archive whose contents run past its own listing (its headers lie, or 7-Zip misreads them):
// what reaches the disk stops at the sizes listed, and the archive is refused. The 7-Zip here
// lists one file of 10 bytes and then sends without end.
TEST_F(AtualizacaoFtpTest, ConteudoAlemDaListaEhCortadoNaExtracaoERecusado)
{
    usa7z(QStringLiteral("7z-sem-fim"),
          "case \"$1\" in\n"
          "l) printf 'Path = leiame.txt\\nFolder = -\\nSize = 10\\nAttributes = A -rw-r--r--\\n\\n' ;;\n"
          "x) case \" $* \" in *' -so '*) exec yes ;; esac\n"
          // (an extraction into a folder gets 4 MiB there)
          "   for a; do case \"$a\" in -o*) d=\"${a#-o}\" ;; esac; done\n"
          "   mkdir -p \"$d\" && head -c 4194304 /dev/zero > \"$d/leiame.txt\" ;;\n"
          "esac\n");
    m_servidor.poe(QStringLiteral("CorvanePDV/ferramenta.zip"),
                   ServidorFtp::zip({{QStringLiteral("leiame.txt"), "0123456789"}}), Servidor);
    const ResultadoPassagemFtp r = passa();
    ASSERT_EQ(r.falhas.size(), 1) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.falhas.first().startsWith(QLatin1String("ferramenta.zip | Motivo: ")));
    EXPECT_TRUE(r.falhas.first().contains(QLatin1String("mais dados do que a sua lista"))) << r.falhas.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("leiame.txt"))));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("ferramenta.zip"))));
    semPreparo();
}

TEST_F(AtualizacaoFtpTest, ProgramaEmOutraCaixaDeLetrasReiniciaMasNaoEDesempacotado)
{
    m_servidor.poe(QStringLiteral("CorvanePDV/CORVANEPDV.ZIP"),
                   ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "programa v2"}}), Servidor);
    const ResultadoPassagemFtp r = passa();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.precisaReiniciar);
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v1");
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("CorvanePDV_Backup"))));
    EXPECT_TRUE(QFileInfo::exists(local(QStringLiteral("CORVANEPDV.ZIP"))));
}

// Child side: one pass into CORVANE_TROCA_PASTA from the server at CORVANE_TROCA_PORTA, killed
// with SIGKILL at step CORVANE_TROCA_ALVO of the swap; prints how many steps a whole pass has.
TEST(AtualizacaoFtpQueda, Filho)
{
    const QString pasta = qEnvironmentVariable("CORVANE_TROCA_PASTA");
    if (pasta.isEmpty())
        GTEST_SKIP() << "started by AtualizacaoFtpTest.TrocaMortaEmCadaPasso";
    setProgramFolder(pasta);
    ContaFtp conta;
    conta.host = QStringLiteral("127.0.0.1");
    conta.porta = qEnvironmentVariableIntValue("CORVANE_TROCA_PORTA");
    conta.usuario = QStringLiteral("atualiza");
    conta.senha = QStringLiteral("s3nha");
    conta.limiteSeg = 10;
    AtualizacaoFtp a(conta, pasta, QStringLiteral("CorvanePDV"));
    const int alvo = qEnvironmentVariableIntValue("CORVANE_TROCA_ALVO");
    int passos = 0;
    a.setMarca([&] {
        if (++passos == alvo)
            raise(SIGKILL);
    });
    const ResultadoPassagemFtp r = a.executa();
    ASSERT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    std::printf("PASSOS %d\n", passos);
    std::fflush(stdout);
}

// Killed at every step of the swap, the program folder always holds the program, old or new, and
// every installed file whole; the next start finishes the swap or leaves all as it was, and the
// next pass ends where an uninterrupted one does.
TEST_F(AtualizacaoFtpTest, TrocaMortaEmCadaPassoNuncaDeixaAPastaSemOPrograma)
{
    m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"),
                   ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "programa v2"},
                                     {QStringLiteral("leiame.txt"), "leiame v2"},
                                     {QStringLiteral("Report/Novo.fr3"), "relatório"}}),
                   Servidor);
    m_servidor.poe(QStringLiteral("CorvanePDV/avulso.txt"), "avulso", Servidor);
    const QString zipLocal = QStringLiteral("CorvanePDV.zip");

    int alvo = 1;
    for (; alvo < 40; ++alvo) {
        SCOPED_TRACE(alvo);
        QTemporaryDir dir;
        const QString pasta = dir.path() + QStringLiteral("/PDV");
        auto arquivo = [&pasta](const char *nome) { return ServidorFtp::le(pasta + QLatin1Char('/') + QLatin1String(nome)); };
        ServidorFtp::escreve(pasta + QStringLiteral("/CorvanePDV"), "programa v1", Servidor.addDays(-30));
        QFile::setPermissions(pasta + QStringLiteral("/CorvanePDV"), QFile::permissions(pasta + QStringLiteral("/CorvanePDV")) | QFile::ExeOwner);
        ServidorFtp::escreve(pasta + QStringLiteral("/CorvanePDV_Backup"), "programa v0", Servidor.addDays(-60));
        ServidorFtp::escreve(pasta + QStringLiteral("/leiame.txt"), "leiame v1", Servidor.addDays(-30));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_TROCA_PASTA"), pasta);
        env.insert(QStringLiteral("CORVANE_TROCA_PORTA"), QString::number(m_servidor.porta()));
        env.insert(QStringLiteral("CORVANE_TROCA_ALVO"), QString::number(alvo));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AtualizacaoFtpQueda.Filho")});
        ASSERT_TRUE(p.waitForStarted(-1));
        ASSERT_TRUE(p.waitForFinished(-1));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() == QProcess::NormalExit) {
            // The whole pass ran before step `alvo`: every step has been a kill point.
            ASSERT_EQ(p.exitCode(), 0) << saida.toStdString();
            ASSERT_TRUE(saida.contains(QStringLiteral("PASSOS %1\n").arg(alvo - 1))) << saida.toStdString();
            break;
        }

        // Right after the kill.
        const QByteArray programa = arquivo("CorvanePDV");
        EXPECT_TRUE(programa == "programa v1" || programa == "programa v2") << programa.toStdString();
        EXPECT_TRUE(QFileInfo(pasta + QStringLiteral("/CorvanePDV")).isExecutable());
        const QByteArray leiame = arquivo("leiame.txt");
        EXPECT_TRUE(leiame == "leiame v1" || leiame == "leiame v2") << leiame.toStdString();
        const QByteArray backup = arquivo("CorvanePDV_Backup");
        EXPECT_TRUE(backup == "programa v0" || backup == "programa v1") << backup.toStdString();

        // The next start: the archive is installed whole or not at all.
        AtualizacaoFtp::RetomaPreparos(pasta);
        EXPECT_TRUE(QDir(pasta).entryList({QStringLiteral(".atualizacao-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
        if (arquivo("CorvanePDV") == "programa v2") {
            EXPECT_EQ(arquivo("leiame.txt"), "leiame v2");
            EXPECT_EQ(arquivo("Report/Novo.fr3"), "relatório");
            EXPECT_EQ(arquivo("CorvanePDV_Backup"), "programa v1");
            EXPECT_EQ(QFileInfo(pasta + QLatin1Char('/') + zipLocal).lastModified().toUTC(), Servidor);
        } else {
            EXPECT_EQ(arquivo("CorvanePDV"), "programa v1");
            EXPECT_EQ(arquivo("leiame.txt"), "leiame v1");
            EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("/Report/Novo.fr3")));
            EXPECT_EQ(arquivo("CorvanePDV_Backup"), "programa v0");
            EXPECT_FALSE(QFileInfo::exists(pasta + QLatin1Char('/') + zipLocal));
        }

        // And the next pass ends as one that was never stopped.
        AtualizacaoFtp a(m_servidor.conta(), pasta, QStringLiteral("CorvanePDV"));
        const ResultadoPassagemFtp r = a.executa();
        EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(arquivo("CorvanePDV"), "programa v2");
        EXPECT_EQ(arquivo("CorvanePDV_Backup"), "programa v1");
        EXPECT_EQ(arquivo("leiame.txt"), "leiame v2");
        EXPECT_EQ(arquivo("Report/Novo.fr3"), "relatório");
        EXPECT_EQ(arquivo("avulso.txt"), "avulso");
        if (HasFailure())
            break;
    }
    // The program's own swap has several steps: each was a kill point.
    EXPECT_GT(alvo, 8);
}

// A name no file can have (a NUL byte) is skipped, and logged with the byte escaped; a download
// past the size limit, or of another size than the server announced (a server that announces
// 100 bytes and sends without end, one that announces 1000 and sends 100), is a failed
// download: reported, and nothing of it installed. The rest of the folder is updated.
TEST(AtualizacaoFtpServidorEstranho, NomeComNulTamanhoErradoEArquivoGrandeDemaisNaoParamAPassagem)
{
    ServidorFtp servidor(QStringLiteral("leia\\x00me.txt"),
                         {QStringLiteral("--tamanho-falso"), QStringLiteral("longo.txt"), QStringLiteral("100"),
                          QStringLiteral("sem-fim"), QStringLiteral("--tamanho-falso"), QStringLiteral("curto.txt"),
                          QStringLiteral("1000"), QStringLiteral("100")});
    ASSERT_TRUE(servidor.ativo());
    QTemporaryDir dir;
    const QString programa = dir.path() + QStringLiteral("/PDV");
    QDir().mkpath(programa);
    setProgramFolder(programa);
    QDir().mkpath(servidor.raiz() + QStringLiteral("/Downloads/atualizacao/CorvanePDV/BD/Update"));
    servidor.poe(QStringLiteral("Ferramentas/ferramenta.ini"), "[x]", Servidor);
    servidor.poe(QStringLiteral("CorvanePDV/pequeno.txt"), "cabe", Servidor);
    servidor.poe(QStringLiteral("CorvanePDV/grande.bin"), QByteArray(5000, 'g'), Servidor);
    servidor.poe(QStringLiteral("CorvanePDV/longo.txt"), QByteArray(100, 'l'), Servidor);
    servidor.poe(QStringLiteral("CorvanePDV/curto.txt"), QByteArray(1000, 'c'), Servidor);

    ContaFtp conta = servidor.conta();
    conta.limiteBytes = 4096;
    AtualizacaoFtp a(conta, programa, QStringLiteral("CorvanePDV"));
    const ResultadoPassagemFtp r = a.executa();
    ASSERT_TRUE(r.conectou) << r.erroConexao.toStdString();
    const QString falhas = r.falhas.join(QLatin1Char('\n'));
    ASSERT_EQ(r.falhas.size(), 3) << falhas.toStdString();
    EXPECT_TRUE(falhas.contains(QLatin1String("grande.bin | Motivo: o arquivo passa do limite de 4096 bytes")))
        << falhas.toStdString();
    EXPECT_TRUE(falhas.contains(
        QLatin1String("longo.txt | Motivo: falha no download: o servidor anunciou 100 bytes e enviou mais que isso")))
        << falhas.toStdString();
    EXPECT_TRUE(falhas.contains(
        QLatin1String("curto.txt | Motivo: falha no download: o servidor anunciou 1000 bytes e enviou 100")))
        << falhas.toStdString();
    for (const char *nome : {"grande.bin", "longo.txt", "curto.txt"})
        EXPECT_FALSE(QFileInfo::exists(programa + QLatin1Char('/') + QLatin1String(nome))) << nome;
    EXPECT_EQ(ServidorFtp::le(programa + QStringLiteral("/pequeno.txt")), "cabe");
    EXPECT_EQ(ServidorFtp::le(programa + QStringLiteral("/Ferramentas/ferramenta.ini")), "[x]");
    EXPECT_TRUE(QDir(programa).entryList({QStringLiteral(".atualizacao-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    const QByteArray log = ServidorFtp::le(programa + QStringLiteral("/logUpdate.txt"));
    EXPECT_TRUE(log.contains("Atualizado arquivos de banco de dados.")) << log.toStdString();
    EXPECT_TRUE(log.contains("do servidor: leia\\x00me.txt")) << log.toStdString();
    EXPECT_FALSE(log.contains('\0'));
    EXPECT_TRUE(log.contains("baixar longo.txt | Motivo: falha no download")) << log.toStdString();
    setProgramFolder(QString());
}

TEST_F(AtualizacaoFtpTest, ServidorQueRecusaALigacaoNaoMexeEmNada)
{
    m_servidor.poe(QStringLiteral("CorvanePDV/novo.txt"), "x", Servidor);
    const ResultadoPassagemFtp r = passa(QStringLiteral("senha errada"));
    EXPECT_FALSE(r.conectou);
    EXPECT_FALSE(r.erroConexao.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("novo.txt"))));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("Ferramentas"))));
}

// An archive's mode bits never make an installed file writable by others: the umask bounds
// them and group and others never write, also over a file an earlier update left writable.
TEST_F(AtualizacaoFtpTest, ArquivoInstaladoNaoGanhaMaisPermissoesQueAMascaraDeixa)
{
    const mode_t anterior = ::umask(022);
    const struct
    {
        mode_t mascara;
        int programa, leiame, seguro, pasta, setuid; // the installed modes
    } casos[] = {{022, 0755, 0644, 0640, 0755, 0755}, {077, 0700, 0600, 0600, 0700, 0700}, {0, 0755, 0644, 0640, 0755, 0755}};
    int dia = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mascara);
        // The program as an earlier update left it: anyone could replace it.
        ASSERT_TRUE(QFile::setPermissions(local(QStringLiteral("CorvanePDV")), QFile::Permissions(0x7777)));
        m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"),
                       ServidorFtp::forjado(QStringLiteral(
                           "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                           "for nome, modo in (('CorvanePDV', 0o777), ('leiame.txt', 0o666), ('seguro.txt', 0o640)):\n"
                           "    i=zipfile.ZipInfo(nome); i.create_system=3; i.external_attr=(0o100000|modo)<<16\n"
                           "    z.writestr(i, b'v2')\n"
                           "i=zipfile.ZipInfo('pasta/'); i.create_system=3; i.external_attr=(0o40777<<16)|0x10\n"
                           "z.writestr(i, b'')\n"
                           "i=zipfile.ZipInfo('pasta/setuid'); i.create_system=3; i.external_attr=0o104777<<16\n"
                           "z.writestr(i, b'v2')\n"
                           "z.close()\n")),
                       Servidor.addDays(++dia));
        ::umask(c.mascara);
        const ResultadoPassagemFtp r = passa();
        ::umask(022);
        EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
        const auto modo = [this](const char *nome) {
            struct stat st{};
            return ::stat(QFile::encodeName(local(QString::fromLatin1(nome))).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                                                  : -1;
        };
        EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "v2");
        EXPECT_EQ(modo("CorvanePDV"), c.programa) << std::oct << modo("CorvanePDV");
        EXPECT_EQ(modo("leiame.txt"), c.leiame) << std::oct << modo("leiame.txt");
        EXPECT_EQ(modo("seguro.txt"), c.seguro) << std::oct << modo("seguro.txt");
        EXPECT_EQ(modo("pasta"), c.pasta) << std::oct << modo("pasta");
        EXPECT_EQ(modo("pasta/setuid"), c.setuid) << std::oct << modo("pasta/setuid");
        // The next case's folder is made anew, under its own umask.
        QFile::remove(local(QStringLiteral("pasta/setuid")));
        QDir(local(QStringLiteral("pasta"))).removeRecursively();
    }
    ::umask(anterior);
}

// The archive's comment is no entry: one that reads like 7-Zip's listing of a file installs
// nothing in any of the three folders, and the archive's own file is installed.
TEST_F(AtualizacaoFtpTest, ComentarioDoArquivoNaoViraArquivoInstalado)
{
    const QByteArray arquivo = ServidorFtp::forjado(QStringLiteral(
        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
        "z.writestr('leiame.txt', b'do arquivo')\n"
        "z.comment=b'notas\\n----------\\nPath = atualizado\\nFolder = -\\nSize = 0\\n\\n'\n"
        "z.close()\n"));
    for (const char *pasta : {"CorvanePDV", "Ferramentas", "CorvanePDV/BD/Update"})
        m_servidor.poe(QString::fromLatin1(pasta) + QStringLiteral("/notas.zip"), arquivo, Servidor);
    const ResultadoPassagemFtp r = passa();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    for (const char *pasta : {"", "Ferramentas/", "BD/Update/"}) {
        SCOPED_TRACE(pasta);
        EXPECT_FALSE(QFileInfo::exists(local(QString::fromLatin1(pasta) + QStringLiteral("atualizado"))));
        EXPECT_EQ(ServidorFtp::le(local(QString::fromLatin1(pasta) + QStringLiteral("leiame.txt"))), "do arquivo");
    }
}

// An archive's names with control characters are refused, and shown escaped in the log and on
// the operator's line: no escape sequence or bell of an archive reaches either.
TEST_F(AtualizacaoFtpTest, NomesRecusadosDoArquivoSaoMostradosSemCaracteresDeControle)
{
    const struct
    {
        const char *nome;
        const char *entrada;
        const char *mostrado;
    } casos[] = {
        {"fora da pasta", "../\x1b[2J\x1b]0;pwned\x07", "../\\x1b[2J\\x1b]0;pwned\\x07"},
        {"só controles", "leia\x1b[31mme\x07.txt", "leia\\x1b[31mme\\x07.txt"},
    };
    int dia = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(local(QStringLiteral("logUpdate.txt")));
        m_servidor.poe(QStringLiteral("CorvanePDV/notas.zip"),
                       ServidorFtp::zip({{QStringLiteral("leiame.txt"), "x"}, {QString::fromLatin1(c.entrada), "y"}}),
                       Servidor.addDays(++dia));
        const ResultadoPassagemFtp r = passa();
        ASSERT_EQ(r.falhas.size(), 1);
        const QString falha = r.falhas.first();
        EXPECT_TRUE(falha.contains(QString::fromLatin1(c.mostrado))) << falha.toStdString();
        const QByteArray log = ServidorFtp::le(local(QStringLiteral("logUpdate.txt")));
        EXPECT_TRUE(log.contains(c.mostrado)) << log.toStdString();
        for (const char controle : {'\x1b', '\x07'}) {
            EXPECT_FALSE(falha.contains(QLatin1Char(controle)));
            EXPECT_FALSE(log.contains(controle));
            for (const QString &t : std::as_const(m_status))
                EXPECT_FALSE(t.contains(QLatin1Char(controle)));
        }
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("leiame.txt"))));
    }
}

// The entries an archive may hold are bounded as its bytes are: a zip past the bound is refused
// on its own records before 7-Zip runs (its end record's count, the ZIP64 record's, or its central
// directory's headers when the end record understates them), another kind of archive on the
// listing; none is extracted. One at the bound is listed whole.
TEST_F(AtualizacaoFtpTest, ArquivoComEntradasDemaisEhRecusadoNaLista)
{
    const auto vazios = [](int n, const char *depois = "") {
        return ServidorFtp::forjado(QStringLiteral("z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                   "for i in range(%1): z.writestr('f%06d' % i, b'')\n"
                                                   "z.close()\n%2")
                                        .arg(n)
                                        .arg(QString::fromLatin1(depois)));
    };
    const QString chamadas = m_dir.path() + QStringLiteral("/chamadas-7z");
    usa7z(QStringLiteral("7z-espiao"), "echo \"$1\" >> '" + chamadas.toUtf8() + "'\nexec 7z \"$@\"\n");
    const struct
    {
        const char *nome;
        QByteArray arquivo;
        bool lista; // 7-Zip lists it (and stops at the bound)
    } casos[] = {
        {"zip", vazios(Arquivo7z::MaximoEntradas + 1), false},
        {"zip64", vazios(0x10000), false},
        {"zip cujo registro final diz 5",
         vazios(Arquivo7z::MaximoEntradas + 1,
                "d=bytearray(open(sys.argv[1],'rb').read()); i=d.rfind(b'PK\\x05\\x06')\n"
                "d[i+8:i+12]=(5).to_bytes(2,'little')*2; open(sys.argv[1],'wb').write(d)\n"),
         false},
    };
    int dia = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(chamadas);
        m_servidor.poe(QStringLiteral("CorvanePDV/muitos.zip"), c.arquivo, Servidor.addDays(++dia));
        const ResultadoPassagemFtp r = passa();
        ASSERT_EQ(r.falhas.size(), 1) << r.falhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.falhas.first().toStdString(),
                  QStringLiteral("muitos.zip | Motivo: o arquivo compactado traz mais de %1 entradas, o limite de uma atualização")
                      .arg(Arquivo7z::MaximoEntradas)
                      .toStdString());
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("f000000"))));
        EXPECT_EQ(ServidorFtp::le(chamadas), c.lista ? QByteArray("l\n") : QByteArray("<ausente>"));
        semPreparo();
    }

    // Another kind of archive (a tar is no update, but 7-Zip lists it) is refused on the listing,
    // which stops at the bound.
    QFile::remove(chamadas);
    const QString tar = m_dir.path() + QStringLiteral("/muitos.tar");
    ServidorFtp::escreve(tar,
                         ServidorFtp::forjado(QStringLiteral("t=tarfile.open(sys.argv[1],'w')\n"
                                                             "for i in range(%1): t.addfile(tarfile.TarInfo('f%06d' % i))\n"
                                                             "t.close()\n")
                                                  .arg(Arquivo7z::MaximoEntradas + 1)),
                         Servidor);
    {
        QList<EntradaArquivo7z> lista;
        QString erro;
        EXPECT_FALSE(Arquivo7z(m_programa7z).entradas(tar, &lista, &erro));
        EXPECT_EQ(erro, QStringLiteral("o arquivo compactado traz mais de %1 entradas, o limite de uma atualização")
                            .arg(Arquivo7z::MaximoEntradas));
        EXPECT_EQ(ServidorFtp::le(chamadas), QByteArray("l\n"));
    }

    const QString noLimite = m_dir.path() + QStringLiteral("/no-limite.zip");
    ServidorFtp::escreve(noLimite, vazios(Arquivo7z::MaximoEntradas), Servidor);
    QList<EntradaArquivo7z> lista;
    QString erro;
    ASSERT_TRUE(Arquivo7z().entradas(noLimite, &lista, &erro)) << erro.toStdString();
    ASSERT_EQ(lista.size(), Arquivo7z::MaximoEntradas);
    EXPECT_EQ(lista.last().caminho, QStringLiteral("f%1").arg(Arquivo7z::MaximoEntradas - 1, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(lista.last().tamanho, 0);
}

// An update named ".zip" that its zip records cannot count never reaches 7-Zip, which would
// read whatever it holds before listing anything: no end record, a second end record in the
// comment (the counts of the one 7-Zip takes are not the ones judged), a central directory that
// does not agree with its end record, and files that are not zips at all (a 7z archive, a tar, a
// zip behind other bytes). Each is refused with its name and why, nothing is installed; a sound
// zip with a comment of its own is installed.
TEST_F(AtualizacaoFtpTest, ZipQueOsRegistrosNaoContamNaoChegaAo7z)
{
    const QString chamadas = m_dir.path() + QStringLiteral("/chamadas-7z");
    usa7z(QStringLiteral("7z-espiao"), "echo \"$1\" >> '" + chamadas.toUtf8() + "'\nexec 7z \"$@\"\n");
    // Three entries, then `depois` changes the bytes `d` (the end record at `i`) and writes them.
    const auto zip = [](const char *depois) {
        return ServidorFtp::forjado(QStringLiteral("z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                   "for n in ('CorvanePDV','leiame.txt','Report/a.txt'): z.writestr(n, b'v2')\n"
                                                   "z.comment=b'atualizacao 2'\n"
                                                   "z.close()\n"
                                                   "d=bytearray(open(sys.argv[1],'rb').read()); i=d.rfind(b'PK\\x05\\x06')\n"
                                                   "%1\nopen(sys.argv[1],'wb').write(bytes(d))\n")
                                        .arg(QString::fromLatin1(depois)));
    };
    // A 7z archive of the same three files.
    const auto seteZip = [this] {
        const QString pasta = m_dir.path() + QStringLiteral("/sete");
        QDir().mkpath(pasta + QStringLiteral("/Report"));
        for (const char *n : {"CorvanePDV", "leiame.txt", "Report/a.txt"})
            ServidorFtp::escreve(pasta + u'/' + QLatin1String(n), "v2", Servidor);
        QProcess p;
        p.setWorkingDirectory(pasta);
        p.start(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("../a.7z"),
                                       QStringLiteral("CorvanePDV"), QStringLiteral("leiame.txt"),
                                       QStringLiteral("Report")});
        p.waitForFinished(-1);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return ServidorFtp::le(m_dir.path() + QStringLiteral("/a.7z"));
    };
    const QString semFim = QStringLiteral("arquivo compactado com defeito (não traz o registro final de um zip)");
    const QString naoConfere =
        QStringLiteral("arquivo compactado com defeito (o diretório central do zip não confere com o seu registro final: ");
    const QString naoEZip = QStringLiteral("o arquivo compactado não é um zip, embora o nome termine em .zip");
    const struct
    {
        const char *nome;
        QByteArray arquivo;
        QString motivo; // the whole reason, or its start
    } casos[] = {
        {"sem registro final", zip("d=d[:i]"), semFim},
        {"registro final cortado", zip("d=d[:i+21]"), semFim},
        // The comment ends with an end record of its own: one entry, no comment.
        {"segundo registro final no comentário",
         zip("c=b'PK\\x05\\x06'+bytes(4)+(1).to_bytes(2,'little')*2+bytes(10)\n"
             "d=d[:i+20]+len(c).to_bytes(2,'little')+c"),
         QStringLiteral("arquivo compactado com defeito (traz mais de um registro final de zip, um no comentário de outro)")},
        {"registro final que conta uma entrada a menos",
         zip("d[i+8:i+12]=(2).to_bytes(2,'little')*2"), naoConfere + QStringLiteral("3 entradas no diretório, 2 no registro final)")},
        {"registro final que conta uma entrada a mais",
         zip("d[i+8:i+12]=(4).to_bytes(2,'little')*2"), naoConfere + QStringLiteral("3 entradas no diretório, 4 no registro final)")},
        {"diretório central fora do lugar",
         zip("d[i+16:i+20]=(int.from_bytes(d[i+16:i+20],'little')+1).to_bytes(4,'little')"),
         naoConfere + QStringLiteral("início ou tamanho)")},
        {"diretório central mais curto", zip("d[i+12:i+16]=(int.from_bytes(d[i+12:i+16],'little')-46).to_bytes(4,'little')"),
         naoConfere + QStringLiteral("início ou tamanho)")},
        {"zip de dois volumes", zip("d[i+4:i+6]=(1).to_bytes(2,'little')"), naoConfere + QStringLiteral("zip de mais de um volume)")},
        {"7z com o nome .zip", seteZip(), naoEZip},
        {"tar com o nome .zip",
         ServidorFtp::forjado(QStringLiteral("t=tarfile.open(sys.argv[1],'w')\n"
                                             "i=tarfile.TarInfo('CorvanePDV'); i.size=2; t.addfile(i, io.BytesIO(b'v2'))\n"
                                             "t.close()\n")),
         naoEZip},
        {"zip atrás de outros bytes", QByteArray("MZ\x90\x00 programa que se descompacta ") + zip(""), naoEZip},
    };
    int dia = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(chamadas);
        m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"), c.arquivo, Servidor.addDays(++dia));
        const ResultadoPassagemFtp r = passa();
        ASSERT_EQ(r.falhas.size(), 1) << r.falhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.falhas.first().toStdString(), (QStringLiteral("CorvanePDV.zip | Motivo: ") + c.motivo).toStdString());
        EXPECT_EQ(ServidorFtp::le(chamadas), QByteArray("<ausente>"));
        EXPECT_FALSE(r.precisaReiniciar);
        EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v1");
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("leiame.txt"))));
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("CorvanePDV.zip"))));
        semPreparo();
    }
    // The same zip untouched is counted, listed and installed.
    QFile::remove(chamadas);
    m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"), zip(""), Servidor.addDays(++dia));
    const ResultadoPassagemFtp r = passa();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "v2");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("Report/a.txt"))), "v2");
    EXPECT_EQ(ServidorFtp::le(chamadas), QByteArray("l\nx\n"));
}

// Every run of 7-Zip is bounded: it runs under the address space and processor time set for it
// (as the system reports them to it), and a listing that passes its processor time or its time on
// the clock is stopped and refused, saying which bound, and nothing is installed. The 7-Zip here
// records its bounds and runs the real one, or spins, or waits, on the listing.
TEST_F(AtualizacaoFtpTest, ListagemDo7zPresaAosSeusLimitesEhRecusada)
{
    const QString limites = m_dir.path() + QStringLiteral("/limites-7z");
    const QByteArray programa = ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "programa v2"}});
    Limites7z l;
    l.memoriaBytes = qint64(300) << 20;
    l.listagemCpuS = 7;
    l.listagemMs = 120 * 1000;
    l.extracaoCpuS = 9;
    m_limites7z = l;
    usa7z(QStringLiteral("7z-limites"),
          "echo \"$1 $(ulimit -v) $(ulimit -t)\" >> '" + limites.toUtf8() + "'\nexec 7z \"$@\"\n");
    m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"), programa, Servidor);
    ResultadoPassagemFtp r = passa();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v2");
    EXPECT_EQ(ServidorFtp::le(limites), QByteArray("l 307200 7\nx 307200 9\n"));

    const struct
    {
        const char *nome;
        QByteArray listagem; // what this 7-Zip does to list
        int cpuS;
        int relogioMs;
        QString motivo;
    } casos[] = {
        {"processamento sem fim", "while :; do :; done", 1, 120 * 1000,
         QStringLiteral("arquivo compactado recusado: a sua lista de arquivos não veio (%1 foi interrompido pelo limite "
                        "de 1 s de processamento ou de 300 MB de memória)")},
        {"espera sem fim", "exec sleep 600", 60, 1000,
         QStringLiteral("arquivo compactado recusado: a sua lista de arquivos não veio a tempo (%1 passou do limite de "
                        "1 s e foi interrompido)")},
    };
    int dia = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        usa7z(QStringLiteral("7z-preso"), "case \"$1\" in l) " + c.listagem + " ;; esac\nexec 7z \"$@\"\n");
        l.listagemCpuS = c.cpuS;
        l.listagemMs = c.relogioMs;
        m_limites7z = l;
        m_servidor.poe(QStringLiteral("CorvanePDV/CorvanePDV.zip"),
                       ServidorFtp::zip({{QStringLiteral("CorvanePDV"), "programa v3"}}), Servidor.addDays(++dia));
        r = passa();
        ASSERT_EQ(r.falhas.size(), 1) << r.falhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.falhas.first().toStdString(),
                  (QStringLiteral("CorvanePDV.zip | Motivo: ") + c.motivo.arg(m_programa7z)).toStdString());
        EXPECT_FALSE(r.precisaReiniciar);
        EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v2");
        semPreparo();
    }
}

TEST(AtualizacaoFtpNomes, ExecutavelTipoECaminhosDeArquivo)
{
    EXPECT_EQ(AtualizacaoFtp::NomeSemExtensao(QStringLiteral("Corvane.exe")), QStringLiteral("Corvane"));
    EXPECT_EQ(AtualizacaoFtp::NomeSemExtensao(QStringLiteral("CorvanePDV")), QStringLiteral("CorvanePDV"));
    EXPECT_EQ(AtualizacaoFtp::TipoBanco(QStringLiteral("Corvane")), QStringLiteral("PDV"));
    EXPECT_EQ(AtualizacaoFtp::TipoBanco(QStringLiteral("CorvanePDV")), QStringLiteral("PDV"));
    EXPECT_EQ(AtualizacaoFtp::TipoBanco(QStringLiteral("CorvaneManager")), QStringLiteral("SERVER"));
    EXPECT_EQ(AtualizacaoFtp::TipoBanco(QStringLiteral("corvane_screens")), QString());
    for (const char *seguro : {"a.txt", "Report/x.fr3", "a..b", "..a"})
        EXPECT_TRUE(Arquivo7z::caminhoSeguro(QString::fromLatin1(seguro))) << seguro;
    for (const char *fora : {"", "/etc/passwd", "\\x", "C:\\x", "c:x", "..", "a/../../b", "a\\..\\b"})
        EXPECT_FALSE(Arquivo7z::caminhoSeguro(QString::fromLatin1(fora))) << fora;
}

} // namespace
