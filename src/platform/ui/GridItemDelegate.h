#pragma once
// Cell editors of the data grid: a pick list, a text editor with a "…"
// button, a date editor for dates, a number editor for numbers, a plain text
// editor otherwise.

#include <QStyledItemDelegate>

namespace ui {

class DataSetModel;

class GridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridItemDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A check box cell (a Boolean field) shows its box in the middle of the
    // cell and toggles on a click on it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    // The "…" button of the cell's editor was clicked (after its text was
    // written into the cell).
    void editButtonClicked(const QModelIndex& index);
};

} // namespace ui
