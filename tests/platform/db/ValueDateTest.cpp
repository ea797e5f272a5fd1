// Dates as the layer writes and reads them: the canonical texts (read and
// written without the general pattern) and the other spellings a user or an
// old file gives, which the general pattern reads.
#include "platform/db/Value.h"

#include <gtest/gtest.h>

using db::canonicalDateTime;
using db::parseDateTime;

// Checks reading and writing of date texts against tables of examples. The first test turns texts
// into date-times, with an invalid one expected for what cannot be read. The second writes
// date-times as text, then reads that text and writes it again, so the two directions are held to
// agree.
TEST(ValueDates, TextsReadAsTheyMean)
{
    struct Case { const char* text; QDateTime expected; };
    const QDate march(2024, 3, 1);
    // A lone .5 is a fraction of a second, 500 ms, not 5 ms. Impossible days, hours and minutes
    // are refused, not carried over, and so are stray letters.
    const std::vector<Case> cases = {
        {"2024-03-01", QDateTime(march, QTime(0, 0))},
        {"2024-03-01 10:20:30", QDateTime(march, QTime(10, 20, 30))},
        {"2024-03-01 10:20:30.125", QDateTime(march, QTime(10, 20, 30, 125))},
        {" 2024-03-01 ", QDateTime(march, QTime(0, 0))},
        {"2024-3-1", QDateTime(march, QTime(0, 0))},
        {"2024/03/01 10:20", QDateTime(march, QTime(10, 20))},
        {"2024-03-01T10:20:30", QDateTime(march, QTime(10, 20, 30))},
        {"2024-03-01 10:20:30.5", QDateTime(march, QTime(10, 20, 30, 500))},
        {"20240301", QDateTime(march, QTime(0, 0))},
        {"0005-01-02", QDateTime(QDate(5, 1, 2), QTime(0, 0))},
        {"2024-02-30", QDateTime()},
        {"2024-03-01 25:00:00", QDateTime()},
        {"2024-03-01 10:61:00.000", QDateTime()},
        {"2024-0a-01", QDateTime()},
        {"2024-03-01x", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDateTime(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(ValueDates, WrittenInTheShortestCanonicalForm)
{
    struct Case { QDateTime value; const char* text; };
    const QDate march(2024, 3, 1);
    // Midnight drops the time and whole seconds drop the fraction. 999 ms is 299.7 steps of 1/300
    // s, which rounds to 300, a full second; 23:59:59 thus becomes midnight and only the new date
    // is written.
    const std::vector<Case> cases = {
        {QDateTime(march, QTime(0, 0)), "2024-03-01"},
        {QDateTime(march, QTime(9, 5, 7)), "2024-03-01 09:05:07"},
        {QDateTime(march, QTime(9, 5, 7, 10)), "2024-03-01 09:05:07.010"},
        {QDateTime(march, QTime(23, 59, 59, 999)), "2024-03-02"},   // to whole 1/300 s: the next day
        {QDateTime(QDate(5, 1, 2), QTime(0, 0)), "0005-01-02"},
        {QDateTime(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(canonicalDateTime(c.value), QString::fromLatin1(c.text));
        // Texts are compared, not values, since rounding may already have moved the value.
        if (c.value.isValid())
            EXPECT_EQ(canonicalDateTime(parseDateTime(canonicalDateTime(c.value))), QString::fromLatin1(c.text));
    }
}
