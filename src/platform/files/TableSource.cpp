#include "platform/files/TableSource.h"

#include "platform/files/XlsFormulaCells.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sys/resource.h>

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
// takes in. A file's size says little of what it unpacks to (a workbook's
// parts are compressed, and a sheet may place a cell in its last row or
// column), so the reader counts while it reads and stops at the first limit
// passed: the rows and columns of the largest sheet, the uncompressed size
// of one part of a workbook, the nesting of its XML, the cells of the table
// a sheet becomes (its rows times its columns, which is what the table
// handed over holds), the text of one cell and of all (the names of the
// sheets or tables with them), the strings a workbook shares between its
// cells, what the parser does for one part of a workbook (each element,
// attribute, namespace declaration, run of text, comment and the like, and
// each entity or character reference, counts one, and every 32 bytes
// unpacked one more: an empty element or a one-letter attribute costs the
// parser about as much time as any other, and a reference in a text or a
// value about as much as an element; a part at the limit reads in under
// 3 s, and a sheet at the cells' limit, each cell a c with its v, stays
// within it; the workbook part, its relationships and the styles, which
// every call reads, get an eighth), and the pages of an Access file.
constexpr qint64 kMaxRows = 1048576;
constexpr qint64 kMaxColumns = 16384;
constexpr qint64 kMaxPartBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kMaxTableCells = qint64(2) * 1024 * 1024;
constexpr qint64 kMaxCellChars = 32767;
constexpr qint64 kMaxTextChars = qint64(24) * 1024 * 1024;
constexpr qint64 kMaxSharedStrings = qint64(1024) * 1024;
constexpr int kMaxXmlDepth = 64;
constexpr qint64 kMaxPartWork = qint64(10) * 1024 * 1024;
constexpr qint64 kPartBytesPerWork = 32;
// The parts a reader parses for every call, the workbook with its names and
// its relationships, and the styles, which no spreadsheet program writes
// anywhere near a sheet's size, may cost an eighth of that.
constexpr qint64 kMaxSmallPartWork = kMaxPartWork / 8;
constexpr int kMaxSheets = 4096;
constexpr qint64 kMaxAccessPages = qint64(512) * 1024;

[[noreturn]] void tooLarge(const QString& path, const QString& limit)
{
    throw SourceError(QStringLiteral("文件'%1'超出了可以读入的上限（%2），没有导入任何数据！").arg(fileNameOf(path), limit));
}

[[noreturn]] void tooManyCells(const QString& path)
{
    tooLarge(path, QStringLiteral("每个工作表最多%1个单元格（行数×列数）").arg(kMaxTableCells));
}

// The text a file hands over: a cell's (or a name's), and all together,
// the names of the file's sheets or tables counted with the cells read.
class TextBudget {
public:
    explicit TextBudget(const QString& path, qint64 spent = 0) : path_(path), total_(spent) {}
    void take(qint64 chars)
    {
        if (chars > kMaxCellChars)
            tooLarge(path_, QStringLiteral("每个单元格最多%1个字符").arg(kMaxCellChars));
        total_ += chars;
        if (total_ > kMaxTextChars)
            tooLarge(path_, QStringLiteral("表名和所有单元格合计最多%1个字符").arg(kMaxTextChars));
    }
    qint64 spent() const { return total_; }

private:
    QString path_;
    qint64 total_ = 0;
};

// The names of a file's tables, counted against its text.
QStringList countedNames(const QString& path, QStringList names, qint64& spent)
{
    TextBudget budget(path);
    for (const QString& name : names)
        budget.take(name.size());
    spent = budget.spent();
    return names;
}

// The cells a sheet holds, kept by the cells present (a sheet may place one
// cell a million rows down, or in its last column) in one text, with the
// limits above: an empty cell costs nothing until the table is made.
class SheetCells {
public:
    // spent: the text already read (the sheets' names).
    SheetCells(const QString& path, qint64 spent) : path_(path), budget_(path, spent) {}

    // Row and column from 0. An empty text is no cell; a cell set again
    // takes the later text.
    void set(qint64 row, qint64 column, const QString& text)
    {
        if (row < 0 || row >= kMaxRows)
            tooLarge(path_, QStringLiteral("每个工作表最多%1行").arg(kMaxRows));
        if (column < 0 || column >= kMaxColumns)
            tooLarge(path_, QStringLiteral("每个工作表最多%1列").arg(kMaxColumns));
        if (text.isEmpty())
            return;
        if (qint64(cells_.size()) >= kMaxTableCells)
            tooManyCells(path_);
        budget_.take(text.size());
        cells_.push_back({int(row), int(column), text_.size(), int(text.size())});
        text_ += text;
    }

    // The table: the first row names the columns; trailing columns without a
    // header or any value are not columns, and rows whose cells are all
    // blank are left out.
    SourceTable table()
    {
        std::stable_sort(cells_.begin(), cells_.end(),
                         [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
        // Of a cell set twice, the later text.
        std::vector<Cell> unique;
        unique.reserve(cells_.size());
        for (const Cell& cell : cells_) {
            if (!unique.empty() && unique.back().row == cell.row && unique.back().column == cell.column)
                unique.back() = cell;
            else
                unique.push_back(cell);
        }
        cells_.swap(unique);
        std::vector<Cell>().swap(unique);
        // The rows, each a range of cells_, and which of them hold a value.
        struct Row {
            int row;
            std::size_t begin, end;
            bool blank;
        };
        std::vector<Row> rows;
        int width = 0;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const Cell& cell = cells_[i];
            if (rows.empty() || rows.back().row != cell.row)
                rows.push_back({cell.row, i, i, true});
            rows.back().end = i + 1;
            if (!QStringView(text_).mid(cell.offset, cell.length).trimmed().isEmpty()) {
                rows.back().blank = false;
                width = std::max(width, cell.column + 1);
            }
        }
        qint64 lines = 0;
        for (const Row& row : rows)
            if (row.row > 0 && !row.blank)
                ++lines;
        if ((lines + 1) * qint64(width) > kMaxTableCells)
            tooManyCells(path_);
        SourceTable table;
        const bool header = !rows.empty() && rows.front().row == 0;
        table.columns = headerOf(header ? dense(rows.front().begin, rows.front().end, width) : QStringList(width, QString()));
        table.rows.reserve(std::size_t(lines));
        for (const Row& row : rows)
            if (row.row > 0 && !row.blank)
                table.rows.push_back(dense(row.begin, row.end, width));
        return table;
    }

private:
    struct Cell {
        int row;
        int column;
        qsizetype offset;
        int length;
    };
    QString textOf(const Cell& cell) const { return text_.mid(cell.offset, cell.length); }
    QStringList dense(std::size_t begin, std::size_t end, int width) const
    {
        QStringList row(width, QString());
        for (std::size_t i = begin; i < end; ++i)
            if (cells_[i].column < width)
                row[cells_[i].column] = textOf(cells_[i]);
        return row;
    }

    QString path_;
    TextBudget budget_;
    std::vector<Cell> cells_;
    QString text_;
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
        return countedNames(path_, names, namesChars_);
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
        SheetCells cells(path_, namesChars_);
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
    qint64 namesChars_ = 0;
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
        readWorkbook();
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
            if (sheet.name == table) {
                // What the cells refer to, read when a sheet is (not to list the sheets).
                if (!partsRead_) {
                    readSharedStrings();
                    readStyles();
                    partsRead_ = true;
                }
                return readSheet(sheet.target);
            }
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
        PartReader(const XlsxSource& source, const QString& name, qint64 workLimit = kMaxPartWork)
            : source_(source), workLimit_(workLimit)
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
        // What the bytes read so far cost the parser beyond its tokens: one
        // for every 32 bytes, and one for each reference (&…;) among them,
        // which it resolves within a text or a value without a token.
        qint64 work() const { return read_ / kPartBytesPerWork + references_; }
        qint64 workLimit() const { return workLimit_; }
        bool isSequential() const override { return true; }
        // After reading: throws when the part was damaged or too large (the
        // parser saw its end there).
        void check() const
        {
            if (failed_)
                damaged(source_.path_, QStringLiteral("Excel文件"));
            if (read_ > kMaxPartBytes)
                source_.partTooLarge();
            if (work() > workLimit_)
                source_.partWorkTooLarge(workLimit_);
        }

    protected:
        qint64 readData(char* data, qint64 size) override
        {
            // Past the part's work in its bytes alone (a text of references
            // the parser resolves before it hands back a token) the parser
            // sees the part end; check() says why.
            if (failed_ || read_ > kMaxPartBytes || work() > workLimit_)
                return -1;
            const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(size));
            if (n < 0) {
                failed_ = true;
                return -1;
            }
            read_ += n;
            references_ += std::count(data, data + n, '&');
            return read_ > kMaxPartBytes ? -1 : n;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        const XlsxSource& source_;
        qint64 workLimit_;
        zip_file_t* file_ = nullptr;
        qint64 read_ = 0;
        qint64 references_ = 0;
        bool failed_ = false;
    };

    [[noreturn]] void partWorkTooLarge(qint64 limit) const
    {
        tooLarge(path_, QStringLiteral("每个工作表或部件最多%1个XML元素、属性、文本和引用（每%2字节另计一个）")
                            .arg(limit)
                            .arg(kPartBytesPerWork));
    }

    [[noreturn]] void partTooLarge() const
    {
        tooLarge(path_, QStringLiteral("每个工作表或部件解压后最多%1MB").arg(kMaxPartBytes / (1024 * 1024)));
    }

    // A part's XML, read with its nesting and the parser's work counted: an
    // element deeper than any part of a workbook nests is refused when it
    // opens, and so is the token past the part's limit of work (its bytes
    // and references counted as they are read), empty or not. Every token
    // is read through readNext, so none escapes the count.
    class Xml : public QXmlStreamReader {
    public:
        Xml(const XlsxSource& source, PartReader* part) : QXmlStreamReader(part), source_(source), part_(part) {}
        TokenType readNext()
        {
            const TokenType token = QXmlStreamReader::readNext();
            switch (token) {
            case StartElement:
                if (++depth_ > kMaxXmlDepth)
                    tooLarge(source_.path_, QStringLiteral("XML元素最多嵌套%1层").arg(kMaxXmlDepth));
                work_ += 1 + attributes().size() + namespaceDeclarations().size();
                break;
            case Characters:
            case Comment:
            case ProcessingInstruction:
            case DTD:
            case EntityReference:
                ++work_;
                break;
            case EndElement: --depth_; break;
            default: break;
            }
            if (part_ && work_ + part_->work() > part_->workLimit())
                source_.partWorkTooLarge(part_->workLimit());
            return token;
        }
        // The text of the element just opened, which holds no element; no
        // longer than a cell holds.
        QString elementText()
        {
            QString text;
            const int depth = depth_;
            while (!atEnd()) {
                const TokenType token = readNext();
                if (token == Characters) {
                    text += this->text();
                    if (text.size() > kMaxCellChars)
                        tooLarge(source_.path_, QStringLiteral("每个单元格最多%1个字符").arg(kMaxCellChars));
                } else if (token == EndElement && depth_ < depth) {
                    break;
                } else if (token == StartElement) {
                    raiseError(QStringLiteral("an element inside a text"));
                    break;
                }
            }
            return text;
        }
        // Past the end of the element just opened.
        void skipElement()
        {
            const int depth = depth_;
            while (!atEnd() && depth_ >= depth)
                readNext();
        }

    private:
        const XlsxSource& source_;
        const PartReader* part_;
        int depth_ = 0;
        qint64 work_ = 0;
    };

    void readWorkbook()
    {
        QHash<QString, QString> targets;
        PartReader relsPart(*this, QStringLiteral("xl/_rels/workbook.xml.rels"), kMaxSmallPartWork);
        Xml rels(*this, relsPart.found() ? &relsPart : nullptr);
        while (relsPart.found() && !rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
                QString target = rels.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                if (targets.size() >= kMaxSheets)
                    tooLarge(path_, QStringLiteral("每个工作簿最多%1个工作表").arg(kMaxSheets));
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        relsPart.check();
        PartReader workbook(*this, QStringLiteral("xl/workbook.xml"), kMaxSmallPartWork);
        if (!workbook.found())
            damaged(path_, QStringLiteral("Excel文件"));
        Xml xml(*this, &workbook);
        TextBudget names(path_);
        bool any = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookPr"))
                date1904_ = xml.attributes().value(QLatin1String("date1904")) == QLatin1String("1")
                            || xml.attributes().value(QLatin1String("date1904")) == QLatin1String("true");
            any = true;
            if (xml.name() == QLatin1String("sheet")) {
                if (sheets_.size() >= std::size_t(kMaxSheets))
                    tooLarge(path_, QStringLiteral("每个工作簿最多%1个工作表").arg(kMaxSheets));
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                sheets_.push_back({xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
                names.take(sheets_.back().name.size());
            }
        }
        workbook.check();
        if (xml.hasError() || !any)
            damaged(path_, QStringLiteral("Excel文件"));
        namesChars_ = names.spent();
    }

    // The <t> runs of a string item (plain or rich), phonetic runs left out;
    // no longer than a cell holds.
    QString textOf(Xml& xml) const
    {
        QString text;
        const QString end = xml.name().toString();
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == end)
                break;
            if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
                xml.skipElement();
            else if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
                text += xml.elementText();
                if (text.size() > kMaxCellChars)
                    tooLarge(path_, QStringLiteral("每个单元格最多%1个字符").arg(kMaxCellChars));
            }
        }
        return text;
    }

    void readSharedStrings()
    {
        PartReader reader(*this, QStringLiteral("xl/sharedStrings.xml"));
        if (!reader.found())
            return;
        Xml xml(*this, &reader);
        TextBudget budget(path_, namesChars_);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                if (strings_.size() >= kMaxSharedStrings)
                    tooLarge(path_, QStringLiteral("共享字符串最多%1个").arg(kMaxSharedStrings));
                strings_ << textOf(xml);
                budget.take(strings_.constLast().size());
            }
        }
        reader.check();
    }

    void readStyles()
    {
        PartReader reader(*this, QStringLiteral("xl/styles.xml"), kMaxSmallPartWork);
        if (!reader.found())
            return;
        Xml xml(*this, &reader);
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
        Xml xml(*this, &reader);
        SheetCells cells(path_, namesChars_);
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
                // The cell's type, style and place, in one pass over its
                // attributes; their copy goes before the parser reads on,
                // or it would copy its own list again for every cell.
                QString type;
                int style = -1;
                qint64 place = column + 1;
                {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    bool typed = false, styled = false, placed = false;
                    for (const QXmlStreamAttribute& attribute : attributes) {
                        const QStringView name = attribute.qualifiedName();
                        const char16_t letter = name.size() == 1 ? name.front().unicode() : u'\0';
                        if (letter == u't' && !typed) {
                            typed = true;
                            type = attribute.value().toString();
                        } else if (letter == u's' && !styled) {
                            styled = true;
                            style = attribute.value().toInt();
                        } else if (letter == u'r' && !placed) {
                            placed = true;
                            place = columnOf(attribute.value());
                        }
                    }
                }
                column = place;
                QString raw;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                    if (xml.isStartElement() && xml.name() == QLatin1String("v"))
                        raw = xml.elementText();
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
    bool partsRead_ = false;
    qint64 namesChars_ = 0;   // the text of the sheets' names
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
        if (!handle_)
            damaged(path, QStringLiteral("Access数据库"));
        if (handle_->fmt && handle_->fmt->pg_size > 0 && QFileInfo(path).size() / handle_->fmt->pg_size > kMaxAccessPages)
            tooLarge(path, QStringLiteral("每个Access数据库最多%1页").arg(kMaxAccessPages));
        if (!mdb_read_catalog(handle_, MDB_TABLE))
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
        return countedNames(path_, names, namesChars_);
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
        TextBudget budget(path_, namesChars_);
        qint64 cells = 0;
        while (mdb_fetch_row(def)) {
            if (result.rows.size() >= std::size_t(kMaxRows))
                tooLarge(path_, QStringLiteral("每个表最多%1行").arg(kMaxRows));
            cells += count;
            if (cells > kMaxTableCells)
                tooManyCells(path_);
            QStringList row;
            for (unsigned int i = 0; i < count; ++i) {
                const QString text = lengths[i] > 0 ? QString::fromUtf8(buffers[i].constData(), std::min(lengths[i], int(MDB_BIND_SIZE))) : QString();
                budget.take(text.size());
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
    qint64 namesChars_ = 0;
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

// The file read here, in the reader program.
std::unique_ptr<TableSource> openHere(TableSource::Kind kind, const QString& path)
{
    switch (kind) {
    case TableSource::Kind::Xls: return std::make_unique<XlsSource>(path);
    case TableSource::Kind::Xlsx: return std::make_unique<XlsxSource>(path);
    case TableSource::Kind::Mdb: return std::make_unique<MdbSource>(path);
    }
    return nullptr;
}

QString kindText(TableSource::Kind kind)
{
    return kind == TableSource::Kind::Mdb ? QStringLiteral("Access数据库") : QStringLiteral("Excel文件");
}

QString& readerProgram()
{
    static QString program;
    return program;
}

ReaderLimits& readerLimits()
{
    static ReaderLimits limits;
    return limits;
}

// What the reader hands back: a status byte (1 read, 0 refused), then the
// table names, or the table (its columns, its row count, each row), or the
// refusal's message, as a QDataStream writes them: a list as its count and
// its texts, a text as its length in bytes and its UTF-16 (big-endian).
constexpr QDataStream::Version kAnswerVersion = QDataStream::Qt_6_4;

ReaderProgress& readerProgress()
{
    static ReaderProgress progress;
    return progress;
}

// One run of the reader program, its answer taken a piece at a time as it
// arrives: no more of it is held than the text being decoded, so a large
// table costs the program the rows it keeps and little besides. While the
// reader works the progress handler is told now and then; its "stop" ends
// the reader.
class ReaderRun {
public:
    ReaderRun(TableSource::Kind kind, const QString& path, const QStringList& arguments) : kind_(kind), path_(path)
    {
        const QString program = tableReaderProgram();
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            throw SourceError(QStringLiteral("读取文件所需的程序'%1'不存在，请重新安装本系统！").arg(program));
        const ReaderLimits limits = readerLimits();
        seconds_ = limits.seconds;
        process_.setProgram(program);
        process_.setArguments(QStringList{QString::number(limits.memoryBytes), QString::number(limits.seconds)} + arguments);
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.setReadChannel(QProcess::StandardOutput);
        timer_.start();
        process_.start(QIODevice::ReadOnly);
        if (!process_.waitForStarted(30000))
            throw SourceError(QStringLiteral("读取文件所需的程序'%1'无法启动！").arg(program));
    }
    ~ReaderRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(-1);
        }
        if (shown_ && readerProgress())
            readerProgress()(path_, rows_, true);
    }

    [[noreturn]] void damaged() const { files::damaged(path_, kindText(kind_)); }

    // Waits for the reader's work: its answer, or its refusal, which throws.
    void answered()
    {
        if (byte() != 1) {
            const QString message = text();
            finish();
            if (message.isEmpty())
                damaged();
            throw SourceError(message);
        }
    }

    quint8 byte()
    {
        need(1);
        return quint8(buffer_.at(at_++));
    }
    quint32 number()
    {
        need(4);
        const quint32 n = qFromBigEndian<quint32>(buffer_.constData() + at_);
        at_ += 4;
        return n;
    }
    // One text, never longer than a cell holds.
    QString text()
    {
        const quint32 bytes = number();
        if (bytes == 0xffffffffu)
            return {};
        if (bytes % 2 != 0 || bytes > quint32(kMaxCellChars) * 2)
            damaged();
        need(bytes);
        QString text(qsizetype(bytes / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(buffer_.constData() + at_, bytes / 2, text.data());
        at_ += bytes;
        return text;
    }
    // A list of `count` texts; a list of another length is damage.
    QStringList texts(qint64 count = -1)
    {
        const quint32 size = number();
        if (count >= 0 ? qint64(size) != count : qint64(size) > kMaxTableCells)
            damaged();
        QStringList list;
        list.reserve(size);
        for (quint32 i = 0; i < size; ++i)
            list << text();
        return list;
    }
    void rowRead() { ++rows_; }

    // After the whole answer: the reader ends well.
    void finish()
    {
        while (process_.state() != QProcess::NotRunning) {
            tick();
            process_.waitForFinished(50);
        }
        if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0)
            damaged();
    }

private:
    // Waits until the next `bytes` of the answer have arrived; a reader
    // that ends before is damage. What arrived is taken from the process as
    // it comes, and dropped once decoded.
    void need(qint64 bytes)
    {
        if (buffer_.size() - at_ >= bytes)
            return;
        buffer_.remove(0, at_);
        at_ = 0;
        tick();
        while (buffer_.size() < bytes) {
            if (process_.bytesAvailable() > 0) {
                buffer_ += process_.read(process_.bytesAvailable());
                continue;
            }
            if (process_.state() == QProcess::NotRunning)
                damaged();
            process_.waitForReadyRead(50);
            tick();
        }
    }
    // The time allowed, and what the user is shown.
    void tick()
    {
        const qint64 elapsed = timer_.elapsed();
        if (elapsed > qint64(seconds_) * 1000) {
            end();
            tooLarge(path_, QStringLiteral("读取时间最多%1秒").arg(seconds_));
        }
        if (!readerProgress() || elapsed < kNoticeAfterMs || elapsed - told_ < kNoticeEveryMs)
            return;
        told_ = elapsed;
        shown_ = true;
        if (!readerProgress()(path_, rows_, false)) {
            end();
            throw SourceError(QStringLiteral("已取消读取文件'%1'，没有导入任何数据！").arg(fileNameOf(path_)));
        }
    }
    void end()
    {
        process_.kill();
        process_.waitForFinished(-1);
    }

    static constexpr qint64 kNoticeAfterMs = 300;
    static constexpr qint64 kNoticeEveryMs = 100;
    TableSource::Kind kind_;
    QString path_;
    int seconds_ = 0;
    QProcess process_;
    QByteArray buffer_;   // what arrived and is not yet decoded, from at_
    qsizetype at_ = 0;
    QElapsedTimer timer_;
    qint64 told_ = 0;
    qint64 rows_ = 0;
    bool shown_ = false;
};

// A file's tables, read by the reader program: a file that crashes a
// parsing library, or makes it allocate or loop without end, ends the
// reader, not the program, and is refused with a message.
class ReaderSource : public TableSource {
public:
    ReaderSource(Kind kind, const QString& path) : kind_(kind), path_(path)
    {
        ReaderRun run(kind_, path_, {QStringLiteral("names"), path_});
        run.answered();
        names_ = run.texts();
        run.finish();
    }
    Kind kind() const override { return kind_; }
    QStringList tableNames() override { return names_; }

    SourceTable read(const QString& table) override
    {
        ReaderRun run(kind_, path_, {QStringLiteral("read"), path_, table});
        run.answered();
        SourceTable result;
        result.columns = run.texts();
        const quint32 rows = run.number();
        if (qint64(rows) * std::max<qint64>(result.columns.size(), 1) > kMaxTableCells)
            run.damaged();
        result.rows.reserve(rows);
        for (quint32 i = 0; i < rows; ++i) {
            result.rows.push_back(run.texts(result.columns.size()));
            run.rowRead();
        }
        run.finish();
        return result;
    }

private:
    Kind kind_;
    QString path_;
    QStringList names_;
};

// The address space the process has now, in bytes (0 when unknown).
qint64 addressSpaceNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

void setTableReaderProgram(const QString& program)
{
    readerProgram() = program;
}

QString tableReaderProgram()
{
    if (!readerProgram().isEmpty() || !QCoreApplication::instance())
        return readerProgram();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/korvexread");
}

ReaderProgress setTableReaderProgress(ReaderProgress progress)
{
    ReaderProgress before = std::move(readerProgress());
    readerProgress() = std::move(progress);
    return before;
}

ReaderLimits setTableReaderLimits(const ReaderLimits& limits)
{
    const ReaderLimits before = readerLimits();
    readerLimits() = limits;
    return before;
}

int runTableReader(int argc, char** argv)
{
    // <memory bytes> <seconds> names <file> | read <file> <table>
    if (argc < 5)
        return 2;
    const qint64 memory = QByteArray(argv[1]).toLongLong();
    const rlim_t seconds = rlim_t(QByteArray(argv[2]).toLongLong());
    const QByteArray mode(argv[3]);
    const QString path = QFile::decodeName(argv[4]);
    const QString table = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    // A crash leaves no core; a loop ends when its time is up; an
    // allocation past the memory allowed fails.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (seconds > 0) {
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    const qint64 base = addressSpaceNow();
    if (memory > 0 && base > 0) {
        const rlimit space{rlim_t(base + memory), rlim_t(base + memory)};
        setrlimit(RLIMIT_AS, &space);
    }
    QFile out;
    if (!out.open(1, QIODevice::WriteOnly))
        return 3;
    QDataStream answer(&out);
    answer.setVersion(kAnswerVersion);
    try {
        const std::unique_ptr<TableSource> source = openHere(kindOfContent(path, QStringLiteral("Excel文件或Access数据库")), path);
        if (mode == "names") {
            const QStringList names = source->tableNames();
            answer << quint8(1) << names;
        } else if (mode == "read") {
            const SourceTable read = source->read(table);
            answer << quint8(1) << read.columns << quint32(read.rows.size());
            for (const QStringList& row : read.rows)
                answer << row;
        } else {
            return 2;
        }
    } catch (const SourceError& error) {
        answer << quint8(0) << error.message();
    } catch (const std::bad_alloc&) {
        answer << quint8(0)
               << QStringLiteral("文件'%1'超出了可以读入的上限（读取时最多使用%2MB内存），没有导入任何数据！")
                      .arg(fileNameOf(path))
                      .arg(memory / (1024 * 1024));
    }
    out.flush();
    return 0;
}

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
    return std::make_unique<ReaderSource>(kindOfContent(fileName, QStringLiteral("Excel文件或Access数据库")), fileName);
}

std::unique_ptr<TableSource> TableSource::openWorkbook(const QString& fileName)
{
    const Kind kind = kindOfContent(fileName, QStringLiteral("Excel文件"));
    if (kind == Kind::Mdb)
        damaged(fileName, QStringLiteral("Excel文件"));
    return std::make_unique<ReaderSource>(kind, fileName);
}

std::unique_ptr<TableSource> TableSource::openAccess(const QString& fileName)
{
    const Kind kind = kindOfContent(fileName, QStringLiteral("Access数据库"));
    if (kind != Kind::Mdb)
        damaged(fileName, QStringLiteral("Access数据库"));
    return std::make_unique<ReaderSource>(kind, fileName);
}

} // namespace files
