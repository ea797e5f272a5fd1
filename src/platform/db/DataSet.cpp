/*
 * Holds the rows of a query or row source as an editable table with one current row, and tells
 * views of changes by signals. open() reads through DataSetLoader into a DataSetStorage, and view_
 * lists the record ids shown after filter and sort. A large result read on demand stays windowed:
 * storage_ holds a stretch of rows, view_ is empty, and editing, filtering or sorting here first
 * calls fetchAll(). Edits collect in editBuffer_; post() moves them into the record and writes
 * them at once or leaves them for updateBatch(). Code that changes fields_ must clear
 * fieldIndexOf_.
 */
#include "platform/db/DataSet.h"

#include "platform/db/DataSetCell.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/db/Rows.h"
#include "platform/db/DataSetStorage.h"
#include "platform/db/DataSetWriter.h"
#include "platform/db/Decimals.h"
#include "platform/db/FilterExpression.h"

#include <QElapsedTimer>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <new>

namespace db {

// What the set knows of one column. The list outlives close(), so the next open() can carry over
// local fields, labels and formats.
struct DataSet::FieldDef {
    ColumnInfo info;
    QString displayLabel;
    QString displayFormat;
    // A local field has no column in the result. Local fields stand after the result's columns
    // when a set opens, so a column index of resultColumns_ or more means local.
    bool local = false;
};

namespace {

// Field::info() returns a reference, so a handle without a field needs an object that outlives the
// call.
const ColumnInfo noColumn{};

// Rows read when a dataset reading on demand opens: more than a screen holds.
constexpr std::int64_t firstWindow = 256;

// One handler serves the data sets of the whole process; it is set through
// DataSet::setFetchProgress() and copied into the loader by fetchAll().
FetchProgress& fetchProgressHandler()
{
    static FetchProgress handler;
    return handler;
}

int& fetchNoticeAfterMs()
{
    static int ms = 300;
    return ms;
}

// Undoes the writes of a failed save; the first error is the one reported.
void undoWrites(DataSetWriter& writer)
{
    // Called from catch blocks that rethrow with a bare throw. An Error from the rollback itself
    // is swallowed here, so that it cannot take the place of the one that made the save fail.
    try {
        writer.rollback();
    } catch (const Error&) {
    }
}

// Deleted and Discarded records are the ones left out. A Deleted record still waits in the
// storage's order for its delete to be saved, so being in the order does not mean being shown.
bool isVisibleStatus(DataSetStorage::Status s)
{
    return s == DataSetStorage::Unchanged || s == DataSetStorage::Modified || s == DataSetStorage::Inserted
        || s == DataSetStorage::Pending;
}

Error conversionError(const QString& text, const char* what)
{
    return Error(ErrorCode::BadArgument, QStringLiteral("'%1' 不是有效的%2").arg(text, QString::fromUtf8(what)));
}

// The value as the field's type holds it. Empty text clears a non-text field.
Value coerce(const Value& v, FieldType type)
{
    if (v.isNull())
        return v;
    // Text is judged trimmed, but the error messages quote it as it was typed.
    const bool isText = v.type() == Value::Type::Text;
    const QString text = isText ? v.toString().trimmed() : QString();
    // A blank entry in a number, date or boolean field means "no value", so it becomes null
    // instead of failing to convert. In String, Unknown and Blob fields an empty text is a value
    // of its own and stays.
    if (isText && text.isEmpty() && type != FieldType::String && type != FieldType::Unknown && type != FieldType::Blob)
        return {};
    switch (type) {
    case FieldType::String:
        return v.type() == Value::Type::Text ? v : Value(v.toString());
    case FieldType::Integer:
        // Whole numbers are tried first because a double cannot hold every 64-bit integer exactly.
        // Text such as "12.5" fails that and goes through the double, where llround() rounds
        // halves away from zero: "12.5" gives 13 and "-2.5" gives -3.
        if (isText) {
            bool ok = false;
            const qlonglong i = text.toLongLong(&ok);
            if (ok)
                return Value(static_cast<std::int64_t>(i));
            const double d = text.toDouble(&ok);
            if (!ok)
                throw conversionError(v.toString(), "整数值");
            // Written as a negated "less than" so that NaN, which compares false with everything,
            // is refused too. The bound lies just under the largest 64-bit integer, about 9.22e18,
            // because llround() has no defined result beyond it.
            if (!(std::fabs(d) < 9.2e18))
                throw Error(ErrorCode::General, QStringLiteral("'%1' 超出整数能保存的范围").arg(v.toString()), 8115);
            return Value(static_cast<std::int64_t>(std::llround(d)));
        }
        return v.type() == Value::Type::Blob ? throw conversionError(v.toString(), "整数值") : Value(v.toInt());
    case FieldType::Float:
        if (isText) {
            bool ok = false;
            const double d = text.toDouble(&ok);
            if (!ok)
                throw conversionError(v.toString(), "数值");
            return Value(d);
        }
        return v.type() == Value::Type::Blob ? throw conversionError(v.toString(), "数值") : Value(v.toDouble());
    case FieldType::Boolean:
        // Accepts the words true and false in any case, then any number, where zero is false:
        // "0.0" gives false and "-1" gives true.
        if (isText) {
            if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return Value(true);
            if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return Value(false);
            bool ok = false;
            const double d = text.toDouble(&ok);
            if (!ok)
                throw conversionError(v.toString(), "布尔值");
            return Value(d != 0.0);
        }
        return Value(v.toBool());
    case FieldType::DateTime: {
        // A number is not taken for a date here; a date arrives as text that parseDateTime() can
        // read, and is stored in the Value's own date form.
        if (!isText)
            throw conversionError(v.toString(), "日期时间");
        const QDateTime dt = parseDateTime(text);
        if (!dt.isValid())
            throw conversionError(v.toString(), "日期时间");
        return Value(dt);
    }
    default:
        return v;
    }
}

// The numbers a column of this declared type holds, as an open interval (a
// number strictly between the ends fits once rounded to the column's scale);
// none for the types the set leaves to the server (bigint, float, real).
struct NumberRange { double below; double above; };

// Whether the column was declared of that type (named in lower case
// ASCII), told at every value written without a lower-case copy.
bool declaredAs(const ColumnInfo& info, QLatin1String type)
{
    const QString& declared = info.declaredType;
    if (declared.size() != type.size())
        return false;
    // Folds the ASCII capitals alone, so the result does not hang on the locale. The whole
    // declared text must match: "NUMERIC" matches "numeric", and a text with anything after the
    // name does not.
    for (qsizetype i = 0; i < declared.size(); ++i) {
        char16_t c = declared[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(static_cast<unsigned char>(type[i].toLatin1())))
            return false;
    }
    return true;
}

bool declaredDecimal(const ColumnInfo& info)
{
    return declaredAs(info, QLatin1String("numeric")) || declaredAs(info, QLatin1String("decimal"));
}

std::optional<NumberRange> columnRange(const ColumnInfo& info)
{
    // The ends lie half a unit outside the type's limits, so a number that still rounds to a limit
    // passes: for tinyint 255.4 is let through and 255.5 is refused.
    if (declaredAs(info, QLatin1String("int")) || declaredAs(info, QLatin1String("integer")))
        return NumberRange{-2147483648.5, 2147483647.5};
    if (declaredAs(info, QLatin1String("smallint")))
        return NumberRange{-32768.5, 32767.5};
    if (declaredAs(info, QLatin1String("tinyint")))
        return NumberRange{-0.5, 255.5};
    if (declaredDecimal(info) && info.precision > info.scale) {
        // For precision 5 and scale 2 this is 1000 - 0.005 = 999.995. 999.994 lies inside and
        // becomes 999.99, while 999.995 would round up to 1000.00, a digit more than the column
        // holds.
        const double bound = std::pow(10.0, info.precision - info.scale) - 0.5 * std::pow(10.0, -info.scale);
        return NumberRange{-bound, bound};
    }
    return std::nullopt;
}

// The places a number column keeps: the scale of a numeric or decimal
// column; none for the others.
std::optional<int> columnScale(const ColumnInfo& info)
{
    if (declaredDecimal(info) && info.scale >= 0)
        return info.scale;
    return std::nullopt;
}

// The value as the column stores it: a number its column cannot hold is
// refused here, where the user typed it, rather than saved as something else
// or failing at the server with no field named; a number of a decimal column
// is held at the column's scale, rounded as the server stores it (half away
// from zero on the decimal value), so that what a line shows, sums and
// prints before it is saved is the figure the save stores.
Value coerceToColumn(const Value& v, const ColumnInfo& info)
{
    const Value converted = coerce(v, info.type);
    // Range and scale are checks for numbers; text, dates, booleans and blobs are done once
    // coerce() has converted them.
    if (converted.isNull() || (info.type != FieldType::Integer && info.type != FieldType::Float))
        return converted;
    const double number = converted.toDouble();
    const std::optional<NumberRange> range = columnRange(info);
    // NaN and the infinities are refused even for a column without a range. The test is made
    // before rounding, which is right because the interval already allows for it.
    if (!std::isfinite(number) || (range && !(number > range->below && number < range->above)))
        throw Error(ErrorCode::General, QStringLiteral("'%1' 超出字段 '%2' 能保存的范围").arg(v.toString(), info.name),
                    8115)   // the server's arithmetic overflow
            .about(info.name, v.toString());
    if (const std::optional<int> scale = columnScale(info); scale && info.type == FieldType::Float) {
        // A new Value is built just when rounding changes the number; otherwise the converted one
        // is returned as it is.
        const double stored = roundDecimal(number, *scale);
        if (stored != number)
            return Value(stored);
    }
    return converted;
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// A column of a decimal type shows its declared decimal places ("8.30" in a
// numeric(18,2) column): the account's decimal-places setting is that scale.
QString scaleFormat(const ColumnInfo& column)
{
    const QString type = column.declaredType.toLower();
    // A scale of 0 or less gives no format, so such a column falls back on the plain text of its
    // number.
    if (column.scale <= 0 || (type != QLatin1String("numeric") && type != QLatin1String("decimal")))
        return {};
    // Scale 2 gives "0.00", scale 4 gives "0.0000".
    return QStringLiteral("0.") + QString(column.scale, QLatin1Char('0'));
}

// The order of the tests decides what is seen. Null comes first, so an empty cell stays blank even
// under a mask; a mask comes before the value is looked at, so the mask's own text appears instead
// of the content; booleans come before numbers, so they read True or False rather than as a
// figure.
QString cellDisplayText(const DataSetCell& cell, FieldType type, const QString& format)
{
    if (cell.isNull())
        return {};
    if (isMaskFormat(format))
        return format;
    if (type == FieldType::Boolean)
        return boolText(cell.toValue().toBool());
    // A real goes through the formatter even with an empty format, while an integer without a
    // format falls through to its plain text at the end.
    if (cell.isNumber() && (!format.isEmpty() || cell.tag == DataSetCell::Real))
        return formatWithDisplayFormat(cell.number(), format);
    if (cell.isText())
        return cell.text().toString();
    return cell.toValue().toString();
}

} // namespace

// ---------------------------------------------------------------------------
// Reading a result straight off SQLite.

class DataSetLoader : public RowSink {
public:
    // Reads a result into a new storage, its fields from the result's columns
    // followed by the local fields.
    explicit DataSetLoader(std::vector<DataSet::FieldDef> localFields) : localFields_(std::move(localFields)) {}
    // Adds further rows of the same result to a storage.
    DataSetLoader(DataSetStorage& storage, int resultColumns) : target_(&storage), resultColumns_(resultColumns)
    {
        // Makes begin() do nothing for this kind of loader: the storage and the number of result
        // columns are given, and the rows are added to what the storage holds.
        began = true;
    }

    // Calls the handler now and then while rows arrive, once the read has
    // taken long enough to be noticed; it stops the read by returning false.
    void reportProgress(FetchProgress progress, std::int64_t rowsBefore)
    {
        progress_ = std::move(progress);
        rowsBefore_ = rowsBefore;
        clock_.start();
    }
    // Tells the handler the read has ended, when it was told of it at all.
    void finishProgress()
    {
        // The handler's answer is ignored here, since there is no read left to stop. A read that
        // ended before the notice time never showed progress, so it is not told of the end either.
        if (progressShown_ && progress_)
            progress_(rowsBefore_ + rows, true);
        progressShown_ = false;
    }

    // Runs once for a loader; a second call is ignored, so a row source may announce its columns
    // again without losing the rows already taken.
    void begin(const std::vector<ColumnInfo>& columns) override
    {
        if (began)
            return;
        began = true;
        resultColumns_ = static_cast<int>(columns.size());
        for (const ColumnInfo& c : columns) {
            DataSet::FieldDef def;
            def.info = c;
            def.displayFormat = scaleFormat(c);
            fields.push_back(std::move(def));
        }
        // Local fields go behind the result's columns, which row() relies on: it fills the first
        // resultColumns_ cells from the row and sets the rest to null.
        for (auto& def : localFields_)
            fields.push_back(def);
        storage = std::make_unique<DataSetStorage>(static_cast<int>(fields.size()));
        target_ = storage.get();
    }

    // Adds one record and its place in the order. Both sources end here: rows of a statement are
    // read straight from SQLite, and rows that carry no statement, such as those made by a row
    // source, are copied value by value.
    void row(const Row& row) override
    {
        // Before the row is taken: a stopped read has taken exactly the rows it counted.
        if (progress_ && rows > 0 && (rows & 255) == 0)
            checkProgress();
        DataSetStorage& target = *target_;
        const std::uint32_t id = target.addRecord(false);   // every cell is written below
        // The record was added without clearing its cells, so the local cells must be set to null
        // here; the result's cells are written by one of the two loops below.
        DataSetCell* cells = target.record(id);
        for (int i = resultColumns_; i < target.columns(); ++i)
            cells[i].setNull();
        sqlite3_stmt* s = row.statement();
        for (int i = 0; i < resultColumns_ && !s; ++i)
            target.assign(cells[i], row.value(i));
        for (int i = 0; i < resultColumns_ && s; ++i) {
            // One call into the statement a cell: each sqlite3_column_*()
            // takes the connection's mutex, sqlite3_value_*() do not. The
            // value is read here, on the connection's own thread, before the
            // next step.
            sqlite3_value* v = sqlite3_column_value(s, i);
            DataSetCell& cell = cells[i];
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: cell.setInteger(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: cell.setReal(sqlite3_value_double(v)); break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
                // SQLite gives a null pointer for a value of type text when it ran out of memory
                // converting it, so this is not an empty string.
                if (!text)
                    throw std::bad_alloc();
                // The byte count is asked for after the text, because sqlite3_value_text() may
                // convert the value to UTF-8 and the count must be that of the converted form.
                target.assignUtf8(cell, text, sqlite3_value_bytes(v));
                break;
            }
            case SQLITE_BLOB: {
                // For a blob of no length SQLite returns a null pointer with a count of 0, so null
                // here is no failure.
                const void* data = sqlite3_value_blob(v);
                target.assignBlob(cell, data, sqlite3_value_bytes(v));
                break;
            }
            default: cell.setNull(); break;
            }
        }
        // The order lists the records by id and is what rebuildView() walks; a record missing from
        // it would never be shown or saved.
        target.order().push_back(id);
        ++rows;
    }

    int resultColumns() const { return resultColumns_; }

    bool began = false;
    // Rows taken by this loader alone; rowsBefore_ is added when progress is reported.
    std::int64_t rows = 0;
    std::vector<DataSet::FieldDef> fields;
    std::unique_ptr<DataSetStorage> storage;

private:
    // Called after each 256 rows. With the defaults nothing is said for the first 300 ms; a first
    // report at 310 ms is then followed by the next at 410 ms or later.
    void checkProgress()
    {
        constexpr qint64 everyMs = 100;
        const qint64 elapsed = clock_.elapsed();
        if (elapsed < fetchNoticeAfterMs() || (progressShown_ && elapsed - lastReportMs_ < everyMs))
            return;
        progressShown_ = true;
        lastReportMs_ = elapsed;
        // Leaves the read by an exception, which is the one way out of a callback deep inside the
        // fetch. fetchAll() catches it and keeps the set as it was.
        if (!progress_(rowsBefore_ + rows, false))
            throw FetchCancelled{};
    }

    std::vector<DataSet::FieldDef> localFields_;
    DataSetStorage* target_ = nullptr;
    int resultColumns_ = 0;
    FetchProgress progress_;
    std::int64_t rowsBefore_ = 0;
    QElapsedTimer clock_;
    qint64 lastReportMs_ = 0;
    bool progressShown_ = false;
};

// ---------------------------------------------------------------------------
// Field

QString Field::name() const { return info().name; }
FieldType Field::type() const { return info().type; }

// A handle keeps just the set and an index, so the index is checked again at each use: after the
// set was opened with another result, there may be fewer fields than when the handle was made.
const ColumnInfo& Field::info() const
{
    if (!isValid() || index_ >= dataSet_->fieldCount())
        return noColumn;
    return dataSet_->fields_[static_cast<std::size_t>(index_)].info;
}

bool Field::isLocal() const
{
    return isValid() && index_ < dataSet_->fieldCount() && dataSet_->fields_[static_cast<std::size_t>(index_)].local;
}

QString Field::displayLabel() const
{
    if (!isValid() || index_ >= dataSet_->fieldCount())
        return {};
    const auto& def = dataSet_->fields_[static_cast<std::size_t>(index_)];
    return def.displayLabel.isEmpty() ? def.info.name : def.displayLabel;
}

// An invalid handle is passed over silently, since a label is mere looks; setValue() throws
// instead, because a lost value matters.
void Field::setDisplayLabel(const QString& label)
{
    if (isValid() && index_ < dataSet_->fieldCount())
        dataSet_->fields_[static_cast<std::size_t>(index_)].displayLabel = label;
}

QString Field::displayFormat() const
{
    if (!isValid() || index_ >= dataSet_->fieldCount())
        return {};
    return dataSet_->fields_[static_cast<std::size_t>(index_)].displayFormat;
}

void Field::setDisplayFormat(const QString& format)
{
    if (isValid() && index_ < dataSet_->fieldCount())
        dataSet_->fields_[static_cast<std::size_t>(index_)].displayFormat = format;
}

QString Field::displayText() const
{
    if (!isValid() || index_ >= dataSet_->fieldCount())
        return {};
    // Goes through currentCells(), so during an edit the text comes from the edit buffer and not
    // from the stored record.
    const DataSetCell* cells = dataSet_->currentCells();
    if (!cells)
        return {};
    return cellDisplayText(cells[index_], type(), displayFormat());
}

bool Field::isNull() const { return value().isNull(); }
// A handle that names no field (findField() of a missing name) reads as null
// and refuses writes.
Value Field::value() const { return isValid() ? dataSet_->fieldValue(index_) : Value(); }

QString Field::asString() const
{
    const Value v = value();
    // Booleans read True or False here too, so the text agrees with what displayText() shows for
    // them.
    if (type() == FieldType::Boolean && !v.isNull())
        return boolText(v.toBool());
    return v.toString();
}

std::int64_t Field::asInteger() const { return value().toInt(); }
double Field::asFloat() const { return value().toDouble(); }
bool Field::asBoolean() const { return value().toBool(); }
QDateTime Field::asDateTime() const { return value().toDateTime(); }
QByteArray Field::asBlob() const { return value().toBlob(); }
// The value before unsaved changes; see DataSet::oldFieldValue() for inserted and windowed rows.
Value Field::oldValue() const { return isValid() ? dataSet_->oldFieldValue(index_) : Value(); }

void Field::setValue(const Value& value)
{
    if (!isValid())
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段不存在，不能赋值"));
    dataSet_->setFieldValue(index_, value);
}
void Field::setAsString(const QString& value) { setValue(Value(value)); }
void Field::setAsInteger(std::int64_t value) { setValue(Value(value)); }
void Field::setAsFloat(double value) { setValue(Value(value)); }
void Field::setAsBoolean(bool value) { setValue(Value(value)); }
void Field::setAsDateTime(const QDateTime& value) { setValue(Value(value)); }
void Field::clear() { setValue(Value()); }

// ---------------------------------------------------------------------------
// DataSet: query

DataSet::DataSet(Connection* connection, QObject* parent) : QObject(parent), connection_(connection) {}

std::uint64_t DataSet::nextShape()
{
    // One count for every data set: a stamp names one set's fields alone.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

DataSet::~DataSet()
{
    // The thread's list of sets that hold a row back keeps bare pointers. A set that went away
    // without leaving it would be called by the next showAllHeldChanges().
    takeHeld();
}

void DataSet::setConnection(Connection* connection)
{
    connection_ = connection;
}

// Command text and row source exclude each other: setting one clears the other. An open set keeps
// its rows, and the new text takes effect at the next open().
void DataSet::setCommandText(const QString& tsql)
{
    commandText_ = tsql;
    rowSource_ = nullptr;
}

void DataSet::setRowSource(RowSource source)
{
    rowSource_ = std::move(source);
    commandText_.clear();
}

void DataSet::setLockType(LockType lockType)
{
    // The lock type decides whether post() writes at once or records the change. Changing it
    // halfway would leave recorded changes that the new way does not expect.
    if (isOpen() && lockType != lockType_)
        throw Error(ErrorCode::BadArgument, QStringLiteral("数据集打开时不能更改锁定方式"));
    lockType_ = lockType;
}

void DataSet::setLocalOnly(bool localOnly)
{
    localOnly_ = localOnly;
}

// Tells whether changes stay in memory. It is true for a set marked so or filled by a row source,
// for one whose columns lead to no table that can be written, and for one whose target table lives
// in the temp database. Before the fields are known, just an empty command text counts as local.
bool DataSet::isLocalOnly() const
{
    if (localOnly_ || rowSource_)
        return true;
    if (fields_.empty())
        return commandText_.isEmpty();
    const std::vector<ColumnInfo> columns = columnInfos();
    const int target = DataSetWriter::targetColumn(columns, updateTable_);
    if (target < 0)
        return true;
    return columns[static_cast<std::size_t>(target)].database.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
}

void DataSet::setUpdateTable(const QString& table)
{
    updateTable_ = table;
}

QString DataSet::updateTable() const
{
    if (!updateTable_.isEmpty())
        return updateTable_;
    // Without a table set by the caller, the table is that of the column the writer would pick as
    // target, and the name is empty when there is none.
    const std::vector<ColumnInfo> columns = columnInfos();
    const int target = DataSetWriter::targetColumn(columns, {});
    return target < 0 ? QString() : columns[static_cast<std::size_t>(target)].table;
}

std::vector<ColumnInfo> DataSet::columnInfos() const
{
    std::vector<ColumnInfo> columns;
    columns.reserve(fields_.size());
    for (const auto& def : fields_) {
        columns.push_back(def.info);
        if (def.local) {
            // A local field may be named like a table column. With table and origin blank it
            // cannot be taken for one when the writer looks for its target or builds its
            // statements.
            columns.back().table.clear();
            columns.back().origin.clear();
        }
    }
    return columns;
}

void DataSet::requireOpen() const
{
    if (!isOpen())
        throw Error(ErrorCode::General, QStringLiteral("数据集没有打开，不能执行此操作"));
}

void DataSet::requireWritable() const
{
    requireOpen();
    if (lockType_ == LockType::ReadOnly)
        throw Error(ErrorCode::General, QStringLiteral("数据集是只读的，不能修改"));
}

// Reads first and changes the set afterwards: up to the first signal below, the new rows live in
// the loader alone, so a failed query leaves the set closed with its old fields. An open set is
// left as it is; requery() is the way to read again.
void DataSet::open()
{
    showHeldChanges();
    if (isOpen())
        return;
    std::vector<FieldDef> locals;
    QHash<QString, std::pair<QString, QString>> looks;   // lower-case name -> label, format
    // fields_ still describes the previous opening. Its local fields are added to the new result,
    // and labels and formats are found again by name; of two columns with the same name, the first
    // one's look is kept.
    for (const auto& def : fields_) {
        if (def.local)
            locals.push_back(def);
        else if (!looks.contains(def.info.name.toLower()))
            looks.insert(def.info.name.toLower(), {def.displayLabel, def.displayFormat});
    }

    DataSetLoader loader(locals);
    std::unique_ptr<DataSetFetcher> fetcher;
    // The window size may be set below 256, and the first read then asks for no more than that.
    const std::int64_t firstAsked = std::min<std::int64_t>(firstWindow, windowRows_);
    bool whole = true;   // every row of the result is read
    if (rowSource_) {
        rowSource_(loader);
        // A source that announced no columns still gives a valid set, with no rows and the local
        // fields alone.
        if (!loader.began)
            loader.begin({});
    } else if (commandText_.trimmed().isEmpty()) {
        // No command text: an empty set made of local fields, which is how a set for working
        // memory is built.
        loader.begin({});
    } else {
        if (!connection_)
            throw Error(ErrorCode::ConnectionLost, QStringLiteral("数据集没有连接，不能打开查询"));
        // Lives to the end of this branch, so it covers the execute and the window reads made
        // below.
        std::optional<Connection::ReadingOnly> reading;
        if (readingOnly_) {
            // The whole text as it runs, conditions and all.
            if (!isOneReadingSelect(*connection_, commandText_))
                throw Error(ErrorCode::General, QStringLiteral("这里只能执行一条查询本账套数据的语句：%1").arg(commandText_.trimmed()));
            reading.emplace(*connection_);
        }
        if (fetchOnDemand_)
            fetcher = DataSetFetcher::make(*connection_, commandText_, parameters_, parseParameters_);
        if (fetcher)
            fetcher->setReadingOnly(readingOnly_);
        if (fetcher) {
            try {
                // Fewer rows than asked for means the result has ended. A result of exactly 256
                // rows is not known to be whole and is treated as having more.
                whole = fetcher->fetch(loader, 0, firstAsked) < firstAsked;
            } catch (const Error& e) {
                // Text that cannot be read in windows (more than one
                // statement after all) is read whole.
                if (e.code() != ErrorCode::Syntax || loader.began)
                    throw;
                fetcher.reset();
            }
        }
        if (!fetcher) {
            connection_->execute(commandText_, &parameters_, &loader, parseParameters_);
        } else {
            // Rows of temp tables may be gone by the next read; a filter set
            // before opening needs every row at once (a sort, see below).
            bool readWhole = filtered_ && !filterText_.trimmed().isEmpty();
            // One column from the temp database is enough to have the whole result read now.
            for (const auto& def : loader.fields)
                readWhole = readWhole || def.info.database.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
            if (readWhole && !whole) {
                // Goes on behind the rows already taken; a size of -1 asks for the rest.
                fetcher->fetch(loader, static_cast<std::int64_t>(loader.rows), -1);
                whole = true;
            }
        }
        if (!loader.began)
            throw Error(ErrorCode::General, QStringLiteral("命令没有返回结果集：%1").arg(commandText_));
    }

    if (live())
        emit aboutToReset();
    fields_ = std::move(loader.fields);
    shape_ = nextShape();
    fieldIndexOf_.clear();
    // The look a field had before replaces the one the loader derived from the scale, even when
    // the old format was empty. A column whose name is new keeps the loader's format.
    for (auto& def : fields_) {
        if (def.local)
            continue;
        const auto it = looks.constFind(def.info.name.toLower());
        if (it != looks.constEnd()) {
            def.displayLabel = it->first;
            def.displayFormat = it->second;
        }
    }
    storage_ = std::move(loader.storage);
    resultColumns_ = loader.resultColumns();
    fetcher_ = std::move(fetcher);
    if (fetcher_) {
        std::vector<ColumnInfo> columns;
        for (int i = 0; i < resultColumns_; ++i)
            columns.push_back(fields_[static_cast<std::size_t>(i)].info);
        fetcher_->setColumns(std::move(columns));
    }
    serverOrdered_ = false;
    dropWindow();
    // opened_ dates the sums remembered from the server, and generation_ dates the bookmarks;
    // raising both makes the old ones worthless.
    ++opened_;
    editBuffer_.reset();
    ++generation_;
    state_ = DataSetState::Browse;
    try {
        // A sort set before opening (a list queried again) is asked of the
        // server when an index delivers it; otherwise every row is read.
        if (fetcher_ && !whole && !sortText_.trimmed().isEmpty()) {
            const QString orderBy = serverOrder(parseSort(sortText_));
            if (!orderBy.isEmpty() && fetcher_->orderUsesIndex(orderBy)) {
                // The rows read so far came in the query's own order, so they are dropped and the
                // first window is read again in the sorted order.
                auto ordered = std::make_unique<DataSetStorage>(fieldCount());
                fetcher_->setOrder(orderBy);
                DataSetLoader first(*ordered, resultColumns_);
                whole = fetcher_->fetch(first, 0, firstAsked) < firstAsked;
                storage_ = std::move(ordered);
                serverOrdered_ = true;
            } else {
                // The client sorts this time, which needs the remaining rows too; they are added
                // behind those the storage holds.
                DataSetLoader rest(*storage_, resultColumns_);
                fetcher_->fetch(rest, storage_->size(), -1);
                whole = true;
            }
        }
        // Throws for a filter that cannot be parsed or a sort field that does not exist, which is
        // the main reason for the catch below.
        compileFilterAndSort();
        // The rows arrive sorted already; with keys left in place rebuildView() would sort them
        // again by the client's rules.
        if (serverOrdered_)
            sortKeys_.clear();
        // Set last, since from here on rowCells() and rows() work through the window and the
        // fetcher.
        windowed_ = fetcher_ && !whole;
    } catch (...) {
        // The set goes back to closed, and reset() is still sent so that the aboutToReset() above
        // gets its partner. fields_ keeps the new result's fields.
        storage_.reset();
        fetcher_.reset();
        windowed_ = false;
        view_.clear();
        current_ = -1;
        state_ = DataSetState::Inactive;
        if (live())
            emit reset();
        throw;
    }
    rebuildView(false);
    // A set opens on its first row, at its beginning; only an empty one is also at its end.
    bof_ = true;
    eof_ = isEmpty();
    if (live()) {
        emit reset();
        emit stateChanged(state_);
        emit currentRowChanged(current_);
    }
    if (afterOpen_)
        afterOpen_(*this);
    if (afterScroll_)
        afterScroll_(*this);
}

// Drops the rows, an open edit and any recorded changes without saving them. The fields, the
// command, and the texts of filter and sort stay, and open() compiles them again.
void DataSet::close()
{
    showHeldChanges();
    if (!isOpen())
        return;
    if (live())
        emit aboutToReset();
    shape_ = nextShape();
    storage_.reset();
    fetcher_.reset();
    dropWindow();
    editBuffer_.reset();
    view_.clear();
    // clear() keeps the memory of a vector; a closed set of many rows should not hold on to it.
    view_.shrink_to_fit();
    current_ = -1;
    bof_ = eof_ = true;
    filter_.reset();
    sortKeys_.clear();
    state_ = DataSetState::Inactive;
    if (live()) {
        emit reset();
        emit stateChanged(state_);
        emit currentRowChanged(-1);
    }
}

void DataSet::requery()
{
    // Posts a changed row first, as close() would throw the edit away. Changes recorded for a
    // batch but not yet saved are lost with the old storage.
    if (isOpen())
        checkBrowseMode();
    close();
    open();
}

// ---------------------------------------------------------------------------
// Fields

int DataSet::fieldCount() const
{
    return static_cast<int>(fields_.size());
}

// Throws for a bad index, as fieldByName() does for a bad name; findField() is the one that
// returns an empty handle instead.
Field DataSet::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段序号 %1 超出范围（共 %2 个字段）").arg(index).arg(fieldCount()));
    return Field(this, index);
}

Field DataSet::fieldByName(const QString& name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段 '%1' 不存在").arg(name));
    return Field(this, i);
}

Field DataSet::findField(const QString& name)
{
    const int i = fieldIndex(name);
    return i < 0 ? Field() : Field(this, i);
}

// A missing field reads as null here and in number(), so forms may ask for columns that some
// queries do not return.
QString DataSet::text(const QString& name)
{
    return findField(name).asString().trimmed();
}

double DataSet::number(const QString& name)
{
    return findField(name).asFloat();
}

void DataSet::setIfPresent(const QString& name, const Value& value)
{
    if (Field f = findField(name); f.isValid())
        f.setValue(value);
}

// Answers are remembered under the name as it was asked for, so " Name" and "name" take an entry
// each, and a miss is remembered as -1. That is why the memory must be cleared whenever fields_
// changes: a remembered miss would hide a field added later.
int DataSet::fieldIndex(const QString& name) const
{
    if (const auto known = fieldIndexOf_.constFind(name); known != fieldIndexOf_.constEnd())
        return *known;
    // Mostly a name as it stands: trimmed only when it needs it.
    const bool padded = !name.isEmpty() && (name.front().isSpace() || name.back().isSpace());
    const QString n = padded ? name.trimmed() : name;
    // Names that differ in length never match (case folds one UTF-16 unit
    // to one), so the length is looked at before the letters.
    int found = -1;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const QString& field = fields_[i].info.name;
        if (field.size() == n.size() && field.compare(n, Qt::CaseInsensitive) == 0) {
            found = static_cast<int>(i);
            break;
        }
    }
    // Names made up at run time (a filter's, a user's) do not pile up.
    constexpr qsizetype MostKept = 512;
    // Emptying the whole table at the limit is enough, since the names in steady use come back
    // with their next lookup.
    if (fieldIndexOf_.size() >= MostKept)
        fieldIndexOf_.clear();
    fieldIndexOf_.insert(name, found);
    return found;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const auto& def : fields_)
        names << def.info.name;
    return names;
}

const ColumnInfo& DataSet::columnInfo(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段序号 %1 超出范围（共 %2 个字段）").arg(index).arg(fieldCount()));
    return fields_[static_cast<std::size_t>(index)].info;
}

// Works on a closed set, where the field waits for open(), and on an open one, where each record
// gets a further cell. The name must not be in use, compared without regard to case or outer
// blanks.
Field DataSet::addLocalField(const QString& name, FieldType type, int size)
{
    if (fieldIndex(name) >= 0)
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段 '%1' 已存在").arg(name));
    // The edit buffer has room for the old number of fields, so an edit under way must be ended
    // before a field is added.
    if (isOpen())
        checkBrowseMode();
    FieldDef def;
    def.info.name = name.trimmed();
    def.info.type = type;
    def.info.size = size;
    def.local = true;
    if (isOpen()) {
        if (live())
            emit aboutToReset();
        storage_->addColumn();
        // Rows kept from a window live in a storage of their own, which must have the same columns
        // as the window's.
        if (kept_)
            kept_->addColumn();
        fields_.push_back(std::move(def));
        shape_ = nextShape();
        fieldIndexOf_.clear();
        if (live())
            emit reset();
    } else {
        fields_.push_back(std::move(def));
        shape_ = nextShape();
        fieldIndexOf_.clear();
    }
    return Field(this, fieldCount() - 1);
}

// ---------------------------------------------------------------------------
// Current record

const DataSetCell* DataSet::currentCells() const
{
    return isOpen() ? rowCells(current_) : nullptr;
}

// The one way to the cells of a shown row, whether windowed, being edited or plain. The current
// row of an edit comes from the edit buffer, so readers see the new values before post(). Returns
// null for a row that does not exist. While windowed, the pointer may die with the next row read,
// because reading a window replaces the storage.
const DataSetCell* DataSet::rowCells(int row) const
{
    if (!isOpen() || row < 0)
        return nullptr;
    if (windowed_)
        return windowCells(row);   // no edits while windowed
    if (row >= static_cast<int>(view_.size()))
        return nullptr;
    if (row == current_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert))
        return editBuffer_.get();
    return storage_->record(view_[static_cast<std::size_t>(row)]);
}

Value DataSet::fieldValue(int column) const
{
    requireOpen();
    const DataSetCell* cells = currentCells();
    if (!cells || column < 0 || column >= fieldCount())
        return {};
    return cells[column].toValue();
}

// Three cases: a changed record kept its original cells and these are returned; a new record has
// no old value and gives null; any other record is its own original. The last holds during an edit
// too, as the typed values are still in the edit buffer.
Value DataSet::oldFieldValue(int column) const
{
    requireOpen();
    if (current_ < 0 || column < 0 || column >= fieldCount())
        return {};
    if (windowed_) {
        const DataSetCell* cells = windowCells(current_);   // unchanged while windowed
        return cells ? cells[column].toValue() : Value();
    }
    const std::uint32_t id = view_[static_cast<std::size_t>(current_)];
    if (const DataSetCell* original = storage_->original(id))
        return original[column].toValue();
    if (storage_->status(id) == DataSetStorage::Pending || storage_->status(id) == DataSetStorage::Inserted)
        return {};
    return storage_->record(id)[column].toValue();
}

void DataSet::setFieldValue(int column, const Value& value)
{
    requireOpen();
    if (column < 0 || column >= fieldCount())
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段序号 %1 超出范围").arg(column));
    const FieldDef& def = fields_[static_cast<std::size_t>(column)];
    // Converted before edit() is called, so a refused value neither starts an edit nor touches the
    // buffer.
    const Value converted = coerceToColumn(value, def.info);
    if (state_ == DataSetState::Browse) {
        if (current_ < 0)
            throw Error(ErrorCode::General, QStringLiteral("数据集为空，不能修改字段 '%1'").arg(def.info.name));
        if (def.local && lockType_ == LockType::ReadOnly) {
            // A local field of a read-only set is working memory of the form
            // (a selection flag): set in place, no edit, no change recorded.
            setCalculatedValue(current_, column, converted);
            fireFieldChange(column);
            return;
        }
        edit();
    }
    // The new content is assigned through the same storage the record belongs to, so post() can
    // copy the cells of the buffer into the record as they are.
    storage_->assign(editBuffer_[column], converted);
    // Decides the fate of the row in checkBrowseMode(): posted with this set, dropped without it.
    // Values set by an afterInsert handler count as well.
    modified_ = true;
    if (live()) {
        if (changesHeld_ == 0) {
            emit fieldChanged(current_, column);
        } else if (heldRow_ != current_) {
            showHeldChanges();
            keepHeld(current_);
        }
    }
    fireFieldChange(column);
}

namespace {

// The data sets of this thread whose holds keep a row back.
std::vector<DataSet*>& setsHoldingRows()
{
    thread_local std::vector<DataSet*> sets;
    return sets;
}

} // namespace

void DataSet::keepHeld(int row)
{
    // The set enters the list just when it held no row before, so it stands there once however
    // often the held row changes.
    if (heldRow_ < 0)
        setsHoldingRows().push_back(this);
    heldRow_ = row;
}

int DataSet::takeHeld()
{
    // Cleared before the caller emits anything, so a receiver that comes back into the set finds
    // no held row and the change is not told twice.
    const int row = std::exchange(heldRow_, -1);
    if (row >= 0)
        std::erase(setsHoldingRows(), this);
    return row;
}

void DataSet::showHeldChanges()
{
    const int row = takeHeld();
    // The row may be gone by now, for instance when rows were removed since; then there is nothing
    // to tell.
    if (row >= 0 && live() && row < rows())
        emit rowChanged(row);
}

void DataSet::showAllHeldChanges()
{
    // A copy: a receiver may write, hold or end a hold meanwhile.
    const std::vector<DataSet*> sets = setsHoldingRows();
    // Looked up again in the live list before each call: a receiver may have destroyed a set of
    // the copy, and its destructor took it off that list.
    for (DataSet* set : sets)
        if (std::find(setsHoldingRows().begin(), setsHoldingRows().end(), set) != setsHoldingRows().end())
            set->showHeldChanges();
}

// The handler may be blocked by a counter; the signal to the views is sent separately and does not
// depend on it.
void DataSet::fireFieldChange(int column)
{
    if (fieldEventsBlocked_ == 0 && onFieldChange_)
        onFieldChange_(Field(this, column));
}

void DataSet::setState(DataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    if (live())
        emit stateChanged(state_);
}

// ---------------------------------------------------------------------------
// Navigation

void DataSet::checkBrowseMode()
{
    // Ends an edit before the set moves or is rearranged. A row with a value written is posted; an
    // untouched one is cancelled, so a row appended and left empty disappears again. An error from
    // post() passes to the caller, who then does not move.
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

// Takes the row as given, so the caller must have checked it. Callers also set bof_ and eof_
// beforehand, because the signal and the scroll handler may ask for them.
void DataSet::moveTo(int row)
{
    current_ = row;
    if (live())
        emit currentRowChanged(current_);
    if (afterScroll_)
        afterScroll_(*this);
}

void DataSet::first()
{
    requireOpen();
    checkBrowseMode();
    bof_ = true;
    eof_ = isEmpty();
    if (!eof_)
        moveTo(0);
}

void DataSet::last()
{
    requireOpen();
    checkBrowseMode();
    // May make the server count the whole result when the set is windowed and its total is not yet
    // known.
    const int n = rows();   // a window goes to the end directly
    eof_ = true;
    bof_ = n == 0;
    if (n > 0)
        moveTo(n - 1);
}

// The end is reached by the step that finds no further row, not by landing on the last one: in a
// set of two rows the second call leaves the current row at 1 and turns eof() true. A loop until
// eof() therefore visits the last row too.
void DataSet::next()
{
    requireOpen();
    checkBrowseMode();
    // A window walked row by row finds its end without counting.
    const bool more = windowed_ && windowTotal_ < 0 ? windowCells(current_ + 1) != nullptr : current_ + 1 < rows();
    if (more) {
        bof_ = eof_ = false;
        moveTo(current_ + 1);
    } else {
        eof_ = true;
        bof_ = isEmpty();
    }
}

void DataSet::prior()
{
    requireOpen();
    checkBrowseMode();
    if (current_ > 0) {
        bof_ = eof_ = false;
        moveTo(current_ - 1);
    } else {
        bof_ = true;
        eof_ = isEmpty();
    }
}

// Returns the rows really moved, which may be fewer than asked, and negative when going back.
int DataSet::moveBy(int distance)
{
    requireOpen();
    checkBrowseMode();
    if (isEmpty() || distance == 0) {
        if (isEmpty())
            bof_ = eof_ = true;
        return 0;
    }
    const int n = rows();
    // With 10 rows, row 7 current and a distance of 5, the target is held at 9, the result is 2
    // and eof_ is set because 12 lies past the end. A distance of 2 also ends on row 9 but leaves
    // eof_ false.
    const int target = std::clamp(current_ + distance, 0, n - 1);
    const int moved = target - current_;
    bof_ = distance < 0 && current_ + distance < 0;
    eof_ = distance > 0 && current_ + distance >= n;
    if (moved != 0)
        moveTo(target);
    return moved;
}

// Counted from 1; 0 means no current record.
int DataSet::recNo() const
{
    return isOpen() && current_ >= 0 ? current_ + 1 : 0;
}

void DataSet::setRecNo(int recNo)
{
    requireOpen();
    checkBrowseMode();
    if (isEmpty())
        return;
    // Out of range numbers go to the nearest end: with 10 records, 99 moves to the last one and 0
    // to the first.
    const int target = std::clamp(recNo, 1, rows()) - 1;
    bof_ = eof_ = false;
    if (target != current_)
        moveTo(target);
}

bool DataSet::eof() const { return !isOpen() || eof_; }
bool DataSet::bof() const { return !isOpen() || bof_; }
int DataSet::recordCount() const
{
    return isOpen() ? rows() : 0;
}

int DataSet::rowCount() const { return isOpen() ? rows() : 0; }

// A window is never opened on an empty result.
bool DataSet::isEmpty() const { return !isOpen() || (windowed_ ? windowTotal_ == 0 : view_.empty()); }

Bookmark DataSet::bookmark() const
{
    if (!isOpen() || current_ < 0)
        return {};
    if (windowed_)
        return {generation_, current_};   // the record number is the position
    // Holds the record's id, not its place in the view, so the bookmark survives a new sort or
    // filter. The generation makes it void once the set is opened again or reordered by the
    // server.
    return {generation_, view_[static_cast<std::size_t>(current_)]};
}

// A search through the whole view; callers with many records build a table first, as
// announceAssigned() does.
int DataSet::rowOfRecord(std::uint32_t record) const
{
    const auto it = std::find(view_.begin(), view_.end(), record);
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

bool DataSet::bookmarkValid(const Bookmark& bookmark) const
{
    if (!isOpen() || bookmark.isNull() || bookmark.generation != generation_)
        return false;
    if (windowed_)
        return bookmark.record < rows();
    if (bookmark.record >= static_cast<std::int64_t>(storage_->size()))
        return false;
    const auto record = static_cast<std::uint32_t>(bookmark.record);
    // The record may exist but be deleted, or be hidden by the filter; both make the bookmark
    // invalid for now, and it is good again if the record comes back.
    return isVisibleStatus(storage_->status(record)) && rowOfRecord(record) >= 0;
}

bool DataSet::gotoBookmark(const Bookmark& bookmark)
{
    requireOpen();
    checkBrowseMode();
    if (!bookmarkValid(bookmark))
        return false;
    bof_ = eof_ = false;
    moveTo(windowed_ ? static_cast<int>(bookmark.record) : rowOfRecord(static_cast<std::uint32_t>(bookmark.record)));
    return true;
}

bool DataSet::locate(const QString& fieldName, const Value& value, LocateOptions options)
{
    return locate(fieldName, std::vector<Value>{value}, options);
}

// Moves to the first shown row in which all the fields match. Field names are separated by
// semicolons and need one value each. When nothing is found the current row, bof and eof stay as
// they are.
bool DataSet::locate(const QString& fieldNames, const std::vector<Value>& values, LocateOptions options)
{
    requireOpen();
    const QStringList names = fieldNames.split(u';', Qt::SkipEmptyParts);
    if (names.size() != static_cast<qsizetype>(values.size()))
        throw Error(ErrorCode::BadArgument,
                    QStringLiteral("查找的字段（%1）与值的个数不一致").arg(fieldNames));
    checkBrowseMode();
    readAllFor(nullptr);   // stopped: the rows held are searched

    // A searched value turned into a cell once, so that the loop over the rows compares cells
    // without building a Value for each.
    struct Key {
        int column;
        DataSetCell cell;
        QString text;   // what a text cell points into (QString keeps its characters when moved)
    };
    std::vector<Key> keys;
    keys.reserve(values.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        Key k;
        k.column = fieldByName(names[i]).index();
        Value v = values[static_cast<std::size_t>(i)];
        // A date given as text may be written differently from the stored one, so it is parsed and
        // turned into the Value's own form before the texts are compared. Text that is no date is
        // searched for as it stands.
        if (fields_[static_cast<std::size_t>(k.column)].info.type == FieldType::DateTime && v.type() == Value::Type::Text) {
            const QDateTime dt = parseDateTime(v.toString());
            if (dt.isValid())
                v = Value(dt);
        }
        switch (v.type()) {
        case Value::Type::Null: break;
        case Value::Type::Integer: k.cell.setInteger(v.toInt()); break;
        case Value::Type::Real: k.cell.setReal(v.toDouble()); break;
        default:
            k.text = v.toString();
            k.cell.setExternal(DataSetCell::LongText, k.text.utf16(), static_cast<std::uint32_t>(k.text.size()));
            break;
        }
        keys.push_back(std::move(k));
    }

    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](const DataSetCell* cells) {
        for (const Key& k : keys) {
            const DataSetCell& c = cells[k.column];
            // Null matches null and nothing else, not even an empty text.
            if (k.cell.isNull() || c.isNull()) {
                if (k.cell.isNull() != c.isNull())
                    return false;
                continue;
            }
            // The key is text. A partial key is a prefix test, for which a number is turned into
            // text first, so "12" finds 125; a full key against a number goes through
            // compareCells(), and against text it follows the case option.
            if (k.cell.isText()) {
                const QString number = c.isNumber() ? c.toValue().toString() : QString();
                const QStringView have = c.isNumber() ? QStringView(number) : c.text();
                if (options.partialKey) {
                    if (!have.startsWith(k.cell.text(), cs))
                        return false;
                } else if (c.isNumber()) {
                    if (compareCells(c, k.cell) != 0)
                        return false;
                } else if (have.compare(k.cell.text(), cs) != 0) {
                    return false;
                }
            } else if (!(c.isNumber() ? sameCell(c, k.cell) : compareCells(c, k.cell) == 0)) {
                return false;
            }
        }
        return true;
    };
    const std::size_t searched = windowed_ ? 0 : view_.size();
    for (std::size_t row = 0; row < searched; ++row) {
        if (matches(storage_->record(view_[row]))) {
            bof_ = eof_ = false;
            moveTo(static_cast<int>(row));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Row access

Value DataSet::value(int row, int column) const
{
    const DataSetCell* cells = rowCells(row);
    if (!cells || column < 0 || column >= fieldCount())
        return {};
    return cells[column].toValue();
}

// Reads the cell directly to spare a Value for numbers, since this is called for many rows. Null,
// a blob or a missing row gives 0.
double DataSet::number(int row, int column) const
{
    const DataSetCell* cells = rowCells(row);
    if (!cells || column < 0 || column >= fieldCount())
        return 0.0;
    const DataSetCell& cell = cells[column];
    return cell.isNumber() ? cell.number() : cell.isText() ? cell.toValue().toDouble() : 0.0;
}

bool DataSet::isNull(int row, int column) const
{
    const DataSetCell* cells = rowCells(row);
    return !cells || column < 0 || column >= fieldCount() || cells[column].isNull();
}

QString DataSet::displayText(int row, int column) const
{
    const DataSetCell* cells = rowCells(row);
    if (!cells || column < 0 || column >= fieldCount())
        return {};
    const FieldDef& def = fields_[static_cast<std::size_t>(column)];
    return cellDisplayText(cells[column], def.info.type, def.displayFormat);
}

// A row just being inserted is Pending in the storage and is told as Inserted. A windowed set has
// no recorded changes, so its rows are Unchanged.
RowStatus DataSet::rowStatus(int row) const
{
    if (!isOpen() || windowed_ || row < 0 || row >= static_cast<int>(view_.size()))
        return RowStatus::Unchanged;
    switch (storage_->status(view_[static_cast<std::size_t>(row)])) {
    case DataSetStorage::Modified: return RowStatus::Modified;
    case DataSetStorage::Inserted:
    case DataSetStorage::Pending: return RowStatus::Inserted;
    case DataSetStorage::Deleted: return RowStatus::Deleted;
    default: return RowStatus::Unchanged;
    }
}

void DataSet::setValue(int row, int column, const Value& value)
{
    requireOpen();
    if (row < 0 || row >= rows())
        throw Error(ErrorCode::BadArgument, QStringLiteral("行号 %1 超出范围").arg(row));
    // Fields are written in the current row alone, so the set moves there first, which ends the
    // edit of another row and runs the scroll handler.
    if (row != current_) {
        checkBrowseMode();
        bof_ = eof_ = false;
        moveTo(row);
    }
    setFieldValue(column, value);
}

// Writes the value straight into the record. No edit begins, no status changes and no original is
// kept, so the value by itself causes nothing to be saved.
void DataSet::setCalculatedValue(int row, int column, const Value& value)
{
    requireOpen();
    if (row < 0 || row >= rows())
        throw Error(ErrorCode::BadArgument, QStringLiteral("行号 %1 超出范围").arg(row));
    if (column < 0 || column >= fieldCount())
        throw Error(ErrorCode::BadArgument, QStringLiteral("字段序号 %1 超出范围").arg(column));
    // During an edit post() copies the whole buffer over the record, and a value written into the
    // record meanwhile would be overwritten.
    if (state_ != DataSetState::Browse)
        throw Error(ErrorCode::General, QStringLiteral("数据集正在编辑，不能写入计算值"));
    const ColumnInfo& info = fields_[static_cast<std::size_t>(column)].info;
    const Value converted = coerceToColumn(value, info);
    if (windowed_) {
        // A window keeps the row from then on.
        DataSetCell* cells = keepRow(row);
        // The row may have gone from the table since it was counted, and then there is nothing to
        // keep.
        if (!cells)
            throw Error(ErrorCode::General, QStringLiteral("记录已不存在，不能修改字段 '%1'").arg(info.name));
        kept_->assign(cells[column], converted);
    } else {
        storage_->assign(storage_->record(view_[static_cast<std::size_t>(row)])[column], converted);
    }
    if (live())
        emit fieldChanged(row, column);
}

// ---------------------------------------------------------------------------
// Filter and sort

std::vector<DataSet::SortKey> DataSet::parseSort(const QString& sort) const
{
    std::vector<SortKey> keys;
    for (const QString& part : sort.split(u',', Qt::SkipEmptyParts)) {
        QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        bool descending = false;
        const qsizetype space = item.lastIndexOf(u' ');
        if (space > 0) {
            const QString word = item.mid(space + 1);
            if (word.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0) {
                descending = true;
                item = item.left(space).trimmed();
            } else if (word.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0) {
                item = item.left(space).trimmed();
            }
        }
        if (item.startsWith(u'[') && item.endsWith(u']'))
            item = item.mid(1, item.size() - 2);
        const int column = fieldIndex(item);
        // Throws before the caller has changed anything, so a bad sort leaves the old one in
        // force.
        if (column < 0)
            throw Error(ErrorCode::BadArgument, QStringLiteral("排序字段 '%1' 不存在").arg(item));
        keys.push_back({column, descending});
    }
    return keys;
}

// Names are resolved to column indexes here. The indexes stay right while the set is open, because
// further fields are added at the end.
void DataSet::compileFilterAndSort()
{
    filter_.reset();
    if (!filterText_.trimmed().isEmpty()) {
        filter_ = FilterExpression::parse(filterText_, [this](const QString& name) {
            const int i = fieldIndex(name);
            // An unknown name is handed to the parser as index -1 with no type; the parser decides
            // what becomes of it.
            return FilterExpression::FieldRef{i, i < 0 ? FieldType::Unknown : fields_[static_cast<std::size_t>(i)].info.type};
        });
    }
    sortKeys_ = parseSort(sortText_);
}

// Builds view_ from the storage's order in three steps: leave out deleted records, leave out those
// the filter rejects, then sort. It sends no signals; applyView() and open() wrap it in theirs.
void DataSet::rebuildView(bool keepCurrent)
{
    if (windowed_) {
        // Neither a filter nor a sort of the client's is in force while windowed.
        view_.clear();
        if (!keepCurrent || current_ < 0)
            current_ = 0;
        return;
    }
    // Remembered by record id, as the row number means nothing once the view is built anew. -1
    // stands for no record to return to.
    const std::int64_t currentRecord = keepCurrent && current_ >= 0 && current_ < static_cast<int>(view_.size())
                                           ? view_[static_cast<std::size_t>(current_)] : -1;
    view_.clear();
    const auto& order = storage_->order();
    view_.reserve(order.size());
    const bool filtering = filtered_ && filter_;
    for (const std::uint32_t id : order) {
        const auto status = storage_->status(id);
        if (!isVisibleStatus(status))
            continue;
        // The record being inserted is still empty and would fail most filters, so Pending records
        // pass until they are posted.
        if (filtering && status != DataSetStorage::Pending && !filter_->matches(storage_->record(id)))
            continue;
        view_.push_back(id);
    }
    if (!sortKeys_.empty()) {
        const auto before = [this](std::uint32_t a, std::uint32_t b) {
            const DataSetCell* x = storage_->record(a);
            const DataSetCell* y = storage_->record(b);
            // The first key that differs decides. Equal rows compare as not before each other, and
            // the stable sort then keeps them in the storage's order.
            for (const SortKey& k : sortKeys_) {
                const int c = compareCells(x[k.column], y[k.column]);
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        };
        // Rows mostly stand in their order already (read so, or shown again
        // after a filter): one pass over them then does.
        if (!std::is_sorted(view_.begin(), view_.end(), before))
            std::stable_sort(view_.begin(), view_.end(), before);
    }
    // Falls back on the first row when the record that was current is now hidden or was not to be
    // kept.
    current_ = view_.empty() ? -1 : 0;
    if (currentRecord >= 0) {
        const int row = rowOfRecord(static_cast<std::uint32_t>(currentRecord));
        if (row >= 0)
            current_ = row;
    }
}

void DataSet::applyView(bool keepCurrent)
{
    showHeldChanges();
    if (live())
        emit aboutToReset();
    rebuildView(keepCurrent);
    bof_ = current_ <= 0;
    eof_ = isEmpty();
    announceNewRows();
}

// The rows shown were replaced: views start again at the current row.
void DataSet::announceNewRows()
{
    if (live()) {
        emit reset();
        emit currentRowChanged(current_);
    }
    if (afterScroll_)
        afterScroll_(*this);
}

void DataSet::setFilter(const QString& filter)
{
    if (!isOpen()) {
        filterText_ = filter;
        return;
    }
    // A changed row is posted before the filter changes, because the edit buffer belongs to the
    // current row and the view is about to be rebuilt.
    checkBrowseMode();
    // Compiled into a local first: when the text cannot be parsed or reading the rows is stopped,
    // the exception leaves the old filter and view untouched.
    std::unique_ptr<FilterExpression> compiled;
    if (!filter.trimmed().isEmpty()) {
        compiled = FilterExpression::parse(filter, [this](const QString& name) {
            const int i = fieldIndex(name);
            return FilterExpression::FieldRef{i, i < 0 ? FieldType::Unknown : fields_[static_cast<std::size_t>(i)].info.type};
        });
    }
    // The client's filter needs the records themselves, so a windowed set is read to its end. With
    // filtering switched off the text is just kept, and setFiltered() reads the rows when it is
    // turned on.
    if (filtered_ && compiled)
        readAllFor("筛选");
    filterText_ = filter;
    filter_ = std::move(compiled);
    if (filtered_)
        applyView(false);
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (isOpen()) {
        checkBrowseMode();
        // Done before filtered_ changes, so that a stopped read leaves the switch as it was.
        if (filtered && filter_)
            readAllFor("筛选");
    }
    filtered_ = filtered;
    if (isOpen())
        applyView(false);
}

// Sorts in one of two ways. If the server can deliver the order by an index, the set is reordered
// there and stays windowed; otherwise the remaining rows are read and sorted here, which keeps the
// current record.
void DataSet::setSort(const QString& sort)
{
    if (!isOpen()) {
        sortText_ = sort;
        return;
    }
    checkBrowseMode();
    std::vector<SortKey> keys = parseSort(sort);
    const bool filtering = filtered_ && filter_;
    // The server's way is closed while a filter is in force or changes are unsaved, as both live
    // in records that a new read would replace. It is also taken when the rows stand in an order
    // the server gave: the storage has lost the query's own order, so an empty sort needs a new
    // read to get it back.
    if (fetcher_ && !filtering && !hasPendingChanges() && (hasMoreRows() || serverOrdered_)
        && (!keys.empty() || serverOrdered_)) {
        const QString orderBy = serverOrder(keys);
        if (keys.empty() || (!orderBy.isEmpty() && fetcher_->orderUsesIndex(orderBy))) {
            reorderOnServer(orderBy);
            sortText_ = sort;
            // No client keys remain, or a later rebuildView() would sort what the server has
            // sorted.
            sortKeys_.clear();
            serverOrdered_ = !keys.empty();
            return;
        }
    }
    if (!keys.empty())
        readAllFor("排序");
    sortText_ = sort;
    sortKeys_ = std::move(keys);
    applyView(true);
}

// ---------------------------------------------------------------------------
// Reading on demand

void DataSet::setFetchProgress(FetchProgress progress, int noticeAfterMs)
{
    // Applies to every data set of the process. An empty handler switches progress off, and reads
    // then cannot be stopped.
    fetchProgressHandler() = std::move(progress);
    fetchNoticeAfterMs() = noticeAfterMs;
}

bool DataSet::hasMoreRows() const
{
    return isOpen() && windowed_;
}

void DataSet::setWindowRows(int rows)
{
    // The lower limit of 16 keeps the quarter and three quarter shares in readWindow() meaningful.
    windowRows_ = std::max(rows, 16);
}

int DataSet::rowsHeld() const
{
    if (!isOpen())
        return 0;
    return static_cast<int>(storage_->order().size() + keptRows_.size());
}

// The number of rows shown. While windowed the first call may cost a count at the server; the
// answer is kept in windowTotal_, where -1 means not counted.
int DataSet::rows() const
{
    if (!windowed_)
        return static_cast<int>(view_.size());
    if (windowTotal_ < 0)
        windowTotal_ = fetcher_->count();
    // Row numbers are int throughout, so a larger total is cut to what an int holds.
    return static_cast<int>(std::min<std::int64_t>(windowTotal_, std::numeric_limits<int>::max()));
}

DataSetCell* DataSet::windowCells(int row) const
{
    if (row < 0)
        return nullptr;
    // Kept rows are looked up first, because they carry local values that the window, read anew
    // from the server, does not have.
    if (const auto kept = keptRows_.find(static_cast<std::uint32_t>(row)); kept != keptRows_.end())
        return kept_->record(kept->second);
    const auto held = [this, row]() -> DataSetCell* {
        // The window starts at windowFirst_, so with a start of 200 row 250 is record 50 of the
        // storage. The difference is signed, and a row before the window comes out negative.
        const std::int64_t at = static_cast<std::int64_t>(row) - windowFirst_;
        return at >= 0 && at < storage_->size() ? storage_->record(static_cast<std::uint32_t>(at)) : nullptr;
    };
    if (DataSetCell* cells = held())
        return cells;
    // A known total spares the server a read past the end. With the total unknown the read is
    // tried, and a row beyond the end then gives null.
    if (windowTotal_ >= 0 && row >= windowTotal_)
        return nullptr;
    readWindow(row);
    return held();
}

// Replaces the window by one that should contain the row. The new rows are read completely before
// storage_ is exchanged, so an exception leaves the old window in place; pointers into the old
// window are dead afterwards.
void DataSet::readWindow(int row) const
{
    // Rows around the one asked for, more of them on the side the reader
    // is going: paging down reads on below it, paging up above it. A jump
    // further than a window from the rows held (Ctrl+End, the scroll bar
    // dragged) reads as many as the list opens with, to show its screen at
    // once; paging on from there reads whole windows again.
    const std::int64_t held = static_cast<std::int64_t>(storage_->size());
    const bool jump = row + windowRows_ < static_cast<std::int64_t>(windowFirst_)
                      || row >= static_cast<std::int64_t>(windowFirst_) + held + windowRows_;
    const std::int64_t size = jump ? std::min<std::int64_t>(firstWindow, windowRows_) : windowRows_;
    const bool upwards = static_cast<std::uint32_t>(row) < windowFirst_;
    // With windows of 1000 rows, going down from rows 0 to 255 to row 256 starts at 256 - 250 = 6.
    // Going up from a window starting at 2000 to row 1999 starts at 1999 - 750 = 1249, so most of
    // the new rows lie above.
    std::int64_t first = std::max<std::int64_t>(0, row - (upwards ? size * 3 / 4 : size / 4));
    // Near the end a window is pushed back to be full: with a total of 5200 and a size of 256, a
    // jump to row 5199 starts at 4944 instead of 5135.
    if (windowTotal_ >= 0)
        first = std::min(first, std::max<std::int64_t>(0, windowTotal_ - size));
    // Reading on down from the rows held, the window starts at the last
    // change of key among them: the server finds that key without counting
    // the rows before it.
    std::vector<Value> key;
    const std::int64_t heldEnd = windowFirst_ + held;
    // The start must lie inside the rows held or right behind them, since the key is taken from a
    // held row. The call may lower first to the row where that key begins, and windowFirst_ takes
    // that number below.
    if (!upwards && first > windowFirst_ && first <= heldEnd)
        key = lastKeyChangeHeld(first);
    auto window = std::make_unique<DataSetStorage>(fieldCount());
    DataSetLoader loader(*window, resultColumns_);
    const std::int64_t read = key.empty() ? fetcher_->fetch(loader, first, size) : fetcher_->fetchFromKey(loader, key, size);
    // The method is const because readers call it; exchanging the window changes what is held in
    // memory, not the rows the set stands for.
    auto* self = const_cast<DataSet*>(this);
    self->storage_ = std::move(window);
    windowFirst_ = static_cast<std::uint32_t>(first);
    // A short read shows where the result ends: starting at 6 and getting 700 rows of 1000 makes
    // the total 706. A read of no rows proves nothing but that the end lies no later than first,
    // so the total stays open.
    if (read < size && read > 0 && windowTotal_ < 0)
        windowTotal_ = first + read;
}

// Back to a set that is not windowed. Whatever is wanted from the kept rows must be copied before,
// as fetchAll() does.
void DataSet::dropWindow()
{
    windowed_ = false;
    windowFirst_ = 0;
    windowTotal_ = -1;
    kept_.reset();
    keptRows_.clear();
}

std::vector<Value> DataSet::lastKeyChangeHeld(std::int64_t& first) const
{
    const std::vector<int>& columns = fetcher_->keyColumns();
    const std::int64_t heldEnd = windowFirst_ + static_cast<std::int64_t>(storage_->size());
    // Walks back to a row whose key differs from that of the row before it. With keys A, B, B, B
    // in rows 4 to 7 and first at 7, it stops at row 5, sets first to 5 and returns B. The first
    // row of the window is not tried, since its predecessor is not held.
    for (std::int64_t j = std::min(first, heldEnd - 1); j > windowFirst_ && !columns.empty(); --j) {
        const DataSetCell* before = storage_->record(static_cast<std::uint32_t>(j - 1 - windowFirst_));
        const DataSetCell* at = storage_->record(static_cast<std::uint32_t>(j - windowFirst_));
        bool another = false, nullKey = false;
        for (const int c : columns) {
            nullKey = nullKey || at[c].isNull();
            another = another || DataSetFetcher::keysDiffer(before[c].toValue(), at[c].toValue());
        }
        // A row with a null in its key cannot be a starting point, because comparisons with null
        // do not hold in SQL.
        if (nullKey || !another)
            continue;
        first = j;
        std::vector<Value> key;
        for (const int c : columns)
            key.push_back(at[c].toValue());
        return key;
    }
    // No key means the caller reads by row number instead, with first unchanged.
    return {};
}

// Copies a window's row into a storage that outlasts the window, so that local values written to
// it are still there when the user pages back. The row is kept under its row number and copied
// once.
DataSetCell* DataSet::keepRow(int row)
{
    if (const auto kept = keptRows_.find(static_cast<std::uint32_t>(row)); kept != keptRows_.end())
        return kept_->record(kept->second);
    const DataSetCell* from = windowCells(row);
    if (!from)
        return nullptr;
    if (!kept_)
        kept_ = std::make_unique<DataSetStorage>(fieldCount());
    const std::uint32_t id = kept_->addRecord();
    DataSetCell* to = kept_->record(id);
    for (int c = 0; c < fieldCount(); ++c)
        kept_->assignCell(to[c], from[c]);
    keptRows_.emplace(static_cast<std::uint32_t>(row), id);
    return to;
}

// Ends the windowed state by reading the whole result. Returns true when all rows are held, also
// when they were before, and false when the progress handler stopped the read, in which case the
// set is as it was. Other errors are passed on.
bool DataSet::fetchAll()
{
    showHeldChanges();
    if (!hasMoreRows())
        return true;
    // Every row anew from the first: record n is row n, as while windowed,
    // so bookmarks and row numbers stay.
    auto whole = std::make_unique<DataSetStorage>(fieldCount());
    DataSetLoader loader(*whole, resultColumns_);
    if (fetchProgressHandler())
        loader.reportProgress(fetchProgressHandler(), 0);
    bool stopped = false;
    std::exception_ptr failure;
    try {
        fetcher_->fetch(loader, 0, -1);
    } catch (const FetchCancelled&) {
        stopped = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Done for success, stop and failure alike, so that a progress display does not stay open; the
    // failure is rethrown after it.
    loader.finishProgress();
    if (failure)
        std::rethrow_exception(failure);
    if (stopped)
        return false;
    // Only the local cells are taken from the kept rows; the result's cells come from the new
    // read. A kept row beyond the new end is dropped.
    for (const auto& [row, id] : keptRows_) {
        if (row >= whole->size())
            continue;
        for (int c = resultColumns_; c < fieldCount(); ++c)
            whole->assignCell(whole->record(row)[c], kept_->record(id)[c]);
    }
    // The same rows as counted, unless the table changed meanwhile.
    const bool sameRows = windowTotal_ == static_cast<std::int64_t>(whole->size());
    if (!sameRows && live())
        emit aboutToReset();
    storage_ = std::move(whole);
    dropWindow();
    view_.assign(storage_->order().begin(), storage_->order().end());
    if (!sameRows) {
        // The table may have shrunk; the current row is pulled back to the last one, or to -1 when
        // nothing is left.
        current_ = std::min(current_, static_cast<int>(view_.size()) - 1);
        eof_ = eof_ || view_.empty();
        if (live()) {
            emit reset();
            emit currentRowChanged(current_);
        }
    }
    return true;
}

// For work that needs every record. With a purpose named, a stopped read throws and the caller
// goes no further; with null the caller gets false and decides itself.
bool DataSet::readAllFor(const char* purpose)
{
    if (fetchAll())
        return true;
    if (purpose)
        throw Error(ErrorCode::General, QStringLiteral("读取数据已取消，没有%1").arg(QString::fromUtf8(purpose)));
    return false;
}

// Builds the ORDER BY list, or an empty text when the server cannot sort so: a local field is
// unknown there, and a name borne by two columns is ambiguous. One such key spoils the whole list.
QString DataSet::serverOrder(const std::vector<SortKey>& keys) const
{
    QStringList items;
    for (const SortKey& k : keys) {
        if (k.column >= resultColumns_)
            return {};
        const QString& name = fields_[static_cast<std::size_t>(k.column)].info.name;
        for (int i = 0; i < resultColumns_; ++i)
            if (i != k.column && fields_[static_cast<std::size_t>(i)].info.name.compare(name, Qt::CaseInsensitive) == 0)
                return {};   // the window's column of that name might be the other one
        items << quotedResultColumn(name) + (k.descending ? QStringLiteral(" DESC") : QString());
    }
    return items.join(QStringLiteral(", "));
}

void DataSet::reorderOnServer(const QString& orderBy)
{
    showHeldChanges();
    auto storage = std::make_unique<DataSetStorage>(fieldCount());
    fetcher_->setOrder(orderBy);
    // The first window goes into a storage of its own, and the set is changed after the read has
    // succeeded.
    DataSetLoader loader(*storage, resultColumns_);
    const std::int64_t asked = std::min<std::int64_t>(firstWindow, windowRows_);
    const bool more = fetcher_->fetch(loader, 0, asked) == asked;
    if (live())
        emit aboutToReset();
    storage_ = std::move(storage);
    // Record numbers now stand for other rows, so bookmarks must not be followed any more. The
    // kept rows are dropped for the same reason, being filed by row number. A known total stays
    // valid, as the order does not change the count.
    ++generation_;
    windowed_ = more;
    windowFirst_ = 0;
    kept_.reset();
    keptRows_.clear();
    if (windowed_)
        view_.clear();
    else
        view_.assign(storage_->order().begin(), storage_->order().end());
    current_ = storage_->size() == 0 ? -1 : 0;
    bof_ = true;
    eof_ = isEmpty();
    announceNewRows();
}

// Gives one sum per entry of fields, in the same order; an index that names no field leaves 0.
// While windowed, the server adds up the result's columns and the local fields are added up here.
std::vector<double> DataSet::sums(const std::vector<int>& fields)
{
    std::vector<double> result(fields.size(), 0.0);
    if (!isOpen())
        return result;
    std::vector<bool> done(fields.size(), false);
    if (hasMoreRows()) {
        // The query's fields over the whole result from the server; local
        // fields are null on the rows not read yet, so the rows read give theirs.
        QStringList names;
        std::vector<std::size_t> asked;
        std::vector<int> askedFields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int f = fields[i];
            if (f < 0 || f >= resultColumns_)
                continue;
            SortKey key{f, false};
            if (serverOrder({key}).isEmpty()) {
                readAllFor(nullptr);   // a name the aggregate cannot tell apart
                break;
            }
            names << fields_[static_cast<std::size_t>(f)].info.name;
            asked.push_back(i);
            askedFields.push_back(f);
        }
        if (hasMoreRows() && !names.isEmpty()) {
            // The server is asked once per opening and list of fields, so redrawing a totals line
            // costs nothing. Sorting does not alter a sum and leaves the answer in use.
            if (sumsOpened_ != opened_ || sumFields_ != askedFields) {
                serverSums_ = fetcher_->sums(names);
                sumsOpened_ = opened_;
                sumFields_ = askedFields;
            }
            for (std::size_t k = 0; k < asked.size(); ++k) {
                result[asked[k]] = serverSums_[k];
                done[asked[k]] = true;
            }
        }
    }
    // Local fields while windowed: only the rows kept hold a value.
    // Each row is visited once for all the fields, in the rows' order.
    const int rows = windowed_ ? 0 : rowCount();
    std::vector<std::size_t> local;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!done[i] && fields[i] >= 0 && fields[i] < fieldCount())
            local.push_back(i);
    if (local.empty())
        return result;
    for (int r = 0; r < rows; ++r) {
        const DataSetCell* cells = rowCells(r);
        if (!cells)
            continue;
        for (const std::size_t i : local) {
            const DataSetCell& cell = cells[fields[i]];
            result[i] += cell.isNumber() ? cell.number() : cell.isText() ? cell.toValue().toDouble() : 0.0;
        }
    }
    // A local field is null in rows that were not kept, so adding the kept rows gives the sum over
    // the whole set.
    if (windowed_)
        for (const std::size_t i : local)
            for (const auto& [row, id] : keptRows_)
                result[i] += kept_->record(id)[fields[i]].toValue().toDouble();
    return result;
}

// ---------------------------------------------------------------------------
// Editing

void DataSet::edit()
{
    requireWritable();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    // A window is thrown away with the next read, and an edited record must stay; so editing
    // starts by holding the rows for good. Stopping that read throws, and no edit begins.
    readAllFor("修改");
    if (current_ < 0)
        throw Error(ErrorCode::General, QStringLiteral("数据集为空，没有可以修改的记录"));
    const int n = fieldCount();
    editBuffer_.reset(new DataSetCell[static_cast<std::size_t>(std::max(n, 1))]);
    std::copy_n(storage_->record(view_[static_cast<std::size_t>(current_)]), n, editBuffer_.get());
    // The buffer equals the record, so leaving the row now cancels the edit without a write.
    modified_ = false;
    setState(DataSetState::Edit);
}

void DataSet::append()
{
    requireWritable();
    checkBrowseMode();
    showHeldChanges();
    // Must come before the row number is taken below: view_ is empty while windowed, and the new
    // row would be given number 0.
    readAllFor("修改");
    const std::uint32_t id = storage_->addRecord();
    // Pending marks a record not posted yet: it passes the filter, is not saved by a batch, and
    // becomes Discarded if cancelled.
    storage_->setStatus(id, DataSetStorage::Pending);
    storage_->order().push_back(id);
    const int row = static_cast<int>(view_.size());
    // Sent before view_ grows, with rowInserted() after it, because a Qt item model must announce
    // a row before its row count changes.
    if (live())
        emit rowAboutToBeInserted(row);
    view_.push_back(id);
    editBuffer_.reset(new DataSetCell[static_cast<std::size_t>(std::max(fieldCount(), 1))]);
    current_ = row;
    bof_ = eof_ = false;
    modified_ = false;
    // Set directly and not by setState(), so that views hear of the new row before they hear of
    // the new state.
    state_ = DataSetState::Insert;
    if (live()) {
        emit rowInserted(row);
        emit stateChanged(state_);
        emit currentRowChanged(current_);
    }
    if (afterInsert_)
        afterInsert_(*this);
    if (afterScroll_)
        afterScroll_(*this);
}

void DataSet::insert()
{
    requireWritable();
    checkBrowseMode();
    showHeldChanges();
    readAllFor("修改");
    const std::uint32_t id = storage_->addRecord();
    storage_->setStatus(id, DataSetStorage::Pending);
    auto& order = storage_->order();
    // The new row takes the place of the current one, which moves down; an empty view gets it as
    // row 0.
    const int row = current_ < 0 ? 0 : current_;
    if (current_ >= 0) {
        // Searched for by id: under a filter or sort, the place in the view is not the place in
        // the storage's order. Being in both keeps the row there when the view is rebuilt.
        const auto at = std::find(order.begin(), order.end(), view_[static_cast<std::size_t>(current_)]);
        order.insert(at, id);
    } else {
        order.push_back(id);
    }
    if (live())
        emit rowAboutToBeInserted(row);
    view_.insert(view_.begin() + row, id);
    editBuffer_.reset(new DataSetCell[static_cast<std::size_t>(std::max(fieldCount(), 1))]);
    current_ = row;
    bof_ = eof_ = false;
    modified_ = false;
    state_ = DataSetState::Insert;
    if (live()) {
        emit rowInserted(row);
        emit stateChanged(state_);
        emit currentRowChanged(current_);
    }
    if (afterInsert_)
        afterInsert_(*this);
    if (afterScroll_)
        afterScroll_(*this);
}

// Writes the current row in a transaction of its own for the optimistic lock type. For an update
// the stored record still has the old values and the buffer the new ones. A value the database
// fills on insert lands in the buffer, which post() then copies to the record.
void DataSet::writeRecordNow(bool inserting)
{
    const std::uint32_t id = view_[static_cast<std::size_t>(current_)];
    DataSetWriter writer(connection_, columnInfos(), updateTable_);
    writer.begin();
    try {
        if (inserting)
            writer.insert(editBuffer_.get());
        else
            writer.update(storage_->record(id), editBuffer_.get());
        writer.commit();
    } catch (...) {
        undoWrites(writer);
        throw;
    }
}

void DataSet::post()
{
    requireOpen();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (beforePost_)
        beforePost_(*this);
    // The handler has full access to the set, and going on after it ended the edit would use a
    // buffer that is gone.
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;  // the handler posted or cancelled itself
    const bool inserting = state_ == DataSetState::Insert;
    const std::uint32_t id = view_[static_cast<std::size_t>(current_)];
    DataSetCell* record = storage_->record(id);
    const int n = fieldCount();
    // An inserted row is saved even when all its fields are empty; an edited one must differ in
    // some cell. A different tag counts as a change even where sameCell() finds the values equal.
    bool changed = inserting;
    for (int i = 0; i < n && !changed; ++i)
        changed = !sameCell(record[i], editBuffer_[i]) || record[i].tag != editBuffer_[i].tag;

    const bool writeNow = lockType_ == LockType::Optimistic && !isLocalOnly();
    if (changed) {
        if (writeNow)
            writeRecordNow(inserting);   // throws: the record stays in Edit / Insert
        // Records what is still to be saved: nothing when the row was just written, otherwise
        // Inserted or Modified. A row that was Inserted before stays so, since the database does
        // not know it yet.
        if (inserting) {
            storage_->setStatus(id, writeNow ? DataSetStorage::Unchanged : DataSetStorage::Inserted);
        } else if (!writeNow && storage_->status(id) == DataSetStorage::Unchanged) {
            // Must come before the buffer is copied over the record, while the record still has
            // the saved values. It is done on the first change alone, so after several edits the
            // original is what the database holds.
            storage_->keepOriginal(id);
            storage_->setStatus(id, DataSetStorage::Modified);
        }
        std::copy_n(editBuffer_.get(), n, record);
    }
    editBuffer_.reset();
    setState(DataSetState::Browse);
    // The rowChanged() below covers the held writes of this row, so it need not be told twice.
    if (heldRow_ == current_)
        takeHeld();   // told below
    if (live())
        emit rowChanged(current_);
    if (afterPost_)
        afterPost_(*this);
}

// Drops the edit buffer. A new row disappears with it; an edited row shows its stored record
// again, which was never touched. In browse state nothing happens apart from telling a held row.
void DataSet::cancel()
{
    showHeldChanges();
    requireOpen();
    if (state_ == DataSetState::Insert) {
        const int row = current_;
        const std::uint32_t id = view_[static_cast<std::size_t>(row)];
        // The record stays in the storage, where ids are positions, but leaves the order and so is
        // neither shown nor saved.
        storage_->setStatus(id, DataSetStorage::Discarded);
        auto& order = storage_->order();
        order.erase(std::find(order.begin(), order.end(), id));
        if (live())
            emit rowAboutToBeRemoved(row);
        view_.erase(view_.begin() + row);
        editBuffer_.reset();
        state_ = DataSetState::Browse;
        // The row that moved up becomes current, or the new last one if the last was removed, or
        // -1 in an empty set.
        current_ = view_.empty() ? -1 : std::min(row, static_cast<int>(view_.size()) - 1);
        bof_ = eof_ = view_.empty();
        if (live()) {
            emit rowRemoved(row);
            emit stateChanged(state_);
            emit currentRowChanged(current_);
        }
    } else if (state_ == DataSetState::Edit) {
        editBuffer_.reset();
        setState(DataSetState::Browse);
        if (live())
            emit rowChanged(current_);
    }
}

void DataSet::deleteRecord()
{
    showHeldChanges();
    requireWritable();
    // A row not posted yet exists nowhere else, so deleting it is the same as cancelling it.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit)
        cancel();
    if (current_ < 0)
        throw Error(ErrorCode::General, QStringLiteral("数据集为空，没有可以删除的记录"));
    readAllFor("删除");
    const int row = current_;
    const std::uint32_t id = view_[static_cast<std::size_t>(row)];
    const bool writeNow = lockType_ == LockType::Optimistic && !isLocalOnly();
    const auto status = storage_->status(id);
    if (writeNow) {
        DataSetWriter writer(connection_, columnInfos(), updateTable_);
        writer.begin();
        try {
            // The row in the database has the values from before unsaved changes, so the writer is
            // given the original to find it by.
            const DataSetCell* original = storage_->original(id);
            writer.remove(original ? original : storage_->record(id));
            writer.commit();
        } catch (...) {
            undoWrites(writer);
            throw;
        }
    }
    auto& order = storage_->order();
    // Gone for good when the database has deleted it or never had it. Otherwise it is marked
    // Deleted and stays in the order, where writeRecorded() finds it later and cancelBatch() can
    // bring it back.
    if (writeNow || status == DataSetStorage::Inserted) {
        storage_->setStatus(id, DataSetStorage::Discarded);
        storage_->dropOriginal(id);
        order.erase(std::find(order.begin(), order.end(), id));
    } else {
        storage_->setStatus(id, DataSetStorage::Deleted);
    }
    if (live())
        emit rowAboutToBeRemoved(row);
    view_.erase(view_.begin() + row);
    current_ = view_.empty() ? -1 : std::min(row, static_cast<int>(view_.size()) - 1);
    bof_ = eof_ = view_.empty();
    if (live()) {
        emit rowRemoved(row);
        emit currentRowChanged(current_);
    }
    if (afterScroll_)
        afterScroll_(*this);
}

// An open edit counts even if no value was written yet. Discarded records do not get in the way,
// as they are taken out of the order when they are marked.
bool DataSet::hasPendingChanges() const
{
    if (!isOpen())
        return false;
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return true;
    for (const std::uint32_t id : storage_->order())
        if (storage_->status(id) != DataSetStorage::Unchanged)
            return true;
    return false;
}

// Declares the recorded changes saved without writing anything; updateBatch() calls it after the
// write has succeeded.
void DataSet::acceptChanges()
{
    if (!isOpen())
        return;
    auto& order = storage_->order();
    std::size_t kept = 0;
    for (const std::uint32_t id : order) {
        if (storage_->status(id) == DataSetStorage::Deleted) {
            storage_->setStatus(id, DataSetStorage::Discarded);
            continue;
        }
        storage_->setStatus(id, DataSetStorage::Unchanged);
        // Closes the gaps in place: the write position never passes the read position. Records 0,
        // 1 and 2 with 1 deleted leave 0 and 2.
        order[kept++] = id;
    }
    order.resize(kept);
    storage_->clearOriginals();
}

// The list is indexed by record id. Deleted records are not accepted here and stay recorded, since
// a delete is not written for a row that is not shown.
void DataSet::acceptChanges(const std::vector<bool>& only)
{
    for (const std::uint32_t id : storage_->order()) {
        if (id >= only.size() || !only[id])
            continue;
        if (storage_->status(id) == DataSetStorage::Modified || storage_->status(id) == DataSetStorage::Inserted) {
            storage_->setStatus(id, DataSetStorage::Unchanged);
            storage_->dropOriginal(id);
        }
    }
}

// Saves the rows that pass the filter and leaves the changes of hidden rows, and all deletes, for
// a later updateBatch(): a deleted record is not in the view, so it is not marked below.
void DataSet::updateShownBatch()
{
    requireOpen();
    checkBrowseMode();
    if (!hasPendingChanges())
        return;
    std::vector<bool> shown(storage_->size(), false);
    for (const std::uint32_t id : view_)
        shown[id] = true;
    if (isLocalOnly()) {
        acceptChanges(shown);
        return;
    }
    const std::vector<std::pair<std::uint32_t, int>> assigned = writeRecorded(true, shown);
    acceptChanges(shown);
    announceAssigned(assigned);
}

void DataSet::updateBatch()
{
    requireOpen();
    checkBrowseMode();
    if (!hasPendingChanges())
        return;
    if (isLocalOnly()) {
        acceptChanges();
        return;
    }
    // Accepting comes after the write: if that throws, the statuses and originals are all still
    // there and the save can be tried again.
    const std::vector<std::pair<std::uint32_t, int>> assigned = writeRecorded();
    acceptChanges();
    announceAssigned(assigned);
}

// Tells the views of the values the database filled in. The table from record to row is built
// once, so many inserts do not search the view each; records hidden by the filter have no row and
// are passed over.
void DataSet::announceAssigned(const std::vector<std::pair<std::uint32_t, int>>& assigned)
{
    if (live() && !assigned.empty()) {
        std::vector<int> rowOf(storage_->size(), -1);
        for (std::size_t row = 0; row < view_.size(); ++row)
            rowOf[view_[row]] = static_cast<int>(row);
        for (const auto& [id, column] : assigned) {
            if (rowOf[id] >= 0)
                emit fieldChanged(rowOf[id], column);
        }
    }
}

// Writes the changes but does not accept them: statuses and originals stay, and the rows count as
// pending until acceptChanges() or cancelBatch(). Inserts may be left out.
void DataSet::writeChanges(bool withInserts)
{
    requireOpen();
    checkBrowseMode();
    if (!hasPendingChanges() || isLocalOnly())
        return;
    announceAssigned(writeRecorded(withInserts));
}

// Writes the recorded changes in one transaction, so either all of them are saved or none. An
// empty list means every record; otherwise it is indexed by record id. Returns the inserted
// records with the column the database filled in each.
std::vector<std::pair<std::uint32_t, int>> DataSet::writeRecorded(bool withInserts, const std::vector<bool>& only)
{
    if (lockType_ == LockType::ReadOnly)
        throw Error(ErrorCode::General, QStringLiteral("数据集是只读的，不能保存修改"));

    std::vector<std::uint32_t> deleted, modified, inserted;
    for (const std::uint32_t id : storage_->order()) {
        if (!only.empty() && (id >= only.size() || !only[id]))
            continue;
        switch (storage_->status(id)) {
        case DataSetStorage::Deleted: deleted.push_back(id); break;
        case DataSetStorage::Modified: modified.push_back(id); break;
        case DataSetStorage::Inserted:
            if (withInserts)
                inserted.push_back(id);
            break;
        default: break;
        }
    }
    if (deleted.empty() && modified.empty() && inserted.empty())
        return {};
    DataSetWriter writer(connection_, columnInfos(), updateTable_);
    // Deletes first, so that a new record may take a freed key.
    std::vector<std::pair<std::uint32_t, int>> assigned;   // record, column filled by the database
    writer.begin();
    try {
        for (const std::uint32_t id : deleted) {
            const DataSetCell* original = storage_->original(id);
            writer.remove(original ? original : storage_->record(id));
        }
        for (const std::uint32_t id : modified)
            writer.update(storage_->original(id), storage_->record(id));
        for (const std::uint32_t id : inserted) {
            const int column = writer.insert(storage_->record(id));
            if (column >= 0)
                assigned.emplace_back(id, column);
        }
        writer.commit();
    } catch (...) {
        // These values were given by a transaction that is being undone. Left in place, they would
        // go into the next attempt as if the user had entered them.
        for (const auto& [id, column] : assigned)
            storage_->record(id)[column].setNull();
        undoWrites(writer);
        throw;
    }
    return assigned;
}

// Takes back everything not saved: the open edit first, then inserted records are dropped and
// changed or deleted ones get their original cells again. The view is then rebuilt, which is how
// deleted rows reappear.
void DataSet::cancelBatch()
{
    requireOpen();
    cancel();
    auto& order = storage_->order();
    std::size_t kept = 0;
    for (const std::uint32_t id : order) {
        switch (storage_->status(id)) {
        case DataSetStorage::Inserted:
            storage_->setStatus(id, DataSetStorage::Discarded);
            storage_->dropOriginal(id);
            // Goes on with the next record of the loop, past the line that keeps the record in the
            // order.
            continue;
        case DataSetStorage::Modified:
        case DataSetStorage::Deleted:
            storage_->restoreOriginal(id);
            storage_->setStatus(id, DataSetStorage::Unchanged);
            break;
        default: break;
        }
        order[kept++] = id;
    }
    order.resize(kept);
    applyView(true);
}

// ---------------------------------------------------------------------------
// Grid control

void DataSet::disableControls()
{
    showHeldChanges();
    if (controlsDisabled_++ == 0)
        shapeWhenDisabled_ = shape_;
}

void DataSet::enableControls()
{
    // A call too many is ignored, so the count cannot fall below zero and block the next pair.
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ == 0) {
        // Told to the receivers of aboutToReset() alone.
        resetKeepsFields_ = shape_ == shapeWhenDisabled_ && isOpen() && !windowed_;
        // Clears the flag even when a receiver of aboutToReset() throws; a flag left set would
        // speak for a later reset it was not meant for.
        struct Over {
            bool& kept;
            ~Over() { kept = false; }
        } over{resetKeepsFields_};
        emit aboutToReset();
        resetKeepsFields_ = false;
        // Changes made meanwhile were not told one by one, so the views get rows, state and
        // current row anew.
        emit reset();
        emit stateChanged(state_);
        emit currentRowChanged(current_);
    }
}

// ---------------------------------------------------------------------------
// Copies

std::unique_ptr<DataSet> DataSet::clone(QObject* parent) const
{
    if (isOpen())
        const_cast<DataSet*>(this)->readAllFor("复制");
    auto copy = std::make_unique<DataSet>(nullptr, parent);
    copy->localOnly_ = true;
    copy->fields_ = fields_;
    copy->shape_ = nextShape();
    // May be taken over because the fields are the same and stand in the same order.
    copy->fieldIndexOf_ = fieldIndexOf_;
    const int n = fieldCount();
    copy->storage_ = std::make_unique<DataSetStorage>(n);
    if (isOpen()) {
        for (int row = 0; row < static_cast<int>(view_.size()); ++row) {
            const DataSetCell* from = rowCells(row);
            const std::uint32_t id = copy->storage_->addRecord();
            DataSetCell* to = copy->storage_->record(id);
            for (int c = 0; c < n; ++c)
                copy->storage_->assignCell(to[c], from[c]);
            copy->storage_->order().push_back(id);
        }
    }
    copy->generation_ = 1;
    copy->state_ = DataSetState::Browse;
    copy->rebuildView(false);
    copy->bof_ = true;
    copy->eof_ = copy->view_.empty();
    return copy;
}

std::size_t DataSet::memoryUsage() const
{
    // Counts the capacity of the view and not its size, since that is the memory it occupies.
    // Field definitions and the edit buffer are not included.
    return (storage_ ? storage_->memoryUsage() : 0) + (kept_ ? kept_->memoryUsage() : 0)
        + view_.capacity() * sizeof(std::uint32_t);
}

} // namespace db
