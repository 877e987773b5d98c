#include "core/relogio.h"

#include <ctime>

namespace corvane::core {

namespace {

Relogio &instalado()
{
    static Relogio relogio;
    return relogio;
}

} // namespace

QDateTime agora()
{
    const Relogio &r = instalado();
    return r ? r() : QDateTime::currentDateTime();
}

QDate hoje()
{
    return agora().date();
}

QDateTime agoraAoSegundo()
{
    if (const Relogio &r = instalado()) {
        const QDateTime t = r();
        return t.addMSecs(-t.time().msec());
    }
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    thread_local time_t segundo = -1;
    thread_local QDateTime carimbo;
    if (ts.tv_sec != segundo) {
        tm local{};
        if (!::localtime_r(&ts.tv_sec, &local))
            return QDateTime::currentDateTime();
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
    const std::time_t instante = std::time_t(agora().toSecsSinceEpoch());
    std::tm local{};
    if (!::localtime_r(&instante, &local))
        return 0;
    return int(local.tm_gmtoff);
}

void instalaRelogio(Relogio relogio)
{
    instalado() = std::move(relogio);
}

} // namespace corvane::core
