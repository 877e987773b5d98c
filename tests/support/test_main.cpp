// Entry point of every test program: the application object exists for the whole run
// (widgets, timers and the SQL drivers need it), on the offscreen platform, in the shops' time
// zone the tests' dates are written in (as CTest sets it) when the caller set none.
#include <QApplication>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
