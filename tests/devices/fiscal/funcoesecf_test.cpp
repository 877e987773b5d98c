/*
 * Checks the fiscal-printer helpers: how a tax situation and rate become a printer code, and how
 * VerificaSerieECF compares the till's serial with the one the printer reports. Scripted dialogs
 * answer its retry question when the printer returns ERRO.
 */
#include "devices/fiscal/consultaecf.h"
#include "devices/fiscal/tributacaoecf.h"
#include "platform/ui/scripteddialogservice.h"

#include <gtest/gtest.h>

using namespace corvane::fiscal;
using corvane::ui::MessageAnswer;
using corvane::ui::ScriptedDialogService;

namespace {

class FuncoesECF : public ::testing::Test
{
protected:
    // Each test installs a local EcfFalso, so the pointer is cleared before that object goes out
    // of scope.
    void TearDown() override { setConsultaECF(nullptr); }
    corvane::core::ConfiguracaoTerminal terminal;
};

TEST_F(FuncoesECF, TributacaoECFAndRates)
{
    EXPECT_EQ(TributacaoECF(QStringLiteral("060"), 4, 0), QStringLiteral("F"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("060"), 1, 0), QStringLiteral("FF"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("040"), 1, 0), QStringLiteral("II"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("090"), 4, 0), QStringLiteral("N"));
    // A taxed item gives its rate in hundredths as four digits: 18 becomes "1800", 7.5 becomes
    // "0750".
    EXPECT_EQ(TributacaoECF(QStringLiteral("000"), 1, 18), QStringLiteral("1800"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("000"), 1, 7.5), QStringLiteral("0750"));
    EXPECT_EQ(TributacaoECF(QStringLiteral("020"), 1, 7), QStringLiteral("0700"));
    QList<AliquotaECF> tabela;
    // With no matching rate in the table the code is "N1"; once an entry has rate 18, its own code
    // "T01" comes back.
    EXPECT_EQ(CodigoAliquotaECF(tabela, 18), QStringLiteral("N1"));
    tabela.append({QStringLiteral("T01"), 18});
    EXPECT_EQ(CodigoAliquotaECF(tabela, 18), QStringLiteral("T01"));
    EXPECT_TRUE(RegistraGrandeTotal());
}

class EcfFalso : public ConsultaECF
{
public:
    // Queued serial numbers, handed out in order; once the queue is empty every call answers
    // "ERRO".
    QStringList respostas;
    int chamadas = 0;
    QString NumeroSerieECF(int) override
    {
        ++chamadas;
        return respostas.isEmpty() ? QStringLiteral("ERRO") : respostas.takeFirst();
    }
};

TEST_F(FuncoesECF, VerificaSerieECFPassesWithoutFiscalPrinter)
{
    // Regression: with no fiscal printer the check used to ask its question forever.
    ScriptedDialogService dialogs;
    EcfFalso ecf;
    setConsultaECF(&ecf);
    terminal.TipoImpressora = corvane::core::NaoFiscal;
    EXPECT_TRUE(VerificaSerieECF(terminal));
    EXPECT_EQ(ecf.chamadas, 0);
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(FuncoesECF, VerificaSerieECFWithFiscalPrinter)
{
    terminal.TipoImpressora = corvane::core::Fiscal;
    terminal.SerieCaixa = QStringLiteral("CX001");
    EcfFalso ecf;
    setConsultaECF(&ecf);
    {
        // ERRO twice: the question each time; Yes, then No answers false.
        ScriptedDialogService dialogs;
        dialogs.queueAnswer(MessageAnswer::Yes);
        dialogs.queueAnswer(MessageAnswer::No);
        EXPECT_FALSE(VerificaSerieECF(terminal));
        ASSERT_EQ(dialogs.calls().size(), 2);
        EXPECT_EQ(dialogs.calls().at(0).text,
                  QStringLiteral("Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?"));
        EXPECT_EQ(ecf.chamadas, 2);
    }
    {
        ScriptedDialogService dialogs;
        // First ERRO, then the serial with spaces around it: one Yes retries, and the spaces do
        // not stop it matching CX001.
        ecf.respostas = {QStringLiteral("ERRO"), QStringLiteral(" CX001 ")};
        dialogs.queueAnswer(MessageAnswer::Yes);
        EXPECT_TRUE(VerificaSerieECF(terminal));
    }
    {
        ScriptedDialogService dialogs;
        // A different serial is refused outright: one message carrying the printer's answer and no
        // retry question.
        ecf.respostas = {QStringLiteral("BE0911")};
        EXPECT_FALSE(VerificaSerieECF(terminal));
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_TRUE(dialogs.calls().at(0).text.endsWith(QStringLiteral("Mensagem Retornada do ECF: BE0911")));
    }
}

} // namespace
