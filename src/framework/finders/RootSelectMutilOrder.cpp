/*
 * Lets the user tick lines of a source document and hands them over as field maps. The constructor
 * builds the filter panel and, when the setup names a tick field, the tick column and its buttons.
 * OpenDetailLines reads the current document's lines, and on the way GetDetailCondition turns the
 * panel into filter rows and those into SQL. btSelectLinesClick copies the ticked rows into
 * picked_, which PickedLines returns after the dialog has closed. Changing a filter control does
 * not reread the lines by itself; suibtMaterialClick, or another call of OpenDetailLines, does.
 */
#include "framework/finders/RootSelectMutilOrder.h"
#include "forms/Utf8.h"

#include "common/ColumnFormats.h"
#include "common/FilterWhere.h"
#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "forms/FilterPickers.h"
#include "masterdata/goods/GoodsLookup.h"
#include "masterdata/lookups/Lookups.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace framework {

namespace {

using forms::utf8;

// What a filter row needs besides its field and value: the DataType code and the operator text.
struct TagRow {
    int dataType;
    const char* op;
};

// The operator of a tag (11-16 numbers, 21-26 texts, 4 a code path).
std::optional<TagRow> rowOfTag(int tag)
{
    // The tables follow the tag order, so the offset from the first tag of a range is the index:
    // tag 13 gives numberOps[2], 大于, and tag 26 gives textOps[5], 右包含. Adding an operator means
    // extending table and range together.
    static const char* const numberOps[] = {"等于", "不等于", "大于", "小于", "大于等于", "小于等于"};
    static const char* const textOps[] = {"等于", "不等于", "包含", "不包含", "左包含", "右包含"};
    if (tag >= 11 && tag <= 16)
        return TagRow{2, numberOps[tag - 11]};
    if (tag >= 21 && tag <= 26)
        return TagRow{1, textOps[tag - 21]};
    if (tag == 4)
        return TagRow{4, "右包含"};
    // Date tags end here too; BuildFilterRows takes the empty result as its cue to test for 31 to
    // 33.
    return std::nullopt;
}

bool isNumberTag(int tag)
{
    return tag >= 11 && tag <= 16;
}

} // namespace

TfrmRootSelectMutilOrder::TfrmRootSelectMutilOrder(const FinderSetup& setup, QWidget* owner)
    : TfrmRootSelectOrder(setup, owner), tickField_(utf8(setup.tickField))
{
    BindsKeys = false;
    lblStatus->setVisible(false);
    suicmbStatus->setVisible(false);
    DetailCondition = utf8(setup.detailCondition);
    dtsFilterRows = new db::DataSet(nullptr, this);
    dtsFilterRows->setObjectName(QStringLiteral("dtsFilterRows"));
    buildPanel();

    btTickAll = new QPushButton(QStringLiteral("全选"), pnlButtons);
    btTickAll->setObjectName(QStringLiteral("btTickAll"));
    btClearAll = new QPushButton(QStringLiteral("全清"), pnlButtons);
    btClearAll->setObjectName(QStringLiteral("btClearAll"));
    auto* buttons = static_cast<QHBoxLayout*>(pnlButtons->layout());
    // Position 0 keeps the button that was already first; the two new ones follow it.
    buttons->insertWidget(1, btTickAll);
    buttons->insertWidget(2, btClearAll);
    const bool ticks = !tickField_.isEmpty();
    btTickAll->setVisible(ticks);
    btClearAll->setVisible(ticks);
    btSelect->setVisible(ticks);
    if (ticks) {
        dtsDetail->addLocalField(tickField_, db::FieldType::Boolean);
        dbgDetail->setReadOnly(false);
        // The handler connected to this button on the same dialog has to go first, or one click
        // would run both it and btSelectLinesClick.
        disconnect(btSelect, &QPushButton::clicked, this, nullptr);
        connect(btSelect, &QPushButton::clicked, this, &TfrmRootSelectMutilOrder::btSelectLinesClick);
        connect(btTickAll, &QPushButton::clicked, this, [this] { tickAll(true); });
        connect(btClearAll, &QPushButton::clicked, this, [this] { tickAll(false); });
    }
}

TfrmRootSelectMutilOrder::~TfrmRootSelectMutilOrder() = default;

// Lays out one label and control per filter setup, in setup order, then the search button. Each
// control is recorded in filterControls with a copy of its setup, which is all that panelValue and
// BuildFilterRows work from later.
void TfrmRootSelectMutilOrder::buildPanel()
{
    pnlSimpleQuery = new QWidget(detailArea);
    pnlSimpleQuery->setObjectName(QStringLiteral("pnlSimpleQuery"));
    auto* grid = new QHBoxLayout(pnlSimpleQuery);
    grid->setContentsMargins(0, 2, 0, 2);
    for (const FilterControlSetup& setup : Setup.filterPanel) {
        FilterControl entry{setup, nullptr};
        auto* label = new QLabel(utf8(setup.caption), pnlSimpleQuery);
        grid->addWidget(label);
        if (setup.tag >= 31 && setup.tag <= 33) {
            auto* date = new ui::DateEdit(pnlSimpleQuery);
            // Starts as null, which panelValue reports as no condition.
            date->setNull();
            entry.control = date;
        } else {
            auto* edit = new QLineEdit(pnlSimpleQuery);
            entry.control = edit;
            if (setup.helpContext != 0) {
                // The picker fills the edit; typing is for plain conditions.
                edit->setReadOnly(true);
                auto* pick = new QPushButton(QStringLiteral("..."), pnlSimpleQuery);
                // The size is taken before the entry is added, so button and edit share the
                // entry's index: the first control is edtFilter0, and its button, if it has one,
                // btPick0.
                pick->setObjectName(QStringLiteral("btPick%1").arg(filterControls.size()));
                // Keeps Enter in the dialog from pressing this button.
                pick->setAutoDefault(false);
                pick->setFixedWidth(32);
                // The skin's padding would leave one dot of the three.
                pick->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
                grid->addWidget(edit);
                grid->addWidget(pick);
                const int context = setup.helpContext;
                connect(pick, &QPushButton::clicked, this, [this, context] { PickFor(context); });
                label->setBuddy(edit);
                entry.control->setObjectName(QStringLiteral("edtFilter%1").arg(filterControls.size()));
                filterControls.push_back(entry);
                // This branch has already placed, named and recorded its edit; going on to the
                // common tail would do it a second time.
                continue;
            }
        }
        entry.control->setObjectName(QStringLiteral("edtFilter%1").arg(filterControls.size()));
        label->setBuddy(entry.control);
        grid->addWidget(entry.control);
        filterControls.push_back(entry);
    }
    suibtMaterial = new QPushButton(QStringLiteral("物料查找"), pnlSimpleQuery);
    suibtMaterial->setObjectName(QStringLiteral("suibtMaterial"));
    suibtMaterial->setAutoDefault(false);
    grid->addWidget(suibtMaterial);
    grid->addStretch(1);
    static_cast<QVBoxLayout*>(detailArea->layout())->insertWidget(0, pnlSimpleQuery);
    connect(suibtMaterial, &QPushButton::clicked, this, &TfrmRootSelectMutilOrder::suibtMaterialClick);
}

void TfrmRootSelectMutilOrder::InitForm()
{
    // Loaded before the base InitForm runs, because OpenDetailLines opens nothing while the
    // pattern is empty. A missing template leaves it empty.
    DetailSqlPattern = common::GetModuleSql(connection(), DetailDataNo).value_or(QString());
    TfrmRootSelectOrder::InitForm();
    if (tickField_.isEmpty())
        return;
    // The tick column leads; every other column only shows.
    std::vector<ui::GridColumn> columns = dbgDetail->columnsInViewOrder();
    // The constructor made the whole grid editable for the ticks, so each data column is locked
    // here. The tick column is inserted after the loop and so escapes the lock.
    for (ui::GridColumn& column : columns)
        column.readOnly = true;
    columns.insert(columns.begin(), ui::GridColumn::fixed(tickField_, utf8(Setup.tickCaption), 40, false));
    dbgDetail->setColumns(std::move(columns));
}

QString TfrmRootSelectMutilOrder::GetMasterCondition()
{
    return QStringLiteral(" 1=1 ");
}

void TfrmRootSelectMutilOrder::OpenDetailLines()
{
    // The condition is placed between two Ands below, so an empty one would break the statement.
    if (DetailCondition.isEmpty())
        DetailCondition = QStringLiteral(" 1=1 ");
    dtsDetail->close();
    if (!dtsMain->isOpen() || DetailSqlPattern.isEmpty())
        return;
    dtsDetail->setConnection(&connection());
    dtsDetail->setLockType(db::LockType::BatchOptimistic);
    dtsDetail->setLocalOnly(true);
    dtsDetail->setReadingOnly(true);   // a template only reads
    // Without a current document the template still runs, with a condition that is never true: the
    // set opens with its fields but no rows.
    if (dtsMain->isEmpty()) {
        dtsDetail->setCommandText(common::FormatTemplate(DetailSqlPattern, QStringLiteral(" 1=2 ")));
    } else {
        // With nothing filtered the condition reads a.OrderNo=:OrderNo And 1=1 And 1=1. The parts
        // are joined without brackets, so a DetailCondition containing Or must bring its own.
        dtsDetail->setCommandText(common::FormatTemplate(
            DetailSqlPattern, QStringLiteral(" a.OrderNo=:OrderNo And  ") + DetailCondition + QStringLiteral(" And ")
                                  + GetDetailCondition()));
        dtsDetail->parameters().set(QStringLiteral("OrderNo"),
                                    dtsMain->fieldByName(QStringLiteral("OrderNo")).asString());
    }
    dtsDetail->open();
    // Figures the template computes show the places of the columns they
    // come from or are converted to.
    common::GiveTemplateColumnFormats(connection(), *dtsDetail, DetailSqlPattern);
}

// Rebuilds the filter rows from the panel on each call, so the condition reflects what the
// controls hold now. The built text is appended directly to the true condition and therefore has
// to begin with its own And.
QString TfrmRootSelectMutilOrder::GetDetailCondition()
{
    QString condition = QStringLiteral(" 1=1 ");
    BuildFilterRows(*dtsFilterRows);
    const common::FilterWhere where = common::BuildFilterWhere(*dtsFilterRows);
    if (!where.where.isEmpty())
        condition += where.where;
    return condition;
}

// Returns the text to compare with; an empty result means that the control sets no condition.
QString TfrmRootSelectMutilOrder::panelValue(const FilterControl& entry) const
{
    if (auto* date = qobject_cast<ui::DateEdit*>(entry.control))
        return date->isNull() ? QString() : date->date().toString(QStringLiteral("yyyy-MM-dd"));
    auto* edit = qobject_cast<QLineEdit*>(entry.control);
    if (!edit)
        return {};
    // The edit shows the category's name while the condition needs its path code. The edit only
    // tells whether a category is chosen; the code comes from CategoryPath, which all category
    // controls share.
    if (entry.setup.helpContext == 10)
        return edit->text().isEmpty() ? QString() : CategoryPath;
    const QString text = edit->text();
    // A number condition takes a number only; anything else is no condition.
    if (isNumberTag(entry.setup.tag) && !common::IsNumericText(text))
        return {};
    return text;
}

// Fills rows with one record per condition in use, except that date controls on the same field
// share a record. The rows are a work set for BuildFilterWhere.
void TfrmRootSelectMutilOrder::BuildFilterRows(db::DataSet& rows)
{
    rows.close();
    rows.setConnection(&connection());
    rows.setLockType(db::LockType::BatchOptimistic);
    rows.setLocalOnly(true);
    // The false condition fetches only the table's fields, giving an empty set of the right shape.
    rows.setCommandText(QStringLiteral("select * from XTFilterTemp where 1=2"));
    rows.open();
    const auto set = [&rows](const char* field, const QVariant& value) {
        rows.fieldByName(QString::fromLatin1(field)).setValue(db::Value::fromVariant(value));
    };
    for (const FilterControl& entry : filterControls) {
        const QString field = utf8(entry.setup.field);
        const QString caption = utf8(entry.setup.caption);
        // A category control is compared by code path whatever tag its setup carries.
        const int tag = entry.setup.helpContext == 10 ? 4 : entry.setup.tag;
        const QString value = panelValue(entry);
        if (field.isEmpty() || value.isEmpty())
            continue;
        // For example, tag 15 with the value 100 gives DataType 2, Operator 大于等于 and 100 in both
        // CValue1 and CValue.
        if (const std::optional<TagRow> row = rowOfTag(tag)) {
            rows.append();
            set("FieldsName", field);
            set("CFieldName", caption);
            set("DataType", row->dataType);
            set("Operator", utf8(row->op));
            set("CValue1", value);
            set("CValue", value);
            rows.post();
        } else if (tag >= 31 && tag <= 33) {
            // The start and end of a range are two controls on one field. The start, listed first,
            // appends the row and sets CValue1; the end finds that row by field name and adds
            // CValue2. With start A and end B, CValue goes from A至 to A至B.
            if (rows.locate(QStringLiteral("FieldsName"), db::Value(field)))
                rows.edit();
            else
                rows.append();
            set("FieldsName", field);
            set("CFieldName", caption);
            set("DataType", 3);
            set("Operator", tag == 33 ? QStringLiteral("等于") : QStringLiteral("属于"));
            set(tag == 31 ? "CValue1" : "CValue2", value);
            set("CValue", rows.fieldByName(QStringLiteral("CValue1")).asString() + QStringLiteral("至")
                              + rows.fieldByName(QStringLiteral("CValue2")).asString());
            rows.post();
        }
    }
}

// Stops at the first number field holding other text and puts the focus there. The check belongs
// before the reread because panelValue drops such text silently, and the user would see unfiltered
// lines without knowing why.
void TfrmRootSelectMutilOrder::suibtMaterialClick()
{
    for (const FilterControl& entry : filterControls) {
        auto* edit = qobject_cast<QLineEdit*>(entry.control);
        if (edit && isNumberTag(entry.setup.tag) && !edit->text().trimmed().isEmpty()
            && !common::IsNumericText(edit->text())) {
            common::ShowInfo(utf8(entry.setup.caption) + QStringLiteral("必须输入数字！"));
            edit->setFocus();
            return;
        }
    }
    OpenDetailLines();
}

// Runs the picker for one kind of value and writes the result into each edit of that kind.
// Choosing nothing empties those edits, which is how a condition is removed, since they cannot be
// typed in.
void TfrmRootSelectMutilOrder::PickFor(int helpContext)
{
    QString shown;
    bool chosen = false;
    if (helpContext == 10) {
        if (const std::optional<forms::PickedValue> node
            = forms::FilterPickerRegistry::pick(forms::FilterPickerRegistry::GoodsType, this)) {
            db::DataSet path(&connection());
            path.setLockType(db::LockType::ReadOnly);
            path.setCommandText(QStringLiteral("select AutoCode from JBGoodsType where GoodsTypeNo=:TypeNo"));
            path.parameters().set(QStringLiteral("TypeNo"), node->key);
            path.open();
            // When the category has no row in the table, its own number stands in for the path
            // code.
            CategoryPath = path.isEmpty() ? node->key : path.fieldByName(QStringLiteral("AutoCode")).asString();
            shown = node->shown;
            chosen = true;
        } else {
            CategoryPath.clear();
        }
    } else {
        db::DataSet found(&connection());
        using Lookup = bool (*)(db::Connection&, const QString&, const QString&, const QString&, db::DataSet&);
        // The lookups share one signature, so a case only names the function and the column that
        // is both searched and shown.
        Lookup lookup = nullptr;
        QString column;
        switch (helpContext) {
        case 7: lookup = goods::LookupGoods; column = QStringLiteral("GoodsName"); break;
        case 33: lookup = masterdata::LookupProcess; column = QStringLiteral("ProcessName"); break;
        case 34: lookup = masterdata::LookupWorkCenter; column = QStringLiteral("WCenterName"); break;
        // An unknown kind leaves before the loop below, so no edit is cleared.
        default: return;
        }
        lookup(connection(), column, QString(), QStringLiteral(" 1=1 "), found);
        if (found.isOpen() && !found.isEmpty()) {
            shown = found.fieldByName(column).asString();
            chosen = true;
        }
    }
    for (const FilterControl& entry : filterControls)
        if (entry.setup.helpContext == helpContext)
            if (auto* edit = qobject_cast<QLineEdit*>(entry.control))
                edit->setText(chosen ? shown : QString());
}

// Walks the set with its cursor, so the current line is remembered and restored, and the controls
// are detached meanwhile to keep the grid from following each step.
void TfrmRootSelectMutilOrder::tickAll(bool ticked)
{
    if (!dtsDetail->isOpen() || dtsDetail->isEmpty())
        return;
    const db::Bookmark here = dtsDetail->bookmark();
    dtsDetail->disableControls();
    for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next())
        dtsDetail->fieldByName(tickField_).setAsBoolean(ticked);
    dtsDetail->gotoBookmark(here);
    dtsDetail->enableControls();
}

// Records the choice and closes. The order number is set even when no line is ticked, so a caller
// can receive a number with an empty list.
void TfrmRootSelectMutilOrder::btSelectLinesClick()
{
    // Cleared first, so that an earlier choice does not survive when no document is current.
    picked_.clear();
    SelectedOrderNo.clear();
    if (dtsMain->isOpen() && !dtsMain->isEmpty() && dtsDetail->isOpen()) {
        // A tick just made may still be a pending edit; posting it first lets the loop below read
        // it.
        if (dtsDetail->state() != db::DataSetState::Browse)
            dtsDetail->post();
        SelectedOrderNo = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
        const int tick = dtsDetail->fieldIndex(tickField_);
        const QStringList names = dtsDetail->fieldNames();
        for (int row = 0; row < dtsDetail->recordCount(); ++row) {
            if (!dtsDetail->value(row, tick).toVariant().toBool())
                continue;
            QVariantMap line;
            // The tick column only serves this dialog and is left out of the line handed over.
            for (int column = 0; column < names.size(); ++column)
                if (column != tick)
                    line.insert(names.at(column), dtsDetail->value(row, column).toVariant());
            picked_.push_back(std::move(line));
        }
        // In line order, whatever order the grid shows.
        const QString serial = QStringLiteral("SerialNo");
        // Sorted only if the template delivers SerialNo. Comparing as numbers puts 10 after 9; a
        // value that is not a number counts as 0, and equal ones keep their order.
        if (dtsDetail->fieldIndex(serial) >= 0)
            std::stable_sort(picked_.begin(), picked_.end(), [&serial](const QVariantMap& a, const QVariantMap& b) {
                return a.value(serial).toLongLong() < b.value(serial).toLongLong();
            });
    }
    Close();
}

// Returns a copy, which stays valid after the picker is destroyed.
std::vector<QVariantMap> TfrmRootSelectMutilOrder::PickedLines() const
{
    return picked_;
}

} // namespace framework
