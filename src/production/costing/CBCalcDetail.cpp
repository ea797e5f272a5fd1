/*
 * Walks the user through a product costing one step at a time: pick the period, let the server
 * allot each kind of cost, correct the shares by hand if wanted, then store the result under a
 * document number. Each step page pairs a grid with its own data set, filled either by openStep,
 * which runs that step's calculation, or by LoadStoredRows, which reads back a stored one. Both
 * finish in layoutStep, which sets the columns and locks the grid. The period, the number and the
 * options read in FormShow are shared by all steps. Nothing typed into a grid reaches the step
 * tables until the last page's button runs StoreCalculation inside a transaction.
 */
#include "production/costing/CBCalcDetail.h"

#include "common/DocumentNumbers.h"
#include "common/InsertStatements.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "production/costadjust/AdjCostPrice.h"
#include "production/costing/CostingProcedures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace costing {

namespace {

// Indexed by the page constants, like StepTables below, so the two arrays and the constants have
// to keep one order. The constructor also reads the neighbours of a page from here for its
// previous and next labels.
const char* const PageNames[PageCount] = {"选择日期", "直接材料成本计算", "间接材料成本计算", "直接人工成本计算",
                                          "间接人工成本计算", "制造费用计算", "产品汇总计算"};

// The step table each grid is stored into.
const char* const StepTables[PageCount] = {"", "CBZJCLCost", "CBJJCLCost", "CBZJRGCost", "CBJJRGCost", "CBZZCost",
                                           "CBProductRate"};

// A grid column as a page wants it. It is only a wish: layoutStep leaves out a column whose field
// the opened rows lack, and visible = false hides the column while its field stays in the data set
// and is still stored.
struct Column {
    const char* field;
    const char* caption;
    int width;
    bool visible = true;
};

// The fields with a leading F describe the product, those without it the material used in it.
// storedRowsSql gives its two joins of JBGoods the same names, so the list fits stored rows too.
const std::vector<Column> MaterialColumns = {
    {"FGoodsCode", "产品编号", 70}, {"FGoodsName", "产品名称", 90}, {"FBaseUnit", "产品单位", 60},
    {"FModel", "产品规格", 65},     {"GoodsCode", "物料编号", 70},   {"GoodsName", "物料名称", 90},
    {"BaseUnit", "物料基本单位", 80}, {"Model", "物料规格", 65},     {"Quantity", "数量", 65},
    {"Amount", "金额", 80}};

// Amount is the whole expense, AllotRate the share of it a product bears and AlloteAmount that
// share in money; RecalcAllotment keeps the last two in step.
const std::vector<Column> ExpenseColumns = {
    {"DepartmentCode", "部门编号", 65}, {"DepartmentName", "部门名称", 80}, {"GoodsCode", "产品编号", 70},
    {"GoodsName", "产品名称", 90},      {"Model", "规格", 65},              {"ExpenseName", "费用名称", 90},
    {"Amount", "费用总金额", 80},       {"AllotRate", "分配率", 70},         {"AlloteAmount", "分配金额", 80}};

// Department, total and rate are hidden here, leaving the allotted amount as the one figure of the
// three that can be seen and typed over.
const std::vector<Column> LabourColumns = {
    {"DepartmentCode", "部门编号", 65, false}, {"DepartmentName", "部门名称", 80, false},
    {"GoodsCode", "产品编号", 70},             {"GoodsName", "产品名称", 90},
    {"Model", "规格", 65},                     {"Amount", "费用总金额", 80, false},
    {"AllotRate", "分配率", 70, false},        {"AlloteAmount", "分配金额", 80}};

// The only list without a money column, so the footer of this page sums nothing.
const std::vector<Column> ProductColumns = {
    {"DepartmentCode", "部门编号", 65}, {"DepartmentName", "部门名称", 80}, {"GoodsCode", "产品编号", 70},
    {"GoodsName", "产品名称", 90},      {"Model", "规格", 65},              {"SCQuantity", "生产总数", 75},
    {"InStoreQty", "完工产品数", 80},   {"NotInStoreQty", "在产品数", 75},   {"ProductRate", "产品比率", 75}};

// The default serves the three pages named in followsRate. A new page with other fields needs its
// own case, or it silently gets the expense columns.
const std::vector<Column>& columnsOf(int page)
{
    switch (page) {
    case ZJCLPage:
        return MaterialColumns;
    case ZJRGPage:
        return LabourColumns;
    case ProductPage:
        return ProductColumns;
    default:
        return ExpenseColumns;
    }
}

// Pages whose rows belong to an expense and carry a usable rate. It decides both whether stored
// rows are joined to JBExpense and whether an edit recalculates its partner field. Direct labour
// is left out: an amount typed there changes no other field.
bool followsRate(int page)
{
    return page == JJCLPage || page == JJRGPage || page == ZZPage;
}

// The shown codes and names of a step table's stored rows.
QString storedRowsSql(int page)
{
    // The table name comes from the fixed list above and goes into the text directly, while the
    // document number stays a bound parameter.
    const QString table = QString::fromLatin1(StepTables[page]);
    // Direct material needs a query of its own because each row points at two goods, the product
    // through FGoodsNo and the material through GoodsNo.
    if (page == ZJCLPage)
        return QStringLiteral("Select a.*,f.GoodsCode As FGoodsCode,f.GoodsName As FGoodsName,f.BaseUnit As FBaseUnit,"
                              "f.Model As FModel,g.GoodsCode,g.GoodsName,g.BaseUnit,g.Model From CBZJCLCost a "
                              "Left Join JBGoods f On f.GoodsNo=a.FGoodsNo Left Join JBGoods g On g.GoodsNo=a.GoodsNo "
                              "Where a.OrderNo=:OrderNo Order By f.GoodsCode,g.GoodsCode");
    // A row whose expense number finds no JBExpense record still needs a name to show, so it gets
    // the one from UnlinkedIssuesName.
    const QString expense = followsRate(page) ? QStringLiteral(",IsNull(e.ExpenseName,'%1') As ExpenseName").arg(UnlinkedIssuesName())
                                              : QString();
    const QString expenseJoin = followsRate(page) ? QStringLiteral(" Left Join JBExpense e On e.ExpenseNo=a.ExpenseNo")
                                                  : QString();
    // The left joins keep a stored row even if its department or goods record is gone; an inner
    // join would drop its cost from the page. The three texts go in through a single arg call, so
    // a percent sign inside one of them is not taken for a placeholder.
    return QStringLiteral("Select a.*,dp.DepartmentCode,dp.DepartmentName,g.GoodsCode,g.GoodsName,g.Model%1 From %2 a "
                          "Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo "
                          "Left Join JBGoods g On g.GoodsNo=a.GoodsNo%3 Where a.OrderNo=:OrderNo "
                          "Order By dp.DepartmentCode,g.GoodsCode")
        .arg(expense, table, expenseJoin);
}

// Turns the text of a date box into a moment. With 2024-01-31 23:59:59 handed in, the box shows
// 2024-01-31; left untouched it gives back 23:59:59, whereas parsing it would give midnight.
// Another day typed without a time does mean midnight.
QDateTime typedDate(const QString& text, const QDateTime& handedIn)
{
    const QString typed = text.trimmed();
    // The period as handed in keeps its time of day while its day is kept.
    if (handedIn.isValid() && typed == handedIn.toString(QStringLiteral("yyyy-MM-dd")))
        return handedIn;
    // Each format must match the whole text, so a date with a time fails the date-only ones. The
    // last one accepts single digits, such as 2024-3-5.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d"}) {
        const QDateTime parsed = QDateTime::fromString(typed, QString::fromLatin1(format));
        if (parsed.isValid())
            return parsed;
    }
    // An invalid date tells the caller that no format fitted, and empty text ends here too.
    return {};
}

} // namespace

// Only builds the pages. The data sets have no connection yet, so nothing may be opened before
// FormShow.
TfrmCBCalcDetail::TfrmCBCalcDetail(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmCBCalcDetail"), parent)
{
    setWindowTitle(QStringLiteral("成本计算详细步骤"));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Page 0: the period.
    auto* datePage = new QWidget(PageControl);
    auto* dateLayout = new QGridLayout(datePage);
    edtOrderNo = new QLineEdit(datePage);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    edtOrderNo->setReadOnly(true);
    dtBeginDate = new QLineEdit(datePage);
    dtBeginDate->setObjectName(QStringLiteral("dtBeginDate"));
    dtEndDate = new QLineEdit(datePage);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    cbReCalcCost = new QCheckBox(QStringLiteral("重算原材料存货成本"), datePage);
    cbReCalcCost->setObjectName(QStringLiteral("cbReCalcCost"));
    cbReCalcCost->setChecked(true);
    auto* title = new QLabel(QStringLiteral("本步骤：选择日期"), datePage);
    dateLayout->addWidget(title, 0, 0, 1, 2);
    dateLayout->addWidget(new QLabel(QStringLiteral("单据编号："), datePage), 1, 0);
    dateLayout->addWidget(edtOrderNo, 1, 1);
    dateLayout->addWidget(new QLabel(QStringLiteral("开始日期："), datePage), 2, 0);
    dateLayout->addWidget(dtBeginDate, 2, 1);
    dateLayout->addWidget(new QLabel(QStringLiteral("结束日期："), datePage), 3, 0);
    dateLayout->addWidget(dtEndDate, 3, 1);
    dateLayout->addWidget(cbReCalcCost, 4, 1);
    // The empty row 5 takes the spare height and pushes the buttons in row 6 to the bottom.
    dateLayout->setRowStretch(5, 1);
    dateLayout->setColumnStretch(2, 1);
    nextButtons[SelectDatePage] = makeButton("suibtSelectDateNext", "下一步");
    auto* cancel0 = makeButton("suibtCancel0", "取消");
    dateLayout->addLayout(ui::buttonRow({nextButtons[SelectDatePage], cancel0}), 6, 0, 1, 3);
    PageControl->addTab(datePage, QString::fromUtf8(PageNames[SelectDatePage]));
    connect(nextButtons[SelectDatePage], &QPushButton::clicked, this, &TfrmCBCalcDetail::suibtSelectDateNextClick);
    connect(cancel0, &QPushButton::clicked, this, [this] { Close(); });

    // Pages 1 to 6: a step each.
    for (int page = ZJCLPage; page < PageCount; ++page) {
        // Created without a connection; FormShow hands it over before the first open.
        sets_[std::size_t(page)] = std::make_unique<db::DataSet>(nullptr, this);
        auto* widget = new QWidget(PageControl);
        auto* layout = new QVBoxLayout(widget);
        auto* labels = new QHBoxLayout;
        labels->addWidget(new QLabel(QStringLiteral("本步骤：") + QString::fromUtf8(PageNames[page]), widget));
        labels->addWidget(new QLabel(QStringLiteral("上一步：") + QString::fromUtf8(PageNames[page - 1]) + QLatin1Char(' '), widget));
        // The last page has no successor, and reading PageNames one further would run past the
        // array.
        if (page + 1 < PageCount)
            labels->addWidget(new QLabel(QStringLiteral("下一步：") + QString::fromUtf8(PageNames[page + 1]), widget));
        labels->addStretch(1);
        layout->addLayout(labels);
        auto* grid = new ui::DataGrid(widget);
        grid->setObjectName(QStringLiteral("dbgStep%1").arg(page));
        grid->setReadOnly(true);
        grid->setFooterVisible(true);
        grids[std::size_t(page)] = grid;
        layout->addWidget(grid, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        // Only the allotment steps can be redone or edited by hand. On direct material and on the
        // product summary these two buttons stay unset.
        if (page >= JJCLPage && page <= ZZPage) {
            // The Latin-1 bytes behind constData live until the end of this statement, which
            // covers the call but not a pointer kept beyond it.
            autoButtons[std::size_t(page)] = makeButton(QStringLiteral("suibtAuto%1").arg(page).toLatin1().constData(), "自动分配计算");
            manualButtons[std::size_t(page)] = makeButton(QStringLiteral("suibtManual%1").arg(page).toLatin1().constData(), "手动分配计算");
            buttons->addWidget(autoButtons[std::size_t(page)]);
            buttons->addWidget(manualButtons[std::size_t(page)]);
            // The page is captured by value: the loop variable is gone by the time a button is
            // clicked.
            connect(autoButtons[std::size_t(page)], &QPushButton::clicked, this, [this, page] { AutoClick(page); });
            connect(manualButtons[std::size_t(page)], &QPushButton::clicked, this, [this, page] { ManualClick(page); });
        }
        priorButtons[std::size_t(page)] = makeButton(QStringLiteral("suibtPrior%1").arg(page).toLatin1().constData(), "上一步");
        buttons->addWidget(priorButtons[std::size_t(page)]);
        if (page == ProductPage) {
            nextButtons[std::size_t(page)] = makeButton("suibtBeginImport", "开始计算成本");
            connect(nextButtons[std::size_t(page)], &QPushButton::clicked, this, &TfrmCBCalcDetail::suibtBeginImportClick);
        } else {
            nextButtons[std::size_t(page)] = makeButton(QStringLiteral("suibtNext%1").arg(page).toLatin1().constData(), "下一步");
            connect(nextButtons[std::size_t(page)], &QPushButton::clicked, this, [this, page] { NextClick(page); });
        }
        buttons->addWidget(nextButtons[std::size_t(page)]);
        auto* cancel = makeButton(QStringLiteral("suibtCancel%1").arg(page).toLatin1().constData(), "取消");
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(priorButtons[std::size_t(page)], &QPushButton::clicked, this, [this, page] { PriorClick(page); });
        connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
        PageControl->addTab(widget, QString::fromUtf8(PageNames[page]));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    resize(900, 560);
}

TfrmCBCalcDetail::~TfrmCBCalcDetail() = default;

// CalcOrderNo, the two dates and WizardMode must be set before the dialog is shown, since they are
// read here. With WizardMode 1 only the date tab appears and the steps come up one by one;
// otherwise the stored rows are loaded and all tabs stay open.
void TfrmCBCalcDetail::FormShow()
{
    TfrmRootDialog::FormShow();
    edtOrderNo->setText(CalcOrderNo);
    dtBeginDate->setText(CalcBeginDate.toString(QStringLiteral("yyyy-MM-dd")));
    dtEndDate->setText(CalcEndDate.toString(QStringLiteral("yyyy-MM-dd")));
    // Has to come before LoadStoredRows, which opens these sets.
    for (int page = ZJCLPage; page < PageCount; ++page)
        sets_[std::size_t(page)]->setConnection(&connection());
    if (WizardMode == 1) {
        for (int page = 0; page < PageCount; ++page)
            PageControl->setTabVisible(page, false);
    } else {
        LoadStoredRows();
    }
    PageControl->setTabVisible(SelectDatePage, true);
    PageControl->setCurrentIndex(SelectDatePage);
    // If the query fails or CBSysSet has no row, the options keep the values they already had.
    if (const auto options = db::query(connection(), QStringLiteral("Select * From CBSysSet"))) {
        if (!options->rows.empty()) {
            // Looks a column up by name whatever its case; a column the table lacks gives an empty
            // value instead of an error.
            const auto value = [&](const char* name) {
                for (std::size_t i = 0; i < options->columns.size(); ++i)
                    if (options->columns[i].name.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
                        return options->rows[0][i];
                return db::Value();
            };
            jjclAllot_ = value("JJCLAllot").toInt();
            rgAllot_ = value("RGAllot").toInt();
            zzAllot_ = value("ZZAllot").toInt();
            onProductCost_ = value("OnProductCost").toInt();
            allotRate_ = value("AllotRate").toDouble();
            noSCTakeAllot_ = value("NoSCTakeAllot").toInt() != 0;
        }
    }
    dtBeginDate->setFocus();
}

// Leaves exactly one tab visible, so moving on from a stored calculation closes the free choice of
// tabs as well.
void TfrmCBCalcDetail::ShowStep(int page)
{
    for (int i = 0; i < PageCount; ++i)
        PageControl->setTabVisible(i, false);
    PageControl->setTabVisible(page, true);
    PageControl->setCurrentIndex(page);
    // The date page has no grid.
    if (grids[std::size_t(page)] != nullptr)
        grids[std::size_t(page)]->setFocus();
}

// True when the calculation may go on. The procedure returns the names of the document kinds still
// unaudited in @OrderName; an empty text passes without a question, otherwise only a Yes does. It
// reads the period from the members, so the caller stores the typed dates first.
bool TfrmCBCalcDetail::ConfirmUnauditedDocuments()
{
    db::StoredProc proc(&connection());
    proc.setProcedureName(QStringLiteral("P_CHeckNoCheckOrder"));
    proc.addParameter(QStringLiteral("@BeginDate"), db::FieldType::DateTime, false, db::Value(CalcBeginDate));
    proc.addParameter(QStringLiteral("@EndDate"), db::FieldType::DateTime, false, db::Value(CalcEndDate));
    proc.addParameter(QStringLiteral("@OrderName"), db::FieldType::String, true);
    proc.execute();
    const QString names = proc.value(QStringLiteral("@OrderName")).toString();
    if (names.isEmpty())
        return true;
    return ui::ask(QStringLiteral("提示"),
                   QStringLiteral("有未审核的[") + names + QStringLiteral("]存在，继续计算可能会影响成本，是否继续？"),
                   ui::MessageIcon::Question, ui::MessageButtons::YesNo, ui::Answer::No)
        == ui::Answer::Yes;
}

// Prepares everything the steps build on, in a fixed order: period, unaudited documents, material
// costs, allotment rates, self-made parts, and last the direct material rows. Each stage may use
// what the one before wrote, so a refusal or failure ends the click and leaves the user on the
// date page.
void TfrmCBCalcDetail::suibtSelectDateNextClick()
{
    const QDateTime begin = typedDate(dtBeginDate->text(), CalcBeginDate);
    const QDateTime end = typedDate(dtEndDate->text(), CalcEndDate);
    if (!begin.isValid() || !end.isValid()) {
        common::ShowInfo(QStringLiteral("请输入正确的开始日期与结束日期！"));
        (begin.isValid() ? dtEndDate : dtBeginDate)->setFocus();
        return;
    }
    // The check for unaudited documents, the procedures below and the later steps all take the
    // period from these members, not from the date boxes.
    CalcBeginDate = begin;
    CalcEndDate = end;
    if (begin > end) {
        common::ShowInfo(QStringLiteral("开始日期不能大于结束日期！"));
        dtBeginDate->setFocus();
        return;
    }
    if (!ConfirmUnauditedDocuments())
        return;
    // The recalculation is one call, so a failure leaves every cost as it was.
    if (cbReCalcCost->isChecked()) {
        // The procedure takes no period. Its failure is reported here and stops the click, because
        // the steps would otherwise be costed from prices the user asked to have renewed.
        try {
            connection().execute(QStringLiteral("Exec P_MaterialCostAdj"));
        } catch (...) {
            costadjust::ShowRecalculationFailure(std::current_exception());
            return;
        }
    }
    // Runs whether or not the costs were recalculated. Both pairs of dates get the same period.
    db::StoredProc proc(&connection());
    proc.setProcedureName(QStringLiteral("P_GetCBAllotRate"));
    proc.addParameter(QStringLiteral("@SCBeginDate"), db::FieldType::DateTime, false, db::Value(CalcBeginDate));
    proc.addParameter(QStringLiteral("@SCEndDate"), db::FieldType::DateTime, false, db::Value(CalcEndDate));
    proc.addParameter(QStringLiteral("@HBBeginDate"), db::FieldType::DateTime, false, db::Value(CalcBeginDate));
    proc.addParameter(QStringLiteral("@HBEndDate"), db::FieldType::DateTime, false, db::Value(CalcEndDate));
    proc.addParameter(QStringLiteral("@OnProductCost"), db::FieldType::Integer, false, onProductCost_);
    proc.addParameter(QStringLiteral("@OnAllotRate"), db::FieldType::Float, false, allotRate_);
    proc.execute();
    // The self-made parts issued in the period are costed before the
    // products made from them, so the direct material holds them.
    db::Parameters parts;
    parts.set(QStringLiteral("BeginDate"), db::Value(CalcBeginDate));
    parts.set(QStringLiteral("EndDate"), db::Value(CalcEndDate));
    parts.set(QStringLiteral("JJCLAllot"), jjclAllot_);
    parts.set(QStringLiteral("NoSCTakeAllot"), noSCTakeAllot_ ? 1 : 0);
    parts.set(QStringLiteral("RGAllot"), rgAllot_);
    parts.set(QStringLiteral("ZZAllot"), zzAllot_);
    // On failure the transaction is closed before the error travels on; otherwise the connection
    // would be left inside it and the next beginTrans would meet an open one.
    connection().beginTrans();
    try {
        connection().execute(QStringLiteral("Exec P_CostSelfMadeParts :BeginDate,:EndDate,:JJCLAllot,:NoSCTakeAllot,:RGAllot,:ZZAllot"),
                             &parts);
    } catch (...) {
        connection().rollbackTrans();
        throw;
    }
    connection().commitTrans();
    // Opened before it is shown: if the query throws, the user stays on the page they were on.
    // NextClick keeps the same order.
    openStep(ZJCLPage);
    ShowStep(ZJCLPage);
}

// Calculates the next step afresh each time, so going back and then forward again drops shares
// typed by hand on that next page. The edits on the page being left stay in its data set.
void TfrmCBCalcDetail::NextClick(int page)
{
    openStep(page + 1);
    ShowStep(page + 1);
}

// Only changes the tab. The earlier page keeps its rows and edits, and from the first step this
// leads back to the dates.
void TfrmCBCalcDetail::PriorClick(int page)
{
    ShowStep(page - 1);
}

// Runs the step's procedure again, which replaces shares typed by hand, and layoutStep locks the
// grid once more.
void TfrmCBCalcDetail::AutoClick(int page)
{
    openStep(page);
}

// Unlocks the rows as they stand, so the automatic shares are the starting point for the
// corrections.
void TfrmCBCalcDetail::ManualClick(int page)
{
    setManual(page, true);
}

// Fills a step page from its calculation. Every page except the product summary passes the period;
// the options are passed only to the procedures that take them.
void TfrmCBCalcDetail::openStep(int page)
{
    db::DataSet& rows = stepRows(page);
    // The handler comes off before the rows are swapped, so loading cannot set off
    // RecalcAllotment. layoutStep puts it back on the pages that need it.
    rows.setOnFieldChange({});
    rows.close();
    // Parameters from an earlier opening, such as the OrderNo set by LoadStoredRows, must not
    // linger beside the new command.
    rows.parameters() = db::Parameters();
    QString sql;
    switch (page) {
    case ZJCLPage:
        sql = QStringLiteral("Exec P_AutoAllotZJCL :BeginDate,:EndDate  ");
        break;
    case JJCLPage:
        sql = QStringLiteral("Exec P_AotoAllotCBJJCL :BeginDate,:EndDate,:JJCLAllot,:NoSCTakeAllot");
        rows.parameters().set(QStringLiteral("JJCLAllot"), jjclAllot_);
        rows.parameters().set(QStringLiteral("NoSCTakeAllot"), noSCTakeAllot_ ? 1 : 0);
        break;
    case ZJRGPage:
        sql = QStringLiteral("Exec P_AutoAllotZJRG :BeginDate,:EndDate,:RGAllot  ");
        rows.parameters().set(QStringLiteral("RGAllot"), rgAllot_);
        break;
    case JJRGPage:
        sql = QStringLiteral("Exec P_AutoAllotJJRG :BeginDate,:EndDate,:RGAllot  ");
        rows.parameters().set(QStringLiteral("RGAllot"), rgAllot_);
        break;
    case ZZPage:
        sql = QStringLiteral("Exec P_AutoAllotZZ :BeginDate,:EndDate,:ZZAllot  ");
        rows.parameters().set(QStringLiteral("ZZAllot"), zzAllot_);
        break;
    // The product summary calls no procedure and has no filter: it shows all of CBAlloteRate as it
    // stands, hence no period below.
    default:
        sql = QStringLiteral("Select a.*,dp.DepartmentCode,dp.DepartmentName,g.GoodsCode,g.GoodsName,g.Model "
                             "From CBAlloteRate a Left Join JBDepartMent dp On dp.DepartmentNo=a.DepartmentNo "
                             "Left Join JBGoods g On g.GoodsNo=a.GoodsNo Order By dp.DepartmentCode,g.GoodsCode");
        break;
    }
    if (page != ProductPage) {
        rows.parameters().set(QStringLiteral("BeginDate"), db::Value(CalcBeginDate));
        rows.parameters().set(QStringLiteral("EndDate"), db::Value(CalcEndDate));
    }
    rows.setCommandText(sql);
    // Batch mode holds typed figures in the data set, where StoreCalculation picks them up.
    rows.setLockType(db::LockType::BatchOptimistic);
    rows.open();
    layoutStep(page);
}

// Shows a stored calculation without running any allotment: each page reads its step table by
// CalcOrderNo. Pressing next afterwards does calculate and replaces what was loaded here.
void TfrmCBCalcDetail::LoadStoredRows()
{
    for (int page = ZJCLPage; page < PageCount; ++page) {
        db::DataSet& rows = stepRows(page);
        rows.setOnFieldChange({});
        rows.close();
        rows.parameters() = db::Parameters();
        rows.parameters().set(QStringLiteral("OrderNo"), CalcOrderNo);
        rows.setCommandText(page == ProductPage
                                ? QStringLiteral("Select a.*,dp.DepartmentCode,dp.DepartmentName,g.GoodsCode,g.GoodsName,"
                                                 "g.Model From CBProductRate a Left Join JBDepartMent dp On "
                                                 "dp.DepartmentNo=a.DepartmentNo Left Join JBGoods g On g.GoodsNo=a.GoodsNo "
                                                 "Where a.OrderNo=:OrderNo Order By dp.DepartmentCode,g.GoodsCode")
                                : storedRowsSql(page));
        rows.setLockType(db::LockType::BatchOptimistic);
        rows.open();
        layoutStep(page);
    }
}

// Fits the grid to the rows just opened. It has to follow each open, because it asks the data set
// which fields exist.
void TfrmCBCalcDetail::layoutStep(int page)
{
    db::DataSet& rows = stepRows(page);
    std::vector<ui::GridColumn> columns;
    for (const Column& c : columnsOf(page)) {
        // The procedures and the stored-row queries need not return the same fields, so one list
        // serves both and the missing ones are passed over.
        if (rows.fieldIndex(QString::fromLatin1(c.field)) < 0)
            continue;
        ui::GridColumn column = ui::GridColumn::fixed(QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.width, true);
        column.visible = c.visible;
        const QString field = column.fieldName;
        column.footerSum = field == QStringLiteral("Amount") || field == QStringLiteral("AlloteAmount")
                           || field == QStringLiteral("Quantity");
        columns.push_back(column);
    }
    // The footer's caption goes to whichever column ended up first, which may not be the first of
    // the list.
    if (!columns.empty())
        columns.front().footerCaption = true;
    for (const char* money : {"Amount", "AlloteAmount"})
        if (db::Field f = rows.findField(QString::fromLatin1(money)); f.isValid())
            f.setDisplayFormat(QStringLiteral("#,##0.00"));
    if (db::Field f = rows.findField(QStringLiteral("AllotRate")); f.isValid())
        f.setDisplayFormat(QStringLiteral("0.######"));
    if (db::Field f = rows.findField(QStringLiteral("ProductRate")); f.isValid())
        f.setDisplayFormat(QStringLiteral("0.######"));
    ui::DataGrid* grid = grids[std::size_t(page)];
    grid->setDataSet(&rows);
    grid->setColumns(std::move(columns));
    // setManual reads the columns back from the grid, so it must come after setColumns.
    setManual(page, false);
    if (followsRate(page))
        rows.setOnFieldChange([this](db::Field field) { RecalcAllotment(field); });
}

// Switches hand editing on or off. Both locks matter: the grid as a whole and each column, of
// which only the rate and the allotted amount ever open up. Taking the columns in view order keeps
// an arrangement the user has dragged.
void TfrmCBCalcDetail::setManual(int page, bool manual)
{
    ui::DataGrid* grid = grids[std::size_t(page)];
    std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    for (ui::GridColumn& column : columns)
        column.readOnly = !(manual && (column.fieldName == QStringLiteral("AllotRate")
                                       || column.fieldName == QStringLiteral("AlloteAmount")));
    grid->setColumns(std::move(columns));
    grid->setReadOnly(!manual);
}

// Keeps AlloteAmount = Amount x AllotRate whichever of the two is typed. With an Amount of 200, a
// rate of 0.25 gives 50, and an allotted 30 gives a rate of 0.15. If Amount is 0 no rate can be
// derived, so a typed allotment goes back to 0.
void TfrmCBCalcDetail::RecalcAllotment(db::Field field)
{
    if (recalculating_)
        return;
    db::DataSet& rows = *field.dataSet();
    const QString name = field.name();
    const bool rate = name.compare(QStringLiteral("AllotRate"), Qt::CaseInsensitive) == 0;
    if (!rate && name.compare(QStringLiteral("AlloteAmount"), Qt::CaseInsensitive) != 0)
        return;
    // Writing the partner field raises the same event again. Without this flag a typed rate would
    // set the amount, which would set the rate from the quotient, and so on.
    recalculating_ = true;
    const double amount = rows.fieldByName(QStringLiteral("Amount")).asFloat();
    if (rate)
        rows.fieldByName(QStringLiteral("AlloteAmount")).setAsFloat(amount * field.asFloat());
    else if (amount != 0)
        rows.fieldByName(QStringLiteral("AllotRate")).setAsFloat(field.asFloat() / amount);
    else
        field.setAsFloat(0);
    recalculating_ = false;
}

// Writes the whole calculation under CalcOrderNo, replacing what was stored under it. It opens no
// transaction itself; the caller must, because the old rows are deleted first and a failure
// halfway would otherwise lose them.
void TfrmCBCalcDetail::StoreCalculation()
{
    const QString where = QStringLiteral("OrderNo=") + db::quoted(CalcOrderNo);
    for (const char* table : {"CBZJCLCost", "CBJJCLCost", "CBZJRGCost", "CBJJRGCost", "CBZZCost", "CBProductRate",
                              "CBDetail", "CBMain"})
        common::DeleteRows(connection(), QString::fromLatin1(table), where);
    db::Parameters header;
    header.set(QStringLiteral("OrderNo"), CalcOrderNo);
    header.set(QStringLiteral("OrderDate"), db::Value(common::GetServerTime(connection())));
    header.set(QStringLiteral("BeginDate"), db::Value(CalcBeginDate));
    header.set(QStringLiteral("EndDate"), db::Value(CalcEndDate));
    header.set(QStringLiteral("Operator"), common::CurrentUserName);
    // The header starts with CheckFlag 0, also when an existing number is stored again.
    connection().execute(QStringLiteral("Insert Into CBMain(OrderNo,OrderDate,BeginDate,EndDate,Operator,CheckFlag) "
                                        "Values(:OrderNo,:OrderDate,:BeginDate,:EndDate,:Operator,0)"),
                         &header);
    for (int page = ZJCLPage; page < PageCount; ++page) {
        const QString table = QString::fromLatin1(StepTables[page]);
        common::DeleteRows(connection(), table, where);
        db::DataSet& grid = stepRows(page);
        // A step that was never opened or gave no rows stores nothing, which is not an error.
        if (!grid.isOpen() || grid.isEmpty())
            continue;
        // A row still being edited is posted first, so the last figure typed is stored as well.
        if (grid.state() == db::DataSetState::Edit || grid.state() == db::DataSetState::Insert)
            grid.post();
        // An empty copy of the table takes every row of the grid, each field
        // the table also has, stamped with the number.
        db::DataSet copy(&connection());
        // The condition is never true: the query yields the table's fields and no rows.
        copy.setCommandText(QStringLiteral("Select * From ") + table + QStringLiteral(" where 1=2"));
        copy.setLockType(db::LockType::BatchOptimistic);
        copy.open();
        grid.first();
        while (!grid.eof()) {
            copy.append();
            // Going by the table's fields drops those the grid only shows, such as joined names. A
            // field the grid lacks stays as append left it.
            for (int i = 0; i < copy.fieldCount(); ++i) {
                db::Field target = copy.field(i);
                if (db::Field source = grid.findField(target.name()); source.isValid())
                    target.setValue(source.value());
            }
            // Set after the copying, since rows loaded from storage may bring an OrderNo of their
            // own.
            copy.fieldByName(QStringLiteral("OrderNo")).setAsString(CalcOrderNo);
            copy.post();
            grid.next();
        }
        common::ExecInsertRows(connection(), common::BuildInsertSql(connection(), table, copy), copy);
        // The rows were written by the insert statements above; their pending copies are discarded
        // so they are not left waiting as a batch.
        copy.cancelBatch();
    }
    // The procedure is given nothing but the number, so the header and all step rows have to be in
    // place before it runs.
    db::StoredProc proc(&connection());
    proc.setProcedureName(QStringLiteral("P_CreateCBDetail"));
    proc.addParameter(QStringLiteral("@OrderNo"), db::FieldType::String, false, CalcOrderNo);
    proc.execute();
}

// Stores the calculation and closes the dialog, or reports the error and leaves it open with all
// rows, ready for another try.
void TfrmCBCalcDetail::suibtBeginImportClick()
{
    // Put back if storing fails, so the member does not keep a number whose rows were rolled back;
    // a second try takes a number again.
    const QString shownNo = CalcOrderNo;
    connection().beginTrans();
    try {
        // A new calculation takes its number now, so no stored one is overwritten.
        if (WizardMode == 1) {
            const QString number = common::NextDocumentNumber(connection(), QStringLiteral("CBOrder"), 1);
            // Thrown inside the try block, so a missing number takes the same path as a failed
            // insert: rollback, message, dialog still open.
            if (number.isEmpty())
                throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("取单号失败！"));
            CalcOrderNo = number;
        }
        StoreCalculation();
        connection().commitTrans();
    } catch (const std::exception& e) {
        connection().rollbackTrans();
        CalcOrderNo = shownNo;
        ui::ask(QStringLiteral("错误"), QStringLiteral("计算时出错！原因：") + QString::fromUtf8(e.what()),
                ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok);
        return;
    }
    // Set only after the commit, so whoever opened the dialog never sees it for a calculation that
    // was rolled back.
    Stored = true;
    edtOrderNo->setText(CalcOrderNo);
    common::ShowInfo(QStringLiteral("计算完毕！"));
    setModalResult(1);
    Close();
}

} // namespace costing
