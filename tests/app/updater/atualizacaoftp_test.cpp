// The update pass against a real FTP server on 127.0.0.1: what is fetched by date (the
// server's dates are UTC), the program swapped through the staging folder, archives that
// must leave the installed program as it was.
#include "app/updater/arquivo7z.h"
#include "app/updater/atualizacaoftp.h"
#include "platform/core/paths.h"
#include "servidorftp.h"

#include <QDirIterator>
#include <gtest/gtest.h>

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
        AtualizacaoFtp a(m_servidor.conta(senha), m_programa, QStringLiteral("CorvanePDV"));
        a.setStatus([this](const QString &t) { m_status << t; });
        return a.executa();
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
                                     {QStringLiteral("Report/Novo.fr3"), "modelo de relatório"}}),
                   Servidor);
    const ResultadoPassagemFtp r = passa();
    EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.precisaReiniciar);
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV"))), "programa v2");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("CorvanePDV_Backup"))), "programa v1");
    EXPECT_EQ(ServidorFtp::le(local(QStringLiteral("Report/Novo.fr3"))), "modelo de relatório");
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

TEST_F(AtualizacaoFtpTest, ServidorQueRecusaALigacaoNaoMexeEmNada)
{
    m_servidor.poe(QStringLiteral("CorvanePDV/novo.txt"), "x", Servidor);
    const ResultadoPassagemFtp r = passa(QStringLiteral("senha errada"));
    EXPECT_FALSE(r.conectou);
    EXPECT_FALSE(r.erroConexao.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("novo.txt"))));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("Ferramentas"))));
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
