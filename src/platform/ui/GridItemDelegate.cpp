#include "platform/ui/GridItemDelegate.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>

namespace ui {

namespace {

const DataSetModel* modelOf(const QModelIndex& index)
{
    return qobject_cast<const DataSetModel*>(index.model());
}

db::FieldType fieldTypeOf(const QModelIndex& index)
{
    const DataSetModel* m = modelOf(index);
    if (!m || !m->dataSet())
        return db::FieldType::Unknown;
    const int f = m->fieldIndex(index.column());
    return f < 0 ? db::FieldType::Unknown : m->dataSet()->columnInfo(f).type;
}

} // namespace

GridItemDelegate::GridItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const DataSetModel* m = modelOf(index);
    if (!m)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const GridColumn& column = m->columns().at(index.column());
    if (!column.pickList.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(column.pickList);
        return combo;
    }
    const db::FieldType type = fieldTypeOf(index);
    QLineEdit* edit = nullptr;
    if (type == db::FieldType::DateTime && !column.ellipsisButton)
        return new DateEdit(parent);
    if (type == db::FieldType::Integer || type == db::FieldType::Float)
        edit = new NumberEdit(parent, type == db::FieldType::Integer);
    else
        edit = new QLineEdit(parent);
    if (column.ellipsisButton) {
        QAction* button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        button->setText(QStringLiteral("…"));
        button->setObjectName(QStringLiteral("ellipsisButton"));
        QPointer<QLineEdit> guard(edit);
        const QPersistentModelIndex cell(index);
        auto* self = const_cast<GridItemDelegate*>(this);
        connect(button, &QAction::triggered, self, [self, guard, cell] {
            if (!guard)
                return;
            emit self->commitData(guard);
            emit self->closeEditor(guard, QAbstractItemDelegate::NoHint);
            if (cell.isValid())
                emit self->editButtonClicked(cell);
        });
    }
    return edit;
}

void GridItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setEditText(index.data(Qt::DisplayRole).toString());
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        const QDate d = index.data(Qt::EditRole).toDate();
        date->setDate(d.isValid() ? d : QDate::currentDate());
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        if (qobject_cast<NumberEdit*>(editor) && v.isValid() && !v.isNull())
            edit->setText(QString::number(v.toDouble(), 'g', 15));
        else
            edit->setText(v.toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        model->setData(index, date->date(), Qt::EditRole);
        return;
    }
    if (auto* number = qobject_cast<NumberEdit*>(editor)) {
        model->setData(index, number->isEmpty() ? QVariant() : QVariant(number->text().trimmed()), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace ui
