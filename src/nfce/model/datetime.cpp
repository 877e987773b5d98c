/*
 * Formats the XML date-times and works out the UTC offset written after them. TTimeZoneConf holds
 * a mode and an offset text. TimeZoneConfGlobal is the single instance that ObterFusoHorario reads
 * on every call, so a change to it affects every later offset. In tzPCN the offset comes from a
 * state table, shifted by one hour when EmHorarioDeVerao places the date inside a summer-time
 * window; that window is built from the Easter, Carnival and Sunday helpers. Throughout, an
 * invalid QDateTime is read as 30/12/1899 00:00.
 */
#include "nfce/model/datetime.h"
#include "core/relogio.h"

#include "nfce/model/exceptions.h"

#include <QStringList>


namespace corvane::nfce {

namespace {

// Stands for an unset date-time, and for "no date" in the summer-time helpers, whose windows then
// compare against midnight of this day.
const QDate kZeroDate(1899, 12, 30);

// Date-times compared as written on the wall clock (local fields), independent of any zone.
qint64 wallClockKey(const QDate &date, const QTime &time)
{
    // Milliseconds counted from the Julian day origin, so two keys compare in date order and then
    // time order; 01/01/2019 00:00:00.001 is exactly one more than 01/01/2019 00:00.
    return date.toJulianDay() * 86400000LL + time.msecsSinceStartOfDay();
}

QString formatOffset(int offsetMinutes)
{
    // The sign is taken before the absolute value so that -30 minutes gives "-00:30" and not
    // "+00:30".
    const QChar sign = offsetMinutes < 0 ? u'-' : u'+';
    const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    // -180 gives "-03:00" and 330 gives "+05:30".
    return sign + IntToStrZero(absolute / 60, 2) + u':' + IntToStrZero(absolute % 60, 2);
}

} // namespace

void TTimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao modo)
{
    // Setting the same mode again returns early, so a manual text already stored is not replaced
    // by the system offset.
    if (modo == m_modo)
        return;
    m_modo = modo;
    // Leaving tzManual drops the text so that it stays empty outside manual mode. Entering
    // tzManual fills an empty text with the offset in force now.
    if (m_modo != tzManual)
        m_timeZoneStr.clear();
    else if (m_timeZoneStr.isEmpty())
        m_timeZoneStr = ObterFusoHorarioSistema();
}

void TTimeZoneConf::setTimeZoneStr(const QString &text)
{
    // Equal text returns without validation; in tzManual the stored text has already passed the
    // checks below.
    if (text == m_timeZoneStr)
        return;
    if (m_modo != tzManual) {
        m_timeZoneStr.clear();
        return;
    }
    // A text of only blanks falls back to the system offset instead of throwing.
    if (text.trimmed().isEmpty()) {
        m_timeZoneStr = ObterFusoHorarioSistema();
        return;
    }
    // The checks run in order: length, sign, colon, hours, minutes. The first one that fails
    // throws before m_timeZoneStr changes.
    if (text.size() != 6)
        throw EFiscalDFeException(QStringLiteral("Tamanho de TimeZone deve ser 6. Ex: -03:00"));
    if (text[0] != u'+' && text[0] != u'-')
        throw EFiscalDFeException(QStringLiteral("Primeiro caractere deve ser \"+,-\". Ex: -03:00"));
    if (text[3] != u':')
        throw EFiscalDFeException(QStringLiteral("Quarto caractere deve ser \":\". Ex: -03:00"));
    auto twoDigits = [](QStringView digits, int *out) {
        // isDigit also accepts non-ASCII digits, so characters above 127 are refused to keep the
        // arithmetic on '0' correct.
        if (!digits[0].isDigit() || !digits[1].isDigit()
            || digits[0].unicode() > 127 || digits[1].unicode() > 127)
            return false;
        *out = (digits[0].unicode() - '0') * 10 + (digits[1].unicode() - '0');
        return true;
    };
    int hours = 0;
    // The hour gets its sign before the range test: "-12:00" gives -12 and is refused, while
    // "+14:00" passes. The minutes are never signed.
    if (!twoDigits(QStringView(text).mid(1, 2), &hours)
        || (text[0] == u'-' ? -hours : hours) < -11 || (text[0] == u'-' ? -hours : hours) > 14)
        throw EFiscalDFeException(QStringLiteral("Hora deve estar entre -11 a +14. Ex: -03:00"));
    int minutes = 0;
    if (!twoDigits(QStringView(text).mid(4, 2), &minutes) || minutes > 59)
        throw EFiscalDFeException(QStringLiteral("Minuto deve estar entre 0 a 59. Ex: -03:00"));
    m_timeZoneStr = text;
}

void TTimeZoneConf::Assign(const TTimeZoneConf &source)
{
    m_modo = source.m_modo;
    m_timeZoneStr = source.m_timeZoneStr;
}

TTimeZoneConf &TimeZoneConfGlobal()
{
    static TTimeZoneConf global;
    return global;
}

QString IntToStrZero(qint64 value, int width)
{
    if (width <= 0)
        return QString();
    const QString text = QString(width, u'0') + QString::number(value);
    return text.right(width);
}

QString DateTimeTodh(const QDateTime &value)
{
    // Each field goes through IntToStrZero, so a year above 9999 keeps only its last four digits.
    const QDate date = value.isValid() ? value.date() : kZeroDate;
    const QTime time = value.isValid() ? value.time() : QTime(0, 0);
    return IntToStrZero(date.year(), 4) + u'-' + IntToStrZero(date.month(), 2) + u'-'
           + IntToStrZero(date.day(), 2) + u'T' + IntToStrZero(time.hour(), 2) + u':'
           + IntToStrZero(time.minute(), 2) + u':' + IntToStrZero(time.second(), 2);
}

QString ObterFusoHorarioSistema()
{
    // The offset in force now (standard or daylight), asked of the system at every call: TZ may
    // have changed since the last one.
    return formatOffset(core::deslocamentoUTCAgora() / 60);
}

QDate DomingoDePascoa(int year)
{
    // Gauss's method with the constants 24 and 5. For 2019: a = (19*5+24)%30 = 29 and b =
    // (2*3+4*3+6*29+5)%7 = 197%7 = 1. Since a+b = 30 is not below 10, the result is April 30-9 =
    // 21.
    const int a = (19 * (year % 19) + 24) % 30;
    const int b = (2 * (year % 4) + 4 * (year % 7) + 6 * a + 5) % 7;
    if (a + b < 10)
        return QDate(year, 3, a + b + 22);
    return QDate(year, 4, a + b - 9);
}

QDate TercaDeCarnaval(int year)
{
    // Carnival Tuesday is 47 days before Easter Sunday.
    return DomingoDePascoa(year).addDays(-47);
}

QDate PrimeiroDomingo(int year, int month)
{
    // Days 1 to 7 of any month contain exactly one Sunday.
    for (int day = 1; day <= 7; ++day) {
        const QDate date(year, month, day);
        if (date.dayOfWeek() == Qt::Sunday)
            return date;
    }
    return kZeroDate; // unreachable for a valid month
}

QDate TerceiroDomingo(int year, int month)
{
    return PrimeiroDomingo(year, month).addDays(14);
}

QDate InicioHorarioDeVerao(int year)
{
    // The year is the one in which the season begins: third Sunday of October up to 2017, first
    // Sunday of November in 2018, no date afterwards.
    if (year <= 2017)
        return TerceiroDomingo(year, 10);
    if (year == 2018)
        return PrimeiroDomingo(year, 11);
    return kZeroDate;
}

QDate FimHorarioDeVerao(int year)
{
    if (year >= 2020)
        return kZeroDate;
    const QDate end = TerceiroDomingo(year, 2);
    // When the third Sunday of February is the Sunday before Carnival Tuesday, the end moves a
    // week later. In 2012, Easter falls on April 8 and Carnival on February 21. The third Sunday
    // is February 19, so the end becomes February 26.
    if (TercaDeCarnaval(year).addDays(-2) == end)
        return end.addDays(7);
    return end;
}

bool EmHorarioDeVerao(const QString &uf, const QDateTime &value)
{
    static const QStringList states = {QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("GO"),
                                       QStringLiteral("MG"), QStringLiteral("ES"), QStringLiteral("RJ"),
                                       QStringLiteral("SP"), QStringLiteral("PR"), QStringLiteral("SC"),
                                       QStringLiteral("RS"), QStringLiteral("DF")};
    const QDate date = value.isValid() ? value.date() : kZeroDate;
    const QTime time = value.isValid() ? value.time() : QTime(0, 0);
    // Dates before October belong to the season that began the year before. For 15/02/2018 the
    // year is 2017, so the window runs from InicioHorarioDeVerao(2017) to FimHorarioDeVerao(2018).
    const int year = date.month() < 10 ? date.year() - 1 : date.year();
    const qint64 key = wallClockKey(date, time);
    // Both bounds are midnight, so any time after 00:00 on the end Sunday falls outside. For
    // seasons beginning in 2019 or later the end is the zero date and no real date passes.
    return key >= wallClockKey(InicioHorarioDeVerao(year), QTime(0, 0))
           && key <= wallClockKey(FimHorarioDeVerao(year + 1), QTime(0, 0)) && states.contains(uf);
}

QString ObterFusoHorario(const QString &uf, const QDateTime &value)
{
    const TTimeZoneConf &conf = TimeZoneConfGlobal();
    // Only tzPCN falls through to the state table; the other two modes return at once.
    switch (conf.ModoDeteccao()) {
    case tzSistema:
        return ObterFusoHorarioSistema();
    case tzManual:
        return conf.TimeZoneStr();
    case tzPCN:
        break;
    }
    QString state = uf;
    // The codes 90 and 91, and an empty state, are all handled as DF.
    if (state == u"90" || state == u"91" || state.isEmpty())
        state = QStringLiteral("DF");
    const bool summer = EmHorarioDeVerao(state, value);
    static const QStringList west = {QStringLiteral("AM"), QStringLiteral("RR"), QStringLiteral("RO"),
                                     QStringLiteral("MT"), QStringLiteral("MS")};
    static const QStringList east = QStringLiteral("AP PA MA PI TO GO CE RN PB PE AL SE BA MG ES RJ SP "
                                                   "PR SC RS DF").split(u' ');
    // MT and MS appear only in the west list. Summer time moves either list one hour toward UTC.
    // AC is fixed at -05:00, and any other text gets -03:00.
    if (west.contains(state))
        return summer ? QStringLiteral("-03:00") : QStringLiteral("-04:00");
    if (east.contains(state))
        return summer ? QStringLiteral("-02:00") : QStringLiteral("-03:00");
    if (state == u"AC")
        return QStringLiteral("-05:00");
    return QStringLiteral("-03:00");
}

} // namespace corvane::nfce
