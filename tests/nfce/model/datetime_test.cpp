/*
 * Checks the date-time helpers: system and per-state UTC offsets, summer-time limits, offset text
 * checks in the time-zone settings, and plain date-time text. Two scope guards keep global state
 * intact. ZoneScope swaps the TZ environment variable and reloads it with tzset. GlobalConfScope
 * snapshots the global time-zone settings with Assign and restores them when it is destroyed.
 * Tests that change the detection mode open a GlobalConfScope first, so later tests see the
 * settings they started with, and the expected system offset comes from running the date command
 * under the same zone.
 */
#include "nfce/model/datetime.h"
#include "nfce/model/exceptions.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <ctime>

using namespace corvane::nfce;

namespace {

// Runs the test with TZ set to a zone and puts the previous value back afterwards.
class ZoneScope
{
public:
    // Records both the old value and whether TZ existed at all, because an unset TZ and an empty
    // one are different states; the destructor uses m_had to choose between restoring the value
    // and unsetting it.
    explicit ZoneScope(const QByteArray &zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        // tzset follows every change so the C library rereads TZ; without it, localtime-based code
        // in this process would keep using the previous zone.
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};

// Asks the date command for a zone's current offset in +hh:mm form, with TZ set only in the
// child's environment, so this process's zone is untouched. If date does not finish within 120000
// ms (two minutes), the empty string is returned and the caller's assertion fails.
QString dateOffset(const QString &zone)
{
    QProcess date;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), zone);
    date.setProcessEnvironment(env);
    date.start(QStringLiteral("date"), {QStringLiteral("+%:z")});
    if (!date.waitForFinished(120000))
        return QString();
    return QString::fromLatin1(date.readAllStandardOutput()).trimmed();
}

// Leaves the global settings as it found them.
class GlobalConfScope
{
public:
    // Assign copies the current global settings into a private object; the destructor copies them
    // back the same way, so any mode or text set in between is undone.
    GlobalConfScope() { m_saved.Assign(TimeZoneConfGlobal()); }
    ~GlobalConfScope() { TimeZoneConfGlobal().Assign(m_saved); }

private:
    TTimeZoneConf m_saved;
};

// Builds a local date-time at noon by default, so most cases only spell out the date.
QDateTime at(int y, int m, int d, int hh = 12, int nn = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, nn, ss));
}

TEST(DateTime, SystemOffsetFollowsTheProcessZoneLikeDate)
{
    // Each zone is compared with what date reports for it, so the result must follow the process
    // zone alone, including a half-hour offset such as Asia/Kolkata.
    for (const char *zone : {"America/Sao_Paulo", "America/Manaus", "America/Noronha", "UTC", "America/Rio_Branco",
                             "Asia/Kolkata"}) {
        const QString expected = dateOffset(QString::fromLatin1(zone));
        ASSERT_FALSE(expected.isEmpty()) << zone;
        ZoneScope scope(zone);
        EXPECT_EQ(ObterFusoHorarioSistema(), expected) << zone;
        GlobalConfScope conf;
        // With tzSistema detection the state and the date are not used: ObterFusoHorario for SP
        // gives the same text as the system offset.
        TimeZoneConfGlobal().setModoDeteccao(tzSistema);
        EXPECT_EQ(ObterFusoHorario(QStringLiteral("SP"), at(2018, 1, 10)), expected) << zone;
    }
    // Back in UTC, a zero offset must be written with a plus sign, +00:00.
    ZoneScope utc("UTC");
    EXPECT_EQ(ObterFusoHorarioSistema(), QStringLiteral("+00:00"));
}

TEST(DateTime, TextWithoutOffsetAndZeroPadding)
{
    // Milliseconds are dropped, not rounded: 14:05:09.999 gives :09. An invalid QDateTime is
    // written as 1899-12-30T00:00:00.
    EXPECT_EQ(DateTimeTodh(QDateTime(QDate(2020, 9, 30), QTime(14, 5, 9, 999))), QStringLiteral("2020-09-30T14:05:09"));
    EXPECT_EQ(DateTimeTodh(QDateTime()), QStringLiteral("1899-12-30T00:00:00"));
    // IntToStrZero pads to the width and, when the text is longer, keeps only the last width
    // characters: 12345 with width 3 gives 345. The sign counts as a character, so -5 becomes 0-5.
    EXPECT_EQ(IntToStrZero(7, 2), QStringLiteral("07"));
    EXPECT_EQ(IntToStrZero(12345, 3), QStringLiteral("345"));
    EXPECT_EQ(IntToStrZero(-5, 3), QStringLiteral("0-5"));
}

TEST(DateTime, StateTableWithSummerTime)
{
    GlobalConfScope conf;
    // tzPCN takes the offset from a per-state table plus summer time. SP in January 2018 is -02:00
    // (summer) but -03:00 in January 2020. MT moves from -03:00 to -04:00 in July, and AM and AC
    // sit one and two hours behind. The texts 91 and 90 and the empty string get the SP summer
    // value. Lower-case sp, XX and BA get -03:00 all year, so state matching is case-sensitive.
    TimeZoneConfGlobal().setModoDeteccao(tzPCN);
    struct Case { const char *uf; QDateTime when; const char *offset; };
    const Case cases[] = {
        {"SP", at(2018, 1, 10), "-02:00"}, {"SP", at(2020, 1, 10), "-03:00"},
        {"MT", at(2018, 1, 10), "-03:00"}, {"MT", at(2018, 7, 10), "-04:00"},
        {"AM", at(2018, 1, 10), "-04:00"}, {"AC", at(2018, 1, 10), "-05:00"},
        {"91", at(2018, 1, 10), "-02:00"}, {"90", at(2018, 1, 10), "-02:00"}, {"", at(2018, 1, 10), "-02:00"},
        {"sp", at(2018, 1, 10), "-03:00"}, {"sp", at(2018, 7, 10), "-03:00"}, {"XX", at(2018, 1, 10), "-03:00"},
        {"BA", at(2018, 1, 10), "-03:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ObterFusoHorario(QString::fromLatin1(c.uf), c.when), QString::fromLatin1(c.offset)) << c.uf;
}

TEST(DateTime, SummerTimeLimits)
{
    const QString sp = QStringLiteral("SP");
    // The start day counts from midnight: 2018-11-04 00:00 is inside and a minute earlier is
    // outside. The end day 2019-02-17 counts only at exactly 00:00:00; one second later is
    // outside.
    EXPECT_TRUE(EmHorarioDeVerao(sp, at(2018, 11, 4, 0, 0, 0)));
    EXPECT_FALSE(EmHorarioDeVerao(sp, at(2018, 11, 3, 23, 59, 0)));
    EXPECT_TRUE(EmHorarioDeVerao(sp, at(2019, 2, 17, 0, 0, 0)));
    EXPECT_FALSE(EmHorarioDeVerao(sp, at(2019, 2, 17, 0, 0, 1)));
    // BA gets no summer time, even in January.
    EXPECT_FALSE(EmHorarioDeVerao(QStringLiteral("BA"), at(2019, 1, 10)));
    // 2012: Carnival Sunday is the third Sunday of February (19th), so the end moves to the 26th.
    EXPECT_EQ(TercaDeCarnaval(2012), QDate(2012, 2, 21));
    EXPECT_EQ(FimHorarioDeVerao(2012), QDate(2012, 2, 26));
    // With the end moved to 2012-02-26, the 25th is still summer time and the 27th is not.
    EXPECT_TRUE(EmHorarioDeVerao(sp, at(2012, 2, 25)));
    EXPECT_FALSE(EmHorarioDeVerao(sp, at(2012, 2, 27)));
    // The start-date and Easter helpers are checked directly, for one year each.
    EXPECT_EQ(InicioHorarioDeVerao(2017), QDate(2017, 10, 15));
    EXPECT_EQ(DomingoDePascoa(2019), QDate(2019, 4, 21));
    // December 2019 and January 2026 are both outside summer time for SP.
    EXPECT_FALSE(EmHorarioDeVerao(sp, at(2019, 12, 1)));
    EXPECT_FALSE(EmHorarioDeVerao(sp, at(2026, 1, 10)));
}

TEST(DateTime, TimeZoneSettings)
{
    ZoneScope zone("America/Sao_Paulo");
    TTimeZoneConf conf;
    // A new settings object starts in tzSistema, and in that mode TimeZoneStr reads empty even
    // after a value is set.
    EXPECT_EQ(conf.ModoDeteccao(), tzSistema);
    conf.setTimeZoneStr(QStringLiteral("-03:00"));
    EXPECT_TRUE(conf.TimeZoneStr().isEmpty());

    conf.setModoDeteccao(tzManual);
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("-03:00")); // the system offset
    conf.setTimeZoneStr(QStringLiteral("+05:30"));
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("+05:30"));

    struct Bad { const char *text; const char *message; };
    // Each bad text fails one check, in this order: length 6, sign, colon as the fourth character,
    // hour in -11..+14 (a non-digit hour also fails here), minutes 0..59.
    const Bad bad[] = {
        {"-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"003:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
    };
    // A rejected text throws EFiscalDFeException with the listed message and leaves the stored
    // +05:30 in place, which is checked after every attempt.
    for (const Bad &b : bad) {
        try {
            conf.setTimeZoneStr(QString::fromLatin1(b.text));
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const EFiscalDFeException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(b.message)) << b.text;
        }
        EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("+05:30")) << "kept after " << b.text;
    }
    // +14:00 is the upper bound and is accepted. A blank text resets the value to the system
    // offset, -03:00 under this scope's zone.
    conf.setTimeZoneStr(QStringLiteral("+14:00"));
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("+14:00"));
    conf.setTimeZoneStr(QStringLiteral(" "));
    EXPECT_EQ(conf.TimeZoneStr(), QStringLiteral("-03:00"));

    {
        // A manual setting assigned to the global settings overrides the state table, so AM in
        // January gets +01:00.
        GlobalConfScope global;
        TTimeZoneConf manual;
        manual.setModoDeteccao(tzManual);
        manual.setTimeZoneStr(QStringLiteral("+01:00"));
        TimeZoneConfGlobal().Assign(manual);
        EXPECT_EQ(ObterFusoHorario(QStringLiteral("AM"), at(2018, 1, 1)), QStringLiteral("+01:00"));
    }

    // Switching to tzPCN hides the manual text again.
    conf.setModoDeteccao(tzPCN);
    EXPECT_TRUE(conf.TimeZoneStr().isEmpty());
}

} // namespace
