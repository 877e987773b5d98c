/*
 * Exercises the app layer's text, key and tax helpers against the shared globals. It also covers
 * the routines that reach devices and dialogs through replaceable hooks: an ECF query installed
 * with setConsultaECF, a pole display installed with setDisplayPoste, and a ScriptedDialogService.
 * That service answers message boxes and forms from the answers queued on it and records each
 * call. The fixture resets the globals around every test and uninstalls both hooks afterwards,
 * because the objects installed in them are locals of each test.
 */
#include "app/consultaecf.h"
#include "app/displaycliente.h"
#include "app/funcoes.h"
#include "app/globais.h"
#include "app/tfrmmodulo.h"
#include "platform/ui/scripteddialogservice.h"

#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane::app;
using corvane::ui::MessageAnswer;
using corvane::ui::ScriptedDialogService;

namespace {

class FuncoesTest : public ::testing::Test
{
protected:
    void SetUp() override { reiniciaGlobais(); }
    void TearDown() override
    {
        reiniciaGlobais();
        // Clearing the hooks here keeps a later test from holding a pointer to a test's local
        // object after that object is gone.
        setConsultaECF(nullptr);
        setDisplayPoste(nullptr);
    }
};

TEST_F(FuncoesTest, StrZeroPadsAndKeepsLongerTexts)
{
    // Zeros are added on the left up to the width, and a text that is already longer comes back
    // whole. An integer is padded the same way: 42 at width 6 gives 000042.
    EXPECT_EQ(StrZero(QStringLiteral("7"), 3), QStringLiteral("007"));
    EXPECT_EQ(StrZero(QStringLiteral("12345"), 3), QStringLiteral("12345"));
    EXPECT_EQ(StrZero(42, 6), QStringLiteral("000042"));
    EXPECT_EQ(StrZero(QString(), 2), QStringLiteral("00"));
}

TEST_F(FuncoesTest, AlinhaTextoFillsCutsAndCentres)
{
    struct Row { const char *name; QString texto; int largura; QString fill; int modo; QString expected; };
    // Mode 0 puts the fill after the text, mode 1 puts it before, mode 2 centres, and any other
    // mode only converts for the printer. With the odd width 5, centring pads as for width 4, one
    // blank on each side. A cut keeps the first characters in both modes. A two-character fill
    // repeats past the width and is then cut: A becomes A-=, then A-=-=, then is cut to A-=- at
    // width 4. An empty fill adds nothing.
    const Row rows[] = {
        {"centre even", "AB", 6, " ", 2, "  AB  "},
        {"centre odd uses width-1", "AB", 5, " ", 2, " AB "},
        {"left cut keeps first", "ABCDEFG", 5, " ", 0, "ABCDE"},
        {"left fill", "AB", 5, ".", 0, "AB..."},
        {"right fill", "AB", 5, ".", 1, "...AB"},
        {"right cut keeps first", "ABCDEFG", 5, " ", 1, "ABCDE"},
        {"multi-char fill overshoots then cut", "A", 4, "-=", 0, "A-=-"},
        {"other mode only converts", "ação", 2, " ", 7, QString("a") + QChar(0x87) + QChar(0x86) + "o"},
        {"empty fill cannot loop", "AB", 5, "", 0, "AB"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AlinhaTexto(row.texto, row.largura, row.fill, row.modo), row.expected) << row.name;
}

TEST_F(FuncoesTest, AlinhaTextoConvertsBeforeFilling)
{
    // "ç" is one printer byte (87h), so the fill is counted after the conversion.
    const QString alinhado = AlinhaTexto(QStringLiteral("ç"), 3, QStringLiteral("*"), 0);
    EXPECT_EQ(textoParaBytes(alinhado), QByteArray("\x87**"));
    // Each accented letter maps to a single printer byte. In this sample the last letter comes out
    // as a plain o.
    EXPECT_EQ(textoParaBytes(ConverteTextoImpressora(QStringLiteral("ÂÉçãüÑºõ"))),
              QByteArray("\x8F\x90\x87\x86\x81\xA5\xA7o"));
}

TEST_F(FuncoesTest, RemoveAcentosAndSoNumeros)
{
    // Every accented vowel, Ç and ç, Ñ and ñ, and the ordinals ª and º lose their marks.
    // Characters outside that set, such as €, pass through unchanged.
    EXPECT_EQ(RemoveAcentos(QStringLiteral("ÀÁÂÃÄàáâãäÇçÈÉÊËèéêëÌÍÎÏìíîïÑñÒÓÔÕÖòóôõöÙÚÛÜùúûüªº")),
              QStringLiteral("AAAAAaaaaaCcEEEEeeeeIIIIiiiiNnOOOOOoooooUUUUuuuuao"));
    EXPECT_EQ(RemoveAcentos(QStringLiteral("Feijão €5")), QStringLiteral("Feijao €5"));
    // Only the digits are kept, in their order; the punctuation and the trailing letter are
    // dropped.
    EXPECT_EQ(SoNumeros(QStringLiteral("12.345.678/0001-9x")), QStringLiteral("123456780001" "9"));
}

TEST_F(FuncoesTest, CouponKeysFromSerieAndNumber)
{
    globais().SerieCaixa = QStringLiteral("CX012");
    globais().NumeroCupom = QStringLiteral("345");
    // The key has 35 characters: the caixa series zero-padded on the left to 20, then a fixed 001,
    // then the coupon number zero-padded to 12, so 20 + 3 + 12. Each of the three derived keys
    // appends its index zero-padded to 3.
    const QString chave = ChaveCupom();
    EXPECT_EQ(chave, QStringLiteral("000000000000000CX012" "001" "000000000345"));
    EXPECT_EQ(chave.size(), 35);
    EXPECT_EQ(ChaveCupomItem(7), chave + QStringLiteral("007"));
    EXPECT_EQ(ChaveCupomForma(2), chave + QStringLiteral("002"));
    EXPECT_EQ(ChaveCupomCrediario(12), chave + QStringLiteral("012"));
}

TEST_F(FuncoesTest, TributacaoECFAndRates)
{
    // Situation 060 gives F with a second argument of 4 and FF with 1. Situation 040 with 1 gives
    // II, and 090 with 4 gives N. For 000 and 020 the result is the rate times 100, zero-padded to
    // four digits, so 7.5 becomes 0750 and 18 becomes 1800.
    EXPECT_EQ(TributacaoECF(QStringLiteral("060"), 4, 0), QStringLiteral("F"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("060"), 1, 0), QStringLiteral("FF"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("040"), 1, 0), QStringLiteral("II"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("090"), 4, 0), QStringLiteral("N"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("000"), 1, 18), QStringLiteral("1800"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("000"), 1, 7.5), QStringLiteral("0750"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("020"), 1, 7), QStringLiteral("0700"));
    // With no matching row in tbAliquota the result is N1. Once a row for 18 is appended, that
    // row's code, T01, is returned instead.
    EXPECT_EQ(CodigoAliquotaECF(18), QStringLiteral("N1"));
    globais().tbAliquota.append({QStringLiteral("T01"), 18});
    EXPECT_EQ(CodigoAliquotaECF(18), QStringLiteral("T01"));
    EXPECT_TRUE(RegistraGrandeTotal());
}

// Answers the serial-number query from a queue and returns ERRO once the queue is empty. It counts
// its calls so a test can prove whether the printer was asked at all.
class EcfFalso : public ConsultaECF
{
public:
    QStringList respostas;
    int chamadas = 0;
    QString NumeroSerieECF(int) override
    {
        ++chamadas;
        return respostas.isEmpty() ? QStringLiteral("ERRO") : respostas.takeFirst();
    }
};

TEST_F(FuncoesTest, VerificaSerieECFPassesWithoutFiscalPrinter)
{
    // Regression: with no fiscal printer the check used to ask its question forever.
    ScriptedDialogService dialogs;
    EcfFalso ecf;
    setConsultaECF(&ecf);
    globais().TipoImpressora = NaoFiscal;
    // With a non-fiscal printer the check passes at once, without querying the ECF and without
    // showing any message.
    EXPECT_TRUE(VerificaSerieECF());
    EXPECT_EQ(ecf.chamadas, 0);
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(FuncoesTest, VerificaSerieECFWithFiscalPrinter)
{
    globais().TipoImpressora = Fiscal;
    globais().SerieCaixa = QStringLiteral("CX001");
    EcfFalso ecf;
    setConsultaECF(&ecf);
    {
        // ERRO twice: the question each time; Yes, then No answers false.
        ScriptedDialogService dialogs;
        dialogs.queueAnswer(MessageAnswer::Yes);
        dialogs.queueAnswer(MessageAnswer::No);
        EXPECT_FALSE(VerificaSerieECF());
        ASSERT_EQ(dialogs.calls().size(), 2);
        EXPECT_EQ(dialogs.calls().at(0).text,
                  QStringLiteral("Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?"));
        // Every retry queries the ECF again, so two ERRO answers mean two queries.
        EXPECT_EQ(ecf.chamadas, 2);
    }
    {
        ScriptedDialogService dialogs;
        // A serial padded with blanks still matches CX001, so the answer is trimmed before the
        // comparison. The single Yes after the first ERRO is enough to reach it.
        ecf.respostas = {QStringLiteral("ERRO"), QStringLiteral(" CX001 ")};
        dialogs.queueAnswer(MessageAnswer::Yes);
        EXPECT_TRUE(VerificaSerieECF());
    }
    {
        ScriptedDialogService dialogs;
        // A serial that differs from the caixa series, and is not ERRO, is refused with a single
        // message that ends with the ECF's answer. No answer is queued, and no retry question is
        // asked.
        ecf.respostas = {QStringLiteral("BE0911")};
        EXPECT_FALSE(VerificaSerieECF());
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_TRUE(dialogs.calls().at(0).text.endsWith(QStringLiteral("Mensagem Retornada do ECF: BE0911")));
    }
}

// Records each display operation as a short tag, with written text prefixed by str:, so the whole
// call order can be compared as one list.
class DisplayFalso : public DisplayPoste
{
public:
    QStringList ops;
    void OpenTec44() override { ops << "open"; }
    void CloseTec44() override { ops << "close"; }
    void FormFeed() override { ops << "ff"; }
    void LineFeed() override { ops << "lf"; }
    void CarRet() override { ops << "cr"; }
    void DispStr(const QByteArray &b) override { ops << "str:" + QString::fromLatin1(b); }
};

TEST_F(FuncoesTest, DisplayClienteOnlyWhileOpen)
{
    DisplayFalso display;
    setDisplayPoste(&display);
    DisplayCliente(QStringLiteral("Pão"), QStringLiteral("R$ 1,00"));
    // EstadoDisplay still holds its reset value, and the display is not touched until the state is
    // set to 1.
    EXPECT_TRUE(display.ops.isEmpty());
    globais().EstadoDisplay = 1;
    DisplayCliente(QStringLiteral("Pão"), QStringLiteral("R$ 1,00"));
    // An open display gets a form feed, then the first text without its accents, then a line feed
    // and a carriage return, then the second text.
    EXPECT_EQ(display.ops, QStringList({"ff", "str:Pao", "lf", "cr", "str:R$ 1,00"}));
}

TEST_F(FuncoesTest, ValorParaTextoByLetter)
{
    EXPECT_EQ(ValorParaTexto("C", QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(ValorParaTexto("n", 3.5), QStringLiteral("3,5"));
    EXPECT_EQ(ValorParaTexto("N", QStringLiteral("x")), QStringLiteral("0,00"));
    EXPECT_EQ(ValorParaTexto("D", QDate(2026, 3, 9)), QStringLiteral("09/03/2026"));
    EXPECT_EQ(ValorParaTexto("D", QStringLiteral("x")), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(ValorParaTexto("I", 5), QStringLiteral("5"));
    EXPECT_EQ(ValorParaTexto("I", QStringLiteral("x")), QStringLiteral("0"));
    EXPECT_EQ(ValorParaTexto("B", true), QStringLiteral("1"));
    EXPECT_EQ(ValorParaTexto("B", 1), QStringLiteral("0"));
    EXPECT_EQ(ValorParaTexto("Z", 1), QString());
}

TEST_F(FuncoesTest, CaixaEntradaAnswersThroughTheDialogService)
{
    ScriptedDialogService dialogs;
    QString texto = QStringLiteral("inicial");
    bool senhaOculta = false;
    // The queued handler runs in place of the dialog's own loop. It checks that the line edit
    // named edit starts with the given text and hides its input when the last argument is true. It
    // then types a new value and accepts.
    dialogs.queueForm([&senhaOculta](QDialog &form) {
        auto *edit = form.findChild<QLineEdit *>(QStringLiteral("edit"));
        senhaOculta = edit->echoMode() == QLineEdit::Password && edit->text() == QStringLiteral("inicial");
        edit->setText(QStringLiteral("1234"));
        return int(QDialog::Accepted);
    });
    // Accepting copies the edit's text back into texto and returns true, and the caption is
    // recorded with the call.
    EXPECT_TRUE(CaixaEntrada(QStringLiteral("Senha"), QStringLiteral("Digite:"), QString(), texto, true));
    EXPECT_TRUE(senhaOculta);
    EXPECT_EQ(texto, QStringLiteral("1234"));
    EXPECT_EQ(dialogs.calls().last().caption, QStringLiteral("Senha"));

    dialogs.queueForm([](QDialog &form) {
        form.findChild<QLineEdit *>(QStringLiteral("edit"))->setText(QStringLiteral("outro"));
        return int(QDialog::Rejected);
    });
    // A rejected form leaves texto unchanged even though the text in its edit was changed.
    EXPECT_FALSE(CaixaEntrada(QStringLiteral("Senha"), QStringLiteral("Digite:"), QString(), texto, false));
    EXPECT_EQ(texto, QStringLiteral("1234"));
}

TEST_F(FuncoesTest, AjustaFormatoRegionalSetsTheBrazilianFormat)
{
    // The default locale is process-wide, so it is saved here and restored at the end; later tests
    // then run with the starting locale.
    const QLocale antes;
    AjustaFormatoRegional();
    const FormatoRegional &f = globais().Formato;
    EXPECT_EQ(f.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(f.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(f.ShortDayNames, QStringList({"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sab"}));
    EXPECT_EQ(f.LongDayNames.at(6), QStringLiteral("Sábado"));
    EXPECT_EQ(f.ShortMonthNames.at(1), QStringLiteral("Fev"));
    EXPECT_EQ(f.LongMonthNames.at(2), QStringLiteral("Março"));
    EXPECT_EQ(f.LongMonthNames.size(), 12);
    // The default QLocale itself now groups thousands with a dot and uses a comma decimal, not
    // only the Formato fields.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    QLocale::setDefault(antes);
}

TEST_F(FuncoesTest, StrToHexIifAndNameLists)
{
    // Two hex digits per character code, so four characters give eight digits.
    EXPECT_EQ(Tfrmmodulo::StrToHex(QStringLiteral("Az\x01ç")), QStringLiteral("417A01E7"));
    EXPECT_EQ(Tfrmmodulo::Iif(true, 1, 2).toInt(), 1);
    EXPECT_EQ(Tfrmmodulo::Iif(false, 1, 2).toInt(), 2);

    struct Row { const char *texto; QStringList nomes; };
    // These rows cover blank splitting, quoted fields with commas, trimming, empty fields, doubled
    // quotes, and empty input that gives an empty list.
    const Row rows[] = {
        {"DINHEIRO", {"DINHEIRO"}},
        {"CARTAO VISA", {"CARTAO", "VISA"}},
        {"\"CARTAO VISA\",\"MASTER, GOLD\",ELO", {"CARTAO VISA", "MASTER, GOLD", "ELO"}},
        {"  A ,  B", {"A", "B"}},
        {"A,,B", {"A", "", "B"}},
        {"A,", {"A", ""}},
        {"\"DIZ \"\"OI\"\"\"", {"DIZ \"OI\""}},
        {"", {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Tfrmmodulo::separaNomes(QString::fromUtf8(row.texto)), row.nomes) << row.texto;
}

} // namespace
