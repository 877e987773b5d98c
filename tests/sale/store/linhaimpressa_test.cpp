#include "sale/store/linhaimpressa.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using corvane::sale::store::LinhaImpressa;

namespace {

QString chave(int item)
{
    return QStringLiteral("000000000000000CX001001000000000345%1").arg(item, 3, 10, QLatin1Char('0'));
}

// Keys recorded in one run are read by another (a recovery after a stop), past the zeros laid
// ahead, and a printed key never makes the file grow: the synchronous write stays in place.
TEST(LinhaImpressa, ChavesGravadasNoLugarSaoLidasDepoisDeUmaParada)
{
    const QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("linhaimpressa.txt"));
    {
        LinhaImpressa l(arquivo);
        ASSERT_TRUE(l.esquece());
        const qint64 vazio = QFileInfo(arquivo).size();
        EXPECT_GT(vazio, 0);
        ASSERT_TRUE(l.grava(chave(1)));
        EXPECT_EQ(QFileInfo(arquivo).size(), vazio);
        for (int i = 2; i <= 300; ++i) // past the first block of zeros
            ASSERT_TRUE(l.grava(chave(i)));
        ASSERT_TRUE(l.grava(chave(1) + QLatin1Char('C')));
    }
    LinhaImpressa depois(arquivo);
    for (int i : {1, 2, 256, 257, 300})
        EXPECT_TRUE(depois.impressa(chave(i))) << i;
    EXPECT_TRUE(depois.impressa(chave(1) + QLatin1Char('C')));
    EXPECT_FALSE(depois.impressa(chave(301)));
    EXPECT_FALSE(depois.impressa(chave(1).left(20)));

    // A run that goes on writing without emptying the file keeps what is there.
    ASSERT_TRUE(depois.grava(chave(301)));
    for (int i : {1, 300, 301})
        EXPECT_TRUE(LinhaImpressa(arquivo).impressa(chave(i))) << i;

    ASSERT_TRUE(depois.esquece());
    EXPECT_FALSE(LinhaImpressa(arquivo).impressa(chave(1)));
    ASSERT_TRUE(depois.grava(chave(2)));
    EXPECT_TRUE(LinhaImpressa(arquivo).impressa(chave(2)));
    EXPECT_FALSE(LinhaImpressa(arquivo).impressa(chave(300)));
}

// A key that does not fit a record is refused (the caller then clears the mark in the
// database), and nothing of it is written.
TEST(LinhaImpressa, ChaveMaiorQueORegistroRecusada)
{
    const QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("linhaimpressa.txt"));
    LinhaImpressa l(arquivo);
    ASSERT_TRUE(l.esquece());
    const QString longa(LinhaImpressa::Registro, QLatin1Char('7'));
    EXPECT_FALSE(l.grava(longa));
    EXPECT_FALSE(l.impressa(longa));
    const QString cabe(LinhaImpressa::Registro - 1, QLatin1Char('7'));
    EXPECT_TRUE(l.grava(cabe));
    EXPECT_TRUE(l.impressa(cabe));
}

// A file written one key per line by an earlier version of the program, in an open sale, is
// still read, and new keys go after its lines.
TEST(LinhaImpressa, ArquivoDeUmaLinhaPorChaveContinuaValendo)
{
    const QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("linhaimpressa.txt"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((chave(1) + QLatin1Char('\n') + chave(2) + QLatin1Char('\n')).toLatin1());
    }
    LinhaImpressa l(arquivo);
    ASSERT_TRUE(l.grava(chave(3)));
    for (int i : {1, 2, 3})
        EXPECT_TRUE(LinhaImpressa(arquivo).impressa(chave(i))) << i;
}

// A file emptied, cut in a key or overwritten is damaged (what it named is lost, and the recovery
// says why it prints lines again); the file as this class or an earlier version writes it is not.
TEST(LinhaImpressa, ArquivoDanificadoEhReconhecido)
{
    const QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("linhaimpressa.txt"));
    const auto escrito = [&] {
        LinhaImpressa l(arquivo);
        ASSERT_TRUE(l.esquece());
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(l.grava(chave(i)));
    };
    struct Caso
    {
        const char *nome;
        std::function<void()> prepara;
        bool danificado;
    };
    const auto grava = [&](const QByteArray &dados) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dados);
    };
    const Caso casos[] = {
        {"sem arquivo", [&] { QFile::remove(arquivo); }, false},
        {"esvaziado pela venda", [&] { ASSERT_TRUE(LinhaImpressa(arquivo).esquece()); }, false},
        {"com chaves", escrito, false},
        {"uma chave por linha", [&] { grava((chave(1) + QLatin1Char('\n')).toLatin1()); }, false},
        {"vazio", [&] { grava({}); }, true},
        {"lixo", [&] { grava(QByteArray("\x01\xfe\x7f lixo \x02\n", 12) + QByteArray(100, 'z')); }, true},
        {"cortado numa chave", [&] {
             escrito();
             QFile::resize(arquivo, LinhaImpressa::Registro + 20);
         }, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(arquivo);
        c.prepara();
        EXPECT_EQ(LinhaImpressa(arquivo).danificado(), c.danificado);
    }
}

} // namespace
