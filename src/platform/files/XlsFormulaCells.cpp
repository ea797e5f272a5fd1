/*
 * Pulls the stored results of formula cells out of an Excel binary workbook without calculating
 * anything. The bytes go through two layers: CompoundFile unpacks the container and joins the
 * scattered sectors of the workbook stream, then Records cuts that stream into typed records.
 * readXlsFormulas first walks the workbook-wide records into Globals (text encoding, number
 * formats, sheet positions) and then has readSheet walk the sheets with them. That order matters,
 * because a formula cell refers to its format by index and a sheet is found by its position in the
 * stream.
 */
#include "platform/files/XlsFormulaCells.h"

#include "platform/files/TextCodec.h"

#include <QtEndian>
#include <cstring>
#include <set>
#include <vector>

namespace files {

namespace {

// Little-endian reads at a byte offset. A read that would pass the end gives 0, so a cut-off
// header or record yields zeros instead of bytes outside the array.
quint16 u16(const QByteArray& data, qsizetype at)
{
    return at >= 0 && at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : 0;
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    return at >= 0 && at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0;
}

// ---- The compound file -----------------------------------------------------------------------

constexpr quint32 EndOfChain = 0xFFFFFFFE;

// Treats the file as numbered sectors linked by a table (the FAT): the entry of sector s holds the
// number of the sector that follows it. The constructor loads the tables and the directory once;
// stream() then looks up a name and joins its sectors.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& file) : file_(file)
    {
        // On an early return valid_ stays false, and stream() then answers every name with an
        // empty array.
        if (!file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")) || file.size() < 512)
            return;
        const quint16 shift = u16(file, 0x1E);
        if (shift != 9 && shift != 12)
            return;
        // The header stores the sector size as a power of two: 9 gives 512 bytes, 12 gives 4096.
        sectorSize_ = 1 << shift;
        miniCutoff_ = u32(file, 0x38);
        // The FAT's sectors: 109 in the header, then the chain of DIFAT sectors.
        std::vector<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = u32(file, 0x4C + 4 * i);
            if (s < EndOfChain)
                fatSectors.push_back(s);
        }
        quint32 difat = u32(file, 0x44);
        // The guard allows at most as many steps as the file has sectors, so a DIFAT chain that
        // points back into itself still ends.
        for (quint32 guard = 0; difat < EndOfChain && guard < sectorCount(); ++guard) {
            const QByteArray sector = sectorAt(difat);
            if (sector.isEmpty())
                break;
            // The last number of a DIFAT sector is the link to the next one, not a FAT sector:
            // with 512 bytes, 127 entries are taken and the 128th is followed.
            for (int i = 0; i + 1 < sectorSize_ / 4; ++i) {
                const quint32 s = u32(sector, 4 * i);
                if (s < EndOfChain)
                    fatSectors.push_back(s);
            }
            difat = u32(sector, sectorSize_ - 4);
        }
        for (const quint32 s : fatSectors) {
            const QByteArray sector = sectorAt(s);
            for (int i = 0; i < sector.size() / 4; ++i)
                fat_.push_back(u32(sector, 4 * i));
        }
        // This needs the complete FAT, and the mini stream below needs the directory, so the steps
        // cannot change places.
        directory_ = chain(fat_, u32(file, 0x30), [this](quint32 s) { return sectorAt(s); }, sectorSize_);
        if (directory_.size() < 128)
            return;
        // The root entry holds the mini stream; the mini FAT is a chain of its own.
        miniStream_ = chain(fat_, u32(directory_, 116), [this](quint32 s) { return sectorAt(s); }, sectorSize_)
                          .left(qsizetype(u32(directory_, 120)));
        const QByteArray miniFat = chain(fat_, u32(file, 0x3C), [this](quint32 s) { return sectorAt(s); }, sectorSize_);
        for (int i = 0; i < miniFat.size() / 4; ++i)
            miniFat_.push_back(u32(miniFat, 4 * i));
        valid_ = true;
    }

    // The stream of that name (letter case ignored); empty when there is none.
    QByteArray stream(const QString& name) const
    {
        if (!valid_)
            return {};
        for (qsizetype at = 0; at + 128 <= directory_.size(); at += 128) {
            // The name's length is in bytes and includes the closing zero character: "Workbook" is
            // stored as 18, and 18 / 2 - 1 gives its 8 characters. Type 2 marks a stream;
            // storages, the root and free entries are passed over.
            const int length = u16(directory_, at + 64);
            if (directory_.at(at + 66) != 2 || length < 2 || length > 64)
                continue;
            const QString entry = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory_.constData() + at), length / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = u32(directory_, at + 116);
            const qsizetype size = qsizetype(u32(directory_, at + 120));
            // Streams below the cutoff lie in 64-byte pieces of the mini stream and are linked by
            // the mini FAT. One of 100 bytes takes two pieces, 128 bytes, and left() cuts off the
            // padding.
            if (quint32(size) < miniCutoff_)
                return chain(miniFat_, start, [this](quint32 s) { return miniStream_.mid(qsizetype(s) * 64, 64); }, 64).left(size);
            return chain(fat_, start, [this](quint32 s) { return sectorAt(s); }, sectorSize_).left(size);
        }
        return {};
    }

private:
    quint32 sectorCount() const { return quint32(file_.size() / sectorSize_); }

    QByteArray sectorAt(quint32 sector) const
    {
        // The header takes the place of one sector before sector 0, hence the + 1: with 512-byte
        // sectors, sector 0 starts at byte 512 and sector 2 at byte 1536.
        const qsizetype at = (qsizetype(sector) + 1) * sectorSize_;
        return at + sectorSize_ <= file_.size() ? file_.mid(at, sectorSize_) : QByteArray();
    }

    // The sectors of a chain, one after the other; a chain that loops or
    // leaves the table ends where it goes wrong.
    template <class Read>
    static QByteArray chain(const std::vector<quint32>& table, quint32 start, Read read, int size)
    {
        QByteArray data;
        std::set<quint32> seen;
        // The end marker is larger than any table index, so the size test ends a sound chain too.
        // With the table {2, end, 1}, a start at 0 reads sectors 0, 2, 1.
        for (quint32 s = start; s < table.size() && seen.insert(s).second; s = table[s]) {
            const QByteArray sector = read(s);
            if (sector.size() != size)
                break;
            data += sector;
        }
        return data;
    }

    // A reference, not a copy: the array given to the constructor must outlive this object.
    const QByteArray& file_;
    bool valid_ = false;
    int sectorSize_ = 512;
    quint32 miniCutoff_ = 4096;
    std::vector<quint32> fat_, miniFat_;
    QByteArray directory_, miniStream_;
};

// ---- The records ---------------------------------------------------------------------------

enum : quint16 {
    RecFormula = 0x0006,
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecCodePage = 0x0042,
    RecBoundSheet = 0x0085,
    RecXf = 0x00E0,
    RecString = 0x0207,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

struct Record {
    quint16 type = 0;
    QByteArray data;
};

class Records {
public:
    Records(const QByteArray& stream, qsizetype at) : stream_(stream), at_(at) {}
    // A record is a 2-byte type, a 2-byte length and that many bytes. If the stream ends inside
    // the data, the record comes out shorter than its length says and the following call returns
    // false.
    bool next(Record& record)
    {
        if (at_ < 0 || at_ + 4 > stream_.size())
            return false;
        record.type = u16(stream_, at_);
        const quint16 length = u16(stream_, at_ + 2);
        record.data = stream_.mid(at_ + 4, length);
        at_ += 4 + length;
        return true;
    }

private:
    const QByteArray& stream_;
    qsizetype at_;
};

struct Globals {
    bool biff8 = true;
    quint16 codePage = 1252;
    // Starts with the built-in ids; FORMAT records add the workbook's own date formats.
    std::set<int> dateFormats = builtInDateFormats();
    std::vector<int> xfFormats;                 // number format of each cell format
    std::vector<std::pair<QString, quint32>> sheets;   // name, position of its BOF
};

// For a code page other than 936 and 65001, a byte becomes the character of the same number.
QString byteText(const QByteArray& bytes, quint16 codePage)
{
    if (codePage == 936)
        return fromGbk(bytes);
    if (codePage == 65001)
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

// A text of BIFF8 (flags byte: bit 0 two bytes a character; rich text and
// phonetic parts counted before the characters) or BIFF5 (bytes of the code
// page) at `at`, whose character count was read already.
QString textAt(const QByteArray& data, qsizetype at, int count, const Globals& globals)
{
    if (!globals.biff8)
        return byteText(data.mid(at, count), globals.codePage);
    const quint8 flags = quint8(data.at(at));
    ++at;
    // The two counts sit between the flags and the characters, so both must be skipped: with flags
    // 0x0D at offset 2, the characters begin at 2 + 1 + 2 + 4 = 9.
    if (flags & 0x08)
        at += 2;
    if (flags & 0x04)
        at += 4;
    if (flags & 0x01) {
        const QByteArray chars = data.mid(at, 2 * qsizetype(count));
        // The length comes from the bytes really present, not from count, so a truncated text is
        // not read past its end.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(chars.constData()), chars.size() / 2);
    }
    return QString::fromLatin1(data.mid(at, count));
}

} // namespace

// Looks for a date or time letter outside quotes and brackets: "yyyy-mm-dd" is a date, while the d
// of "[Red]0.00" and the letters of 0"days" do not count.
bool isDateFormatCode(const QString& code)
{
    bool quoted = false;
    bool bracket = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

const std::set<int>& builtInDateFormats()
{
    static const std::set<int> formats = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
    return formats;
}

namespace {

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

// Reads one sheet from its BOF to its EOF record. If position does not lead to a BOF record, the
// sheet comes back without cells.
XlsFormulaSheet readSheet(const QByteArray& stream, quint32 position, const Globals& globals)
{
    XlsFormulaSheet sheet;
    Records records(stream, qsizetype(position));
    Record record;
    if (!records.next(record) || record.type != RecBof)
        return sheet;
    XlsFormulaCell* waiting = nullptr;   // a text result whose STRING record follows
    while (records.next(record) && record.type != RecEof) {
        if (record.type == RecString && waiting) {
            const int count = u16(record.data, 0);
            waiting->text = globals.biff8 ? textAt(record.data, 2, count, globals)
                                          : byteText(record.data.mid(2, count), globals.codePage);
            waiting = nullptr;
            continue;
        }
        // Row, column and cell format take 2 bytes each and the result 8, so 14 bytes cover every
        // fixed offset read below.
        if (record.type != RecFormula || record.data.size() < 14)
            continue;
        const unsigned row = u16(record.data, 0), column = u16(record.data, 2);
        const int xf = u16(record.data, 4);
        XlsFormulaCell cell;
        // 0xFFFF in the top two bytes of the result marks something other than a number; byte 6
        // then tells which kind, and byte 8 holds the boolean or error code.
        if (u16(record.data, 12) == 0xFFFF) {
            cell.kind = XlsFormulaCell::Kind::Text;
            switch (quint8(record.data.at(6))) {
            case 1: cell.text = record.data.at(8) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
            case 2: cell.text = errorText(quint8(record.data.at(8))); break;
            default: break;   // 0: a text in the STRING record next; 3: an empty text
            }
        } else {
            std::memcpy(&cell.number, record.data.constData() + 6, sizeof cell.number);
            cell.number = qFromLittleEndian(cell.number);
            // Two lookups: the cell's xf picks a format id, and the id is looked up among the date
            // formats. If entry 20 of xfFormats is 14, a cell with xf 20 is a date.
            cell.date = xf >= 0 && xf < int(globals.xfFormats.size()) && globals.dateFormats.count(globals.xfFormats[std::size_t(xf)]);
        }
        auto [it, added] = sheet.cells.insert_or_assign({row, column}, cell);
        // Set anew after each insert, so the pointer is not used once another cell has gone into
        // the container.
        waiting = cell.kind == XlsFormulaCell::Kind::Text && quint8(record.data.at(6)) == 0 ? &it->second : nullptr;
        // Row and column count from 0, so a last cell at row 4, column 2 gives 5 rows and 3
        // columns.
        sheet.rows = std::max(sheet.rows, row + 1);
        sheet.columns = std::max(sheet.columns, column + 1);
    }
    return sheet;
}

} // namespace

// Gives nullopt when no workbook stream is found, when it does not begin with a BOF record, or
// when its version is neither BIFF8 (0x0600) nor BIFF5 (0x0500). A worksheet without formulas
// still gets its entry.
std::optional<XlsFormulas> readXlsFormulas(const QByteArray& file)
{
    const CompoundFile compound(file);
    QByteArray stream = compound.stream(QStringLiteral("Workbook"));
    if (stream.isEmpty())
        stream = compound.stream(QStringLiteral("Book"));
    Records records(stream, 0);
    Record record;
    if (!records.next(record) || record.type != RecBof)
        return std::nullopt;
    Globals globals;
    const quint16 version = u16(record.data, 0);
    if (version != 0x0600 && version != 0x0500)
        return std::nullopt;
    globals.biff8 = version == 0x0600;
    XlsFormulas formulas;
    while (records.next(record) && record.type != RecEof) {
        const QByteArray& d = record.data;
        switch (record.type) {
        case RecCodePage: globals.codePage = u16(d, 0); break;
        case RecDateMode: formulas.date1904 = u16(d, 0) == 1; break;
        // Cells name these records by their order, so each must add an entry, date or not;
        // otherwise the later indexes would shift.
        case RecXf: globals.xfFormats.push_back(u16(d, 2)); break;
        case RecFormat: {
            // BIFF8 has a 2-byte character count with the text at 4, BIFF5 a 1-byte count with the
            // text at 3.
            const QString code = globals.biff8 ? textAt(d, 4, u16(d, 2), globals)
                                               : byteText(d.mid(3, quint8(d.at(2))), globals.codePage);
            if (isDateFormatCode(code))
                globals.dateFormats.insert(u16(d, 0));
            break;
        }
        case RecBoundSheet:
            if (d.size() > 7 && d.at(5) == 0)   // worksheets only
                globals.sheets.emplace_back(textAt(d, 7, quint8(d.at(6)), globals), u32(d, 0));
            break;
        default: break;
        }
    }
    // Sheets are read only after the whole globals part, when the code page and all formats are
    // known.
    for (const auto& [name, position] : globals.sheets)
        formulas.sheets[name] = readSheet(stream, position, globals);
    return formulas;
}

} // namespace files
