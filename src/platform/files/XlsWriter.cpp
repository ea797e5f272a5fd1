/*
 * Writes one worksheet as a plain run of binary records, each sent to the file as soon as it is
 * built. The constructor writes the opening records, each cell method appends one record, and
 * finish() writes the closing one, so cells must come between the two. Every cell record starts
 * with the bytes of cellHeader(), and record() puts type and length in front of the data and does
 * all the writing.
 */
#include "platform/files/XlsWriter.h"

#include "platform/files/TextCodec.h"

#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace files {

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kGbkCodePage = 936;

void put16(QByteArray& out, std::uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray& out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// GBK bytes cut to at most `limit` without splitting a two-byte character.
QByteArray cutGbk(const QByteArray& bytes, int limit)
{
    if (bytes.size() <= limit)
        return bytes;
    // A byte of 0x81 or more starts a two-byte character. With a limit of 2072, one ASCII letter
    // and 1036 Chinese characters make 2073 bytes; the last character would end at 2073, so the
    // cut falls at 2071.
    int i = 0;
    while (i < bytes.size()) {
        const int width = static_cast<unsigned char>(bytes[i]) >= 0x81 ? 2 : 1;
        if (i + width > limit)
            break;
        i += width;
    }
    return bytes.left(i);
}

} // namespace

XlsWriter::XlsWriter(const QString& fileName) : file_(fileName)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw std::runtime_error("cannot replace " + fileName.toStdString());
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create " + fileName.toStdString() + ": " + file_.errorString().toStdString());
    QByteArray bof;
    put16(bof, 0);       // version
    put16(bof, 0x0010);  // worksheet
    put16(bof, 0);       // build
    put16(bof, 0);       // year
    record(kBof, bof);
    QByteArray codePage;
    put16(codePage, kGbkCodePage);
    record(kCodePage, codePage);
}

XlsWriter::~XlsWriter()
{
    if (!finished_) {
        try {
            finish();
        } catch (...) {
        }
    }
}

void XlsWriter::record(std::uint16_t type, const QByteArray& data)
{
    QByteArray out;
    out.reserve(4 + data.size());
    put16(out, type);
    put16(out, static_cast<std::uint16_t>(data.size()));
    out.append(data);
    if (file_.write(out) != out.size())
        throw std::runtime_error("cannot write " + file_.fileName().toStdString() + ": "
                                 + file_.errorString().toStdString());
}

QByteArray XlsWriter::cellHeader(int row, int column)
{
    // Checked before any byte goes out, so a rejected cell leaves the file as it was.
    if (row < 0 || row > MaxRow || column < 0 || column > MaxColumn)
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column)
                                + ") is outside the worksheet");
    QByteArray out;
    put16(out, static_cast<std::uint16_t>(row));
    put16(out, static_cast<std::uint16_t>(column));
    put16(out, 0);  // cell format
    return out;
}

void XlsWriter::writeText(int row, int column, const QString& text)
{
    QByteArray data = cellHeader(row, column);
    // The 6 header bytes and the 2 length bytes are the 8 that MaxTextBytes leaves free in a
    // record.
    const QByteArray bytes = cutGbk(toGbk(text), MaxTextBytes);
    put16(data, static_cast<std::uint16_t>(bytes.size()));
    data.append(bytes);
    record(kLabel, data);
}

void XlsWriter::writeNumber(int row, int column, double value)
{
    QByteArray data = cellHeader(row, column);
    putDouble(data, value);
    record(kNumber, data);
}

void XlsWriter::writeInteger(int row, int column, std::int64_t value)
{
    if (value >= IntegerCellLimit || value <= -IntegerCellLimit) {
        writeNumber(row, column, static_cast<double>(value));
        return;
    }
    QByteArray data = cellHeader(row, column);
    // The low two bits, set to 2, mark an integer held in the upper 30 bits: 5 becomes 22, -1
    // becomes -2. IntegerCellLimit keeps the result within 32 bits.
    put32(data, static_cast<std::uint32_t>(static_cast<std::int32_t>(value) * 4 + 2));
    record(kRk, data);
}

void XlsWriter::finish()
{
    if (finished_)
        return;
    // Set before writing, so that after a failure here the destructor does not try to finish
    // again.
    finished_ = true;
    record(kEof, {});
    // QFile buffers writes, so a full disk may show only at this point.
    if (!file_.flush())
        throw std::runtime_error("cannot write " + file_.fileName().toStdString());
    file_.close();
}

} // namespace files
