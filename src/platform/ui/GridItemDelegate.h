#pragma once
// Cell editors of the data grid: a pick list, a text editor with a "…"
// button, a date editor for dates, a number editor for numbers, a plain text
// editor otherwise.

#include <QPointer>
#include <QStyledItemDelegate>

namespace ui {

class DataSetModel;

class GridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridItemDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // The cell editor open in its view, null when none is.
    QWidget* openEditor() const { return openEditor_; }
    // The view is closing the editor without writing it.
    void noteDiscarded(QWidget* editor) { discarded_ = editor; }
    // The editor was closed unwritten (a commit of it under way, if any, is
    // over).
    bool wasDiscarded(const QWidget* editor) const { return editor && editor == discarded_; }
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

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    mutable QPointer<QWidget> openEditor_;
    QPointer<QWidget> discarded_;
};

} // namespace ui
