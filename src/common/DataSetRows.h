#pragma once
// Small operations on the rows of the forms' client-side data sets: padding
// and removing blank lines, flags on every row, duplicates, date ranges and
// lot numbers checked before a save. Values compare as text.

#include <QString>
#include <cstdint>
#include <optional>

namespace db { class DataSet; }

namespace common {

// Appends and posts blank rows until the data set holds rowCount rows (the
// insert handlers run once per added row), then goes to the first row.
void PadRows(db::DataSet& dataSet, int rowCount);
// Deletes the rows whose field is null or empty, then goes to the first row
// and removes the filter.
void DeleteEmptyRows(db::DataSet& dataSet, const QString& fieldName);
void DeleteAllRows(db::DataSet& dataSet);
// Filtering off, the filter text set, filtering on.
void SetDataSetFilter(db::DataSet& dataSet, const QString& filter);
// Sets the field of every row to 1 (on) or 0; the data set is left after its last row.
void SetFlagAllRows(db::DataSet& dataSet, bool on, const QString& fieldName);
// Sets the Boolean field of every row; the current row is kept when it still exists.
void SetBoolAllRows(db::DataSet& dataSet, const QString& fieldName, bool value);
// While the target is edited or inserted: copies every source field the target
// also has, row by row of the source, into the target's current row.
void CopyFieldValues(db::DataSet& source, db::DataSet& target);

// True when the current row is one the system shipped: its SysFlag or its
// SystemFlag column (where the data set has one) is 1.
bool IsShippedRow(db::DataSet& dataSet);

// The largest value of the field as an integer, 0 when none is above 0.
std::int64_t MaxIntInColumn(db::DataSet& dataSet, const QString& fieldName);
// True when value occurs in more than one row.
bool IsDuplicated(db::DataSet& dataSet, const QString& fieldName, const QString& value);
// The first row (from the top) whose fieldName value occurs more than once
// becomes current; its value of otherField is returned. nullopt when every
// value is unique.
std::optional<QString> FindDuplicateRow(db::DataSet& dataSet, const QString& fieldName, const QString& otherField);
// The first row with a non-empty keyField whose begin or end is empty or whose
// begin is later than its end becomes current; its value of nameField is
// returned. nullopt when all rows with a key are in order.
std::optional<QString> FindBadDateRange(db::DataSet& dataSet, const QString& beginField, const QString& endField,
                                        const QString& nameField, const QString& keyField);

struct LotCheck {
    bool ok = true;
    QString message;   // what to show when not ok
};
// Lines of lot-tracked goods (IsLotLotNo 1) must carry a lot. True at once when
// the data set has no lotField; nameField names the goods in the message.
LotCheck CheckLotNumbers(db::DataSet& dataSet, const QString& lotField, const QString& nameField);

} // namespace common
