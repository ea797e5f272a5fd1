#pragma once
// A database value as the client sees it: null, integer, real, text or blob.
// Dates travel as canonical text ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss");
// the field that holds them knows they are dates.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <variant>

namespace db {

class Value {
public:
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : data_(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : data_(v) {}
    Value(bool v) : data_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    Value(double v) : data_(v) {}
    Value(const QString& v) : data_(v) {}
    Value(const char* utf8) : data_(QString::fromUtf8(utf8)) {}
    Value(const QByteArray& v) : data_(v) {}
    // A date-time becomes canonical text: the time part only when it is not midnight.
    Value(const QDateTime& v);
    Value(const QDate& v);

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // ADO's reading rules: a null reads as 0, "", false or an invalid date.
    std::int64_t toInt() const;
    double toDouble() const;
    QString toString() const;
    // The text a Text value holds, read in place (no copy); null for others.
    const QString* text() const { return std::get_if<QString>(&data_); }
    bool toBool() const;
    QDateTime toDateTime() const;
    QByteArray toBlob() const;
    QVariant toVariant() const;
    static Value fromVariant(const QVariant& v);

    // Equality as the client compares values: same type and same content
    // (integers and reals compare numerically).
    bool operator==(const Value& other) const;

private:
    std::variant<std::monostate, std::int64_t, double, QString, QByteArray> data_;
};

// A date-time as datetime keeps it: 1/300 of a second, the milliseconds
// rounded to .000, .003 or .007 (.999 is the next second).
QDateTime roundedToDatetime(const QDateTime& dt);
// Canonical text of a date-time as stored in the database, rounded as above.
QString canonicalDateTime(const QDateTime& dt);
// Parses the date texts the database and the users write ("yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss[.zzz]", "yyyy/M/d", "yyyyMMdd"); invalid on failure.
QDateTime parseDateTime(const QString& text);

} // namespace db
