#include "core/relogio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace corvane::core;

namespace {

QDateTime momento(int minuto)
{
    return QDateTime(QDate(2025, 3, 4), QTime(9, minuto, 30, 250));
}

} // namespace

// A scoped clock puts back the one it found, nested or not, and the system's clock last.
TEST(RelogioPrograma, ScopedClockPutsBackTheOneBefore)
{
    const QDateTime antes = agora();
    {
        RelogioInstalado fora([] { return momento(10); });
        EXPECT_EQ(agora(), momento(10));
        EXPECT_EQ(hoje(), QDate(2025, 3, 4));
        EXPECT_EQ(agoraAoSegundo(), QDateTime(QDate(2025, 3, 4), QTime(9, 10, 30)));
        {
            RelogioInstalado dentro([] { return momento(20); });
            EXPECT_EQ(agora(), momento(20));
        }
        EXPECT_EQ(agora(), momento(10));
        {
            // An empty clock stands for the system's for its scope.
            RelogioInstalado sistema({});
            EXPECT_GE(agora(), antes);
        }
        EXPECT_EQ(agora(), momento(10));
    }
    EXPECT_GE(agora(), antes);
    EXPECT_LT(agora().date().year(), 2200);
}

// The web services' threads read the clock while the main thread installs another: a reader never
// calls a clock that was already taken away (each installed clock owns state that dies with it).
TEST(RelogioPrograma, ReadFromOtherThreadsWhileAnotherIsInstalled)
{
    std::atomic<bool> fim{false};
    std::atomic<int> erradas{0};
    std::vector<std::thread> leitores;
    for (int i = 0; i < 4; ++i) {
        leitores.emplace_back([&] {
            while (!fim.load()) {
                const QDateTime t = agora();
                if (t.date() != QDate(2025, 3, 4) && t.date().year() < 2020)
                    ++erradas;
            }
        });
    }
    for (int n = 0; n < 2000; ++n) {
        auto estado = std::make_shared<QDateTime>(momento(n % 60));
        RelogioInstalado r([estado] { return *estado; });
        instalaRelogio([estado] { return *estado; });
        instalaRelogio({});
    }
    fim = true;
    for (std::thread &t : leitores)
        t.join();
    EXPECT_EQ(erradas.load(), 0);
    EXPECT_GE(agora().date().year(), 2020);
}
