#pragma once
// A minimal worksheet file (.xls, BIFF records): a start-of-file record, a
// code-page record, text, number and integer cells, and an end-of-file
// record. Text is written in GBK; the code-page record (936) tells any reader
// so, whatever its own locale.
//
// Records, all little-endian (type, length of the data, data):
//   0x0809 start of file: version 0, worksheet (0x0010), build 0, year 0
//   0x0042 code page 936
//   0x0204 text cell:    row, column, format 0, byte length, GBK bytes
//   0x0203 number cell:  row, column, format 0, IEEE double
//   0x027E integer cell: row, column, format 0, value * 4 + 2
//   0x000A end of file

#include <QFile>
#include <QString>
#include <cstdint>

namespace files {

class XlsWriter {
public:
    // Rows and columns are 16-bit in the records.
    static constexpr int MaxRow = 0xFFFF;
    static constexpr int MaxColumn = 0xFFFF;
    // A record of this worksheet format (a BIFF5 stream: byte strings under a
    // code page) holds at most 2080 bytes of data. Spreadsheet programs do
    // not join a text cell continued in further records, so a text cell holds
    // at most MaxTextBytes of GBK (1036 Chinese characters) and longer text is
    // cut at a character boundary.
    static constexpr int MaxRecordData = 2080;
    static constexpr int MaxTextBytes = MaxRecordData - 8;
    // Integers of this magnitude or more do not fit an integer cell and are
    // written as number cells.
    static constexpr std::int64_t IntegerCellLimit = std::int64_t(1) << 29;

    // Replaces the file and writes the start-of-file records. Throws
    // std::runtime_error when the file cannot be created.
    explicit XlsWriter(const QString& fileName);
    // Finishes the file when finish() was not called (errors are then lost).
    ~XlsWriter();
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;

    // Cells; a row or column past the limits throws std::out_of_range.
    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value);
    void writeInteger(int row, int column, std::int64_t value);

    // Writes the end-of-file record and closes the file; throws
    // std::runtime_error when writing failed.
    void finish();

private:
    void record(std::uint16_t type, const QByteArray& data);
    static QByteArray cellHeader(int row, int column);

    QFile file_;
    bool finished_ = false;
};

} // namespace files
