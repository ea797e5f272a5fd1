/*
 * Makes workbook files for tests in two ways and reads exported ones back. Rows go through
 * temporary CSV files and a LibreOffice process, while hand-made parts are streamed straight into
 * a zip through a libzip callback, which pulls their bytes only when the archive is closed. An
 * .xls can then be damaged in place by a single byte. Reading back walks the file's records one
 * after another and builds a rectangular grid of texts.
 */
#include "support/Workbooks.h"

#include "platform/files/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <zip.h>

namespace testing_support {

namespace {

// The first name found on the PATH wins; an empty result is what workbookMakerAvailable reports as
// no converter.
QString program()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The quotes are what make the import take a field as text: '007 becomes "007" and keeps its
// zeros. Other cells go out bare, so a text with a comma in it needs the apostrophe, or it would
// split into two columns.
QString csvCell(const QString& cell)
{
    if (cell.startsWith(QLatin1Char('\''))) {
        QString text = cell.mid(1);
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return cell;
}

} // namespace

bool workbookMakerAvailable()
{
    return !program().isEmpty();
}

bool makeWorkbooks(const std::vector<WorkbookRows>& workbooks)
{
    // Holds the CSV files, the converter's profile and its output, and removes them all on return;
    // hence the results are copied out rather than used in place.
    QTemporaryDir work;
    std::map<QString, std::vector<std::pair<QString, QString>>> bySuffix;   // suffix -> (csv, target)
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        const WorkbookRows& book = workbooks[i];
        const QString suffix = QFileInfo(book.fileName).suffix().toLower();
        // Numbered names keep books apart that share a base name in different folders, since all
        // of one format are converted into the same output folder.
        const QString csvName = work.filePath(QStringLiteral("book%1.csv").arg(i));
        // Local to the loop pass, so it is flushed and closed before the converter starts.
        QFile csv(csvName);
        if (!csv.open(QIODevice::WriteOnly))
            return false;
        for (const QStringList& row : book.rows) {
            QStringList cells;
            for (const QString& cell : row)
                cells << csvCell(cell);
            csv.write(cells.join(QLatin1Char(',')).toUtf8() + "\n");
        }
        bySuffix[suffix].emplace_back(csvName, book.fileName);
    }
    for (const auto& [suffix, books] : bySuffix) {
        const QString target = suffix == QLatin1String("xlsx") ? QStringLiteral("xlsx:Calc MS Excel 2007 XML")
                                                               : QStringLiteral("xls:MS Excel 97");
        // A profile of its own keeps the run apart from a LibreOffice the user has open, which
        // would otherwise take over the call.
        QStringList arguments{
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
            QStringLiteral("--headless"),
            // Comma, double quote, UTF-8, from line 1, standard cells, English,
            // quoted fields as text, special numbers (dates) detected.
            QStringLiteral("--infilter=CSV:44,34,76,1,,1033,true,true"),
            QStringLiteral("--convert-to"),
            target,
            QStringLiteral("--outdir"),
            work.filePath(suffix),
        };
        for (const auto& book : books)
            arguments << book.first;
        QProcess process;
        process.setProgram(program());
        process.setArguments(arguments);
        process.start();
        // The ten minutes are for the whole batch of one format, not for each book.
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return false;
        for (const auto& [csvName, fileName] : books) {
            // The converter names its output after the input: book0.csv becomes xls/book0.xls in
            // the work folder.
            const QString made = work.filePath(suffix + QLatin1Char('/') + QFileInfo(csvName).completeBaseName()
                                               + QLatin1Char('.') + suffix);
            // QFile::copy refuses to overwrite, so a workbook left from an earlier run has to go
            // first.
            QFile::remove(fileName);
            if (!QFile::copy(made, fileName))
                return false;
        }
    }
    return true;
}

bool makeWorkbook(const QString& fileName, const std::vector<QStringList>& rows)
{
    return makeWorkbooks({{fileName, rows}});
}

std::vector<QStringList> goodsRows(int count)
{
    std::vector<QStringList> rows{{"商品编号", "商品名称", "型号规格", "基本单位", "商品类别", "品牌名称", "参考进价", "条码"}};
    for (int r = 1; r <= count; ++r)
        rows.push_back({QStringLiteral("'%1").arg(r, 3, 10, QLatin1Char('0')), QStringLiteral("不锈钢螺栓%1号").arg(r),
                        QStringLiteral("M8x%1").arg(r % 97), QStringLiteral("个"), QStringLiteral("五金%1").arg(r % 20),
                        QStringLiteral("老牌%1").arg(r % 7), QString::number(0.35 + r % 7, 'f', 2), QStringLiteral("6900%1").arg(r)});
    return rows;
}

bool damageXls(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The characters on both sides of the digits make the match exact: rows 139 and 239 do not
    // contain this text.
    const QString text = QStringLiteral("不锈钢螺栓39号");
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const qsizetype at = bytes.indexOf(utf16);
    // A string stored in two bytes a character with formatting runs: its
    // flags (0x09), then the count of runs.
    if (at < 3 || bytes.at(at - 3) != 0x09)
        return false;
    bytes[at - 3] = char(0xCF);
    // The length is unchanged, so writing everything back from the start alters just that byte;
    // without the seek the bytes would be appended, as readAll left the position at the end.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace testing_support

namespace testing_support {

// Each record is a two-byte type, a two-byte length and that many bytes of data, all
// little-endian; types other than the three cell kinds are stepped over by their length.
std::vector<QStringList> readExportedCells(const QString& xlsFile)
{
    QFile file(xlsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<QStringList> rows;
    int width = 0;
    // Grows the grid on demand, so cells may come in any order and skipped ones stay empty texts.
    const auto put = [&](int row, int column, const QString& text) {
        if (int(rows.size()) <= row)
            rows.resize(std::size_t(row) + 1);
        width = std::max(width, column + 1);
        QStringList& cells = rows[std::size_t(row)];
        while (cells.size() <= column)
            cells << QString();
        cells[column] = text;
    };
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
    const auto number = [](double v) { return QString::number(v, 'g', 15); };
    for (int at = 0; at + 4 <= bytes.size();) {
        const char* record = bytes.constData() + at;
        const auto type = qFromLittleEndian<std::uint16_t>(record);
        const int length = qFromLittleEndian<std::uint16_t>(record + 2);
        const char* data = record + 4;
        // A record cut off by the end of the file ends the reading; the cells before it are kept.
        if (at + 4 + length > bytes.size())
            break;
        const int row = qFromLittleEndian<std::uint16_t>(data), column = qFromLittleEndian<std::uint16_t>(data + 2);
        if (type == 0x0204)   // text
            put(row, column, files::fromGbk(QByteArray(data + 8, qFromLittleEndian<std::uint16_t>(data + 6))));
        else if (type == 0x0203) {   // number
            const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(data + 6);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            put(row, column, number(v));
        } else if (type == 0x027E) {   // integer (RK)
            // The low two bits of an RK value are flags, and the signed shift drops them while
            // keeping the sign: 50 gives 12, -38 gives -10.
            const std::int32_t rk = qFromLittleEndian<std::int32_t>(data + 6);
            put(row, column, number(double(rk >> 2)));
        }
        at += 4 + length;
    }
    // Needs a second pass, as the widest row is known only after the last record.
    for (QStringList& cells : rows)
        while (cells.size() < width)
            cells << QString();
    return rows;
}

namespace {

// Hands a WorkbookPart to libzip a piece at a time.
struct PartStream {
    // Borrowed, not owned: the part must live until the archive is closed.
    const WorkbookPart* part;
    // Position in the uncompressed part, counted across head, units and tail.
    qint64 at = 0;

    // Serves libzip's source commands; opening rewinds, so the part can be read again, and FREE
    // ends the object, which therefore has to come from new.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<PartStream*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN: self->at = 0; return 0;
        case ZIP_SOURCE_READ: return self->read(static_cast<char*>(data), qint64(length));
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = zip_uint64_t(self->part->size());
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
        case ZIP_SOURCE_FREE: delete self; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
        }
    }
    // Each pass copies up to the end of the head, of one unit or of the tail. With a head of 10
    // bytes and units of 4, position 16 is offset 2 in the second unit, so 2 bytes at most are
    // copied. A result of 0 tells libzip the part has ended. An empty unit makes the body 0 long,
    // so the modulo is never reached with 0.
    zip_int64_t read(char* data, qint64 length)
    {
        qint64 written = 0;
        const qint64 body = part->unit.size() * part->count;
        while (written < length && at < part->size()) {
            qint64 n;
            if (at < part->head.size()) {
                n = std::min(length - written, part->head.size() - at);
                memcpy(data + written, part->head.constData() + at, size_t(n));
            } else if (at < part->head.size() + body) {
                const qint64 offset = (at - part->head.size()) % part->unit.size();
                n = std::min(length - written, part->unit.size() - offset);
                memcpy(data + written, part->unit.constData() + offset, size_t(n));
            } else {
                const qint64 offset = at - part->head.size() - body;
                n = std::min(length - written, part->tail.size() - offset);
                memcpy(data + written, part->tail.constData() + offset, size_t(n));
            }
            written += n;
            at += n;
        }
        return written;
    }
};

} // namespace

bool writeXlsx(const QString& fileName, const std::vector<std::pair<QString, WorkbookPart>>& parts)
{
    static const WorkbookPart workbook(
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    static const WorkbookPart rels(
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    std::vector<std::pair<QString, const WorkbookPart*>> all;
    for (const auto& [name, part] : parts)
        all.emplace_back(name, &part);
    // A default is added only when the test gave no part of that name, so a test can supply its
    // own faulty one.
    for (const auto& [name, part] : {std::pair{QStringLiteral("xl/workbook.xml"), &workbook},
                                     std::pair{QStringLiteral("xl/_rels/workbook.xml.rels"), &rels}})
        if (std::none_of(parts.begin(), parts.end(), [&](const auto& given) { return given.first == name; }))
            all.emplace_back(name, part);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, part] : all) {
        // Nothing is read yet; once the file is added, the archive owns the source.
        zip_source_t* source = zip_source_function(archive, &PartStream::callback, new PartStream{part});
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    // The parts are read, compressed and written here, so a full disk shows up only now.
    return zip_close(archive) == 0;
}

// Leaves worksheet and sheetData open for the rows; worksheetTail closes both.
QByteArray worksheetHead()
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
}

QByteArray worksheetTail()
{
    return "</sheetData></worksheet>";
}

} // namespace testing_support
