/*
 * Edits one employee record: the constructor builds the form and ties its inputs to fields of
 * dtsBaseInfo, and the overrides fill, check and complete that record. Data boxes, check boxes and
 * the two record choices are bound to their fields directly. The sex, diploma and department
 * inputs are not, so their handlers write to the record and InitForm, AfterNewRecord and
 * showChoices copy values back to the screen. While showChoices runs, loading_ keeps its own
 * changes from being taken for the user's. A write to a field is preceded by ui::beginEditing,
 * except in the after-insert handler.
 */
#include "masterdata/employees/EmployeeEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "masterdata/basefamily/CategoryDialogs.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace employees {

namespace {

// Unfiltered on purpose: showChoices runs it as it stands, and cbxShopChange appends a Where
// clause to it, so it must not end in a condition or an ordering of its own.
const QString AllShopTems = QStringLiteral("Select ShopTemNo,ShopTemName From QTShopTem");

} // namespace

TfrmEmployeeEdit::TfrmEmployeeEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmEmployeeEdit"), owner)
{
    setWindowTitle(QStringLiteral("员工资料编辑"));
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    // Turns a logical column into a pair of grid columns: 0 gives label 0 and input 1, 1 gives
    // label 2 and input 3. That is why columns 1 and 3 carry the stretch. Inputs made without a
    // parent are handed to the grid here. The label is returned because the shop labels must later
    // be hidden along with their boxes.
    auto place = [&](int row, int column, const QString& caption, QWidget* input) {
        auto* label = new QLabel(caption, grid);
        label->setBuddy(input);
        input->setParent(grid);
        layout->addWidget(label, row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(input, row, column * 2 + 1);
        return label;
    };
    // Boxes that no other method needs are reachable only by object name, so the names given here
    // are what findChild calls depend on.
    auto edit = [&](int row, int column, const QString& caption, const QString& field, const char* name) {
        auto* box = new ui::DBEdit(grid);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataField(dtsBaseInfo, field);
        place(row, column, caption, box);
        return box;
    };
    edtName = edit(0, 0, QStringLiteral("员工名称"), QStringLiteral("EmployeeName"), "edtName");
    edtCode = edit(0, 1, QStringLiteral("员工编号"), QStringLiteral("EmployeeCode"), "edtCode");

    auto* department = new QWidget;
    auto* departmentLayout = new QHBoxLayout(department);
    departmentLayout->setContentsMargins(0, 0, 0, 0);
    departmentLayout->setSpacing(2);
    edtDepartment = new QLineEdit(department);
    edtDepartment->setObjectName(QStringLiteral("edtDepartment"));
    // Read-only because it holds the department's name, while the record stores DepartmentNo;
    // typed text could not be turned back into a number here.
    edtDepartment->setReadOnly(true);
    btnDepartment = new QPushButton(QStringLiteral("......."), department);
    btnDepartment->setObjectName(QStringLiteral("btnDepartment"));
    // Push buttons in a dialog are auto-default, so without this Enter in an edit box could open
    // the department tree.
    btnDepartment->setAutoDefault(false);
    btnDepartment->setFixedWidth(48);
    departmentLayout->addWidget(edtDepartment, 1);
    departmentLayout->addWidget(btnDepartment);
    place(1, 0, QStringLiteral("部门"), department);
    edit(1, 1, QStringLiteral("年龄"), QStringLiteral("Age"), "edtAge");

    cbxSex = new QComboBox;
    cbxSex->setObjectName(QStringLiteral("cbxSex"));
    cbxSex->setEditable(true);
    cbxSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    place(2, 0, QStringLiteral("性别"), cbxSex);
    // Bound after the items are added: the first item put into an empty combo box becomes current
    // and emits currentTextChanged.
    bindTextChoice(cbxSex, QStringLiteral("Sex"));
    cbxDiploma = new QComboBox;
    cbxDiploma->setObjectName(QStringLiteral("cbxDiploma"));
    cbxDiploma->setEditable(true);
    cbxDiploma->addItems({QStringLiteral("小学"), QStringLiteral("初中"), QStringLiteral("中专"), QStringLiteral("高中"),
                          QStringLiteral("大专"), QStringLiteral("本科"), QStringLiteral("硕士"), QStringLiteral("博士")});
    place(2, 1, QStringLiteral("学历"), cbxDiploma);
    bindTextChoice(cbxDiploma, QStringLiteral("Diploma"));

    auto date = [&](int row, int column, const QString& caption, const QString& field, const char* name) {
        auto* box = new ui::DBDateEdit(grid);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataField(dtsBaseInfo, field);
        place(row, column, caption, box);
    };
    date(3, 0, QStringLiteral("出生日期"), QStringLiteral("BirthDay"), "edtBirthDay");
    date(3, 1, QStringLiteral("入职日期"), QStringLiteral("JoinDate"), "edtJoinDate");
    edit(4, 0, QStringLiteral("联系电话"), QStringLiteral("Telephoe"), "edtTelephoe");
    edit(4, 1, QStringLiteral("传真"), QStringLiteral("Fax"), "edtFax");
    edit(5, 0, QStringLiteral("身份证号"), QStringLiteral("IdCard"), "edtIdCard");
    edit(5, 1, QStringLiteral("Email"), QStringLiteral("Email"), "edtEmail");
    edit(6, 0, QStringLiteral("手机"), QStringLiteral("MobilePhone"), "edtMobilePhone");
    edit(6, 1, QStringLiteral("职位"), QStringLiteral("Duty"), "edtDuty");
    edit(7, 0, QStringLiteral("工资"), QStringLiteral("Wage"), "edtWage");
    edit(7, 1, QStringLiteral("提成率(%)"), QStringLiteral("TSRate"), "edtTSRate");
    edit(8, 0, QStringLiteral("备注"), QStringLiteral("Memo"), "edtMemo");

    cbxShop = new masterdata::RecordChoice(QStringLiteral("Select ShopNo,ShopNAme From QTShop"));
    cbxShop->setObjectName(QStringLiteral("cbxShop"));
    cbxShop->setDataField(dtsBaseInfo, QStringLiteral("ShopNo"));
    lblShop = place(9, 0, QStringLiteral("所 属 店"), cbxShop);
    cbxShopTem = new masterdata::RecordChoice(AllShopTems);
    cbxShopTem->setObjectName(QStringLiteral("cbxShopTem"));
    cbxShopTem->setDataField(dtsBaseInfo, QStringLiteral("ShopTemNo"));
    lblShopTem = place(9, 1, QStringLiteral("所属柜组"), cbxShopTem);
    addInput(QString(), grid);

    auto* flags = new QWidget;
    auto* flagsLayout = new QHBoxLayout(flags);
    flagsLayout->setContentsMargins(0, 0, 0, 0);
    auto check = [&](const QString& caption, const QString& field, const char* name) {
        auto* box = new ui::DBCheckBox(caption, flags);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataField(dtsBaseInfo, field);
        flagsLayout->addWidget(box);
        return box;
    };
    chkCounterman = check(QStringLiteral("业务员"), QStringLiteral("CountermanFlag"), "chkCounterman");
    chkStop = check(QStringLiteral("停用"), QStringLiteral("StopFlag"), "chkStop");
    chkKq = check(QStringLiteral("考勤"), QStringLiteral("IsKq"), "chkKq");
    chkQTEmployee = check(QStringLiteral("导购员"), QStringLiteral("QTEmployeeFlag"), "chkQTEmployee");
    flagsLayout->addStretch(1);
    addInput(QString(), flags);
    FirstInput = edtCode;
    // Hides the shop row until the shop assistant box is ticked by a click. All four widgets must
    // exist by now, since setShopVisible uses them unchecked.
    setShopVisible(false);

    // DefaultTypeNo is read when a record is inserted, not when the form is built, so the
    // department set in the meantime counts. With no default the field is left alone.
    dtsBaseInfo->setAfterInsert([this](db::DataSet& record) {
        if (!DefaultTypeNo.isEmpty())
            record.fieldByName(QStringLiteral("DepartmentNo")).setAsString(DefaultTypeNo);
    });
    connect(btnDepartment, &QPushButton::clicked, this, &TfrmEmployeeEdit::btnDepartmentClick);
    // clicked is emitted for a user's click but not for setChecked, so loading a record into the
    // box neither shows the shop row nor clears the shop fields.
    connect(chkQTEmployee, &QCheckBox::clicked, this, &TfrmEmployeeEdit::chkQTEmployeeClick);
    // Reloading the shop list moves its index too; without the guard showChoices would trigger a
    // needless query for the counter groups.
    connect(cbxShop, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            cbxShopChange();
    });
    resize(620, 440);
}

// Carries text one way only, from the box to the field; showChoices does the reverse. The text
// itself is stored, so a value typed by hand is kept just like one from the list. The field name
// is captured by value because the handler outlives this call.
void TfrmEmployeeEdit::bindTextChoice(QComboBox* box, const QString& fieldName)
{
    connect(box, &QComboBox::currentTextChanged, this, [this, fieldName](const QString& text) {
        // Text set by showChoices must not put the record into editing, a viewed record must not
        // change, and a closed data set has no record to write to.
        if (loading_ || EditMode == ViewMode || !dtsBaseInfo->isOpen())
            return;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(fieldName).setAsString(text);
    });
}

void TfrmEmployeeEdit::setShopVisible(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblShop, cbxShop, lblShopTem, cbxShopTem})
        w->setVisible(visible);
}

// ---- Showing ------------------------------------------------------------------------------

void TfrmEmployeeEdit::showChoices()
{
    // Must stay set until both setCurrentText calls are done, as each of them fires the handler
    // from bindTextChoice.
    loading_ = true;
    cbxShop->reload();
    // Drops any filter left by an earlier cbxShopChange, so a record opens with the groups of all
    // shops on offer until another shop is chosen.
    cbxShopTem->reload(AllShopTems, {});
    cbxSex->setCurrentText(fieldText(QStringLiteral("Sex")));
    cbxDiploma->setCurrentText(fieldText(QStringLiteral("Diploma")));
    loading_ = false;
}

void TfrmEmployeeEdit::InitForm()
{
    // The base form is initialised first; the lines below read the record and EditMode.
    TfrmRootSet::InitForm();
    edtDepartment->setText(fieldText(QStringLiteral("DepartmentName")));
    chkQTEmployee->setVisible(false);
    if (EditMode == AddMode) {
        // Replaces the text set above with the preset department's name. Only the display is set
        // here; the number is written by the after-insert handler.
        edtDepartment->setText(DefaultTypeName);
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("CountermanFlag")).setAsInteger(1);
        dtsBaseInfo->fieldByName(QStringLiteral("IsKq")).setAsInteger(1);
    }
    showChoices();
    // These four are switched by hand according to the mode. The department button stays enabled,
    // and btnDepartmentClick itself returns in ViewMode.
    for (QWidget* w : std::initializer_list<QWidget*>{cbxSex, cbxDiploma, cbxShop, cbxShopTem})
        w->setEnabled(EditMode != ViewMode);
}

void TfrmEmployeeEdit::AfterNewRecord()
{
    // The department box is not bound to the data set, so the previous employee's department would
    // otherwise stay on screen. showChoices then refreshes the sex and diploma boxes for the same
    // reason.
    edtDepartment->clear();
    showChoices();
}

// ---- Choices ----------------------------------------------------------------------------------

void TfrmEmployeeEdit::cbxShopChange()
{
    // The index is -1 when no shop is selected, and then there is no item data to read. Otherwise
    // the data is the ShopNo, not the name shown.
    const QString shopNo = cbxShop->currentIndex() < 0 ? QString() : cbxShop->currentData().toString();
    db::Parameters params;
    params.set(QStringLiteral("ShopNo"), shopNo);
    // With shops S1 (group T1) and S2 (groups T2 and T3), choosing S2 leaves T2 and T3 in the
    // list.
    cbxShopTem->reload(AllShopTems + QStringLiteral(" Where ShopNo=:ShopNo"), params);
}

// Ticking only reveals the shop row; the choices there write their own fields. Unticking clears
// both fields before hiding the row, so no shop or counter group remains on an employee who is no
// longer a shop assistant.
void TfrmEmployeeEdit::chkQTEmployeeClick()
{
    if (!dtsBaseInfo->isOpen())
        return;
    if (chkQTEmployee->isChecked()) {
        setShopVisible(true);
        return;
    }
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("ShopNo")).setValue(db::Value());
    dtsBaseInfo->fieldByName(QStringLiteral("ShopTemNo")).setValue(db::Value());
    setShopVisible(false);
}

void TfrmEmployeeEdit::btnDepartmentClick()
{
    if (EditMode == ViewMode)
        return;
    basefamily::TfrmDepartMent dialog(this);
    dialog.ShowModal();
    // The picked number decides, not the dialog's result: closing the tree without a pick leaves
    // the record and the box untouched and does not start editing.
    if (dialog.PickedNo.isEmpty())
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("DepartmentNo")).setAsString(dialog.PickedNo);
    // The name has to be set together with the number, since nothing else updates this box after a
    // pick.
    edtDepartment->setText(dialog.PickedName);
}

// ---- Saving -----------------------------------------------------------------------------------

bool TfrmEmployeeEdit::CheckInputs()
{
    // Returns false so a check can show its message and end in one statement. An input that is
    // hidden gets the message but not the focus.
    auto refuse = [](const QString& text, QWidget* input) {
        common::ShowInfo(text);
        if (input->isVisible())
            input->setFocus();
        return false;
    };
    // Runs before the other checks, so a blank code is filled in even when the save is then
    // refused for a missing name, and the next attempt finds it set. With width 3 and 007 as the
    // highest code, the new one is 008.
    if (fieldText(QStringLiteral("EmployeeCode")).isEmpty()) {
        const QString code = common::NextNumericCode(connection(), QStringLiteral("JBEmployee"), QStringLiteral("EmployeeCode"), 3);
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("EmployeeCode")).setAsString(code);
    }
    if (fieldText(QStringLiteral("EmployeeName")).isEmpty())
        return refuse(QStringLiteral("员工姓名不能为空"), edtName);
    // Still needed after the numbering above, in case that yields an empty code.
    if (fieldText(QStringLiteral("EmployeeCode")).isEmpty())
        return refuse(QStringLiteral("员工编号不能为空"), edtCode);
    // The flag is compared as text, and both spellings of a set flag are accepted, 1 and true in
    // any case.
    if (fieldText(QStringLiteral("QTEmployeeFlag")) == QLatin1String("1")
        || fieldText(QStringLiteral("QTEmployeeFlag")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        // The selection in the box is tested, not the field. The shop comes first because choosing
        // one reloads the counter groups.
        if (cbxShop->currentIndex() < 0)
            return refuse(QStringLiteral("导购员所属店不能为空"), cbxShop);
        if (cbxShopTem->currentIndex() < 0)
            return refuse(QStringLiteral("导购员所属柜组不能为空"), cbxShopTem);
    }
    return true;
}

void TfrmEmployeeEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    db::Field department = dtsBaseInfo->fieldByName(QStringLiteral("DepartmentNo"));
    // An empty text is replaced by an empty value, so an employee without a department does not
    // store a blank number.
    if (department.asString().isEmpty())
        department.setValue(db::Value());
    // Only a missing flag is filled in; a 0 or 1 already there is kept.
    if (dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).isNull())
        dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).setAsInteger(0);
}

} // namespace employees
