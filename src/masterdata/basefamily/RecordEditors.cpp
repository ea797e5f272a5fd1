/*
 * Describes simple record editors as rows of data and makes them available to the form registry.
 * The rows live in one static table inside editorSetups, which the two lookup functions and
 * registerRecordEditors share. Registration stores a factory for each row, and a factory builds a
 * general TfrmRootSet from its row when called. A new editor of this sort therefore needs a new
 * row and no new class.
 */
#include "masterdata/basefamily/RecordEditors.h"

#include "forms/RootSet.h"
#include "forms/registry/FormRegistry.h"
#include "masterdata/lookups/Lookups.h"

#include <stdexcept>

namespace basefamily {

namespace {

using forms::check;
using forms::edit;
using In = forms::EditorInput;

// An input whose record column keyField holds a key while the user sees nameColumn of the row it
// points to. extraWhere narrows the lookup: the process editor passes CountermanFlag=1 for its
// default employee, and the store editor leaves it empty.
In linked(const char* caption, const char* keyField, const char* objectName, const char* nameColumn,
          forms::LinkedLookup lookup, const char* extraWhere = "")
{
    return {.kind = In::Linked, .caption = caption, .field = keyField, .objectName = objectName,
            .nameColumn = nameColumn, .lookup = lookup, .extraWhere = extraWhere};
}

// Enter in the input's name edit opens its picker or dialog.
In enterPicks(In input)
{
    // The input is a copy, so the call can wrap another helper's result right inside the table.
    input.enterPicks = true;
    return input;
}

// Built on the first call and kept until the program ends. That lifetime matters:
// RecordEditorSetupOf hands out references into the table and the registered factories keep them,
// so it must stay static and its rows must not move.
const std::vector<forms::RecordEditorSetup>& editorSetups()
{
    // Members a row leaves out keep their defaults. A check names either an input, by the
    // objectName given in the same row, or a record column through field, so renaming an object
    // means changing its check too. Checks are listed in the order they run: the process row asks
    // for the name before the code. In the cost type choice the position in items is the stored
    // number, "间接人工费" being 2, so reordering the items would change the meaning of saved records.
    static const std::vector<forms::RecordEditorSetup> table = {
        {.formName = "frmClientLevelEdit",
         .caption = "客户等级编辑",
         .inputs = {edit("级别编号", "LevelCode", "edtCode"), edit("级别名称", "LevelName", "edtName"),
                    edit("备注", "Memo", "edtMemo")},
         .checks = {{.input = "edtCode", .message = "级别编号不能为空"},
                    {.input = "edtName", .message = "级别名称不能为空"}},
         .codeField = "LevelCode"},
        {.formName = "frmStoreEdit",
         .caption = "仓库资料编辑",
         .inputs = {edit("仓库编号", "StoreCode", "edtCode"), edit("仓库名称", "StoreName", "edtName"),
                    edit("位置", "Place", "edtPlace"), edit("面积", "LAndHeight", "edtLAndHeight"),
                    enterPicks(linked("仓管员", "EmployeeNo", "edtEmployee", "EmployeeName", masterdata::LookupEmployee)),
                    check("MRP可用", "MrpFlag", "chkMrp"), check("停用", "StopFlag", "chkStop"),
                    edit("备注", "Memo", "edtMemo")},
         .checks = {{.input = "edtCode", .message = "仓库编号不能为空", .movesFocus = true},
                    {.input = "edtName", .message = "仓库名称不能为空", .movesFocus = true}},
         .codeField = "StoreCode",
         .codeWidth = 3,
         .newRecordValues = {{"MrpFlag", "1"}},
         .stopFlagDefault = true},
        {.formName = "frmBrandEdit",
         .caption = "品牌资料编辑",
         .inputs = {edit("品牌编号", "BrandCode", "edtCode"), edit("品牌名称", "BrandName", "edtName"),
                    edit("产地", "ProduceArea", "edtProduceArea"), edit("厂家", "ProducerName", "edtProducerName"),
                    edit("法人", "LegName", "edtLegName"), edit("Email", "Email", "edtEmail"),
                    edit("电话", "Telephone", "edtTelephone"), edit("传真", "Fax", "edtFax"),
                    edit("网址", "Url", "edtUrl"), check("停用", "StopFlag", "chkStop"), edit("备注", "Memo", "edtMemo")},
         .checks = {{.input = "edtCode", .message = "品牌编号不能为空", .movesFocus = true},
                    {.input = "edtName", .message = "品牌名称不能为空", .movesFocus = true}},
         .codeField = "BrandCode",
         .twoColumns = true,
         .width = 620},
        {.formName = "frmWCenterEdit",
         .caption = "工作中心编辑",
         .inputs = {edit("编号", "WCenterCode", "edtCode"), edit("名称", "WCenterName", "edtName"),
                    edit("人员数", "WorkerNum", "edtWorkerNum"), edit("设备数", "MachineNum", "edtMachineNum"),
                    edit("设备能力", "WPowver", "edtWPowver"), check("停用", "StopFlag", "chkStop"),
                    edit("备注", "Memo", "edtMemo")},
         .checks = {{.input = "edtCode", .message = "编号不能为空", .movesFocus = true},
                    {.input = "edtName", .message = "名称不能为空", .movesFocus = true}},
         .codeField = "WCenterCode",
         .codeWidth = 5,
         .emptyCodeOnContinue = true},
        {.formName = "frmProcessEdit",
         .caption = "工序编辑",
         .inputs = {edit("工序编号", "ProcessCode", "edtCode"), edit("工序名称", "ProcessName", "edtName"),
                    edit("小时人工", "LabourRate", "edtLabourRate"), edit("标准准备时间", "ReadyTime", "edtReadyTime"),
                    edit("标准作业时间", "WorkTime", "edtWorkTime"), edit("标准搬运时间", "MoveTime", "edtMoveTime"),
                    enterPicks(linked("工作中心", "WCenterNo", "edtWCenter", "WCenterName", masterdata::LookupWorkCenter)),
                    linked("默认执行员工", "EmployeeNo", "edtEmployee", "EmployeeName", masterdata::LookupEmployee,
                           "CountermanFlag=1"),
                    check("停用", "StopFlag", "chkStop"), edit("备注", "Memo", "edtMemo")},
         .checks = {{.input = "edtName", .message = "工序名称不能为空", .movesFocus = true},
                    {.input = "edtCode", .message = "工序编号不能为空", .movesFocus = true},
                    {.input = "edtWCenter", .message = "工作中心不能为空", .movesFocus = true},
                    {.input = "edtEmployee", .message = "默认执行员工不能为空", .movesFocus = true}},
         .codeField = "ProcessCode",
         .codeWidth = 4,
         .stopFlagDefault = true,
         .transactional = true},
        // Settlement methods: the base's save and continued entry, no inputs.
        {.formName = "frmBalanceTypeEdit", .caption = "结算方式编辑"},
        // An expense or income item with its category from the category
        // dialog and its cost type (0 blank, 1 间接材料费, 2 间接人工费, 3 制造费用).
        {.formName = "frmExepenseEdit",
         .caption = "费用项目编辑",
         .inputs = {edit("项目编号", "ExpenseCode", "edtCode"), edit("项目名称", "ExpenseName", "edtName"),
                    {.kind = In::Category, .caption = "项目类别", .field = "TypeNo", .objectName = "edtType",
                     .nameColumn = "TypeName", .dialogClass = "TfrmExpenseType", .enterPicks = true},
                    {.kind = In::Choice, .caption = "成本类型", .field = "CostType", .objectName = "cbCostType",
                     .items = {QString(), "间接材料费", "间接人工费", "制造费用"}},
                    edit("备注", "Memo", "edtMemo")},
         .checks = {{.field = "ExpenseCode", .message = "费用编号不能为空"},
                    {.field = "ExpenseName", .message = "费用名称不能为空"},
                    {.input = "edtType", .message = "费用项目类别不能为空"}},
         .codeField = "ExpenseCode",
         .transactional = true},
    };
    return table;
}

} // namespace

// Hands out the table itself and not a copy, so the rows seen here are the very ones the factories
// use.
const std::vector<forms::RecordEditorSetup>& RecordEditorSetups()
{
    return editorSetups();
}

// The match is exact and includes the "frm" prefix: "frmStoreEdit" finds the store row, while the
// class name "TfrmStoreEdit" throws. With two rows of the same name the first would win, so form
// names must be unique.
const forms::RecordEditorSetup& RecordEditorSetupOf(const QString& formName)
{
    for (const forms::RecordEditorSetup& setup : editorSetups())
        if (formName == QLatin1String(setup.formName))
            return setup;
    throw std::invalid_argument("no record editor " + formName.toStdString());
}

void registerRecordEditors()
{
    // "T" in front of "frmStoreEdit" gives the registered name "TfrmStoreEdit". The lambda
    // captures setup by reference, which outlives the loop because it refers to the table's
    // element and not to a loop copy. Each call makes a new editor without an owner, so whoever
    // calls the factory has to see to its lifetime.
    for (const forms::RecordEditorSetup& setup : editorSetups())
        forms::registerFormFactory(QLatin1Char('T') + QString::fromLatin1(setup.formName),
                                   [&setup] { return new forms::TfrmRootSet(setup, nullptr); });
}

} // namespace basefamily
