/*
 * Runs a modal picker over a stored SELECT and copies the chosen rows into the caller's data set
 * as settlement lines. InitForm loads that SELECT, fixes the caller's limits in condition_ and
 * lists the first date range. The query and advanced buttons add their own terms to condition_,
 * and each search goes through openDocuments, which refills the one data set behind the grid.
 * MainCondition and PartnerNo therefore have to be set before InitForm runs, and Result before a
 * choice is made. The two concrete dialogs differ only in the setup record they hand to the shared
 * base.
 */
#include "trade/cash/SelectSettleDetail.h"
#include "forms/Utf8.h"

#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "forms/GridExport.h"
#include "forms/GridLayoutMenu.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"

#include <QAbstractItemView>
#include <QDate>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cash {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

using forms::utf8;

// Named as the account build reads a finder's setup: it makes the fields of
// 高级查询 from the list's template.
const SettleDetailSetup PayDetail{.name = "frmSelectPayDetail", .caption = "付款选择进货单",
                                  .dataNo = "SQLSelectPayDetail", .partnerColumn = "SupplierNo", .searchCaption = "查询"};
// The dialogs keep a reference to their setup, not a copy, so a setup has to outlive its dialog;
// these two live as long as the program.
const SettleDetailSetup ReciveDetail{.name = "frmSelectReciveDetail", .caption = "收款选择销售单",
                                     .dataNo = "SQLSelectReciveDetail", .partnerColumn = "ClientNo", .searchCaption = "查找"};

} // namespace

// Sets the format of whichever of the two fields the data set has and skips one it lacks, so it
// serves both the picker's list and a payment's lines. 12.5 is shown as 12.50.
void ShowSettleAmounts(db::DataSet& documents)
{
    for (const QString& name : {QStringLiteral("NeedPayAmount"), QStringLiteral("RealPayAmount")})
        if (db::Field field = documents.findField(name); field.isValid())
            field.setDisplayFormat(QStringLiteral("0.00"));
}

TfrmSelectSettleDetail::TfrmSelectSettleDetail(const SettleDetailSetup& setup, QWidget* owner)
    : TfrmRootDialog(utf8(setup.name), nullptr), setup_(setup)
{
    ui::setOwner(this, owner);
    setWindowTitle(utf8(setup.caption));
    DataNo = utf8(setup.dataNo);

    auto* top = new QHBoxLayout;
    dbtBeginDate = new ui::DateEdit(this);
    dbtBeginDate->setObjectName(QStringLiteral("dbtBeginDate"));
    dbtEndDate = new ui::DateEdit(this);
    dbtEndDate->setObjectName(QStringLiteral("dbtEndDate"));
    edtOrderNo = new QLineEdit(this);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    btQuery = ui::pushButton(this, "btQuery", utf8(setup.searchCaption));
    const auto labelled = [&](const char* caption, QWidget* control) {
        top->addWidget(new QLabel(utf8(caption), this));
        top->addWidget(control);
    };
    labelled("开始日期", dbtBeginDate);
    labelled("结束日期", dbtEndDate);
    labelled("模糊单号", edtOrderNo);
    top->addWidget(btQuery);
    top->addStretch(1);

    dtsMain = new db::DataSet(nullptr, this);
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dbgMain = new ui::DataGrid(this);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setReadOnly(true);
    dbgMain->setRowSelect(true);
    dbgMain->setMultiSelect(true);
    dbgMain->setDataSet(dtsMain);
    DrawRowNumber(dbgMain);
    // The menu asks for DataNo when it needs it and shares that key with the LoadGridLayout call
    // in InitForm; the two must stay the same for a saved layout to be found again.
    forms::AddGridLayoutMenu(*this, dbgMain, QStringLiteral("保存界面"), [this] { return DataNo; });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btSelect = ui::pushButton(this, "btSelect", QStringLiteral("选择"));
    btAdvanced = ui::pushButton(this, "btAdvanced", QStringLiteral("高级查询"));
    btExport = ui::pushButton(this, "btExport", QStringLiteral("导出"));
    btQuit = ui::pushButton(this, "btQuit", QStringLiteral("退出"));
    for (QPushButton* b : {btSelect, btAdvanced, btExport, btQuit})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(dbgMain, 1);
    layout->addLayout(buttons);

    connect(btQuery, &QPushButton::clicked, this, &TfrmSelectSettleDetail::btQueryClick);
    connect(btAdvanced, &QPushButton::clicked, this, &TfrmSelectSettleDetail::btAdvancedClick);
    connect(btExport, &QPushButton::clicked, this, &TfrmSelectSettleDetail::btExportClick);
    connect(btSelect, &QPushButton::clicked, this, &TfrmSelectSettleDetail::btSelectClick);
    connect(btQuit, &QPushButton::clicked, this, [this] { setModalResult(0); });
    // A double click takes the same path as the select button, so it too takes all marked rows.
    connect(dbgMain, &QAbstractItemView::doubleClicked, this, [this] { btSelectClick(); });
    resize(860, 480);
}

void TfrmSelectSettleDetail::CheckRights()
{
    // The document that opens it decides.
    NoRight = false;
}

// Both ends are inclusive and count whole days, whatever time OrderDate carries. From 2024-03-01
// to 2024-03-16, a document of 03-16 18:00 gives −15 and 0 and is kept, while one of 03-17 gives
// −1 for the second term and drops out. Both editors must hold a date, which btQueryClick checks
// first.
QString TfrmSelectSettleDetail::dateRange() const
{
    return QStringLiteral(" And  DateDiff(day,OrderDate,'%1')<=0 and DateDiff(day,OrderDate,'%2')>=0 ")
        .arg(dbtBeginDate->date().toString(DateFormat), dbtEndDate->date().toString(DateFormat));
}

void TfrmSelectSettleDetail::InitForm()
{
    TfrmRootDialog::InitForm();
    // Without a stored SELECT the dialog stays empty: MainSql keeps its value, and while that is
    // empty both search handlers return without opening anything.
    const std::optional<QString> sql = common::GetModuleSql(connection(), DataNo);
    if (!sql || sql->isEmpty())
        return;
    MainSql = *sql;
    const QDate today = QDate::currentDate();
    dbtBeginDate->setDateOrNull(today.addDays(-15));
    dbtEndDate->setDateOrNull(today);
    // A blank MainCondition becomes 1=1 so that further terms can be joined with And. With partner
    // S01 the purchase dialog's condition reads 1=1 And SupplierNo= followed by the quoted S01; an
    // empty PartnerNo adds no partner term. Later searches reuse this text, so changing either
    // member after this point has no effect on them.
    condition_ = MainCondition.trimmed().isEmpty() ? QStringLiteral(" 1=1 ") : MainCondition;
    if (!PartnerNo.isEmpty())
        condition_ += QStringLiteral(" And ") + utf8(setup_.partnerColumn) + QStringLiteral("= ")
                      + db::quoted(PartnerNo);
    openDocuments(condition_ + dateRange());
    LoadGridLayout(dbgMain, DataNo);
}

// Appends where, the condition and the ordering to MainSql, so the template must end where a where
// clause can follow and must expose OrderDate and PDOrderNo. Parameters are left as they are: a
// caller sets or clears them beforehand to match its condition. A database error is reported to
// the user and returned as false.
bool TfrmSelectSettleDetail::openDocuments(const QString& condition, const QString& separator)
{
    // The same data set serves every search, so the previous result is closed before its settings
    // and command change.
    dtsMain->close();
    dtsMain->setConnection(&connection());
    dtsMain->setLockType(db::LockType::ReadOnly);
    dtsMain->setReadingOnly(true);   // an operator's template only reads
    dtsMain->setCommandText(MainSql + separator + QStringLiteral(" where ") + condition + QStringLiteral(" Order By OrderDate,PDOrderNo"));
    try {
        dtsMain->open();
        ShowSettleAmounts(*dtsMain);
    } catch (const db::Error&) {
        common::ShowError(QStringLiteral("SQL语句存在语法错误！"));
        return false;
    }
    return true;
}

void TfrmSelectSettleDetail::btQueryClick()
{
    if (dbtBeginDate->isNull() || dbtEndDate->isNull()) {
        common::ShowInfo(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    if (MainSql.isEmpty())
        return;
    QString condition = condition_ + dateRange();
    const QString number = edtOrderNo->text().trimmed();
    if (!number.isEmpty()) {
        // The typed text is a bound value, matched literally anywhere in the number.
        condition += QStringLiteral(" And PDOrderNo Like :OrderNoPart");
        dtsMain->parameters().set(QStringLiteral("OrderNoPart"), db::likeContains(number));
    } else {
        // Drops the OrderNoPart bound by an earlier search, since this condition no longer
        // mentions it.
        dtsMain->parameters() = db::Parameters();
    }
    openDocuments(condition);
}

// Searches by the filter in place of dates and number, though still within condition_. Cancelling
// or giving a blank filter leaves the current list and inputs untouched.
void TfrmSelectSettleDetail::btAdvancedClick()
{
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    if (!filter || filter->where.trimmed().isEmpty() || MainSql.isEmpty())
        return;
    // The inputs are emptied because they play no part in this search; btQueryClick will ask for
    // both dates again before it runs.
    dbtBeginDate->setNull();
    dbtEndDate->setNull();
    edtOrderNo->clear();
    dtsMain->parameters() = db::Parameters();
    // Bracketed: rows joined by 或者 stay within the documents the caller allows.
    openDocuments(condition_ + QStringLiteral(" And (") + filter->where + QLatin1Char(')'), QStringLiteral("\n"));
}

void TfrmSelectSettleDetail::btExportClick()
{
    QString fileName = ui::chooseSaveFile(QStringLiteral("导出"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (fileName.isEmpty())
        return;
    forms::ExportGridToXls(*dbgMain, forms::ExportFileName(fileName));
}

// Closes with 1 even when there is no Result or no row to take, so that value alone does not tell
// the caller that lines were added.
void TfrmSelectSettleDetail::btSelectClick()
{
    if (!Result || !dtsMain->isOpen() || dtsMain->isEmpty()) {
        setModalResult(1);
        return;
    }
    std::vector<int> rows = dbgMain->markedRows();
    // With nothing marked, the current record is taken. recNo counts from 1 and row indexes from
    // 0, so record 3 is row 2.
    if (rows.empty() && dtsMain->recNo() > 0)
        rows.push_back(dtsMain->recNo() - 1);
    // Reads by row index, so the list's current record need not move. A column the template does
    // not select gives an empty value.
    const auto from = [&](int row, const char* name) {
        const int column = dtsMain->fieldIndex(QString::fromLatin1(name));
        return column < 0 ? db::Value() : dtsMain->value(row, column);
    };
    // Fields the caller's line set does not have are skipped, which lets differing line sets use
    // the same copying.
    const auto set = [&](const char* name, const db::Value& value) {
        if (db::Field f = Result->findField(QString::fromLatin1(name)); f.isValid())
            f.setValue(value);
    };
    for (const int row : rows) {
        Result->append();
        set("PayOrderNo", from(row, "PDOrderNo"));
        set("PDOrderDate", from(row, "OrderDate"));
        set("PDRelateOrderNo", from(row, "BillOrderNo"));
        set("CollateType", from(row, "CollateType"));
        set("StoreName", from(row, "StoreName"));
        set("PDOperator", from(row, "Operator"));
        set("PDCheckMan", from(row, "CheckMan"));
        set("PDCheckDate", from(row, "CheckDate"));
        set("PDDptNAme", from(row, "DepartMentName"));
        set("PDEployName", from(row, "EmployeeName"));
        set("TableType", from(row, "TableType"));
        // NowCollated proposes what is still open: 100 needed with 30 settled gives 70, and −50
        // with −20 settled gives −30. With no settled amount stored, the whole needed amount is
        // proposed.
        const db::Value need = from(row, "NeedPayAmount");
        const db::Value real = from(row, "RealPayAmount");
        set("NeedPayAmount", need);
        set("RealPayAmount", real);
        set("NowCollated", real.isNull() ? need : db::Value(need.toDouble() - real.toDouble()));
        set("Adjust", 0.0);
        Result->post();
    }
    setModalResult(1);
}

TfrmSelectPayDetail::TfrmSelectPayDetail(QWidget* owner) : TfrmSelectSettleDetail(PayDetail, owner) {}

TfrmSelectReciveDetail::TfrmSelectReciveDetail(QWidget* owner) : TfrmSelectSettleDetail(ReciveDetail, owner) {}

} // namespace cash
