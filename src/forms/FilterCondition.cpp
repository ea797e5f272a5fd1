/*
 * Lets the operator build a filter row by row in a modal dialog and returns it as a SQL condition
 * with an explanation. AskFilterCondition loads the module's field rows, drops the masked ones,
 * opens the form's dtsQuery if needed and runs the dialog over both. Choosing a field sets the
 * comparisons and the kind of value entry, kept in entry_, which suitbAddClick later reads to know
 * which control holds the value. Added rows go straight into the opener's data set, so they
 * outlast the dialog. Confirming checks the demanded fields first and only then has
 * BuildFilterWhere turn the rows into text.
 */
#include "forms/FilterCondition.h"
#include "forms/Utf8.h"

#include "platform/db/Connection.h"
#include "common/Messages.h"
#include "forms/FilterPickers.h"
#include "forms/RootForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace forms {

namespace {

// Used for the shown range as well as the two stored bounds, so 5 March 2024 is written 2024-03-05
// however the date edit displays it.
const char* const DateFormat = "yyyy-MM-dd";

// A condition field over a column the form masks (one reading it, or one
// under its caption) would let a few filters reveal every value: it is not
// offered. The rows go from the dialog's copy only (a local-only data set).
void dropMaskedFields(db::DataSet& fieldList, const TfrmRoot::MaskedColumns& masked)
{
    if (masked.fields.isEmpty() && masked.titles.isEmpty())
        return;
    // FieldsName may hold an expression, not just a column name, so it is split into identifiers:
    // a.Price*Qty gives a, Price and Qty, looked up in turn, ignoring case, until one is masked.
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    const auto reads = [&](const QString& expression) {
        for (auto it = identifier.globalMatch(expression); it.hasNext();)
            if (masked.fields.contains(it.next().captured(0), Qt::CaseInsensitive))
                return true;
        return false;
    };
    // The loop has no step of its own: it counts on deleteRecord leaving the cursor on the
    // following row, so next is called only for a row that stays. Calling it after a delete as
    // well would skip a row unchecked.
    for (fieldList.first(); !fieldList.eof();) {
        const QString name = fieldList.fieldByName(QStringLiteral("FieldsName")).asString();
        const QString caption = fieldList.fieldByName(QStringLiteral("CFieldName")).asString().trimmed();
        if (reads(name) || masked.titles.contains(caption))
            fieldList.deleteRecord();
        else
            fieldList.next();
    }
    fieldList.first();
}

// The conjunction column of the rows grid is shown in bold.
class BoldTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the model and may set a font of its own, so bold is
    // applied after it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
    }
};

// The chosen text itself, not a code, is stored in the row's Operator field and so reaches
// BuildFilterWhere; rewording an entry changes the data as well as the display.
QStringList comparisonsOf(int dataType)
{
    switch (dataType) {
    case 1:
        return {utf8("等于"), utf8("包含"), utf8("不等于"), utf8("不包含"), utf8("左包含"), utf8("右包含")};
    case 2:
        return {utf8("等于"), utf8("大于"), utf8("大于等于"), utf8("小于"), utf8("小于等于"), utf8("不等于")};
    case 3:
        return {utf8("属于")};
    case 4:
    case 5:
    case 6:
        return {utf8("等于")};
    // An unknown type leaves the comparison box empty with index -1, and suitbAddClick then
    // refuses to add a row for that field.
    default:
        return {};
    }
}

// Type 1 preselects 包含 although it stands second in its list; the others take their first entry,
// so type 2 starts at 等于 and type 3 at 属于. An unknown type gives an empty string.
QString defaultComparisonOf(int dataType)
{
    if (dataType == 1)
        return utf8("包含");
    const QStringList all = comparisonsOf(dataType);
    return all.isEmpty() ? QString() : all.first();
}

// Strips the conjunction BuildFilterWhere puts before the first row: " and "
// when "AND " stands within the first five characters, else " Or " when "OR "
// stands within the first four.
QString withoutLeadingConjunction(const QString& where)
{
    // Only the search uses the upper-case copy; the cut is made in the original, so values keep
    // their case. For " and A=1" the match is at 1 and mid(4) gives " A=1", the blank staying in
    // front. An empty condition matches neither test and comes back unchanged.
    const QString upper = where.toUpper();
    const qsizetype andAt = upper.left(5).indexOf(QLatin1String("AND "));
    if (andAt >= 0)
        return where.mid(andAt + 3);
    const qsizetype orAt = upper.left(4).indexOf(QLatin1String("OR "));
    if (orAt >= 0)
        return where.mid(orAt + 3);
    return where;
}

} // namespace

TfrmFilterCondition::TfrmFilterCondition(db::DataSet& fieldList, db::DataSet& rows, QWidget* parent)
    : TfrmRootDialog(QStringLiteral("frmFilterCondition"), parent), FieldList(fieldList), rows_(rows)
{
    setWindowTitle(utf8("查找条件设置"));

    // fields_ and the field box are filled in the same order, so box index i stands for
    // fields_[i], which chosenField relies on. Sorting or filtering just one of them would attach
    // conditions to the wrong field.
    for (fieldList.first(); !fieldList.eof(); fieldList.next()) {
        FieldRow f;
        f.fieldsName = fieldList.fieldByName(QStringLiteral("FieldsName")).asString().trimmed();
        f.cFieldName = fieldList.fieldByName(QStringLiteral("CFieldName")).asString().trimmed();
        f.dataType = int(fieldList.fieldByName(QStringLiteral("DataType")).asInteger());
        f.typeValue = int(fieldList.fieldByName(QStringLiteral("TypeValue")).asInteger());
        f.demanded = fieldList.fieldByName(QStringLiteral("DemandFlag")).asInteger() == 1;
        fields_.push_back(f);
    }
    fieldList.first();

    cmbFieldName = new QComboBox(this);
    cmbFieldName->setObjectName(QStringLiteral("cmbFieldName"));
    for (std::size_t i = 0; i < fields_.size(); ++i)
        cmbFieldName->addItem(fields_[i].cFieldName, fields_[i].fieldsName);
    // A combo box selects its first item when filled from empty; going back to -1 makes the
    // operator choose a field deliberately.
    cmbFieldName->setCurrentIndex(-1);

    cmbOperator = new QComboBox(this);
    cmbOperator->setObjectName(QStringLiteral("cmbOperator"));

    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    btnPick = new QPushButton(QStringLiteral("......."), this);
    btnPick->setObjectName(QStringLiteral("btnPick"));
    // Clicking the button leaves the keyboard focus where it was, and tabbing passes it by.
    btnPick->setFocusPolicy(Qt::NoFocus);
    cmbValue = new QComboBox(this);
    cmbValue->setObjectName(QStringLiteral("cmbValue"));

    // Both date edits and their captions are children of this panel, so setValueEntry shows or
    // hides the whole range with one call.
    pnlDate = new QWidget(this);
    pnlDate->setObjectName(QStringLiteral("pnlDate"));
    dtpBegin = new ui::DateEdit(pnlDate);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd = new ui::DateEdit(pnlDate);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    auto* dateLayout = new QHBoxLayout(pnlDate);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->addWidget(new QLabel(utf8("开始日期："), pnlDate));
    dateLayout->addWidget(dtpBegin, 1);
    dateLayout->addWidget(new QLabel(utf8("结束日期："), pnlDate));
    dateLayout->addWidget(dtpEnd, 1);

    cmbAndOr = new QComboBox(this);
    cmbAndOr->setObjectName(QStringLiteral("cmbAndOr"));
    cmbAndOr->addItems({utf8("并且"), utf8("或者")});
    cmbAndOr->setCurrentIndex(0);

    suitbAdd = makeButton("suitbAdd", "添  加");
    suitbSave = makeButton("suitbSave", "确  定");
    suitbCancel = makeButton("suitbCancel", "取  消");
    suitbDelete = makeButton("suitbDelete", "删  除");
    suitbClear = makeButton("suitbClear", "清  空");

    grdCondition = new ui::DataGrid(this);
    grdCondition->setObjectName(QStringLiteral("grdCondition"));
    grdCondition->setReadOnly(true);
    grdCondition->setRowSelect(true);
    // Each row is joined to the one before it, so the order of rows carries meaning and a title
    // click must not re-sort them.
    grdCondition->setSortOnTitleClick(false);
    grdCondition->setDataSet(&rows_);
    auto column = [](const char* field, const char* title, int width) {
        return ui::GridColumn::fixed(QString::fromLatin1(field), utf8(title), width, true);
    };
    // The grid shows CValue, the readable text; CValue1 and CValue2, which hold the values behind
    // it, have no column here.
    grdCondition->setColumns({column("CFieldName", "条件项目", 120), column("Operator", "比较符", 80),
                              column("CValue", "条件值", 160), column("AndOr", "连接符号", 80)});
    // Columns count from 0, so 3 is AndOr; a column inserted before it means changing this number
    // too. The view does not take ownership of a delegate, so the grid is made its parent to have
    // it deleted.
    grdCondition->setItemDelegateForColumn(3, new BoldTextDelegate(grdCondition));

    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel(utf8("条件选择："), this), 0, 0);
    entry->addWidget(cmbFieldName, 0, 1);
    entry->addWidget(cmbOperator, 0, 2);
    // All the alternative value controls share this one row. Hidden widgets take no room in a
    // layout, so the visible ones fill it.
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(edtValue, 1);
    valueRow->addWidget(btnPick);
    valueRow->addWidget(cmbValue, 1);
    valueRow->addWidget(pnlDate, 2);
    entry->addLayout(valueRow, 1, 0, 1, 3);
    entry->addWidget(new QLabel(utf8("连接符号："), this), 2, 0);
    entry->addWidget(cmbAndOr, 2, 1);
    // The captions take what they need; the choices share the rest.
    entry->setColumnStretch(1, 1);
    entry->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {suitbAdd, suitbSave, suitbCancel, suitbDelete, suitbClear})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    layout->addWidget(grdCondition, 1);
    resize(560, 380);

    const QDate today = QDate::currentDate();
    dtpBegin->setDate(today.addDays(-15));
    dtpEnd->setDate(today);
    setValueEntry(ValueEntry::Edit);

    // Connected only after the controls are filled: filling the field box and resetting it to -1
    // changes its index, which would otherwise run cmbFieldNameClick during construction.
    connect(cmbFieldName, &QComboBox::currentIndexChanged, this, [this] { cmbFieldNameClick(); });
    connect(btnPick, &QPushButton::clicked, this, [this] { btnPickClick(); });
    connect(suitbAdd, &QPushButton::clicked, this, [this] { suitbAddClick(); });
    connect(suitbSave, &QPushButton::clicked, this, [this] { suitbSaveClick(); });
    connect(suitbCancel, &QPushButton::clicked, this, [this] { suitbCancelClick(); });
    connect(suitbDelete, &QPushButton::clicked, this, [this] { suitbDeleteClick(); });
    connect(suitbClear, &QPushButton::clicked, this, [this] { suitbClearClick(); });
    connect(grdCondition, &QAbstractItemView::doubleClicked, this, [this] { suitbDeleteClick(); });
}

TfrmFilterCondition::~TfrmFilterCondition()
{
    // The rows belong to the opener: the grid lets go of them first.
    grdCondition->setDataSet(nullptr);
}

// Gives null while no field is chosen. The pointer aims into fields_, which is not changed after
// the constructor, so it stays valid as long as the dialog.
const TfrmFilterCondition::FieldRow* TfrmFilterCondition::chosenField() const
{
    const int i = cmbFieldName->currentIndex();
    return i >= 0 && std::size_t(i) < fields_.size() ? &fields_[std::size_t(i)] : nullptr;
}

// Keeps entry_ and the visible controls in step, so the mode should be changed only through here.
// A picker edit is read-only because typed text would no longer match SelectedKey. Values are left
// as they are; a caller that needs an empty control clears it itself.
void TfrmFilterCondition::setValueEntry(ValueEntry entry)
{
    entry_ = entry;
    const bool edit = entry == ValueEntry::Edit || entry == ValueEntry::PickerEdit;
    edtValue->setVisible(edit);
    edtValue->setReadOnly(entry == ValueEntry::PickerEdit);
    btnPick->setVisible(entry == ValueEntry::PickerEdit);
    cmbValue->setVisible(entry == ValueEntry::List);
    pnlDate->setVisible(entry == ValueEntry::DatePanel);
}

// The shown text becomes the item's text and the stored one its data, which suitbAddClick reads
// back separately. Nothing is preselected, so adding without a choice is refused.
void TfrmFilterCondition::fillValueList(const std::vector<ListEntry>& entries)
{
    cmbValue->clear();
    for (const ListEntry& e : entries)
        cmbValue->addItem(e.shown, e.stored);
    cmbValue->setCurrentIndex(-1);
    setValueEntry(ValueEntry::List);
}

// Two independent columns steer this: dataType picks the comparisons, typeValue the way the value
// is entered. It runs on each change of the field box and does nothing when the index becomes -1.
void TfrmFilterCondition::cmbFieldNameClick()
{
    const FieldRow* field = chosenField();
    if (!field)
        return;

    cmbOperator->clear();
    cmbOperator->addItems(comparisonsOf(field->dataType));
    cmbOperator->setCurrentIndex(cmbOperator->findText(defaultComparisonOf(field->dataType)));

    // For example, 1 gives free text, 2 the date range, 21 a picker edit and 33 a fixed list.
    const int type = field->typeValue;
    auto same = [](const char* word) { return ListEntry{utf8(word), utf8(word)}; };
    if (type == 1) {
        setValueEntry(ValueEntry::Edit);
    } else if (type == 2) {
        const QDate today = QDate::currentDate();
        dtpBegin->setDate(today.addDays(-15));
        dtpEnd->setDate(today);
        setValueEntry(ValueEntry::DatePanel);
    } else if (type >= 10 && type <= 26) {
        // A value picked for another field must not be taken for this one.
        pickerTypeValue_ = type;
        SelectedKey.clear();
        edtValue->clear();
        setValueEntry(ValueEntry::PickerEdit);
    } else if (type == 31) {
        fillValueList({same("进货订单"), same("进货退回单")});
    } else if (type == 32) {
        fillValueList({same("销售订单"), same("销售退回单")});
    } else if (type == 33) {
        fillValueList({same("进货订单"), same("进货单"), same("进货退货单"), same("付款单"), same("销售订单"),
                       same("销售单"), same("现款销售单"), same("销售退货单"), same("收款单"), same("仓库盘点单"),
                       same("仓库调拨单"), same("组装/拆卸单"), same("其他出入库"), same("费用单"),
                       same("其他收入单"), same("银行存取款")});
    } else if (type == 34) {
        fillValueList({{QStringLiteral("1"), utf8("已审核")}, {QStringLiteral("0"), utf8("未审核")}});
    } else if (type == 35) {
        // The label is what the operator sees and the digit is what is stored: choosing 销售退回 puts
        // that text in CValue and 2 in CValue1.
        fillValueList({{utf8("销售出库"), QStringLiteral("1")}, {utf8("销售退回"), QStringLiteral("2")}});
    } else if (type == 36) {
        fillValueList({{utf8("采购入库"), QStringLiteral("1")}, {utf8("采购退回"), QStringLiteral("2")}});
    }
    // Any other type keeps the value entry of the field before.
}

// Follows pickerTypeValue_, set when the field was chosen, to a picker name and runs that picker
// over the dialog.
void TfrmFilterCondition::btnPickClick()
{
    if (entry_ != ValueEntry::PickerEdit)
        return;
    const QString picker = FilterPickerRegistry::nameOfTypeValue(pickerTypeValue_);
    if (picker.isEmpty())
        return;   // 23 and 24: the button has no picker
    const std::optional<PickedValue> picked = FilterPickerRegistry::pick(picker, this);
    // Key and shown text are replaced together. Cancelling the picker empties both, even after an
    // earlier pick, so suitbAddClick then asks for a value.
    SelectedKey = picked ? picked->key : QString();
    edtValue->setText(picked ? picked->shown : QString());
}

void TfrmFilterCondition::refuse(const QString& message, QWidget* focus)
{
    ui::dialogs().message({utf8("提示"), message, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
    if (focus && focus->isVisible())
        focus->setFocus();
}

// Every check comes before append, so refused input leaves no half-filled row behind. The same
// field may be added more than once, which is how a numeric range is made: 大于 10 and 小于 20 are two
// rows.
void TfrmFilterCondition::suitbAddClick()
{
    const FieldRow* field = chosenField();
    if (!field) {
        refuse(utf8("请选择条件项目！ "), cmbFieldName);
        return;
    }
    if (cmbOperator->currentIndex() < 0 || cmbOperator->currentText().isEmpty()) {
        refuse(utf8("请选择比较符！ "), cmbOperator);
        return;
    }

    QString value, value1, value2;
    switch (entry_) {
    case ValueEntry::Edit:
    case ValueEntry::PickerEdit:
        // Trimming serves only this test: blanks alone are refused, but text with blanks around it
        // is stored as typed.
        if (edtValue->text().trimmed().isEmpty()) {
            refuse(utf8("请输入条件值！ "), edtValue);
            return;
        }
        if (cmbAndOr->currentText().isEmpty()) {
            refuse(utf8("请选择连接符号！ "), cmbAndOr);
            return;
        }
        if (field->dataType == 2 && !common::IsNumericText(edtValue->text())) {
            refuse(utf8("你输入的不是数字类型,请输入数字！ "), edtValue);
            return;
        }
        value = edtValue->text();
        // With a picker the two values differ: picking key G01 named Pen gives CValue Pen and
        // CValue1 G01. Typed text such as 12 goes into both.
        value1 = entry_ == ValueEntry::PickerEdit ? SelectedKey : edtValue->text();
        break;
    case ValueEntry::List:
        if (cmbValue->currentIndex() < 0 || cmbValue->currentText().trimmed().isEmpty()) {
            refuse(utf8("请输入条件值！ "), cmbValue);
            return;
        }
        value = cmbValue->currentText();
        value1 = cmbValue->currentData().toString();
        break;
    case ValueEntry::DatePanel:
        if (!common::IsDateText(dtpBegin->text()) || !common::IsDateText(dtpEnd->text())) {
            refuse(utf8("请输入起止日期！ "), dtpBegin);
            return;
        }
        // The bounds are stored apart and joined only for display: 2024-05-05 and 2024-05-20 show
        // as 2024-05-05至2024-05-20. This is the one entry kind that fills CValue2.
        value1 = dtpBegin->date().toString(QString::fromLatin1(DateFormat));
        value2 = dtpEnd->date().toString(QString::fromLatin1(DateFormat));
        value = value1 + utf8("至") + value2;
        break;
    }

    rows_.append();
    rows_.fieldByName(QStringLiteral("FieldsName")).setAsString(field->fieldsName);
    rows_.fieldByName(QStringLiteral("CFieldName")).setAsString(field->cFieldName);
    rows_.fieldByName(QStringLiteral("DataType")).setAsInteger(field->dataType);
    rows_.fieldByName(QStringLiteral("TypeValue")).setAsInteger(field->typeValue);
    rows_.fieldByName(QStringLiteral("Operator")).setAsString(cmbOperator->currentText());
    rows_.fieldByName(QStringLiteral("AndOr")).setAsString(cmbAndOr->currentText());
    rows_.fieldByName(QStringLiteral("CValue")).setAsString(value);
    rows_.fieldByName(QStringLiteral("CValue1")).setAsString(value1);
    rows_.fieldByName(QStringLiteral("CValue2")).setAsString(value2);
    rows_.post();
}

// Closes the dialog only when each demanded field has a row and the condition could be built;
// otherwise it stays open with its rows.
void TfrmFilterCondition::suitbSaveClick()
{
    bool missing = false;
    for (const FieldRow& field : fields_) {
        if (!field.demanded)
            continue;
        bool used = false;
        // A demanded field counts as used once one row names it, whatever its comparison or value.
        // Case and surrounding blanks are ignored.
        for (int row = 0; row < rows_.rowCount() && !used; ++row)
            used = rows_.value(row, rows_.fieldIndex(QStringLiteral("FieldsName"))).toString().trimmed()
                       .compare(field.fieldsName, Qt::CaseInsensitive) == 0;
        if (used)
            continue;
        missing = true;
        common::ShowInfo(utf8("查询条件 [%1] 为必须添加的条件！%2请将它添加到查询条件中。")
                             .arg(field.fieldsName, QStringLiteral("\r")));
    }
    // Checked after the loop so that every missing field is reported: two missing fields give two
    // messages before the dialog is usable again.
    if (missing)
        return;

    common::FilterWhere filter;
    try {
        // Built into a local first, so a db::Error leaves the results and Confirmed untouched and
        // the operator can correct the rows.
        filter = common::BuildFilterWhere(rows_);
    } catch (const db::Error& e) {
        refuse(e.message(), grdCondition);
        return;
    }
    ResultWhere = filter.where;
    ResultExplain = filter.explain;
    // AskFilterCondition decides by this flag, not by the modal result.
    Confirmed = true;
    setModalResult(1);
}

// Discards only the result: rows added or deleted before cancelling stay changed in the opener's
// data set. Confirmed starts false, so closing the window without either button counts as
// cancelling too.
void TfrmFilterCondition::suitbCancelClick()
{
    Confirmed = false;
    setModalResult(2);
}

// Removes the data set's current record without asking; a double click on the grid ends here as
// well. The tests make it a no-op when there is no such record.
void TfrmFilterCondition::suitbDeleteClick()
{
    if (rows_.isOpen() && !rows_.isEmpty() && rows_.recNo() > 0)
        rows_.deleteRecord();
}

void TfrmFilterCondition::suitbClearClick()
{
    if (!rows_.isOpen())
        return;
    // Running the command again empties the set because AskFilterCondition opens it with where
    // 1=2, which matches no row. A data set without a command cannot be requeried and is emptied
    // record by record below.
    if (!rows_.commandText().isEmpty()) {
        rows_.requery();
        return;
    }
    while (!rows_.isEmpty()) {
        rows_.first();
        rows_.deleteRecord();
    }
}

std::optional<common::FilterWhere> AskFilterCondition(TfrmRoot& form)
{
    try {
        db::DataSet fieldList(&form.connection());
        fieldList.setLockType(db::LockType::BatchOptimistic);
        fieldList.setLocalOnly(true);   // read only: the masked fields leave this copy
        fieldList.setCommandText(QStringLiteral("select * from XTFCondition where ModuleNo=:ModuleNo"));
        fieldList.parameters().set(QStringLiteral("ModuleNo"), form.ModuleNo);
        fieldList.open();
        // Must come before the dialog is built, since its constructor copies the field rows and
        // does not look at them again.
        dropMaskedFields(fieldList, form.maskedColumns());

        db::DataSet& rows = *form.dtsQuery;
        // An open data set still holds the rows of an earlier call and is used as it is; opening
        // it again would lose them.
        if (!rows.isOpen()) {
            rows.setConnection(&form.connection());
            rows.setLockType(db::LockType::BatchOptimistic);
            // The rows live in memory only; they are never written to the table.
            rows.setLocalOnly(true);
            // The impossible condition fetches the columns but no rows, which gives an empty set
            // of the right shape to append to.
            rows.setCommandText(QStringLiteral("select * from XTFilterTemp where 1=2"));
            rows.open();
        }

        // Declared after fieldList, so it is destroyed first and its reference to the field rows
        // never dangles.
        TfrmFilterCondition dialog(fieldList, rows, &form);
        dialog.ShowModal();
        if (!dialog.Confirmed)
            return std::nullopt;
        return common::FilterWhere{withoutLeadingConjunction(dialog.ResultWhere), dialog.ResultExplain};
    } catch (...) {
        // A failure returns the same nothing as a cancel, so the caller keeps its current query
        // either way.
        ui::Application::handleException(std::current_exception());
        return std::nullopt;
    }
}

} // namespace forms
