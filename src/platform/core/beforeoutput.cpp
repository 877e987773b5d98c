#include "platform/core/beforeoutput.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace corvane {

namespace {

struct Registry
{
    QMutex mutex;
    QList<std::function<void()>> flushes;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerBeforeOutput(std::function<void()> flush)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.flushes.append(std::move(flush));
}

void beforeOutput() noexcept
{
    Registry &r = registry();
    QList<std::function<void()>> flushes;
    {
        QMutexLocker locker(&r.mutex);
        flushes = r.flushes;
    }
    for (const auto &flush : flushes) {
        try {
            flush();
        } catch (...) {
            // A log that cannot be written never stops a print or a sale.
        }
    }
}

} // namespace corvane
