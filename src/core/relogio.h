// The program's clock: the date and time every part of the till reads as now. The running
// program reads the system's clock; a test installs its own for the whole program at once,
// instead of handing a clock to each object. Nothing else in the source tree reads the system's
// time (the build refuses it); measuring elapsed time (QElapsedTimer, steady_clock) is not
// reading the time and stays where it is used.
#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>
#include <memory>

namespace corvane::core {

using Relogio = std::function<QDateTime()>;

// Now, by the installed clock.
QDateTime agora();
// Today's date, by the installed clock.
QDate hoje();
// Now to the whole second, in local time with its offset from UTC: the stamp of lines written
// many times a second (the logs). With the system's clock the zone is read by the C library once
// a second instead of at every call; an installed clock is taken as it answers, to the second.
QDateTime agoraAoSegundo();

// The system's clock in seconds since the epoch, whatever clock is installed: only to compare with
// times the system itself stamps (a file's modification time). The till's date and time is agora().
qint64 segundosDoSistema();

// The system zone's offset from UTC, in seconds, in force at agora() (standard or summer time).
// The C library is asked at every call, so a zone changed while the program runs (TZ) is seen.
int deslocamentoUTCAgora();

// Installs `relogio` for the run; an empty one puts the system's clock back. The installed clock
// is read from any thread (the web services' workers stamp their files with it): it is swapped
// under a lock and called outside it, so it must itself be safe to call from several threads.
void instalaRelogio(Relogio relogio);

// Installs `relogio` for as long as it lives and then puts back the clock that was installed
// before: a test's clock for its own scope.
class RelogioInstalado
{
public:
    explicit RelogioInstalado(Relogio relogio);
    ~RelogioInstalado();
    RelogioInstalado(const RelogioInstalado &) = delete;
    RelogioInstalado &operator=(const RelogioInstalado &) = delete;

private:
    std::shared_ptr<const Relogio> m_anterior;
};

} // namespace corvane::core
