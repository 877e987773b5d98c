/*
 * Appends each line to logUpdate.txt in the program folder under one mutex, reusing one LogFile
 * per path for the life of the process, and swallows any exception so writing the log never
 * throws.
 */
#include "app/updater/logupdate.h"

#include "platform/core/log.h"
#include "platform/core/paths.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace corvane::app {

void GravaLogUpdate(const QString &texto) noexcept
{
    static QMutex trava;
    static QHash<QString, std::shared_ptr<LogFile>> logs;
    try {
        const QMutexLocker bloqueio(&trava);
        const QString arquivo = programPath(QStringLiteral("logUpdate.txt"));
        auto &log = logs[arquivo];
        if (!log)
            log = std::make_shared<LogFile>(arquivo, LimiteLogPDV);
        log->append(texto);
    } catch (...) {
    }
}

} // namespace corvane::app
