/*
 * Builds and runs an editor for partner records, with the field names and captions that differ
 * passed in as PartnerColumns. Bound inputs follow dtsBaseInfo by themselves; the category and
 * employee names, the price level and the account type are not bound, so InitForm copies them in
 * and the pickers or FillDefaults write the choices back. CheckInputs supplies a missing code and
 * refuses a missing name. SaveRecord writes the record and, if the opening amount of an existing
 * one changed, corrects its balance in the same transaction, using the amount InitForm remembered.
 */
#include "masterdata/partners/PartnerEdit.h"

#include "platform/db/Connection.h"
#include "common/Messages.h"
#include "common/RecordKeys.h"
#include "forms/TypeBase.h"
#include "masterdata/lookups/Lookups.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace partners {

namespace {

QPushButton* dotsButton(const char* objectName)
{
    auto* button = new QPushButton(QStringLiteral("......."));
    button->setObjectName(QString::fromLatin1(objectName));
    // In a dialog Enter could otherwise press such a button and open a picker while the user is
    // typing.
    button->setAutoDefault(false);
    button->setFixedWidth(48);
    return button;
}

// A read-only name box with its ....... button.
QWidget* pickRow(QLineEdit* name, QPushButton* button)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(name, 1);
    layout->addWidget(button);
    name->setReadOnly(true);
    return row;
}

} // namespace

// Columns is used from here on, since the parameter was moved into it and must not be read again.
// addPage needs pgcMain, and pageInput needs the layout that addPage sets, so tab widget, page and
// inputs are created in this order.
TfrmPartnerEdit::TfrmPartnerEdit(const QString& formName, const QString& caption, PartnerColumns columns,
                                 QWidget* owner)
    : TfrmRootSet(formName, owner), Columns(std::move(columns))
{
    setWindowTitle(caption);
    auto* header = new QWidget;
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    edtName = new ui::DBEdit(header);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setDataField(dtsBaseInfo, Columns.nameField);
    edtCode = new ui::DBEdit(header);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setDataField(dtsBaseInfo, Columns.codeField);
    headerLayout->addWidget(new QLabel(Columns.nameCaption), 0, 0, Qt::AlignRight);
    headerLayout->addWidget(edtName, 0, 1);
    headerLayout->addWidget(new QLabel(Columns.codeCaption), 0, 2, Qt::AlignRight);
    headerLayout->addWidget(edtCode, 0, 3);
    headerLayout->setColumnStretch(1, 1);
    headerLayout->setColumnStretch(3, 1);
    addInput(QString(), header);
    FirstInput = edtCode;

    pgcMain = new QTabWidget;
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    tsBase = new QWidget;
    tsBase->setObjectName(QStringLiteral("tsBase"));
    addPage(tsBase, QStringLiteral("基本信息"));
    edtType = new QLineEdit;
    edtType->setObjectName(QStringLiteral("edtType"));
    btnType = dotsButton("btnType");
    pageInput(tsBase, 0, 0, QStringLiteral("所属类别"), pickRow(edtType, btnType));
    edtEmployee = new QLineEdit;
    edtEmployee->setObjectName(QStringLiteral("edtEmployee"));
    btnEmployee = dotsButton("btnEmployee");
    pageInput(tsBase, 0, 1, QStringLiteral("业务员"), pickRow(edtEmployee, btnEmployee));
    pageEdit(tsBase, 1, 0, QStringLiteral("电话"), QStringLiteral("TelePhone"), "edtTelePhone");
    pageEdit(tsBase, 1, 1, QStringLiteral("传真"), QStringLiteral("Fax"), "edtFax");
    pageEdit(tsBase, 2, 0, QStringLiteral("联系人"), QStringLiteral("LinkMan"), "edtLinkMan");
    pageEdit(tsBase, 2, 1, QStringLiteral("手机"), QStringLiteral("MobilePhone"), "edtMobilePhone");
    pageEdit(tsBase, 3, 0, QStringLiteral("邮编"), QStringLiteral("PostNo"), "edtPostNo");
    pageEdit(tsBase, 3, 1, QStringLiteral("Email"), QStringLiteral("Email"), "edtEmail");
    pageEdit(tsBase, 4, 0, QStringLiteral("通讯地址"), QStringLiteral("Address"), "edtAddress");
    pageEdit(tsBase, 4, 1, Columns.sendAddressCaption, QStringLiteral("SendAddress"), "edtSendAddress");
    pageEdit(tsBase, 5, 0, QStringLiteral("网址"), QStringLiteral("Url"), "edtUrl");
    pageEdit(tsBase, 5, 1, QStringLiteral("备注"), QStringLiteral("Memo"), "edtMemo");

    tsOther = new QWidget;
    tsOther->setObjectName(QStringLiteral("tsOther"));
    addPage(tsOther, QStringLiteral("其他信息"));
    pageEdit(tsOther, 0, 0, QStringLiteral("信用天数"), Columns.dayMaxField, "edtDayMax");
    pageEdit(tsOther, 0, 1, QStringLiteral("信用金额"), Columns.amountMaxField, "edtAmountMax");
    cbxPriceLevel = new QComboBox;
    cbxPriceLevel->setObjectName(QStringLiteral("cbxPriceLevel"));
    // The empty first item makes the index equal to the level: index 3 is level 3 and 0 means
    // none. InitForm and FillDefaults load and store the index on that basis.
    cbxPriceLevel->addItem(QString());
    for (int level = 1; level <= 4; ++level)
        cbxPriceLevel->addItem(Columns.priceLevelItem + QString::number(level));
    pageInput(tsOther, 1, 0, Columns.priceLevelCaption, cbxPriceLevel);
    cbxAccounType = new QComboBox;
    cbxAccounType->setObjectName(QStringLiteral("cbxAccounType"));
    // 收货 is stored as 0 and 月结 as 1, so the order of the items must not change.
    cbxAccounType->addItems({QStringLiteral("收货"), QStringLiteral("月结")});
    pageInput(tsOther, 1, 1, QStringLiteral("结帐类型"), cbxAccounType);
    pageEdit(tsOther, 2, 0, QStringLiteral("开户银行"), QStringLiteral("BankNo"), "edtBankNo");
    pageEdit(tsOther, 2, 1, QStringLiteral("银行帐号"), QStringLiteral("BankAccount"), "edtBankAccount");

    tsBegin = new QWidget;
    tsBegin->setObjectName(QStringLiteral("tsBegin"));
    addPage(tsBegin, QStringLiteral("期初信息"));
    edtPreAmount = pageEdit(tsBegin, 0, 0, Columns.preAmountCaption, QStringLiteral("PreAmount"), "edtPreAmount");
    pageEdit(tsBegin, 1, 0, Columns.countCaption, Columns.countField, "edtCount");
    pageEdit(tsBegin, 2, 0, Columns.amountCaption, Columns.amountField, "edtAmount");
    // Shown, not changed here: the opening amounts move balances and the
    // terms belong to the settlement.
    tsOther->setEnabled(false);
    tsBegin->setEnabled(false);
    addInput(QString(), pgcMain);

    pnlFlags = new QWidget;
    auto* flags = new QHBoxLayout(pnlFlags);
    flags->setContentsMargins(0, 0, 0, 0);
    chkStop = new ui::DBCheckBox(QStringLiteral("停用"), pnlFlags);
    chkStop->setObjectName(QStringLiteral("chkStop"));
    chkStop->setDataField(dtsBaseInfo, QStringLiteral("StopFlag"));
    flags->addWidget(chkStop);
    flags->addStretch(1);
    addInput(QString(), pnlFlags);

    // DefaultTypeNo is read when a record is inserted and not now, so the opener can still set it
    // after construction.
    dtsBaseInfo->setAfterInsert([this](db::DataSet& record) {
        if (!DefaultTypeNo.isEmpty())
            record.fieldByName(Columns.typeField).setAsString(DefaultTypeNo);
    });
    connect(btnType, &QPushButton::clicked, this, &TfrmPartnerEdit::btnTypeClick);
    connect(btnEmployee, &QPushButton::clicked, this, &TfrmPartnerEdit::btnEmployeeClick);
    resize(640, 460);
}

QGridLayout* TfrmPartnerEdit::addPage(QWidget* page, const QString& caption)
{
    auto* layout = new QGridLayout(page);
    layout->setHorizontalSpacing(8);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    // Row 20 lies below the rows used here and takes the spare height, so the inputs stay at the
    // top.
    layout->setRowStretch(20, 1);
    if (!pgcMain->isAncestorOf(page))
        pgcMain->addTab(page, caption);
    return layout;
}

void TfrmPartnerEdit::pageInput(QWidget* page, int row, int column, const QString& caption, QWidget* input)
{
    auto* layout = static_cast<QGridLayout*>(page->layout());
    auto* label = new QLabel(caption, page);
    label->setBuddy(input);
    // Each input takes two grid columns: column 0 uses 0 and 1, column 1 uses 2 and 3. The inputs
    // thus fall on 1 and 3, which addPage stretches.
    layout->addWidget(label, row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(input, row, column * 2 + 1);
}

ui::DBEdit* TfrmPartnerEdit::pageEdit(QWidget* page, int row, int column, const QString& caption,
                                      const QString& fieldName, const char* objectName)
{
    auto* edit = new ui::DBEdit(page);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setDataField(dtsBaseInfo, fieldName);
    pageInput(page, row, column, caption, edit);
    return edit;
}

// ---- Showing ----------------------------------------------------------------------------

void TfrmPartnerEdit::InitForm()
{
    TfrmRootSet::InitForm();
    edtType->setText(EditMode == AddMode ? DefaultTypeName : fieldText(Columns.typeNameField));
    edtEmployee->setText(fieldText(QStringLiteral("EmployeeName")));
    // A level outside the list is brought into it, and text that is not a number becomes 0: 7
    // selects index 4.
    cbxPriceLevel->setCurrentIndex(std::clamp(fieldText(QStringLiteral("PriceLevel")).toInt(), 0, 4));
    cbxAccounType->setCurrentIndex(std::clamp(fieldText(QStringLiteral("AccounType")).toInt(), 0, 1));
    const QString preAmount = fieldText(QStringLiteral("PreAmount"));
    // An empty amount is remembered as 0, the same text SaveRecord uses for a null one, so an
    // untouched record shows no difference.
    loadedPreAmount_ = preAmount.isEmpty() ? QStringLiteral("0") : preAmount;
    pgcMain->setCurrentIndex(0);
}

void TfrmPartnerEdit::AfterNewRecord()
{
    // These two boxes have no data field, so the text of the previous record would stay in them.
    edtType->clear();
    edtEmployee->clear();
}

// ---- Pickers --------------------------------------------------------------------------------

void TfrmPartnerEdit::btnTypeClick()
{
    if (EditMode == ViewMode)
        return;
    // The pointer frees the dialog on each way out, even if it has this form as its parent: a
    // deleted Qt child leaves its parent's list.
    std::unique_ptr<forms::TfrmTypeBase> dialog(CreateTypeDialog());
    dialog->ShowModal();
    // With nothing picked the record is not put into editing, so a cancelled dialog leaves it
    // unchanged.
    if (dialog->PickedNo.isEmpty())
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(Columns.typeField).setAsString(dialog->PickedNo);
    edtType->setText(dialog->PickedName);
}

void TfrmPartnerEdit::btnEmployeeClick()
{
    if (EditMode == ViewMode)
        return;
    db::DataSet employee(&connection());
    // The conditions are tested from left to right: employee is asked whether it is empty only
    // after the lookup succeeded and the set is open. The filter asks for employees with
    // CountermanFlag=1.
    if (!masterdata::LookupEmployee(connection(), QStringLiteral("EmployeeName"), QString(), QStringLiteral("CountermanFlag=1"),
                                    employee)
        || !employee.isOpen() || employee.isEmpty())
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("EmployeeNo")).setAsString(employee.fieldByName(QStringLiteral("EmployeeNo")).asString());
    edtEmployee->setText(employee.fieldByName(QStringLiteral("EmployeeName")).asString());
}

// ---- Saving -------------------------------------------------------------------------------------

bool TfrmPartnerEdit::CheckInputs()
{
    if (fieldText(Columns.codeField).isEmpty()) {
        // A blank code is filled before either check, so the code check below fails only when no
        // code could be made. The code stays in the record if the name turns out to be missing,
        // and the next save does not fetch another.
        const QString code = common::NextNumericCode(connection(), RecordTable, Columns.codeField, 4);
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(Columns.codeField).setAsString(code);
    }
    if (fieldText(Columns.nameField).isEmpty()) {
        common::ShowInfo(Columns.nameCaption + QStringLiteral("不能为空"));
        edtName->setFocus();
        return false;
    }
    if (fieldText(Columns.codeField).isEmpty()) {
        common::ShowInfo(Columns.codeCaption + QStringLiteral("不能为空"));
        edtCode->setFocus();
        return false;
    }
    return true;
}

void TfrmPartnerEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    db::Field type = dtsBaseInfo->fieldByName(Columns.typeField);
    // A category left empty is stored as null and not as an empty text.
    if (type.asString().isEmpty())
        type.setValue(db::Value());
    if (dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).isNull())
        dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).setAsInteger(0);
    // The two boxes are not bound to the record, so their indexes are copied here; -1, no
    // selection, is stored as 0.
    dtsBaseInfo->fieldByName(QStringLiteral("PriceLevel")).setAsInteger(std::max(cbxPriceLevel->currentIndex(), 0));
    dtsBaseInfo->fieldByName(QStringLiteral("AccounType")).setAsInteger(std::max(cbxAccounType->currentIndex(), 0));
    if (EditMode == AddMode) {
        // A new record owes its opening amount, whatever the record it was
        // copied from owed.
        const db::Field preAmount = dtsBaseInfo->fieldByName(QStringLiteral("PreAmount"));
        dtsBaseInfo->fieldByName(Columns.balanceField).setValue(preAmount.isNull() ? db::Value(0) : preAmount.value());
    }
}

void TfrmPartnerEdit::SaveRecord()
{
    const bool adding = EditMode == AddMode;
    const db::Field preAmount = dtsBaseInfo->fieldByName(QStringLiteral("PreAmount"));
    const QString newPreAmount = preAmount.isNull() ? QStringLiteral("0") : preAmount.asString();
    RunInTransaction([&] {
        // The two amounts are compared as texts. The same number written differently, such as 100
        // and 100.00, only leads to an update by zero.
        if (!adding && newPreAmount != loadedPreAmount_) {
            db::Parameters params;
            params.set(QStringLiteral("NewPre"), preAmount.isNull() ? db::Value(0) : preAmount.value());
            params.set(QStringLiteral("OldPre"), db::Value(loadedPreAmount_.toDouble()));
            params.set(QStringLiteral("KeyValue"), fieldText(KeyField));
            // Only the difference is applied, to the balance as it stands in the table: with 500
            // there, an opening amount going from 100 to 150 gives 500+150-100=550. A null balance
            // counts as 0. Names go in through arg because SQL parameters can carry only values.
            connection().execute(
                QStringLiteral("Update %1 Set %2=IsNull(%2,0)+:NewPre-:OldPre Where %3=:KeyValue")
                    .arg(RecordTable, Columns.balanceField, KeyField),
                &params);
        }
        // The record is written before RecordAdded runs, so an override can refer to it, and both
        // stay inside the one transaction.
        TfrmRootSet::SaveRecord();
        if (adding)
            RecordAdded();
    });
    // From now on the saved amount is the old one; without this a second save from the same form
    // would apply the difference again. If the transaction throws, this line is not reached and
    // the former value stays.
    loadedPreAmount_ = newPreAmount;
}

} // namespace partners
