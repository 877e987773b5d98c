/*
 * Finds processes by the executable they run: it scans /proc and compares each process's exe link
 * with the resolved target path. Both public calls share that scan, and EncerrarProcesso sends
 * SIGKILL to each process it finds.
 */
#include "platform/core/processos.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace corvane {

namespace {

// The path /proc/<pid>/exe shows for an executable: links resolved.
QString caminhoExecutavel(const QString &caminho)
{
    const QFileInfo info(caminho);
    const QString canonico = info.canonicalFilePath();
    // A path that does not exist has no canonical form, so its absolute path is compared instead.
    return canonico.isEmpty() ? info.absoluteFilePath() : canonico;
}

// The processes (never this one) whose /proc/<pid>/exe is the executable at `caminho`.
QList<pid_t> processosDoExecutavel(const QString &caminho)
{
    const QString alvo = caminhoExecutavel(caminho);
    QList<pid_t> encontrados;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &texto : pids) {
        bool numero = false;
        const qint64 pid = texto.toLongLong(&numero);
        // Skips entries of /proc that are not process numbers, and this process itself.
        if (!numero || pid <= 0 || pid == qint64(::getpid()))
            continue;
        // A link that cannot be read, as for another user's process, gives an empty text and is
        // skipped.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(texto)).symLinkTarget();
        if (!exe.isEmpty() && exe.compare(alvo, Qt::CaseInsensitive) == 0)
            encontrados << pid_t(pid);
    }
    return encontrados;
}

} // namespace

bool ProcessoEmExecucao(const QString &caminho)
{
    return !processosDoExecutavel(caminho).isEmpty();
}

bool EncerrarProcesso(const QString &caminho)
{
    bool resultado = false;
    for (const pid_t pid : processosDoExecutavel(caminho))
        resultado = ::kill(pid, SIGKILL) == 0;
    return resultado;
}

} // namespace corvane
