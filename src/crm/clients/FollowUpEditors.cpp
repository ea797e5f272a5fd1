/*
 * Describes the client editors as rows of data and adds code for the two that write more than
 * their own record. CreateClientEditor picks the class by form name, and ClientSetSetupOf supplies
 * its inputs and checks from the static table in setups(). The opportunity editor keeps its goods
 * lines in dtsDetail: InitForm loads them, AddGoods and typing change them, lineChanged keeps
 * prices, amounts and differences in step, FillDefaults carries the summed difference into the
 * record, and SaveFurther replaces the stored lines. Code that writes into a line blocks field
 * events first, so lineChanged answers typing, not the program's own writes.
 */
#include "crm/clients/FollowUpEditors.h"

#include "common/Rights.h"
#include "common/InsertStatements.h"
#include "common/Messages.h"
#include "masterdata/goods/GoodsLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

namespace clients {

namespace {

using In = ClientSetInput;
using After = ClientSetSetup::AfterSave;

// The objectName is more than a label: a setup's checks and mainInput refer to their input by it,
// and the opportunity editor looks up edtDiffAmount by it, so a rename has to be carried through
// to those places.
In edit(const char* caption, const char* field, const char* objectName)
{
    return {.kind = In::Edit, .caption = caption, .field = field, .objectName = objectName};
}
In memo(const char* caption, const char* field, const char* objectName)
{
    return {.kind = In::Memo, .caption = caption, .field = field, .objectName = objectName};
}
In date(const char* caption, const char* field, const char* objectName)
{
    return {.kind = In::Date, .caption = caption, .field = field, .objectName = objectName};
}
// The key column of the list takes the same name as the record's field, so this helper fits only a
// list whose key is named alike, such as CMeansNo in both the contact record and KHContactMeans.
In codeList(const char* caption, const char* field, const char* objectName, const char* sql, const char* nameColumn)
{
    return {.kind = In::CodeList, .caption = caption, .field = field, .objectName = objectName, .listSql = sql,
            .keyColumn = field, .nameColumn = nameColumn};
}
// The field is fixed to UserNo, so a setup can hold one such input; the checks on UserNo point at
// the objectName given here.
In operators(const char* caption, const char* objectName)
{
    return {.kind = In::Operators, .caption = caption, .field = "UserNo", .objectName = objectName};
}
// Both the field and the object name are fixed, so a second one in the same setup would bind
// LinkManNo twice and make cmbLinkMan ambiguous.
In persons(const char* caption)
{
    return {.kind = In::Persons, .caption = caption, .field = "LinkManNo", .objectName = "cmbLinkMan"};
}

// A code table's editor: an optional code, the name and the remark; the
// editor stays on the saved record.
ClientSetSetup codeEditor(const char* formName, const char* caption, const char* codeCaption, const char* codeField,
                          const char* nameCaption, const char* nameField, const char* failureText)
{
    ClientSetSetup s{.formName = formName, .caption = caption, .afterSave = After::StayOpen, .width = 360};
    // The code input and its check are added together or not at all. They go in before the name,
    // so the code is the first input and the first check in the lists.
    if (*codeField) {
        s.inputs.push_back(edit(codeCaption, codeField, "edtCode"));
        s.checks.push_back({codeField, "编号不能为空", "edtCode"});
    }
    s.inputs.push_back(edit(nameCaption, nameField, "edtName"));
    s.inputs.push_back(edit("备注", "Memo", "edtMemo"));
    s.checks.push_back({nameField, "名称不能为空", "edtName"});
    // Has to name an input that was really added above: edtCode exists only when there is a code
    // field.
    s.mainInput = *codeField ? "edtCode" : "edtName";
    s.failureText = failureText;
    return s;
}

const char* const SameCode = "保存失败，已存在相同编号";
const char* const SameCodeOrName = "保存失败，已存在相同编号或名称";

// Built on the first call and kept until the program ends, so references handed out by
// ClientSetSetupOf stay valid. The table is const: a change to one editor's setup at run time
// would need a copy.
const std::vector<ClientSetSetup>& setups()
{
    // In each row the third member of a check is the objectName of an input in the same row. The
    // columns of the code tables also stand in codePages() in KHBaseData.cpp, spelled the same
    // way, and the code lists above name some of them again, so a column rename has to reach all
    // of these places.
    static const std::vector<ClientSetSetup> table = {
        {.formName = "frmContactEdit",
         .caption = "编辑联系记录",
         .inputs = {date("联系日期", "ContactDate", "dtContactDate"),
                    codeList("联系方式", "CMeansNo", "cmbMeans", "Select* FRom KHContactMeans", "CMeansName"),
                    codeList("联系性质", "CKindNo", "cmbKind", "Select* FRom KHContactKind", "CKindNAme"),
                    memo("联系内容", "Content", "memContent"), memo("反馈信息", "BackMsg", "memBackMsg"),
                    date("下次联系日期", "NextDdate", "dtNextDate"), persons("客户联系人")},
         .checks = {{"CMeansNo", "联系人方式不能为空", "cmbMeans"},
                    {"CKindNo", "联系性质名称不能为空", "cmbKind"},
                    {"Content", "联系内容不能为空", "memContent"}},
         .mainInput = "memContent",
         .todayField = "ContactDate"},
        {.formName = "frmContactManEdit",
         .caption = "编辑联系人",
         .inputs = {edit("编  号", "LinkManCode", "edtCode"), edit("姓  名", "LinkManName", "edtName"),
                    edit("部  门", "Department", "edtDepartment"),
                    {.kind = In::Items, .caption = "性  别", .field = "Sex", .objectName = "cmbSex", .items = {"男", "女"}},
                    edit("职  务", "Duty", "edtDuty"), edit("电  话", "TelePhone", "edtTelePhone"),
                    date("生  日", "BirthDate", "dtBirthDate"), edit("手  机", "MobilPhone", "edtMobilPhone"),
                    edit("E_Mail", "Email", "edtEmail"), edit("QQ", "QQ", "edtQQ"), edit("MSN", "MSN", "edtMSN"),
                    edit("地  址", "Address", "edtAddress"), edit("备  注", "Memo", "edtMemo"),
                    {.kind = In::Check, .caption = "主联系人", .field = "MainFlag", .objectName = "chkMain"}},
         .checks = {{"LinkManCode", "联系人编号不能为空", "edtCode"}, {"LinkManName", "联系人名称不能为空", "edtName"}},
         .mainInput = "edtCode",
         .twoColumns = true,
         .width = 620},
        {.formName = "frmKHSaleChance",
         .caption = "销售机会编辑",
         .inputs = {edit("机会主题", "Theme", "edtTheme"),
                    codeList("机会等级", "ChanceLevelNo", "cmbChanceLevel", "Select* FRom KHBChanceLevel ", "ChanceLeveName"),
                    operators("我方报价人", "cmbUser"), persons("客户报价人"), date("预计成交日", "PreDate", "dtPreDate"),
                    edit("预计成交额", "PreAmount", "edtPreAmount"), edit("双方报价差额", "DiffAmount", "edtDiffAmount"),
                    date("录入时间", "CreateDate", "dtCreateDate"),
                    {.kind = In::Check, .caption = "是否已完成", .field = "FinishFlag", .objectName = "chkFinish"},
                    memo("销售机会描述", "Description", "memDescription")},
         .checks = {{"Theme", "主题不能为空", "edtTheme"}, {"ChanceLevelNo", "机会等级不能为空", "cmbChanceLevel"}},
         .mainInput = "edtTheme",
         .afterSave = After::Close,
         .twoColumns = true,
         .width = 960},
        {.formName = "frmKHServer",
         .caption = "客户服务记录",
         .inputs = {date("服务日期", "ServerDate", "dtServerDate"), persons("客户联系人"), operators("受理人", "cmbUser"),
                    edit("电  话", "ContactPhone", "edtContactPhone"), edit("手   机", "MobilePohne", "edtMobilePohne"),
                    edit("服务天数", "ServerDays", "edtServerDays"), memo("服务内容", "ServerContent", "memContent"),
                    memo("解决方法", "Method", "memMethod")},
         .checks = {{"UserNo", "受理人编号不能为空", "cmbUser"}, {"ServerContent", "服务内容不能为空", "memContent"}},
         .mainInput = "memContent"},
        {.formName = "frmKHInterview",
         .caption = "客户回访记录编辑",
         .inputs = {date("回访日期", "InterviewDate", "dtInterviewDate"), operators("受理人", "cmbUser"),
                    persons("客户联系人"), edit("回访时间", "InterViewTime", "edtInterViewTime"),
                    memo("回访内容", "InterviewContent", "memContent"), memo("反馈信息", "BackMSG", "memBackMsg"),
                    codeList("回访类型", "InteviewTypeNo", "cmbType", "Select* FRom KHBInterviewType ", "InteviewTypeName")},
         .checks = {{"UserNo", "受理人编号不能为空", "cmbUser"}, {"InterviewContent", "回访内容不能为空", "memContent"}},
         .mainInput = "memContent"},
        {.formName = "frmKHCompact",
         .caption = "客户相关合同编辑",
         .inputs = {date("签订日期", "EndorseDate", "dtEndorseDate"), operators("我方签订人", "cmbUser"),
                    persons("客户签订人"), date("生效日期", "ExcueDate", "dtExcueDate"), date("结束日期", "EndDate", "dtEndDate"),
                    edit("合同主题", "CompactName", "edtName"), memo("合同内容", "CompactContent", "memContent")},
         .checks = {{"CompactName", "合同主题不能为空", "edtName"}, {"CompactContent", "合同内容不能为空", "memContent"}},
         .mainInput = "memContent"},
        {.formName = "frmKHStop",
         .caption = "终止合作编辑",
         .inputs = {date("终止日期", "StopDate", "dtStopDate"), memo("终止原因", "Reasons", "memReasons")},
         .checks = {{"Reasons", "终止原因不能为空", "memReasons"}},
         .mainInput = "memReasons",
         .afterSave = After::StayOpen},
        // The code tables' editors.
        codeEditor("frmClientSoureEdit", "客户来源编辑", "来源编号", "KHSoureceCode", "来源名称", "KHSoureceName", SameCode),
        codeEditor("frmClientStatusEdit", "客户状态编辑", "状态编号", "KHStatusCode", "状态名称", "KHStatusNAme", SameCode),
        codeEditor("frmCllientKindEdit", "客户类型编辑", "", "", "客户类型名称", "ClientKindName", SameCodeOrName),
        codeEditor("frmIndustryEdit", "行业类型编辑", "", "", "行业类型名称", "IndustryName", SameCodeOrName),
        codeEditor("frmCreditLevelEdit", "信用等级编辑", "", "", "信用等级名称", "CreaditNAme", SameCodeOrName),
        codeEditor("frmContactMeansEdit", "联系方式编辑", "", "", "联系方式名称", "CMeansName", SameCodeOrName),
        codeEditor("frmContactKindEdit", "联系性质编辑", "", "", "联系性质名称", "CKindNAme", SameCodeOrName),
        codeEditor("frmSaleChanceLevelEdit", "销售机会等级编辑", "", "", "机会等级名称", "ChanceLeveName", SameCodeOrName),
        codeEditor("frmInterviewType", "客户回访类型编辑", "", "", "回访类型名称", "InteviewTypeName", SameCode),
    };
    return table;
}

// Reads from the record the cursor stands on; the caller has to be on the right line.
double number(db::DataSet& lines, const char* field)
{
    return lines.fieldByName(QString::fromLatin1(field)).asFloat();
}

// Counts as a field change like any typed value, so lineChanged holds a FieldEventsBlocker while
// it calls this.
void set(db::DataSet& lines, const char* field, double value)
{
    lines.fieldByName(QString::fromLatin1(field)).setAsFloat(value);
}

} // namespace

// Linear, case-sensitive search by form name. An unknown name throws instead of returning a
// default, which also stops the constructors below, since they call this while initialising their
// base.
const ClientSetSetup& ClientSetSetupOf(const QString& formName)
{
    for (const ClientSetSetup& s : setups())
        if (formName == QLatin1String(s.formName))
            return s;
    throw std::invalid_argument("no client editor " + formName.toStdString());
}

// The two special names must be tested before the general return. Their setups are in the table
// too, so the base class would open with the same inputs but would save neither the goods lines
// nor the client's StopFlag.
TfrmRootClientSet* CreateClientEditor(const QString& formName, QWidget* owner)
{
    if (formName == QLatin1String("frmKHSaleChance"))
        return new TfrmKHSaleChance(owner);
    if (formName == QLatin1String("frmKHStop"))
        return new TfrmKHStop(owner);
    return new TfrmRootClientSet(ClientSetSetupOf(formName), owner);
}

// ---- The opportunity ----------------------------------------------------------------------

TfrmKHSaleChance::TfrmKHSaleChance(QWidget* owner)
    : TfrmRootClientSet(ClientSetSetupOf(QStringLiteral("frmKHSaleChance")), owner)
{
    // The difference is calculated from the lines in FillDefaults, which overwrites anything in
    // this field, so typing here is shut off.
    if (auto* diff = qobject_cast<QLineEdit*>(inputWidget(QStringLiteral("edtDiffAmount"))))
        diff->setReadOnly(true);
    // Created without a connection; InitForm supplies it before the first open. The form is the
    // parent and deletes the data set with itself.
    dtsDetail = new db::DataSet(nullptr, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    dbgDetail = new ui::DataGrid(this);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    dbgDetail->setDataSet(dtsDetail);
    dbgDetail->setMinimumHeight(180);
    // Only columns created with sum set to true get a footer total: quantity, the amounts and the
    // difference. Unit prices are left out because adding them up has no meaning.
    auto column = [](const char* field, const char* title, int width, bool readOnly, bool sum = false) {
        ui::GridColumn c = ui::GridColumn::fixed(QString::fromLatin1(field), QString::fromUtf8(title), width, readOnly);
        c.footerSum = sum;
        return c;
    };
    std::vector<ui::GridColumn> columns = {
        column("GoodsName", "商品名称", 150, true),       column("CPrice", "成本价", 70, true),
        column("Quantity", "数量", 70, false, true),        column("CAmount", "成本金额", 80, true, true),
        column("WePrice", "我方报价|单价", 80, false),      column("WeAmount", "我方报价|金额", 90, false, true),
        column("ClientPrice", "客户报价|单价", 80, false),  column("ClientAmount", "客户报价|金额", 90, false, true),
        column("DiffAmount", "报价差额", 80, true, true),   column("Memo", "备注", 120, false)};
    // Relies on GoodsName being first in the list; another first column would take over the footer
    // caption.
    columns.front().footerCaption = true;
    dbgDetail->setColumns(columns);
    dbgDetail->setFooterVisible(true);
    popDetail = new QMenu(this);
    popDetail->setObjectName(QStringLiteral("popDetail"));
    QAction* add = popDetail->addAction(QStringLiteral("新增"));
    QAction* remove = popDetail->addAction(QStringLiteral("删除行"));
    // Works only while the current cell is in the GoodsName column, the same condition as for a
    // double click. InitForm puts the current column there, so the action is usable as soon as the
    // form opens.
    connect(add, &QAction::triggered, this, [this] {
        if (dbgDetail->currentColumn() == dbgDetail->columnOfField(QStringLiteral("GoodsName")))
            PickGoods();
    });
    connect(remove, &QAction::triggered, this, &TfrmKHSaleChance::DeleteLine);
    dbgDetail->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgDetail, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popDetail->popup(dbgDetail->viewport()->mapToGlobal(at)); });
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == dbgDetail->columnOfField(QStringLiteral("GoodsName")))
            PickGoods();
    });
    // The hook that drives the calculation: a changed field is passed on by name, and lineChanged
    // decides whether it matters.
    dtsDetail->setOnFieldChange([this](db::Field field) { lineChanged(field.name()); });
    // Index 1 puts the grid after the first item of the base form's layout, with stretch 1 so that
    // it takes up extra height. With another kind of layout the grid is not inserted.
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout()))
        layout->insertWidget(1, dbgDetail, 1);
    resize(width(), height() + 220);
}

// The base runs first, and EditMode and KeyValue are read after it to choose the lines to load.
// The data set is closed if an earlier run left it open, then configured, filled and given its
// empty last line.
void TfrmKHSaleChance::InitForm()
{
    TfrmRootClientSet::InitForm();
    if (dtsDetail->isOpen())
        dtsDetail->close();
    dtsDetail->setConnection(&connection());
    // Set before opening. Edits in the grid are not meant to reach the table one by one;
    // SaveFurther writes all lines with its own statements.
    dtsDetail->setLocalOnly(true);
    dtsDetail->setLockType(db::LockType::BatchOptimistic);
    QString sql = QStringLiteral(" Select a.*,b.GoodsCode,b.GoodsName From KHSaleChanceDetail  a  Left Join JBGoods   b On "
                                 "a.GoodsNo=b.GoodsNo");
    // Starts from an empty parameter set, so a SaleChanceNo from an earlier run does not linger
    // when the form is next used for adding.
    dtsDetail->parameters() = db::Parameters();
    if (EditMode == AddMode) {
        // A condition that is never true: the query returns no rows but still delivers the
        // columns, which the grid and AddGoods need.
        sql += QStringLiteral("  Where 1=2");
    } else {
        sql += QStringLiteral("  Where SaleChanceNo=:SaleChanceNo");
        dtsDetail->parameters().set(QStringLiteral("SaleChanceNo"), KeyValue);
    }
    dtsDetail->setCommandText(sql);
    dtsDetail->open();
    common::ApplyCostVisibility(connection(), *dtsDetail, QStringLiteral("CPrice"), QStringLiteral("CAmount"));
    dbgDetail->setReadOnly(EditMode == ViewMode);
    // Needs the open data set and the known EditMode. Appending moves the cursor to the new line,
    // hence the first() that follows.
    appendEmptyLine();
    dtsDetail->first();
    dbgDetail->setCurrentColumn(dbgDetail->columnOfField(QStringLiteral("GoodsName")));
}

// The row counts from 0, unlike setRecNo, which counts from 1. A line is empty when it has no
// GoodsNo, whatever else was typed into it.
bool TfrmKHSaleChance::emptyLine(int row) const
{
    return dtsDetail->value(row, dtsDetail->fieldIndex(QStringLiteral("GoodsNo"))).toString().isEmpty();
}

// Can be called repeatedly: when the last line is already empty nothing is added, so there are
// never two in a row from here. It does nothing in view mode or while the data set is closed.
void TfrmKHSaleChance::appendEmptyLine()
{
    if (EditMode == ViewMode || !dtsDetail->isOpen())
        return;
    // A line still being edited is posted first, so that the row count and the test of the last
    // line see its final state.
    if (dtsDetail->state() == db::DataSetState::Edit || dtsDetail->state() == db::DataSetState::Insert)
        dtsDetail->post();
    const int rows = dtsDetail->rowCount();
    if (rows > 0 && emptyLine(rows - 1))
        return;
    db::FieldEventsBlocker quiet(*dtsDetail);
    dtsDetail->append();
    dtsDetail->post();
}

// Checks for a duplicate, fills or appends a line, restores the empty last line and returns the
// cursor to the new goods. The amounts are not set here; they follow from lineChanged once a
// quantity or price is typed.
bool TfrmKHSaleChance::AddGoods(const QString& goodsNo, const QString& goodsCode, const QString& goodsName, double costPrice)
{
    if (EditMode == ViewMode)
        return false;
    if (dtsDetail->state() == db::DataSetState::Edit || dtsDetail->state() == db::DataSetState::Insert)
        dtsDetail->post();
    // Compares by row number without moving the cursor, so a refusal leaves the user on the same
    // line. The match is on GoodsNo, not on the code or name.
    for (int row = 0; row < dtsDetail->rowCount(); ++row)
        if (dtsDetail->value(row, dtsDetail->fieldIndex(QStringLiteral("GoodsNo"))).toString() == goodsNo) {
            common::ShowInfo(QStringLiteral("已存在该商品！"));
            return false;
        }
    {
        // The inner braces end the block on field events once the line is posted. Without it,
        // setting Quantity would run lineChanged on a half-filled line.
        db::FieldEventsBlocker quiet(*dtsDetail);
        // The empty line takes the goods; the grid ends with a new one.
        const int rows = dtsDetail->rowCount();
        // With 3 rows of which the last is empty, emptyLine(2) is true and setRecNo(3) goes to
        // that same row: one counts from 0, the other from 1.
        if (rows > 0 && emptyLine(rows - 1)) {
            dtsDetail->setRecNo(rows);
            dtsDetail->edit();
        } else {
            dtsDetail->append();
        }
        dtsDetail->fieldByName(QStringLiteral("GoodsNo")).setAsString(goodsNo);
        dtsDetail->fieldByName(QStringLiteral("GoodsCode")).setAsString(goodsCode);
        dtsDetail->fieldByName(QStringLiteral("GoodsName")).setAsString(goodsName);
        dtsDetail->fieldByName(QStringLiteral("CPrice")).setAsFloat(costPrice);
        dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsFloat(0);
        dtsDetail->post();
    }
    // Remembered before appendEmptyLine moves the cursor. Filling record 3 gives 3 here; the new
    // empty line becomes record 4, and the cursor then goes back to 3.
    const int added = dtsDetail->recNo();
    appendEmptyLine();
    dtsDetail->setRecNo(added);   // the quantity and prices are typed next
    return true;
}

// Takes over just the record the picker's result stands on. A cancelled or empty choice changes
// nothing, and AddGoods itself reports a duplicate. The picker's CostPrice is stored in the line
// as CPrice.
void TfrmKHSaleChance::PickGoods()
{
    if (EditMode == ViewMode)
        return;
    db::DataSet chosen;
    if (!goods::LookupGoods(connection(), QStringLiteral("GoodsName"), QString(), QString(), chosen) || !chosen.isOpen()
        || chosen.isEmpty())
        return;
    AddGoods(chosen.fieldByName(QStringLiteral("GoodsNo")).asString(),
             chosen.fieldByName(QStringLiteral("GoodsCode")).asString(),
             chosen.fieldByName(QStringLiteral("GoodsName")).asString(),
             chosen.fieldByName(QStringLiteral("CostPrice")).asFloat());
}

// Removes the line from the grid's data only; the stored lines stay until SaveFurther runs.
// Deleting the empty last line has no lasting effect, since appendEmptyLine puts it back.
void TfrmKHSaleChance::DeleteLine()
{
    if (EditMode == ViewMode || !dtsDetail->isOpen() || dtsDetail->isEmpty())
        return;
    dtsDetail->deleteRecord();
    appendEmptyLine();
}

// Prices and amounts determine each other through the quantity. With quantity 4, a WePrice of 25
// gives WeAmount 100 and a ClientPrice of 20 gives ClientAmount 80, so DiffAmount is 20. Typing 90
// as WeAmount then sets WePrice to 22.5 and DiffAmount to 10.
void TfrmKHSaleChance::lineChanged(const QString& field)
{
    static const QStringList watched = {"Quantity", "WePrice", "ClientPrice", "WeAmount", "ClientAmount"};
    if (!watched.contains(field, Qt::CaseInsensitive))
        return;
    db::DataSet& l = *dtsDetail;
    // The writes below hit watched fields themselves; without the blocker each would call this
    // method again.
    db::FieldEventsBlocker quiet(l);
    const double quantity = number(l, "Quantity");
    const QString f = field.toLower();
    // A new quantity keeps the unit prices and recalculates all three amounts, so an amount typed
    // earlier survives only through the price derived from it.
    if (f == QLatin1String("quantity")) {
        set(l, "CAmount", quantity * number(l, "CPrice"));
        set(l, "WeAmount", quantity * number(l, "WePrice"));
        set(l, "ClientAmount", quantity * number(l, "ClientPrice"));
    } else if (f == QLatin1String("weprice")) {
        set(l, "WeAmount", quantity * number(l, "WePrice"));
    } else if (f == QLatin1String("clientprice")) {
        set(l, "ClientAmount", quantity * number(l, "ClientPrice"));
    } else if (f == QLatin1String("weamount")) {
        // With quantity 0 no price can be derived: the typed amount stays, the price is left as it
        // was, and the difference is still updated. The last branch treats ClientAmount the same
        // way, the only watched field left by then.
        if (quantity != 0)
            set(l, "WePrice", number(l, "WeAmount") / quantity);
    } else if (quantity != 0) {
        set(l, "ClientPrice", number(l, "ClientAmount") / quantity);
    }
    set(l, "DiffAmount", number(l, "WeAmount") - number(l, "ClientAmount"));
}

// Posts the line still being typed so that its difference is part of the sum. Lines with
// differences of 20 and -5 give the record a DiffAmount of 15.
void TfrmKHSaleChance::FillDefaults()
{
    TfrmRootClientSet::FillDefaults();
    if (dtsDetail->state() == db::DataSetState::Edit || dtsDetail->state() == db::DataSetState::Insert)
        dtsDetail->post();
    // The record's difference is the lines' sum, none when every line is gone.
    const double diff = dtsDetail->sums({dtsDetail->fieldIndex(QStringLiteral("DiffAmount"))}).at(0);
    // The record has to be in an editing state before a field is set from code, as the user may
    // have changed only the lines.
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("DiffAmount")).setAsFloat(diff);
}

// Deletes the stored lines, tidies the grid's lines, then inserts them. The key is taken from the
// record, not from KeyValue, which InitForm uses just to load existing lines.
void TfrmKHSaleChance::SaveFurther()
{
    const QString key = fieldText(QStringLiteral("SaleChanceNo"));
    // The grid's lines replace the stored ones, all of them when it holds none.
    db::Parameters params;
    params.set(QStringLiteral("SaleChanceNo"), key);
    connection().execute(QStringLiteral("Delete From KHSaleChanceDetail Where SaleChanceNo=:SaleChanceNo"), &params);
    // There is no step in the loop head: next() is called only after a line is kept, while a
    // deleted line leads straight back to the eof test.
    for (dtsDetail->first(); !dtsDetail->eof();) {
        // Drops the empty last line, which has no goods code, so that it is not inserted as a
        // record.
        if (dtsDetail->fieldByName(QStringLiteral("GoodsCode")).asString().isEmpty()) {
            dtsDetail->deleteRecord();
            continue;
        }
        db::FieldEventsBlocker quiet(*dtsDetail);
        // Lines added in the grid have no SaleChanceNo yet, so each line gets the record's key
        // before the insert reads it.
        dtsDetail->fieldByName(QStringLiteral("SaleChanceNo")).setAsString(key);
        dtsDetail->post();
        dtsDetail->next();
    }
    // Lines may all have been dropped above; the delete has run by then, so nothing is left to
    // write.
    if (dtsDetail->isEmpty())
        return;
    common::ExecInsertRows(connection(), common::BuildInsertSql(connection(), QStringLiteral("KHSaleChanceDetail"), *dtsDetail),
                           *dtsDetail);
}

// ---- The end of cooperation ----------------------------------------------------------------

TfrmKHStop::TfrmKHStop(QWidget* owner) : TfrmRootClientSet(ClientSetSetupOf(QStringLiteral("frmKHStop")), owner) {}

// Reads ClientNo from the record being saved and marks that client alone. Only StopFlag is
// touched; the rest of the client's data stays as it is.
void TfrmKHStop::SaveFurther()
{
    db::Parameters params;
    params.set(QStringLiteral("ClientNo"), fieldText(QStringLiteral("ClientNo")));
    connection().execute(QStringLiteral("UpDate JBClient Set StopFlag=1 Where ClientNo=:ClientNo"), &params);
}

} // namespace clients
