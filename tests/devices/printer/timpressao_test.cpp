// The receipt printer: the bytes of a line, the port's life and its failures.
#include "devices/printer/timpressao.h"
#include "platform/core/paths.h"
#include "support/leitor_escpos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::devices;

namespace {

// The seven bytes every line built by MontaLinha ends with.
const QByteArray fim = QByteArray("\x1B\x48\x14\x1B\x35\r\n", 7);

QByteArray blanks(int n)
{
    return QByteArray(n, ' ');
}

// Every line opens with the selection of its text's code page: 437 for the converted text (a
// layout element), Windows-1252 for the rest.
const QByteArray cp437 = QByteArray("\x1B\x74\x00", 3);
const QByteArray cp1252 = QByteArray("\x1B\x74\x10", 3);
// Emphasis on and off: ESC E with parameter 1 and 0.
const QByteArray negrito = QByteArray("\x1B\x45\x01", 3);
const QByteArray semNegrito = QByteArray("\x1B\x45\x00", 3);

// MontaLinha is static: it builds the bytes of one line from a text and its TFonte, without any
// port.
TEST(TImpressaoLinha, LayoutCodesAndCodePage)
{
    struct Caso
    {
        const char *nome;
        QString texto;
        TFonte fonte;
        QByteArray esperado;
    };
    const QString t47(47, QLatin1Char('x'));
    const QString t45(45, QLatin1Char('x'));
    const QString t49 = QStringLiteral("123456789") + QString(40, QLatin1Char('y'));
    const Caso casos[] = {
        {"empty centred line is 48 blanks", QString(), Centraliza, cp437 + blanks(48) + fim},
        {"empty line with no attribute", QString(), {}, cp1252 + fim},
        {"49 characters centred keep the first 48", t49, Centraliza, cp437 + t49.left(48).toLatin1() + fim},
        {"47 centred: the odd blank goes left", t47, Centraliza, cp437 + " " + t47.toLatin1() + fim},
        {"45 centred: two left, one right", t45, Centraliza, cp437 + "  " + t45.toLatin1() + " " + fim},
        {"converted accents, left", QStringLiteral("ação"), Esquerda,
         cp437 + QByteArray("a\x87\x86o") + blanks(44) + fim},
        {"unconverted text goes out in Windows-1252", QStringLiteral("ação"), {}, cp1252 + QByteArray("a\xE7\xE3o") + fim},
        {"right aligned", QStringLiteral("Corvane"), Direita, cp437 + blanks(41) + "Corvane" + fim},
        {"capitals and ordinals", QStringLiteral("ÂÇÉÑÜªº"), Esquerda,
         cp437 + QByteArray("\x8F\x80\x90\xA5\x9A\xA6\xA7") + blanks(41) + fim},
        // ESC/POS emphasis with its parameter, ended with the line (the reset does not end it).
        {"bold centred is ESC E 1 ... ESC E 0", QStringLiteral("AB"), fNegrito | Centraliza,
         cp437 + negrito + blanks(23) + "AB" + blanks(23) + semNegrito + fim},
        {"every code, expanded before the pitches", QStringLiteral("x"),
         fNegrito | fItalico | t10cpi | t12cpi | t17cpi | tExp | Justif,
         cp1252 + negrito + QByteArray("\x1B\x34\x0E\x12\x1B\x4D\x01\x0F\x1B\x61\x33x\x1B\x4D\x00", 15)
             + semNegrito + fim},
        {"Windows-1252 beyond Latin-1", QStringLiteral("€ – “x”"), {},
         cp1252 + QByteArray("\x80 \x96 \x93x\x94") + fim},
        // A name holding the drawer kick (ESC p), a cut (GS V), a reset (ESC @) or a form feed.
        {"control characters in data print as blanks",
         QStringLiteral("A") + QChar(0x1B) + u'p' + QChar(0) + QChar(0x19) + u'B' + QChar(0x1D) + u'V' + QChar(0x7F)
             + QChar(0x1B) + u'@' + QChar(0x0C) + QChar(u'\t'),
         {}, cp1252 + QByteArray("A p  B V  @  ") + fim},
        // Bold is ESC E n with its parameter; the code page (ESC t 16, Windows-1252) comes first.
        {"markers become expanded and bold, no layout", QStringLiteral("<e>  T\u00cdTULO</e> a <b>ção</b>"), Marcas,
         QByteArray("\x1B\x74\x10\x0E  T\xCDTULO\x14 a \x1B\x45\x01\xE7\xE3o\x1B\x45", 24) + QByteArray(1, '\0')
             + fim},
        {"other tags stay text, data cannot become a command",
         QStringLiteral("<i>x</i> <b") + QChar(0x1B) + QStringLiteral("p>"), Marcas,
         QByteArray("\x1B\x74\x10<i>x</i> <b p>") + fim},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(TImpressao::MontaLinha(c.texto, c.fonte).toHex(' '), c.esperado.toHex(' '));
    }
}

// The lines read back by an ESC/POS printer after a DANFE left it in code page 850 (ESC @,
// ESC t 2): no letter is taken for a command's parameter, the accents are the text's own (the
// converted ones as the look-alikes of code page 437), and a bold line's emphasis ends with it.
TEST(TImpressaoLinha, NaImpressoraEscPosDepoisDoDanfeCadaLinhaSaiInteira)
{
    const struct
    {
        const char *nome;
        QString texto;
        TFonte fonte;
        QString lido, emNegrito;
    } casos[] = {
        {"shop's name, bold and centred", QStringLiteral("MERCADO SÃO JOSÉ"), fNegrito | Centraliza,
         QStringLiteral("                MERCADO SAO JOSÉ                "),
         QStringLiteral("                MERCADO SAO JOSÉ                ")},
        {"the line after it", QStringLiteral("RUA DAS FLORES 10"), Centraliza,
         QString(16, QLatin1Char(' ')) + QStringLiteral("RUA DAS FLORES 10") + QString(15, QLatin1Char(' ')),
         QString(48, QLatin1Char(' '))},
        {"a closing message", QStringLiteral("Obrigado pela preferência! Volte sempre."), {},
         QStringLiteral("Obrigado pela preferência! Volte sempre."), QString(40, QLatin1Char(' '))},
        {"converted letters, left", QStringLiteral("Feijão com açúcar"), Esquerda,
         QStringLiteral("Feijåo com açúcar").leftJustified(48), QString(48, QLatin1Char(' '))},
        {"bold without layout", QStringLiteral("Ônibus à vista"), fNegrito, QStringLiteral("Ônibus à vista"),
         QStringLiteral("Ônibus à vista")},
        {"smaller font", QStringLiteral("Corvane"), t12cpi, QStringLiteral("Corvane"), QString(7, QLatin1Char(' '))},
    };
    // The paper starts as a DANFE leaves it, so each line must select its own code page for its
    // accents to read right.
    QByteArray papel("\x1B\x40\x1B\x74\x02", 5);
    for (const auto &c : casos)
        papel += TImpressao::MontaLinha(c.texto, c.fonte);
    const test::PapelEscPos lido = test::LeEscPos(papel);
    ASSERT_TRUE(lido.erro.isEmpty()) << lido.erro.toStdString();
    ASSERT_EQ(lido.linhas.size(), std::size(casos) + 1);
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(lido.linhas[qsizetype(i)].texto, casos[i].lido);
        EXPECT_EQ(lido.linhas[qsizetype(i)].negrito, casos[i].emNegrito);
    }
}

// Sets a temporary folder as the program folder, so CFG/cfg.ini and the fallback port files are
// read there; TearDown clears it.
class TImpressaoPorta : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("CFG")));
        setProgramFolder(m_dir.path());
    }
    void TearDown() override { setProgramFolder(QString()); }

    QByteArray conteudo(const QString &nome) const
    {
        QFile f(m_dir.filePath(nome));
        // "<missing>" tells a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void mapa(const QString &linhas)
    {
        QFile f(m_dir.filePath(QStringLiteral("CFG/cfg.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Portas]\n%1\n").arg(linhas).toUtf8());
    }
    // Counts this process's open descriptors on the file through the /proc/self/fd links (Linux
    // only). The canonical path makes both sides compare equal.
    int descritoresAbertos(const QString &nome) const
    {
        const QString alvo = QFileInfo(m_dir.filePath(nome)).canonicalFilePath();
        int n = 0;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
            if (fd.symLinkTarget() == alvo)
                ++n;
        }
        return n;
    }

    QTemporaryDir m_dir;
};

TEST_F(TImpressaoPorta, ConcomitantOnAFilePortKeepsOnlyTheLastLine)
{
    TImpressao p;
    p.setPausaLinha(0);
    p.setPorta(m_dir.filePath(QStringLiteral("cupom.prn")));
    // In concomitant mode each Imprime opens, writes and closes the port. Each opening empties a
    // file port, so only "dois" is left.
    p.setConcomitante(true);
    ASSERT_TRUE(p.Imprime(QStringLiteral("um")));
    ASSERT_TRUE(p.Imprime(QStringLiteral("dois")));
    EXPECT_FALSE(p.ImpressaoAberta());
    EXPECT_EQ(conteudo(QStringLiteral("cupom.prn")), cp1252 + "dois" + fim);
}

TEST_F(TImpressaoPorta, ExpulsaFeedsLinhasFinalPlusOneFormFeeds)
{
    TImpressao p;
    p.setPausaLinha(0);
    p.setPorta(QStringLiteral("LPT1"));
    EXPECT_EQ(p.Porta(), QStringLiteral("LPT1"));
    p.setConcomitante(true);
    // LinhasFinal 0 gives 1 form feed, 2 gives 3, and -1 gives none: 1 + 3 + 0 = 4 lines.
    ASSERT_TRUE(p.Expulsa());
    p.setLinhasFinal(2);
    ASSERT_TRUE(p.Expulsa());
    p.setLinhasFinal(-1);
    ASSERT_TRUE(p.Expulsa());
    EXPECT_EQ(conteudo(QStringLiteral("LPT1.txt")), QByteArray("\x0C\r\n").repeated(4));
}

TEST_F(TImpressaoPorta, ThePortIsClosedWhenThePrinterGoes)
{
    {
        TImpressao p;
        p.setPausaLinha(0);
        ASSERT_TRUE(p.Imprime(QStringLiteral("aberta")));
        // Without concomitant mode the port stays open after the line; the destructor closes it,
        // taking the count from 1 to 0.
        EXPECT_TRUE(p.ImpressaoAberta());
        EXPECT_EQ(descritoresAbertos(QStringLiteral("LPT1.txt")), 1);
    }
    EXPECT_EQ(descritoresAbertos(QStringLiteral("LPT1.txt")), 0);
    EXPECT_EQ(conteudo(QStringLiteral("LPT1.txt")), cp1252 + "aberta" + fim);
}

TEST_F(TImpressaoPorta, AFailedPortAnswersTheErrorAndTheNextCallTriesAgain)
{
    // With no setPorta the printer uses LPT1, as the first error text shows.
    mapa(QStringLiteral("LPT1=/dev/full\nLPT2=/dev/usb/nao_ha_lp7"));
    TImpressao p;
    p.setPausaLinha(0);
    QString erro;
    EXPECT_FALSE(p.Imprime(QStringLiteral("x"), {}, &erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível escrever na porta LPT1 (/dev/full)")))
        << erro.toStdString();
    // A failed write leaves the port closed, so the next call tries to open it again.
    EXPECT_FALSE(p.ImpressaoAberta());

    p.setPorta(QStringLiteral("LPT2"));
    EXPECT_FALSE(p.Imprime(QStringLiteral("x"), {}, &erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível abrir a porta LPT2"))) << erro.toStdString();
    EXPECT_FALSE(p.ImpressaoAberta());

    mapa(QStringLiteral("LPT2=%1").arg(m_dir.filePath(QStringLiteral("saida.prn"))));
    // After the remap, the retry opens the new target and prints.
    EXPECT_TRUE(p.Imprime(QStringLiteral("x"), {}, &erro)) << erro.toStdString();
    EXPECT_EQ(conteudo(QStringLiteral("saida.prn")), cp1252 + "x" + fim);
}

TEST_F(TImpressaoPorta, AJobIsNotSplitByATimerThatPrintsDuringThePause)
{
    TImpressao p;
    // A 5 ms pause between lines runs the event loop, so the zero timer fires in the middle of the
    // job.
    p.setPausaLinha(5);
    p.setConcomitante(true);
    bool disparou = false;
    QTimer::singleShot(0, [&] {
        disparou = true;
        p.Imprime(QStringLiteral("TIMER"));
    });
    ASSERT_TRUE(p.ImprimeLinhas({{QStringLiteral("1"), {}}, {QStringLiteral("2"), {}}, {QStringLiteral("3"), {}}}));
    EXPECT_TRUE(disparou); // the pause ran the event loop
    // The timer's line comes after all three, so the job stays whole.
    EXPECT_EQ(conteudo(QStringLiteral("LPT1.txt")), cp1252 + "1" + fim + cp1252 + "2" + fim + cp1252 + "3" + fim + cp1252 + "TIMER" + fim);
}

} // namespace
