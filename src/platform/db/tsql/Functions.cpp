// The collation and SQL functions the translated text relies on, with
// SQL Server's semantics where SQLite's built-ins differ.

#include "platform/db/tsql/Translator.h"

#include "platform/db/Decimals.h"
#include "platform/db/ServerMessages.h"
#include "platform/db/Value.h"
#include "platform/db/tsql/CatalogViews.h"
#include "platform/db/tsql/LikePattern.h"
#ifndef KORVEX_SQLITE_EXTENSION
#include "platform/db/tsql/TrigramSearch.h"
#endif

#include <QUuid>
#ifdef KORVEX_SQLITE_EXTENSION
// Built into the loadable extension: calls go through the loading program's SQLite.
#include <sqlite3ext.h>
// Declares the pointer to SQLite's table of routines that sqlite3ext.h sends each sqlite3_ call
// through. The pointer is defined and set elsewhere in the extension, which has to happen before
// the functions below are called.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <limits>

namespace db::tsql {

namespace {

// Results longer than SQL Server's non-max text would be cut there as well;
// the bound also keeps replicate(), space() and replace() from exhausting
// memory (src/platform/db/pg/Functions.sql bounds them alike).
constexpr int kMaxText = 8000;

// What fnGetDate and fnCol reach through sqlite3_user_data(). An empty clock means the system's
// time, and a null catalogue sends fnCol to the declared types. The catalogue is borrowed:
// deleting a Context leaves it alone, so it has to live as long as the connection calls these
// functions.
struct Context {
    std::function<QDateTime()> clock;
    const Catalog* catalog = nullptr;
};

QString text(sqlite3_value* v)
{
    // The text is fetched before its length is asked for: sqlite3_value_text() may convert the
    // value, and sqlite3_value_bytes() then counts the bytes of the converted text. SQL NULL gives
    // a null QString, which reads as empty, so callers that must tell the two apart test isNull()
    // first.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is gone when this
    // returns. A null QString comes out as empty text and not as SQL NULL; fnSubstring relies on
    // that for its empty result.
    sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

// Sets the call's result to an error, which fails the statement. It does not leave the calling
// function, so each caller has to return right after it, or a later sqlite3_result_ call would
// take the error's place.
void error(sqlite3_context* ctx, const QString& message)
{
    const QByteArray u = message.toUtf8();
    sqlite3_result_error(ctx, u.constData(), static_cast<int>(u.size()));
}

// Reads exactly n digits and gives -1 when one of the characters is something else, a sign or a
// blank included. Callers can therefore read several fields first and test them for being negative
// afterwards.
int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The canonical forms "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss[.zzz]" without
// the general parser: they are what the database holds.
bool parseCanonical(const char* p, int n, QDateTime* out)
{
    // The length alone tells the three forms apart: 10 is a date, 19 has a time to the second, 23
    // has milliseconds too. Testing it first also keeps the fixed positions read below within the
    // text.
    if (n != 10 && n != 19 && n != 23)
        return false;
    if (p[4] != '-' || p[7] != '-')
        return false;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return false;
    // digits() lets a month of 13 or a 30th of February through; QDate and QTime are what refuse
    // them.
    const QDate date(y, mo, d);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (n > 10) {
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':')
            return false;
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), s = digits(p + 17, 2);
        int ms = 0;
        if (n == 23) {
            if (p[19] != '.')
                return false;
            ms = digits(p + 20, 3);
        }
        if (h < 0 || mi < 0 || s < 0 || ms < 0)
            return false;
        time = QTime(h, mi, s, ms);
        if (!time.isValid())
            return false;
    }
    *out = QDateTime(date, time, Qt::UTC);
    return true;
}

// A canonical date-time text read into its fields without QDateTime: list
// queries compare and format one or more dates on every row. False for any
// other value, which then takes the general road below.
struct CivilTime {
    // Plain numbers as read from the text. readCanonical() fills a local one and copies it out
    // when each field has passed, so a caller's struct is not left half filled.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

int daysInMonth(int year, int month)
{
    // The month indexes the table directly and has to be 1 to 12. readCanonical() tests the month
    // before it calls this, in the same chain of conditions, so the order of those tests matters.
    // By the rule below 2000 is a leap year and 1900 is not.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// datetime runs from 1753-01-01 to 9999-12-31 23:59:59.997.
constexpr int kFirstDatetimeYear = 1753;

// The quick way in for fnDateDiff and fnConvert. A false here is no error: it means that the
// general road through toDateTime() has to decide, and that road also reports what is wrong with a
// value. Whatever is accepted here must therefore give the same result there.
bool readCanonical(sqlite3_value* v, CivilTime* out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if ((n != 10 && n != 19 && n != 23) || p[4] != '-' || p[7] != '-')
        return false;
    CivilTime t;
    t.year = digits(p, 4);
    t.month = digits(p + 5, 2);
    t.day = digits(p + 8, 2);
    // digits() gives -1 for a field that is no number, and the lower bounds catch that along with
    // a zero month or day. The day is tested last because daysInMonth() needs a valid month.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month))
        return false;
    if (n > 10) {
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':')
            return false;
        t.hour = digits(p + 11, 2);
        t.minute = digits(p + 14, 2);
        t.second = digits(p + 17, 2);
        if (n == 23) {
            if (p[19] != '.')
                return false;
            t.msec = digits(p + 20, 3);
        }
        // The hour, minute and second are bounded on both sides. The milliseconds need the lower
        // bound alone, as three digits cannot exceed 999.
        if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 || t.msec < 0)
            return false;
        // milliseconds datetime does not keep are rounded on the general road
        if (t.msec % 10 != 0 && t.msec % 10 != 3 && t.msec % 10 != 7)
            return false;
    }
    // Earlier years are left to the general road, where dateArg() finds them outside datetime's
    // range and reports it.
    if (t.year < kFirstDatetimeYear)
        return false;
    *out = t;
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day)
{
    // The year is counted from March, so that a leap day is the last day of its year and does not
    // shift the months after it. January and February belong to the year before.
    const int y = year - (month <= 2 ? 1 : 0);
    // An era is 400 years, after which the calendar repeats; it has 146097 days. The division is
    // made to round down for negative years as well, so that yoe stays within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The day within the year that starts on 1 March, counted from 0. The factor 153/5 spreads the
    // 31 and 30 day months: January is month 10 here, and (153 * 10 + 2) / 5 gives 306 days before
    // it.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the year is 1969,
    // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// datediff of two canonical texts for the parts that need no calendar
// beyond the date; false leaves the call to the general road.
bool dateDiffOfCanonical(const char* part, sqlite3_value* from, sqlite3_value* to, qint64* result)
{
    // Covers the parts from year down to second except the weeks. For week, iso_week, the parts
    // below a second and unknown names this gives false with *result untouched, and fnDateDiff
    // works them out or refuses them.
    CivilTime a, b;
    if (!part || !readCanonical(from, &a) || !readCanonical(to, &b))
        return false;
    // What is counted is the boundaries crossed, not the time gone by: from 2023-12-31 to
    // 2024-01-01 is one year, one quarter, one month and one day. The smaller parts build on this
    // day count, each dropping what is finer than itself, so 10:59 to 11:00 is one hour.
    const qint64 dayDiff = daysFromCivil(b.year, b.month, b.day) - daysFromCivil(a.year, a.month, a.day);
    if (!std::strcmp(part, "day") || !std::strcmp(part, "dayofyear") || !std::strcmp(part, "weekday"))
        *result = dayDiff;
    else if (!std::strcmp(part, "year"))
        *result = b.year - a.year;
    else if (!std::strcmp(part, "month"))
        *result = (b.year * 12 + b.month) - (a.year * 12 + a.month);
    else if (!std::strcmp(part, "quarter"))
        *result = (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
    else if (!std::strcmp(part, "hour"))
        *result = dayDiff * 24 + b.hour - a.hour;
    else if (!std::strcmp(part, "minute"))
        *result = dayDiff * 1440 + (b.hour * 60 + b.minute) - (a.hour * 60 + a.minute);
    else if (!std::strcmp(part, "second"))
        *result = dayDiff * 86400 + (b.hour * 3600 + b.minute * 60 + b.second) - (a.hour * 3600 + a.minute * 60 + a.second);
    else
        return false;
    return true;
}

// Styles 20/120, 21/25/121 and 23 of a canonical text, written directly;
// the length of the text written (out holds 24 characters), 0 for other styles.
int formatCanonical(const CivilTime& t, int style, char* out)
{
    // The styles fall into three lengths: 23 writes the date in 10 characters, 20 and 120 add the
    // time for 19, and 21, 25 and 121 add milliseconds for 23. A style missing here gives 0, and
    // the caller then formats through formatDate().
    const bool time = style == 20 || style == 120 || style == 21 || style == 25 || style == 121;
    const bool millis = style == 21 || style == 25 || style == 121;
    if (!time && style != 23)
        return 0;
    // Writes a number with leading zeros, from its last digit back to its first, and moves out
    // past it: put(5, 2) writes "05". Digits beyond the width would be lost, so the fields must
    // have been range checked, as readCanonical() does.
    auto put = [&out](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[i] = static_cast<char>('0' + value % 10);
        out += width;
    };
    char* const start = out;
    put(t.year, 4);
    *out++ = '-';
    put(t.month, 2);
    *out++ = '-';
    put(t.day, 2);
    if (time) {
        *out++ = ' ';
        put(t.hour, 2);
        *out++ = ':';
        put(t.minute, 2);
        *out++ = ':';
        put(t.second, 2);
        if (millis) {
            *out++ = '.';
            put(t.msec, 3);
        }
    }
    // No terminating zero is written; callers have to use this length.
    return static_cast<int>(out - start);
}

// A time of day as the server reads one: "13:01", "13:01:59", "13:01:59.5",
// "13:01:59:500" (milliseconds after a colon), "1:01 PM", "1PM".
bool parseTimeOfDay(QStringView s, QTime* out)
{
    s = s.trimmed();
    int meridiem = 0;   // 1 AM, 2 PM
    if (s.size() >= 2 && (s.endsWith(QLatin1String("AM"), Qt::CaseInsensitive) || s.endsWith(QLatin1String("PM"), Qt::CaseInsensitive))) {
        // The last letter is M in either case, so the one before it tells AM from PM.
        meridiem = s.at(s.size() - 2).toUpper() == QLatin1Char('A') ? 1 : 2;
        s = s.chopped(2).trimmed();
    }
    int i = 0;
    // Reads up to maxDigits digits from position i, leaves i behind them and returns how many
    // there were. A return of 0 means that a number is missing. Further digits stay unread and
    // make the parse fail later, as i then stands at something unexpected.
    auto number = [&](int maxDigits, int* value) {
        int n = 0;
        *value = 0;
        while (i < s.size() && n < maxDigits && s.at(i).isDigit()) {
            *value = *value * 10 + s.at(i).digitValue();
            ++i;
            ++n;
        }
        return n;
    };
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (number(2, &hour) == 0)
        return false;
    bool minutes = false;
    if (i < s.size() && s.at(i) == QLatin1Char(':')) {
        ++i;
        if (number(2, &minute) == 0)
            return false;
        minutes = true;
        if (i < s.size() && s.at(i) == QLatin1Char(':')) {
            ++i;
            if (number(2, &second) == 0)
                return false;
            if (i < s.size() && (s.at(i) == QLatin1Char('.') || s.at(i) == QLatin1Char(':'))) {
                // A dot starts a fraction of a second and a colon a count of milliseconds:
                // "13:01:59.5" has 500 ms, "13:01:59:5" has 5 ms. The number of digits read scales
                // the fraction, so ".05" is 50 ms.
                const bool fraction = s.at(i) == QLatin1Char('.');
                ++i;
                const int n = number(3, &msec);
                if (n == 0)
                    return false;
                if (fraction)
                    msec *= n == 1 ? 100 : n == 2 ? 10 : 1;
            }
        }
    }
    // The whole text must have been used. A number by itself, such as "13", is no time: it needs
    // minutes or an AM or PM beside it.
    if (i != s.size() || (!minutes && !meridiem))
        return false;
    if (meridiem) {
        if (hour > 12)
            return false;
        // 12 counts as 0 before the half day is added, so 12 AM is hour 0, 12 PM is hour 12 and 1
        // PM is hour 13.
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    *out = QTime(hour, minute, second, msec);
    return true;
}

// Date-time text beyond the canonical forms: the forms users write, a time
// alone (on 1900-01-01), or a date followed by a time as above.
QDateTime parseDateTimeText(const QString& s)
{
    // The date and time are taken as they read and put into a UTC value unchanged, whatever time
    // specification the parser gave them. Both callers trim the text first, which the search for
    // the first blank below counts on.
    const QDateTime dt = parseDateTime(s);
    if (dt.isValid())
        return QDateTime(dt.date(), dt.time(), Qt::UTC);
    QTime time;
    if (parseTimeOfDay(s, &time))
        return QDateTime(QDate(1900, 1, 1), time, Qt::UTC);
    // Splits at the first blank, so that "1:01 PM" with its own blank stays whole in the second
    // half. The first half has to be a date without a time of day; otherwise the text would give
    // two times.
    const int space = s.indexOf(QLatin1Char(' '));
    if (space > 0 && parseTimeOfDay(QStringView(s).mid(space + 1), &time)) {
        const QDateTime day = parseDateTime(s.left(space));
        if (day.isValid() && day.time() == QTime(0, 0))
            return QDateTime(day.date(), time, Qt::UTC);
    }
    return {};
}

// A value as a date-time, rounded as datetime keeps it: canonical text and
// the forms users write; numbers count days from 1900-01-01 as on SQL Server;
// '' is 1900-01-01. Wall-clock times, kept in UTC so that no daylight-saving
// shift applies. The range is not checked here (see dateArg).
bool toDateTime(sqlite3_value* v, QDateTime* out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        // Three million days reach past the year 9999, so no date of datetime's range is lost, and
        // the conversion to a whole number of days below stays within its type. On this way out
        // *out is not set, and dateArg() reports an overflow because the value is a number.
        if (!std::isfinite(d) || std::fabs(d) > 3e6)
            return false;
        // Rounding down, not towards zero, keeps the rest a positive part of a day: 1.5 is
        // 1900-01-02 12:00, and -0.25 is day -1 and three quarters, 1899-12-31 18:00.
        const double days = std::floor(d);
        QDateTime dt(QDate(1900, 1, 1).addDays(static_cast<qint64>(days)), QTime(0, 0), Qt::UTC);
        *out = roundedToDatetime(dt.addMSecs(static_cast<qint64>(std::llround((d - days) * 86400000.0))));
        return true;
    }
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        // The canonical forms come first because they are the usual case and need no QString. Text
        // they refuse is trimmed and tried as blank text, then with the general parser.
        if (parseCanonical(p, sqlite3_value_bytes(v), out)) {
            *out = roundedToDatetime(*out);
            return true;
        }
        const QString s = text(v).trimmed();
        if (s.isEmpty()) {
            *out = QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
            return true;
        }
        *out = roundedToDatetime(parseDateTimeText(s));
        return out->isValid();
    }
    // NULL and blobs are no dates. Functions that answer NULL with NULL have to test for it before
    // they call this.
    default:
        return false;
    }
}


bool inDatetimeRange(const QDateTime& d)
{
    // The year alone decides, as datetime's range begins and ends with whole years. The value
    // should have been rounded before: rounding can carry the last moment of 9999 into the next
    // year, which is then refused here.
    return d.date().year() >= kFirstDatetimeYear && d.date().year() <= 9999;
}

bool isNumber(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// A function's argument as a datetime; false after reporting the server's
// error for text that is no date, or a value outside datetime's range.
bool dateArg(sqlite3_context* ctx, sqlite3_value* v, QDateTime* out)
{
    // On failure the kind of value and the state of *out choose the message: a number has
    // overflowed, a valid date is out of range, and the rest is no date. *out must therefore come
    // in as a fresh, invalid QDateTime. NULL has to be dealt with before, or it would be reported
    // as bad date text.
    if (toDateTime(v, out) && inDatetimeRange(*out))
        return true;
    if (isNumber(v))
        error(ctx, serverMessage(ServerError::Overflow, {QStringLiteral("expression"), QStringLiteral("datetime")}));
    else if (out->isValid())
        error(ctx, serverMessage(ServerError::DateOutOfRange, {QStringLiteral("datetime")}));
    else
        error(ctx, serverMessage(ServerError::BadDateText));
    return false;
}

// smalldatetime: to the minute, 29.998 seconds rounding down and 29.999 up
// (the value is first rounded as datetime keeps it); 1900-01-01 through
// 2079-06-06 23:59.
void fnSmallDateTime(sqlite3_context* ctx, sqlite3_value* v)
{
    // Serves tsql_convert for smalldatetime, and fnConvert has answered NULL before it comes here.
    // It calls toDateTime() and not dateArg(), since the range and the type named in the messages
    // are smalldatetime's own.
    QDateTime d;
    const bool read = toDateTime(v, &d);
    if (read) {
        const QTime t = d.time();
        // The seconds are dropped and a minute added when there were 30 or more. Because
        // toDateTime() has rounded already, 29.999 arrives as 30.000 and goes up, while 29.998
        // arrives as 29.997 and goes down.
        d = QDateTime(d.date(), QTime(t.hour(), t.minute()), Qt::UTC).addSecs(t.second() >= 30 ? 60 : 0);
        // The range is tested after the rounding: 2079-06-06 23:59:30 becomes midnight of the 7th
        // and is refused.
        if (d >= QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC) && d <= QDateTime(QDate(2079, 6, 6), QTime(23, 59), Qt::UTC))
            return resultText(ctx, canonicalDateTime(d));
    }
    if (isNumber(v))
        return error(ctx, serverMessage(ServerError::Overflow, {QStringLiteral("expression"), QStringLiteral("smalldatetime")}));
    if (!read)
        return error(ctx, serverMessage(ServerError::BadDateText));
    error(ctx, serverMessage(ServerError::DateOutOfRange, {QStringLiteral("smalldatetime")}));
}

// Numbers the weeks so that a new one starts on Sunday. Julian day 0 is a Monday, so the first
// Sunday is day 6, and (6 + 1) / 7 is where the count goes from 0 to 1. The difference of two such
// numbers is the count of Sundays crossed.
qint64 weekIndex(const QDate& d) { return static_cast<qint64>(std::floor((d.toJulianDay() + 1) / 7.0)); }

// Serves datepart, datename, year, month and day. The date must be valid. The parts below a
// millisecond are multiplied up from milliseconds, as a QTime holds nothing finer.
qint64 datePartValue(const QString& part, const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (part == QLatin1String("year")) return d.year();
    if (part == QLatin1String("quarter")) return (d.month() - 1) / 3 + 1;
    if (part == QLatin1String("month")) return d.month();
    if (part == QLatin1String("dayofyear")) return d.dayOfYear();
    if (part == QLatin1String("day")) return d.day();
    // The week holding 1 January is week 1, however short. In 2024 that day is a Monday, so the
    // 6th is still in week 1 and Sunday the 7th begins week 2. iso_week below follows the ISO rule
    // instead and can differ.
    if (part == QLatin1String("week")) return weekIndex(d) - weekIndex(QDate(d.year(), 1, 1)) + 1;
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 before one is added, and
    // Saturday becomes 7.
    if (part == QLatin1String("weekday")) return d.dayOfWeek() % 7 + 1; // Sunday = 1
    if (part == QLatin1String("hour")) return t.hour();
    if (part == QLatin1String("minute")) return t.minute();
    if (part == QLatin1String("second")) return t.second();
    if (part == QLatin1String("millisecond")) return t.msec();
    if (part == QLatin1String("microsecond")) return t.msec() * 1000LL;
    if (part == QLatin1String("nanosecond")) return t.msec() * 1000000LL;
    if (part == QLatin1String("iso_week")) return d.weekNumber();
    return 0;
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL dates are answered before the part name is looked at, so a NULL date with an unknown
    // part gives NULL and no error.
    if (isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    qint64 r = 0;
    // The quick road works on the text of both dates. When either is in another form, or the part
    // is not handled there, both are read again as rounded datetimes, and the same boundary counts
    // are worked out from Qt's fields.
    if (!dateDiffOfCanonical(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), argv[1], argv[2], &r)) {
        QDateTime a, b;
        if (!dateArg(ctx, argv[1], &a) || !dateArg(ctx, argv[2], &b))
            return;
        const QString part = text(argv[0]);
        const QDate da = a.date(), db = b.date();
        // As on the quick road, boundaries are counted from the fields. The parts below a second
        // are the exception: they come from the exact distance of the two times.
        const qint64 dayDiff = da.daysTo(db);
        if (part == QLatin1String("year")) r = db.year() - da.year();
        else if (part == QLatin1String("quarter")) r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
        else if (part == QLatin1String("month")) r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
        else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday")) r = dayDiff;
        else if (part == QLatin1String("week") || part == QLatin1String("iso_week")) r = weekIndex(db) - weekIndex(da);
        else if (part == QLatin1String("hour")) r = dayDiff * 24 + b.time().hour() - a.time().hour();
        else if (part == QLatin1String("minute"))
            r = dayDiff * 1440 + (b.time().hour() * 60 + b.time().minute()) - (a.time().hour() * 60 + a.time().minute());
        else if (part == QLatin1String("second"))
            r = dayDiff * 86400 + b.time().msecsSinceStartOfDay() / 1000 - a.time().msecsSinceStartOfDay() / 1000;
        else if (part == QLatin1String("millisecond")) r = a.msecsTo(b);
        else if (part == QLatin1String("microsecond")) r = a.msecsTo(b) * 1000;
        else if (part == QLatin1String("nanosecond")) r = a.msecsTo(b) * 1000000;
        else return error(ctx, serverMessage(ServerError::BadDatePart, {part, QStringLiteral("datepart")}));
    }
    // The result has to fit an int on either road. Seconds run out after some 68 years,
    // milliseconds after some 24 days, and the statement then fails instead of giving a wrapped
    // number.
    if (r > std::numeric_limits<qint32>::max() || r < std::numeric_limits<qint32>::min())
        return error(ctx, serverMessage(ServerError::Overflow, {QStringLiteral("datediff"), QStringLiteral("int")}));
    sqlite3_result_int64(ctx, r);
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    QDateTime d;
    // The date is checked before the amount, so its error is the one reported when both are bad.
    if (!dateArg(ctx, argv[2], &d))
        return;
    const double nd = sqlite3_value_double(argv[1]);
    // The bound keeps the conversion to a whole number, and the multiplications for hours and
    // weeks below, within 64 bits.
    if (!std::isfinite(nd) || std::fabs(nd) > 1e12)
        return error(ctx, serverMessage(ServerError::DateOverflow, {QStringLiteral("datetime")}));
    // A fraction is cut off towards zero: 1.9 adds 1 and -1.9 takes 1 away.
    const qint64 n = static_cast<qint64>(std::trunc(nd));
    const QString part = text(argv[0]);
    QDateTime r;
    // Qt keeps the result of adding years or months within the month: 31 January plus one month is
    // the last day of February, not a day in March.
    if (part == QLatin1String("year")) r = d.addYears(static_cast<int>(n));
    else if (part == QLatin1String("quarter")) r = d.addMonths(static_cast<int>(n * 3));
    else if (part == QLatin1String("month")) r = d.addMonths(static_cast<int>(n));
    else if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday")) r = d.addDays(n);
    else if (part == QLatin1String("week") || part == QLatin1String("iso_week")) r = d.addDays(n * 7);
    else if (part == QLatin1String("hour")) r = d.addSecs(n * 3600);
    else if (part == QLatin1String("minute")) r = d.addSecs(n * 60);
    else if (part == QLatin1String("second")) r = d.addSecs(n);
    else if (part == QLatin1String("millisecond")) r = d.addMSecs(n);
    else if (part == QLatin1String("microsecond") || part == QLatin1String("nanosecond"))
        return error(ctx, serverMessage(ServerError::BadDatePart, {part, QStringLiteral("dateadd")}));
    else return error(ctx, serverMessage(ServerError::BadDatePart, {part, QStringLiteral("datepart")}));
    // Rounded before the range is tested, so that what is tested is what is returned. Small steps
    // can vanish here: one millisecond added to a time ending in .000 rounds back to it.
    r = roundedToDatetime(r);
    if (!r.isValid() || !inDatetimeRange(r))
        return error(ctx, serverMessage(ServerError::DateOverflow, {QStringLiteral("datetime")}));
    resultText(ctx, canonicalDateTime(r));
}

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[1]))
        return sqlite3_result_null(ctx);
    QDateTime d;
    if (!dateArg(ctx, argv[1], &d))
        return;
    sqlite3_result_int64(ctx, datePartValue(text(argv[0]), d));
}

void fnDateName(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[1]))
        return sqlite3_result_null(ctx);
    QDateTime d;
    if (!dateArg(ctx, argv[1], &d))
        return;
    static const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
    static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // The month and the weekday come as English names from the tables above. Any other part is the
    // number of datepart written as text, so the year gives '2024'.
    const QString part = text(argv[0]);
    if (part == QLatin1String("month"))
        return resultText(ctx, QString::fromLatin1(months[d.date().month() - 1]));
    // Qt's Sunday is 7, and the remainder makes it 0, the first entry of the table.
    if (part == QLatin1String("weekday"))
        return resultText(ctx, QString::fromLatin1(days[d.date().dayOfWeek() % 7]));
    resultText(ctx, QString::number(datePartValue(part, d)));
}

// The common body of tsql_year, tsql_month and tsql_day. NULL gives NULL, and text that is no date
// fails the statement through dateArg().
void fnYmd(sqlite3_context* ctx, sqlite3_value* v, const char* part)
{
    if (isNull(v))
        return sqlite3_result_null(ctx);
    QDateTime d;
    if (!dateArg(ctx, v, &d))
        return;
    sqlite3_result_int64(ctx, datePartValue(QLatin1String(part), d));
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* c = static_cast<Context*>(sqlite3_user_data(ctx));
    // The time is written to the whole second, in the 19 character form that readCanonical()
    // takes, so comparing or formatting it stays on the quick road. The function is registered
    // without the deterministic flag, as its result changes between calls.
    const QDateTime now = c->clock ? c->clock() : QDateTime::currentDateTime();
    resultText(ctx, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnDateTime(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QDateTime d;
    if (!dateArg(ctx, argv[0], &d))
        return;
    // Writes any accepted form of a date as the canonical text, which is what makes such texts
    // comparable with each other as plain text.
    resultText(ctx, canonicalDateTime(d));
}

QString numberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QString::number(sqlite3_value_int64(v));
    const double d = sqlite3_value_double(v);
    // Whole numbers are written without a decimal point or an exponent: 5.0 gives "5", where
    // SQLite's own conversion gives "5.0". Below 1e15 the conversion to an integer is exact.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    // Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2 comes
    // out as "0.3".
    return QString::number(d, 'g', 15);
}

// "Mar  5 2024  2:07PM" (style 0), with seconds and milliseconds
// "Mar  5 2024  2:07:05:123PM" (style 9).
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString monthDayYearTime(const QDateTime& d, bool seconds)
{
    const QTime t = d.time();
    // Hours 0 and 12 are both shown as 12, and 13 as 1; the AM or PM added at the end tells them
    // apart. The day and the hour are filled with a blank and not a zero, which gives the double
    // blanks of the server's form.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    QString s = QStringLiteral("%1 %2 %3 %4:%5")
                    .arg(QLatin1String(kShortMonths[d.date().month() - 1]))
                    .arg(d.date().day(), 2)
                    .arg(d.date().year(), 4, 10, QLatin1Char('0'))
                    .arg(hour12, 2)
                    .arg(t.minute(), 2, 10, QLatin1Char('0'));
    if (seconds)
        s += QStringLiteral(":%1:%2").arg(t.second(), 2, 10, QLatin1Char('0')).arg(t.msec(), 3, 10, QLatin1Char('0'));
    s += t.hour() < 12 ? QLatin1String("AM") : QLatin1String("PM");
    return s;
}

QString formatDate(const QDateTime& d, int style)
{
    // For styles 1 to 5 and 10 to 12 the plain number writes a two digit year, and the number 100
    // higher the full one: 5 March 2024 is 03/05/24 in style 1 and 03/05/2024 in style 101. The
    // styles that formatCanonical() also writes must give the same text here, as the form of the
    // value decides which of the two is used.
    switch (style) {
    case 0: case 100: return monthDayYearTime(d, false);
    case 9: case 109: return monthDayYearTime(d, true);
    case 13: case 113:
        return d.toString(QStringLiteral("dd ")) + QLatin1String(kShortMonths[d.date().month() - 1])
             + d.toString(QStringLiteral(" yyyy HH:mm:ss:zzz"));
    case 1: return d.toString(QStringLiteral("MM/dd/yy"));
    case 101: return d.toString(QStringLiteral("MM/dd/yyyy"));
    case 2: return d.toString(QStringLiteral("yy.MM.dd"));
    case 102: return d.toString(QStringLiteral("yyyy.MM.dd"));
    case 3: return d.toString(QStringLiteral("dd/MM/yy"));
    case 103: return d.toString(QStringLiteral("dd/MM/yyyy"));
    case 4: return d.toString(QStringLiteral("dd.MM.yy"));
    case 104: return d.toString(QStringLiteral("dd.MM.yyyy"));
    case 5: return d.toString(QStringLiteral("dd-MM-yy"));
    case 105: return d.toString(QStringLiteral("dd-MM-yyyy"));
    case 8: case 108: return d.toString(QStringLiteral("HH:mm:ss"));
    case 10: return d.toString(QStringLiteral("MM-dd-yy"));
    case 110: return d.toString(QStringLiteral("MM-dd-yyyy"));
    case 11: return d.toString(QStringLiteral("yy/MM/dd"));
    case 111: return d.toString(QStringLiteral("yyyy/MM/dd"));
    case 12: return d.toString(QStringLiteral("yyMMdd"));
    case 112: return d.toString(QStringLiteral("yyyyMMdd"));
    case 20: case 120: return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 21: case 25: case 121: return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case 23: return d.toString(QStringLiteral("yyyy-MM-dd"));
    case 126: return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // A style not listed gives the canonical text and no error.
    default: return canonicalDateTime(d);
    }
}

bool parseNumber(const QString& s, double* d, bool* integral, qint64* i)
{
    // The whole number is tried first, so that large ones keep all their digits in *i, which a
    // double could not hold beyond 2^53. "12" is integral; "12.0" is not, and neither is a number
    // too long for 64 bits, which comes back in *d alone. *i has a meaning when *integral is true.
    const QString t = s.trimmed();
    bool ok = false;
    *i = t.toLongLong(&ok);
    if (ok) {
        *integral = true;
        *d = static_cast<double>(*i);
        return true;
    }
    *d = t.toDouble(&ok);
    *integral = false;
    // Qt reads "inf" and "nan" as numbers too; they are refused here. Blank text fails as well, so
    // a caller for whom blanks mean 0 has to test for them first.
    return ok && std::isfinite(*d);
}

// tsql_convert(type, x [, style [, length]])
// convert to text of a canonical date-time in the styles lists use, without
// QDateTime; false leaves the call to the general road.
bool convertCanonical(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* type = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!type)
        return false;
    const bool date = !std::strcmp(type, "date");
    const bool pad = !std::strcmp(type, "char");
    // Within this function text is this flag and hides the function text() above.
    const bool text = pad || !std::strcmp(type, "varchar") || !std::strcmp(type, "nvarchar") || !std::strcmp(type, "nchar");
    // A date needs no style. For text a style must be given and not be NULL, since without one the
    // value is passed on as it stands and not formatted.
    if (!date && !(text && argc > 2 && !isNull(argv[2])))
        return false;
    CivilTime t;
    if (!readCanonical(argv[1], &t))
        return false;
    char buffer[32];
    // A cast to date is style 23, whose ten characters are the date part. Zero means a style that
    // is left to formatDate().
    int length = formatCanonical(t, date ? 23 : sqlite3_value_int(argv[2]), buffer);
    if (length <= 0)
        return false;
    // The length applies to text types; 0 or less counts as none given. A shorter length cuts the
    // text: style 120 with length 10 leaves the date.
    const int n = !date && argc > 3 ? sqlite3_value_int(argv[3]) : 0;
    if (n > 0 && length > n)
        length = n;
    if (pad && n > length) {
        std::string padded(buffer, static_cast<std::size_t>(length));
        // char is filled with blanks up to its length, within kMaxText, so that a huge length
        // cannot claim memory without bound.
        padded.resize(static_cast<std::size_t>(std::min(n, kMaxText)), ' ');
        sqlite3_result_text(ctx, padded.data(), static_cast<int>(padded.size()), SQLITE_TRANSIENT);
        return true;
    }
    sqlite3_result_text(ctx, buffer, length, SQLITE_TRANSIENT);
    return true;
}

void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* x = argv[1];
    if (isNull(x))
        return sqlite3_result_null(ctx);
    // The quick road comes first because lists convert dates on every row. It sets a result just
    // when it returns true, so the general road below starts clean after a false.
    if (convertCanonical(ctx, argc, argv))
        return;
    const QString type = text(argv[0]);
    const int vt = sqlite3_value_type(x);
    if (type == QLatin1String("int") || type == QLatin1String("float") || type == QLatin1String("bit")) {
        // Both readings of the number are carried along: i is used when integral is set, d
        // otherwise. An integer beyond 2^53 thus reaches the result without passing through a
        // double.
        double d = 0;
        qint64 i = 0;
        bool integral = false;
        if (vt == SQLITE_INTEGER) { i = sqlite3_value_int64(x); d = static_cast<double>(i); integral = true; }
        else if (vt == SQLITE_FLOAT) { d = sqlite3_value_double(x); }
        else {
            const QString s = text(x);
            // Blank text is 0 for int and float: integral is set and i is still 0.
            if (s.trimmed().isEmpty() && type != QLatin1String("bit")) { integral = true; }
            else if (type == QLatin1String("bit") && (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                                      || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
                return sqlite3_result_int(ctx, s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0);
            } else if (!parseNumber(s, &d, &integral, &i) || (type == QLatin1String("int") && !integral)) {
                // Text with a fraction is no int: '1.5' fails, while the number 1.5 is cut to 1
                // further down. The message quotes at most 100 characters of the text.
                return error(ctx, serverMessage(ServerError::NotANumber, {s.left(100), type}));
            }
        }
        if (type == QLatin1String("bit"))
            return sqlite3_result_int(ctx, (integral ? i != 0 : d != 0) ? 1 : 0);
        if (type == QLatin1String("float"))
            return sqlite3_result_double(ctx, integral ? static_cast<double>(i) : d);
        if (!integral) {
            // The bound lies just below 2^63, about 9.22e18, beyond which the conversion to a 64
            // bit integer would be undefined.
            if (std::fabs(d) >= 9.2e18)
                return error(ctx, serverMessage(ServerError::Overflow, {QStringLiteral("expression"), QStringLiteral("int")}));
            i = static_cast<qint64>(std::trunc(d));
        }
        return sqlite3_result_int64(ctx, i);
    }
    if (type == QLatin1String("date")) {
        QDateTime d;
        // The time of day is checked along with the date and then dropped, so bad text after a
        // good date fails the conversion.
        if (!dateArg(ctx, x, &d))
            return;
        return resultText(ctx, d.date().toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (type == QLatin1String("smalldatetime"))
        return fnSmallDateTime(ctx, x);
    // varchar / char
    QString s;
    if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
        s = numberText(x);
    } else {
        s = text(x);
        // A style is applied to text alone; numbers were written by numberText() above.
        if (argc > 2 && !isNull(argv[2])) {
            QDateTime d;
            // Text that reads as no date is returned as it is, without an error. Blank text has to
            // be excluded by itself, because toDateTime() reads it as 1900-01-01 and it would come
            // out as that date.
            if (toDateTime(x, &d) && !s.trimmed().isEmpty())
                s = formatDate(d, sqlite3_value_int(argv[2]));
        }
    }
    const int n = argc > 3 ? sqlite3_value_int(argv[3]) : 0;
    if (n > 0 && s.size() > n)
        s.truncate(n);
    // The truncation has been done, so at most one of the two steps changes the text.
    if (n > 0 && type == QLatin1String("char") && s.size() < n)
        s = s.leftJustified(std::min(n, kMaxText), QLatin1Char(' '));
    resultText(ctx, s);
}

// Takes off blanks and nothing else; tabs and line ends stay, as the collation treats them too.
QString trimTrailingBlanks(QString s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    s.truncate(n);
    return s;
}

QString valueText(sqlite3_value* v)
{
    // Numbers go through numberText() so that the text functions see '5' for 5.0. NULL gives an
    // empty text, so callers test for it first.
    const int t = sqlite3_value_type(v);
    return (t == SQLITE_INTEGER || t == SQLITE_FLOAT) ? numberText(v) : text(v);
}

// The characters of a UTF-8 text: its bytes that begin one.
qint64 utf8Characters(const unsigned char* p, int bytes)
{
    // In UTF-8 the bytes after a character's first have the top bits 10. Counting the others
    // counts the characters, so a character of three bytes adds 1.
    qint64 n = 0;
    for (int i = 0; i < bytes; ++i)
        n += (p[i] & 0xC0) != 0x80;
    return n;
}


// tsql_text(x, n): x as a varchar(n) or nvarchar(n) column stores it; text
// of more than n characters fails the statement as on the server, unless
// what goes beyond is blanks, which the server drops.
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_TEXT) {
        const auto* p = sqlite3_value_text(argv[0]);
        const int bytes = sqlite3_value_bytes(argv[0]);
        const qint64 n = sqlite3_value_int64(argv[1]);
        // A text has no more characters than bytes, so most values pass on the byte count and the
        // characters are counted just for the rest.
        if (bytes > n && utf8Characters(p, bytes) > n) {
            // The loop counts the characters begun so far and stops at the first byte of the one
            // too many. For 'abc  ' and n = 3 it stops at byte 3, finds two blanks from there on
            // and returns 'abc'. With 'abcd' the d is no blank and the statement fails.
            int end = 0;   // the byte after the n-th character
            for (qint64 seen = 0; end < bytes; ++end)
                if ((p[end] & 0xC0) != 0x80 && seen++ == n)
                    break;
            for (int k = end; k < bytes; ++k)
                if (p[k] != ' ')
                    return error(ctx, serverMessage(ServerError::Truncated));
            return sqlite3_result_text(ctx, reinterpret_cast<const char*>(p), end, SQLITE_TRANSIENT);
        }
    } else if ((t == SQLITE_INTEGER || t == SQLITE_FLOAT) && numberText(argv[0]).size() > sqlite3_value_int64(argv[1])) {
        // The length a number would have as text is checked, but the number itself is passed on
        // below.
        return error(ctx, serverMessage(ServerError::Truncated));
    }
    // Text that fits is passed on with its trailing blanks. NULL and blobs pass unchanged too.
    sqlite3_result_value(ctx, argv[0]);
}

// tsql_fill(x, n): x as a char(n) column keeps it, shorter text filled with
// blanks to n characters; longer text fails the statement as on the server.
void fnFill(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    // Bounded so that a char column's filling stays within kMaxText.
    const qint64 n = std::min<qint64>(sqlite3_value_int64(argv[1]), kMaxText);
    const QString s = valueText(argv[0]);
    // size() counts UTF-16 units, of which a character beyond the basic plane takes two. The units
    // are compared first because that costs nothing; the characters are counted when the units
    // exceed n.
    if (s.size() > n && s.toUcs4().size() > n) {
        // With n = 3, 'ab   ' is trimmed to 'ab' and filled again to 'ab '. 'abcd' stays too long
        // after trimming and fails.
        const QString kept = trimTrailingBlanks(s);
        if (kept.toUcs4().size() > n) return error(ctx, serverMessage(ServerError::Truncated));
        return resultText(ctx, kept.leftJustified(static_cast<int>(n), QLatin1Char(' ')));
    }
    // What is long enough already goes back as the value given, so a number remains a number.
    if (s.size() >= n) return sqlite3_result_value(ctx, argv[0]);
    resultText(ctx, s.leftJustified(static_cast<int>(n), QLatin1Char(' ')));
}

// tsql_numeric(x, limit, kind): x (a number, rounded to the column's scale)
// as a numeric (kind 0), money (1) or smallmoney (2) keeps it; beyond the
// type's range (a magnitude of `limit` or more, for money more than the
// limit), infinity included, the statement fails as on the server.
void fnNumeric(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return sqlite3_result_null(ctx);
    const double limit = sqlite3_value_double(argv[1]);
    const int kind = sqlite3_value_int(argv[2]);
    const double d = t == SQLITE_INTEGER ? static_cast<double>(sqlite3_value_int64(argv[0])) : sqlite3_value_double(argv[0]);
    const double magnitude = std::fabs(d);
    // With a limit of 1000, numeric takes 999.99 and refuses 1000, while the money types take the
    // limit itself. Infinity fails either comparison unless the limit is infinite.
    if (kind == 0 ? magnitude < limit : magnitude <= limit) {
        // the text tsql_column_round formats, read as round() reads it
        if (t == SQLITE_TEXT) return sqlite3_result_double(ctx, d);
        return sqlite3_result_value(ctx, argv[0]);
    }
    error(ctx, serverMessage(ServerError::Overflow,
                             {QStringLiteral("expression"), kind == 0   ? QStringLiteral("numeric")
                                                            : kind == 1 ? QStringLiteral("money")
                                                                        : QStringLiteral("smallmoney")}));
}

// The number text converted to float is: blank text is 0, text that is no
// number fails the statement.
bool floatOfText(sqlite3_context* ctx, sqlite3_value* x, double* d)
{
    const QString s = text(x);
    *d = 0;
    if (s.trimmed().isEmpty())
        return true;
    bool integral = false;
    qint64 i = 0;
    if (parseNumber(s, d, &integral, &i))
        return true;
    error(ctx, serverMessage(ServerError::NotANumber, {s.left(100), QStringLiteral("float")}));
    return false;
}

// tsql_column_round(x, scale): x as a numeric column of that scale takes it,
// before its range is checked (tsql_numeric): text converted to float, then
// SQLite's round(x, scale), to the bit. A number round() would give back as
// it is (the decimals people write) is not formatted and read again; for
// any other, the text round() formats is the result, and tsql_numeric reads
// it as round() does.
void fnColumnRound(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL || isNull(argv[1])) return sqlite3_result_null(ctx);
    double r = 0;
    if (t == SQLITE_TEXT) {
        if (!floatOfText(ctx, argv[0], &r)) return;
    } else {
        r = sqlite3_value_double(argv[0]);
    }
    // The same bounds SQLite's round() puts on its second argument.
    const int n = std::clamp(sqlite3_value_int(argv[1]), 0, 30);
    // As round() does it: beyond 2^52 no double has a fraction to round.
    if (r < -4503599627370496.0 || r > +4503599627370496.0) return sqlite3_result_double(ctx, r);
    // Adding half and cutting off rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    // The test above has made sure that the value fits a 64 bit integer.
    if (n == 0) return sqlite3_result_double(ctx, static_cast<double>(static_cast<sqlite3_int64>(r + (r < 0 ? -0.5 : +0.5))));
    // Negative zero is kept from this short cut and goes through the formatting, as round() would
    // have it.
    if (db::isRoundedTo(r, n) && !(r == 0 && std::signbit(r))) return sqlite3_result_double(ctx, r);
    // The exclamation mark asks SQLite's printf for more than its usual 16 significant digits.
    char* formatted = sqlite3_mprintf("%!.*f", n, r);
    if (!formatted) return sqlite3_result_error_nomem(ctx);
    // SQLite takes over the buffer and frees it with sqlite3_free when done, so it must not be
    // freed here.
    sqlite3_result_text(ctx, formatted, -1, sqlite3_free);
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    // Trailing blanks do not count: 'ab  ' has length 2, and a text of blanks has length 0.
    sqlite3_result_int64(ctx, trimTrailingBlanks(valueText(argv[0])).size());
}

// tsql_datalength(x [, 'nvarchar']): the bytes the server keeps x in;
// Unicode text (the second argument) takes two a character.
void fnDataLength(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const int t = sqlite3_value_type(argv[0]);
    // The size goes by how SQLite holds the value: 4 for any integer and 8 for any float, whatever
    // the column's declared type.
    if (t == SQLITE_INTEGER) return sqlite3_result_int(ctx, 4);
    if (t == SQLITE_FLOAT) return sqlite3_result_int(ctx, 8);
    if (t == SQLITE_BLOB) return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    const QString s = text(argv[0]);
    // It is the presence of a second argument that counts; its text is not looked at. Trailing
    // blanks are included here, unlike in fnLen.
    if (argc > 1) return sqlite3_result_int64(ctx, 2 * static_cast<qint64>(s.size()));
    qint64 bytes = 0; // as the server's double-byte code page counts them
    for (const QChar c : s) bytes += c.unicode() < 0x80 ? 1 : 2;
    sqlite3_result_int64(ctx, bytes);
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return error(ctx, serverMessage(ServerError::BadLength, {QStringLiteral("left")}));
    const QString s = valueText(argv[0]);
    // n is compared as a 64 bit number before it is narrowed to int, so a very large length gives
    // the whole text.
    resultText(ctx, n >= s.size() ? s : s.left(static_cast<int>(n)));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return error(ctx, serverMessage(ServerError::BadLength, {QStringLiteral("right")}));
    const QString s = valueText(argv[0]);
    resultText(ctx, n >= s.size() ? s : s.right(static_cast<int>(n)));
}

void fnSubstring(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 len = sqlite3_value_int64(argv[2]);
    if (len < 0) return error(ctx, serverMessage(ServerError::BadLength, {QStringLiteral("substring")}));
    const QString s = valueText(argv[0]);
    // A start before the text uses up part of the length: for 'abcdef', start 0 and length 3, from
    // is 1 and to is min(0 + 3, 7) = 3, which gives 'ab'. With start 5 and length 10, to is held
    // at 7 and the result is 'ef'.
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 to = std::min<qint64>(start + len, static_cast<qint64>(s.size()) + 1); // exclusive, 1-based
    // Reached when the start lies beyond the end, when the length is 0, or when it is used up
    // before the first character.
    if (to <= from) return resultText(ctx, QString());
    resultText(ctx, s.mid(static_cast<int>(from - 1), static_cast<int>(to - from)));
}

void fnReplace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0]);
    const QString find = valueText(argv[1]);
    // Empty text would be found at each position without moving on, so the loop below would fill
    // up with the replacement.
    if (find.isEmpty()) return resultText(ctx, s);
    const QString by = valueText(argv[2]);
    // Built a piece at a time and cut where non-max text ends (a longer text
    // given keeps its length): a replacement that multiplies the text stops
    // there before the rest is made.
    const qsizetype bound = std::max<qsizetype>(kMaxText, s.size());
    QString out;
    qsizetype from = 0;
    while (out.size() < bound) {
        // Matching ignores case, as the TSQLCI collation does.
        const qsizetype at = s.indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0) {
            out += QStringView(s).mid(from);
            break;
        }
        out += QStringView(s).mid(from, at - from);
        out += by;
        // The search goes on behind the match in the original text, so a replacement that holds
        // the text sought is not replaced again: 'a' by 'aa' in 'aba' gives 'aabaa'.
        from = at + find.size();
    }
    // The loop tests the length between pieces, so the last one added can go past the bound and is
    // cut here.
    if (out.size() > bound) out.truncate(bound);
    resultText(ctx, out);
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) return sqlite3_result_null(ctx);
    const QString needle = valueText(argv[0]);
    const QString hay = valueText(argv[1]);
    qint64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    // A start of 0 or below searches from the first character.
    if (start < 1) start = 1;
    // Testing the start against the length first means that it fits an int when it is narrowed
    // below.
    if (needle.isEmpty() || start > hay.size()) return sqlite3_result_int(ctx, 0);
    // Qt gives -1 when nothing is found, and adding one makes that 0; a hit at index 0 becomes
    // position 1.
    sqlite3_result_int64(ctx, hay.indexOf(needle, static_cast<int>(start - 1), Qt::CaseInsensitive) + 1);
}

void fnPatIndex(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    QString pattern = valueText(argv[0]);
    const QString s = valueText(argv[1]);
    const bool anyStart = pattern.startsWith(QLatin1Char('%'));
    // The leading % is taken off and the rest is tried at each position in turn, because a match
    // with the % would not tell where it began. For '%b%' in 'abc', 'b%' fails on 'abc' and
    // matches 'bc', which gives 2.
    if (anyStart) pattern.remove(0, 1);
    const LikePattern like(pattern, QChar());
    for (int p = 0; p < s.size(); ++p) {
        if (like.matches(QStringView(s).mid(p)))
            return sqlite3_result_int(ctx, p + 1);
        // Without a leading % the pattern has to match from the first character, so one try
        // settles it.
        if (!anyStart) break;
    }
    sqlite3_result_int(ctx, 0);
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    // A negative count gives NULL here and in fnSpace, where left, right and substring report an
    // error.
    if (n < 0) return sqlite3_result_null(ctx);
    const QString s = valueText(argv[0]);
    // Empty text also has to leave here because its length is the divisor below.
    if (s.isEmpty()) return resultText(ctx, s);
    // Enough copies to reach the bound and no more: a text of 3 characters is repeated at most
    // 8000 / 3 + 1 = 2667 times, which makes 8001 characters, and the last is cut off.
    const qint64 times = std::min<qint64>(n, kMaxText / s.size() + 1);
    QString r = s.repeated(static_cast<int>(times));
    if (r.size() > kMaxText) r.truncate(kMaxText);
    resultText(ctx, r);
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0) return sqlite3_result_null(ctx);
    resultText(ctx, QString(static_cast<int>(std::min<qint64>(n, kMaxText)), QLatin1Char(' ')));
}

void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    // Without arguments the width is 10 and no decimals are shown, so str(7) is nine blanks and a
    // 7.
    const int len = argc > 1 ? static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), 1, kMaxText)) : 10;
    const int dec = argc > 2 ? static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[2]), 0, 16)) : 0;
    const QString s = QString::number(sqlite3_value_double(argv[0]), 'f', dec);
    // A number that does not fit its width is shown as asterisks: 12345 in a width of 3 gives
    // '***'. One that fits is moved to the right.
    resultText(ctx, s.size() > len ? QString(len, QLatin1Char('*')) : s.rightJustified(len, QLatin1Char(' ')));
}

void fnStuff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) return sqlite3_result_null(ctx);
    QString s = valueText(argv[0]);
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 len = sqlite3_value_int64(argv[2]);
    // The start has to be on a character of the text, so one place beyond the end gives NULL, and
    // so does any start in an empty text.
    if (start < 1 || start > s.size() || len < 0) return sqlite3_result_null(ctx);
    // stuff('abcdef', 2, 3, 'X') takes out 'bcd' and gives 'aXef'. A length that runs past the end
    // takes out the rest. A NULL replacement deletes without inserting, which is why argv[3] is
    // not among the NULL tests above.
    s.replace(static_cast<int>(start - 1), static_cast<int>(std::min<qint64>(len, s.size())),
              isNull(argv[3]) ? QString() : valueText(argv[3]));
    resultText(ctx, s);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    // QString also changes letters beyond ASCII, which SQLite's built-in upper() leaves as they
    // are; the same goes for fnLower.
    resultText(ctx, valueText(argv[0]).toUpper());
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, valueText(argv[0]).toLower());
}

bool numberArg(sqlite3_context* ctx, sqlite3_value* v, double* d, bool* integral, qint64* i)
{
    // Reads a number or the text of one for the arithmetic functions. For a float *i is not set,
    // so it may be read just when *integral is true. The caller tests for NULL first; here it
    // would end as bad numeric text. After a false the error has been set.
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER) { *i = sqlite3_value_int64(v); *d = static_cast<double>(*i); *integral = true; return true; }
    if (t == SQLITE_FLOAT) { *d = sqlite3_value_double(v); *integral = false; return true; }
    const QString s = text(v);
    if (parseNumber(s, d, integral, i))
        return true;
    error(ctx, serverMessage(ServerError::BadNumericText));
    return false;
}

using db::kMaxPlaces;
using db::kPowersOfTen;
using db::roundDecimal;
using db::truncateDecimal;

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    double d; bool integral; qint64 i;
    if (!numberArg(ctx, argv[0], &d, &integral, &i)) return;
    const int places = static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), -18, 18));
    const bool truncate = argc > 2 && sqlite3_value_int64(argv[2]) != 0;
    // A whole number has no decimals to round, so it is returned exactly, without a detour through
    // a double.
    if (integral && places >= 0) return sqlite3_result_int64(ctx, i);
    // Negative places round to the left of the point: 1260 at -2 gives 1300 rounded and 1200
    // truncated. A third argument other than 0 chooses truncation.
    const double r = truncate ? truncateDecimal(d, places) : roundDecimal(d, places);
    // A whole number stays an integer after rounding as long as it fits 64 bits; a decimal stays a
    // float.
    if (integral && std::fabs(r) < 9e18) return sqlite3_result_int64(ctx, static_cast<qint64>(r));
    sqlite3_result_double(ctx, r);
}

// The body of tsql_ceiling and tsql_floor, with the rounding function fixed at compile time, since
// SQLite is given a plain function pointer. Integers pass unchanged; a float gives an integer when
// it fits, so floor of -1.5 is -2.
template <double (*F)(double)>
void fnIntegralMath(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    double d; bool integral; qint64 i;
    if (!numberArg(ctx, argv[0], &d, &integral, &i)) return;
    if (integral) return sqlite3_result_int64(ctx, i);
    const double r = F(d);
    if (std::fabs(r) < 9e18) return sqlite3_result_int64(ctx, static_cast<qint64>(r));
    sqlite3_result_double(ctx, r);
}

double ceilFn(double d) { return std::ceil(d); }
double floorFn(double d) { return std::floor(d); }

void fnSign(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    double d; bool integral; qint64 i;
    if (!numberArg(ctx, argv[0], &d, &integral, &i)) return;
    sqlite3_result_int(ctx, d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void fnSqrt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    double d; bool integral; qint64 i;
    if (!numberArg(ctx, argv[0], &d, &integral, &i)) return;
    // Without this the result would be a NaN, which SQLite turns into NULL.
    if (d < 0) return error(ctx, serverMessage(ServerError::BadFloat));
    sqlite3_result_double(ctx, std::sqrt(d));
}

void fnSquare(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    double d; bool integral; qint64 i;
    if (!numberArg(ctx, argv[0], &d, &integral, &i)) return;
    sqlite3_result_double(ctx, d * d);
}

void fnPower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    double a, b; bool ia, ib; qint64 xa, xb;
    if (!numberArg(ctx, argv[0], &a, &ia, &xa) || !numberArg(ctx, argv[1], &b, &ib, &xb)) return;
    const double r = std::pow(a, b);
    // Also catches a negative base with a fractional exponent, for which pow() gives a NaN, and 0
    // with a negative one.
    if (!std::isfinite(r)) return error(ctx, serverMessage(ServerError::Overflow, {QStringLiteral("expression"), QStringLiteral("float")}));
    // Two whole numbers give an integer when the exponent is not negative: 2 to the 10th is 1024.
    // With the exponent -1 the result is the float 0.5. llround() takes off the small error pow()
    // may leave.
    if (ia && ib && xb >= 0 && std::fabs(r) < 9e18) return sqlite3_result_int64(ctx, static_cast<qint64>(std::llround(r)));
    sqlite3_result_double(ctx, r);
}

// ---- decimals
// Values of decimal columns and results are kept as the double nearest to
// the decimal the server holds. Sums and averages of them add those
// decimals exactly, in units of 10^-scale.

constexpr int kMaxExactScale = 18;   // decimals a value added exactly may have
using Units = __int128;

constexpr Units powerOfTen(int n)
{
    // The largest power a Units can hold is 10^38; callers keep n within that.
    Units p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// d as units of 10^-scale, when it is the double nearest to such a decimal.
bool unitsAt(double d, int scale, std::int64_t* units)
{
    // Tries one scale. 12.34 at scale 2 gives 1234, and 1234 / 100 is the same double again, so it
    // is accepted; at scale 1 it gives 123, and 12.3 is another number. The scale must not exceed
    // kMaxExactScale.
    const double scaled = std::nearbyint(d * kPowersOfTen[scale]);
    // Written as a negated comparison so that a NaN, which fails each comparison, is refused as
    // well. The bound keeps the units within 64 bits.
    if (!(std::fabs(scaled) < 9e18) || scaled / kPowersOfTen[scale] != d)
        return false;
    *units = static_cast<std::int64_t>(scaled);
    return true;
}

// The decimal d is nearest to, as units of 10^-scale with the fewest
// decimals; false when it needs more than 18 or is too large.
bool decimalUnits(double d, std::int64_t* units, int* scale)
{
    // Starting at scale 0 finds the fewest decimals, so the sum's units stay small.
    for (int s = 0; s <= kMaxExactScale; ++s) {
        if (unitsAt(d, s, units)) {
            *scale = s;
            return true;
        }
    }
    return false;
}

// The double nearest to units * 10^-scale.
double unitsToDouble(Units units, int scale)
{
    const Units magnitude = units < 0 ? -units : units;
    // Up to 2^53 the units are exact as a double, and a single division then gives the nearest
    // double. Larger values would be rounded twice, so they go through text instead.
    if (magnitude <= (Units(1) << 53) && scale <= kMaxPlaces)
        return static_cast<double>(units) / kPowersOfTen[scale];
    // Room enough for the 39 digits of the largest 128 bit number. They are filled in from the
    // end, as the remainders give the last digit first.
    char digits[48];
    int n = sizeof digits;
    Units m = magnitude;
    do {
        digits[--n] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    // 1234 at scale 2 is written as "1234e-2", and strtod() rounds it once. The text has no
    // decimal point, so the program's locale does not matter.
    const std::string text = (units < 0 ? "-" : "") + std::string(digits + n, digits + sizeof digits) + "e-"
                           + std::to_string(scale);
    return std::strtod(text.c_str(), nullptr);
}

// The state of one group, kept in memory that SQLite hands out zeroed. No constructor runs, so all
// zeros has to mean an empty sum: no units, scale 0, still exact, and no average scale given.
struct DecimalSum {
    Units units;          // the exact sum, in units of 10^-scale
    int scale;
    std::int64_t count;   // values added
    double approximate;   // the sum in doubles, for values that are no such decimal
    bool inexact;
    int averageScale;     // tsql_avg's scale argument plus one; 0 when not given
};

// tsql_sum(x) and tsql_avg(x [, scale])
void decimalSumStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // NULLs are skipped before the state is asked for. A group of nothing but NULLs therefore has
    // no state, and the final functions give NULL for it.
    if (isNull(argv[0]))
        return;
    auto* sum = static_cast<DecimalSum*>(sqlite3_aggregate_context(ctx, sizeof(DecimalSum)));
    if (!sum)
        return sqlite3_result_error_nomem(ctx);
    if (argc > 1)
        sum->averageScale = 1 + std::clamp(sqlite3_value_int(argv[1]), 0, 38);
    const double d = sqlite3_value_double(argv[0]);
    ++sum->count;
    // The plain sum runs along with each value, also while the exact one holds, so the final
    // functions have something to fall back on when a later value ends the exact sum.
    sum->approximate += d;
    if (sum->inexact)
        return;
    // most values have the decimals of those before them
    std::int64_t units = 0;
    int scale = sum->scale;
    // The sum's own scale is tried first and the search through all scales follows just when it
    // fails. A value that no scale fits ends the exact sum for the whole group.
    if (!unitsAt(d, scale, &units) && !decimalUnits(d, &units, &scale)) {
        sum->inexact = true;
        return;
    }
    Units value = units;
    // The coarser side is brought to the finer scale. After 1.5 the sum is 15 at scale 1; 0.25
    // needs scale 2, so the sum becomes 150, 25 is added, and 175 at scale 2 is 1.75.
    if (scale > sum->scale) {
        sum->units *= powerOfTen(scale - sum->scale);
        sum->scale = scale;
    } else if (scale < sum->scale) {
        // Happens for large values: 1e16 at a sum's scale of 4 would be 1e20 units, too many for
        // unitsAt(), so it comes back with scale 0 and is multiplied up here in 128 bits.
        value *= powerOfTen(sum->scale - scale);
    }
    sum->units += value;
    // below 10^36 the next value can be rescaled and added without overflow
    constexpr Units kLimit = powerOfTen(36);
    if (sum->units > kLimit || sum->units < -kLimit)
        sum->inexact = true;
}

void decimalSumFinal(sqlite3_context* ctx)
{
    // Asking for 0 bytes allocates nothing: the pointer is null when no step has created the
    // state.
    const auto* sum = static_cast<DecimalSum*>(sqlite3_aggregate_context(ctx, 0));
    if (!sum || sum->count == 0)
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, sum->inexact ? sum->approximate : unitsToDouble(sum->units, sum->scale));
}

// The average cut off at the scale given (without one: at least 6
// decimals, or the values' own), as the server divides decimals.
void decimalAverageFinal(sqlite3_context* ctx)
{
    const auto* sum = static_cast<DecimalSum*>(sqlite3_aggregate_context(ctx, 0));
    if (!sum || sum->count == 0)
        return sqlite3_result_null(ctx);
    // Takes back the one that the step added. Without a scale argument the average has the sum's
    // decimals, but at least 6.
    const int scale = sum->averageScale > 0 ? sum->averageScale - 1 : std::max(sum->scale, 6);
    const int shift = scale - sum->scale;
    const Units magnitude = sum->units < 0 ? -sum->units : sum->units;
    // Whether the multiplication below fits 128 bits is tested by dividing beforehand. When it
    // does not, or the sum is not exact, the average is that of the doubles.
    if (sum->inexact || (shift > 0 && magnitude > std::numeric_limits<Units>::max() / powerOfTen(shift)))
        return sqlite3_result_double(ctx, sum->approximate / static_cast<double>(sum->count));
    // The division of whole units cuts off towards zero: the sum 5 of three values at scale 6 is
    // 5000000 / 3 = 1666666, which is 1.666666. When the scale asked for is smaller than the
    // sum's, one division does both steps: 10.25 over 2 at scale 1 is 1025 / 20 = 51, which is
    // 5.1.
    const Units average = shift >= 0 ? sum->units * powerOfTen(shift) / sum->count
                                     : sum->units / (powerOfTen(-shift) * sum->count);
    sqlite3_result_double(ctx, unitsToDouble(average, scale));
}

// tsql_decimal(x, scale): a decimal sum, difference or product held at its
// scale, as the double nearest to the decimal the server gives (0.1+0.2 is
// 0.3). A value too large to have decimals there stays as it is.
void fnDecimal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const int scale = static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), 0, kMaxPlaces));
    sqlite3_result_double(ctx, roundDecimal(sqlite3_value_double(argv[0]), scale));
}

// tsql_truncate(x, scale): a decimal quotient cut off at its scale; one that
// ends there keeps its last unit (0.7/0.1 is 7).
void fnTruncate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const int scale = static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), 0, kMaxPlaces));
    sqlite3_result_double(ctx, truncateDecimal(sqlite3_value_double(argv[0]), scale));
}

// tsql_decimal_text(x, scale): a decimal as the server converts it to
// text, with all its decimals ('80.00'); rounded half away from zero when
// it has more (money shown with 2 of its 4).
void fnDecimalText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const int scale = static_cast<int>(std::clamp<qint64>(sqlite3_value_int64(argv[1]), 0, 38));
    double d = sqlite3_value_double(argv[0]);
    // The rounding comes before the formatting because the latter goes by the stored binary value:
    // 1.005 is held slightly below itself and would be written as 1.00 with two decimals.
    if (scale <= kMaxPlaces)
        d = roundDecimal(d, scale);
    if (d == 0)
        d = 0;   // no "-0.00"
    resultText(ctx, QString::number(d, 'f', scale));
}

bool isNumericText(const QString& raw)
{
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return false;
    // A lone sign, point or dollar sign counts as numeric, as isnumeric() has it on the server.
    if (s.size() == 1 && (s == QLatin1String("+") || s == QLatin1String("-") || s == QLatin1String(".") || s == QLatin1String("$")))
        return true;
    int i = 0;
    const int n = s.size();
    // The order is fixed: a sign, then a dollar sign, digits with at most one point, and an
    // exponent. '-$5' and '.5' pass, '$-5' does not. A result of 1 does not promise that
    // parseNumber() can read the text: it refuses '$5'.
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) ++i;
    if (i < n && s[i] == QLatin1Char('$')) ++i;
    int digits = 0;
    while (i < n && s[i].isDigit()) { ++i; ++digits; }
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && s[i].isDigit()) { ++i; ++digits; }
    }
    if (digits == 0)
        return false;
    // Both e and d may start an exponent, and at least one digit has to follow: '1e5' and '1d5'
    // pass, '1e' does not.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') || s[i] == QLatin1Char('D'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
        int exp = 0;
        while (i < n && s[i].isDigit()) { ++i; ++exp; }
        if (exp == 0) return false;
    }
    return i == n;
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_result_int(ctx, 1);
    // The answer is 0 for NULL and blobs, not NULL.
    if (t != SQLITE_TEXT) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int(ctx, isNumericText(text(argv[0])) ? 1 : 0);
}

void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Numbers and NULL are no dates here, though toDateTime() takes numbers as days.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_int(ctx, 0);
    const QDateTime d = parseDateTimeText(text(argv[0]).trimmed());
    // The value is rounded before its range is tested, as it is where the other functions read a
    // date, so that both agree at the end of the range.
    sqlite3_result_int(ctx, d.isValid() && inDatetimeRange(roundedToDatetime(d)) ? 1 : 0);
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

void fnYear(sqlite3_context* ctx, int, sqlite3_value** argv) { fnYmd(ctx, argv[0], "year"); }
void fnMonth(sqlite3_context* ctx, int, sqlite3_value** argv) { fnYmd(ctx, argv[0], "month"); }
void fnDay(sqlite3_context* ctx, int, sqlite3_value** argv) { fnYmd(ctx, argv[0], "day"); }

void fnObjectHash(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    // The same hash fnObjectId returns. sysObjectsSql() and sysColumnsSql() call this for their id
    // columns, so comparing those with object_id() depends on both going through objectId().
    sqlite3_result_int64(ctx, objectId(text(argv[0])));
}

// tsql_object_id(schema, name) or tsql_object_id('[db].[dbo].[name]')
void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) return sqlite3_result_null(ctx);
    QString schema, name;
    // With two arguments the schema and the name come apart and are used as given. With one, the
    // name is split at its dots and the schema worked out from the database named in it.
    if (argc > 1) {
        schema = text(argv[0]);
        name = text(argv[1]);
    } else {
        QStringList parts = text(argv[0]).split(QLatin1Char('.'));
        for (QString& p : parts) {
            p = p.trimmed();
            if (p.startsWith(QLatin1Char('[')) && p.endsWith(QLatin1Char(']'))) p = p.mid(1, p.size() - 2);
        }
        name = parts.constLast();
        // The database counts as named when there are at least three parts; for 'dbo.t' it is
        // empty and the schema is main. A name beginning with # is a temporary table wherever it
        // is said to be.
        const QString db = parts.size() >= 3 ? parts.first() : QString();
        if (name.startsWith(QLatin1Char('#')) || db.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0) schema = QStringLiteral("temp");
        else if (db.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0) schema = QStringLiteral("MSDB");
        else schema = QStringLiteral("main");
    }
    if (schema.isEmpty()) schema = QStringLiteral("main");
    // A table is found without a statement of its own; a view, or nothing,
    // through the schema's catalogue.
    sqlite3* const db = sqlite3_context_db_handle(ctx);
    // Without a column name SQLite just tells whether the table exists. It gives an error for a
    // view, which the query below then looks for.
    if (sqlite3_table_column_metadata(db, schema.toUtf8().constData(), name.toUtf8().constData(), nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr)
        == SQLITE_OK)
        return sqlite3_result_int64(ctx, objectId(name));
    QString s = schema;
    // A schema name cannot be bound as a parameter, so it goes into the text as a quoted
    // identifier with its quotes doubled. The object's name is bound.
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QByteArray sql = QStringLiteral("SELECT 1 FROM \"%1\".sqlite_master WHERE type IN ('table','view') AND name=?1 COLLATE NOCASE").arg(s).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return sqlite3_result_null(ctx); // unknown schema: no such object
    }
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
    // One row is enough to know that the object exists. The id is worked out from the name asked
    // for, and since the hash folds case, the spelling does not matter.
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (found) sqlite3_result_int64(ctx, objectId(name));
    else sqlite3_result_null(ctx);
}


bool isZero(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return sqlite3_value_int64(v) == 0;
    case SQLITE_FLOAT: return sqlite3_value_double(v) == 0.0;
    case SQLITE_TEXT: {
        double d; bool integral; qint64 i;
        // Text is converted as the division would convert it, so '0' and '0.0' count as zero. Text
        // that is no number is not zero.
        return parseNumber(text(v), &d, &integral, &i) && d == 0.0;
    }
    // NULL is not zero: fnDivisor passes it on, and the division gives NULL.
    default: return false;
    }
}

// The divisor of '/': passed through, or the server's error when it is zero
// (SQLite would give NULL).
void fnDivisor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isZero(argv[0])) return error(ctx, serverMessage(ServerError::DivideByZero));
    sqlite3_result_value(ctx, argv[0]);
}

// '%': the server's remainder, which also takes decimals (SQLite's truncates
// them to integers first), and fails on a zero divisor.
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    double a, b; bool ia, ib; qint64 xa, xb;
    if (!numberArg(ctx, argv[0], &a, &ia, &xa) || !numberArg(ctx, argv[1], &b, &ib, &xb)) return;
    if (b == 0.0) return error(ctx, serverMessage(ServerError::DivideByZero));
    // The remainder by -1 is 0 for every number, and it is answered without the operation because
    // the smallest 64 bit integer divided by -1 overflows. Otherwise the result has the sign of
    // the dividend: -7 % 3 is -1.
    if (ia && ib) return sqlite3_result_int64(ctx, xb == -1 ? 0 : xa % xb);
    sqlite3_result_double(ctx, std::fmod(a, b));
}

// '+' whose operand types are known only now: text + text concatenates,
// anything else adds numbers (text converted, as SQL Server does).
void fnPlus(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    // A blob counts as text here. Both have to be text to be joined; with one number among them
    // the other side is converted.
    const bool textA = ta == SQLITE_TEXT || ta == SQLITE_BLOB, textB = tb == SQLITE_TEXT || tb == SQLITE_BLOB;
    if (textA && textB) {
        QByteArray r(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
        r.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
        return sqlite3_result_text(ctx, r.constData(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
    }
    // True when exactly one side is text and the other an integer. Beside a float the text may
    // have decimals, and numberArg() below does the converting.
    if (textA != textB && (textA ? tb : ta) == SQLITE_INTEGER) {
        // beside an int, text converts to int: '1.5' + 1 fails as on the server
        const QString s = text(textA ? argv[0] : argv[1]);
        double d; bool integral; qint64 i;
        if (!parseNumber(s, &d, &integral, &i) || !integral)
            return error(ctx, serverMessage(ServerError::NotANumber, {s.left(100), QStringLiteral("int")}));
    }
    double a, b; bool ia, ib; qint64 xa, xb;
    if (!numberArg(ctx, argv[0], &a, &ia, &xa) || !numberArg(ctx, argv[1], &b, &ib, &xb)) return;
    if (ia && ib) {
        qint64 r;
        // A sum beyond 64 bits is not wrapped: it falls through to the sum in doubles.
        if (!__builtin_add_overflow(xa, xb, &r)) return sqlite3_result_int64(ctx, r);
    }
    sqlite3_result_double(ctx, a + b);
}

// tsql_as_number(x, 'int' | 'bit' | 'numeric'): text compared with a number
// of that type, converted as the server converts it; numbers and NULL pass.
void fnAsNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int vt = sqlite3_value_type(argv[0]);
    if (vt != SQLITE_TEXT && vt != SQLITE_BLOB) return sqlite3_result_value(ctx, argv[0]);
    const auto* type = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // A missing type counts as numeric, and because of that type is not null when it is compared
    // further down.
    const bool toNumeric = !type || !std::strcmp(type, "numeric");
    const QString s = text(argv[0]);
    const QString trimmed = s.trimmed();
    if (toNumeric) {
        double d; bool integral; qint64 i;
        // For numeric, blank text fails, whereas for int and bit below it is 0.
        if (trimmed.isEmpty() || !parseNumber(trimmed, &d, &integral, &i))
            return error(ctx, serverMessage(ServerError::BadNumericText));
        return integral ? sqlite3_result_int64(ctx, i) : sqlite3_result_double(ctx, d);
    }
    const bool toBit = !std::strcmp(type, "bit");
    double d = 0; bool integral = true; qint64 i = 0;
    if (toBit && (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                  || trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0))
        return sqlite3_result_int(ctx, trimmed.size() == 4 ? 1 : 0);
    // blanks are 0, as the server converts them to whole numbers
    if (!trimmed.isEmpty() && (!parseNumber(trimmed, &d, &integral, &i) || !integral))
        return error(ctx, serverMessage(ServerError::NotANumber, {s.left(100), QLatin1String(type)}));
    // Any whole number but 0 is 1 as a bit, so '5' compares as 1.
    if (toBit) return sqlite3_result_int(ctx, i != 0 ? 1 : 0);
    sqlite3_result_int64(ctx, i);
}

// tsql_col(field, table, column, declared type): SysColumns' numbers.
void fnCol(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* c = static_cast<Context*>(sqlite3_user_data(ctx));
    const QString field = text(argv[0]);
    const QString table = text(argv[1]);
    const QString column = text(argv[2]);
    const QString declared = text(argv[3]);
    QString type;
    int length = 0, precision = 0, scale = 0;
    std::optional<CatalogColumn> col;
    // The catalogue's entry comes first. Without a catalogue, or without the column in it, the
    // declared type is taken apart instead.
    if (c->catalog)
        col = c->catalog->column(table, column);
    if (col) {
        type = col->type.toLower();
        length = col->length;
        precision = col->precision;
        scale = col->scale;
    } else {
        type = typeFromDeclared(declared);
        const int open = declared.indexOf(QLatin1Char('('));
        if (open >= 0) {
            // For "numeric(10,2)" the numbers are 10 and 2: the first serves as both length and
            // precision, the second is the scale. Something that is no number, such as "max",
            // gives 0.
            const QStringList nums = declared.mid(open + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
            if (!nums.isEmpty()) { length = nums[0].trimmed().toInt(); precision = length; }
            if (nums.size() > 1) scale = nums[1].trimmed().toInt();
        }
    }
    const int number = typeNumber(type);
    if (field == QLatin1String("xtype")) return sqlite3_result_int(ctx, number);
    if (field == QLatin1String("scale")) return sqlite3_result_int(ctx, (type == QLatin1String("numeric") || type == QLatin1String("decimal")) ? scale : 0);
    if (field == QLatin1String("prec")) {
        // A precision of 0 means that none is known, and 18 is the server's default.
        if (type == QLatin1String("numeric") || type == QLatin1String("decimal")) return sqlite3_result_int(ctx, precision ? precision : 18);
        if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text"))) return sqlite3_result_int(ctx, length);
        static const QHash<QString, int> prec = {{QStringLiteral("int"), 10}, {QStringLiteral("smallint"), 5},
            {QStringLiteral("tinyint"), 3}, {QStringLiteral("bigint"), 19}, {QStringLiteral("bit"), 1},
            {QStringLiteral("float"), 53}, {QStringLiteral("real"), 24}, {QStringLiteral("money"), 19},
            {QStringLiteral("datetime"), 23}, {QStringLiteral("smalldatetime"), 16}};
        return sqlite3_result_int(ctx, prec.value(type, 0));
    }
    // length in bytes
    if (type == QLatin1String("nvarchar") || type == QLatin1String("nchar")) return sqlite3_result_int(ctx, length * 2);
    if (type.contains(QLatin1String("char"))) return sqlite3_result_int(ctx, length);
    static const QHash<QString, int> sizes = {{QStringLiteral("int"), 4}, {QStringLiteral("smallint"), 2},
        {QStringLiteral("tinyint"), 1}, {QStringLiteral("bigint"), 8}, {QStringLiteral("bit"), 1},
        {QStringLiteral("float"), 8}, {QStringLiteral("real"), 4}, {QStringLiteral("money"), 8},
        {QStringLiteral("datetime"), 8}, {QStringLiteral("smalldatetime"), 4}, {QStringLiteral("numeric"), 9},
        {QStringLiteral("decimal"), 9}, {QStringLiteral("text"), 16}, {QStringLiteral("ntext"), 16}, {QStringLiteral("image"), 16}};
    sqlite3_result_int(ctx, sizes.value(type, 0));
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // SQLite calls like() for x LIKE y with the pattern first: argv[0] is the pattern and argv[1]
    // the text searched.
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) return sqlite3_result_null(ctx);
    QChar escape;
    if (argc > 2) {
        const QString e = text(argv[2]);
        if (e.size() != 1) return error(ctx, serverMessage(ServerError::BadEscape, {e}));
        escape = e.at(0);
    }
    // A constant pattern is compiled once per statement.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new LikePattern(valueText(argv[0]), escape);
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<LikePattern*>(p); });
        // SQLite may drop what it is given at once, calling its destructor, so the pointer just
        // handed over must not be used. Asking again tells whether the pattern was kept.
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) { // not kept (the pattern is not constant): use it once
            const LikePattern once(valueText(argv[0]), escape);
            return sqlite3_result_int(ctx, once.matches(valueText(argv[1])) ? 1 : 0);
        }
    }
    // Text is matched on its UTF-8 bytes without making a QString for each row. Numbers take the
    // way through valueText() below.
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const auto* subject = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        return sqlite3_result_int(ctx, pattern->matchesUtf8(subject, sqlite3_value_bytes(argv[1])) ? 1 : 0);
    }
    sqlite3_result_int(ctx, pattern->matches(valueText(argv[1])) ? 1 : 0);
}

#ifndef KORVEX_SQLITE_EXTENSION
// tsql_search(pattern): the trigram index's query for a LIKE pattern;
// tsql_search(column, pattern, column, pattern...): the one query for the
// patterns each in its column (see TrigramSearch.h). The connection runs the
// indexed form only for patterns that have one; any other is an error, never
// rows the LIKE would not give.
void fnSearch(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The finished query of an earlier row, kept by SQLite in the slot of the first argument.
    if (auto* phrase = static_cast<QByteArray*>(sqlite3_get_auxdata(ctx, 0)))
        return sqlite3_result_text(ctx, phrase->constData(), int(phrase->size()), SQLITE_TRANSIENT);
    const auto query = [&]() -> std::optional<QString> {
        if (argc == 1)
            return sqlite3_value_type(argv[0]) == SQLITE_TEXT ? trigramPhrase(text(argv[0])) : std::nullopt;
        // Several arguments have to come in pairs of column and pattern. An odd count, or an
        // argument that is not text, leaves no query and ends in the error below.
        if (argc < 2 || argc % 2 != 0)
            return std::nullopt;
        std::vector<ColumnPattern> searched;
        for (int i = 0; i < argc; i += 2) {
            if (sqlite3_value_type(argv[i]) != SQLITE_TEXT || sqlite3_value_type(argv[i + 1]) != SQLITE_TEXT)
                return std::nullopt;
            searched.push_back({text(argv[i]), text(argv[i + 1])});
        }
        return trigramQuery(searched);
    };
    const std::optional<QString> phrase = query();
    if (!phrase)
        return error(ctx, serverMessage(ServerError::Internal, {QStringLiteral("search index")}));
    auto* utf8 = new QByteArray(phrase->toUtf8());
    // The result is set before the bytes are handed over, because sqlite3_set_auxdata() may delete
    // them at once. SQLite has its own copy by then.
    sqlite3_result_text(ctx, utf8->constData(), int(utf8->size()), SQLITE_TRANSIENT);
    sqlite3_set_auxdata(ctx, 0, utf8, [](void* p) { delete static_cast<QByteArray*>(p); });
}
#endif

// Where two texts' bytes first differ (m when the first m are the same),
// eight at a time: keys mostly share a long prefix (a day, a store, the
// letter and zeros of a number), and sorting by several keys compares many
// that are the same throughout.
int firstDifference(const unsigned char* a, const unsigned char* b, int m)
{
    // Gives an index from 0 to m. Both texts must have at least m bytes.
    int i = 0;
    for (; i + 8 <= m; i += 8) {
        std::uint64_t x, y;
        // Copied because the texts need not be aligned for an eight byte read.
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        // The bits that differ are those set in x ^ y. On a little endian machine the first byte
        // is the lowest, so the zeros below the first set bit, divided by 8, count the equal
        // bytes: a first difference in bit 26 is in byte 3. On a big endian one the zeros are
        // counted from the top.
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return i + std::countr_zero(x ^ y) / 8;
            else
                return i + std::countl_zero(x ^ y) / 8;
        }
    }
    // Finishes the last bytes, fewer than eight of them.
    while (i < m && a[i] == b[i])
        ++i;
    return i;
}

// The TSQLCI collation: case is ignored and so are trailing blanks, which makes 'ab' equal to 'AB
// '. SQLite sorts and searches indexes by it, so it has to be a consistent order for any pair of
// texts, and an index built before a change to that order would have to be rebuilt.
int compareTsqlCi(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ') --n1;
    while (n2 > 0 && b[n2 - 1] == ' ') --n2;
    const int m = std::min(n1, n2);
    // The bytes both share compare equal in any case: the comparison starts
    // where they part, at the start of the character there (a character of
    // several bytes may share its first ones with another).
    int from = firstDifference(a, b, m);
    // Steps back over the bytes that continue a character, which have the top bits 10, to the one
    // that begins it. Starting in the middle would hand a broken character to the case folding
    // below.
    while (from > 0 && from < m && (a[from] & 0xC0) == 0x80)
        --from;
    for (int i = from; i < m; ++i) {
        unsigned ca = a[i], cb = b[i];
        // True when either byte is beyond ASCII. While both are ASCII, the loop goes on byte by
        // byte and needs no QString.
        if ((ca | cb) & 0x80) {
            // A character of ASCII against one beyond it (a code typed
            // against a name in Chinese, mostly): every character beyond
            // ASCII folds to one beyond it, but the Kelvin sign and the long
            // s (to k and s), so the order is told here.
            if ((ca & 0x80) != (cb & 0x80)) {
                const bool firstBeyond = (ca & 0x80) != 0;
                const unsigned char* beyond = firstBeyond ? a + i : b + i;
                const int left = firstBeyond ? n1 - i : n2 - i;
                const bool longS = left >= 2 && beyond[0] == 0xC5 && beyond[1] == 0xBF;
                const bool kelvin = left >= 3 && beyond[0] == 0xE2 && beyond[1] == 0x84 && beyond[2] == 0xAA;
                // Only for those two characters can the order differ from that of the bytes' top
                // bits, so they alone go on to the full folding.
                if (!longS && !kelvin)
                    return firstBeyond ? 1 : -1;
            }
            // The same bytes are the same text in any case (a lot's number
            // in Chinese looked up by itself, mostly).
            if (n1 == n2 && std::memcmp(a + i, b + i, std::size_t(n1 - i)) == 0)
                return 0;
            // From here the rest of both texts is folded and compared as a whole. All before i has
            // been found equal.
            const QString sa = QString::fromUtf8(reinterpret_cast<const char*>(a + i), n1 - i).toCaseFolded();
            const QString sb = QString::fromUtf8(reinterpret_cast<const char*>(b + i), n2 - i).toCaseFolded();
            const int r = sa.compare(sb);
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        // Letters are compared as small ones, which also settles where the signs between Z and a
        // sort: '_' comes before every letter.
        if (ca >= 'A' && ca <= 'Z') ca += 32;
        if (cb >= 'A' && cb <= 'Z') cb += 32;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One text is the beginning of the other, apart from case, and the shorter comes first: 'ab'
    // before 'ABC'.
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

} // namespace

// Has to run on a connection before translated statements are prepared on it. The clock is moved
// into the context; the catalogue is kept as a pointer and stays the caller's.
void registerFunctions(sqlite3* db, std::function<QDateTime()> clock, const Catalog* catalog)
{
    auto* context = new Context{std::move(clock), catalog};
    sqlite3_create_collation_v2(db, "TSQLCI", SQLITE_UTF8, nullptr, compareTsqlCi, nullptr);
#ifndef KORVEX_SQLITE_EXTENSION
    // TSQLCI takes 'ab' and 'ab  ' (a char(n) column's text) for equal, but
    // the Bloom filters SQLite builds for joins (3.38 to 3.41) hash text by
    // its length and would drop such matches: they are turned off.
    constexpr unsigned kBloomFilterOptimisation = 0x00080000;
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilterOptimisation);
#endif
    // Deterministic allows SQLite to work out a call with constant arguments once, and innocuous
    // allows it in views and triggers also where the schema is not trusted. A function may have
    // these flags if its result depends on its arguments alone.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Def { const char* name; int argc; void (*fn)(sqlite3_context*, int, sqlite3_value**); int flags; };
    // One row for each argument count a name accepts, since SQLite picks the function by both; the
    // bodies tell them apart by argc. Four names lack the pure flags: tsql_getdate, tsql_newid,
    // tsql_object_id and tsql_col, whose results depend on the clock, on chance, on the schema or
    // on the catalogue. The two like entries replace SQLite's own LIKE on this connection.
    const Def defs[] = {
        {"like", 2, fnLike, pure},              {"like", 3, fnLike, pure},
        {"tsql_datediff", 3, fnDateDiff, pure}, {"tsql_dateadd", 3, fnDateAdd, pure},
        {"tsql_datepart", 2, fnDatePart, pure}, {"tsql_datename", 2, fnDateName, pure},
        {"tsql_getdate", 0, fnGetDate, SQLITE_UTF8}, {"tsql_datetime", 1, fnDateTime, pure},
        {"tsql_convert", 2, fnConvert, pure},   {"tsql_convert", 3, fnConvert, pure},
        {"tsql_convert", 4, fnConvert, pure},   {"tsql_len", 1, fnLen, pure},
        {"tsql_datalength", 1, fnDataLength, pure}, {"tsql_datalength", 2, fnDataLength, pure},
        {"tsql_fill", 2, fnFill, pure},         {"tsql_text", 2, fnText, pure},
        {"tsql_numeric", 3, fnNumeric, pure},   {"tsql_column_round", 2, fnColumnRound, pure},
        {"tsql_right", 2, fnRight, pure},
        {"tsql_left", 2, fnLeft, pure},
        {"tsql_substring", 3, fnSubstring, pure}, {"tsql_replace", 3, fnReplace, pure},
        {"tsql_charindex", 2, fnCharIndex, pure}, {"tsql_charindex", 3, fnCharIndex, pure},
        {"tsql_patindex", 2, fnPatIndex, pure}, {"tsql_replicate", 2, fnReplicate, pure},
        {"tsql_space", 1, fnSpace, pure},       {"tsql_str", 1, fnStr, pure},
        {"tsql_str", 2, fnStr, pure},           {"tsql_str", 3, fnStr, pure},
        {"tsql_stuff", 4, fnStuff, pure},       {"tsql_upper", 1, fnUpper, pure},
        {"tsql_lower", 1, fnLower, pure},       {"tsql_round", 2, fnRound, pure},
        {"tsql_round", 3, fnRound, pure},       {"tsql_ceiling", 1, fnIntegralMath<ceilFn>, pure},
        {"tsql_floor", 1, fnIntegralMath<floorFn>, pure}, {"tsql_sign", 1, fnSign, pure},
        {"tsql_sqrt", 1, fnSqrt, pure},         {"tsql_square", 1, fnSquare, pure},
        {"tsql_power", 2, fnPower, pure},       {"tsql_isnumeric", 1, fnIsNumeric, pure},
        {"tsql_isdate", 1, fnIsDate, pure},     {"tsql_newid", 0, fnNewId, SQLITE_UTF8},
        {"tsql_year", 1, fnYear, pure},         {"tsql_month", 1, fnMonth, pure},
        {"tsql_day", 1, fnDay, pure},           {"tsql_object_hash", 1, fnObjectHash, pure},
        {"tsql_object_id", 1, fnObjectId, SQLITE_UTF8}, {"tsql_object_id", 2, fnObjectId, SQLITE_UTF8},
        {"tsql_plus", 2, fnPlus, pure},         {"tsql_divisor", 1, fnDivisor, pure},
        {"tsql_mod", 2, fnMod, pure},         {"tsql_col", 4, fnCol, SQLITE_UTF8},
        {"tsql_as_number", 2, fnAsNumber, pure},
        {"tsql_decimal", 2, fnDecimal, pure},   {"tsql_truncate", 2, fnTruncate, pure},
        {"tsql_decimal_text", 2, fnDecimalText, pure},
    };
    void (*destroy)(void*) = [](void* p) { delete static_cast<Context*>(p); };
    // The functions share one context, so one registration alone may carry the destructor, or it
    // would be deleted several times. That is the first row, the two argument like: replacing it
    // later would free the context while the others still point to it.
    bool first = true;
    for (const Def& d : defs) {
        // The context is freed with the handle, through the first function's destructor.
        sqlite3_create_function_v2(db, d.name, d.argc, d.flags, context, d.fn, nullptr, nullptr,
                                   first ? destroy : nullptr);
        first = false;
    }
    // The aggregates need no context: their state is in the memory SQLite keeps for each group.
    // tsql_avg has the same step as tsql_sum and differs in how it ends.
    sqlite3_create_function_v2(db, "tsql_sum", 1, pure, nullptr, nullptr, decimalSumStep, decimalSumFinal, nullptr);
    for (const int argc : {1, 2})
        sqlite3_create_function_v2(db, "tsql_avg", argc, pure, nullptr, nullptr, decimalSumStep, decimalAverageFinal, nullptr);
#ifndef KORVEX_SQLITE_EXTENSION
    sqlite3_create_function_v2(db, "tsql_search", 1, pure, nullptr, fnSearch, nullptr, nullptr, nullptr);
    // -1 accepts any number of arguments, for the pairs of column and pattern; fnSearch checks the
    // count itself.
    sqlite3_create_function_v2(db, "tsql_search", -1, pure, nullptr, fnSearch, nullptr, nullptr, nullptr);
#endif
}

} // namespace db::tsql
