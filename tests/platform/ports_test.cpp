// The printer-port stand-in: the map of CFG/cfg.ini, and the writer over files, devices,
// a serial pseudo-terminal and a CUPS queue (a stand-in "lp" on PATH).
#include "platform/core/inifile.h"
#include "platform/core/paths.h"
#include "platform/ports/portmap.h"
#include "platform/ports/portwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace corvane;
using namespace corvane::ports;
using Kind = PortTarget::Kind;

namespace {

// Fixture that gives each test a fresh temporary tree with Corvanetek/PDV/CFG already created and
// registered as the program folder. Fallback files and the CFG/cfg.ini map are then read and
// written inside that tree, not in a real installation.
class PortsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary directory could not be created, every path built below would be
        // meaningless, so the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        m_pdv = m_dir.filePath(QStringLiteral("Corvanetek/PDV"));
        QDir().mkpath(m_pdv + QStringLiteral("/CFG"));
        // The folder must be set before any port is resolved. Later tests expect fallback files
        // such as LPT1.txt directly under m_pdv.
        setProgramFolder(m_pdv);
    }
    void TearDown() override { setProgramFolder(QString()); }

    // Writes CFG/cfg.ini with the "[Portas]" header prepended, so each test passes only its port
    // lines. Truncate replaces any map written earlier in the same test.
    void writeMap(const QString &body)
    {
        QFile f(m_pdv + QStringLiteral("/CFG/cfg.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("[Portas]\n") + body).toUtf8());
    }

    // Returns "<missing>" when the file cannot be opened, so a file that was never created shows
    // up as a mismatch in EXPECT_EQ instead of looking like an empty file.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    QString m_pdv;
};

// Resolves against a map loaded from text into an IniFile, not cfg.ini. The section is written
// "[portas]" and keys in mixed case, and lookups like "LPT1:" and "com1" still match.
TEST_F(PortsTest, NamesResolveThroughTheMapOrFallBackToAFileNamedAfterThePort)
{
    IniFile cfg;
    cfg.loadFromText(QStringLiteral("[portas]\n"
                                    "lpt1=/dev/usb/lp0\n"
                                    "COM1=/dev/ttyUSB0, 115200\n"
                                    "COM2=/dev/pts/7\n"
                                    "\\\\SERVIDOR\\EPSON=cups:EPSON_TM20\n"
                                    "LPT2=C:\\Corvanetek\\PDV\\cozinha.txt\n"));
    struct Caso
    {
        const char *nome;
        QString porta;
        Kind kind;
        QString path;
        int baud;
        bool truncate;
        bool fallback;
    };
    // Expected file paths are built from the program folder. For example, unmapped "LPT3" becomes
    // pdv + "/LPT3.txt" with fallback set, and "\\CAIXA2\Bema 4200" becomes
    // "CAIXA2_Bema_4200.txt". A Windows path keeps only its file name under pdv, and baud is 9600
    // unless the map gives a speed.
    const QString pdv = PastaAplicativo();
    const Caso casos[] = {
        {"mapped device, any case, trailing colon", QStringLiteral("LPT1:"), Kind::Device,
         QStringLiteral("/dev/usb/lp0"), 9600, false, false},
        {"mapped serial with speed", QStringLiteral("com1"), Kind::Serial, QStringLiteral("/dev/ttyUSB0"), 115200,
         false, false},
        {"mapped pseudo-terminal", QStringLiteral("COM2"), Kind::Serial, QStringLiteral("/dev/pts/7"), 9600, false,
         false},
        {"mapped CUPS queue", QStringLiteral("\\\\servidor\\epson"), Kind::Cups, QStringLiteral("EPSON_TM20"), 9600,
         false, false},
        {"mapped Windows file path keeps what was written", QStringLiteral("LPT2"), Kind::File,
         pdv + QStringLiteral("/cozinha.txt"), 9600, false, false},
        {"unmapped device name", QStringLiteral("LPT3"), Kind::File, pdv + QStringLiteral("/LPT3.txt"), 9600, false,
         true},
        {"unmapped shared printer", QStringLiteral("\\\\CAIXA2\\Bema 4200"), Kind::File,
         pdv + QStringLiteral("/CAIXA2_Bema_4200.txt"), 9600, false, true},
        {"unmapped file path is emptied at each opening", QStringLiteral("C:\\Corvanetek\\PDV\\cupom.txt"),
         Kind::File, pdv + QStringLiteral("/cupom.txt"), 9600, true, false},
        {"unmapped device path", QStringLiteral("/dev/usb/lp3"), Kind::Device, QStringLiteral("/dev/usb/lp3"), 9600,
         false, false},
        {"unmapped tty path", QStringLiteral("/dev/ttyS1"), Kind::Serial, QStringLiteral("/dev/ttyS1"), 9600, false,
         false},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case name, so a wrong row can be
    // found without counting.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const PortTarget t = resolvePort(c.porta, cfg);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.baudRate, c.baud);
        EXPECT_EQ(t.truncate, c.truncate);
        EXPECT_EQ(t.fallback, c.fallback);
    }
}

// Unmapped LPT1 falls back to LPT1.txt, which keeps both jobs ("um" then "dois"). A Windows file
// path resolves with truncate set, so its file is emptied on each opening and only "dois" remains.
TEST_F(PortsTest, PrinterStandInsKeepEveryJobAndAFileNamedAsPortKeepsTheLastOpening)
{
    QString erro;
    ASSERT_TRUE(writePortJob(QStringLiteral("LPT1"), "um\r\n", &erro)) << erro.toStdString();
    ASSERT_TRUE(writePortJob(QStringLiteral("LPT1"), "dois\r\n", &erro)) << erro.toStdString();
    EXPECT_EQ(readFile(m_pdv + QStringLiteral("/LPT1.txt")), QByteArray("um\r\ndois\r\n"));

    const QString arquivo = QStringLiteral("C:\\Corvanetek\\PDV\\cupom.prn");
    ASSERT_TRUE(writePortJob(arquivo, "um\r\n", &erro));
    ASSERT_TRUE(writePortJob(arquivo, "dois\r\n", &erro));
    EXPECT_EQ(readFile(m_pdv + QStringLiteral("/cupom.prn")), QByteArray("dois\r\n"));
}

TEST_F(PortsTest, APortThatCannotBeOpenedOrWrittenGivesTheErrorText)
{
    // LPT1 points at a device that does not exist, so the open fails. LPT2 points at /dev/full,
    // which opens but refuses every write. LPT3 is "cups:" with no queue name after it.
    writeMap(QStringLiteral("LPT1=/dev/usb/nao_existe_lp9\nLPT2=/dev/full\nLPT3=cups:\n"));
    struct Caso
    {
        const char *nome;
        QString porta;
        QString inicio;
    };
    // Only the start of each message is checked, because what follows the colon is the system's
    // own error text.
    const Caso casos[] = {
        {"missing device", QStringLiteral("LPT1"),
         QStringLiteral("Não foi possível abrir a porta LPT1 (/dev/usb/nao_existe_lp9): ")},
        {"device that refuses bytes", QStringLiteral("LPT2"),
         QStringLiteral("Não foi possível escrever na porta LPT2 (/dev/full): ")},
        {"file in a missing folder", QStringLiteral("C:\\Corvanetek\\PDV\\naoha\\cupom.txt"),
         QStringLiteral("Não foi possível abrir a porta ")},
        {"no port configured", QString(), QStringLiteral("Porta da impressora não informada.")},
        {"mapped to nothing", QStringLiteral("LPT3"), QStringLiteral("A porta LPT3 não tem destino configurado.")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QString erro;
        EXPECT_FALSE(writePortJob(c.porta, "x\r\n", &erro));
        EXPECT_TRUE(erro.startsWith(c.inicio)) << erro.toStdString();
        // For /dev/full the system text is expected after the prefix, which shows the writer
        // appends the write error's description.
        if (c.porta == QLatin1String("LPT2")) {
            EXPECT_TRUE(erro.contains(QLatin1String("No space"))) << erro.toStdString();
        }
    }
}

TEST_F(PortsTest, AJobWaitsForAnotherProcessHoldingThePort)
{
    const QString path = m_pdv + QStringLiteral("/LPT1.txt");
    // The fallback file LPT1.txt is opened and locked directly, outside the writer, so the writer
    // finds the port already held.
    const int outro = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(::flock(outro, LOCK_EX), 0); // another open file description: another "process"
    // The thread holds the lock for 300 ms, writes "A" and unlocks. writePortJob must block until
    // then, so "A" lands before "B" and at least about 250 ms pass.
    std::thread libera([outro] {
        ::usleep(300 * 1000);
        ::write(outro, "A\r\n", 3);
        ::flock(outro, LOCK_UN);
    });
    QElapsedTimer relogio;
    relogio.start();
    QString erro;
    const bool ok = writePortJob(QStringLiteral("LPT1"), "B\r\n", &erro);
    const qint64 esperou = relogio.elapsed();
    libera.join();
    ::close(outro);
    ASSERT_TRUE(ok) << erro.toStdString();
    // The bound is 250 rather than 300 to leave slack for sleep and timer granularity.
    EXPECT_GE(esperou, 250);
    EXPECT_EQ(readFile(path), QByteArray("A\r\nB\r\n"));
}

// A printer that stops taking bytes (here a pipe nobody reads) fails the job after the
// transfer limit instead of blocking the till; one with nobody behind it fails at once.
TEST_F(PortsTest, APrinterThatTakesNoBytesFailsTheJobInsteadOfBlocking)
{
    // A FIFO with no reader stands in for a printer that is not there. The expected open error
    // shows the job fails at once instead of waiting for a reader.
    const QString fila = m_pdv + QStringLiteral("/impressora.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    writeMap(QStringLiteral("LPT1=%1\n").arg(fila));

    QString erro;
    EXPECT_FALSE(writePortJob(QStringLiteral("LPT1"), "x", &erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível abrir a porta LPT1 ("))) << erro.toStdString();

    // A non-blocking reader that never reads lets the writer's open succeed. O_NONBLOCK keeps this
    // open from waiting for a writer itself.
    const int leitor = ::open(QFile::encodeName(fila).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    PortWriter w;
    // With a 200 ms limit, the 1 MiB write fills the pipe and fails quickly with "tempo esgotado"
    // instead of hanging the test.
    w.setTransferTimeout(200);
    ASSERT_TRUE(w.open(resolvePort(QStringLiteral("LPT1")), &erro)) << erro.toStdString();
    EXPECT_FALSE(w.write(QByteArray(1 << 20, 'x'), &erro)); // far more than the pipe holds
    EXPECT_EQ(erro, QStringLiteral("Não foi possível escrever na porta LPT1 (%1): tempo esgotado").arg(fila));
    w.close();
    ::close(leitor);
}

TEST_F(PortsTest, SerialPortOverAPseudoTerminalGetsTheBytesUnchanged)
{
    int master = -1, slave = -1;
    char nome[128] = {};
    // openpty fills nome with the slave's path, and that path is mapped as COM1 at 19200 baud.
    ASSERT_EQ(::openpty(&master, &slave, nome, nullptr, nullptr), 0);
    writeMap(QStringLiteral("COM1=%1,19200\n").arg(QString::fromLocal8Bit(nome)));

    // The length of 16 is given explicitly so the embedded 0x00 is kept. "\x47" "A" is split so
    // 'A' is not read as another hex digit. CR, LF, form feed and bytes above 0x7F must cross the
    // terminal untranslated.
    QByteArray bytes("\x1B\x47" "A\x87\x86o\r\n\x0C\r\n\x1B\x70\x00\x0A\x64", 16);
    QString erro;
    ASSERT_TRUE(writePortJob(QStringLiteral("COM1"), bytes, &erro)) << erro.toStdString();

    QByteArray lido;
    pollfd p{master, POLLIN, 0};
    // A read may return only part of the data, so the loop keeps reading until all 16 bytes arrive
    // or poll waits 2 s with nothing new.
    while (lido.size() < bytes.size() && ::poll(&p, 1, 2000) > 0) {
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        lido.append(buf, n);
    }
    ::close(slave);
    ::close(master);
    // Comparing hex strings gives a readable diff of which byte was added, dropped or changed.
    EXPECT_EQ(lido.toHex(' '), bytes.toHex(' '));
}

TEST_F(PortsTest, CupsQueueGetsOneRawJobAndItsRefusalIsReported)
{
    // A stand-in "lp" that records its arguments and the job, and refuses queue "FORA".
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString registro = m_dir.filePath(QStringLiteral("lp"));
    QFile lp(bin + QStringLiteral("/lp"));
    ASSERT_TRUE(lp.open(QIODevice::WriteOnly));
    // In the script, $2 is the argument after "-d", i.e. the queue name. Queue FORA prints an
    // lp-style error to stderr and exits 1, and any other queue is recorded.
    lp.write(QStringLiteral("#!/bin/sh\n"
                            "if [ \"$2\" = FORA ]; then echo 'lp: The printer or class does not exist.' >&2; exit 1; fi\n"
                            "echo \"$@\" > '%1.args'\ncat > '%1.job'\n")
                 .arg(registro)
                 .toUtf8());
    lp.close();
    lp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray pathAntes = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + pathAntes);
    writeMap(QStringLiteral("LPT1=cups:EPSON_TM20\nLPT2=cups:FORA\n"));

    PortWriter w;
    QString erro;
    ASSERT_TRUE(w.open(resolvePort(QStringLiteral("LPT1")), &erro));
    ASSERT_TRUE(w.write("linha 1\r\n", &erro));
    ASSERT_TRUE(w.write("linha 2\r\n", &erro));
    // The two writes reach lp as a single job (one .job file holding both lines). Whether lp
    // accepted that job is only known from close's result.
    const bool enviado = w.close(&erro);

    QString erroFora;
    const bool fora = writePortJob(QStringLiteral("LPT2"), "x", &erroFora);
    qputenv("PATH", pathAntes);

    ASSERT_TRUE(enviado) << erro.toStdString();
    EXPECT_EQ(readFile(registro + QStringLiteral(".args")), QByteArray("-d EPSON_TM20 -o raw\n"));
    EXPECT_EQ(readFile(registro + QStringLiteral(".job")), QByteArray("linha 1\r\nlinha 2\r\n"));
    EXPECT_FALSE(fora);
    // The refusal message names the port and the queue and ends with lp's stderr line.
    EXPECT_EQ(erroFora, QStringLiteral("Não foi possível enviar a impressão para a porta LPT2 (fila CUPS FORA): "
                                       "lp: The printer or class does not exist."));
}

} // namespace
