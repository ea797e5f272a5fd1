/*
 * Presents a db::DataSet to Qt views as a table model, with cells read through to the data set on
 * request rather than copied here. fieldIndexes_ runs parallel to columns_ and links each column
 * to its field, or to -1 when the data set has none by that name. Signals of the data set are
 * turned into model signals, where a reset becomes either a full model reset or, if the fields
 * stay as they were, rows removed or added plus changed cells. Edits go back through setData(),
 * and the data set's own signals then refresh the cells and sums. Footer sums are cached until
 * something invalidates them.
 */
#include "platform/ui/DataSetModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/ui/Dialogs.h"

#include <QDate>

#include <algorithm>

namespace ui {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Swaps the data set inside one model reset, so the views drop their indexes into the old one. The
// columns are resolved before the reset ends because the views ask for them again at that moment.
void DataSetModel::setDataSet(db::DataSet* dataSet)
{
    beginResetModel();
    // Takes away the lambda connections too, since they were made with this object as their
    // context. Left in place, the old data set would go on driving this model.
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    if (dataSet_) {
        connect(dataSet_, &db::DataSet::aboutToReset, this, [this] {
            // An announcement that comes while another is still open is ignored, so one begin is
            // matched by one end.
            if (resetting_ || refreshing_)
                return;
            // Rows that changed with their fields as they were are told as
            // rows removed or added and cells changed: the views keep their
            // columns as laid out.
            if (rowsTold_ >= 0 && dataSet_->resetKeepsFields()) {
                refreshing_ = true;
                // Pins rowCount() to the number the views know until refreshRows() tells them the
                // difference.
                shownRows_ = rowsTold_;
                return;
            }
            // Set until dataSetReset() runs. Row and field signals in between are dropped, as the
            // model reset covers them and row changes must not be announced inside it.
            resetting_ = true;
            beginResetModel();
        });
        connect(dataSet_, &db::DataSet::reset, this, &DataSetModel::dataSetReset);
        connect(dataSet_, &db::DataSet::rowAboutToBeInserted, this, [this](int row) {
            if (!resetting_)
                beginInsertRows({}, row, row);
        });
        connect(dataSet_, &db::DataSet::rowInserted, this, [this](int) {
            if (!resetting_) {
                endInsertRows();
                countRowsTold();
                invalidateSums();
            }
        });
        connect(dataSet_, &db::DataSet::rowAboutToBeRemoved, this, [this](int row) {
            if (!resetting_)
                beginRemoveRows({}, row, row);
        });
        connect(dataSet_, &db::DataSet::rowRemoved, this, [this](int) {
            if (!resetting_) {
                endRemoveRows();
                countRowsTold();
                invalidateSums();
            }
        });
        // Without columns there is no last cell to name, so nothing is sent.
        connect(dataSet_, &db::DataSet::rowChanged, this, [this](int row) {
            if (resetting_ || columnCount() == 0)
                return;
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            invalidateSums();
        });
        connect(dataSet_, &db::DataSet::fieldChanged, this, &DataSetModel::fieldChanged);
        connect(dataSet_, &QObject::destroyed, this, [this] {
            beginResetModel();
            // The columns stay as described but point to no field any more, so fieldIndex() gives
            // -1 for each.
            fieldIndexes_.assign(columns_.size(), -1);
            endResetModel();
            countRowsTold();
        });
    }
    resolveFields();
    sumsBeforeCount();
    endResetModel();
    countRowsTold();
    invalidateSums();
}

// Finishes what the aboutToReset handler began, by the way chosen there. If no begin was
// announced, the model reset is both begun and ended here.
void DataSetModel::dataSetReset()
{
    if (refreshing_) {
        refreshing_ = false;
        refreshRows();
        return;
    }
    if (!resetting_)
        beginResetModel();
    readFailed_ = false;
    resolveFields();
    sumsBeforeCount();
    resetting_ = false;
    endResetModel();
    countRowsTold();
    invalidateSums();
}

// Records the row count the views now hold, for the next refresh to compare with. It is -1 when
// the data set is missing, closed or still has rows to read, and the next reset is then a full
// one. Call it after the end call of a change, when the views have caught up.
void DataSetModel::countRowsTold()
{
    rowsTold_ = dataSet_ && dataSet_->isOpen() && !dataSet_->hasMoreRows() ? dataSet_->rowCount() : -1;
}

// Brings the views from the old row count to the new one at the end of the list, then reports the
// rows in common as changed. From 10 rows to 7, rows 7 to 9 are removed and 0 to 6 reported; from
// 7 to 10, rows 7 to 9 are inserted and again 0 to 6 reported. Which rows really differ is not
// worked out.
void DataSetModel::refreshRows()
{
    readFailed_ = false;
    const int before = rowsTold_;
    const int now = dataSet_ ? dataSet_->rowCount() : 0;
    // The views hear of the rows gone or added between a begin and an end,
    // and until the begin they still count the rows they knew.
    if (now < before) {
        shownRows_ = before;
        beginRemoveRows({}, now, before - 1);
        shownRows_ = now;
        endRemoveRows();
    } else if (now > before) {
        shownRows_ = before;
        beginInsertRows({}, before, now - 1);
        shownRows_ = now;
        endInsertRows();
    }
    // Hands rowCount() back to the data set before the signals below, so whoever answers them sees
    // the real count.
    shownRows_ = -1;
    rowsTold_ = now;
    const int kept = std::min(before, now);
    if (kept > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
    emit rowsRefreshed();
    invalidateSums();
}

// Must run after resolveFields(), which the sums depend on, and before endResetModel(), when the
// views ask for the row count.
void DataSetModel::sumsBeforeCount()
{
    // A dataset reading on demand counts its rows with the sums' query: the
    // sums taken before the views ask for the rows cost one pass, not two.
    sumsValid_ = false;
    if (dataSet_ && dataSet_->hasMoreRows())
        columnSum(-1);
}

// An empty list clears ownColumns_, and resolveFields() then makes one column per field of an open
// data set.
void DataSetModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    ownColumns_ = !columns.empty();
    columns_ = std::move(columns);
    // Marks name columns by index, which means nothing in the new list.
    sortMarks_.clear();
    resolveFields();
    sumsBeforeCount();
    endResetModel();
    countRowsTold();
    invalidateSums();
}

void DataSetModel::updateColumn(int column, const GridColumn& description)
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return;
    columns_[column] = description;
    // From here on the columns count as given, so a later reset keeps them all instead of building
    // them again from the fields.
    ownColumns_ = true;
    fieldIndexes_[column] = dataSet_ ? dataSet_->fieldIndex(description.fieldName) : -1;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    invalidateSums();
}

// Rebuilds the columns if they are not given from outside, then looks up each one's field. Needed
// after any change of columns or fields, since the other methods trust fieldIndexes_ to match
// columns_ in length and order.
void DataSetModel::resolveFields()
{
    if (!ownColumns_) {
        columns_.clear();
        if (dataSet_ && dataSet_->isOpen()) {
            for (int f = 0; f < dataSet_->fieldCount(); ++f) {
                GridColumn c;
                db::Field field = dataSet_->field(f);
                c.fieldName = field.name();
                c.title = field.displayLabel();
                columns_.push_back(c);
            }
        }
    }
    fieldIndexes_.assign(columns_.size(), -1);
    if (!dataSet_)
        return;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        fieldIndexes_[c] = dataSet_->fieldIndex(columns_[c].fieldName);
}

int DataSetModel::fieldIndex(int column) const
{
    if (column < 0 || column >= static_cast<int>(fieldIndexes_.size()))
        return -1;
    return fieldIndexes_[column];
}

// Ignores case and gives the first match when several columns show the same field, or -1 for none.
int DataSetModel::columnOfField(const QString& fieldName) const
{
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

// Sends no signal: flags() and setData() consult the value each time they are called.
void DataSetModel::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

// Both flags() and setData() ask here, so a write from code is refused just as typing is. A data
// set with a read-only lock can still be edited when it is local only.
bool DataSetModel::isColumnEditable(int column) const
{
    if (readOnly_ || !dataSet_ || !dataSet_->isOpen() || fieldIndex(column) < 0)
        return false;
    if (columns_[column].readOnly)
        return false;
    return dataSet_->lockType() != db::LockType::ReadOnly || dataSet_->isLocalOnly();
}

void DataSetModel::setSortMarks(std::vector<std::pair<int, bool>> marks)
{
    sortMarks_ = std::move(marks);
    // The whole header is repainted, because a new mark can also change the order numbers on other
    // columns.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DataSetModel::setRowNumbers(bool shown)
{
    rowNumbers_ = shown;
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void DataSetModel::fieldChanged(int row, int field)
{
    if (resetting_)
        return;
    // The footer's sums change with the fields they sum alone.
    bool summed = false;
    // Goes through all columns without stopping at the first match, as the same field may be shown
    // by more than one.
    for (std::size_t c = 0; c < fieldIndexes_.size(); ++c) {
        if (fieldIndexes_[c] == field) {
            const QModelIndex i = index(row, static_cast<int>(c));
            emit dataChanged(i, i);
            summed = summed || columns_[c].footerSum;
        }
    }
    if (summed)
        invalidateSums();
}

void DataSetModel::invalidateSums()
{
    sumsValid_ = false;
    emit sumsChanged();
}

// Returns a column's footer sum, taking the sums of all summed columns in one request when the
// cache is stale. Columns that are not summed or have no field give 0.0, as does an index out of
// range.
double DataSetModel::columnSum(int column) const
{
    if (!sumsValid_) {
        sums_.assign(columns_.size(), 0.0);
        if (dataSet_ && dataSet_->isOpen()) {
            std::vector<int> fields;
            std::vector<std::size_t> summed;
            for (std::size_t c = 0; c < columns_.size(); ++c) {
                if (!columns_[c].footerSum || fieldIndexes_[c] < 0)
                    continue;
                fields.push_back(fieldIndexes_[c]);
                // Remembers which column each requested field belongs to. With columns 1 and 4
                // summed, the second result goes to sums_[4].
                summed.push_back(c);
            }
            if (!fields.empty()) {
                try {
                    const std::vector<double> sums = dataSet_->sums(fields);
                    for (std::size_t i = 0; i < summed.size(); ++i)
                        sums_[summed[i]] = sums[i];
                } catch (const db::Error& e) {
                    // Set ahead of the message, so a repaint while it is open finds the cache
                    // valid and does not repeat the failing request.
                    sumsValid_ = true;   // asked once per change, not at every paint
                    dialogs().message({QStringLiteral("错误"), e.message(), MessageIcon::Error, MessageButtons::Ok, Answer::Ok});
                }
            }
        }
        sumsValid_ = true;
    }
    if (column < 0 || column >= static_cast<int>(sums_.size()))
        return 0.0;
    return sums_[column];
}

void DataSetModel::readFailed(const db::Error& e) const
{
    // Told once, not at every paint of the rows that could not be read.
    if (readFailed_)
        return;
    // Raised before the message opens, so a paint during it stays quiet. A reset or refresh of the
    // data set lowers it again, and a new failure is then reported.
    readFailed_ = true;
    dialogs().message({QStringLiteral("错误"), e.message(), MessageIcon::Error, MessageButtons::Ok, Answer::Ok});
}

// The callers here have already made sure that the data set is present and open.
bool DataSetModel::isBooleanColumn(int column) const
{
    const int f = fieldIndex(column);
    return f >= 0 && dataSet_->columnInfo(f).type == db::FieldType::Boolean;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataSet_ || !dataSet_->isOpen())
        return 0;
    // While a refresh is being told, the views must get the count they were last given, not the
    // data set's own.
    if (shownRows_ >= 0)
        return shownRows_;
    try {
        return dataSet_->rowCount();   // a list read on demand counts its rows once
    } catch (const db::Error& e) {
        readFailed(e);
        return 0;
    }
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataSet_ || !dataSet_->isOpen())
        return {};
    const int f = fieldIndex(index.column());
    if (f < 0)
        return {};
    // A row the views still count while its removal is told is gone already.
    if (shownRows_ >= 0 && index.row() >= dataSet_->rowCount())
        return {};
    try {
        return cellData(index, f, role);   // a row outside the window held is read here
    } catch (const db::Error& e) {
        readFailed(e);
        return {};
    }
}

// Gives the text a cell shows without going through an index; check box columns have none.
QString DataSetModel::displayText(int row, int column) const
{
    if (!dataSet_ || !dataSet_->isOpen() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const int f = fieldIndex(column);
    if (f < 0 || isBooleanColumn(column))
        return {};
    try {
        return dataSet_->displayText(row, f);
    } catch (const db::Error& e) {
        readFailed(e);
        return {};
    }
}

bool DataSetModel::isMasked(int field) const
{
    return db::isMaskFormat(dataSet_->field(field).displayFormat());
}

QVariant DataSetModel::cellData(const QModelIndex& index, int f, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // Boolean cells show a check box through CheckStateRole and no text beside it.
        if (isBooleanColumn(index.column()))
            return {};
        return dataSet_->displayText(index.row(), f);
    case Qt::EditRole: {
        // A masked value (a cost the operator may not see) never reaches
        // the editor: it opens empty, and what is typed replaces the value.
        if (isMasked(f))
            return {};
        const db::Value v = dataSet_->value(index.row(), f);
        // The editor gets the date alone, without the time of day.
        if (dataSet_->columnInfo(f).type == db::FieldType::DateTime)
            return v.isNull() ? QVariant() : QVariant(v.toDateTime().date());
        return v.toVariant();
    }
    case Qt::CheckStateRole:
        if (!isBooleanColumn(index.column()))
            return {};
        return dataSet_->value(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        // An alignment set on the column wins; otherwise the field type decides.
        if (const Qt::Alignment own = columns_[static_cast<std::size_t>(index.column())].cellAlignment; own != Qt::Alignment())
            return QVariant::fromValue(own);
        const db::FieldType t = dataSet_->columnInfo(f).type;
        if (t == db::FieldType::Integer || t == db::FieldType::Float)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (t == db::FieldType::Boolean)
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

// Turns the editor's value into a db::Value and writes it to the data set. True means the value
// was accepted, including when it equals the stored one and nothing is written; false means it was
// refused or the write failed.
bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !isColumnEditable(index.column()))
        return false;
    const int f = fieldIndex(index.column());
    db::Value newValue;
    if (role == Qt::CheckStateRole) {
        newValue = db::Value(value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole) {
        // A date that is not valid, as from an emptied editor, becomes a null value.
        if (value.typeId() == QMetaType::QDate)
            newValue = value.toDate().isValid() ? db::Value(value.toDate()) : db::Value();
        else if (value.typeId() == QMetaType::QDateTime)
            newValue = value.toDateTime().isValid() ? db::Value(value.toDateTime()) : db::Value();
        else
            newValue = db::Value::fromVariant(value);
    } else {
        return false;
    }
    // An editor of a masked value left empty keeps the value it never showed.
    if (isMasked(f) && (newValue.isNull() || newValue.toString().trimmed().isEmpty()))
        return false;
    const db::Value current = dataSet_->value(index.row(), f);
    // Typed text is also compared as text, so "12" over a stored number that reads "12" counts as
    // unchanged. writeAgainWhen_, if set, can still ask for such a value to be written.
    if ((current == newValue
         || (newValue.type() == db::Value::Type::Text && !current.isNull() && current.toString() == newValue.toString()))
        && !(writeAgainWhen_ && writeAgainWhen_(index.row(), f)))
        return true;
    try {
        dataSet_->setValue(index.row(), f, newValue);
    } catch (const db::Error& e) {
        // A reason about a column names it as the grid titles it.
        QString message = e.message();
        // Only the name in quotes is replaced: for a column "amount" titled "Total", 'amount' in
        // the message becomes 'Total', while the bare word elsewhere stays.
        for (const GridColumn& c : columns_)
            if (!e.column().isEmpty() && !c.title.isEmpty() && c.fieldName.compare(e.column(), Qt::CaseInsensitive) == 0)
                message.replace(QLatin1Char('\'') + e.column() + QLatin1Char('\''), QLatin1Char('\'') + c.title + QLatin1Char('\''));
        dialogs().message({QStringLiteral("错误"), message, MessageIcon::Error, MessageButtons::Ok, Answer::Ok});
        return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Boolean cells are made checkable instead of editable, so they are toggled in place and no
    // editor opens on them.
    if (isColumnEditable(index.column()))
        f |= isBooleanColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return rowNumbers_ ? QVariant(QString::number(section + 1)) : QVariant(QString());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    const GridColumn& c = columns_[section];
    if (role == Qt::DisplayRole) {
        QString title = c.title;
        // The arrow is followed by the mark's place when there are several. Marks (2, false) and
        // (0, true) give column 2 " ▲1" and column 0 " ▼2"; a single mark shows the arrow alone.
        for (std::size_t m = 0; m < sortMarks_.size(); ++m) {
            if (sortMarks_[m].first != section)
                continue;
            title += sortMarks_[m].second ? QStringLiteral(" ▼") : QStringLiteral(" ▲");
            if (sortMarks_.size() > 1)
                title += QString::number(m + 1);
        }
        return title;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.titleAlignment);
    return {};
}

} // namespace ui
