#pragma once
// A table model that reads a db::DataSet directly: cells are read from the
// dataset's rows when the view asks for them, nothing is copied per row, so
// views stay quick on large results. Edits are written into the dataset's
// fields; the dataset's change signals keep the views up to date.

#include "platform/db/DataSet.h"
#include "platform/ui/GridColumn.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

namespace ui {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return dataSet_; }

    // The columns shown. Without any, every field of the dataset gets a column
    // titled with its display label.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    bool hasOwnColumns() const { return ownColumns_; }
    // Changes one column in place (title, flags, footer); widths and
    // visibility belong to the view.
    void updateColumn(int column, const GridColumn& description);
    // Index of the column's field in the dataset, -1 when there is none.
    int fieldIndex(int column) const;
    int columnOfField(const QString& fieldName) const;

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    bool isColumnEditable(int column) const;

    // A value committed from an editor equal to the one held is not written
    // again, unless this says the row still wants it (row, field of the data
    // set): a code typed again whose line holds no record of it is looked up
    // again by the field's change handler.
    void setWriteAgainWhen(std::function<bool(int row, int field)> wanted) { writeAgainWhen_ = std::move(wanted); }

    // Sort marks shown after the titles: (column, descending), in marking order.
    void setSortMarks(std::vector<std::pair<int, bool>> marks);
    void setRowNumbers(bool shown);
    bool rowNumbers() const { return rowNumbers_; }

    // Sum of the column over the visible rows, cached until the data change.
    // A dataset that reads on demand sums its unread rows on the server.
    double columnSum(int column) const;

    // A dataset that reads on demand has every row of its result here (it
    // counts them); it reads the rows a view asks for as they are shown.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The text a cell shows, as data() gives it for the display role,
    // without the model index and the variant around it.
    QString displayText(int row, int column) const;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void sumsChanged();
    // The rows were told anew without a reset (see dataSetReset).
    void rowsRefreshed();

private:
    void resolveFields();
    void fieldChanged(int row, int field);
    void dataSetReset();
    void refreshRows();
    // Notes the rows the views were told of, where every row is held.
    void countRowsTold();
    void invalidateSums();
    void sumsBeforeCount();
    bool isBooleanColumn(int column) const;
    QVariant cellData(const QModelIndex& index, int field, int role) const;
    // The field shows a mask instead of its value (a cost hidden from the operator).
    bool isMasked(int field) const;
    void readFailed(const db::Error& e) const;

    QPointer<db::DataSet> dataSet_;
    std::vector<GridColumn> columns_;
    std::vector<int> fieldIndexes_;
    bool ownColumns_ = false;
    bool readOnly_ = false;
    bool resetting_ = false;
    bool refreshing_ = false;          // a reset told as rows and cells changed
    int rowsTold_ = -1;                // the rows the views know of; -1 not every row held
    int shownRows_ = -1;               // the count told while rows refreshed are announced; -1 none
    bool rowNumbers_ = true;
    std::vector<std::pair<int, bool>> sortMarks_;
    std::function<bool(int row, int field)> writeAgainWhen_;
    mutable std::vector<double> sums_;
    mutable bool sumsValid_ = false;
    mutable bool readFailed_ = false;   // a failed read was shown since the last reset
};

} // namespace ui
