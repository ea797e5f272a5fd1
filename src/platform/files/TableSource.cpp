#include "platform/files/TableSource.h"

#include "platform/files/XlsFormulaCells.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <freexl.h>
#include <mdbtools.h>
#include <zip.h>

namespace files {

namespace {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

[[noreturn]] void damaged(const QString& path, const QString& what)
{
    throw SourceError(QStringLiteral("文件'%1'不是%2或已损坏！").arg(fileNameOf(path), what));
}

// The header texts of a first row: blanks named by position, as Jet names them.
QStringList headerOf(const QStringList& first)
{
    QStringList columns;
    for (int i = 0; i < first.size(); ++i) {
        const QString name = first.at(i).trimmed();
        columns << (name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : name);
    }
    return columns;
}

// What a sheet may hold, as a spreadsheet program has it, and what a reader
// takes in: rows and columns of the largest sheet, the uncompressed size of
// one part of a workbook, and the cells of the table a sheet becomes (its
// rows times its columns).
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kMaxColumns = 16384;
constexpr qint64 kMaxPartBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kMaxTableCells = qint64(16) * 1024 * 1024;

[[noreturn]] void tooLarge(const QString& path, const QString& limit)
{
    throw SourceError(QStringLiteral("文件'%1'超出了可以读入的上限（%2），没有导入任何数据！").arg(fileNameOf(path), limit));
}

// The cells a sheet holds, kept by the cells present (a sheet may place one
// cell a million rows down, or in its last column), with the limits above.
class SheetCells {
public:
    explicit SheetCells(const QString& path) : path_(path) {}

    // Row and column from 0. An empty text is no cell.
    void set(qint64 row, qint64 column, QString text)
    {
        if (row < 0 || row >= kMaxRows)
            tooLarge(path_, QStringLiteral("每个工作表最多%1行").arg(kMaxRows));
        if (column < 0 || column >= kMaxColumns)
            tooLarge(path_, QStringLiteral("每个工作表最多%1列").arg(kMaxColumns));
        if (!text.isEmpty())
            rows_[int(row)][int(column)] = std::move(text);
    }

    // The table: the first row names the columns; trailing columns without a
    // header or any value are not columns, and rows whose cells are all
    // blank are left out.
    SourceTable table() const
    {
        SourceTable table;
        int width = 0;
        for (const auto& [row, cells] : rows_)
            for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell)
                if (!cell->second.trimmed().isEmpty()) {
                    width = std::max(width, cell->first + 1);
                    break;
                }
        qint64 lines = 0;
        for (const auto& [row, cells] : rows_)
            if (row > 0 && !blank(cells))
                ++lines;
        if ((lines + 1) * qint64(width) > kMaxTableCells)
            tooLarge(path_, QStringLiteral("每个工作表最多%1个单元格（行数×列数）").arg(kMaxTableCells));
        const auto header = rows_.find(0);
        table.columns = headerOf(header == rows_.end() ? QStringList(width, QString()) : dense(header->second, width));
        table.rows.reserve(std::size_t(lines));
        for (const auto& [row, cells] : rows_)
            if (row > 0 && !blank(cells))
                table.rows.push_back(dense(cells, width));
        return table;
    }

private:
    static bool blank(const std::map<int, QString>& cells)
    {
        return std::all_of(cells.begin(), cells.end(), [](const auto& cell) { return cell.second.trimmed().isEmpty(); });
    }
    static QStringList dense(const std::map<int, QString>& cells, int width)
    {
        QStringList row(width, QString());
        for (const auto& [column, text] : cells)
            if (column < width)
                row[column] = text;
        return row;
    }

    QString path_;
    std::map<int, std::map<int, QString>> rows_;
};

QString dateText(const QDateTime& when)
{
    if (when.time() == QTime(0, 0))
        return when.date().toString(QStringLiteral("yyyy-MM-dd"));
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A spreadsheet's day number (days since its epoch) as a date and time.
QString serialDateText(double days, bool date1904)
{
    const QDateTime epoch(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
    return dateText(epoch.addSecs(qint64(std::llround(days * 86400.0))));
}

// ---- .xls ----------------------------------------------------------------------------------

class XlsSource : public TableSource {
public:
    explicit XlsSource(const QString& path) : path_(path)
    {
        if (freexl_open(QFile::encodeName(path).constData(), &handle_) != FREEXL_OK) {
            if (handle_)
                freexl_close(handle_);
            handle_ = nullptr;
            damaged(path, QStringLiteral("Excel文件"));
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            formulas_ = readXlsFormulas(file.readAll());
    }
    ~XlsSource() override
    {
        if (handle_)
            freexl_close(handle_);
    }
    Kind kind() const override { return Kind::Xls; }

    QStringList tableNames() override
    {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            damaged(path_, QStringLiteral("Excel文件"));
        QStringList names;
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
                names << QString::fromUtf8(name);
        }
        return names;
    }

    SourceTable read(const QString& table) override
    {
        const int index = int(tableNames().indexOf(table));
        if (index < 0)
            throw SourceError(QStringLiteral("文件'%1'中没有工作表'%2'！").arg(fileNameOf(path_), table));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK)
            damaged(path_, QStringLiteral("Excel文件"));
        const XlsFormulaSheet* formulas = nullptr;
        if (formulas_) {
            const auto found = formulas_->sheets.find(table);
            if (found != formulas_->sheets.end())
                formulas = &found->second;
        }
        SheetCells cells(path_);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle_, r, c, &cell) != FREEXL_OK)
                    continue;
                switch (cell.type) {
                case FREEXL_CELL_INT: cells.set(r, c, QString::number(cell.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: cells.set(r, c, numberText(cell.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_TIME:
                    cells.set(r, c, QString::fromUtf8(cell.value.text_value));
                    break;
                case FREEXL_CELL_DATETIME: {
                    const QString text = QString::fromUtf8(cell.value.text_value);
                    const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                    cells.set(r, c, when.isValid() ? dateText(when) : text);
                    break;
                }
                default: break;
                }
            }
        }
        // A formula's value where freexl reads no value (beyond its
        // dimensions too).
        if (formulas)
            for (const auto& [place, formula] : formulas->cells) {
                FreeXL_CellValue cell;
                if (place.first < rows && place.second < columns
                    && freexl_get_cell_value(handle_, place.first, place.second, &cell) == FREEXL_OK
                    && cell.type != FREEXL_CELL_NULL)
                    continue;
                cells.set(place.first, place.second, formulaText(formula));
            }
        return cells.table();
    }

private:
    // A formula's last computed value, read as any cell of its kind.
    QString formulaText(const XlsFormulaCell& cell) const
    {
        if (cell.kind == XlsFormulaCell::Kind::Text)
            return cell.text;
        return cell.date ? serialDateText(cell.number, formulas_->date1904) : numberText(cell.number);
    }

    QString path_;
    const void* handle_ = nullptr;
    std::optional<XlsFormulas> formulas_;
};

// ---- .xlsx ---------------------------------------------------------------------------------

class XlsxSource : public TableSource {
public:
    explicit XlsxSource(const QString& path) : path_(path)
    {
        int error = 0;
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!archive_)
            damaged(path, QStringLiteral("Excel文件"));
        const QByteArray workbook = part("xl/workbook.xml");
        if (workbook.isEmpty())
            damaged(path, QStringLiteral("Excel文件"));
        readWorkbook(workbook);
        readSharedStrings();
        readStyles();
    }
    ~XlsxSource() override
    {
        if (archive_)
            zip_discard(archive_);
    }
    Kind kind() const override { return Kind::Xlsx; }

    QStringList tableNames() override
    {
        QStringList names;
        for (const auto& sheet : sheets_)
            names << sheet.name;
        return names;
    }

    SourceTable read(const QString& table) override
    {
        for (const auto& sheet : sheets_)
            if (sheet.name == table)
                return readSheet(sheet.target);
        throw SourceError(QStringLiteral("文件'%1'中没有工作表'%2'！").arg(fileNameOf(path_), table));
    }

private:
    struct Sheet {
        QString name;
        QString target;
    };

    // A part of the workbook, read as it is parsed: never more than the
    // limit of its uncompressed size, whatever the zip's directory says.
    class PartReader : public QIODevice {
    public:
        PartReader(const XlsxSource& source, const QString& name) : source_(source)
        {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat(source.archive_, name.toUtf8().constData(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
                && stat.size > zip_uint64_t(kMaxPartBytes))
                source.partTooLarge();
            file_ = zip_fopen(source.archive_, name.toUtf8().constData(), 0);
            if (file_)
                open(QIODevice::ReadOnly);
        }
        ~PartReader() override
        {
            if (file_)
                zip_fclose(file_);
        }
        bool found() const { return file_ != nullptr; }
        bool isSequential() const override { return true; }
        // After reading: throws when the part was damaged or too large (the
        // parser saw its end there).
        void check() const
        {
            if (failed_)
                damaged(source_.path_, QStringLiteral("Excel文件"));
            if (read_ > kMaxPartBytes)
                source_.partTooLarge();
        }

    protected:
        qint64 readData(char* data, qint64 size) override
        {
            if (failed_ || read_ > kMaxPartBytes)
                return -1;
            const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(size));
            if (n < 0) {
                failed_ = true;
                return -1;
            }
            read_ += n;
            return read_ > kMaxPartBytes ? -1 : n;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        const XlsxSource& source_;
        zip_file_t* file_ = nullptr;
        qint64 read_ = 0;
        bool failed_ = false;
    };

    [[noreturn]] void partTooLarge() const
    {
        tooLarge(path_, QStringLiteral("每个工作表或部件解压后最多%1MB").arg(kMaxPartBytes / (1024 * 1024)));
    }

    QByteArray part(const QString& name) const
    {
        PartReader reader(*this, name);
        if (!reader.found())
            return {};
        const QByteArray data = reader.readAll();
        reader.check();
        return data;
    }

    void readWorkbook(const QByteArray& workbook)
    {
        QHash<QString, QString> targets;
        QXmlStreamReader rels(part(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
                QString target = rels.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr"))
                date1904_ = xml.attributes().value(QLatin1String("date1904")) == QLatin1String("1")
                            || xml.attributes().value(QLatin1String("date1904")) == QLatin1String("true");
            if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                sheets_.push_back({xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
            }
        }
        if (xml.hasError())
            damaged(path_, QStringLiteral("Excel文件"));
    }

    static QString textOf(QXmlStreamReader& xml)
    {
        // The <t> runs of a string item (plain or rich), phonetic runs left out.
        QString text;
        const QString end = xml.name().toString();
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == end)
                break;
            if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement();
            else if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                text += xml.readElementText();
        }
        return text;
    }

    void readSharedStrings()
    {
        PartReader reader(*this, QStringLiteral("xl/sharedStrings.xml"));
        if (!reader.found())
            return;
        QXmlStreamReader xml(&reader);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                strings_ << textOf(xml);
        }
        reader.check();
    }

    void readStyles()
    {
        PartReader reader(*this, QStringLiteral("xl/styles.xml"));
        if (!reader.found())
            return;
        QXmlStreamReader xml(&reader);
        std::set<int> dateFormats = builtInDateFormats();
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("numFmt")) {
                if (isDateFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString()))
                    dateFormats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt());
            } else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            } else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf")) {
                dateStyles_.push_back(dateFormats.count(xml.attributes().value(QLatin1String("numFmtId")).toInt()) > 0);
            }
        }
        reader.check();
    }

    // The column of a cell reference ("XFD1048576" -> 16383); past the
    // last column a spreadsheet has when it has more than three letters.
    static qint64 columnOf(QStringView reference)
    {
        qint64 column = 0;
        int letters = 0;
        for (const QChar c : reference) {
            if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
                break;
            if (++letters > 3)
                return kMaxColumns;
            column = column * 26 + (c.unicode() - 'A' + 1);
        }
        return column - 1;
    }

    QString cellText(const QString& type, const QString& raw, int style) const
    {
        if (type == QLatin1String("s")) {
            const int index = raw.toInt();
            return index >= 0 && index < strings_.size() ? strings_.at(index) : QString();
        }
        if (type == QLatin1String("b"))
            return raw == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        if (type == QLatin1String("str") || type == QLatin1String("inlineStr") || type == QLatin1String("e"))
            return raw;
        if (raw.isEmpty())
            return {};
        bool ok = false;
        const double value = raw.toDouble(&ok);
        if (!ok)
            return raw;
        if (style >= 0 && style < int(dateStyles_.size()) && dateStyles_[std::size_t(style)])
            return serialDateText(value, date1904_);
        return numberText(value);
    }

    SourceTable readSheet(const QString& target) const
    {
        PartReader reader(*this, target);
        if (!reader.found())
            damaged(path_, QStringLiteral("Excel文件"));
        QXmlStreamReader xml(&reader);
        SheetCells cells(path_);
        qint64 row = -1;      // the row being read, from 0
        qint64 column = -1;   // its last cell's column
        bool inRow = false;
        bool any = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("row"))
                inRow = false;
            if (!xml.isStartElement())
                continue;
            any = true;
            if (xml.name() == QLatin1String("row")) {
                const QStringView number = xml.attributes().value(QLatin1String("r"));
                bool ok = false;
                const qint64 r = number.toLongLong(&ok);
                row = ok && r > 0 ? r - 1 : row + 1;
                if (!number.isEmpty() && !ok)
                    row = kMaxRows;   // more digits than any number: past the last row
                column = -1;
                inRow = true;
                cells.set(row, 0, QString());   // checks the row's number
            } else if (xml.name() == QLatin1String("c") && inRow) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QString type = attributes.value(QLatin1String("t")).toString();
                const int style = attributes.hasAttribute(QLatin1String("s")) ? attributes.value(QLatin1String("s")).toInt() : -1;
                column = attributes.hasAttribute(QLatin1String("r")) ? columnOf(attributes.value(QLatin1String("r"))) : column + 1;
                QString raw;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                    if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                        raw = xml.readElementText();
                    else if (xml.isStartElement() && xml.name() == QLatin1String("is"))
                        raw = textOf(xml);
                }
                cells.set(row, column, cellText(type, raw, style));
            }
        }
        reader.check();
        if (xml.hasError() || !any)
            damaged(path_, QStringLiteral("Excel文件"));
        return cells.table();
    }

    QString path_;
    zip_t* archive_ = nullptr;
    std::vector<Sheet> sheets_;
    QStringList strings_;
    std::vector<bool> dateStyles_;
    bool date1904_ = false;
};

// ---- .mdb ----------------------------------------------------------------------------------

class MdbSource : public TableSource {
public:
    explicit MdbSource(const QString& path) : path_(path)
    {
        // A file shorter than two pages holds no catalogue.
        if (QFileInfo(path).size() < 4096)
            damaged(path, QStringLiteral("Access数据库"));
        handle_ = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!handle_ || !mdb_read_catalog(handle_, MDB_TABLE))
            damaged(path, QStringLiteral("Access数据库"));
        mdb_set_date_fmt(handle_, "%Y-%m-%d %H:%M:%S");
    }
    ~MdbSource() override
    {
        if (handle_)
            mdb_close(handle_);
    }
    Kind kind() const override { return Kind::Mdb; }

    QStringList tableNames() override
    {
        QStringList names;
        for (unsigned int i = 0; i < handle_->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(handle_->catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
                names << QString::fromUtf8(entry->object_name);
        }
        return names;
    }

    SourceTable read(const QString& table) override
    {
        if (!tableNames().contains(table))
            throw SourceError(QStringLiteral("文件'%1'中没有表'%2'！").arg(fileNameOf(path_), table));
        QByteArray name = table.toUtf8();
        MdbTableDef* def = mdb_read_table_by_name(handle_, name.data(), MDB_TABLE);
        if (!def)
            damaged(path_, QStringLiteral("Access数据库"));
        SourceTable result;
        mdb_read_columns(def);
        mdb_rewind_table(def);
        const unsigned int count = def->num_cols;
        std::vector<QByteArray> buffers(count, QByteArray(MDB_BIND_SIZE, '\0'));
        std::vector<int> lengths(count, 0);
        for (unsigned int i = 0; i < count; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
            result.columns << QString::fromUtf8(column->name);
            mdb_bind_column(def, int(i + 1), buffers[i].data(), &lengths[i]);
        }
        while (mdb_fetch_row(def)) {
            QStringList row;
            for (unsigned int i = 0; i < count; ++i) {
                const QString text = lengths[i] > 0 ? QString::fromUtf8(buffers[i].constData(), lengths[i]) : QString();
                const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                row << (when.isValid() ? dateText(when) : text);
            }
            result.rows.push_back(std::move(row));
        }
        mdb_free_tabledef(def);
        return result;
    }

private:
    QString path_;
    MdbHandle* handle_ = nullptr;
};

// The kind a file's content shows; a file of none of the kinds is refused as
// not being `wanted`.
TableSource::Kind kindOfContent(const QString& path, const QString& wanted)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("文件'%1'并不存在！请检查。").arg(path));
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return TableSource::Kind::Xls;
    if (head.startsWith(QByteArray("PK\x03\x04", 4)))
        return TableSource::Kind::Xlsx;
    if (head.mid(4, 15) == QByteArray("Standard Jet DB") || head.mid(4, 15) == QByteArray("Standard ACE DB"))
        return TableSource::Kind::Mdb;
    throw SourceError(QStringLiteral("文件'%1'不是%2！").arg(fileNameOf(path), wanted));
}

std::unique_ptr<TableSource> openKind(TableSource::Kind kind, const QString& path)
{
    switch (kind) {
    case TableSource::Kind::Xls: return std::make_unique<XlsSource>(path);
    case TableSource::Kind::Xlsx: return std::make_unique<XlsxSource>(path);
    case TableSource::Kind::Mdb: return std::make_unique<MdbSource>(path);
    }
    return nullptr;
}

} // namespace

int SourceTable::columnIndex(const QString& name) const
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SourceTable::value(std::size_t row, const QString& column) const
{
    const int index = columnIndex(column);
    return index < 0 || row >= rows.size() ? QString() : rows[row].value(index);
}

QString numberText(double value)
{
    // Every whole number up to 2^53 is held exactly, and read as its digits.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) <= 9007199254740992.0)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

std::optional<double> numberFromText(const QString& text)
{
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString number = text.trimmed();
    if (grouped.match(number).hasMatch())
        number.remove(QLatin1Char(','));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::unique_ptr<TableSource> TableSource::open(const QString& fileName)
{
    return openKind(kindOfContent(fileName, QStringLiteral("Excel文件或Access数据库")), fileName);
}

std::unique_ptr<TableSource> TableSource::openWorkbook(const QString& fileName)
{
    const Kind kind = kindOfContent(fileName, QStringLiteral("Excel文件"));
    if (kind == Kind::Mdb)
        damaged(fileName, QStringLiteral("Excel文件"));
    return openKind(kind, fileName);
}

std::unique_ptr<TableSource> TableSource::openAccess(const QString& fileName)
{
    const Kind kind = kindOfContent(fileName, QStringLiteral("Access数据库"));
    if (kind != Kind::Mdb)
        damaged(fileName, QStringLiteral("Access数据库"));
    return openKind(kind, fileName);
}

} // namespace files
