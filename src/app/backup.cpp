/*
 * Runs external programs and builds the backup on top of them. WinExecAndWait starts a process
 * either detached or waited for under a time limit, and reports the outcome in an Execucao.
 * Backup::executa names the archive once, then drives one 7-Zip run through compacta for each
 * source folder that exists, each run adding to that same archive. Every failure, including an
 * exception, ends in one error dialog and a false answer. The operator is asked about opening the
 * folder only after all runs have succeeded.
 */
#include "app/backup.h"
#include "core/relogio.h"

#include "platform/ui/janelas.h"
#include "platform/ui/kdialog.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <exception>

namespace corvane::app {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// "10 minutos", "30 segundos": how long a limit is, for the operator.
QString duracao(int ms)
{
    // Whole minutes are used only when the limit is an exact multiple of a minute: 600000 gives
    // "10 minutos", while 90000 falls through to seconds and gives "90 segundos".
    if (ms >= 60000 && ms % 60000 == 0) {
        const int minutos = ms / 60000;
        return QString::number(minutos) + QLatin1String(minutos == 1 ? " minuto" : " minutos");
    }
    // Rounds up and never says zero: 1500 ms gives (1500+999)/1000 = 2 segundos, and 0 ms gives
    // qMax(1, 0) = 1 segundo.
    const int segundos = qMax(1, (ms + 999) / 1000);
    return QString::number(segundos) + QLatin1String(segundos == 1 ? " segundo" : " segundos");
}

} // namespace

Execucao WinExecAndWait(const QString &Path, const QStringList &Argumentos, bool Wait, int LimiteMs)
{
    Execucao r;
    // When detached, no exit code or error output is gathered, so terminou stays false and
    // codigoSaida stays -1.
    if (!Wait) {
        r.iniciado = QProcess::startDetached(Path, Argumentos);
        if (!r.iniciado)
            r.erro = QStringLiteral("Não foi possível executar o programa ") + Path + QStringLiteral(".");
        return r;
    }

    QProcess processo;
    processo.start(Path, Argumentos);
    // A program that has not started within 30 seconds is killed and briefly waited for, so no
    // half-started process is left behind; iniciado stays false.
    if (!processo.waitForStarted(30000)) {
        r.erro = QStringLiteral("Não foi possível executar o programa ") + Path + QStringLiteral(": ")
                 + processo.errorString();
        processo.kill();
        processo.waitForFinished(5000);
        return r;
    }
    r.iniciado = true;
    // Nothing is ever typed to it: a program asking a question gets end of input, not a wait.
    processo.closeWriteChannel();

    // The state check stops a process that has already ended from holding the loop for the whole
    // limit.
    if (processo.state() != QProcess::NotRunning) {
        QEventLoop laco;
        QTimer limite;
        limite.setSingleShot(true);
        // Whichever comes first, the process's end or the single-shot limit, quits the loop.
        QObject::connect(&processo, &QProcess::finished, &laco, &QEventLoop::quit);
        QObject::connect(&limite, &QTimer::timeout, &laco, &QEventLoop::quit);
        limite.start(LimiteMs);
        // The operator's input waits until the program ended: no second function starts meanwhile.
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Error output is read after the wait whether or not the limit fired, so a timed-out run still
    // carries it in saidaErro.
    r.saidaErro = QString::fromLocal8Bit(processo.readAllStandardError()).trimmed();

    // If the process is still running here, the limit fired first: terminou stays false and
    // codigoSaida stays -1.
    if (processo.state() != QProcess::NotRunning) {
        // Ends only the process started here, by its own id.
        processo.kill();
        processo.waitForFinished(5000);
        r.erro = QStringLiteral("O programa ") + Path + QStringLiteral(" não terminou em ")
                 + duracao(LimiteMs) + QStringLiteral(" e foi interrompido.");
        return r;
    }
    r.terminou = true;
    // A crashed process has no meaningful exit code, so codigoSaida is left at -1.
    if (processo.exitStatus() != QProcess::NormalExit) {
        r.erro = QStringLiteral("O programa ") + Path + QStringLiteral(" terminou de forma anormal.");
        return r;
    }
    r.codigoSaida = processo.exitCode();
    // Only the first 1000 characters of the error output are appended after a line break, which
    // bounds the message's length.
    if (r.codigoSaida != 0) {
        r.erro = QStringLiteral("O programa ") + Path + QStringLiteral(" terminou com o código ")
                 + QString::number(r.codigoSaida) + QStringLiteral(".");
        if (!r.saidaErro.isEmpty())
            r.erro += CRLF + r.saidaErro.left(1000);
    }
    return r;
}

Backup::Backup()
    : m_executavel(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()),
      m_programa7z(QStringLiteral("7z")),
      m_abrePasta([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

QString Backup::PastaBackup()
{
    return localPath(QStringLiteral("C:\\Corvanetek\\Backup\\"));
}

QString Backup::NomeArquivo(const QString &executavel, const QDateTime &agora)
{
    return PastaBackup() + QStringLiteral("/Backup__") + executavel + QStringLiteral("__")
           + agora.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("__")
           + agora.toString(QStringLiteral("HH-mm")) + QStringLiteral(".zip");
}

// In 7-Zip's switches, "a" adds to the archive (creating it when missing), -tzip selects ZIP
// format, -y answers yes to every prompt, and -bso0/-bsp0 silence standard output and progress.
QString Backup::compacta(const QString &arquivo, const QString &pasta) const
{
    // "--" ends the switches: no path is ever taken for one.
    const QStringList argumentos{QStringLiteral("a"),    QStringLiteral("-tzip"), QStringLiteral("-y"),
                                 QStringLiteral("-bso0"), QStringLiteral("-bsp0"), QStringLiteral("--"),
                                 arquivo,                 pasta};
    // Only the error text is kept; an empty one means the run ended with exit code 0.
    return WinExecAndWait(m_programa7z, argumentos, true, m_limiteMs).erro;
}

bool Backup::executa()
{
    const QString titulo = QString::fromUtf8(Titulo);
    // Every failure path goes through falha: one error dialog with the reason under a fixed
    // prefix, and false as the answer.
    auto falha = [&titulo](const QString &motivo) {
        ui::KDialog(QStringLiteral("Erro ao realizar backup: ") + CRLF + motivo, titulo, 1);
        return false;
    };
    try {
        // Date and time taken once: both folders go into the same archive.
        const QString arquivo = NomeArquivo(m_executavel, core::agora());
        const QString pasta = PastaBackup();
        if (!QDir().mkpath(pasta))
            return falha(QStringLiteral("Não foi possível criar a pasta de backup ")
                         + QDir::toNativeSeparators(pasta) + QStringLiteral("."));
        // A folder that does not exist yet (no note issued on this terminal) is left out: what
        // exists is archived. With neither folder there is nothing to back up.
        QStringList origens;
        for (const QString &origem : {QStringLiteral("BD"), QStringLiteral("NFCE")}) {
            const QString caminho = PastaAplicativo() + QLatin1Char('/') + origem;
            if (QFileInfo(caminho).isDir())
                origens << caminho;
        }
        if (origens.isEmpty())
            return falha(QStringLiteral("Nenhuma das pastas BD e NFCE existe em ")
                         + QDir::toNativeSeparators(PastaAplicativo()) + QStringLiteral("."));
        // Each existing folder is a separate 7-Zip run on the same archive. The first failure
        // stops the loop, and whatever earlier runs added stays in the archive.
        for (const QString &origem : std::as_const(origens)) {
            const QString erro = compacta(arquivo, origem);
            if (!erro.isEmpty())
                return falha(erro);
        }
        ui::KDialog(QStringLiteral("Backup realizado em: ") + CRLF + QDir::toNativeSeparators(arquivo), titulo,
                2);
        // Failing to open the folder is only logged; the archive has been written, so the answer
        // stays true.
        if (ui::KDialog(QStringLiteral("Deseja abrir a pasta de backup?"), titulo, 0)) {
            if (!m_abrePasta(QUrl::fromLocalFile(pasta))) {
                LogSemFalha(QStringLiteral("Não foi possível abrir a pasta de backup ") + pasta);
            }
        }
        return true;
    } catch (const std::exception &e) {
        return falha(QString::fromLocal8Bit(e.what()));
    }
}

void registrarBackup()
{
    // Each trigger of the action builds a fresh Backup with the constructor's defaults and ignores
    // its answer.
    ui::Janelas::registrarAcao(QStringLiteral("Backup"), [](QWidget *) { Backup().executa(); });
}

} // namespace corvane::app
