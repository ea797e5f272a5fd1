#include "platform/ui/DataGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridItemDelegate.h"
#include "platform/ui/Skin.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <QWheelEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QStyleOptionHeader>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace ui {

// The footer row below the cells: "合计" under its column and the sums of the
// summed columns, aligned with the columns as they scroll.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        grid_->paintFooter(painter);
    }

private:
    DataGrid* grid_;
};

// The row header of the frozen columns' view: the rows stand where the
// grid's own row header lays them out, so this one holds none (a header holds
// a section per row, megabytes over a list of a million lines).
class RowlessHeader : public QHeaderView {
public:
    explicit RowlessHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) { hide(); }
    void setModel(QAbstractItemModel*) override {}
    void setSelectionModel(QItemSelectionModel*) override {}
};

// The frozen columns, in a view of their own over the grid's model and
// selection, laid over the grid's left edge beside its row numbers. Its rows
// are the grid's: where they stand, which are shown and how far they have
// scrolled all come from the grid, so the view keeps no row layout of its own.
class FrozenColumnsView : public QTableView {
public:
    explicit FrozenColumnsView(DataGrid* grid) : QTableView(grid), grid_(grid)
    {
        setVerticalHeader(new RowlessHeader(this));
    }

    QModelIndex indexAt(const QPoint& point) const override
    {
        const int row = grid_->rowAt(point.y());
        const int column = columnAt(point.x());
        if (row < 0 || column < 0 || !model())
            return {};
        return model()->index(row, column, rootIndex());
    }

    QRect visualRect(const QModelIndex& index) const override
    {
        if (!index.isValid() || index.model() != model() || isIndexHidden(index))
            return {};
        const int grid = showGrid() ? 1 : 0;
        return QRect(columnViewportPosition(index.column()), grid_->rowViewportPosition(index.row()),
                     columnWidth(index.column()) - grid, grid_->rowHeight(index.row()) - grid);
    }

    void scrollTo(const QModelIndex& index, ScrollHint hint) override { grid_->scrollTo(index, hint); }

    // The rows moved under the view (scrolled, added, removed): open editors
    // follow their cells.
    void rowsMoved()
    {
        updateEditorGeometries();
        viewport()->update();
    }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        return grid_->moveCursor(action, modifiers);
    }

    bool isIndexHidden(const QModelIndex& index) const override
    {
        return isColumnHidden(index.column()) || grid_->isRowHidden(index.row());
    }

    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override
    {
        const QRect r = rect.normalized();
        QModelIndex from = indexAt(r.topLeft()), to = indexAt(r.bottomRight());
        if (!from.isValid())
            from = to;
        if (!to.isValid())
            to = from;
        if (!from.isValid()) {
            selectionModel()->select(QItemSelection(), command);
            return;
        }
        const int top = std::min(from.row(), to.row()), bottom = std::max(from.row(), to.row());
        QItemSelection selection;
        if (selectionBehavior() == SelectRows) {
            selection.select(model()->index(top, 0, rootIndex()), model()->index(bottom, model()->columnCount() - 1, rootIndex()));
        } else {
            const QHeaderView* titles = horizontalHeader();
            const int left = std::min(titles->visualIndex(from.column()), titles->visualIndex(to.column()));
            const int right = std::max(titles->visualIndex(from.column()), titles->visualIndex(to.column()));
            for (int v = left; v <= right; ++v) {
                const int column = titles->logicalIndex(v);
                if (!isColumnHidden(column))
                    selection.select(model()->index(top, column, rootIndex()), model()->index(bottom, column, rootIndex()));
            }
        }
        selectionModel()->select(selection, command);
    }

    QRegion visualRegionForSelection(const QItemSelection& selection) const override
    {
        QRegion region;
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid())
                continue;
            const int top = grid_->rowViewportPosition(range.top());
            const int bottom = grid_->rowViewportPosition(range.bottom()) + grid_->rowHeight(range.bottom());
            region += QRect(0, top, viewport()->width(), bottom - top);
        }
        return region;
    }

    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(grid_->viewport(), event); }

    // The cells of the grid's rows on the screen, drawn as a table view draws
    // its cells.
    void paintEvent(QPaintEvent* event) override
    {
        QAbstractItemModel* rows = model();
        QAbstractItemDelegate* anyDelegate = itemDelegate();
        if (!rows || !anyDelegate || rows->rowCount(rootIndex()) == 0)
            return;
        const int height = viewport()->height();
        const int first = grid_->rowAt(0);
        if (first < 0)
            return;
        int last = grid_->rowAt(height - 1);
        if (last < 0)
            last = rows->rowCount(rootIndex()) - 1;
        QStyleOptionViewItem base;
        initViewItemOption(&base);
        const int grid = showGrid() ? 1 : 0;
        const QColor gridColor =
            QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &base, this)));
        const QHeaderView* titles = horizontalHeader();
        const QModelIndex current = currentIndex();
        const bool focused = hasFocus() || viewport()->hasFocus();
        QPainter painter(viewport());
        painter.setClipRegion(event->region());
        for (int row = first; row <= last; ++row) {
            if (grid_->isRowHidden(row))
                continue;
            const int y = grid_->rowViewportPosition(row);
            const int h = grid_->rowHeight(row) - grid;
            for (int v = 0; v < titles->count(); ++v) {
                const int column = titles->logicalIndex(v);
                if (isColumnHidden(column))
                    continue;
                const QModelIndex index = rows->index(row, column, rootIndex());
                QStyleOptionViewItem option = base;
                option.rect = QRect(columnViewportPosition(column), y, columnWidth(column) - grid, h);
                if (alternatingRowColors() && (row & 1))
                    option.features |= QStyleOptionViewItem::Alternate;
                if (selectionModel() && selectionModel()->isSelected(index))
                    option.state |= QStyle::State_Selected;
                if (option.state & QStyle::State_Enabled) {
                    const bool enabled = rows->flags(index) & Qt::ItemIsEnabled;
                    if (!enabled)
                        option.state &= ~QStyle::State_Enabled;
                    option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
                }
                if (focused && index == current)
                    option.state |= QStyle::State_HasFocus;
                style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
                itemDelegateForIndex(index)->paint(&painter, option, index);
            }
            if (grid) {
                painter.setPen(gridColor);
                painter.drawLine(0, y + h, viewport()->width(), y + h);
            }
        }
        if (grid) {
            painter.setPen(gridColor);
            for (int v = 0; v < titles->count(); ++v) {
                const int column = titles->logicalIndex(v);
                if (isColumnHidden(column))
                    continue;
                const int x = columnViewportPosition(column) + columnWidth(column) - grid;
                painter.drawLine(x, 0, x, height);
            }
        }
    }

private:
    DataGrid* grid_;
};

namespace {

QAbstractButton* cornerButtonOf(QTableView* view)
{
    const auto buttons = view->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    return buttons.isEmpty() ? nullptr : buttons.first();
}

void showError(const QString& text)
{
    dialogs().message({QStringLiteral("错误"), text, MessageIcon::Error, MessageButtons::Ok, Answer::Ok});
}

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), model_(new DataSetModel(this)), delegate_(new GridItemDelegate(this))
{
    // While the dataset removes a row (a cancelled insert, a delete) the view
    // moves its current cell off it; that move must not reach the dataset,
    // which is in the middle of the removal. Connected before the view's own
    // handlers, so the flag stands when they run.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { removingRows_ = true; });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { removingRows_ = false; });
    setModel(model_);
    setItemDelegate(delegate_);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setWordWrap(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("序号")) + 12);
    rows->setDefaultAlignment(Qt::AlignCenter);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSectionsMovable(true);
    titles->setSortIndicatorShown(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignCenter);
    connect(titles, &QHeaderView::sectionClicked, this, &DataGrid::sectionClicked);
    connect(titles, &QHeaderView::sectionMoved, this, &DataGrid::sectionMoved);

    if (QAbstractButton* corner = cornerButtonOf(this))
        corner->installEventFilter(this);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &DataGrid::gridRowChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &DataGrid::trackMarks);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::afterModelReset);
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        markedRows_.clear();
        fitColumnsLater();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, &DataGrid::fitColumnsLater);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { markedRows_.clear(); });
    connect(model_, &DataSetModel::rowsRefreshed, this, [this] {
        markedRows_.clear();
        dropMarksOutOfForce();
    });
    // The footer's cells stand under the columns: it follows them when they
    // scroll, move or change width, and the sums when they change.
    connect(model_, &DataSetModel::sumsChanged, this, &DataGrid::updateFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::updateFooter);
    connect(titles, &QHeaderView::sectionResized, this, &DataGrid::updateFooter);
    connect(titles, &QHeaderView::sectionMoved, this, &DataGrid::updateFooter);
    connect(delegate_, &GridItemDelegate::editButtonClicked, this,
            [this](const QModelIndex& index) { emit editButtonClicked(index.column()); });
}

DataGrid::~DataGrid() = default;

void DataGrid::afterModelReset()
{
    markedRows_.clear();
    // A result opened again may have fewer columns than the sort marks name.
    const auto columnCount = static_cast<int>(model_->columns().size());
    if (std::erase_if(sortMarks_, [columnCount](const auto& mark) { return mark.first >= columnCount; }) > 0)
        model_->setSortMarks(sortMarks_);
    dropMarksOutOfForce();
    applyColumnLayout();
    if (db::DataSet* ds = dataSet(); ds && ds->isOpen())
        dataSetRowChanged(ds->recNo() - 1);
}

void DataGrid::setDataSet(db::DataSet* dataSet)
{
    if (db::DataSet* old = model_->dataSet())
        disconnect(old, nullptr, this, nullptr);
    sortMarks_.clear();
    model_->setSortMarks({});
    model_->setDataSet(dataSet);
    if (dataSet)
        connect(dataSet, &db::DataSet::currentRowChanged, this, &DataGrid::dataSetRowChanged);
}

db::DataSet* DataGrid::dataSet() const
{
    return model_->dataSet();
}

// ---- Columns ------------------------------------------------------------------

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    // Marks name columns of the old list: they go, and so does the order they
    // gave the rows. A sort the dataset got elsewhere is not the grid's.
    const bool wasSorted = !sortMarks_.empty();
    sortMarks_.clear();
    model_->setColumns(std::move(columns));
    if (wasSorted)
        applySort();
    applyColumnLayout();
}

void DataGrid::applyColumnLayout()
{
    if (!model_->hasOwnColumns())
        return updateFrozenView();
    const auto& columns = model_->columns();
    QHeaderView* titles = horizontalHeader();
    // The model's order is the designed order: undo moves made by the user.
    restoringOrder_ = true;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const int visual = titles->visualIndex(c);
        if (visual != c)
            titles->moveSection(visual, c);
        setColumnWidth(c, columns[c].width > 0 ? columns[c].width : defaultWidthOf(c));
        setColumnHidden(c, !columns[c].visible);
    }
    restoringOrder_ = false;
    fitColumnsToContent();
    updateFrozenView();
}

void DataGrid::fitColumnsLater()
{
    if (fitPending_)
        return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (fitPending_)
            fitColumnsToContent();
    });
}

// A column opens as wide as its caption and the cells it shows first (its
// footer too), up to a limit; it never narrows, so a width given or dragged
// wider stays.
void DataGrid::fitColumnsToContent()
{
    fitPending_ = false;
    constexpr int FirstRows = 100;
    constexpr int Widest = 360;
    const QFont cells = font();
    const QFont titles = horizontalHeader()->font();
    const int rows = std::min(model_->rowCount(), FirstRows);
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        int needed = widthOf(titleWidths_, titles, model_->headerData(c, Qt::Horizontal).toString()) + 14;
        for (int r = 0; r < rows; ++r)
            needed = std::max(needed, widthOf(cellWidths_, cells, model_->displayText(r, c)) + 10);
        if (footerVisible_)
            needed = std::max(needed, widthOf(cellWidths_, cells, footerText(c)) + 10);
        needed = std::min(needed, Widest);
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

namespace {

// Characters whose text is as wide as their advances added up: no
// combining marks, no joining or reordering script.
bool ofPlainScript(char16_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF) || (c >= 0x3000 && c <= 0x303F)
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF5E);
}

} // namespace

// A text of plain script (codes, numbers, dates, Chinese names) is measured
// by its characters' advances, each found once: shaping every cell of the
// first rows cost most of a list's first screen. Any other text is shaped.
int DataGrid::widthOf(TextWidths& known, const QFont& font, const QString& text)
{
    if (text.isEmpty())
        return 0;
    constexpr qsizetype MostKept = 4096;
    if (known.font != font || known.widths.size() >= MostKept) {
        known.font = font;
        known.widths.clear();
        known.advances.clear();
    }
    const auto found = known.widths.constFind(text);
    if (found != known.widths.constEnd())
        return *found;
    qreal sum = 0;
    bool plain = true;
    for (const QChar c : text) {
        if (!ofPlainScript(c.unicode())) {
            plain = false;
            break;
        }
        auto advance = known.advances.constFind(c.unicode());
        if (advance == known.advances.constEnd())
            advance = known.advances.insert(c.unicode(), QFontMetricsF(font).horizontalAdvance(c));
        sum += *advance;
    }
    const int width = plain ? int(std::ceil(sum)) : QFontMetrics(font).horizontalAdvance(text);
    known.widths.insert(text, width);
    return width;
}

int DataGrid::defaultWidthOf(int column) const
{
    // A date with its time of day is shown whole.
    const int f = model_->fieldIndex(column);
    if (f >= 0 && dataSet()->columnInfo(f).type == db::FieldType::DateTime)
        return std::max(DefaultColumnWidth, fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 14);
    return DefaultColumnWidth;
}

void DataGrid::sectionMoved(int, int oldVisual, int newVisual)
{
    // Columns move freely behind the frozen ones; a move into or out of the
    // frozen area is undone.
    if (restoringOrder_ || (oldVisual >= frozen_ && newVisual >= frozen_))
        return;
    restoringOrder_ = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);
    restoringOrder_ = false;
}

std::vector<GridColumn> DataGrid::columnsInViewOrder() const
{
    std::vector<GridColumn> result;
    const auto& columns = model_->columns();
    const QHeaderView* titles = horizontalHeader();
    for (int v = 0; v < titles->count(); ++v) {
        const int logical = titles->logicalIndex(v);
        if (logical < 0 || logical >= static_cast<int>(columns.size()))
            continue;
        GridColumn c = columns[logical];
        c.visible = !isColumnHidden(logical);
        if (c.visible)
            c.width = columnWidth(logical);
        result.push_back(c);
    }
    return result;
}

int DataGrid::columnOfField(const QString& fieldName) const
{
    return model_->columnOfField(fieldName);
}

int DataGrid::columnAtPosition(int position) const
{
    return horizontalHeader()->logicalIndex(position);
}

void DataGrid::setColumnTag(int column, int tag)
{
    if (column < 0 || column >= model_->columnCount())
        return;
    GridColumn c = model_->columns()[column];
    c.tag = tag;
    model_->updateColumn(column, c);
}

void DataGrid::setTitleColor(const QColor& color)
{
    // Set on the grid, the sheet reaches the frozen view's headers and corner too.
    setStyleSheet(gridTitleStyleSheet(color));
}

void DataGrid::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    model_->setReadOnly(readOnly);
    setEditTriggers(readOnly ? NoEditTriggers : (DoubleClicked | EditKeyPressed | AnyKeyPressed));
    if (frozenView_)
        frozenView_->setEditTriggers(editTriggers());
}

// ---- Frozen columns -------------------------------------------------------------

void DataGrid::setFrozenColumns(int count)
{
    frozen_ = std::max(0, count);
    updateFrozenView();
}

QTableView* DataGrid::frozenView() const
{
    return frozen_ > 0 ? frozenView_ : nullptr;
}

void DataGrid::updateFrozenView()
{
    if (frozen_ <= 0) {
        if (frozenView_)
            frozenView_->hide();
        return;
    }
    if (!frozenView_) {
        auto* frozen = new FrozenColumnsView(this);
        frozenView_ = frozen;
        frozenView_->setObjectName(QStringLiteral("frozenColumns"));
        frozenView_->setModel(model_);
        frozenView_->setSelectionModel(selectionModel());
        auto* frozenDelegate = new GridItemDelegate(frozenView_);
        frozenView_->setItemDelegate(frozenDelegate);
        connect(frozenDelegate, &GridItemDelegate::editButtonClicked, this,
                [this](const QModelIndex& index) { emit editButtonClicked(index.column()); });
        frozenView_->setFocusPolicy(Qt::NoFocus);
        // The frozen cells are the grid's cells: what a click, a double click
        // or a right click does on them is what it does on the others, and a
        // click gives the grid the keys.
        connect(frozenView_, &QAbstractItemView::pressed, this, &QAbstractItemView::pressed);
        connect(frozenView_, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
        connect(frozenView_, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
        connect(frozenView_, &QAbstractItemView::activated, this, &QAbstractItemView::activated);
        frozenView_->viewport()->installEventFilter(this);
        frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozenView_->setWordWrap(false);
        frozenView_->setFrameShape(QFrame::NoFrame);
        QHeaderView* titles = frozenView_->horizontalHeader();
        titles->setSectionsClickable(true);
        titles->setSectionsMovable(false);
        titles->setHighlightSections(false);
        titles->setDefaultAlignment(Qt::AlignCenter);
        connect(titles, &QHeaderView::sectionClicked, this, &DataGrid::sectionClicked);
        // Widths a user drags follow from one view to the other. Hiding a
        // section resizes it to 0 first: that is no width to copy, or the
        // columns hidden in one view would collapse in the other.
        connect(titles, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (size > 0 && !frozenView_->isColumnHidden(logical) && columnWidth(logical) != size)
                setColumnWidth(logical, size);
        });
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            if (frozenView_ && size > 0 && frozenView_->columnWidth(logical) != size)
                frozenView_->setColumnWidth(logical, size);
            layoutOverlays();
        });
        connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { updateFrozenView(); });
        // The frozen cells follow the grid's rows wherever they move.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen, &FrozenColumnsView::rowsMoved);
        connect(verticalHeader(), &QHeaderView::sectionCountChanged, frozen, &FrozenColumnsView::rowsMoved);
        connect(verticalHeader(), &QHeaderView::sectionResized, frozen, &FrozenColumnsView::rowsMoved);
        connect(model_, &QAbstractItemModel::layoutChanged, frozen, &FrozenColumnsView::rowsMoved);
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateFrozenView(); });
        // The frozen view resets the shared selection on a model reset: the
        // current record is restored after it.
        disconnect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::afterModelReset);
        connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::afterModelReset);
    }
    frozenView_->setEditTriggers(editTriggers());
    frozenView_->setSelectionBehavior(selectionBehavior());
    frozenView_->setSelectionMode(selectionMode());
    const QHeaderView* titles = horizontalHeader();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const bool isFrozen = titles->visualIndex(c) < frozen_;
        frozenView_->setColumnHidden(c, !isFrozen || isColumnHidden(c));
        frozenView_->setColumnWidth(c, columnWidth(c));
    }
    frozenView_->show();
    frozenView_->raise();
    layoutOverlays();
}

int DataGrid::frozenWidth() const
{
    if (frozen_ <= 0)
        return 0;
    int width = 0;
    const QHeaderView* titles = horizontalHeader();
    for (int v = 0; v < std::min(frozen_, titles->count()); ++v) {
        const int logical = titles->logicalIndex(v);
        if (!isColumnHidden(logical))
            width += columnWidth(logical);
    }
    return width;
}

int DataGrid::footerHeight() const
{
    return footerVisible_ ? verticalHeader()->defaultSectionSize() + 2 : 0;
}

// The table lays out its headers and scroll bars around a viewport whose
// margins it sets itself, with no room below; the footer's room is put back
// each time. Put back while the table is laying out (the viewport it resized
// calls in here), the table's layout takes it. Put back afterwards, the
// table's next layout of the viewport resized by it took the room away again
// and the rows ran over the footer: the table then lays out once more, now
// resizing the viewport itself.
void DataGrid::updateGeometries()
{
    if (inGeometryUpdate_)
        return;   // the viewport resized by the footer's room below
    QTableView::updateGeometries();
    if (!keepFooterRoom()) {
        QTableView::updateGeometries();
        keepFooterRoom();
    }
    layoutOverlays();
}

bool DataGrid::keepFooterRoom()
{
    const QMargins m = viewportMargins();
    if (m.bottom() == footerHeight())
        return true;
    // Down again whatever the layout runs into.
    const QScopedValueRollback<bool> laying(inGeometryUpdate_, true);
    setViewportMargins(m.left(), m.top(), m.right(), footerHeight());
    return false;
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    layoutOverlays();
}

void DataGrid::layoutOverlays()
{
    const int frame = frameWidth();
    const int left = !verticalHeader()->isHidden() ? verticalHeader()->width() : 0;
    if (frozenView_ && frozen_ > 0) {
        const int top = horizontalHeader()->height();
        frozenView_->setGeometry(frame + left, frame, frozenWidth(), top + viewport()->height());
        frozenView_->horizontalHeader()->setFixedHeight(top);
    }
    if (footer_) {
        footer_->setVisible(footerVisible_);
        footer_->setGeometry(frame, viewport()->geometry().bottom() + 1, left + viewport()->width(), footerHeight());
        // Over whatever the scroll area laid out meanwhile, painted afresh.
        footer_->raise();
        updateFooter();
    }
}

void DataGrid::updateFooter()
{
    if (footer_ && footerVisible_)
        footer_->update();
}

void DataGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    layoutOverlays();
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    if (frozen_ > 0 && cursorAction == MoveLeft && current.isValid()
        && horizontalHeader()->visualIndex(current.column()) >= frozen_) {
        const int x = visualRect(current).topLeft().x();
        if (x < frozenWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - frozenWidth());
    }
    return current;
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (frozen_ > 0 && index.isValid() && horizontalHeader()->visualIndex(index.column()) < frozen_) {
        // Only the rows scroll for a frozen cell.
        const QModelIndex inView = model_->index(index.row(), horizontalHeader()->logicalIndexAt(frozenWidth() + 1));
        const int across = horizontalScrollBar()->value();
        if (inView.isValid())
            QTableView::scrollTo(inView, hint);
        horizontalScrollBar()->setValue(across);
        return;
    }
    QTableView::scrollTo(index, hint);
}

// ---- Sorting ---------------------------------------------------------------------------

void DataGrid::sectionClicked(int column)
{
    emit titleClicked(column);
    if (!sortOnTitleClick_ || column < 0 || column >= model_->columnCount())
        return;
    if (!model_->columns()[column].titleButton || model_->fieldIndex(column) < 0)
        return;
    // A masked column is no sort key: the order would tell what the mask hides.
    if (db::isMaskFormat(dataSet()->field(model_->fieldIndex(column)).displayFormat()))
        return;
    markColumn(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
}

void DataGrid::markColumn(int column, bool addToMarks)
{
    auto it = std::find_if(sortMarks_.begin(), sortMarks_.end(), [column](const auto& m) { return m.first == column; });
    if (addToMarks) {
        if (it != sortMarks_.end())
            it->second = !it->second;
        else
            sortMarks_.emplace_back(column, false);
    } else if (sortMarks_.size() == 1 && it != sortMarks_.end()) {
        it->second = !it->second;
    } else {
        sortMarks_ = {{column, false}};
    }
    applySort();
}

void DataGrid::clearSortMarks()
{
    sortMarks_.clear();
    applySort();
}

QString DataGrid::sortString() const
{
    QStringList parts;
    for (const auto& [column, descending] : sortMarks_)
        parts << model_->columns()[column].fieldName + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return parts.join(QLatin1Char(','));
}

namespace {

// A sort string with every key's direction spelled out, for comparing.
QString normalSort(const QString& sort)
{
    QStringList keys;
    for (const QString& part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words.size() == 1)
            words << QStringLiteral("ASC");
        keys << words.join(QLatin1Char(' '));
    }
    return keys.join(QLatin1Char(','));
}

} // namespace

void DataGrid::dropMarksOutOfForce()
{
    // The marks say how the rows are ordered: once the data set is ordered
    // otherwise (its window put the lines back in their order), they go.
    if (applyingSort_ || sortMarks_.empty())
        return;
    const db::DataSet* ds = dataSet();
    if (ds && normalSort(ds->sort()) == normalSort(sortString()))
        return;
    sortMarks_.clear();
    model_->setSortMarks({});
}

void DataGrid::applySort()
{
    model_->setSortMarks(sortMarks_);
    db::DataSet* ds = dataSet();
    if (!ds || !ds->isOpen())
        return;
    const QScopedValueRollback applying(applyingSort_, true);
    try {
        ds->setSort(sortString());
    } catch (const db::Error& e) {
        showError(e.message());
    }
}

// ---- Footer and indicator ------------------------------------------------------------------

void DataGrid::setFooterVisible(bool visible)
{
    footerVisible_ = visible;
    if (visible && !footer_) {
        footer_ = new GridFooter(this);
        footer_->setObjectName(QStringLiteral("gridFooter"));
    }
    updateGeometries();
    layoutOverlays();
}

QString DataGrid::footerText(int column) const
{
    if (column < 0 || column >= model_->columnCount())
        return {};
    const GridColumn& c = model_->columns()[column];
    if (c.footerCaption)
        return footerCaption();
    if (!c.footerFixed.isNull())
        return c.footerFixed;
    const int f = model_->fieldIndex(column);
    if (!c.footerSum || f < 0)
        return {};
    // As the column's cells show numbers: its display format (a mask hides
    // the sum as well), else the general form.
    return db::formatWithDisplayFormat(model_->columnSum(column), dataSet()->field(f).displayFormat());
}

void DataGrid::paintFooter(QPainter& painter)
{
    const QRect all = footer_->rect();
    painter.fillRect(all, palette().button());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(all.topLeft(), all.topRight());
    const int left = !verticalHeader()->isHidden() ? verticalHeader()->width() : 0;
    const QHeaderView* titles = horizontalHeader();
    auto cellRect = [&](int logical, bool frozenPosition) {
        const int x = frozenPosition ? frozenView_->horizontalHeader()->sectionViewportPosition(logical)
                                     : titles->sectionViewportPosition(logical);
        return QRect(left + x, 1, columnWidth(logical), all.height() - 1);
    };
    auto drawCell = [&](const QRect& r, int column) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(r.topRight(), r.bottomRight());
        if (column < 0)
            return;
        const Qt::Alignment alignment = model_->columns()[column].footerCaption ? Qt::AlignHCenter : Qt::AlignRight;
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(r.adjusted(3, 0, -3, 0), int(alignment | Qt::AlignVCenter), footerText(column));
    };
    painter.save();
    painter.setClipRect(QRect(left + frozenWidth(), 0, all.width(), all.height()));
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (isColumnHidden(c) || titles->visualIndex(c) < frozen_)
            continue;
        drawCell(cellRect(c, false), c);
    }
    painter.restore();
    if (frozen_ > 0 && frozenView_) {
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (isColumnHidden(c) || titles->visualIndex(c) >= frozen_)
                continue;
            const QRect r = cellRect(c, true);
            painter.fillRect(r, palette().button());
            drawCell(r, c);
        }
    }
    if (left > 0)
        drawCell(QRect(0, 1, left, all.height() - 1), -1);
}

void DataGrid::setRowNumbersVisible(bool visible)
{
    model_->setRowNumbers(visible);
    if (QAbstractButton* corner = cornerButtonOf(this))
        corner->update();
}

bool DataGrid::rowNumbersVisible() const
{
    return model_->rowNumbers();
}

void DataGrid::paintCorner(QWidget* corner)
{
    QPainter painter(corner);
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.textAlignment = Qt::AlignCenter;
    option.text = rowNumbersVisible() ? QStringLiteral("序号") : QString();
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (frozenView_ && watched == frozenView_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (focusPolicy() & Qt::ClickFocus)
                setFocus(Qt::MouseFocusReason);
            break;
        case QEvent::ContextMenu: {
            // Asked of the grid's own cells, so the grid's menu policy and
            // whoever listens to it answer, at the same place on the screen.
            auto* asked = static_cast<QContextMenuEvent*>(event);
            QContextMenuEvent mapped(asked->reason(), viewport()->mapFrom(this, frozenView_->viewport()->mapTo(this, asked->pos())),
                                     asked->globalPos(), asked->modifiers());
            QCoreApplication::sendEvent(viewport(), &mapped);
            event->setAccepted(mapped.isAccepted());
            return true;
        }
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton*>(watched)) {
        paintCorner(static_cast<QWidget*>(watched));
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

// ---- Selection and the current record --------------------------------------------------------

void DataGrid::setRowSelect(bool wholeRows)
{
    setSelectionBehavior(wholeRows ? SelectRows : SelectItems);
    if (frozenView_)
        frozenView_->setSelectionBehavior(selectionBehavior());
}

void DataGrid::setMultiSelect(bool on)
{
    multiSelect_ = on;
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
    if (frozenView_)
        frozenView_->setSelectionMode(selectionMode());
    clearMarks();
}

void DataGrid::clearMarks()
{
    markedRows_.clear();
    if (multiSelect_)
        selectionModel()->clearSelection();
}

void DataGrid::trackMarks(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!multiSelect_)
        return;
    if (!deselected.isEmpty()) {
        std::erase_if(markedRows_, [this](int row) { return !selectionModel()->isRowSelected(row, {}); });
    }
    std::unordered_set<int> known(markedRows_.begin(), markedRows_.end());
    std::vector<int> added;
    for (const QItemSelectionRange& range : selected) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!known.count(row) && selectionModel()->isRowSelected(row, {})) {
                known.insert(row);
                added.push_back(row);
            }
    }
    std::sort(added.begin(), added.end());
    markedRows_.insert(markedRows_.end(), added.begin(), added.end());
}

int DataGrid::currentColumn() const
{
    return currentIndex().column();
}

void DataGrid::setCurrentColumn(int column)
{
    const int row = std::max(0, currentIndex().row());
    const QModelIndex target = model_->index(row, column);
    if (target.isValid())
        setCurrentIndex(target);
}

void DataGrid::gridRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (syncingRow_ || removingRows_ || !current.isValid() || current.row() == previous.row())
        return;
    db::DataSet* ds = dataSet();
    if (!ds || !ds->isOpen() || ds->recNo() == current.row() + 1)
        return;
    syncingRow_ = true;
    try {
        ds->setRecNo(current.row() + 1);
    } catch (const db::Error& e) {
        syncingRow_ = false;
        showError(e.message());
        dataSetRowChanged(ds->recNo() - 1);
        return;
    }
    syncingRow_ = false;
}

void DataGrid::dataSetRowChanged(int row)
{
    if (syncingRow_ || row < 0 || row >= model_->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    syncingRow_ = true;
    int column = std::max(0, currentIndex().column());
    if (isColumnHidden(column))
        column = horizontalHeader()->logicalIndexAt(0);
    const QModelIndex target = model_->index(row, std::max(0, column));
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    if (!multiSelect_)
        flags = QItemSelectionModel::ClearAndSelect
                | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
    syncingRow_ = false;
}

void DataGrid::moveToNextCell()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const QHeaderView* titles = horizontalHeader();
    for (int v = titles->visualIndex(current.column()) + 1; v < titles->count(); ++v) {
        const int logical = titles->logicalIndex(v);
        if (!isColumnHidden(logical)) {
            setCurrentIndex(model_->index(current.row(), logical));
            return;
        }
    }
    if (current.row() + 1 >= model_->rowCount()) {
        appendRow();
        return;
    }
    const int first = firstVisibleColumn();
    if (first >= 0)
        setCurrentIndex(model_->index(current.row() + 1, first));
}

int DataGrid::firstVisibleColumn() const
{
    const QHeaderView* titles = horizontalHeader();
    for (int v = 0; v < titles->count(); ++v) {
        const int logical = titles->logicalIndex(v);
        if (!isColumnHidden(logical))
            return logical;
    }
    return -1;
}

bool DataGrid::canAppendRow() const
{
    db::DataSet* ds = dataSet();
    if (!appendsRows_ || readOnly_ || !ds || !ds->isOpen() || ds->hasMoreRows())
        return false;
    if (ds->state() != db::DataSetState::Insert)
        return true;
    // The row being added must hold something before another follows it.
    for (int i = 0; i < ds->fieldCount(); ++i)
        if (!ds->field(i).isNull())
            return true;
    return false;
}

std::vector<std::pair<QAbstractItemView*, GridItemDelegate*>> DataGrid::cellViews() const
{
    std::vector<std::pair<QAbstractItemView*, GridItemDelegate*>> views{{const_cast<DataGrid*>(this), delegate_}};
    if (frozenView_)
        if (auto* frozen = frozenView_->findChild<GridItemDelegate*>(QString(), Qt::FindDirectChildrenOnly))
            views.emplace_back(frozenView_, frozen);
    return views;
}

namespace {

// The editor its delegate made, while it is open in that view.
QWidget* editorOpenIn(QAbstractItemView* view, GridItemDelegate* delegate)
{
    QWidget* editor = delegate->openEditor();
    return editor && editor->isVisibleTo(view) && editor->parentWidget() == view->viewport() ? editor : nullptr;
}

} // namespace

bool DataGrid::hasOpenEditor() const
{
    for (const auto& [view, delegate] : cellViews())
        if (editorOpenIn(view, delegate))
            return true;
    return false;
}

void DataGrid::commitOpenEditor()
{
    // Through the views' own slots, as a click elsewhere commits and closes it.
    for (const auto& [view, delegate] : cellViews()) {
        const QPointer<QWidget> editor = editorOpenIn(view, delegate);
        if (!editor)
            continue;
        QMetaObject::invokeMethod(view, "commitData", Q_ARG(QWidget*, editor));
        // The commit's handling may have closed it (a picker filled the line).
        if (editor && editorOpenIn(view, delegate) == editor)
            QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void DataGrid::discardOpenEditor()
{
    for (const auto& [view, delegate] : cellViews())
        if (QWidget* editor = editorOpenIn(view, delegate)) {
            delegate->noteDiscarded(editor);
            QMetaObject::invokeMethod(view, "closeEditor", Q_ARG(QWidget*, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        }
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A double click's own handling (a picker that filled the line) may
    // have moved the cursor on: the editing goes on where the cursor is.
    if (trigger == DoubleClicked && index.isValid() && currentIndex().isValid() && currentIndex() != index)
        return QTableView::edit(currentIndex(), trigger, event);
    return QTableView::edit(index, trigger, event);
}

bool DataGrid::appendRow(int column)
{
    if (!canAppendRow())
        return false;
    commitOpenEditor();
    if (column < 0 || isColumnHidden(column))
        column = firstVisibleColumn();
    try {
        dataSet()->append();
    } catch (const db::Error& e) {
        showError(e.message());
        return false;
    }
    const QModelIndex target = model_->index(model_->rowCount() - 1, std::max(0, column));
    if (target.isValid())
        setCurrentIndex(target);
    return true;
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (model_->rowCount() == 0 && event->button() == Qt::LeftButton && appendRow(columnAt(event->position().toPoint().x()))) {
        emit doubleClicked(currentIndex());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        if (!currentIndex().isValid() && model_->rowCount() == 0)
            appendRow();
        else
            moveToNextCell();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier
        && (model_->rowCount() == 0 || (currentIndex().isValid() && currentIndex().row() + 1 >= model_->rowCount()))
        && canAppendRow()) {
        appendRow(currentIndex().isValid() ? currentIndex().column() : -1);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::commitData(QWidget* editor)
{
    stayOnCell_ = false;
    QTableView::commitData(editor);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in a cell editor commits it and moves on, as Tab would; a value
    // not taken keeps the clerk on its cell. An editor its commit closed
    // already (a picker filled the line and the cursor went on to the next
    // one) moves nothing more.
    const bool stay = std::exchange(stayOnCell_, false);
    if (editor != delegate_->openEditor() && delegate_->wasDiscarded(editor))
        return;
    if (hint == QAbstractItemDelegate::SubmitModelCache || (stay && hint != QAbstractItemDelegate::RevertModelCache)) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (!stay)
            moveToNextCell();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

} // namespace ui
