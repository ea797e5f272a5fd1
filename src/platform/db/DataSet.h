#pragma once
// The client-side record set: the rows of a query held in memory, with
// fields found by name (case-insensitively), navigation, bookmarks, locate,
// filter and sort strings, editing with change tracking and the write-back of
// the changes to the base table the columns came from.
//
// Cursor rules follow the form library the program was written against:
// recNo() is 1-based; next() on the last row leaves the cursor there and sets
// eof(); prior() on the first row sets bof(). Moving the cursor while a record
// is being edited or inserted posts it first, or cancels it when no field was
// set (an appended row left empty disappears).
//
// A list or report dataset may take its rows as they are needed
// (setFetchOnDemand): open() reads the first rows only and the dataset then
// holds a window of rows around the rows asked for (what the grid shows, the
// current record), reading the window anew from the server wherever the
// cursor or the grid goes; the end of the list and any row in the middle are
// read directly, so memory stays bounded at any position. The number of rows
// is counted by the server once (recordCount(), rowCount()); sums come from
// the server too. Row numbers, recNo() and bookmarks are positions in the
// whole result and stay valid while windows come and go. A row whose local
// fields were set is kept, never dropped with its window. Whatever needs
// every row in memory (locate(), a filter, a sort no index delivers,
// clone(), fetchAll(), an edit, insert or delete) reads them all first and
// the dataset holds every row from then on, as one read whole does.
//
// Row numbers in the row-access functions (value(row, column), rowStatus(row)
// and the grid signals) are 0-based positions among the visible rows, i.e.
// after filter and sort: row r is record number r + 1.

#include "platform/db/Connection.h"
#include "platform/db/DataSetFetcher.h"
#include "platform/db/DataSetMemory.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace db {

class DataSet;
class DataSetStorage;
class FilterExpression;
struct DataSetCell;

// How edits reach the database.
enum class LockType : std::uint8_t {
    ReadOnly,         // no edits at all
    Optimistic,       // post() and deleteRecord() write at once
    BatchOptimistic,  // post() and deleteRecord() only record; updateBatch() writes
};

enum class DataSetState : std::uint8_t { Inactive, Browse, Edit, Insert };

// Change state of one record since it was read or last written back.
enum class RowStatus : std::uint8_t { Unchanged, Modified, Inserted, Deleted };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;   // a text value matches the start of the field
};

// A remembered record. Stays valid across filter and sort changes; becomes
// invalid when the record is deleted or the dataset is closed or requeried.
struct Bookmark {
    std::uint32_t generation = 0;
    std::int64_t record = -1;
    bool isNull() const { return record < 0; }
    bool operator==(const Bookmark&) const = default;
};

// A light handle on one column of a dataset. Reads and writes go to the
// current record (to its edit buffer while it is edited or inserted). A null
// reads as 0, "", false or an invalid date-time; so does every field of an
// empty dataset, and an invalid handle (findField() of a missing name), which
// refuses writes.
class Field {
public:
    Field() = default;
    Field(DataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}

    bool isValid() const { return dataSet_ != nullptr && index_ >= 0; }
    DataSet* dataSet() const { return dataSet_; }
    int index() const { return index_; }

    QString name() const;
    FieldType type() const;
    const ColumnInfo& info() const;
    bool isLocal() const;            // added with addLocalField(): never written back

    QString displayLabel() const;    // the name unless one was set
    void setDisplayLabel(const QString& label);
    QString displayFormat() const;   // "0.###", "#,##0.00", or a mask shown as is ("******")
    void setDisplayFormat(const QString& format);
    QString displayText() const;     // the value formatted for showing

    bool isNull() const;
    Value value() const;
    QString asString() const;
    std::int64_t asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBlob() const;
    Value oldValue() const;          // the value as read (or last written back)

    // Writing puts the dataset into Edit state when it is browsing (a
    // read-only dataset refuses, except for its local fields, which change in
    // place). The value is converted to the field's type; text that does not
    // convert throws db::Error, and an empty text sets a non-text field to null.
    void setValue(const Value& value);
    void setAsString(const QString& value);
    void setAsInteger(std::int64_t value);
    void setAsFloat(double value);
    void setAsBoolean(bool value);
    void setAsDateTime(const QDateTime& value);
    void clear();                    // sets null

private:
    DataSet* dataSet_ = nullptr;
    int index_ = -1;
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(DataSet&)>;
    using FieldHandler = std::function<void(Field)>;

    explicit DataSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~DataSet() override;

    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection);

    // ---- Query -------------------------------------------------------------
    void setCommandText(const QString& tsql);
    QString commandText() const { return commandText_; }
    Parameters& parameters() { return parameters_; }
    const Parameters& parameters() const { return parameters_; }
    void setParseParameters(bool parse) { parseParameters_ = parse; }
    bool parseParameters() const { return parseParameters_; }
    void setLockType(LockType lockType);      // before open(); Optimistic by default
    LockType lockType() const { return lockType_; }
    // A local-only dataset keeps its edits in memory and never writes them back
    // (updateBatch() only accepts them).
    // Results without a base table (procedure results, expressions) and results
    // of temp tables are local-only by themselves.
    void setLocalOnly(bool localOnly);
    bool isLocalOnly() const;
    // The table edits are written to. By default the table of the first result
    // column that has one; columns of other tables are then never written.
    void setUpdateTable(const QString& table);
    QString updateTable() const;

    // Rows made by the caller instead of a command's (a grid worked out in
    // C++ from a grouped read): open() and requery() call the source, which
    // describes the columns through the sink's begin() and then hands over
    // each row whole through row() (a db::Row over the row's values, in
    // column order). Such a dataset is local-only and read whole; setting a
    // command text drops the source.
    using RowSource = std::function<void(RowSink& sink)>;
    void setRowSource(RowSource source);
    bool hasRowSource() const { return static_cast<bool>(rowSource_); }

    // Before open(): a dataset over a single SELECT reads its rows as they
    // are needed (see above), for lists and reports. Other commands (batches,
    // procedures) and queries run inside a transaction are read whole as
    // before; so is every row before the first edit, insert or delete.
    void setFetchOnDemand(bool onDemand) { fetchOnDemand_ = onDemand; }
    bool fetchOnDemand() const { return fetchOnDemand_; }
    // Before open(): the command and every later read of its rows run in a
    // Connection::ReadingOnly scope, so that text a user wrote changes nothing;
    // a command that is not one SELECT of the current database's tables
    // (isOneReadingSelect) is refused whole and runs nothing.
    void setReadingOnly(bool readingOnly) { readingOnly_ = readingOnly; }
    // Whether the dataset holds only a window of the result's rows.
    bool hasMoreRows() const;
    // Rows held around the rows asked for while reading on demand (1024 by
    // default; at least 16). A jump further than that from the rows held
    // reads as many rows as open() does (256), paging on whole windows.
    void setWindowRows(int rows);
    int windowRows() const { return windowRows_; }
    // Rows the dataset holds in memory (a window and the kept rows, or all).
    int rowsHeld() const;
    // Reads every row into memory; a long read shows progress through the
    // fetch progress handler and returns false when the user stopped it (the
    // dataset then stays as it was).
    bool fetchAll();
    // Who is told how long reads go (the UI layer installs a window): a
    // read is reported once it has run noticeAfterMs.
    static void setFetchProgress(FetchProgress progress, int noticeAfterMs = 300);

    // Runs the command and reads its first result into memory (throws
    // db::Error). Without a command text the dataset opens empty with just its
    // local fields.
    void open();
    void close();                 // discards pending changes
    void requery();               // runs the command again; the cursor goes to the first row
    bool isOpen() const { return state_ != DataSetState::Inactive; }
    DataSetState state() const { return state_; }

    // ---- Fields -------------------------------------------------------------
    int fieldCount() const;
    Field field(int index);
    Field fieldByName(const QString& name);   // throws db::Error when missing
    Field findField(const QString& name);     // invalid handle when missing
    // The current record's field by name for code serving tables of which
    // some lack it: its text trimmed, its figure ("" and 0 when the field is
    // missing), and a write the field takes when it exists.
    QString text(const QString& name);
    double number(const QString& name);
    void setIfPresent(const QString& name, const Value& value);
    int fieldIndex(const QString& name) const; // -1 when missing; first of duplicates
    QStringList fieldNames() const;
    const ColumnInfo& columnInfo(int index) const;
    // A column held only in memory (a flag, a calculated value). May be added
    // before or after open(); it starts null on every row.
    Field addLocalField(const QString& name, FieldType type, int size = 0);

    // ---- Navigation ---------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);     // returns the distance actually moved
    int recNo() const;            // 1-based; 0 when there is no current record
    void setRecNo(int recNo);
    bool eof() const;
    bool bof() const;
    int recordCount() const;      // visible records (counted by the server while reading on demand)
    bool isEmpty() const;

    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;  // exists and is visible
    bool gotoBookmark(const Bookmark& bookmark);         // false (cursor kept) when not

    // fieldNames separated by ';', one value per field. Moves to the first
    // matching visible record and returns true; otherwise keeps the cursor.
    bool locate(const QString& fieldNames, const std::vector<Value>& values,
                LocateOptions options = {});
    bool locate(const QString& fieldName, const Value& value, LocateOptions options = {});

    // ---- Row access for the grid (no cursor movement on reads) ---------------
    // The visible rows, as recordCount(). Reading a row outside the window
    // held moves the window there (a read that fails throws db::Error).
    int rowCount() const;
    Value value(int row, int column) const;    // the edit buffer for the current edited row
    // The figure value(row, column).toDouble() gives, read without making a Value.
    double number(int row, int column) const;
    bool isNull(int row, int column) const;
    // The row's cells as value(row, column) reads them, in place (null past
    // the rows): for readers going over many cells without making a Value
    // of each (platform/db/DataSetCell.h).
    const DataSetCell* cellsOf(int row) const { return rowCells(row); }
    QString displayText(int row, int column) const;
    RowStatus rowStatus(int row) const;
    // Moves to the row (posting any pending edit), then sets the field as
    // Field::setValue does; the record stays in Edit state until posted.
    void setValue(int row, int column, const Value& value);
    // Sets a field of a row to a figure worked out over the rows read (a
    // running balance), in place and as if read so: no edit, no change
    // recorded to write back. Only while no record is being edited.
    void setCalculatedValue(int row, int column, const Value& value);

    // ---- Filter and sort ------------------------------------------------------
    // "SerialNo=3", "F=Null or F=''", "A<>Null And B<>Null", "btSelect=true",
    // "Name like 'ab*'", with And/Or/Not and parentheses. Text compares
    // without regard to case and trailing blanks. A bad filter throws db::Error
    // and leaves the previous one in force. Applying a filter moves to the
    // first row; a record posted afterwards stays visible until the filter is
    // applied again, so loops over the rows are not cut short.
    void setFilter(const QString& filter);
    QString filter() const { return filterText_; }
    void setFiltered(bool filtered);
    bool isFiltered() const { return filtered_; }
    // "A ASC,B DESC"; empty for the order of the query. Nulls sort first; the
    // current record stays current. A dataset reading on demand whose rows
    // are not all read asks the server for the order when an index delivers
    // it (the rows are read anew: the cursor goes to the first row and earlier
    // bookmarks lapse), else reads every row and sorts them; a read the user
    // stops throws and leaves the order as it was.
    void setSort(const QString& sort);
    QString sort() const { return sortText_; }

    // ---- Editing --------------------------------------------------------------
    void append();                // new record at the end
    void insert();                // new record before the current one
    void edit();
    void post();                  // beforePost runs first; a throwing handler stops the post
    void cancel();
    void deleteRecord();          // the cursor moves to the next record (or the new last)
    // Recorded changes not yet written back, or a record being edited or inserted.
    bool hasPendingChanges() const;
    // Writes all recorded changes (deletes, then updates, then inserts) in one
    // transaction or savepoint: either all reach the database or none does
    // (the changes then stay pending). An update or delete whose row is gone
    // fails. Throws db::Error.
    void updateBatch();
    // The same for the records the view shows (those the filter lets
    // through) alone: the changes of hidden records are not written and stay
    // recorded, a deleted record with them.
    void updateShownBatch();
    // The same writes, the changes still recorded afterwards: for a caller
    // that writes them inside its own transaction and accepts them
    // (acceptChanges) once that committed, so that a rollback leaves them
    // pending for the next write. Without inserts the inserted records are
    // left to the caller (written with statements of its own).
    void writeChanges(bool withInserts = true);
    // The recorded changes are stored: every record unchanged, the deleted gone.
    void acceptChanges();
    void cancelBatch();           // back to the values as read

    // ---- Events ---------------------------------------------------------------
    void setAfterOpen(Handler handler) { afterOpen_ = std::move(handler); }
    void setAfterInsert(Handler handler) { afterInsert_ = std::move(handler); }  // new record, before any field is set
    void setAfterScroll(Handler handler) { afterScroll_ = std::move(handler); }
    void setBeforePost(Handler handler) { beforePost_ = std::move(handler); }
    void setAfterPost(Handler handler) { afterPost_ = std::move(handler); }      // the record stored, browsing again
    void setOnFieldChange(FieldHandler handler) { onFieldChange_ = std::move(handler); }

    // Within a hold (they nest), the fields written to the current record
    // reach the views as one rowChanged() of its row when the outermost
    // hold ends, in place of a fieldChanged() per write: for code that
    // writes a record's fields in a run (a line filled, its figures worked
    // out). Rows coming or going, the view rebuilt, the controls disabled,
    // a dialog shown (the dialog seam) and showHeldChanges() tell the row
    // earlier. The onFieldChange handler still runs at every write.
    class ChangesHeld {
    public:
        explicit ChangesHeld(DataSet& dataSet) : dataSet_(dataSet) { ++dataSet_.changesHeld_; }
        ~ChangesHeld()
        {
            if (--dataSet_.changesHeld_ == 0)
                dataSet_.showHeldChanges();
        }
        ChangesHeld(const ChangesHeld&) = delete;
        ChangesHeld& operator=(const ChangesHeld&) = delete;
    private:
        DataSet& dataSet_;
    };
    // Tells the row whose changes a hold keeps back now; the hold goes on.
    void showHeldChanges();
    // The same for every data set of this thread: a dialog is about to show
    // over the windows, which show their rows as they stand under it.
    static void showAllHeldChanges();

    // Grid signals are held back between these calls (they nest); the last
    // enableControls() sends one reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }
    // Asked on aboutToReset(): true for the reset enableControls() sends
    // where the set's fields stayed as they were when its controls were first
    // disabled and it holds every row of its result (its rows may have been
    // added, removed or changed); false for any other reset, after which the
    // fields themselves may differ.
    bool resetKeepsFields() const { return resetKeepsFields_; }
    // Changes whenever the fields change (open, close, a field added), and
    // differs between data sets: a column found by its name in the set of
    // that stamp stays that column while the stamp stays the same.
    std::uint64_t fieldsStamp() const { return shape_; }

    // ---- Copies ---------------------------------------------------------------
    // A local-only dataset holding the visible rows (current values, in view
    // order) with the same fields, labels and formats; all rows unchanged.
    std::unique_ptr<DataSet> clone(QObject* parent = nullptr) const;

    // Sums of the fields over the visible rows, nulls and text without a
    // number counting 0. While rows remain unread, the fields of the query
    // are summed by one aggregate query over the whole result.
    std::vector<double> sums(const std::vector<int>& fields);

    // Bytes held by the rows (cells, text, indexes), for the benchmarks.
    std::size_t memoryUsage() const;

signals:
    // Before and after the whole content changes (open, close, filter, sort,
    // requery, cancelBatch, enableControls). After disableControls() the data
    // may already have changed when aboutToReset() arrives.
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void fieldChanged(int row, int column);
    void currentRowChanged(int row);      // -1 when there is none
    void stateChanged(db::DataSetState state);

private:
    friend class Field;
    friend class FieldEventsBlocker;
    friend class DataSetLoader;

    struct FieldDef;
    struct SortKey { int column; bool descending; };

    void requireOpen() const;
    void requireWritable() const;
    bool live() const { return controlsDisabled_ == 0; }
    const DataSetCell* currentCells() const;      // null when there is no current record
    const DataSetCell* rowCells(int row) const;   // the edit buffer for the edited row
    Value fieldValue(int column) const;
    Value oldFieldValue(int column) const;
    void setFieldValue(int column, const Value& value);
    void checkBrowseMode();                       // posts a changed edit or insert, cancels an untouched one
    void moveTo(int row);
    void rebuildView(bool keepCurrent);
    void announceNewRows();
    void compileFilterAndSort();
    std::vector<SortKey> parseSort(const QString& sort) const;
    void applyView(bool keepCurrent);             // rebuild + reset signals + scroll events
    void fireFieldChange(int column);
    void setState(DataSetState state);
    int rowOfRecord(std::uint32_t record) const;
    std::vector<ColumnInfo> columnInfos() const;
    // The records whose key the database assigned. `only`: the records to
    // write, marked by id; empty: every record.
    std::vector<std::pair<std::uint32_t, int>> writeRecorded(bool withInserts = true,
                                                             const std::vector<bool>& only = {});
    void acceptChanges(const std::vector<bool>& only);
    void announceAssigned(const std::vector<std::pair<std::uint32_t, int>>& assigned);
    void writeRecordNow(bool inserting);
    int rows() const;                             // visible rows (counted while windowed)
    DataSetCell* windowCells(int row) const;      // windowed: the row's cells, its window read when needed; null past the end
    void readWindow(int row) const;               // windowed: holds the rows around row
    // windowed: the key of the last row held at or before `first` whose key
    // differs from the row before it (not null), `first` moved there; empty
    // when none is.
    std::vector<Value> lastKeyChangeHeld(std::int64_t& first) const;
    DataSetCell* keepRow(int row);                // windowed: the row's cells, kept from now on
    void dropWindow();                            // holds no window: the rows held are all there are
    bool readAllFor(const char* purpose);         // fetchAll(); throws when stopped and purpose is set
    QString serverOrder(const std::vector<SortKey>& keys) const;
    void reorderOnServer(const QString& orderBy);

    Connection* connection_ = nullptr;
    QString commandText_;
    RowSource rowSource_;
    Parameters parameters_;
    bool parseParameters_ = true;
    LockType lockType_ = LockType::Optimistic;
    bool localOnly_ = false;
    QString updateTable_;
    bool fetchOnDemand_ = false;
    bool readingOnly_ = false;
    std::unique_ptr<DataSetFetcher> fetcher_;    // the query read in windows, while open
    // Reading on demand: storage_ holds the rows from position windowFirst_;
    // kept_ the rows kept whatever the window (their record by position).
    // Record numbers (bookmarks) are positions while windowed, and stay so
    // when every row is read (record n is row n).
    bool windowed_ = false;
    int windowRows_ = 1024;
    mutable std::uint32_t windowFirst_ = 0;
    mutable std::int64_t windowTotal_ = -1;      // rows of the result, -1 until counted
    std::unique_ptr<DataSetStorage> kept_;
    std::unordered_map<std::uint32_t, std::uint32_t> keptRows_;
    int resultColumns_ = 0;                      // fields that come from the query
    bool serverOrdered_ = false;                 // the rows were read in an order the user asked for
    std::uint32_t opened_ = 0;                   // counts open()s
    std::uint32_t sumsOpened_ = 0;               // the open() the aggregate sums are of
    std::vector<int> sumFields_;
    std::vector<double> serverSums_;

    std::vector<FieldDef> fields_;
    // The names fieldIndex() was asked, as asked, with what it found: the
    // same few names are asked on every write of a line. Cleared whenever
    // fields_ changes.
    mutable QHash<QString, int> fieldIndexOf_;
    std::unique_ptr<DataSetStorage> storage_;
    std::unique_ptr<DataSetCell[]> editBuffer_;  // the record being edited or inserted
    std::vector<std::uint32_t, dataset_memory::PooledAllocator<std::uint32_t>> view_;  // visible records, in shown order
    int current_ = -1;                           // position in view_
    bool eof_ = true;
    bool bof_ = true;
    std::uint32_t generation_ = 0;
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;                      // a field was set since edit() / insert()

    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterExpression> filter_;
    QString sortText_;
    std::vector<SortKey> sortKeys_;

    int controlsDisabled_ = 0;
    int fieldEventsBlocked_ = 0;
    int changesHeld_ = 0;
    int heldRow_ = -1;                           // the row whose changes a hold keeps back
    void keepHeld(int row);
    int takeHeld();
    // Counts the changes of fields_ (open, close, a field added), so that a
    // reset can tell whether they changed while the controls were disabled.
    static std::uint64_t nextShape();
    std::uint64_t shape_ = nextShape();
    std::uint64_t shapeWhenDisabled_ = 0;
    bool resetKeepsFields_ = false;

    Handler afterOpen_, afterInsert_, afterScroll_, beforePost_, afterPost_;
    FieldHandler onFieldChange_;
};

// Suppresses the onFieldChange handler of a dataset for its scope (grid
// signals still flow).
class FieldEventsBlocker {
public:
    explicit FieldEventsBlocker(DataSet& dataSet) : dataSet_(dataSet) { ++dataSet_.fieldEventsBlocked_; }
    ~FieldEventsBlocker() { --dataSet_.fieldEventsBlocked_; }
    FieldEventsBlocker(const FieldEventsBlocker&) = delete;
    FieldEventsBlocker& operator=(const FieldEventsBlocker&) = delete;
private:
    DataSet& dataSet_;
};

} // namespace db

Q_DECLARE_METATYPE(db::DataSetState)
