/*
 * Edits one expense or income item. Code, name and memo are tied to their fields through addEdit,
 * while category and cost type are kept in step by hand: their handlers write to dtsBaseInfo, and
 * InitForm and AfterNewRecord refresh what is shown.
 */
#include "masterdata/basefamily/ExepenseEdit.h"

#include "common/Messages.h"
#include "masterdata/basefamily/CategoryDialogs.h"
#include "masterdata/basefamily/Transaction.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace basefamily {

TfrmExepenseEdit::TfrmExepenseEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmExepenseEdit"), owner)
{
    setWindowTitle(QStringLiteral("费用项目编辑"));
    edtCode = addEdit(QStringLiteral("项目编号"), QStringLiteral("ExpenseCode"), "edtCode");
    edtName = addEdit(QStringLiteral("项目名称"), QStringLiteral("ExpenseName"), "edtName");

    auto* typeRow = new QWidget;
    edtType = new QLineEdit(typeRow);
    edtType->setObjectName(QStringLiteral("edtType"));
    // Read-only because the box shows just the name; the record stores TypeNo, which btnTypeClick
    // sets.
    edtType->setReadOnly(true);
    btnType = new QPushButton(QStringLiteral("......."), typeRow);
    btnType->setObjectName(QStringLiteral("btnType"));
    btnType->setAutoDefault(false);
    auto* row = new QHBoxLayout(typeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edtType, 1);
    row->addWidget(btnType);
    addInput(QStringLiteral("项目类别"), typeRow);

    cbCostType = new QComboBox;
    cbCostType->setObjectName(QStringLiteral("cbCostType"));
    // The position is the stored value: picking 间接人工费 writes 2 to CostType. Reordering the entries
    // would change the meaning of saved records.
    cbCostType->addItems({QString(), QStringLiteral("间接材料费"), QStringLiteral("间接人工费"), QStringLiteral("制造费用")});
    addInput(QStringLiteral("成本类型"), cbCostType);
    edtMemo = addEdit(QStringLiteral("备注"), QStringLiteral("Memo"), "edtMemo");
    FirstInput = edtCode;
    resize(380, 280);

    connect(btnType, &QPushButton::clicked, this, &TfrmExepenseEdit::btnTypeClick);
    // activated fires on a user's choice, not on setCurrentIndex, so showCostType can set the box
    // without starting an edit.
    connect(cbCostType, &QComboBox::activated, this, [this](int index) {
        if (EditMode == ViewMode)
            return;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("CostType")).setAsInteger(index);
    });
    dtsBaseInfo->setAfterInsert([this](db::DataSet& record) {
        record.fieldByName(QStringLiteral("TypeNo")).setAsString(DefaultTypeNo);
    });
}

void TfrmExepenseEdit::InitForm()
{
    TfrmRootSet::InitForm();
    // A new record gets only its TypeNo from the insert handler, so the name comes from
    // DefaultTypeName.
    edtType->setText(EditMode == AddMode ? DefaultTypeName : fieldText(QStringLiteral("TypeName")).trimmed());
    cbCostType->setEnabled(EditMode != ViewMode);
    showCostType();
}

void TfrmExepenseEdit::showCostType()
{
    const db::Field cost = dtsBaseInfo->findField(QStringLiteral("CostType"));
    // A missing field or empty data set counts as 0, the blank entry. Values outside 0 to 3 also
    // show blank, but the record keeps them.
    const qint64 value = cost.isValid() && !dtsBaseInfo->isEmpty() ? cost.asInteger() : 0;
    cbCostType->setCurrentIndex(value >= 0 && value < cbCostType->count() ? static_cast<int>(value) : 0);
}

void TfrmExepenseEdit::btnTypeClick()
{
    if (EditMode == ViewMode)
        return;
    TfrmExpenseType dialog(this);
    dialog.ShowModal();
    // Without a pick the record stays untouched and isn't put into edit state.
    if (dialog.PickedNo.isEmpty())
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("TypeNo")).setAsString(dialog.PickedNo);
    edtType->setText(dialog.PickedName);
}

bool TfrmExepenseEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("ExpenseCode")).trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("费用编号不能为空"));
        return false;
    }
    if (fieldText(QStringLiteral("ExpenseName")).trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("费用名称不能为空"));
        return false;
    }
    // Tests the shown name, not TypeNo, so code that changes one must change the other.
    if (edtType->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("费用项目类别不能为空"));
        return false;
    }
    return true;
}

void TfrmExepenseEdit::SaveRecord()
{
    // The qualified name is needed: a plain SaveRecord() would call this method again without end.
    RunInTransaction([this] { TfrmRootSet::SaveRecord(); });
}

void TfrmExepenseEdit::AfterNewRecord()
{
    // With the box empty, CheckInputs refuses the next save until a category is picked.
    edtType->clear();
    showCostType();
}

} // namespace basefamily
