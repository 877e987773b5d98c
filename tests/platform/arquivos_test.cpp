#include "platform/core/arquivos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não abriu>");
}

// A file written again holds the new bytes alone, whether synced or not, and nothing else is
// left in its folder (no file of another name on the way).
TEST(GravaArquivoInteiroTest, ReplacesTheFileWholeAndLeavesNothingBeside)
{
    for (const bool sincronizar : {true, false}) {
        SCOPED_TRACE(sincronizar);
        QTemporaryDir dir;
        const QString caminho = dir.path() + QStringLiteral("/nota-nfe.xml");
        const QByteArray longo(200000, 'a');
        ASSERT_TRUE(corvane::gravaArquivoInteiro(caminho, longo, sincronizar));
        EXPECT_EQ(conteudo(caminho), longo);
        ASSERT_TRUE(corvane::gravaArquivoInteiro(caminho, "<b/>", sincronizar));
        EXPECT_EQ(conteudo(caminho), QByteArray("<b/>"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("nota-nfe.xml")});
        // Made with the process's umask, as any file of the program.
        EXPECT_TRUE(QFile(caminho).permissions() & QFileDevice::ReadOther);
    }
}

TEST(GravaArquivoInteiroTest, AMissingFolderIsToldAndNothingIsMade)
{
    QTemporaryDir dir;
    const QString caminho = dir.path() + QStringLiteral("/falta/nota-nfe.xml");
    QString erro;
    bool semPasta = false;
    EXPECT_FALSE(corvane::gravaArquivoInteiro(caminho, "<a/>", true, &erro, &semPasta));
    EXPECT_TRUE(semPasta);
    EXPECT_TRUE(erro.startsWith(caminho)) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/falta")));
}

// The folder is made once; removed behind the program's back, it is made again when asked after
// being forgotten.
TEST(GarantePastaTest, MakesTheFolderWithItsParentsOnce)
{
    QTemporaryDir dir;
    const QString pasta = dir.path() + QStringLiteral("/V/202612");
    ASSERT_TRUE(corvane::garantePasta(pasta + QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
    ASSERT_TRUE(QDir(dir.path() + QStringLiteral("/V")).removeRecursively());
    EXPECT_TRUE(corvane::garantePasta(pasta)); // taken as made
    EXPECT_FALSE(QFileInfo::exists(pasta));
    corvane::esquecePasta(pasta);
    ASSERT_TRUE(corvane::garantePasta(pasta));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
}

} // namespace
