#pragma once
// One value of a dataset row in 16 bytes: null, integer, real, text of up to
// seven UTF-16 units held inline, or longer text / a blob whose bytes live in
// the dataset's arena (the cell keeps a pointer and a length).

#include "platform/db/Value.h"

#include <QStringView>
#include <cstdint>
#include <cstring>

namespace db {

struct alignas(8) DataSetCell {
    enum Tag : std::uint8_t { Null = 0, Integer, Real, ShortText, LongText, Blob };
    static constexpr int inlineCapacity = 7;

    char16_t chars[inlineCapacity];   // inline text, or the bytes of a number / pointer+length
    std::uint8_t length;              // inline text length
    std::uint8_t tag;

    DataSetCell() : chars{}, length(0), tag(Null) {}

    bool isNull() const { return tag == Null; }
    bool isNumber() const { return tag == Integer || tag == Real; }
    bool isText() const { return tag == ShortText || tag == LongText; }

    std::int64_t integer() const { std::int64_t v; std::memcpy(&v, chars, 8); return v; }
    double real() const { double v; std::memcpy(&v, chars, 8); return v; }
    double number() const { return tag == Integer ? static_cast<double>(integer()) : real(); }
    const void* pointer() const { const void* p; std::memcpy(&p, chars, sizeof p); return p; }
    std::uint32_t size() const { std::uint32_t n; std::memcpy(&n, chars + 4, 4); return n; }

    QStringView text() const
    {
        if (tag == ShortText)
            return QStringView(chars, length);
        if (tag == LongText)
            return QStringView(static_cast<const char16_t*>(pointer()), static_cast<qsizetype>(size()));
        return {};
    }
    QByteArrayView blob() const
    {
        return tag == Blob ? QByteArrayView(static_cast<const char*>(pointer()), static_cast<qsizetype>(size()))
                           : QByteArrayView();
    }

    void setNull() { *this = DataSetCell(); }
    void setInteger(std::int64_t v) { tag = Integer; length = 0; std::memcpy(chars, &v, 8); }
    void setReal(double v) { tag = Real; length = 0; std::memcpy(chars, &v, 8); }
    // Only for text of at most inlineCapacity units.
    void setShortText(const char16_t* text, int n)
    {
        tag = ShortText;
        length = static_cast<std::uint8_t>(n);
        std::memcpy(chars, text, static_cast<std::size_t>(n) * 2);
    }
    void setExternal(Tag external, const void* data, std::uint32_t n)
    {
        tag = external;
        length = 0;
        std::memcpy(chars, &data, sizeof data);
        std::memcpy(chars + 4, &n, 4);
    }

    Value toValue() const;
};
static_assert(sizeof(DataSetCell) == 16);

// Exact equality (same kind and content; integers and reals compare by value).
// Used for change detection.
bool sameCell(const DataSetCell& a, const DataSetCell& b);

// Ordering as the client sorts and filters: null first, then numbers, then
// text (without regard to case and trailing blanks), then blobs. Text that
// reads as a number compares numerically with a number.
int compareCells(const DataSetCell& a, const DataSetCell& b);

// Text comparison of the server's collation: case-insensitive, trailing blanks ignored.
int compareText(QStringView a, QStringView b);

} // namespace db
