#pragma once
// The data grid: a table view over a db::DataSet (through DataSetModel).
// Columns come from descriptions (usually the column metadata rows) and can
// be dragged to other places, leading columns can be frozen (and stay put),
// title clicks mark columns for sorting (Ctrl adds a column to the marks, in
// marking order) and sort the dataset, a footer row shows column sums and
// "合计" under the column that carries it, the indicator column shows row
// numbers under the title "序号", rows can be selected whole and marked
// several at a time, cells are edited into the dataset's fields, and Enter
// moves to the next cell. Columns open wide enough for their caption and
// first cells. The grid's current row is the dataset's current record. A line grid appends rows as the user moves past its last one.

#include "platform/ui/GridColumn.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <utility>
#include <vector>

namespace db { class DataSet; }

namespace ui {

class DataSetModel;
class FrozenColumnsView;
class GridItemDelegate;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;
    using QTableView::edit;

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const;
    DataSetModel* dataModel() const { return model_; }

    // ---- Columns -------------------------------------------------------------
    // Replaces the columns; an empty list shows one column per field.
    void setColumns(std::vector<GridColumn> columns);
    // The columns in their current screen order, with their current widths and
    // visibility.
    std::vector<GridColumn> columnsInViewOrder() const;
    int columnOfField(const QString& fieldName) const;
    // The column shown at this screen position.
    int columnAtPosition(int position) const;
    void setColumnTag(int column, int tag);
    void setFrozenColumns(int count);
    int frozenColumns() const { return frozen_; }
    // The view column under the frozen area (for tests and painting): the
    // widget showing the frozen columns, null when none are frozen.
    QTableView* frozenView() const;

    // Colours the titles, the row numbers and the corner, over the frozen
    // columns as over the others.
    void setTitleColor(const QColor& color);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // ---- Sorting by title clicks ------------------------------------------------
    // The marks show while the data set is sorted by them: a sort it is
    // given elsewhere (or none) takes them away.
    void setSortOnTitleClick(bool on) { sortOnTitleClick_ = on; }
    // Marks a column as a title click does (adding: as with Ctrl held).
    void markColumn(int column, bool addToMarks);
    void clearSortMarks();
    const std::vector<std::pair<int, bool>>& sortMarks() const { return sortMarks_; }
    // "A ASC,B DESC", in marking order; empty without marks.
    QString sortString() const;

    // ---- Footer and indicator ------------------------------------------------------
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return footerVisible_; }
    QString footerCaption() const { return QStringLiteral("合计"); }
    // The footer text of a column: the caption under the column that carries
    // it, else its fixed text, else its sum written as the column's cells write numbers (display
    // format, else the general form), or empty.
    QString footerText(int column) const;
    void setRowNumbersVisible(bool visible);
    bool rowNumbersVisible() const;

    // ---- Selection -------------------------------------------------------------------
    void setRowSelect(bool wholeRows);
    void setMultiSelect(bool on);
    bool isMultiSelect() const { return multiSelect_; }
    // The marked rows (0-based view rows) in the order they were marked.
    const std::vector<int>& markedRows() const { return markedRows_; }
    void clearMarks();

    int currentColumn() const;
    void setCurrentColumn(int column);
    // Enter: the next visible column, then the first column of the next row
    // (of a new row past the last one in a line grid).
    void moveToNextCell();

    // ---- Line grids ----------------------------------------------------------------------
    // An editable line grid gets a new row from ↓ on its last row and from
    // Enter past its last cell; while it has no row at all, from ↓, Enter or a
    // double click, which then goes on as a double click on the new row's cell
    // under the mouse. A new row still blank gets no second one after it.
    void setAppendsRows(bool on) { appendsRows_ = on; }
    bool appendsRows() const { return appendsRows_; }
    // Appends a row and makes its cell in this column (the first visible
    // column when -1) current; false when the grid takes no new row here.
    bool appendRow(int column = -1);
    // Writes an open cell editor into its field and closes it, as a click
    // elsewhere does (a save from a tool button or a key, which takes no
    // focus from the editor); the cursor stays on its cell.
    void commitOpenEditor();
    // Closes an open cell editor without writing what it holds.
    void discardOpenEditor();
    bool hasOpenEditor() const;
    // The value being written from a cell editor was not taken (a picker it
    // brought up was left without a choice): the Enter or Tab that left
    // the editor leaves the clerk on that cell instead of moving on. Holds
    // for the commit under way only.
    void stayOnCell() { stayOnCell_ = true; }

signals:
    void titleClicked(int column);
    // The "…" button of a column's cell editor was clicked.
    void editButtonClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void commitData(QWidget* editor) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool stayOnCell_ = false;   // stayOnCell() during the commit under way
    friend class GridFooter;
    friend class FrozenColumnsView;
    void afterModelReset();
    void applyColumnLayout();
    void fitColumnsToContent();
    void fitColumnsLater();
    void applySort();
    // Drops the marks once the data set is no longer sorted by them.
    void dropMarksOutOfForce();
    void sectionClicked(int column);
    void sectionMoved(int logical, int oldVisual, int newVisual);
    void gridRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void dataSetRowChanged(int row);
    void trackMarks(const QItemSelection& selected, const QItemSelection& deselected);
    void updateFrozenView();
    void layoutOverlays();
    void updateFooter();
    int frozenWidth() const;
    // The width of a column described without one: the default width, or
    // what a date with its time of day needs.
    int defaultWidthOf(int column) const;
    void paintCorner(QWidget* corner);
    void paintFooter(QPainter& painter);
    int footerHeight() const;
    // Keeps the footer's room below the viewport; false when it had to be
    // made again.
    bool keepFooterRoom();
    int firstVisibleColumn() const;
    bool canAppendRow() const;
    // The views of the grid's cells with the delegates that make their
    // editors: the grid itself, and the frozen columns' view.
    std::vector<std::pair<QAbstractItemView*, GridItemDelegate*>> cellViews() const;

    DataSetModel* model_;
    GridItemDelegate* delegate_;
    QTableView* frozenView_ = nullptr;
    QWidget* footer_ = nullptr;
    int frozen_ = 0;
    bool readOnly_ = false;
    bool sortOnTitleClick_ = true;
    bool applyingSort_ = false;
    bool footerVisible_ = false;
    bool multiSelect_ = false;
    bool appendsRows_ = false;
    bool syncingRow_ = false;
    bool removingRows_ = false;
    bool inGeometryUpdate_ = false;
    bool restoringOrder_ = false;
    bool fitPending_ = false;
    // The widths of texts measured when fitting the columns, by the font
    // they were measured in (a grid fits the same codes and names again each
    // time its lines are read).
    struct TextWidths {
        QFont font;
        QHash<QString, int> widths;
        QHash<char16_t, qreal> advances;   // of single characters, for texts of plain script
    };
    TextWidths cellWidths_, titleWidths_;
    static int widthOf(TextWidths& known, const QFont& font, const QString& text);
    std::vector<std::pair<int, bool>> sortMarks_;
    std::vector<int> markedRows_;
};

} // namespace ui
