// Date-times of the layout-4.00 XML: local date and time followed by the UTC offset.
//
// A date-time here is a QDateTime in local time; an invalid (default-constructed) QDateTime is the
// "zero" date-time that means "not set". The offset written after a date-time comes from
// ObterFusoHorario, which follows the global TTimeZoneConf: the process's zone at the moment of
// the call (default), a fixed text, or the state table with the Brazilian summer-time rules.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace corvane::nfce {

enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

// Time-zone settings of the XML date-times. In tzManual the text is always a validated offset
// (or the system's); in the other modes it is empty.
class TTimeZoneConf
{
public:
    TTimeZoneConf() = default;

    TTimeZoneModoDeteccao ModoDeteccao() const { return m_modo; }
    // Switching to another mode than tzManual empties the text; switching to tzManual with an
    // empty text stores the computer's current offset.
    void setModoDeteccao(TTimeZoneModoDeteccao modo);

    QString TimeZoneStr() const { return m_timeZoneStr; }
    // Outside tzManual the text is discarded (stored empty). A blank text stores the computer's
    // offset. Otherwise the text must be "+hh:mm" or "-hh:mm" with hours -11 to +14 and minutes
    // 0 to 59; an invalid text throws EFiscalDFeException and keeps the previous value.
    void setTimeZoneStr(const QString &text);

    // Copies mode and text as they are, without the setters' rules.
    void Assign(const TTimeZoneConf &source);

private:
    TTimeZoneModoDeteccao m_modo = tzSistema;
    QString m_timeZoneStr;
};

// The one shared configuration consulted by ObterFusoHorario (tzSistema until someone assigns).
TTimeZoneConf &TimeZoneConfGlobal();

// `width` zeros put before the decimal text, then the last `width` characters kept
// (12345 width 3 is "345"; -5 width 3 is "0-5").
QString IntToStrZero(qint64 value, int width);

// "YYYY-MM-DDTHH:NN:SS" (19 characters, milliseconds dropped, no offset). The zero date-time gives
// "1899-12-30T00:00:00".
QString DateTimeTodh(const QDateTime &value);

// Offset text (such as "-03:00") for a date-time of a state, by the global settings.
QString ObterFusoHorario(const QString &uf, const QDateTime &value);
// The offset of the process's time zone in force at the moment of the call ("+00:00" for UTC).
QString ObterFusoHorarioSistema();
// True when the date-time falls in the Brazilian summer time of that state (2018-2019 the last).
bool EmHorarioDeVerao(const QString &uf, const QDateTime &value);

// Calendar helpers of the summer-time rules; "no date" is the zero date 30/12/1899.
QDate DomingoDePascoa(int year);
QDate TercaDeCarnaval(int year);
QDate PrimeiroDomingo(int year, int month);
QDate TerceiroDomingo(int year, int month);
QDate InicioHorarioDeVerao(int year);
QDate FimHorarioDeVerao(int year);

} // namespace corvane::nfce
