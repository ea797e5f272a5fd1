/*
 * Cuts a byte array into a flat list of records by following each four-byte little-endian header,
 * type then data length, to the next one. The accessors then read numbers from a record's data at
 * byte offsets counted from the end of its header. The whole number must lie inside the data.
 */
#pragma once
// Splits a worksheet file into its records, for tests that check the bytes.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_files {

struct XlsRecord {
    std::uint16_t type = 0;
    QByteArray data;
    std::uint16_t u16(int at) const { return qFromLittleEndian<std::uint16_t>(data.constData() + at); }
    std::int32_t i32(int at) const { return qFromLittleEndian<std::int32_t>(data.constData() + at); }
    double f64(int at) const
    {
        const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(data.constData() + at);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

inline std::vector<XlsRecord> splitRecords(const QByteArray& bytes)
{
    std::vector<XlsRecord> out;
    int at = 0;
    while (at + 4 <= bytes.size()) {
        XlsRecord r;
        r.type = qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
        const int length = qFromLittleEndian<std::uint16_t>(bytes.constData() + at + 2);
        // mid() returns only what is left when length runs past the end, so a cut-off last record
        // is shorter than its header says.
        r.data = bytes.mid(at + 4, length);
        at += 4 + length;
        out.push_back(r);
    }
    return out;
}

} // namespace testing_files
