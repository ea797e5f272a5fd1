/*
 * Wraps the delegate a view already has in one that changes only how cells are painted. Painting
 * asks the tint function for a colour by row and column, while size hints, editor creation, editor
 * data and editor events go straight to the wrapped delegate.
 */
#include "payroll/attendance/CellTints.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace attendance {

namespace {

class TintDelegate : public QStyledItemDelegate {
public:
    TintDelegate(QTableView* view, QAbstractItemDelegate* inner, CellTint tint)
        : QStyledItemDelegate(view), inner_(inner), tint_(std::move(tint)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor tint = tint_(index.row(), index.column());
        // An invalid colour leaves the cell wholly to the inner delegate, selection highlight
        // included.
        if (!tint.isValid()) {
            inner_->paint(painter, option, index);
            return;
        }
        painter->fillRect(option.rect, tint);
        QStyleOptionViewItem tinted(option);
        // The selected state is dropped because the style would otherwise paint its highlight over
        // the tint just filled in.
        tinted.state &= ~QStyle::State_Selected;
        // Pure red has a lightness of 127, above the limit of 100, so it is named separately to
        // get white text; yellow has the same 127 and gets black.
        const QColor text = tint.lightness() < 100 || tint == QColor(Qt::red) ? QColor(Qt::white) : QColor(Qt::black);
        tinted.palette.setColor(QPalette::Text, text);
        tinted.palette.setColor(QPalette::WindowText, text);
        inner_->paint(painter, tinted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return inner_->sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return inner_->createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override { inner_->setEditorData(editor, index); }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        inner_->setModelData(editor, model, index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return inner_->editorEvent(event, model, option, index);
    }

private:
    QAbstractItemDelegate* inner_;
    CellTint tint_;
};

} // namespace

void TintCells(QTableView* view, CellTint tint)
{
    if (!view || dynamic_cast<TintDelegate*>(view->itemDelegate()))
        return;
    // The view becomes the parent of the new delegate and destroys it. The old delegate is not
    // owned here, so it must live as long as the view paints.
    view->setItemDelegate(new TintDelegate(view, view->itemDelegate(), std::move(tint)));
}

} // namespace attendance
