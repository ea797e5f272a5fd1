#pragma once
// The tables of an outside file, read as text the way a user sees them: the
// sheets of a workbook (.xls through libfreexl, .xlsx read from its zip
// parts) and the tables of an Access database (.mdb through libmdb). What a
// file is, is told by its content, not by its name.
//
// A sheet's first row is its header row: its texts name the columns (a blank
// header gives "F1", "F2", ... by position). Every value comes out as text:
// a whole number without decimals ("12", not "12.0"), other numbers with as
// many digits as they need, a date as "yyyy-MM-dd" and a date with a time as
// "yyyy-MM-dd hh:mm:ss"; a number stored as text is that text; an empty cell
// is an empty text. Rows whose cells are all empty are left out.
//
//   std::unique_ptr<files::TableSource> source = files::TableSource::open(path);
//   files::SourceTable sheet = source->read(source->tableNames().value(0));
//
// Faults throw files::SourceError with a message for the user ("文件'a.xls'不是
// Excel文件或已损坏！"), never crash.
//
// A file from outside is parsed by the reader program beside the program
// (korvexread, which calls runTableReader), in a process of its own under a
// memory and a time limit, and hands the table back: a file that crashes a
// parsing library, or unpacks to more than the limits allow, is refused with
// a message and the program goes on. The reader counts while it reads (cells,
// text with the sheets' or tables' names, shared strings, XML nesting, the
// elements of a part, an Access file's pages and rows) and stops at the
// first limit passed.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace files {

class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct SourceTable {
    QStringList columns;
    std::vector<QStringList> rows;   // each as long as columns

    // Position of a column, by name without regard to case and surrounding blanks; -1 when missing.
    int columnIndex(const QString& name) const;
    // The row's value of a column; empty when the column is missing.
    QString value(std::size_t row, const QString& column) const;
};

class TableSource {
public:
    enum class Kind { Xls, Xlsx, Mdb };

    virtual ~TableSource() = default;
    virtual Kind kind() const = 0;
    // Sheets in workbook order; an Access file's user tables (no system tables).
    virtual QStringList tableNames() = 0;
    // The table's columns and rows; an unknown name throws.
    virtual SourceTable read(const QString& table) = 0;

    // Opens the file by what it holds. A missing file, a file of none of the
    // three kinds, or a damaged one throws SourceError.
    static std::unique_ptr<TableSource> open(const QString& fileName);
    // The same, refusing a file that is no workbook ("不是Excel文件") or no
    // Access database ("不是Access数据库").
    static std::unique_ptr<TableSource> openWorkbook(const QString& fileName);
    static std::unique_ptr<TableSource> openAccess(const QString& fileName);
};

// The reader program: by default "korvexread" in the running program's
// folder; a program elsewhere (a test) names it.
void setTableReaderProgram(const QString& program);
QString tableReaderProgram();

// What the reader may take: address space beyond what it has when it starts,
// and seconds (of its processor time, and of waiting for it).
struct ReaderLimits {
    qint64 memoryBytes = qint64(512) * 1024 * 1024;
    int seconds = 60;
};
// Sets the limits of the reads that follow; returns those before.
ReaderLimits setTableReaderLimits(const ReaderLimits& limits);

// What the program shows while the reader works: a read that takes longer
// than a moment calls it every tenth of a second or so with the file and the
// rows taken so far (false ends the reader, and the read throws SourceError
// "已取消读取文件…"), and once more with done when the read is over. The
// answer is taken a piece at a time as it arrives, so a read costs the
// program the rows it keeps and little besides.
using ReaderProgress = std::function<bool(const QString& fileName, qint64 rowsRead, bool done)>;
// Sets the handler of the reads that follow (none: nothing is shown);
// returns the one before.
ReaderProgress setTableReaderProgress(ReaderProgress progress);

// The reader program's work: reads the file its arguments name and writes the
// answer to its standard output. Its main returns this.
int runTableReader(int argc, char** argv);

// A number as a user reads it: whole numbers without a decimal part, as
// their digits up to the largest a cell holds exactly (2^53).
QString numberText(double value);

// A number as a user types it into a cell: blanks around it, a sign, and
// thousands separators ("1,234.50") allowed; nullopt for anything else, an
// empty text included.
std::optional<double> numberFromText(const QString& text);

} // namespace files
