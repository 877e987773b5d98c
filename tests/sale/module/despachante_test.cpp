// The module's dispatch cycle on a real folder with a scripted executor: the oldest command
// first, the name rules, a locked file left for a later tick, an unreadable command answered
// after a few tries, failures answered "ERRO", and replies that are whole documents.
#include "sale/module/arquivosmodulo.h"
#include "sale/module/despachantemodulo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvane::sale::modulo {
namespace {

// Scripted executor that records every call as "tipo:texto:id": tipo 66 throws ErroComando, tipo 2
// answers "41", and any other tipo gives an empty result.
class ExecutorRoteiro : public ExecutorModulo
{
public:
    QStringList feitos; // "tipo:texto:id"
    ResultadoComando executa(int tipo, const QString &texto, const QString &id) override
    {
        // The two-argument arg fills %2 and %3 in one pass, so a '%' inside texto is not
        // substituted again.
        feitos << QStringLiteral("%1:%2:%3").arg(tipo).arg(texto, id);
        if (tipo == 66)
            throw ErroComando(QStringLiteral("Erro de status : 'SEFAZ OFFLINE'"));
        if (tipo == 2)
            return {QStringLiteral("41")};
        return {};
    }
};

struct Pasta
{
    QTemporaryDir dir;
    QString caminho() const { return dir.path(); }
    // Writes the file, then backdates its modification time by segundosAtras seconds; for example,
    // 30 sets it to now minus 30 s, which is how the tests fix which command is oldest.
    QString escreve(const QString &nome, const QByteArray &conteudo, int segundosAtras = 0)
    {
        const QString f = dir.filePath(nome);
        QFile arq(f);
        arq.open(QIODevice::WriteOnly);
        arq.write(conteudo);
        arq.close();
        // Reopened because QFileDevice::setFileTime needs an open file; the earlier close has
        // already flushed the content.
        arq.open(QIODevice::ReadWrite);
        arq.setFileTime(QDateTime::currentDateTime().addSecs(-segundosAtras), QFileDevice::FileModificationTime);
        return f;
    }
    static QByteArray comando(int tipo, const QString &texto = {})
    {
        return QStringLiteral("<?xml version=\"1.0\"?><CORVANE><tipo>%1</tipo><texto>%2</texto></CORVANE>")
            .arg(tipo)
            .arg(texto)
            .toUtf8();
    }
    // Returns an empty array while RESPOSTA<id>.xml does not exist, so isEmpty means "not answered
    // yet".
    QByteArray resposta(const QString &id) const
    {
        QFile f(dir.filePath(QStringLiteral("RESPOSTA") + id + QStringLiteral(".xml")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// COMANDO9 is 30 s old and COMANDO10 only 10 s, so age rather than name order decides, and the ids
// in the expected calls ("2::9", then "0::10") come from the digits in each file name.
TEST(DespachanteModulo, OMaisAntigoPrimeiroEAsRegrasDoNome)
{
    Pasta p;
    ExecutorRoteiro e;
    DespachanteModulo d(p.caminho(), e);
    p.escreve(QStringLiteral("COMANDO9.xml"), Pasta::comando(2), 30);  // older, though listed last
    p.escreve(QStringLiteral("COMANDO10.XML"), Pasta::comando(0), 10); // extension in upper case
    p.escreve(QStringLiteral("comando11.xml"), Pasta::comando(0), 60); // lower-case name: never
    p.escreve(QStringLiteral("COMANDO12.txt"), Pasta::comando(0), 60);
    EXPECT_TRUE(d.tick());
    EXPECT_EQ(e.feitos, QStringList{QStringLiteral("2::9")});
    EXPECT_TRUE(d.tick());
    EXPECT_EQ(e.feitos.last(), QStringLiteral("0::10"));
    // Only comando11.xml and COMANDO12.txt remain, and neither matches the name rule, so the third
    // tick finds nothing and returns false.
    EXPECT_FALSE(d.tick());
    EXPECT_TRUE(QFile::exists(p.dir.filePath(QStringLiteral("comando11.xml"))));
    EXPECT_FALSE(QFile::exists(p.dir.filePath(QStringLiteral("COMANDO9.xml"))));
    // The executor's "41" for tipo 2 comes back as the mensagem of an OK reply, in this exact
    // indented layout.
    EXPECT_EQ(p.resposta(QStringLiteral("9")),
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CORVANE>\n    <tipo>2</tipo>\n"
                         "    <resposta>OK</resposta>\n    <mensagem>41</mensagem>\n</CORVANE>\n"));
    // Nothing half-written is left beside the replies.
    EXPECT_TRUE(QDir(p.caminho()).entryList({QStringLiteral("*.tmp")}).isEmpty());
}

TEST(DespachanteModulo, ArquivoTravadoFicaParaOProximoTick)
{
    Pasta p;
    ExecutorRoteiro e;
    DespachanteModulo d(p.caminho(), e);
    const QString f = p.escreve(QStringLiteral("COMANDO1.xml"), Pasta::comando(0));
    // A raw descriptor is used so that an exclusive flock can be held, as another writer would
    // hold it.
    const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // the companion is still writing it
    EXPECT_TRUE(ArquivoEmUso(f));
    // While the lock is held the file is skipped, not retried or answered.
    EXPECT_FALSE(d.tick()); // returns at once, nothing done
    EXPECT_TRUE(e.feitos.isEmpty());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    EXPECT_TRUE(d.tick());
    EXPECT_EQ(e.feitos, QStringList{QStringLiteral("0::1")});
    // A file that does not exist is not reported as in use.
    EXPECT_FALSE(ArquivoEmUso(p.dir.filePath(QStringLiteral("nada.xml"))));
}

TEST(DespachanteModulo, ComandoIlegivelRespondidoComErroDepoisDeAlgumasTentativas)
{
    // Each case is a command that cannot be read: bad XML, wrong root, missing or non-numeric
    // tipo, or a payload that alone is already the size cap, so the whole file exceeds it.
    const struct
    {
        const char *nome;
        QByteArray conteudo;
        const char *motivo;
    } casos[] = {
        {"not XML", "tipo=1", "Node não encontrada."},
        {"other root", "<OUTRO><tipo>1</tipo></OUTRO>", "Node não encontrada."},
        {"tipo not a number", "<CORVANE><tipo>um</tipo><texto/></CORVANE>", "Problema na leitura de comando."},
        {"no tipo", "<CORVANE><texto>x</texto></CORVANE>", "Problema na leitura de comando."},
        {"larger than the cap",
         "<CORVANE><tipo>1</tipo><texto>" + QByteArray(TamanhoMaximoArquivoModulo, 'x') + "</texto></CORVANE>",
         "Problema na leitura de comando. Arquivo maior que 1048576 bytes."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Pasta p;
        ExecutorRoteiro e;
        QStringList log;
        DespachanteModulo d(p.caminho(), e);
        d.setLog([&](const QString &t) { log << t; });
        p.escreve(QStringLiteral("COMANDO5.xml"), c.conteudo);
        // Starting at 1 runs TentativasLeitura - 1 ticks; each fails without a reply, and the next
        // tick gives up.
        for (int i = 1; i < DespachanteModulo::TentativasLeitura; ++i) {
            EXPECT_FALSE(d.tick());
            EXPECT_TRUE(p.resposta(QStringLiteral("5")).isEmpty());
        }
        // On the final try the command is answered with tipo -1 and ERRO and then deleted, and the
        // executor is never called.
        EXPECT_TRUE(d.tick());
        EXPECT_TRUE(e.feitos.isEmpty());
        EXPECT_FALSE(QFile::exists(p.dir.filePath(QStringLiteral("COMANDO5.xml"))));
        const QByteArray r = p.resposta(QStringLiteral("5"));
        EXPECT_TRUE(r.contains("<tipo>-1</tipo>")) << r.constData();
        EXPECT_TRUE(r.contains("<resposta>ERRO</resposta>"));
        EXPECT_TRUE(QString::fromUtf8(r).contains(QString::fromUtf8(c.motivo))) << r.constData();
        // Each failed read logs one line, so the log holds exactly TentativasLeitura entries.
        EXPECT_EQ(log.size(), DespachanteModulo::TentativasLeitura);
        EXPECT_TRUE(log.first().startsWith(QStringLiteral("Erro operacional -1: ")));
    }
}

TEST(DespachanteModulo, FalhaDoComandoRespondeErroENumeroSemUsoRespondeOk)
{
    Pasta p;
    ExecutorRoteiro e;
    QStringList log;
    DespachanteModulo d(p.caminho(), e);
    d.setLog([&](const QString &t) { log << t; });
    p.escreve(QStringLiteral("COMANDO1.xml"), Pasta::comando(66));
    // COMANDO2 is 5 s older, so it runs first even though its name sorts after COMANDO1.
    p.escreve(QStringLiteral("COMANDO2.xml"), Pasta::comando(57), 5);
    EXPECT_TRUE(d.tick());
    // Tipo 57 is not scripted, so the executor returns an empty result and the reply is OK with an
    // empty mensagem.
    EXPECT_TRUE(p.resposta(QStringLiteral("2")).contains("<resposta>OK</resposta>\n    <mensagem></mensagem>"));
    EXPECT_TRUE(d.tick());
    // The thrown ErroComando text becomes the mensagem of an ERRO reply, the command file is still
    // removed, and one log line names the tipo.
    EXPECT_TRUE(p.resposta(QStringLiteral("1")).contains("<resposta>ERRO</resposta>\n    <mensagem>Erro de status : "
                                                         "'SEFAZ OFFLINE'</mensagem>"));
    EXPECT_FALSE(QFile::exists(p.dir.filePath(QStringLiteral("COMANDO1.xml"))));
    EXPECT_EQ(log, QStringList{QStringLiteral("Erro Modulo modulo: Comando(66) Erro de status : 'SEFAZ OFFLINE'")});
}

TEST(ArquivosModulo, AjudantesDeArquivoETexto)
{
    // The digest is expected as upper-case hex.
    EXPECT_EQ(GeraMD5(QStringLiteral("456")), QStringLiteral("250CF8B51C773F3F8DC8B4BE867A9A02"));
    // Characters that Windows-1252 has keep their single-byte codes, and the check mark, which it
    // lacks, becomes '?'.
    EXPECT_EQ(paraWindows1252(QStringLiteral("Ação €–✓")), QByteArray("A\xE7\xE3o \x80\x96?"));
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Comandos/sub")));
    // Opening each file WriteOnly is enough to create it empty, including a hidden one.
    for (const char *f : {"Comandos/a.xml", "Comandos/sub/b.xml", "Comandos/.oculto"}) {
        QFile arq(dir.filePath(QString::fromLatin1(f)));
        arq.open(QIODevice::WriteOnly);
    }
    // LimpaPasta must remove files from subfolders and hidden files as well, while the subfolder
    // itself stays in place.
    LimpaPasta(dir.filePath(QStringLiteral("Comandos")));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Comandos/sub"))).exists());
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Comandos"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Comandos/sub"))).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace corvane::sale::modulo
