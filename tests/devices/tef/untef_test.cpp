// The dial-up TEF exchange against our simulated manager process (absent, late, refusing,
// answering instalments), its request files as golden text, the recovery of a transaction a
// crash left, the network choice and the printing of the receipt on a simulated fiscal printer.
#include "devices/fiscal/simuladorecf.h"
#include "devices/fiscal/unecf.h"
#include "devices/tef/entradatefdiscado.h"
#include "devices/tef/janelasdiscado.h"
#include "devices/tef/untef.h"
#include "platform/core/paths.h"
#include "platform/ui/scripteddialogservice.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::tef;

namespace {

// Path of the manager simulator built with the project; iniciarGerenciador runs it with the
// exchange folder and a log file, plus the options each test adds (delays, refusals, instalments,
// another request number, copies).
const QString Gerenciador = QStringLiteral(CORVANE_BINARY_DIR "/src/corvane_gerenciador_tef");

// Reads a file as Latin-1, turns CRLF into LF and splits it into lines. For example "A\r\nB\r\n"
// becomes "A\nB\n", then ["A","B",""], then ["A","B"]. A file that cannot be opened gives an empty
// list, so a comparison against expected lines fails instead of crashing.
QStringList linhasDe(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString t = QString::fromLatin1(f.readAll());
    t.replace("\r\n", "\n");
    QStringList l = t.split('\n');
    // Only the single empty element after the final newline is dropped; blank and space-only lines
    // inside the file, such as the receipt's "   " spacers, are kept and compared.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Each test gets a fresh temporary folder, dialog script, TEFDiscado and manager process. Members
// are destroyed in reverse order, so the process and the TEF object go before the temporary folder
// they use is deleted.
class TEFDiscadoTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Tests queue answers and forms here, and then read back the texts and captions the code under
    // test showed, through messageTexts and calls.
    ui::ScriptedDialogService dialogos;
    TEFDiscado tef;
    QProcess gerenciador;

    void SetUp() override
    {
        // The program folder is under the temporary folder, so the till's local files and
        // PDV/logPDV.txt (read by the instalment test) are written there and not into a shared
        // folder.
        QDir().mkpath(dir.filePath("PDV"));
        setProgramFolder(dir.filePath("PDV"));
        // Eight checks half a second apart: a manager that polls every 20 ms answers within them
        // however loaded the machine is.
        tef.tempos.verificacaoStatusMs = 500;
        // The short pauses keep the tests fast; limiteRespostaMs at 4000 bounds every response
        // wait unless a test lowers it.
        tef.tempos.antesRespostaMs = 10;
        tef.tempos.verificacaoRespostaMs = 10;
        tef.tempos.limiteRespostaMs = 4000;
        tef.tempos.mensagemMs = 10;
        tef.tempos.pausaImpressoraMs = 1;
    }
    void TearDown() override
    {
        // A manager left running by a failed assertion is killed, so it cannot write into the next
        // test's folders.
        if (gerenciador.state() != QProcess::NotRunning) {
            gerenciador.kill();
            gerenciador.waitForFinished(3000);
        }
        // Clears the program folder before QTemporaryDir deletes it, so later code does not write
        // into a folder that no longer exists.
        setProgramFolder(QString());
    }

    // troca is the manager's exchange folder (REQ and RESP), local is the till's own folder
    // (TEF.Imp, IntPos.001, counter), and registro is the file where the manager logs each request
    // it takes.
    QString troca(const QString &r) const { return tef.pastaTroca() + "/" + r; }
    QString local(const QString &r) const { return tef.pastaLocal() + "/" + r; }
    QString registro() const { return dir.filePath("gerenciador.log"); }

    void iniciarGerenciador(QStringList opcoes = {})
    {
        // The caller's options come first, and the folder and log are always appended, so every
        // manager watches the same exchange folder as tef.
        opcoes << "--pasta" << tef.pastaTroca() << "--registro" << registro();
        gerenciador.start(Gerenciador, opcoes);
        ASSERT_TRUE(gerenciador.waitForStarted(5000)) << Gerenciador.toStdString();
        // A busy machine may take longer to load the manager than the till waits for a status.
        while (!gerenciador.canReadLine() && gerenciador.waitForReadyRead(10000)) {
        }
        // Being inside a helper, a failing ASSERT returns only from this helper; the failure is
        // recorded but the calling test goes on.
        ASSERT_EQ(gerenciador.readLine().trimmed(), QByteArray("pronto"));
    }
    void pararGerenciador()
    {
        // Killing the manager means that any status or response it was still delaying is never
        // written.
        gerenciador.kill();
        gerenciador.waitForFinished(3000);
    }
    void venda(const QString &doc, const QString &centavos)
    {
        // RedeTEF 0 selects the "\TEF_DIAL\" folder in DiretorioTEF, which also empties CamposTEF
        // (the network test checks this), so the fields must be set after this call.
        tef.RedeTEF = 0;
        tef.DiretorioTEF();
        tef.CamposTEF[2] = doc;
        tef.CamposTEF[3] = centavos;
        tef.CamposTEF[4] = "0";
    }
    // Writes the counter as four raw bytes in machine order; ProximoSequencialTEF then returns it
    // plus one, so contador(6) makes the next request number 7.
    void contador(qint32 valor)
    {
        QDir().mkpath(tef.pastaLocal());
        QFile f(local("TEFLocal.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(&valor), sizeof valor);
    }
    // What is left in the exchange folder's REQ and RESP.
    QStringList sobras() const
    {
        // A missing REQ or RESP folder lists no entries, so an empty result means that no request,
        // status or response file was left.
        QStringList s;
        for (const char *p : {"REQ", "RESP"}) {
            for (const QString &f : QDir(troca(p)).entryList(QDir::Files))
                s << QString::fromLatin1(p) + "/" + f;
        }
        return s;
    }
};

} // namespace

TEST_F(TEFDiscadoTest, RequestFilesOfEveryOperationMatchTheirGoldenText)
{
    const QString copias = dir.filePath("copias");
    // With --copias the manager keeps a copy of each request it takes, named
    // "<number>_<operation>.001", for example "7_CRT.001".
    iniciarGerenciador({"--copias", copias});
    contador(6);
    struct Caso
    {
        const char *operacao;
        QMap<int, QString> campos;
    };
    QMap<int, QString> todos;
    // Every field the operations may write gets a distinct value "V<n>", so a field written to the
    // wrong line or left out shows up against the golden file.
    for (int c : {2, 3, 4, 5, 6, 7, 8, 10, 12, 22, 23, 27, 33, 34, 35, 36, 37, 38, 39})
        todos[c] = QStringLiteral("V%1").arg(c);
    todos[2] = "000123";
    todos[3] = "1050";
    todos[4] = "0";
    todos[6] = "   ";   // blank: left out
    const QList<Caso> casos = {{"CRT", todos}, {"ATV", todos}, {"CHQ", todos}, {"CNC", todos},
                               {"CNF", todos}, {"NCN", todos}, {"ADM", todos}};
    // Each GravaRequisicaoTEF uses the next number, including the ones it does not wait on;
    // starting from the counter's 6, the seven operations are numbered 7 to 13.
    int numero = 6;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.operacao);
        // Every operation starts from the same full field set, whatever the previous call did to
        // CamposTEF.
        tef.CamposTEF = c.campos;
        dialogos.clear();
        tef.GravaRequisicaoTEF(c.operacao);
        ++numero;
        // The manager copies the request before it takes it away; an operation the till does not
        // wait on (a confirmation) may still be in the folder.
        QDeadlineTimer prazo(60000);
        // Waits, for up to a minute, until the manager has taken the request away; only then is
        // its copy certain to exist for the comparison.
        while (QFile::exists(troca("REQ/IntPos.001")) && !prazo.hasExpired())
            QThread::msleep(20);
        // The golden file for each operation is under its lower-case name, for example CRT is read
        // from golden/crt/IntPos.001.
        const QString golden = QStringLiteral(CORVANE_SOURCE_DIR "/tests/devices/tef/golden/%1/IntPos.001")
                                   .arg(QString::fromLatin1(c.operacao).toLower());
        EXPECT_EQ(linhasDe(QStringLiteral("%1/%2_%3.001").arg(copias).arg(numero).arg(c.operacao)),
                  linhasDe(golden));
        EXPECT_EQ(tef.SequencialTEF, numero);
        // No temporary IntPos.tmp may remain in REQ after a request is written.
        EXPECT_FALSE(QFile::exists(troca("REQ/IntPos.tmp")));
    }
}

TEST_F(TEFDiscadoTest, CardPaymentCopiesTheReceiptAndConfirmsOnceLeavingNoFiles)
{
    iniciarGerenciador();
    venda("000123", "1050");
    // With nothing pending, recovery must succeed without sending anything; the manager's log
    // below starts with the payment's own ATV.
    ASSERT_TRUE(tef.TrataPendenciaTEF());
    ASSERT_TRUE(tef.PagamentoCartaoTEF());
    EXPECT_EQ(tef.StatusTEF, "0");
    EXPECT_EQ(tef.CamposTEF.value(9), "0");
    EXPECT_EQ(tef.CamposTEF.value(12), "000001");
    EXPECT_EQ(tef.CamposTEF.value(10), "REDECARD");
    const QStringList via = {"REDECARD", "COMPROVANTE DE CREDITO", "NSU: 000001", "VALOR: 1050"};
    const QStringList espaco(3, "   ");
    // The receipt is expected twice, and each copy is followed by three space-only lines.
    EXPECT_EQ(linhasDe(local("TEF.Imp")), via + espaco + via + espaco);
    // The local copy of the response stays until confirmation; the crash test shows recovery
    // reading it.
    EXPECT_TRUE(QFile::exists(local("IntPos.001")));
    EXPECT_TRUE(dialogos.calls().isEmpty());   // approved with receipt: the message window, no box

    ASSERT_TRUE(tef.ConfirmaTransacaoTEF());
    EXPECT_FALSE(QFile::exists(local("IntPos.001")));
    EXPECT_FALSE(QFile::exists(local("TEF.Imp")));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(',').toStdString();
    // Each log line is operation, number, document and amount. ATV has neither of the last two, so
    // its line keeps two trailing spaces.
    EXPECT_EQ(linhasDe(registro()), QStringList({"ATV 1  ", "CRT 2 000123 1050", "CNF 3 NSU 000001"}));
}

TEST_F(TEFDiscadoTest, TransactionACrashLeftIsUndoneByTheNextStartOfAPayment)
{
    iniciarGerenciador();
    venda("000123", "1050");
    ASSERT_TRUE(tef.PagamentoCartaoTEF());
    // The till dies here; the manager's response is gone with its folder's clean-up.
    QFile::remove(troca("RESP/IntPos.001"));

    // A new TEFDiscado stands for the restarted till: it has only the local files to go by, and it
    // is given the same short timings.
    TEFDiscado depois;
    depois.tempos = tef.tempos;
    ASSERT_TRUE(depois.TrataPendenciaTEF());
    ASSERT_EQ(dialogos.messageTexts().size(), 1);
    // The amount 1050 in cents is shown as "10,50", and the document number shown is the NSU from
    // the response, not the sale's 000123.
    EXPECT_EQ(dialogos.messageTexts()[0], "Cancelada a transação:\r\nRede: REDECARD\r\nDoc No: 000001\r\nValor:10,50");
    // The undo is the fourth request the manager has logged, after ATV 1 and CRT 2.
    EXPECT_EQ(linhasDe(registro()).last(), "NCN 4 NSU 000001");
    EXPECT_FALSE(QFile::exists(local("IntPos.001")));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(',').toStdString();

    // Nothing more to undo the next time.
    ASSERT_TRUE(depois.TrataPendenciaTEF());
    // The second recovery sends nothing, so the log keeps its four lines.
    EXPECT_EQ(linhasDe(registro()).size(), 4);
}

TEST_F(TEFDiscadoTest, AbsentManagerIsToldAndLeavesNoRequestBehind)
{
    venda("000123", "1050");
    dialogos.queueAnswer(ui::MessageAnswer::Yes);   // try again once, then give up
    EXPECT_FALSE(tef.PagamentoCartaoTEF());
    // StatusTEF "1" marks the failure. The same message is shown twice: the first prompt is
    // answered Yes, the second gets no queued answer.
    EXPECT_EQ(tef.StatusTEF, "1");
    EXPECT_EQ(dialogos.messageTexts(), QStringList(2, "Gerenciador Padrão não está ativo!\nTentar novamente?"));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(',').toStdString();
    // No receipt file is written when no request was ever taken.
    EXPECT_FALSE(QFile::exists(local("TEF.Imp")));
}

TEST_F(TEFDiscadoTest, StatusLateOrForAnotherRequestFailsAndTheNextRequestIsNotFooled)
{
    struct Caso
    {
        const char *nome;
        QStringList opcoes;
        int verificacaoMs;
        bool aceito;
    };
    // Each case runs with its own interval between status checks; the other fields are the
    // manager's options and whether the request should be accepted.
    const QList<Caso> casos = {
        // The late status comes far beyond the eight checks, and the timely one far within them,
        // so that a loaded machine changes neither verdict.
        {"status tardio alem das oito verificacoes", {"--atraso-status", "4000"}, 25, false},
        {"status tardio dentro das oito verificacoes", {"--atraso-status", "300"}, 1500, true},
        {"status de outra requisicao", {"--outro-numero"}, 25, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        iniciarGerenciador(c.opcoes);
        tef.tempos.verificacaoStatusMs = c.verificacaoMs;
        EXPECT_EQ(tef.GravaRequisicaoTEF("ATV"), c.aceito);
        pararGerenciador();
        // A late status that arrives afterwards is not taken for the next request.
        QElapsedTimer t;
        t.start();
        // Events are processed for 2.5 s, so anything the case's manager or the request left in
        // RESP is there before the check below.
        while (t.elapsed() < 2500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        iniciarGerenciador();
        // The interval goes back to 500 ms so that the following request is judged with the
        // fixture's timing.
        tef.tempos.verificacaoStatusMs = 500;
        // Records whether a status file from the case is still in RESP before the next request is
        // made.
        const bool velho = QFile::exists(troca("RESP/IntPos.Sts"));
        const bool seguinte = tef.GravaRequisicaoTEF("ATV");
        if (velho) {
            // The stale status fails this one and is removed; the following one goes through.
            EXPECT_FALSE(seguinte);
            EXPECT_TRUE(tef.GravaRequisicaoTEF("ATV"));
        } else {
            EXPECT_TRUE(seguinte);
        }
        pararGerenciador();
        // Removes any remaining status, so the next case starts with an empty RESP.
        QFile::remove(troca("RESP/IntPos.Sts"));
    }
}

TEST_F(TEFDiscadoTest, ResponsesStaleLateRefusedAndWithInstalments)
{
    // A response to another request is thrown away and the right one awaited.
    QDir().mkpath(troca("RESP"));
    // A response numbered 999 is already waiting in RESP before the request is made, so the
    // request numbered 1 must skip it.
    QFile velho(troca("RESP/IntPos.001"));
    ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
    velho.write("000-000 = CRT\r\n001-000 = 999\r\n009-000 = 0\r\n999-999 = 0\r\n");
    velho.close();
    // Two instalments, with the response delayed by 150 ms, so the till has to wait past the stale
    // file.
    iniciarGerenciador({"--parcelas", "2", "--atraso-resposta", "150"});
    venda("000124", "2000");
    ASSERT_TRUE(tef.GravaRequisicaoTEF("CRT"));
    const QStringList parcelas = linhasDe(local("TEFParc.txt"));
    ASSERT_EQ(parcelas.size(), 2);
    EXPECT_TRUE(parcelas[0].startsWith("01"));
    // Each instalment line holds a two-digit number, eight further characters, the amount padded
    // to 12 and the NSU padded to 12: 2 + 8 + 12 + 12 = 34.
    EXPECT_EQ(parcelas[0].size(), 2 + 8 + 12 + 12);
    EXPECT_EQ(parcelas[0].mid(10), QString("1000").leftJustified(12) + QString("NSU1").leftJustified(12));
    EXPECT_TRUE(parcelas[1].startsWith("02"));
    pararGerenciador();

    // Refused: told with the status, and nothing left for the next clean-up to undo.
    iniciarGerenciador({"--negar"});
    // Earlier files are cleared, and the response of the previous payment is removed, so it cannot
    // answer the refused payment.
    tef.LimpaArquivosTEF();
    QFile::remove(troca("RESP/IntPos.001"));
    venda("000125", "1050");
    dialogos.clear();
    EXPECT_FALSE(tef.PagamentoCartaoTEF());
    // The refusal is shown once, with the manager's status number after three leading line breaks.
    EXPECT_EQ(dialogos.messageTexts(), QStringList({"\r\n\r\n\r\nTransacao negada - Status 5"}));
    EXPECT_FALSE(QFile::exists(local("IntPos.001")));
    EXPECT_FALSE(QFile::exists(troca("RESP/IntPos.001")));
    dialogos.clear();
    // Recovery afterwards shows nothing, because the refused payment left no local copy.
    EXPECT_TRUE(tef.TrataPendenciaTEF());
    EXPECT_TRUE(dialogos.calls().isEmpty());
    pararGerenciador();

    // A response that never comes: the wait ends and the operator is told.
    iniciarGerenciador({"--atraso-resposta", "60000"});
    // A 300 ms limit against a response delayed by 60000 ms makes the wait end with a message.
    tef.tempos.limiteRespostaMs = 300;
    dialogos.clear();
    EXPECT_FALSE(tef.GravaRequisicaoTEF("CRT"));
    EXPECT_EQ(dialogos.messageTexts(), QStringList({"O Gerenciador Padrão não respondeu à transação."}));
}

TEST_F(TEFDiscadoTest, CounterIsAMachineOrderIntegerAndAnUnreadableOneIsNotRestarted)
{
    contador(41);
    // The stored 41 gives 42, and 42 is written back so the next call continues from there.
    EXPECT_EQ(tef.ProximoSequencialTEF(), 42);
    QFile f(local("TEFLocal.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 4);
    qint32 lido = 0;
    memcpy(&lido, bytes.constData(), 4);
    EXPECT_EQ(lido, 42);
    f.close();

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file of two bytes cannot hold the four-byte counter, so the next number is -1.
    f.write("\x01\x02");
    f.close();
    EXPECT_EQ(tef.ProximoSequencialTEF(), -1);
    // Without a number no request is made: neither IntPos.001 nor IntPos.tmp appears in REQ.
    EXPECT_FALSE(tef.GravaRequisicaoTEF("ATV"));
    EXPECT_FALSE(QFile::exists(troca("REQ/IntPos.001")));
    EXPECT_FALSE(QFile::exists(troca("REQ/IntPos.tmp")));

    QFile::remove(local("TEFLocal.dat"));
    // With no counter file, numbering starts at 1.
    EXPECT_EQ(tef.ProximoSequencialTEF(), 1);
}

TEST_F(TEFDiscadoTest, ExchangeFolderFollowsTheNetworkAndRequestFieldsAreCleared)
{
    tef.CamposTEF[2] = "x";
    // The networks map to folders: 1 gives TEF_DISC, 2 and 7 give HiperLINK, and 0 gives TEF_DIAL.
    for (const auto &[rede, pasta] : QList<QPair<int, QString>>{{1, "\\TEF_DISC\\"}, {2, "\\HiperTEF\\HiperLINK\\"},
                                                                {7, "\\HiperTEF\\HiperLINK\\"}, {0, "\\TEF_DIAL\\"}}) {
        tef.RedeTEF = rede;
        tef.DiretorioTEF();
        EXPECT_EQ(tef.DiretorioTrocaTEF, pasta) << rede;
    }
    // The field set at the start is gone after DiretorioTEF.
    EXPECT_TRUE(tef.CamposTEF.isEmpty());
    // ValorLinhaTEF keeps what follows "=" with surrounding spaces trimmed and quotes kept;
    // TiraAspas then removes the quotes.
    EXPECT_EQ(TEFDiscado::ValorLinhaTEF("029-001 =  \"LINHA\"  "), "\"LINHA\"");
    EXPECT_EQ(TEFDiscado::TiraAspas("\"LINHA\""), "LINHA");
}

TEST(TfrmTef_Bandeira, EnterOrEscapeTakesTheFocusedNetworkAndVisanetDisabledStartsOnRedecard)
{
    struct Caso
    {
        const char *nome;
        bool visanetHabilitado;
        Tbandeira_tef alvo;
        int tecla;
        Tbandeira_tef esperado;
        QString pasta;
    };
    const QList<Caso> casos = {
        {"escape no visanet", true, Tef_Visanet, Qt::Key_Escape, Tef_Visanet, "\\TEF_DIAL\\"},
        {"enter no hipercard", true, Tef_Hipercard, Qt::Key_Return, Tef_Hipercard, "\\HiperTEF\\HiperLINK\\"},
        {"enter no tribanco", true, Tef_Tribanco, Qt::Key_Enter, Tef_Tribanco, "\\TEF_DISC\\"},
        {"escape no tecban", true, Tef_TecBan, Qt::Key_Escape, Tef_TecBan, "\\TEF_DISC\\"},
        {"enter no amex", true, Tef_Amex, Qt::Key_Return, Tef_Amex, "\\TEF_DIAL\\"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh window for each case, so no focus or result carries over from the previous one.
        TfrmTef_Bandeira janela;
        bool fechou = false;
        QObject::connect(&janela, &QDialog::accepted, [&] { fechou = true; });
        // Any other key must leave the window open.
        QKeyEvent outra(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(janela.botao(c.alvo), &outra);
        EXPECT_FALSE(fechou);
        // Enter, Return and Escape all accept the window with the network whose button has the
        // focus; Escape does not reject it.
        QKeyEvent tecla(QEvent::KeyPress, c.tecla, Qt::NoModifier);
        QApplication::sendEvent(janela.botao(c.alvo), &tecla);
        EXPECT_TRUE(fechou);
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        EXPECT_EQ(janela.BandeiraTEF, c.esperado);
        EXPECT_EQ(janela.DiretorioTrocaTEF, c.pasta);
    }
    TfrmTef_Bandeira janela;
    // With Visanet disabled before the window is shown, the first focus is expected on Redecard.
    janela.botao(Tef_Visanet)->setEnabled(false);
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(janela.focusWidget(), janela.botao(Tef_Redecard));
}

TEST_F(TEFDiscadoTest, ReceiptPrintsAsLinkedVoucherOrManagementReportOnTheFiscalPrinter)
{
    fiscal::SimuladorECF ecf(fiscal::SimuladorECF::Fabricante::Bematech);
    // Registers the stack-held simulator as printer model 1 and reports a fiscal printer present;
    // both are unset at the end of the test.
    fiscal::setBibliotecaECF(1, &ecf);
    fiscal::setImpressoraFiscal([] { return true; });
    tef.modeloECF = 1;
    tef.NumeroCupom = "000050";
    QList<RegistroNaoFiscalTEF> registros;
    // Collects the non-fiscal records that each successful print writes.
    tef.gravarNaoFiscal = [&](const RegistroNaoFiscalTEF &r) { registros << r; };
    QDir().mkpath(tef.pastaLocal());
    QFile imp(local("TEF.Imp"));
    ASSERT_TRUE(imp.open(QIODevice::WriteOnly));
    // The receipt has a text line, an empty line, a value line and a space-only trailing line.
    imp.write("VIA CLIENTE\r\n\r\nVALOR 10,50\r\n   \r\n");
    imp.close();
    tef.CamposTEF[3] = "1050";

    fiscal::RespostaECF = "OK";
    EXPECT_TRUE(tef.ImprimeComprovanteTEF("V"));
    // The empty line is printed as three spaces and the trailing space-only line is not printed;
    // the voucher is closed afterwards.
    EXPECT_EQ(ecf.impresso(), QStringList({"VIA CLIENTE\n", "   \n", "VALOR 10,50\n"}));
    EXPECT_FALSE(ecf.estado().vinculadoAberto);
    ASSERT_EQ(registros.size(), 1);
    EXPECT_EQ(registros[0].indice, "CC");
    EXPECT_EQ(registros[0].descricao, "CNFV");
    // The record's value is the amount in cents turned into currency: "1050" becomes 10.5.
    EXPECT_DOUBLE_EQ(registros[0].valor, 10.5);
    EXPECT_EQ(registros[0].coo, "000050");

    // The voucher refused (a coupon open): the operator asks for a management report instead,
    // which the open coupon refuses too.
    ecf.estado().cupomAberto = true;
    dialogos.queueAnswer(ui::MessageAnswer::Yes);
    dialogos.clear();
    EXPECT_FALSE(tef.ImprimeComprovanteTEF("V"));
    ASSERT_GE(dialogos.calls().size(), 2);
    EXPECT_EQ(dialogos.calls()[0].caption, "Impressão CNFV");
    EXPECT_EQ(dialogos.calls()[1].caption, "Comprovante TEF");
    // Saves the simulator's counter so the report's number can be checked. For example, a counter
    // of 50 gives NumeroCupom "000051".
    const int coo = ecf.estado().coo;
    ecf.estado().cupomAberto = false;
    // Cleared so that the report's single record is checked on its own.
    registros.clear();
    EXPECT_TRUE(tef.ImprimeComprovanteTEF("R"));
    EXPECT_EQ(tef.NumeroCupom, QStringLiteral("%1").arg(coo + 1, 6, 10, QChar('0')));
    ASSERT_EQ(registros.size(), 1);
    EXPECT_EQ(registros[0].indice, "RG");
    EXPECT_EQ(registros[0].descricao, "RELATÓRIO GERENCIAL");

    // The sale's coupon step failed before: No gives up.
    fiscal::RespostaECF = "Erro de Comunicação!";
    dialogos.clear();
    EXPECT_FALSE(tef.ImprimeComprovanteTEF("V"));
    EXPECT_EQ(dialogos.calls().value(0).caption, "Abertura CNFV");
    EXPECT_EQ(tef.StatusTEF, "1");
    // Unregistered because ecf lives on this test's stack, and later tests must not reach it after
    // it is destroyed.
    fiscal::setBibliotecaECF(1, nullptr);
    fiscal::setImpressoraFiscal(nullptr);
}

TEST_F(TEFDiscadoTest, SaleEntryPointsWriteTheNetworkAndRunTheCardOrChequeOperation)
{
    // Card without the network window: Redecard on TEF_DIAL.
    iniciarGerenciador();
    // The sale's document, the card amount, the cheque amount and the TecBan flag; the log lines
    // below show the amounts sent as 1050 and 2500.
    VendaTEFDiscado venda{"000321", 10.5, 25.0, false};
    EXPECT_TRUE(TEF_Pagamento(tef, venda, 0));
    // gp.tmp receives the chosen network's name.
    EXPECT_EQ(linhasDe(local("gp.tmp")), QStringList({"REDECARD"}));
    EXPECT_EQ(linhasDe(registro()).value(1), "CRT 2 000321 1050");
    EXPECT_TRUE(tef.ConfirmaTransacaoTEF());
    // Option 2 is expected to fail.
    EXPECT_FALSE(TEF_Pagamento(tef, venda, 2));

    // Cheque: the window offers only Redecard and TecBan; a network without cheques answers at once.
    EXPECT_FALSE(TEF_Cheque(tef, venda, Tef_Visanet));
    // A network without cheques sends nothing; the log still holds only the three lines of the
    // card sale.
    EXPECT_EQ(linhasDe(registro()).size(), 3);
    venda.UsaTefTecban = true;
    // The queued form checks the window's buttons, chooses Redecard with Return and returns the
    // window's result as the dialog's.
    dialogos.queueForm([](QDialog &d) {
        auto &janela = static_cast<TfrmTef_Bandeira &>(d);
        EXPECT_FALSE(janela.botao(Tef_Visanet)->isEnabled());
        EXPECT_FALSE(janela.botao(Tef_Tribanco)->isEnabled());
        EXPECT_TRUE(janela.botao(Tef_Redecard)->isEnabled());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(janela.botao(Tef_Redecard), &enter);
        return janela.result();
    });
    EXPECT_TRUE(TEF_Pagamento(tef, venda, 1));
    // The cheque is the fifth logged request.
    EXPECT_EQ(linhasDe(registro()).value(4), "CHQ 5 000321 2500");

    // TecBan chosen: its own exchange folder, where no manager runs here.
    dialogos.queueForm([](QDialog &d) {
        auto &janela = static_cast<TfrmTef_Bandeira &>(d);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(janela.botao(Tef_TecBan), &esc);
        return janela.result();
    });
    EXPECT_FALSE(TEF_Pagamento(tef, venda, 0));
    EXPECT_EQ(linhasDe(local("gp.tmp")), QStringList({"TECBAN"}));
    // TecBan, chosen with Escape, switches to TEF_DISC, where no manager answers, so the payment
    // fails.
    EXPECT_EQ(tef.DiretorioTrocaTEF, "\\TEF_DISC\\");
}

// The instalment count is the manager's word: a hostile one reads no more instalments than the
// file holds, never beyond the two-digit numbering, and never a negative number of them. A count
// not kept as given is logged and the operator is told what was kept; one kept says nothing.
TEST_F(TEFDiscadoTest, HostileInstalmentCountIsBoundedByTheLinesPresent)
{
    struct Caso
    {
        const char *contagem;
        int presentes;
        int esperadas;
    };
    // Each case is the count the manager reports, the instalment lines actually present and how
    // many the file should keep.
    const Caso casos[] = {
        {"2147483647", 1, 1}, {"5", 2, 2}, {"150", 150, 99}, {"-3", 1, 0}, {"abc", 1, 0}, {"3", 3, 3},
    };
    venda("000130", "1000");
    QDir().mkpath(troca("RESP"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.contagem);
        // Response number 41, matching the LeRespostaTEF call below, with the count in field 018.
        QByteArray corpo = "000-000 = CRT\r\n001-000 = 41\r\n009-000 = 0\r\n018-000 = " + QByteArray(c.contagem) + "\r\n";
        for (int p = 1; p <= c.presentes; ++p)
            corpo += "019-" + QByteArray::number(p).rightJustified(3, '0') + " = 0" + QByteArray::number(p)
                     + "\r\n020-000 = 1000\r\n021-000 = NSU\r\n";
        QFile f(troca("RESP/IntPos.001"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(corpo);
        f.close();
        // Outputs from the previous case are removed, so the line count and the log belong to this
        // case alone.
        QFile::remove(local("TEFParc.txt"));
        QFile::remove(dir.filePath("PDV/logPDV.txt"));
        // Messages already shown are counted, so that only this case's messages are searched.
        const qsizetype avisos = dialogos.messageTexts().size();
        EXPECT_TRUE(tef.LeRespostaTEF("CRT", 41));
        EXPECT_EQ(linhasDe(local("TEFParc.txt")).size(), c.esperadas);

        // A count is kept as given only when its text is the number kept: "3" with 3 is kept,
        // while "5" with 2 or "abc" with 0 are not.
        const bool mantida = QByteArray::number(c.esperadas) == c.contagem;
        const QString aviso = QStringLiteral("O Gerenciador Padrão informou %1 parcelas; foram mantidas %2.")
                                  .arg(QString::fromLatin1(c.contagem)).arg(c.esperadas);
        EXPECT_EQ(dialogos.messageTexts().mid(avisos).contains(aviso), !mantida)
            << dialogos.messageTexts().join(" | ").toStdString();
        QFile log(dir.filePath("PDV/logPDV.txt"));
        // A log that was never written reads as empty, which matches a kept count that logs
        // nothing.
        const QString registrado = log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
        EXPECT_EQ(registrado.contains(QStringLiteral("TEF CRT 41: o gerenciador informou %1 parcelas; mantidas %2 ")
                                          .arg(QString::fromLatin1(c.contagem)).arg(c.esperadas)),
                  !mantida)
            << registrado.toStdString();
    }
}
