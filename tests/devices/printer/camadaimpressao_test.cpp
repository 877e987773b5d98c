// The printer layer: whole receipts against golden byte streams (to the fallback file of a port
// and to a serial pseudo-terminal), the drawer pulses, the printer kinds that print nothing and
// failing ports.
#include "devices/printer/camadaimpressao.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include "core/money.h"
#include "core/relogio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

using namespace corvane;
using namespace corvane::devices;
using corvane::test::TestProgramFolder;

namespace {

// The seven bytes that close every line the layer prints: the reset sequence and the line end that
// linhas() strips. Expected output below is built from them byte for byte.
const QByteArray fim = QByteArray("\x1B\x48\x14\x1B\x35\r\n", 7);
// The selection of a line's code page: 437 for the converted text, Windows-1252 for the rest.
const QByteArray cp437 = QByteArray("\x1B\x74\x00", 3);
const QByteArray cp1252 = QByteArray("\x1B\x74\x10", 3);
// Every step answers this text on success. Any other text is the error to show.
const QString OK = QStringLiteral("OK");

// The terminal and the sale entry the steps read (the program feeds them from its own values).
TerminalImpressao terminal;

// Fixture giving each test a fresh shared printer with no pause between lines, a fixed clock, and
// sale and terminal data held by the test. The test program folder m_pdv is where port files and
// CFG/cfg.ini live.
class CamadaImpressao : public ::testing::Test
{
protected:
    // The order matters. The terminal source is installed before the printer is released and
    // recreated, so the new printer never reads an empty source.
    void SetUp() override
    {
        terminal = {};
        // The lambda reads the global at each call, so a later change to terminal (the printer
        // kind, DataMovimento) reaches the next step.
        setFonteTerminalImpressao([] { return terminal; });
        terminal.TipoImpressora = core::NaoFiscal;
        terminal.LinhasFinaisCupom = 5; // as the sale entry sets it
        // CFG must exist for mapa() to write cfg.ini. With no entry for a port, the tests find its
        // output in <port>.txt under the program folder, as LPT1.txt and COM2.txt show.
        QDir().mkpath(m_pdv.path() + QStringLiteral("/CFG"));
        LiberaImpressora();
        CriaImpressora()->setPausaLinha(0);
        relogio.emplace([] { return QDateTime(QDate(2024, 3, 15), QTime(14, 5, 37)); });
        // The lambda returns m_venda by value at each call, so fields a test sets before a step
        // are the ones that step sees.
        setFonteDadosVenda([this] { return m_venda; });
    }
    // Undoes SetUp, releasing the printer before the sources, the clock and the terminal are
    // cleared.
    void TearDown() override
    {
        LiberaImpressora();
        setFonteDadosVenda({});
        relogio.reset();
        setFonteTerminalImpressao({});
        terminal = {};
    }

    // Replaces the whole port map, since the file is truncated, with one NAME=target per line. An
    // empty argument leaves a [Portas] section with no entries, so every port goes back to its
    // fallback file.
    void mapa(const QString &linhas)
    {
        QFile f(m_pdv.path() + QStringLiteral("/CFG/cfg.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Portas]\n%1\n").arg(linhas).toUtf8());
    }
    // A missing file reads as empty, just like an empty one; existe() tells them apart.
    QByteArray arquivo(const QString &nome) const
    {
        QFile f(m_pdv.path() + QLatin1Char('/') + nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool existe(const QString &nome) const { return QFile::exists(m_pdv.path() + QLatin1Char('/') + nome); }
    // The printed lines without the selection of their code page, the reset sequence and the
    // line end.
    static QStringList linhas(const QByteArray &bytes)
    {
        QStringList r;
        for (QByteArray l : bytes.split('\n')) {
            // The piece after the final '\n' is empty and is skipped.
            if (l.isEmpty())
                continue;
            // Both code-page selections are three bytes long, so removing cp437.size() strips
            // either one.
            if (l.startsWith(cp437) || l.startsWith(cp1252))
                l.remove(0, cp437.size());
            // split() already removed the '\n', leaving the other six bytes of fim at the end.
            // qMin keeps a shorter piece from being chopped past its start. fromLatin1 keeps
            // converted bytes such as 0x87 as U+0087.
            r << QString::fromLatin1(l.chopped(qMin<qsizetype>(l.size(), fim.size() - 1)));
        }
        return r;
    }

    TestProgramFolder m_pdv;
    // The sale data the steps read through the source installed in SetUp; Golden::roda clears it
    // before each case.
    DadosVendaImpressao m_venda;
    // The program's clock: the header's time.
    std::optional<core::RelogioInstalado> relogio;
};

// --- golden receipts -----------------------------------------------------------------------
//
// Each folder of tests/devices/printer/golden holds passos.txt (the steps, one a line, fields split
// by "|") and expected.bin (every byte the printer gets). Setting CORVANE_ATUALIZA_GOLDEN=1
// writes expected.bin from the run instead of comparing.

QString pastaGolden()
{
    // The macro is pasted in as a string literal, so the cases are read from the source tree.
    return QStringLiteral(CORVANE_SOURCE_DIR "/tests/devices/printer/golden");
}

double num(const QString &s)
{
    return s.toDouble();
}

} // namespace

// Runs the steps of one golden case; the issuer's lines and the printer model are the callers'
// (the sale reads them from its store for each step that prints them).
static QString executaPassos(const QString &passos, const QString &porta, DadosVendaImpressao &venda)
{
    // The issuer and the model keep the values from the latest Emitente and Modelo steps; both
    // stay empty if the case never sets them.
    EmitenteImpressao emitente;
    QString modelo;
    QFile f(passos);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no steps: ") + passos;
    QString numeroCupom; // the sale's number, given to the heading
    // n counts every line, blank and '#' ones included, so error messages carry the line number of
    // passos.txt.
    int n = 0;
    for (const QString &linha : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        ++n;
        if (linha.trimmed().isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        // Fields are split on every '|', so no field can hold one. a.value(i) gives an empty
        // string for a missing field.
        const QStringList a = linha.split(QLatin1Char('|'));
        const QString &passo = a[0];
        QString r = OK;
        if (passo == QLatin1String("Emitente")) {
            emitente = {a.value(1), a.value(2), a.value(3), a.value(4), a.value(5)};
        } else if (passo == QLatin1String("Modelo")) {
            modelo = a.value(1);
        } else if (passo == QLatin1String("Venda")) {
            // Every field after the step name is key=value. section(..., 1) keeps everything after
            // the first '=', so a value may itself contain '='.
            for (const QString &par : a.mid(1)) {
                const QString chave = par.section(QLatin1Char('='), 0, 0);
                const QString valor = par.section(QLatin1Char('='), 1);
                // An unknown key stops the run with an error, so a misspelt key fails the case
                // instead of being ignored.
                if (chave == QLatin1String("NumeroCupom"))
                    numeroCupom = valor;
                else if (chave == QLatin1String("DataMovimento"))
                    terminal.DataMovimento = QDate::fromString(valor, Qt::ISODate);
                else if (chave == QLatin1String("SubtotalVenda"))
                    venda.SubtotalVenda = num(valor);
                else if (chave == QLatin1String("TotalPagar"))
                    venda.TotalPagar = num(valor);
                else if (chave == QLatin1String("ValorCrediario"))
                    venda.ValorCrediario = num(valor);
                else
                    return QStringLiteral("line %1: unknown value %2").arg(n).arg(chave);
            }
        } else if (passo == QLatin1String("ImprimeCabecalho")) {
            // The third field after the step name is a flag: only "1" is true, any other text,
            // empty included, is false.
            r = ImprimeCabecalho(porta, emitente, numeroCupom, a.value(1), a.value(2), a.value(3) == QLatin1String("1"),
                                 a.value(4));
        } else if (passo == QLatin1String("ImprimeItem")) {
            r = ImprimeItem(porta, a[1], a[2], a[3], a[4], num(a[5]), num(a[6]), num(a[7]), num(a[8]), a[9],
                            num(a[10]));
        } else if (passo == QLatin1String("ImprimeItemCancelado")) {
            r = ImprimeItemCancelado(porta, a[1]);
        } else if (passo == QLatin1String("ImprimeVendaCancelada")) {
            r = ImprimeVendaCancelada(porta);
        } else if (passo == QLatin1String("ImprimeTotais")) {
            r = ImprimeTotais(porta, a[1], a[2], num(a[3]));
        } else if (passo == QLatin1String("ImprimeFormaPagamento")) {
            r = ImprimeFormaPagamento(porta, a[1], num(a[2]));
        } else if (passo == QLatin1String("ImprimeFechamento")) {
            // A message sits on one line of passos.txt, so the literal backslash sequence \r\n in
            // it becomes a real CRLF before printing.
            const QString mensagem = QString(a[1]).replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
            r = ImprimeFechamento(porta, mensagem, num(a[2]), num(a[3]));
        } else if (passo == QLatin1String("FechaCupomNaoFiscal")) {
            r = FechaCupomNaoFiscal(porta, a[1], a[2], a[3].toLongLong());
        } else if (passo == QLatin1String("ImprimeCentralizado")) {
            r = ImprimeCentralizado(porta, a[1]);
        } else if (passo == QLatin1String("ImprimeLinha")) {
            r = ImprimeLinha(porta, a[1]);
        } else if (passo == QLatin1String("ImprimeSuprimento")) {
            r = ImprimeSuprimento(porta, a[1], num(a[2]));
        } else if (passo == QLatin1String("ImprimeSangria")) {
            r = ImprimeSangria(porta, num(a[1]));
        } else if (passo == QLatin1String("AvancaPapel")) {
            r = AvancaPapel(porta);
        } else if (passo == QLatin1String("AbrirGaveta")) {
            // Uses the model of the latest Modelo step, or an empty model if there was none.
            r = AbrirGaveta(porta, modelo);
        } else {
            return QStringLiteral("line %1: unknown step %2").arg(n).arg(passo);
        }
        // The first step that does not answer OK ends the run, with the file line and the step
        // name put before the layer's error text.
        if (r != OK)
            return QStringLiteral("line %1 (%2): %3").arg(n).arg(passo, r);
    }
    // An empty result means every step answered OK.
    return {};
}

namespace {

QStringList casosGolden()
{
    // Each subfolder, sorted by name, is one case; plain files in the golden folder are ignored.
    QStringList casos = QDir(pastaGolden()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return casos;
}

class Golden : public CamadaImpressao
{
protected:
    QString roda(const QString &caso, const QString &porta)
    {
        // Cleared so sale values from the previous case do not reach this one.
        m_venda = {};
        return executaPassos(pastaGolden() + QLatin1Char('/') + caso + QStringLiteral("/passos.txt"), porta,
                             m_venda);
    }
    QByteArray esperado(const QString &caso)
    {
        QFile f(pastaGolden() + QLatin1Char('/') + caso + QStringLiteral("/expected.bin"));
        // A missing expected.bin reads as empty, which the comparing test rejects.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Golden, WholeReceiptsWrittenToThePortFileMatchTheGoldenBytes)
{
    const QStringList casos = casosGolden();
    // With fewer than three cases the test fails, so an empty or misplaced golden folder cannot
    // pass with nothing checked.
    ASSERT_GE(casos.size(), 3);
    const bool atualiza = qEnvironmentVariableIntValue("CORVANE_ATUALIZA_GOLDEN") == 1;
    for (const QString &caso : casos) {
        SCOPED_TRACE(caso.toStdString());
        LiberaImpressora(); // each receipt starts with a fresh printer (LinhasFinal 0)
        CriaImpressora()->setPausaLinha(0);
        // Each case prints to its own file, named after the case, so no case appends to another's
        // output.
        const QString saida = QStringLiteral("golden_%1.prn").arg(caso);
        // LPT1 is mapped to the absolute path of that file.
        mapa(QStringLiteral("LPT1=%1").arg(m_pdv.path() + QLatin1Char('/') + saida));
        const QString erro = roda(caso, QStringLiteral("LPT1"));
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        const QByteArray obtido = arquivo(saida);
        // In update mode the bytes become the new expected.bin and nothing is compared.
        if (atualiza) {
            QFile f(pastaGolden() + QLatin1Char('/') + caso + QStringLiteral("/expected.bin"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(obtido);
            continue;
        }
        const QByteArray e = esperado(caso);
        ASSERT_FALSE(e.isEmpty());
        // Sizes are compared first, then every '\n'-separated line as hex, so a failure names the
        // line that differs. value() gives empty for the side with fewer lines.
        EXPECT_EQ(obtido.size(), e.size());
        const QList<QByteArray> lo = obtido.split('\n'), le = e.split('\n');
        for (int i = 0; i < qMax(lo.size(), le.size()); ++i)
            EXPECT_EQ(lo.value(i).toHex(' '), le.value(i).toHex(' ')) << "line " << i + 1;
    }
}

TEST_F(Golden, AWholeReceiptOverASerialPseudoTerminalMatchesTheGoldenBytes)
{
    int master = -1, slave = -1;
    char nome[128] = {};
    // openpty gives both ends and writes the slave's device path into nome. That path is mapped as
    // COM1 at 9600 baud, and the master end plays the printer.
    ASSERT_EQ(::openpty(&master, &slave, nome, nullptr, nullptr), 0);
    mapa(QStringLiteral("COM1=%1,9600").arg(QString::fromLocal8Bit(nome)));

    // The printer side reads while the till writes, as a printer would.
    std::atomic<bool> parar{false};
    QByteArray lido;
    // Polls every 50 ms. It stops at end of data or, once parar is set, at the first poll that
    // finds nothing, so bytes still in the terminal when the steps return are drained first.
    std::thread leitor([&] {
        pollfd p{master, POLLIN, 0};
        for (;;) {
            const int pr = ::poll(&p, 1, 50);
            if (pr > 0) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0)
                    break;
                lido.append(buf, n);
            } else if (parar) {
                break;
            }
        }
    });
    const QString caso = QStringLiteral("venda_dinheiro");
    const QString erro = roda(caso, QStringLiteral("COM1"));
    // parar is set only after every step has returned. The join comes before lido is read, so the
    // main thread sees everything the reader appended.
    parar = true;
    // Both ends are closed only after the join, so the reader never polls a closed descriptor.
    leitor.join();
    ::close(slave);
    ::close(master);
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    // This is the same expected.bin the file-port test uses: a serial port must get the very same
    // bytes.
    EXPECT_EQ(lido.toHex(' '), esperado(caso).toHex(' '));
}

// --- the texts of single steps ------------------------------------------------------------------

TEST_F(CamadaImpressao, LabelsAmountsAndItemLinesAreLaidOutAsTheReceiptExpects)
{
    // ImprimeTotais reads SubtotalVenda and TotalPagar from the sale source. The adjustment line
    // shows the amount passed in (2) with the sign label in its caption.
    m_venda.SubtotalVenda = 1234.5;
    m_venda.TotalPagar = 1236.5;
    ASSERT_EQ(ImprimeTotais(QStringLiteral("LPT1"), QStringLiteral("A"), QStringLiteral("$"), 2), OK);
    ASSERT_EQ(ImprimeFormaPagamento(QStringLiteral("LPT1"), QString(40, QLatin1Char('F')), 1236.5), OK);
    ASSERT_EQ(ImprimeItem(QStringLiteral("LPT1"), QStringLiteral("7"), QStringLiteral("Açúcar"), QStringLiteral("KG"),
                          QStringLiteral("FF"), 1.5, 10, 0, 0, QStringLiteral("$"), 15),
              OK);
    const QStringList l = linhas(arquivo(QStringLiteral("LPT1.txt")));
    // Five lines from ImprimeTotais (rule, heading, subtotal, adjustment, total), one from the
    // payment and two from the item.
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l[0], QString(48, QLatin1Char('-')));
    EXPECT_EQ(l[1], QString(12, QLatin1Char(' ')) + QStringLiteral("** Meios de  Pagamento **")
                        + QString(11, QLatin1Char(' ')));
    // Each label is dotted to 35 columns, then ": ", then the amount left-aligned in the remaining
    // 11: 35 + 2 + 11 = 48.
    EXPECT_EQ(l[2], QStringLiteral("SUBTOTAL...........................: 1.234,50   "));
    EXPECT_EQ(l[3], QStringLiteral("ACRESCIMO($).......................: 2,00       "));
    EXPECT_EQ(l[4], QStringLiteral("TOTAL..............................: 1.236,50   "));
    // A 40-character payment name is cut to 35, the width of the labels.
    EXPECT_EQ(l[5], QString(35, QLatin1Char('F')) + QStringLiteral(": 1.236,50   "));
    // Code 7 is zero-filled to six digits. The name is converted (ç to 0x87, ú to 0xA3), then
    // filled to 48: 13 + 35.
    EXPECT_EQ(l[6], QStringLiteral("000007 A\u0087\u00A3car") + QString(35, QLatin1Char(' ')));
    // Quantity with three decimals, unit, unit price and total in fixed columns after 13 blanks:
    // 13 + 35 = 48.
    EXPECT_EQ(l[7], QString(13, QLatin1Char(' ')) + QStringLiteral("1,500 KG  X     10,00    =    15,00"));
}

TEST_F(CamadaImpressao, TheSignatureLinesFollowOnlyAStoreCreditSale)
{
    for (double crediario : {0.0, 10.0}) {
        SCOPED_TRACE(crediario);
        // Removing the file makes each round read only its own output.
        QFile::remove(m_pdv.path() + QStringLiteral("/LPT1.txt"));
        m_venda.ValorCrediario = crediario;
        ASSERT_EQ(ImprimeFechamento(QStringLiteral("LPT1"), QStringLiteral("Volte sempre"), 20, 5), OK);
        const QStringList l = linhas(arquivo(QStringLiteral("LPT1.txt")));
        // The signature caption is centred in 48 columns: 19 + 10 + 19.
        const bool assinatura = l.contains(QStringLiteral("                   assinatura                   "));
        EXPECT_EQ(assinatura, crediario > 0);
        // A store-credit sale prints four lines more than a sale without it.
        EXPECT_EQ(l.size(), crediario > 0 ? 15 : 11); // 6 feed lines (LinhasFinal is 5 now), then the cut
        // After a closing, the shared printer keeps LinhasFinal at 5, the value SetUp gives
        // LinhasFinaisCupom.
        EXPECT_EQ(CriaImpressora()->LinhasFinal(), 5);
    }
}

// A step that ends a document cuts the paper after its lines, in the same job; the steps of a
// document under way never do, so a receipt's lines stay on one paper and what prints after a
// document's end starts on paper of its own.
TEST_F(CamadaImpressao, TheStepsThatEndADocumentCutThePaperAndNoOtherStepDoes)
{
    const QString porta = QStringLiteral("LPT1");
    struct Caso
    {
        const char *passo;
        std::function<QString()> chama;
        bool corta;
    };
    // corta marks the steps that end a document.
    const Caso casos[] = {
        {"ImprimeCabecalho", [&] { return ImprimeCabecalho(porta, {}, {}, {}, {}, false, {}); }, false},
        {"ImprimeItem",
         [&] {
             return ImprimeItem(porta, QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("UN"),
                                QStringLiteral("FF"), 1, 1, 0, 0, QStringLiteral("$"), 1);
         },
         false},
        {"ImprimeItemCancelado", [&] { return ImprimeItemCancelado(porta, QStringLiteral("001")); }, false},
        {"ImprimeTotais", [&] { return ImprimeTotais(porta, QStringLiteral("D"), QStringLiteral("%"), 1); }, false},
        {"ImprimeFormaPagamento", [&] { return ImprimeFormaPagamento(porta, QStringLiteral("DINHEIRO"), 1); }, false},
        {"ImprimeCentralizado", [&] { return ImprimeCentralizado(porta, QStringLiteral("x")); }, false},
        {"ImprimeLinha", [&] { return ImprimeLinha(porta, QStringLiteral("x")); }, false},
        {"ImprimeTexto", [&] { return ImprimeTexto(porta, {QStringLiteral("x"), QStringLiteral("y")}); }, false},
        {"ImprimeFechamento", [&] { return ImprimeFechamento(porta, QStringLiteral("msg"), 1, 0); }, true},
        {"ImprimeVendaCancelada", [&] { return ImprimeVendaCancelada(porta); }, true},
        {"ImprimeSuprimento", [&] { return ImprimeSuprimento(porta, QStringLiteral("DINHEIRO"), 1); }, true},
        {"ImprimeSangria", [&] { return ImprimeSangria(porta, 1); }, true},
        {"AvancaPapel", [&] { return AvancaPapel(porta); }, true},
        {"ImprimeDocumento", [&] { return ImprimeDocumento(porta, {QStringLiteral("x"), QStringLiteral("y")}); }, true},
    };
    for (const Caso &c : casos) {
        // Each step is checked against its own output only.
        QFile::remove(m_pdv.path() + QStringLiteral("/LPT1.txt"));
        ASSERT_EQ(c.chama(), OK) << c.passo;
        const QByteArray bytes = arquivo(QStringLiteral("LPT1.txt"));
        ASSERT_FALSE(bytes.isEmpty()) << c.passo;
        // An ending step holds exactly one cut, and only as its last bytes right after a line end;
        // the other steps hold none.
        EXPECT_EQ(bytes.count(TImpressao::SequenciaCorte), c.corta ? 1 : 0) << c.passo;
        EXPECT_EQ(bytes.endsWith(QByteArray("\r\n") + TImpressao::SequenciaCorte), c.corta) << c.passo;
    }
}

TEST_F(CamadaImpressao, OtherPrinterKindsAnswerOkAndPrintNothing)
{
    // AbrirGaveta is left out here: the drawer test shows the pulse is sent whatever the printer
    // kind.
    const std::function<QString()> passos[] = {
        [] { return ImprimeCabecalho(QStringLiteral("LPT1"), {}, {}, {}, {}, false, {}); },
        [] { return ImprimeItem(QStringLiteral("LPT1"), QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("UN"),
                                QStringLiteral("FF"), 1, 1, 0, 0, QStringLiteral("$"), 1); },
        [] { return ImprimeItemCancelado(QStringLiteral("LPT1"), QStringLiteral("001")); },
        [] { return ImprimeVendaCancelada(QStringLiteral("LPT1")); },
        [] { return ImprimeTotais(QStringLiteral("LPT1"), QStringLiteral("D"), QStringLiteral("%"), 1); },
        [] { return ImprimeFormaPagamento(QStringLiteral("LPT1"), QStringLiteral("DINHEIRO"), 1); },
        [] { return ImprimeFechamento(QStringLiteral("LPT1"), QStringLiteral("msg"), 1, 0); },
        [] { return FechaCupomNaoFiscal(QStringLiteral("LPT1"), QStringLiteral("DINHEIRO"), {}, 10000); },
        [] { return ImprimeCentralizado(QStringLiteral("LPT1"), QStringLiteral("x")); },
        [] { return ImprimeLinha(QStringLiteral("LPT1"), QStringLiteral("x")); },
        [] { return ImprimeSuprimento(QStringLiteral("LPT1"), QStringLiteral("DINHEIRO"), 1); },
        [] { return ImprimeSangria(QStringLiteral("LPT1"), 1); },
        [] { return AvancaPapel(QStringLiteral("LPT1")); },
        [] { return ImprimeDocumento(QStringLiteral("LPT1"), {QStringLiteral("x")}); },
    };
    // Both kinds other than NaoFiscal are checked with every step.
    for (core::TImpressora tipo : {core::SemImpressora, core::Fiscal}) {
        terminal.TipoImpressora = tipo;
        for (const auto &passo : passos)
            EXPECT_EQ(passo(), OK);
    }
    // No step even created the fallback file of LPT1.
    EXPECT_FALSE(existe(QStringLiteral("LPT1.txt")));
}

TEST_F(CamadaImpressao, AFailingPortGivesTheErrorTextAndTheRetryPrintsTheStepOnce)
{
    // /dev/full opens but refuses every write, giving the write error. A path that does not exist
    // gives the open error instead.
    mapa(QStringLiteral("LPT1=/dev/full"));
    const QString cheia = ImprimeCentralizado(QStringLiteral("LPT1"), QStringLiteral("TOTAL"));
    EXPECT_TRUE(cheia.startsWith(QStringLiteral("Não foi possível escrever na porta LPT1 (/dev/full)")))
        << cheia.toStdString();

    mapa(QStringLiteral("LPT1=/dev/usb/nao_ha_lp5"));
    const QString ausente = ImprimeItemCancelado(QStringLiteral("LPT1"), QStringLiteral("002"));
    EXPECT_TRUE(ausente.startsWith(QStringLiteral("Não foi possível abrir a porta LPT1 (/dev/usb/nao_ha_lp5)")))
        << ausente.toStdString();
    // The drawer pulse reports the same open failure as a text other than OK.
    EXPECT_NE(AbrirGaveta(QStringLiteral("LPT1"), QStringLiteral("EPSON")), OK);

    // The printer is back: "Deseja tentar outra vez?" -> Yes runs the step again.
    mapa(QString());
    EXPECT_EQ(ImprimeItemCancelado(QStringLiteral("LPT1"), QStringLiteral("002")), OK);
    // The file holds just this one line, so the failed attempts left nothing behind. The converted
    // text is filled to 48: 19 characters + 29 blanks.
    EXPECT_EQ(arquivo(QStringLiteral("LPT1.txt")),
              cp437 + QByteArray("Item 002 cancelado.") + QByteArray(29, ' ') + fim);
}

TEST_F(CamadaImpressao, AFilePortStaysOpenBetweenStepsAndFollowsItsFile)
{
    // A path names a file that every opening empties: what it holds tells the openings apart.
    const QString porta = m_pdv.path() + QStringLiteral("/cupom.txt");
    const QString outra = m_pdv.path() + QStringLiteral("/outra.txt");
    const QByteArray itemCancelado = cp437 + QByteArray("Item 002 cancelado.") + QByteArray(29, ' ') + fim;
    const QByteArray linhaX = cp1252 + QByteArray("X") + fim;
    {
        // Old content in the file shows whether the first opening emptied it.
        QFile velho(porta);
        ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
        velho.write("antes da abertura");
    }
    ASSERT_EQ(ImprimeLinha(porta, QStringLiteral("X")), OK);
    ASSERT_EQ(ImprimeItemCancelado(porta, QStringLiteral("002")), OK);
    EXPECT_EQ(arquivo(QStringLiteral("cupom.txt")), linhaX + itemCancelado); // opened once, by the first step

    // The drawer's pulse opens the same file on its own (and empties it): the printer's next job
    // goes after the pulse, leaving no hole where its earlier bytes were.
    ASSERT_EQ(AbrirGaveta(porta, QStringLiteral("DARUMA")), OK);
    ASSERT_EQ(ImprimeLinha(porta, QStringLiteral("X")), OK);
    // The DARUMA pulse bytes come first, then the new line; the two lines printed before the pulse
    // are gone.
    EXPECT_EQ(arquivo(QStringLiteral("cupom.txt")), QByteArray("\x1B\x70", 2) + linhaX);

    // A file removed meanwhile is created again; another port closes this one.
    QFile::remove(porta);
    ASSERT_EQ(ImprimeLinha(porta, QStringLiteral("X")), OK);
    EXPECT_EQ(arquivo(QStringLiteral("cupom.txt")), linhaX);
    ASSERT_EQ(ImprimeLinha(outra, QStringLiteral("X")), OK);
    ASSERT_EQ(ImprimeLinha(porta, QStringLiteral("X")), OK);
    // Coming back to porta opened it again, so its file holds only the latest line.
    EXPECT_EQ(arquivo(QStringLiteral("cupom.txt")), linhaX);
    EXPECT_EQ(arquivo(QStringLiteral("outra.txt")), linhaX);

    // A port the map sends elsewhere now is left for its new target.
    ASSERT_EQ(ImprimeLinha(QStringLiteral("LPT1"), QStringLiteral("X")), OK);
    mapa(QStringLiteral("LPT1=") + outra);
    ASSERT_EQ(ImprimeLinha(QStringLiteral("LPT1"), QStringLiteral("X")), OK);
    // LPT1.txt keeps only the line from before the remap.
    EXPECT_EQ(arquivo(QStringLiteral("LPT1.txt")), linhaX);
    EXPECT_EQ(arquivo(QStringLiteral("outra.txt")), linhaX + linhaX);
}

TEST_F(CamadaImpressao, DrawerPulsePerModelWhateverThePrinterKind)
{
    struct Caso
    {
        const char *modelo;
        QByteArray pulso;
    };
    // The model is matched after trimming and ignoring case (" epson "). ELGIN and an empty model
    // have no pulse.
    const Caso casos[] = {
        {"BEMATECH", QByteArray("\x1B\x76", 2)},
        {"DARUMA", QByteArray("\x1B\x70", 2)},
        {"EPSON", QByteArray("\x1B\x70\x00\x0A\x64", 5)},
        {" epson ", QByteArray("\x1B\x70\x00\x0A\x64", 5)},
        {"ELGIN", QByteArray()},
        {"", QByteArray()},
    };
    // SemImpressora is set to show that the pulse does not depend on the printer kind.
    terminal.TipoImpressora = core::SemImpressora;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        // Removing the file first shows that even a model with no pulse opens the port.
        QFile::remove(m_pdv.path() + QStringLiteral("/COM2.txt"));
        EXPECT_EQ(AbrirGaveta(QStringLiteral("COM2"), QString::fromLatin1(c.modelo)), OK);
        EXPECT_TRUE(existe(QStringLiteral("COM2.txt"))); // opened and closed even with no pulse
        EXPECT_EQ(arquivo(QStringLiteral("COM2.txt")).toHex(' '), c.pulso.toHex(' '));
    }
}

TEST(CamadaImpressaoTextos, MoneyFillsAndConversions)
{
    // The receipt writes money through the one formatter (ABNT rounding: a half goes to even).
    EXPECT_EQ(core::formataValor(0, 2), QStringLiteral("0,00"));
    EXPECT_EQ(core::formataValor(1234567.891, 2), QStringLiteral("1.234.567,89"));
    // 0.125 is exact in binary, so this is a true tie: the 2 before the half is even and stays.
    EXPECT_EQ(core::formataValor(0.125, 2), QStringLiteral("0,12"));
    EXPECT_EQ(core::formataValor(-1234.5, 2), QStringLiteral("-1.234,50"));
    EXPECT_EQ(core::formataValor(1.5, 3), QStringLiteral("1,500"));
    // CompletaTexto fills to the width with the given text, or cuts a longer text to its first 5
    // characters.
    EXPECT_EQ(CompletaTexto(QStringLiteral("ABC"), QStringLiteral("."), 5), QStringLiteral("ABC.."));
    EXPECT_EQ(CompletaTexto(QStringLiteral("ABCDEFG"), QStringLiteral("."), 5), QStringLiteral("ABCDE"));
    EXPECT_EQ(ReplicaTexto(QStringLiteral("-"), 3), QStringLiteral("---"));
    // A negative count gives an empty string.
    EXPECT_EQ(ReplicaTexto(QStringLiteral("-"), -1), QString());
    // Surrounding blanks are accepted; any other non-digit gives 0.
    EXPECT_EQ(ConverteInteiro(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(ConverteInteiro(QStringLiteral("4x")), 0);
    // The comma is the decimal separator. A thousands dot makes the text unreadable, giving 0.
    EXPECT_DOUBLE_EQ(ConverteReal(QStringLiteral("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(ConverteReal(QStringLiteral("1.234,5")), 0);
    EXPECT_EQ(UnidadeSistema(), QStringLiteral("C:\\"));
}

} // namespace
