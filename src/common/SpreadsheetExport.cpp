/*
 * Writes the rows of a data set to an XLS file, either all fields with their raw values or the
 * visible columns of a grid as the operator sees them. Both exports fetch all rows first, walk
 * them under KeepPosition, pass each field to writeCell and end with finish() on the writer. The
 * asShown flag separates the two forms inside writeCell. ExportDataSetToXls lets errors reach its
 * caller, while ExportGridToXls turns them into false.
 */
#include "common/SpreadsheetExport.h"

#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/files/XlsWriter.h"

namespace common {

namespace {

// Holds the data set's bound controls and its current row for the scope.
class KeepPosition {
public:
    // Controls are switched off before any move, so bound controls do not follow the export row by
    // row.
    explicit KeepPosition(db::DataSet& dataSet) : dataSet_(dataSet)
    {
        dataSet_.disableControls();
        bookmark_ = dataSet_.bookmark();
    }
    ~KeepPosition()
    {
        // An exception leaving a destructor would end the program, so a failed return to the old
        // row is swallowed and the controls are still switched on again.
        try {
            if (!bookmark_.isNull() && dataSet_.bookmarkValid(bookmark_))
                dataSet_.gotoBookmark(bookmark_);
        } catch (...) {
        }
        dataSet_.enableControls();
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    db::DataSet& dataSet_;
    db::Bookmark bookmark_;
};

QString dateText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // A time of 00:00:00 counts as a plain date and is left out; 14:30:00 is written after the
    // day.
    if (value.time() == QTime(0, 0))
        return value.toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The current row's value of the field as a cell: integers as integer cells,
// reals as number cells, all else as text.
void writeCell(files::XlsWriter& writer, int row, int column, const db::Field& field, bool asShown)
{
    // Comes before the switch on the type, because a masked number would otherwise reach the sheet
    // as its real value.
    if (asShown && db::isMaskFormat(field.displayFormat())) {
        writer.writeText(row, column, field.displayText());
        return;
    }
    switch (field.type()) {
    case db::FieldType::Boolean:
        // The grid shows a tick box (empty for no value); the sheet says it in words.
        if (asShown)
            writer.writeText(row, column, field.asBoolean() ? QStringLiteral("是") : QStringLiteral("否"));
        else
            writer.writeText(row, column, field.asString());
        break;
    case db::FieldType::Integer:
        writer.writeInteger(row, column, field.asInteger());
        break;
    case db::FieldType::Float:
        writer.writeNumber(row, column, field.asFloat());
        break;
    case db::FieldType::DateTime:
        writer.writeText(row, column, dateText(field.asDateTime()));
        break;
    default:
        writer.writeText(row, column, asShown ? field.displayText() : field.asString());
        break;
    }
}

} // namespace

void ExportDataSetToXls(const QString& fileName, bool withTitles, db::DataSet& dataSet)
{
    files::XlsWriter writer(fileName);
    int row = 0;
    const int fieldCount = dataSet.fieldCount();
    if (withTitles) {
        // The titles depend on the row that is current at the call, so they are written before the
        // loop moves. A field that shows text in that row gets its display label; an empty one, or
        // any field when there is no current row, gets its field name.
        const bool hasCurrent = dataSet.recNo() > 0;
        for (int column = 0; column < fieldCount; ++column) {
            const db::Field field = dataSet.field(column);
            const bool shown = hasCurrent && !field.displayText().isEmpty();
            writer.writeText(row, column, shown ? field.displayLabel() : field.name());
        }
        ++row;
    }
    if (!dataSet.fetchAll())
        throw db::Error(db::ErrorCode::General, QStringLiteral("读取数据已取消，没有导出"));
    {
        // The inner scope ends before finish(), so the old row and the controls are back by the
        // time the file is completed.
        KeepPosition keep(dataSet);
        for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
            for (int column = 0; column < fieldCount; ++column)
                writeCell(writer, row, column, dataSet.field(column), false);
            ++row;
        }
    }
    writer.finish();
}

bool ExportGridToXls(const GridContent& grid, const QString& fileName)
{
    if (grid.dataSet == nullptr || !grid.dataSet->isOpen() || grid.dataSet->isEmpty()) {
        ShowInfo(QStringLiteral("没有可导出的数据"));
        return false;
    }
    try {
        db::DataSet& dataSet = *grid.dataSet;
        // These three lists run in parallel: index c is the sheet column in each of them.
        std::vector<const ExportColumn*> shown;
        std::vector<int> fieldIndexes;
        std::vector<std::size_t> footerOf;   // the footer entry of each written column
        for (const ExportColumn& c : grid.columns) {
            // A masked column (a cost hidden from the operator) is no column of the file.
            if (!c.visible || (dataSet.fieldIndex(c.fieldName) >= 0 && db::isMaskFormat(dataSet.fieldByName(c.fieldName).displayFormat())))
                continue;
            shown.push_back(&c);
            fieldIndexes.push_back(dataSet.fieldIndex(c.fieldName));
            // The footer is indexed by all grid columns, hidden ones included. With A, hidden B
            // and C, column C is sheet column 1 but takes footer entry 2.
            footerOf.push_back(std::size_t(&c - grid.columns.data()));
        }
        const int key = grid.rowKeyField.isEmpty() ? -1 : dataSet.fieldIndex(grid.rowKeyField);
        if (!dataSet.fetchAll())
            return false;   // the user stopped reading the rows: no partial file
        files::XlsWriter writer(fileName);
        for (std::size_t c = 0; c < shown.size(); ++c)
            writer.writeText(0, static_cast<int>(c), shown[c]->title);
        int row = 1;
        {
            KeepPosition keep(dataSet);
            for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
                // A row with a blank key is left out without raising the row number, so the sheet
                // has no gap. With key at -1 every row is written.
                if (key >= 0 && dataSet.field(key).asString().trimmed().isEmpty())
                    continue;
                for (std::size_t c = 0; c < shown.size(); ++c) {
                    if (fieldIndexes[c] >= 0)
                        writeCell(writer, row, static_cast<int>(c), dataSet.field(fieldIndexes[c]), true);
                }
                ++row;
            }
        }
        // Here row is the one after the last data row: with three rows written it is 4.
        if (!grid.footer.empty()) {
            for (std::size_t c = 0; c < shown.size(); ++c) {
                const QString text = footerOf[c] < grid.footer.size() ? grid.footer[footerOf[c]] : QString();
                bool number = false;
                const double value = text.toDouble(&number);
                if (number)
                    writer.writeNumber(row, static_cast<int>(c), value);
                else if (!text.isEmpty())
                    writer.writeText(row, static_cast<int>(c), text);
            }
        }
        writer.finish();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace common
