/*
 * Converts database values between the form they are kept in and the type a caller asks for, and
 * compares them. A stored type that does not fit the question yields 0, empty, false or an invalid
 * date, not an error. Date-times enter through canonicalDateTime, which rounds them with
 * roundedToDatetime before writing text, and come back through parseDateTime, which tries the
 * fixed layouts of parseCanonical before the looser patterns. The parser's last result is kept per
 * thread, so it needs no lock.
 */
#include "platform/db/Value.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace db {

QDateTime roundedToDatetime(const QDateTime& dt)
{
    if (!dt.isValid())
        return dt;
    const int ms = dt.time().msec();
    // Integer division does the rounding: 5 ms gives 20, then 21 / 3 = 7; 2 ms gives 10, then 11 /
    // 3 = 3. 999 ms gives 3000 and then 1000, more than a millisecond field can hold, so the carry
    // is made on the milliseconds of the whole day.
    const int kept = ((ms * 3 + 5) / 10 * 10 + 1) / 3;   // to whole 1/300 s and back
    if (kept == ms)
        return dt;
    QDateTime r = dt;
    const int ofDay = dt.time().msecsSinceStartOfDay() - ms + kept;
    // 23:59:59.999 comes to exactly 86400000, which no QTime can hold; it becomes midnight of the
    // next day.
    if (ofDay >= 24 * 3600 * 1000) {
        r.setDate(dt.date().addDays(1));
        r.setTime(QTime(0, 0));
    } else {
        r.setTime(QTime::fromMSecsSinceStartOfDay(ofDay));
    }
    return r;
}

namespace {

// Writes n as `width` decimal digits.
QChar* putDigits(QChar* out, int n, int width)
{
    // Filled from the last digit, so 7 at width 2 becomes 07. A number wider than the field would
    // lose its leading digits.
    for (int i = width - 1; i >= 0; --i, n /= 10)
        out[i] = QChar(u'0' + n % 10);
    return out + width;
}

// The value of `width` ASCII digits at `at`, or -1.
int digitsAt(QStringView t, qsizetype at, int width)
{
    int n = 0;
    for (qsizetype i = at; i < at + width; ++i) {
        // Only ASCII digits count; the caller has checked that the text reaches at + width.
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The canonical texts this layer writes ("yyyy-MM-dd", with " HH:mm:ss" and
// ".zzz"), read without the general pattern; anything else gives nullopt.
std::optional<QDateTime> parseCanonical(QStringView t)
{
    const qsizetype n = t.size();
    // The length is tested first, so that t[4] and t[7] are not read in a shorter text.
    if ((n != 10 && n != 19 && n != 23) || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    const int year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate d(year, month, day);
    // An invalid date-time differs from nullopt: 2023-02-30 has the canonical layout but is no
    // date, so parsing ends here, while nullopt sends the text on to the patterns.
    if (!d.isValid())
        return QDateTime();
    if (n == 10)
        return QDateTime(d, QTime(0, 0));
    if (t[10] != u' ' || t[13] != u':' || t[16] != u':' || (n == 23 && t[19] != u'.'))
        return std::nullopt;
    const int hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    const int ms = n == 23 ? digitsAt(t, 20, 3) : 0;
    if (hour < 0 || minute < 0 || second < 0 || ms < 0)
        return std::nullopt;
    const QTime time(hour, minute, second, ms);
    if (!time.isValid())
        return QDateTime();
    return QDateTime(d, time);
}

} // namespace

QString canonicalDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // Rounding comes before the midnight test: 23:59:59.999 is written as the bare next date, not
    // with a time of 00:00:00.
    const QDateTime dt = roundedToDatetime(value);
    const QDate date = dt.date();
    const QTime time = dt.time();
    if (date.year() < 1 || date.year() > 9999) {
        if (time == QTime(0, 0))
            return date.toString(QStringLiteral("yyyy-MM-dd"));
        if (time.msec() != 0)
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // Written by hand: this runs for every date bound or stored.
    const bool midnight = time == QTime(0, 0);
    const bool ms = !midnight && time.msec() != 0;
    QString text(midnight ? 10 : ms ? 23 : 19, Qt::Uninitialized);
    QChar* out = text.data();
    out = putDigits(out, date.year(), 4);
    *out++ = u'-';
    out = putDigits(out, date.month(), 2);
    *out++ = u'-';
    out = putDigits(out, date.day(), 2);
    if (!midnight) {
        *out++ = u' ';
        out = putDigits(out, time.hour(), 2);
        *out++ = u':';
        out = putDigits(out, time.minute(), 2);
        *out++ = u':';
        out = putDigits(out, time.second(), 2);
        if (ms) {
            *out++ = u'.';
            putDigits(out, time.msec(), 3);
        }
    }
    return text;
}

namespace {

QDateTime parseAnyDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (const auto canonical = parseCanonical(t))
        return *canonical;
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)?$)"));
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})$)"));
    QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return {};
    QTime time(0, 0);
    // The compact pattern has three groups and the time is optional in the other, so without an
    // hour the time stays midnight. Absent seconds read as 0.
    if (m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty()) {
        QString ms = m.captured(7);
        // The digits are a fraction, so zeros go on the right: ".5" is 500 ms, not 5.
        while (!ms.isEmpty() && ms.size() < 3)
            ms += QLatin1Char('0');
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
        if (!time.isValid())
            return {};
    }
    return QDateTime(d, time);
}

} // namespace

QDateTime parseDateTime(const QString& text)
{
    // A local time takes a look at the time zone to make: a program reads the
    // same few dates again and again (a document's date, line after line),
    // so the thread keeps the last one it made.
    thread_local QString lastText;
    thread_local QDateTime lastValue;
    // A null lastText means that this thread has parsed nothing yet. Failures are remembered too,
    // as an invalid value.
    if (!lastText.isNull() && lastText == text)
        return lastValue;
    QDateTime value = parseAnyDateTime(text);
    lastText = text;
    lastValue = value;
    return value;
}

Value::Value(const QDateTime& v)
{
    // An invalid date-time leaves the value null instead of storing empty text.
    if (v.isValid())
        data_ = canonicalDateTime(v);
}

Value::Value(const QDate& v)
{
    if (v.isValid())
        data_ = v.toString(QStringLiteral("yyyy-MM-dd"));
}

std::int64_t Value::toInt() const
{
    switch (type()) {
    case Type::Integer: return std::get<std::int64_t>(data_);
    // Halves round away from zero: 2.5 reads as 3 and -2.5 as -3.
    case Type::Real: return static_cast<std::int64_t>(std::llround(std::get<double>(data_)));
    case Type::Text: {
        const QString s = std::get<QString>(data_).trimmed();
        bool ok = false;
        // The whole-number reading goes first because a double holds integers exactly only up to
        // 2^53. Text such as "12.5" then falls through to the double and reads as 13.
        const qlonglong i = s.toLongLong(&ok);
        if (ok)
            return i;
        const double d = s.toDouble(&ok);
        return ok ? static_cast<std::int64_t>(std::llround(d)) : 0;
    }
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case Type::Real: return std::get<double>(data_);
    case Type::Text: return std::get<QString>(data_).trimmed().toDouble();
    default: return 0.0;
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Integer: return QString::number(std::get<std::int64_t>(data_));
    case Type::Real: {
        const double d = std::get<double>(data_);
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads as 0.3.
        return QString::number(d, 'g', 15);
    }
    case Type::Text: return std::get<QString>(data_);
    case Type::Blob: return QString::fromUtf8(std::get<QByteArray>(data_));
    default: return {};
    }
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Integer: return std::get<std::int64_t>(data_) != 0;
    case Type::Real: return std::get<double>(data_) != 0.0;
    case Type::Text: {
        const QString s = std::get<QString>(data_).trimmed();
        // Text with a fraction is not a whole number here, so "0.5" reads false although the real
        // 0.5 reads true.
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (s.toLongLong() != 0);
    }
    default: return false;
    }
}

QDateTime Value::toDateTime() const
{
    if (type() == Type::Text)
        return parseDateTime(std::get<QString>(data_));
    return {};
}

QByteArray Value::toBlob() const
{
    if (type() == Type::Blob)
        return std::get<QByteArray>(data_);
    if (type() == Type::Text)
        return std::get<QString>(data_).toUtf8();
    return {};
}

QVariant Value::toVariant() const
{
    switch (type()) {
    case Type::Integer: return QVariant::fromValue<qlonglong>(std::get<std::int64_t>(data_));
    case Type::Real: return std::get<double>(data_);
    case Type::Text: return std::get<QString>(data_);
    case Type::Blob: return std::get<QByteArray>(data_);
    default: return {};
    }
}

Value Value::fromVariant(const QVariant& v)
{
    // A variant that has a type but holds a null must also become a null value, or the default
    // case below would make it empty text.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Value(static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QByteArray: return Value(v.toByteArray());
    default: return Value(v.toString());
    }
}

bool Value::operator==(const Value& other) const
{
    const bool thisNum = type() == Type::Integer || type() == Type::Real;
    const bool otherNum = other.type() == Type::Integer || other.type() == Type::Real;
    if (thisNum && otherNum) {
        // Two integers are compared as integers, since large neighbours can become equal as
        // doubles.
        if (type() == Type::Integer && other.type() == Type::Integer)
            return toInt() == other.toInt();
        return toDouble() == other.toDouble();
    }
    // Two nulls are equal here, unlike in SQL. A number never equals a text, so 1 and "1" differ,
    // and texts compare with case.
    return data_ == other.data_;
}

} // namespace db
