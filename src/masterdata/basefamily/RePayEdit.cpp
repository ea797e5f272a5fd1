#include "masterdata/basefamily/RePayEdit.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>

namespace basefamily {

namespace {

// The save runs in a transaction of its own (SaveRecord), with the balance.
const forms::RecordEditorSetup RePaySetup{
    .formName = "frmRePayEdit",
    .caption = "结算帐户编辑",
    .inputs = {forms::edit("帐户编号", "AccSubjectCode", "edtCode"), forms::edit("帐户名称", "AccSubjectName", "edtName"),
               forms::edit("银行帐号", "BankNo", "edtBankNo"), forms::edit("期初金额", "BeginAmount", "edtBeginAmount")},
    .checks = {{.field = "AccSubjectCode", .message = "帐户编号不能为空"},
               {.field = "AccSubjectName", .message = "帐户名称不能为空"},
               {.field = "TypeNo", .message = "会计科目不能为空"}},
    .width = 360,
};

} // namespace

TfrmRePayEdit::TfrmRePayEdit(QWidget* owner) : TfrmRootSet(RePaySetup, owner)
{
    edtCode = findChild<ui::DBEdit*>(QStringLiteral("edtCode"));
    edtName = findChild<ui::DBEdit*>(QStringLiteral("edtName"));
    edtBankNo = findChild<ui::DBEdit*>(QStringLiteral("edtBankNo"));
    edtBeginAmount = findChild<ui::DBEdit*>(QStringLiteral("edtBeginAmount"));
    cbAccountObj = new QComboBox;
    cbAccountObj->setObjectName(QStringLiteral("cbAccountObj"));
    addInput(QStringLiteral("会计科目"), cbAccountObj);
    resize(360, 260);
    connect(cbAccountObj, &QComboBox::activated, this, [this](int index) {
        if (EditMode == ViewMode || index < 0)
            return;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("TypeNo")).setAsString(cbAccountObj->itemData(index).toString());
    });
}

void TfrmRePayEdit::loadTitles()
{
    cbAccountObj->clear();
    db::DataSet titles(&connection());
    titles.setLockType(db::LockType::ReadOnly);
    titles.setCommandText(QStringLiteral("Select * From JBAccountObj Where ParentNo In( Select TypeNo From JBAccountObj "
                                         "Where TypeName='货币资金')"));
    titles.open();
    for (titles.first(); !titles.eof(); titles.next())
        cbAccountObj->addItem(titles.fieldByName(QStringLiteral("TypeName")).asString().trimmed(),
                              titles.fieldByName(QStringLiteral("TypeNo")).asString().trimmed());
}

void TfrmRePayEdit::showTitle()
{
    cbAccountObj->setCurrentIndex(cbAccountObj->findData(fieldText(QStringLiteral("TypeNo")).trimmed()));
}

void TfrmRePayEdit::InitForm()
{
    TfrmRootSet::InitForm();
    loadTitles();
    showTitle();
    cbAccountObj->setEnabled(EditMode != ViewMode);
}

void TfrmRePayEdit::SaveRecord()
{
    RunInTransaction([this] {
        ui::beginEditing(*dtsBaseInfo);
        const double beginAmount = dtsBaseInfo->fieldByName(QStringLiteral("BeginAmount")).asFloat();
        if (EditMode == AddMode) {
            // Whatever a copied record carried: a new account's balance is its opening amount.
            dtsBaseInfo->fieldByName(QStringLiteral("Amount")).setAsFloat(beginAmount);
        } else {
            // The balance moves by the change of the opening amount as stored
            // now; postings made since the editor read the record stay in it,
            // and the editor never writes the balance it read (the column is
            // not edited, so the record's write leaves it alone).
            db::Parameters params;
            params.set(QStringLiteral("BeginAmount"), beginAmount);
            params.set(QStringLiteral("AccSubjectNo"), fieldText(KeyField));
            connection().execute(QStringLiteral("Update JBAccountDetail Set Amount=IsNull(Amount,0)+(:BeginAmount-IsNull("
                                              "BeginAmount,0)) Where AccSubjectNo=:AccSubjectNo"),
                               &params);
        }
        TfrmRootSet::SaveRecord();
    });
}

} // namespace basefamily
