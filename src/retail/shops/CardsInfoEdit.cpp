/*
 * Edits one card, keeping three plain combo boxes in step with text fields of the record and
 * showing the discount rate and the balance just for the choices that use them. Data flows from
 * the record to the boxes in showRecord and back through the slots made by bindTextChoice.
 * loading_ separates the two directions, so filling the boxes is not mistaken for the operator's
 * choice. Because it silences the visibility slots too, InitForm sets the visibility itself after
 * showRecord.
 */
#include "retail/shops/CardsInfoEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLabel>

namespace shops {

namespace {

// These must equal the item texts given to the boxes in the constructor, or choosing those items
// would not bring up the rate and balance inputs.
const QString FixedDiscount = QStringLiteral("固定折扣");
const QString StoredValueCard = QStringLiteral("储值卡");

const forms::RecordEditorSetup CardEditor{.formName = "frmCardsInfoEdit",
                                          .caption = "会员卡/储值卡编辑",
                                          .twoColumns = true,
                                          .width = 600};

} // namespace

TfrmCardsInfoEdit::TfrmCardsInfoEdit(QWidget* owner) : TfrmRetailEdit(CardEditor, owner)
{
    edtCardsCode = addEdit(QStringLiteral("卡编号"), QStringLiteral("CardsCode"), "edtCardsCode");
    edtHolderName = addEdit(QStringLiteral("持卡人姓名"), QStringLiteral("HolderNAme"), "edtHolderName");
    cbxCardType = addTextChoice(QStringLiteral("卡类型"), QStringLiteral("CardType"), "cbxCardType",
                                {QStringLiteral("普通会员卡"), QStringLiteral("储值卡")});
    cbxSalesType = addTextChoice(QStringLiteral("优惠方式"), QStringLiteral("SalesType"), "cbxSalesType",
                                 {QStringLiteral("会员价消费"), QStringLiteral("累计积分折扣"), QStringLiteral("固定折扣")});
    edtPassword = addEdit(QStringLiteral("卡密码"), QStringLiteral("Password"), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    cbxSex = addTextChoice(QStringLiteral("性    别"), QStringLiteral("Sex"), "cbxSex", {QStringLiteral("男"), QStringLiteral("女")});
    edtSendDate = addDate(QStringLiteral("发卡日期"), QStringLiteral("SendDate"), "edtSendDate");
    edtBeginDate = addDate(QStringLiteral("有效日期"), QStringLiteral("BeginDate"), "edtBeginDate");
    edtBirthDate = addDate(QStringLiteral("生   日"), QStringLiteral("BirhtDate"), "edtBirthDate");
    edtTelephone = addEdit(QStringLiteral("电  话"), QStringLiteral("Telephone"), "edtTelephone");
    edtPostNo = addEdit(QStringLiteral("邮  编"), QStringLiteral("PostNo"), "edtPostNo");
    edtAddress = addEdit(QStringLiteral("地  址"), QStringLiteral("Address"), "edtAddress");
    edtDiscount = addEdit(QStringLiteral("折扣率"), QStringLiteral("Discount"), "edtDiscount");
    edtAmount = addEdit(QStringLiteral("卡内金额"), QStringLiteral("Amount"), "edtAmount");
    edtSendOperator = addEdit(QStringLiteral("发卡人"), QStringLiteral("SendOperator"), "edtSendOperator");
    edtTotalSaleCount = addEdit(QStringLiteral("消费总次数"), QStringLiteral("TotalSaleCount"), "edtTotalSaleCount");
    edtTotalSaleAmount = addEdit(QStringLiteral("消费总金额"), QStringLiteral("TotalSaleAmount"), "edtTotalSaleAmount");
    for (ui::DBEdit* shown : {edtSendOperator, edtTotalSaleCount, edtTotalSaleAmount})
        shown->setReadOnly(true);
    chkStop = addCheck(QStringLiteral("停用"), QStringLiteral("StopFlag"), "chkStop");
    resize(CardEditor.width, 380);
    // After the choice is written into its field: the rate belongs to a fixed
    // discount only, and goes with any other way; the balance to a
    // stored-value card only, and stays.
    connect(cbxSalesType, &QComboBox::currentIndexChanged, this, [this] {
        // Qt runs slots in the order they were connected, and addTextChoice has already connected
        // the one that writes the field. By now an allowed choice has put the record into editing,
        // which the state test below relies on.
        if (loading_)
            return;
        const bool fixed = cbxSalesType->currentText() == FixedDiscount;
        showWithCaption(edtDiscount, fixed);
        const db::DataSetState state = dtsBaseInfo->state();
        // Going from a fixed discount with rate 90 to member prices empties Discount, so
        // CheckInputs and the saved record see no leftover rate.
        if (!fixed && (state == db::DataSetState::Edit || state == db::DataSetState::Insert))
            dtsBaseInfo->fieldByName(QStringLiteral("Discount")).clear();
    });
    connect(cbxCardType, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_ && EditMode != ViewMode)
            showWithCaption(edtAmount, cbxCardType->currentText() == StoredValueCard);
    });
}

// The caption is found through its QLabel buddy, so a label whose buddy is not the input itself
// stays as it is.
void TfrmCardsInfoEdit::showWithCaption(QWidget* input, bool shown)
{
    input->setVisible(shown);
    for (QLabel* label : pnlBody->findChildren<QLabel*>())
        if (label->buddy() == input)
            label->setVisible(shown);
}

ui::DBDateEdit* TfrmCardsInfoEdit::addDate(const QString& caption, const QString& fieldName, const char* objectName)
{
    auto* date = new ui::DBDateEdit;
    date->setObjectName(QString::fromLatin1(objectName));
    addInput(caption, date);
    date->setDataField(dtsBaseInfo, fieldName);
    return date;
}

QComboBox* TfrmCardsInfoEdit::addTextChoice(const QString& caption, const QString& fieldName, const char* objectName,
                                            const QStringList& items)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(objectName));
    // Filling an empty QComboBox selects its first item and signals that; with the slot connected
    // afterwards in bindTextChoice, the signal writes nothing into the record.
    box->addItems(items);
    addInput(caption, box);
    bindTextChoice(box, fieldName);
    return box;
}

void TfrmCardsInfoEdit::bindTextChoice(QComboBox* box, const QString& fieldName)
{
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, fieldName](int index) {
        // An index of -1 means no selection, as showRecord sets for an unknown text, and leaves
        // the field untouched.
        if (loading_ || index < 0 || !dtsBaseInfo->isOpen() || EditMode == ViewMode)
            return;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(fieldName).setAsString(box->currentText());
    });
}

void TfrmCardsInfoEdit::showRecord()
{
    loading_ = true;
    // findText gives -1 when no item matches, so a card without a stored type shows no choice, and
    // CheckInputs asks for one instead of the first item being taken unseen.
    cbxCardType->setCurrentIndex(cbxCardType->findText(fieldText(QStringLiteral("CardType"))));
    cbxSalesType->setCurrentIndex(cbxSalesType->findText(fieldText(QStringLiteral("SalesType"))));
    cbxSex->setCurrentIndex(cbxSex->findText(fieldText(QStringLiteral("Sex"))));
    loading_ = false;
}

void TfrmCardsInfoEdit::InitForm()
{
    TfrmRootSet::InitForm();
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("SendDate")).setAsDateTime(common::GetServerTime(connection()).date().startOfDay());
        dtsBaseInfo->fieldByName(QStringLiteral("Amount")).setAsFloat(0);
        dtsBaseInfo->fieldByName(QStringLiteral("Password")).setAsString(QString());
        dtsBaseInfo->fieldByName(QStringLiteral("SendOperator")).setAsString(common::CurrentUserName);
    }
    showRecord();
    showWithCaption(edtDiscount, fieldText(QStringLiteral("SalesType")).trimmed() == FixedDiscount);
    showWithCaption(edtAmount, fieldText(QStringLiteral("CardType")).trimmed() == StoredValueCard);
    // These boxes are plain Qt widgets tied to the record by the slots above, so their lock in
    // view mode is set here.
    for (QWidget* w : std::initializer_list<QWidget*>{cbxCardType, cbxSalesType, cbxSex})
        w->setEnabled(EditMode != ViewMode);
}

bool TfrmCardsInfoEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("CardsCode")).isEmpty())
        return Refuse(QStringLiteral("卡编号不能为空"), edtCardsCode);
    if (fieldText(QStringLiteral("CardType")).isEmpty())
        return Refuse(QStringLiteral("卡类型不能为空"), cbxCardType);
    if (fieldText(QStringLiteral("SalesType")).isEmpty())
        return Refuse(QStringLiteral("优惠方式不能为空"), cbxSalesType);
    const QDate sent = edtSendDate->dateOrNull();
    const QDate validUntil = edtBeginDate->dateOrNull();
    // The end date is optional, but once given it needs an issue date and must fall after it:
    // issued on 10 May, 10 May is refused and 11 May passes.
    if (validUntil.isValid() && (!sent.isValid() || validUntil <= sent))
        return Refuse(QStringLiteral("有效日期不能小于发卡日期！"), edtBeginDate);
    const QString rate = fieldText(QStringLiteral("Discount")).trimmed();
    if (fieldText(QStringLiteral("SalesType")).trimmed() == QStringLiteral("固定折扣") && rate.isEmpty())
        return RefuseInBox(QStringLiteral("折扣率不能为空！"), edtDiscount);
    if (!rate.isEmpty() && !(rate.toDouble() > 0))
        return RefuseInBox(QStringLiteral("折扣率必须大于0！"), cbxSalesType);
    return true;
}

} // namespace shops
