/*
 * Keeps one optional installed clock in a function-local shared pointer guarded by a
 * function-local mutex. agora, hoje, agoraAoSegundo and deslocamentoUTCAgora read it through
 * instalado and fall back to the system clock when none is set. instalaRelogio and
 * RelogioInstalado replace it through troca; RelogioInstalado puts the clock it replaced back when
 * it is destroyed.
 */
#include "core/relogio.h"

#include <ctime>
#include <mutex>

namespace corvane::core {

namespace {

// The installed clock, or null for the system's. Readers take a reference under the lock and call
// it outside, so a clock installed while another thread reads the old one does not pull it away.
std::mutex &trava()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<const Relogio> &guardado()
{
    static std::shared_ptr<const Relogio> relogio;
    return relogio;
}

std::shared_ptr<const Relogio> instalado()
{
    const std::lock_guard<std::mutex> l(trava());
    return guardado();
}

std::shared_ptr<const Relogio> troca(std::shared_ptr<const Relogio> novo)
{
    const std::lock_guard<std::mutex> l(trava());
    std::swap(guardado(), novo);
    // After the swap, `novo` holds the clock that was installed before, which is what the caller
    // gets back.
    return novo;
}

} // namespace

QDateTime agora()
{
    const std::shared_ptr<const Relogio> r = instalado();
    return r ? (*r)() : QDateTime::currentDateTime();
}

QDate hoje()
{
    return agora().date();
}

QDateTime agoraAoSegundo()
{
    if (const std::shared_ptr<const Relogio> r = instalado()) {
        const QDateTime t = (*r)();
        // Drops the milliseconds, so 10:15:30.742 becomes 10:15:30.000.
        return t.addMSecs(-t.time().msec());
    }
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // Each thread keeps its own cached stamp, so no lock is needed. The local time is rebuilt only
    // when the second changes.
    thread_local time_t segundo = -1;
    thread_local QDateTime carimbo;
    if (ts.tv_sec != segundo) {
        tm local{};
        if (!::localtime_r(&ts.tv_sec, &local))
            return QDateTime::currentDateTime();
        // The offset comes from tm_gmtoff, so the stamp carries the zone offset in force at that
        // second.
        carimbo = QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                            QTime(local.tm_hour, local.tm_min, local.tm_sec), Qt::OffsetFromUTC,
                            int(local.tm_gmtoff));
        segundo = ts.tv_sec;
    }
    return carimbo;
}

qint64 segundosDoSistema()
{
    return qint64(std::time(nullptr));
}

int deslocamentoUTCAgora()
{
    ::tzset();
    // The instant is agora()'s, so an installed clock decides which offset (standard or summer) is
    // reported.
    const std::time_t instante = std::time_t(agora().toSecsSinceEpoch());
    std::tm local{};
    if (!::localtime_r(&instante, &local))
        return 0;
    return int(local.tm_gmtoff);
}

void instalaRelogio(Relogio relogio)
{
    troca(relogio ? std::make_shared<const Relogio>(std::move(relogio)) : nullptr);
}

// The replaced clock is kept in m_anterior and restored by the destructor, so nested scopes unwind
// in reverse order.
RelogioInstalado::RelogioInstalado(Relogio relogio)
    : m_anterior(troca(relogio ? std::make_shared<const Relogio>(std::move(relogio)) : nullptr))
{
}

RelogioInstalado::~RelogioInstalado()
{
    troca(std::move(m_anterior));
}

} // namespace corvane::core
