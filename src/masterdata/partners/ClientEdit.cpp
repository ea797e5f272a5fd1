/*
 * Turns the shared partner editor into the client editor by handing the base its column names and
 * captions, then adding a level box, a details page and a new-client flag. The base classes call
 * the overrides here while the form is shown, filled and saved. InitForm, AfterNewRecord and
 * FillDefaults run the base's version first and then add the client's part. For a new client the
 * sharing tokens are emptied before the save, and sharing with the creator is set after it.
 */
#include "masterdata/partners/ClientEdit.h"

#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "masterdata/lookups/RecordChoice.h"
#include "masterdata/basefamily/CategoryDialogs.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTabWidget>

namespace partners {

namespace {

// In each statement used here the first column is the key and the second the name, and the box is
// bound to the record's field named like that key. The box has no parent yet; pageInput puts it
// into a page's layout, which gives it one.
masterdata::RecordChoice* choice(const QString& sql, db::DataSet* record, const QString& fieldName,
                                 const char* objectName)
{
    auto* box = new masterdata::RecordChoice(sql);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setDataField(record, fieldName);
    return box;
}

} // namespace

// The designated initializers must stay in the order in which PartnerColumns declares its members,
// or the code does not compile.
TfrmClientEdit::TfrmClientEdit(QWidget* owner)
    : TfrmPartnerEdit(QStringLiteral("frmClientEdit"), QStringLiteral("客户资料编辑"),
                      {.codeField = QStringLiteral("ClientCode"),
                       .nameField = QStringLiteral("ClientName"),
                       .codeCaption = QStringLiteral("客户编号"),
                       .nameCaption = QStringLiteral("客户名称"),
                       .typeField = QStringLiteral("TypeNo"),
                       .typeNameField = QStringLiteral("TypeName"),
                       .balanceField = QStringLiteral("NeedRecive"),
                       .dayMaxField = QStringLiteral("SDayMax"),
                       .amountMaxField = QStringLiteral("SAmountMax"),
                       .countField = QStringLiteral("SaleCount"),
                       .amountField = QStringLiteral("SaleAmount"),
                       .countCaption = QStringLiteral("销售总次数"),
                       .amountCaption = QStringLiteral("销售总金额"),
                       .preAmountCaption = QStringLiteral("期初应收"),
                       .priceLevelCaption = QStringLiteral("售价级别"),
                       .priceLevelItem = QStringLiteral("销价级别"),
                       .sendAddressCaption = QStringLiteral("送货地址")},
                      owner)
{
    // The base fills rows 0 to 5 of this page, so 6 is the first free one.
    pageEdit(tsBase, 6, 0, QStringLiteral("法人"), QStringLiteral("LegMan"), "edtLegMan");
    cbxClientLevel = choice(QStringLiteral("Select ClientLevelNo,LevelName From JBClientLevel"), dtsBaseInfo,
                            QStringLiteral("ClientLevelNo"), "cbxClientLevel");
    pageInput(tsBase, 6, 1, QStringLiteral("客户等级"), cbxClientLevel);

    tsDetail = new QWidget;
    tsDetail->setObjectName(QStringLiteral("tsDetail"));
    addPage(tsDetail, QStringLiteral("详细信息"));
    cbxSource = choice(QStringLiteral("Select KHSoureceNo,KHSoureceName From KHBSourece"), dtsBaseInfo,
                       QStringLiteral("KHSoureceNo"), "cbxSource");
    pageInput(tsDetail, 0, 0, QStringLiteral("客户来源"), cbxSource);
    cbxStatus = choice(QStringLiteral("Select KHStatusNo,KHStatusNAme From KHBStatus"), dtsBaseInfo,
                       QStringLiteral("KHStatusNo"), "cbxStatus");
    pageInput(tsDetail, 0, 1, QStringLiteral("客户状态"), cbxStatus);
    cbxCredit = choice(QStringLiteral("Select CreditNo,CreaditNAme From KHBCreditLevel"), dtsBaseInfo,
                       QStringLiteral("CreditNo"), "cbxCredit");
    pageInput(tsDetail, 1, 0, QStringLiteral("信用等级"), cbxCredit);
    cbxClientKind = choice(QStringLiteral("Select ClientKindNo,ClientKindName From KHBClientKind"), dtsBaseInfo,
                           QStringLiteral("ClientKindNo"), "cbxClientKind");
    pageInput(tsDetail, 1, 1, QStringLiteral("客户类型"), cbxClientKind);
    cbxIndustry = choice(QStringLiteral("Select IndustryNo,IndustryName From KHBIndustry"), dtsBaseInfo,
                         QStringLiteral("IndustryNo"), "cbxIndustry");
    pageInput(tsDetail, 2, 0, QStringLiteral("行业类型"), cbxIndustry);
    pageEdit(tsDetail, 3, 0, QStringLiteral("需求描述"), QStringLiteral("Demand"), "edtDemand");
    // Disabling the page disables every input on it, so reloadChoices needs to switch only the
    // level box, which sits on tsBase.
    tsDetail->setEnabled(false);

    chkNew = new ui::DBCheckBox(QStringLiteral("新客户"), pnlFlags);
    chkNew->setObjectName(QStringLiteral("chkNew"));
    chkNew->setDataField(dtsBaseInfo, QStringLiteral("NewFlag"));
    // Position 1 lies between 停用 and the stretch that the base added last, which keeps both boxes
    // together.
    static_cast<QHBoxLayout*>(pnlFlags->layout())->insertWidget(1, chkNew);
}

void TfrmClientEdit::reloadChoices()
{
    for (masterdata::RecordChoice* box : {cbxClientLevel, cbxSource, cbxStatus, cbxCredit, cbxClientKind, cbxIndustry})
        box->reload();
    cbxClientLevel->setEnabled(EditMode != ViewMode);
}

void TfrmClientEdit::InitForm()
{
    TfrmPartnerEdit::InitForm();
    reloadChoices();
}

void TfrmClientEdit::AfterNewRecord()
{
    TfrmPartnerEdit::AfterNewRecord();
    reloadChoices();
}

void TfrmClientEdit::FillDefaults()
{
    // The base call comes first because it puts the record into editing, which the assignments
    // below rely on. They are skipped on a change, so an existing client keeps its date and
    // sharing.
    TfrmPartnerEdit::FillDefaults();
    if (EditMode == AddMode) {
        dtsBaseInfo->fieldByName(QStringLiteral("InDate")).setValue(db::Value(common::GetServerTime(connection())));
        // Continued entry copies the client saved before: its sharing tokens
        // are not the new client's, who is shared with its creator alone.
        dtsBaseInfo->fieldByName(QStringLiteral("OperatorRight")).setValue(db::Value());
    }
}

forms::TfrmTypeBase* TfrmClientEdit::CreateTypeDialog()
{
    // btnTypeClick takes ownership and deletes the dialog after use, so a new one has to be
    // returned each time.
    return new basefamily::TfrmClientTpye(this);
}

void TfrmClientEdit::RecordAdded()
{
    // SaveRecord calls this for a new client only, after the record has been written, so the
    // sharing refers to a saved key.
    common::SetClientSharing(connection(), fieldText(KeyField), common::CurrentUserNo, false);
}

} // namespace partners
