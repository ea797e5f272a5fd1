/*
 * Paints the grid's cells and creates, fills and reads back their editors. Painting and cell
 * events first ask whether the cell is a bare check box, which is drawn and toggled here without
 * an editor. For other cells the view drives the editing: createEditor picks an editor from the
 * column and field type, setEditorData fills it, setModelData writes it back and destroyEditor
 * ends it. The middle two recognise the editor by its class, so an editor type added to makeEditor
 * needs a matching branch in both. openEditor_ follows the editor from creation to destruction.
 */
#include "platform/ui/GridItemDelegate.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPainter>
#include <QTextLayout>
#include <optional>
#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>

namespace ui {

namespace {

// Null for an invalid index and for an index of another model class, a proxy included; callers
// test for it.
const DataSetModel* modelOf(const QModelIndex& index)
{
    return qobject_cast<const DataSetModel*>(index.model());
}

// Unknown stands for a missing model, a missing data set or a column without a field. It matches
// none of the type tests in makeEditor, so such a cell gets a plain line edit.
db::FieldType fieldTypeOf(const QModelIndex& index)
{
    const DataSetModel* m = modelOf(index);
    if (!m || !m->dataSet())
        return db::FieldType::Unknown;
    const int f = m->fieldIndex(index.column());
    return f < 0 ? db::FieldType::Unknown : m->dataSet()->columnInfo(f).type;
}

// Both conditions count: a cell with a check state and text as well is left to the ordinary item
// painting and event handling.
bool isCheckBoxCell(const QModelIndex& index)
{
    return index.data(Qt::CheckStateRole).isValid() && index.data(Qt::DisplayRole).toString().isEmpty();
}

// Only the indicator's size is taken from the style; its position is replaced by the middle of the
// cell. paint and editorEvent both use this rectangle, so the area that takes clicks is the box
// that is drawn.
QRect centredCheckRect(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.rect = option.rect;
    const QSize size = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget).size();
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

// A cell of one line of text that fits, without icon or check box, is drawn
// as the style draws it but with its text laid out once: the style lays the
// same text out again for each rectangle it works out, for eliding it and
// for drawing it, which is most of the time a screen of the grid takes. A
// cell whose text needs eliding, or anything else, is left to the style.
bool paintTextCell(QPainter* painter, const QStyleOptionViewItem& cell)
{
    constexpr auto decorated = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                               | QStyleOptionViewItem::WrapText;
    if ((cell.features & decorated) || (cell.state & QStyle::State_Editing))
        return false;
    // The layout below creates a single line, so text with a break in it goes to the style.
    for (const QChar c : cell.text)
        if (c == u'\n' || c == QChar::LineSeparator)
            return false;
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The text keeps this margin on both sides: with a metric of 2 it is 3, and a cell 90 pixels
    // wide leaves 84 for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cell.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(cell.text, cell.font);
    layout.setCacheEnabled(true);   // the glyphs shaped for the width are the ones drawn
    std::optional<QTextLine> line;
    if (!cell.text.isEmpty()) {
        QTextOption option;
        // No wrapping at the width, so naturalTextWidth measures the whole text. With word wrap
        // the line would be cut to fit, and the test below could miss text that is too wide.
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(cell.direction);
        option.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line->setLineWidth(textRect.width());
        layout.endLayout();
        if (line->naturalTextWidth() > textRect.width())
            return false;   // elided by the style
    }
    // Painting starts only after the last refusal above: a false result leaves the painter
    // untouched, and the caller can draw the whole cell through the style.
    painter->save();
    painter->setClipRect(cell.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    // A disabled cell keeps the disabled colours whether or not its window is active; only an
    // enabled one changes to the inactive group.
    QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(cell.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // Empty text has no line, but the cell still gets its panel above and its focus frame below.
    if (line) {
        painter->setPen(cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                        : QPalette::Text));
        const QRect lineRect = QStyle::alignedRect(cell.direction, cell.displayAlignment & Qt::AlignVertical_Mask,
                                                   QSize(textRect.width(), int(line->height())), textRect);
        layout.draw(painter, QPointF(textRect.x(), lineRect.top()));
    }
    if (cell.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the common part (state, rectangle, palette, direction) and leaves the
        // option's own type and version as they are.
        focus.QStyleOption::operator=(cell);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            cell.palette.color(group, cell.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
    return true;
}

} // namespace

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!isCheckBoxCell(index)) {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        if (!paintTextCell(painter, cell)) {
            const QWidget* widget = cell.widget;
            (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        }
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const Qt::CheckState state = cell.checkState;
    // Without this flag the style draws the background and selection but no indicator; otherwise a
    // second box would appear at the style's usual place beside the centred one.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QStyleOptionViewItem check(cell);
    check.rect = centredCheckRect(option);
    // Focus belongs to the item drawn above, not to the indicator.
    check.state &= ~QStyle::State_HasFocus;
    check.state |= state == Qt::Checked ? QStyle::State_On
                   : state == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

// For a check box cell, false means the event was not used here and the view may act on it. The
// model must report the cell both checkable and enabled, or nothing toggles.
bool GridItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (!isCheckBoxCell(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The mouse position and option.rect share the viewport's coordinates, so they compare
        // directly.
        if (mouse->button() != Qt::LeftButton || !centredCheckRect(option).contains(mouse->position().toPoint()))
            return false;
        // Reported as used, so the view does not go on to open an editor.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;   // the release toggled it already
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // A partially checked cell is not Checked, so it toggles to Checked.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

GridItemDelegate::GridItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void GridItemDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The base class only schedules the deletion, so the QPointer would go on naming a closing
    // editor if it were not cleared here. The comparison keeps a newer editor that has been
    // recorded meanwhile.
    if (editor == openEditor_)
        openEditor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // makeEditor has several return paths; recording its result here covers them all.
    QWidget* editor = makeEditor(parent, option, index);
    openEditor_ = editor;
    return editor;
}

// The first match decides: a pick list wins over the field's type, and a "…" button over the date
// editor, so a date-time column with that button gets a plain line edit.
QWidget* GridItemDelegate::makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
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
    if (type == db::FieldType::Integer || type == db::FieldType::Float) {
        auto* number = new NumberEdit(parent, type == db::FieldType::Integer);
        // acceptTyped names this caption in its message.
        number->setCaption(column.title.isEmpty() ? column.fieldName : column.title);
        edit = number;
    } else
        edit = new QLineEdit(parent);
    if (column.ellipsisButton) {
        QAction* button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        button->setText(QStringLiteral("…"));
        button->setObjectName(QStringLiteral("ellipsisButton"));
        // Writing the cell can run code that deletes the editor or moves rows, so the click
        // handler holds both through references that notice it. The const_cast is needed because
        // this method is const and the signals are not.
        QPointer<QLineEdit> guard(edit);
        const QPersistentModelIndex cell(index);
        auto* self = const_cast<GridItemDelegate*>(this);
        connect(button, &QAction::triggered, self, [self, guard, cell] {
            if (!guard)
                return;
            // The order matters: the text is written while the editor still exists, then the
            // editor closes, and only then do listeners hear of the click, provided the cell
            // survived the write.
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
        // Sets the text rather than selecting an entry, so a value outside the pick list is shown
        // too.
        combo->setEditText(index.data(Qt::DisplayRole).toString());
        return;
    }
    if (auto* date = qobject_cast<DateEdit*>(editor)) {
        date->setDateOrNull(index.data(Qt::EditRole).toDate());
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        if (qobject_cast<NumberEdit*>(editor) && v.isValid() && !v.isNull())
            edit->setText(db::generalNumberText(v.toDouble()));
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
    if (auto* date = qobject_cast<DateEdit*>(editor)) {
        // An editor left as it was opened writes nothing: the time of day a
        // date-time field holds stays, and an empty cell stays empty.
        const QDate chosen = date->dateOrNull();
        if (chosen == index.data(Qt::EditRole).toDate())
            return;
        // A cleared date is written as an empty QVariant.
        model->setData(index, chosen.isValid() ? QVariant(chosen) : QVariant(), Qt::EditRole);
        return;
    }
    // NumberEdit is a QLineEdit, so it must be tested before the plain line edit below, which
    // writes its text unchecked.
    if (auto* number = qobject_cast<NumberEdit*>(editor)) {
        if (!number->acceptTyped())
            return;   // the cell keeps its value
        // Text is passed on, not a double: " 12 " is written as "12", while a lone "-" is written
        // as an empty QVariant.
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
