/*
 * Row helpers that forms run over a db::DataSet, in two kinds. Those that pad, delete, filter or
 * flag rows work through the data set's cursor, so they move the current row and depend on the
 * active filter. The checks read values by row index instead and leave the cursor alone, except
 * that the two Find functions move it to the row they report. Most fields are looked up through
 * columnOf, which throws for a missing field before any row is examined.
 */
#include "common/DataSetRows.h"

#include "platform/db/DataSet.h"

namespace common {

namespace {

// Suspends the bound controls for a scope, also when it is left by an exception.
class ControlsSuspended {
public:
    // Disabling and enabling must stay paired, which is why copying is ruled out: a copy's
    // destructor would enable the controls a second time.
    explicit ControlsSuspended(db::DataSet& dataSet) : dataSet_(dataSet) { dataSet_.disableControls(); }
    ~ControlsSuspended() { dataSet_.enableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;
private:
    db::DataSet& dataSet_;
};

// Does nothing unless a row is being edited or inserted, so it can be called after a loop that
// touched no row.
void postPending(db::DataSet& dataSet)
{
    if (dataSet.state() == db::DataSetState::Edit || dataSet.state() == db::DataSetState::Insert)
        dataSet.post();
}

// Number of visible rows whose field reads as this text.
int countText(const db::DataSet& dataSet, int column, const QString& text)
{
    // The comparison is exact, so "ab" and "AB" count as different values.
    int count = 0;
    for (int row = 0; row < dataSet.rowCount(); ++row)
        if (dataSet.value(row, column).toString() == text)
            ++count;
    return count;
}

int columnOf(db::DataSet& dataSet, const QString& fieldName)
{
    return dataSet.fieldByName(fieldName).index();   // throws for a missing field
}

} // namespace

void PadRows(db::DataSet& dataSet, int rowCount)
{
    // The shortfall is taken once, before the first append: 3 rows with rowCount 5 give two
    // rounds. A data set that already has enough rows gets none and loses none.
    for (int missing = rowCount - dataSet.recordCount(); missing > 0; --missing) {
        dataSet.append();
        dataSet.post();
    }
    dataSet.first();
}

void DeleteEmptyRows(db::DataSet& dataSet, const QString& fieldName)
{
    // The filter must be on before the loop, because the loop deletes until no row is visible;
    // without it every row would go. A filter the caller had set is replaced here and not
    // restored.
    SetDataSetFilter(dataSet, fieldName + QStringLiteral("=Null or ") + fieldName + QStringLiteral("=''"));
    while (!dataSet.isEmpty()) {
        dataSet.first();
        dataSet.deleteRecord();
    }
    dataSet.first();
    dataSet.setFiltered(false);
    dataSet.setFilter(QString());
}

void DeleteAllRows(db::DataSet& dataSet)
{
    while (!dataSet.isEmpty()) {
        dataSet.first();
        dataSet.deleteRecord();
    }
}

void SetDataSetFilter(db::DataSet& dataSet, const QString& filter)
{
    // Filtering ends up on even if it was off before or the new text is empty.
    dataSet.setFiltered(false);
    dataSet.setFilter(filter);
    dataSet.setFiltered(true);
}

void SetFlagAllRows(db::DataSet& dataSet, bool on, const QString& fieldName)
{
    ControlsSuspended suspended(dataSet);
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        dataSet.fieldByName(fieldName).setAsInteger(on ? 1 : 0);
    // The last row written may still be in edit when the loop ends. The controls come back only
    // after this post, when suspended goes out of scope.
    postPending(dataSet);
}

void SetBoolAllRows(db::DataSet& dataSet, const QString& fieldName, bool value)
{
    ControlsSuspended suspended(dataSet);
    // Taken before the loop moves the cursor. If it is null or no longer valid afterwards, the
    // data set stays where the loop left it.
    const db::Bookmark current = dataSet.bookmark();
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        dataSet.fieldByName(fieldName).setAsBoolean(value);
    postPending(dataSet);
    if (!current.isNull() && dataSet.bookmarkValid(current))
        dataSet.gotoBookmark(current);
}

void CopyFieldValues(db::DataSet& source, db::DataSet& target)
{
    // The caller must have put the target into edit or insert, and posting is left to the caller
    // too; in any other state the call does nothing.
    if (target.state() != db::DataSetState::Edit && target.state() != db::DataSetState::Insert)
        return;
    // Every source row is written into the same target row, so for shared fields the last source
    // row wins, and an empty source changes nothing.
    for (int row = 0; row < source.rowCount(); ++row)
        for (int column = 0; column < source.fieldCount(); ++column) {
            db::Field targetField = target.findField(source.field(column).name());
            if (targetField.isValid())
                targetField.setValue(source.value(row, column));
        }
}

std::int64_t MaxIntInColumn(db::DataSet& dataSet, const QString& fieldName)
{
    const int column = columnOf(dataSet, fieldName);
    // Starting from 0 means a column holding only -3 and -1 gives 0.
    std::int64_t highest = 0;
    for (int row = 0; row < dataSet.rowCount(); ++row)
        highest = std::max(highest, dataSet.value(row, column).toInt());
    return highest;
}

bool IsDuplicated(db::DataSet& dataSet, const QString& fieldName, const QString& value)
{
    // The row that holds the value counts itself, so a single hit is no duplicate.
    return countText(dataSet, columnOf(dataSet, fieldName), value) > 1;
}

std::optional<QString> FindDuplicateRow(db::DataSet& dataSet, const QString& fieldName, const QString& otherField)
{
    const int column = columnOf(dataSet, fieldName);
    const int other = columnOf(dataSet, otherField);
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        // Each row is compared with all rows, so the work grows with the square of the row count.
        // Two rows with empty text count as duplicates of each other.
        if (countText(dataSet, column, dataSet.value(row, column).toString()) > 1) {
            // Record numbers start at 1, row indexes at 0.
            dataSet.setRecNo(row + 1);
            return dataSet.value(row, other).toString();
        }
    }
    return std::nullopt;
}

std::optional<QString> FindBadDateRange(db::DataSet& dataSet, const QString& beginField, const QString& endField,
                                        const QString& nameField, const QString& keyField)
{
    const int begin = columnOf(dataSet, beginField);
    const int end = columnOf(dataSet, endField);
    const int name = columnOf(dataSet, nameField);
    const int key = columnOf(dataSet, keyField);
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        if (dataSet.value(row, key).toString().isEmpty())
            continue;
        const QDateTime from = dataSet.value(row, begin).toDateTime();
        const QDateTime to = dataSet.value(row, end).toDateTime();
        // Equal moments pass. The time of day counts too: a begin at 08:00 and an end at 00:00 of
        // the same day is reported.
        if (!from.isValid() || !to.isValid() || from > to) {
            dataSet.setRecNo(row + 1);
            return dataSet.value(row, name).toString();
        }
    }
    return std::nullopt;
}

LotCheck CheckLotNumbers(db::DataSet& dataSet, const QString& lotField, const QString& nameField)
{
    if (dataSet.fieldIndex(lotField) < 0)
        return {true, {}};
    if (dataSet.fieldIndex(QStringLiteral("IsLotLotNo")) < 0)
        return {false, QStringLiteral("系统找不到字段[IsLotLotNo]!")};
    // ValiDay only has to exist; its value is not read here.
    if (dataSet.fieldIndex(QStringLiteral("ValiDay")) < 0)
        return {false, QStringLiteral("系统找不到字段[ValiDay]!")};
    const int lotTracked = dataSet.fieldIndex(QStringLiteral("IsLotLotNo"));
    const int lot = dataSet.fieldIndex(lotField);
    const int name = columnOf(dataSet, nameField);
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        // A lot of nothing but spaces counts as empty. The first offending row ends the check, and
        // the current row does not move to it.
        if (dataSet.value(row, lotTracked).toInt() == 1 && dataSet.value(row, lot).toString().trimmed().isEmpty())
            return {false, QStringLiteral("商品[") + dataSet.value(row, name).toString() + QStringLiteral("] 批号不能为空")};
    }
    return {true, {}};
}

bool IsShippedRow(db::DataSet& dataSet)
{
    if (!dataSet.isOpen() || dataSet.isEmpty())
        return false;
    // One flag that is null or not 1 does not settle the answer: SysFlag 0 with SystemFlag 1 still
    // gives true.
    for (const QString& name : {QStringLiteral("SysFlag"), QStringLiteral("SystemFlag")}) {
        const db::Field flag = dataSet.findField(name);
        if (flag.isValid() && !flag.isNull() && flag.asInteger() == 1)
            return true;
    }
    return false;
}

} // namespace common
