// The main window's card side: set-up from clisitef.ini and the pending card, the callbacks and
// their windows (answered through the scripted dialog service), the sequence and the
// administrative transaction, against the scripted card client.
#include "core/relogio.h"
#include "devices/tef/janelastef.h"
#include "devices/tef/principaltef.h"
#include "devices/tef/simuladortef.h"
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/ui/inputlock.h"
#include "platform/ui/scripteddialogservice.h"
#include "support/teclas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::tef;

namespace {

using corvane::test::tecla;

// Screen double that keeps every displayed line in order and the last cancel-button visibility, so
// tests can check exactly what the card flow put on screen.
class TelaFalsa : public TelaTEF
{
public:
    QStringList linhas;
    bool cancelarVisivel = false;
    void Imprime_display(const QString &texto, const QColor &) override { linhas << texto; }
    void setCancelarTEFVisivel(bool v) override { cancelarVisivel = v; }
};

// Receipt-printer double that keeps the receipt text of each print call and the copy count of the
// latest call, and returns an empty string every time.
class ComprovanteFalso : public ComprovanteTEFImpressao
{
public:
    QStringList impressos;
    int copias = 0;
    QString imprimir(const QString &, const QString &xTEF, int c) override
    {
        impressos << xTEF;
        copias = c;
        return QString();
    }
};

// The name must match an existing button's object name, because the lookup result is used without
// a check.
void clicar(QDialog &janela, const char *nome)
{
    janela.findChild<QPushButton *>(QString::fromLatin1(nome))->click();
}

// Members are built in declaration order, so the temporary folder exists before the simulator
// takes a log path inside it, and the simulator exists before the main TEF object that is bound to
// it.
class TEFPrincipalTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ui::ScriptedDialogService dialogos;
    // The log lives in a subfolder of the temporary folder, so each test starts with an empty log.
    SimuladorTEF simulador{dir.filePath("sim/tef.log")};
    TEFPrincipal tef{simulador};
    TelaFalsa tela;
    ComprovanteFalso comprovante;

    // The program folder points at the temporary folder, so clisitef.ini, CFG/cfg.ini and the
    // pending file all resolve there. The clock is fixed at 10 Jan 2021 09:30, and the date
    // defaults checked below are derived from that.
    void SetUp() override
    {
        setProgramFolder(dir.path());
        tef.setTela(&tela);
        tef.setComprovante(&comprovante);
        core::instalaRelogio([] { return QDateTime(QDate(2021, 1, 10), QTime(9, 30)); });
    }
    // Restores the normal clock and program folder, so later tests do not see this fixture's time
    // or files.
    void TearDown() override
    {
        core::instalaRelogio({});
        setProgramFolder(QString());
    }

    // Creates any missing parent folders before writing. A failed open ends only this helper, not
    // the calling test.
    void escrever(const QString &relativo, const QByteArray &texto)
    {
        const QString caminho = programPath(relativo);
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    // Turns each log record into "EVENT coupon", for example "APROVADA 000055", by indexing the
    // names with the record's event number. The array order must therefore follow the event
    // numbering.
    QStringList eventosDoLog() const
    {
        QStringList s;
        for (const RegistroTEF &r : SimuladorTEF::lerRegistro(simulador.arquivoRegistro())) {
            static const char *nomes[] = {"APROVADA", "CONFIRMADA", "DESFEITA", "NEGADA"};
            s << QStringLiteral("%1 %2").arg(nomes[r.evento], QString::fromLatin1(r.cupomFiscal));
        }
        return s;
    }
};

} // namespace

TEST_F(TEFPrincipalTest, SetUpPassesEveryKeyOfClisitefIniAndDefaultsWhenTheFileIsMissing)
{
    // These two values are seeded only so the test can see that ConfigurarEasyTEF resets them.
    tef.totalDescontoCielo = 3;
    tef.bufferInfoTransacoesTEF << "velho";
    // With no clisitef.ini, the operator name is cut to ten characters ("Maria Apar"), the host is
    // empty, the command log is off and both auto flags are on.
    tef.ConfigurarEasyTEF("Maria Aparecida");
    EXPECT_EQ(simulador.configuracao().operador, "Maria Apar");
    EXPECT_TRUE(simulador.configuracao().hostSiTef.isEmpty());
    EXPECT_FALSE(simulador.configuracao().gerarLogComandos);
    EXPECT_TRUE(simulador.configuracao().ativarCieloPremia);
    EXPECT_TRUE(simulador.configuracao().autoVerificarTEF);
    EXPECT_EQ(tef.totalDescontoCielo, 0);
    EXPECT_TRUE(tef.bufferInfoTransacoesTEF.isEmpty());

    // Each key in the [TEF] section maps to one field of the client configuration checked below.
    escrever("clisitef.ini", "[TEF]\nLogSiTef=1\nPathCliSiTefDLL=C:\\CliSiTef\\CliSiTef32I.dll\n"
                             "hostSiTef=10.0.0.5\nloja=00000001\ncnpjClientFinal=11222333000181\n"
                             "cnpjSoftwareHouse=99888777000166\nterminal=SE000001\n"
                             "MensagemDisplay=CORVANE\nSoftwareHouse=Corvanetek\n");
    tef.ConfigurarEasyTEF("Ana");
    const ConfiguracaoClienteTEF c = simulador.configuracao();
    EXPECT_TRUE(c.gerarLogComandos);
    EXPECT_EQ(c.caminhoCompletoCliSiTef32I, "C:\\CliSiTef\\CliSiTef32I.dll");
    EXPECT_EQ(c.hostSiTef, "10.0.0.5");
    EXPECT_EQ(c.loja, "00000001");
    EXPECT_EQ(c.operador, "Ana");
    EXPECT_EQ(c.cnpjClientFinal, "11222333000181");
    EXPECT_EQ(c.cnpjSoftwareHouse, "99888777000166");
    EXPECT_EQ(c.terminal, "SE000001");
    EXPECT_EQ(c.mensagemPinPad, "CORVANE");
    EXPECT_EQ(c.nomeSoftwareHouse, "Corvanetek");
}

TEST_F(TEFPrincipalTest, CardLeftPendingIsUndoneOrConfirmedOnceAndItsFileDeleted)
{
    // Each case states whether a sale-saved callback is installed, what it answers, and which log
    // event must follow the approval.
    struct Caso
    {
        const char *nome;
        bool temDecisao;
        bool gravada;
        const char *evento;
    };
    for (const Caso &caso : {Caso{"sem decisao", false, false, "DESFEITA 000055"},
                             Caso{"venda nao gravada", true, false, "DESFEITA 000055"},
                             Caso{"venda gravada", true, true, "CONFIRMADA 000055"}}) {
        SCOPED_TRACE(caso.nome);
        // The log is cleared per case, so each case sees only its own approval and decision.
        QFile::remove(simulador.arquivoRegistro());
        // An approved charge for coupon 000055 is what the pending file below refers to.
        simulador.iniciarTransacaoTEF();
        QString erro;
        simulador.executarFuncaoSiTef(FuncaoSiTef::fcsPadrao, "000055", erro, "TEF", "", QTime(), QDate(), 9);
        // The pending file carries the previous day's date and time, which must be copied into
        // tef.data and tef.hora.
        GravaPendenteTEF("000055", QDate(2021, 1, 9), QTime(18, 5, 7));
        QString perguntado;
        // Without a callback the pending charge is always undone. With one, the callback gets the
        // coupon number and its answer picks confirm or undo.
        if (caso.temDecisao)
            tef.setVendaGravada([&](const QString &c) { perguntado = c; return caso.gravada; });
        tef.ConfigurarEasyTEF("Ana");
        EXPECT_EQ(eventosDoLog(), QStringList({"APROVADA 000055", caso.evento}));
        EXPECT_FALSE(QFile::exists(ArquivoPendenteTEF()));
        EXPECT_EQ(tef.sequencial, "000055");
        EXPECT_EQ(tef.data, QDate(2021, 1, 9));
        EXPECT_EQ(tef.hora, QTime(18, 5, 7));
        if (caso.temDecisao) {
            EXPECT_EQ(perguntado, "000055");
        }
        tef.ConfigurarEasyTEF("Ana");   // the next showing finds nothing more to do
        // Still two events, because the pending file was deleted by the first call.
        EXPECT_EQ(eventosDoLog().size(), 2);
    }
}

TEST_F(TEFPrincipalTest, SequenceStartsAtOneAndIsNeverHandedOutTwiceEvenWhenCfgCannotBeWritten)
{
    // A foreign section is written first to show that saving the sequence keeps the other keys of
    // the file.
    escrever("CFG/cfg.ini", "[Outro]\nChave=1\n");
    // A missing key starts the count at 1, and the new value is saved immediately.
    EXPECT_EQ(tef.GetSequencial(), "1");
    EXPECT_EQ(IniFile(programPath("CFG/cfg.ini")).readString("TEF", "Sequencial"), "1");
    EXPECT_EQ(IniFile(programPath("CFG/cfg.ini")).readString("Outro", "Chave"), "1");
    EXPECT_EQ(tef.GetSequencial(), "2");
    EXPECT_EQ(tef.sequencial, "2");

    // cfg.ini unwritable (a folder of that name): the run goes on counting.
    QFile::remove(programPath("CFG/cfg.ini"));
    // A folder with the file's name makes every write fail, yet the in-memory counter still moves
    // on from 2, so no number repeats.
    QDir().mkpath(programPath("CFG/cfg.ini"));
    EXPECT_EQ(tef.GetSequencial(), "3");
    EXPECT_EQ(tef.GetSequencial(), "4");
}

TEST_F(TEFPrincipalTest, MenuNeedsAChoiceMarksCancellationAndGenericChequeAndMapsEveryEnding)
{
    // Confirmed with nothing chosen: warned and still open; then a choice by its access key.
    dialogos.queueForm([&](QDialog &d) {
        // The scripted service hands over the form that the TEF code built, so the cast to the
        // menu form holds.
        auto &menu = static_cast<TMenuOperadorForm &>(d);
        const auto botoes = menu.rbOpcoes()->buttons();
        EXPECT_EQ(botoes.size(), 3);
        // An access-key "&" is put in front of options that lack one.
        EXPECT_EQ(botoes[0]->text(), "&1:Reimpressao");
        EXPECT_EQ(botoes[1]->text(), "&2:Cancelamento de venda");
        EXPECT_EQ(menu.rbOpcoes()->checkedButton(), nullptr);
        bool fechou = false;
        QObject::connect(&menu, &QDialog::finished, [&] { fechou = true; });
        // Return with nothing checked shows a warning and does not close the form.
        tecla(&menu, Qt::Key_Return);
        EXPECT_FALSE(fechou);
        EXPECT_EQ(dialogos.messageTexts().value(0), "Por favor, escolha uma das opções.");
        botoes[1]->setChecked(true);
        clicar(menu, "btnOK");
        EXPECT_TRUE(fechou);
        return menu.result();
    });
    QString opcao;
    EXPECT_EQ(tef.ExibirMenuOpcoesOperador("Gerenciais", {"1:Reimpressao", "2:Cancelamento de venda",
                                                          "&3:Cheque GENERICA"}, opcao),
              Continuacao::Continuar);
    // The returned option has no "&", and because it contains "Cancelamento" it sets
    // houveCancelamento.
    EXPECT_EQ(opcao, "2:Cancelamento de venda");
    EXPECT_TRUE(tef.houveCancelamento);
    EXPECT_FALSE(tef.chequeGenerico);

    // A later choice without the word leaves the mark; GENERICA marks the cheque. The option's
    // access key picks it without Alt.
    dialogos.queueForm([](QDialog &d) {
        auto &menu = static_cast<TMenuOperadorForm &>(d);
        // Typing "3" alone selects the option whose access key is 3; no Alt is needed.
        tecla(&menu, Qt::Key_3, QStringLiteral("3"));
        EXPECT_EQ(menu.rbOpcoes()->checkedButton(), menu.rbOpcoes()->buttons()[2]);
        tecla(&menu, Qt::Key_Return);
        return menu.result();
    });
    EXPECT_EQ(tef.ExibirMenuOpcoesOperador("Gerenciais", {"1:a", "2:b", "&3:Cheque GENERICA"}, opcao),
              Continuacao::Continuar);
    // The leading "&" given by the caller is stripped from the returned text. "GENERICA" sets
    // chequeGenerico, while houveCancelamento stays set from the earlier call.
    EXPECT_EQ(opcao, "3:Cheque GENERICA");
    EXPECT_TRUE(tef.houveCancelamento);
    EXPECT_TRUE(tef.chequeGenerico);

    dialogos.queueForm([](QDialog &d) {
        tecla(&d, Qt::Key_Escape);
        return d.result();
    });
    // Escape closes the menu as Interromper.
    EXPECT_EQ(tef.ExibirMenuOpcoesOperador("M", {"1:a"}, opcao), Continuacao::Interromper);
    dialogos.queueForm([](QDialog &d) {
        clicar(d, "btnVoltar");
        return d.result();
    });
    // The back button maps to MenuAnterior.
    EXPECT_EQ(tef.ExibirMenuOpcoesOperador("M", {"1:a"}, opcao), Continuacao::MenuAnterior);
}

TEST_F(TEFPrincipalTest, ValueEntryChecksLengthMasksSupervisorFieldsAndFillsDateDefaults)
{
    // Only these two strings count as a valid supervisor password.
    tef.setSenhaSupervisor([](const QString &s) { return s == "4321" || s == "sup123"; });
    struct Caso
    {
        const char *nome;
        int campo;
        QString mensagem;
        QString digitado;
        Continuacao continuacao;
        QString valor;
        bool mascarado;
    };
    // Fields 29 and 55 are masked. A good password is answered as its MD5 hex, and a bad one goes
    // back. Empty field 7 becomes 30 days after the fixed clock (09022021). An empty prompt
    // mentioning DDMMAAAA becomes today (10012021).
    const QList<Caso> casos = {
        {"texto comum", 0, "Digite o valor", "1234", Continuacao::Continuar, "1234", false},
        {"vazio aceito", 0, "Digite o valor", "", Continuacao::Continuar, "", false},
        {"senha de supervisor", 29, "Senha do supervisor", "sup123", Continuacao::Continuar,
         MD5Hex("sup123"), true},
        {"senha errada volta", 55, "Senha do supervisor", "errada", Continuacao::MenuAnterior, "", true},
        {"debito pre-datado vazio", 7, "Data", "", Continuacao::Continuar, "09022021", false},
        {"data de hoje vazia", 0, "Informe a data DDMMAAAA", "", Continuacao::Continuar, "10012021", false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // One value step with lengths 0 to 20 that carries the case's collection field, which is
        // what picks masking and defaults.
        simulador.enfileirar(RoteiroTEF::aprovar({PassoRoteiro::valor(caso.mensagem, 0, 20, caso.campo)}));
        bool mascarado = false;
        // The form must open empty; the test records whether it is masked, then types and
        // confirms.
        dialogos.queueForm([&](QDialog &d) {
            auto &janela = static_cast<TValoresForm &>(d);
            EXPECT_EQ(janela.lblMsg()->text(), caso.mensagem);
            EXPECT_TRUE(janela.edtValor()->text().isEmpty());
            mascarado = janela.edtValor()->echoMode() == QLineEdit::Password;
            janela.edtValor()->setText(caso.digitado);
            clicar(janela, "btnOK");
            return janela.result();
        });
        // Driven through the client, which knows the collection field being asked.
        QString erro;
        const int codigo = simulador.executarFuncaoSiTef(FuncaoSiTef::fcsTransacoesGerenciais, "1", erro, "",
                                                         "", QTime(), QDate(), 1);
        EXPECT_EQ(mascarado, caso.mascarado);
        if (caso.continuacao == Continuacao::Continuar) {
            EXPECT_EQ(codigo, 0);
            // The simulator records each value answer as "valor:" followed by the value the TEF
            // code returned.
            EXPECT_EQ(simulador.respostas().last(), "valor:" + caso.valor);
        } else {
            // Back with no value: the script has no earlier menu, so the value is asked again
            // until the operator gives up.
            EXPECT_NE(codigo, 0);
        }
    }
    // MD5Hex yields 32 uppercase hex characters, as the fixed digest of "abc" pins.
    EXPECT_EQ(MD5Hex("sup123").size(), 32);
    EXPECT_EQ(MD5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(TEFPrincipalTest, ShortValueKeepsTheWindowOpenAndEmptyCloses)
{
    dialogos.queueForm([&](QDialog &d) {
        auto &janela = static_cast<TValoresForm &>(d);
        // The minimum and maximum lengths come straight from the LerValor arguments 4 and 6.
        EXPECT_EQ(janela.tamanhoMinimo(), 4);
        EXPECT_EQ(janela.edtValor()->maxLength(), 6);
        bool fechou = false;
        QObject::connect(&janela, &QDialog::finished, [&] { fechou = true; });
        // Three characters are below the minimum of 4, so a warning is shown and the form stays
        // open.
        janela.edtValor()->setText("123");
        clicar(janela, "btnOK");
        EXPECT_FALSE(fechou);
        EXPECT_EQ(dialogos.messageTexts().value(0), "Por favor, preencha corretamente o campo.");
        // An empty value closes the form and is accepted as Continuar.
        janela.edtValor()->clear();
        clicar(janela, "btnOK");
        EXPECT_TRUE(fechou);
        return janela.result();
    });
    // The value is preset to "x" to prove it is overwritten with the empty string.
    QString valor = "x";
    EXPECT_EQ(tef.LerValor("Valor", 4, 6, valor), Continuacao::Continuar);
    EXPECT_EQ(valor, "");
    dialogos.queueForm([](QDialog &d) {
        // The close button answers Interromper.
        clicar(d, "btnFechar");
        return d.result();
    });
    EXPECT_EQ(tef.LerValor("Valor", 4, 6, valor), Continuacao::Interromper);
}

TEST_F(TEFPrincipalTest, ChequeDataComeAsTwentyNineDigitsAfterTheKindMark)
{
    dialogos.queueForm([](QDialog &d) {
        auto &janela = static_cast<TConsultaChequeF &>(d);
        EXPECT_EQ(janela.lblMsg()->text(), "Dados do cheque");
        // Only fields 1, 2 and 4 are filled; field 4 gets non-digits.
        janela.campos()[1]->setText("1");
        janela.campos()[2]->setText("12");
        janela.campos()[4]->setText("abc");
        clicar(janela, "btnOK");
        return janela.result();
    });
    QString dados;
    EXPECT_EQ(tef.LerDadosDiversos("Dados do cheque", TipoDado::Cheque, dados), Continuacao::Continuar);
    // "0:" is followed by each field zero-padded to widths 3, 3, 4, 1, 10, 1, 6 and 1, which sum
    // to 29. So "1" becomes "001" and "12" becomes "0012", while "abc" gives ten zeros.
    EXPECT_EQ(dados, "0:" "000" "001" "0012" "0" "0000000000" "0" "000000" "0");
    // 2 characters of kind mark plus 29 digits gives 31.
    EXPECT_EQ(dados.size(), 31);

    dialogos.queueForm([](QDialog &d) {
        auto &janela = static_cast<TValoresForm &>(d);
        // The monetary kind is read through the value form, with a fixed title.
        EXPECT_EQ(janela.findChild<QLabel *>("painelTitulo")->text(), "Por favor, informe o valor");
        janela.edtValor()->setText("25,00");
        clicar(janela, "btnOK");
        return janela.result();
    });
    EXPECT_EQ(tef.LerDadosDiversos("Valor do saque", TipoDado::Monetario, dados), Continuacao::Continuar);
    EXPECT_EQ(dados, "25,00");
}

TEST_F(TEFPrincipalTest, MessagesQuestionsAndTheCancelButtonDuringAPayment)
{
    // Clearing adds an empty line, and showing a message during payment makes the cancel button
    // visible.
    tef.LimparMensagem(true, false);
    tef.ExibirMensagem(true, false, "Insira o cartão");
    EXPECT_TRUE(tela.cancelarVisivel);
    EXPECT_EQ(tela.linhas, QStringList({"", "Insira o cartão"}));

    // Waiting for the operator's key releases an input lock that was held before.
    ui::InputLock::lock();
    tef.AguardarTeclaOperador("");
    EXPECT_FALSE(ui::InputLock::isLocked());
    // Only one Yes is queued, so the second question gets the service's default answer and reads
    // as false.
    dialogos.queueAnswer(ui::MessageAnswer::Yes);
    EXPECT_TRUE(tef.LerRespostaBooleana(""));
    EXPECT_FALSE(tef.LerRespostaBooleana("Imprimir via?"));
    ASSERT_EQ(dialogos.calls().size(), 3);
    // Empty texts fall back to these fixed prompt, caption and question texts.
    EXPECT_EQ(dialogos.calls()[0].text, "Por favor, pressione <Enter>");
    EXPECT_EQ(dialogos.calls()[1].caption, "Confirmação");
    EXPECT_EQ(dialogos.calls()[1].text, "Confirmar esta operação?");
    EXPECT_TRUE(tef.ImprimirLeituraX());
    EXPECT_TRUE(tef.VerificarCupomFiscalAberto());

    // The operator's cancel reaches the client once and is then forgotten.
    simulador.enfileirar(RoteiroTEF::aprovar({PassoRoteiro::mensagem("Digite a senha"),
                                              PassoRoteiro::aguardar(2000)}));
    // The flag is set before the run. The simulator polls InterromperColetaDados during the wait
    // step, gets Interromper once, and then the flag is cleared.
    tef.SetInterromperFluxo(true);
    QString erro;
    EXPECT_EQ(simulador.executarFuncaoSiTef(FuncaoSiTef::fcsPadrao, "1", erro, "TEF", "", QTime(), QDate(), 5),
              RetornoCliSiTef::CanceladaOperador);
    EXPECT_FALSE(tef.InterromperFluxo());
    EXPECT_EQ(tef.InterromperColetaDados(), Continuacao::Continuar);
}

TEST_F(TEFPrincipalTest, AdministrativeTransactionPrintsTwiceConfirmsAndTellsErrorsAndCheques)
{
    // Date, time and the cancellation mark are preset so the test can see which of them AdmTEF
    // resets.
    tef.data = QDate(2021, 1, 10);
    tef.hora = QTime(9, 0);
    tef.houveCancelamento = true;
    simulador.enfileirar(RoteiroTEF::aprovar());
    tef.AdmTEF();
    EXPECT_FALSE(tef.houveCancelamento);
    ASSERT_EQ(comprovante.impressos.size(), 1);
    EXPECT_EQ(comprovante.copias, 2);
    // Both copies of the receipt are joined by newlines and sent in one print call asking for 2
    // copies.
    EXPECT_EQ(comprovante.impressos[0], (simulador.comprovanteTEF1aVia() + simulador.comprovanteTEF2aVia()).join('\n'));
    EXPECT_EQ(eventosDoLog(), QStringList({"APROVADA 123456", "CONFIRMADA 123456"}));
    // After the transaction the screen ends with the idle message, and no dialog is shown for an
    // approval.
    EXPECT_EQ(tela.linhas.last(), "         C A I X A    L I V R E");
    EXPECT_TRUE(dialogos.calls().isEmpty());

    // A generic cheque transaction prints nothing and clears its mark.
    tef.chequeGenerico = true;
    simulador.enfileirar(RoteiroTEF::aprovar());
    tef.AdmTEF();
    EXPECT_FALSE(tef.chequeGenerico);
    EXPECT_EQ(comprovante.impressos.size(), 1);

    // A refusal is shown in a dialog captioned "TEF ADM" with the refusal text.
    simulador.enfileirar(RoteiroTEF::recusar("Transacao nao encontrada"));
    tef.AdmTEF();
    RoteiroTEF cheque = RoteiroTEF::aprovar();
    cheque.operacaoCheque = true;
    cheque.comComprovantes = false;
    // Field 120 holds the cheque authorization, which is shown after a "\r\n\r\n" separator.
    cheque.campos.insert(120, "AUT 5566");
    simulador.enfileirar(cheque);
    tef.AdmTEF();
    ASSERT_EQ(dialogos.calls().size(), 2);
    EXPECT_EQ(dialogos.calls()[0].caption, "TEF ADM");
    EXPECT_EQ(dialogos.calls()[0].text, "Transacao nao encontrada");
    EXPECT_EQ(dialogos.calls()[1].text, "Autorização do Cheque: \r\n\r\nAUT 5566");
}

TEST_F(TEFPrincipalTest, SaleScreenAdministrativeMenuUsesTheSalesSequencePrintsOnceAndAlwaysConfirms)
{
    // The sale's sequence number is used as the coupon, as the log below shows.
    tef.sequencial = "000077";
    tef.totalSaqueCielo = 4;
    QStringList kdialogs;
    // Collects each dialog as "title|text|type", so the type of message can be checked.
    tef.setKDialog([&](const QString &texto, const QString &titulo, int tipo) {
        kdialogs << QStringLiteral("%1|%2|%3").arg(titulo, texto).arg(tipo);
    });
    simulador.enfileirar(RoteiroTEF::aprovar());
    tef.ModoAdministrativo();
    // The date is taken from the fixed clock. The receipt is printed once with one copy, and the
    // Cielo withdrawal total is reset.
    EXPECT_EQ(tef.data, QDate(2021, 1, 10));
    ASSERT_EQ(comprovante.impressos.size(), 1);
    EXPECT_EQ(comprovante.copias, 1);
    EXPECT_EQ(tela.linhas, QStringList({"Aguarde Impressão...", "Imprimindo Cupom TEF..."}));
    EXPECT_EQ(eventosDoLog(), QStringList({"APROVADA 000077", "CONFIRMADA 000077"}));
    EXPECT_EQ(tef.totalSaqueCielo, 0);

    // Refused: told as a refusal, and still confirmed and finished.
    simulador.enfileirar(RoteiroTEF::recusar("Senha invalida"));
    // The count is taken before the run, so it can show exactly one more finalization and that
    // finalization comes last.
    const int finalizacoes = int(simulador.chamadas().count("finalizarTransacaoTEF"));
    tef.ModoAdministrativo();
    EXPECT_EQ(kdialogs, QStringList({"TEF ADM|Senha invalida|1"}));
    EXPECT_EQ(simulador.chamadas().count("finalizarTransacaoTEF"), finalizacoes + 1);
    EXPECT_EQ(simulador.chamadas().last(), "finalizarTransacaoTEF");

    RoteiroTEF cheque = RoteiroTEF::aprovar();
    cheque.operacaoCheque = true;
    cheque.campos.insert(120, "AUT 77");
    tef.chequeGenerico = true;
    simulador.enfileirar(cheque);
    tef.ModoAdministrativo();
    EXPECT_FALSE(tef.chequeGenerico);
    EXPECT_EQ(comprovante.impressos.size(), 1);
    // A cheque with the generic mark prints nothing, clears the mark, and shows the authorization
    // as type 2 with a "\r\r" separator.
    EXPECT_EQ(kdialogs.last(), "TEF ADM|Autorização do Cheque: \r\rAUT 77|2");
}
