/*
 * Sets up the cost document and hands its content over to the wizard. Adding or editing first lets
 * the document base change mode, then opens the wizard modally on the same connection; afterwards
 * the form returns to browse mode and reloads whichever number the wizard stored. The postings do
 * what goes beyond the document's own rows: approval and withdrawal call one procedure with
 * opposite flags, and a delete clears the step tables.
 */
#include "production/costing/CBCalcOrder.h"

#include "common/DocumentNumbers.h"
#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "production/costing/CBCalcDetail.h"

#include <QAction>
#include <QPushButton>

namespace costing {

// A namespace-scope const is private to its source file unless declared extern, so the header's
// declaration is what lets other files link to it. The condition 1=1 holds for every row and so
// excludes no document by itself.
const framework::FinderSetup SelectCBCalcOrderFinder{.name = "frmSelectCBCalcOrder",
                                                     .caption = "选择成本计算单",
                                                     .dataNo = "SQLSelectCBCalcOrder",
                                                     .detailDataNo = "SQLSelectCBCalcOrderDetail",
                                                     .mainCondition = " 1=1 "};

// A table name cannot be a bound parameter, so it is put into the text from this fixed list, while
// the number is bound. A new step table keyed by OrderNo has to be added here, or its rows outlive
// the document. CBMain and CBDetail are not touched by this loop.
void CostPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    for (const char* table : {"CBZJCLCost", "CBJJCLCost", "CBZJRGCost", "CBJJRGCost", "CBZZCost", "CBProductRate"})
        connection.execute(QStringLiteral("Delete From %1 Where OrderNo=:OrderNo").arg(QLatin1StringView(table)), &params);
}

void CostPostings::audit(db::Connection& connection, const QString& orderNo)
{
    UpdateCurrentCost(connection, orderNo, 0);
}

void CostPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    UpdateCurrentCost(connection, orderNo, 1);
}

// Both directions share this call, so the flag alone decides whether costs are applied or taken
// back. No result is read back from the procedure.
void UpdateCurrentCost(db::Connection& connection, const QString& orderNo, int checkFlag)
{
    db::StoredProc proc(&connection);
    proc.setProcedureName(QStringLiteral("P_UpdateCBCurrCost"));
    proc.addParameter(QStringLiteral("@OrderNo"), db::FieldType::String, false, orderNo);
    proc.addParameter(QStringLiteral("@Checkflag"), db::FieldType::Integer, false, checkFlag);
    proc.execute();
}

QDateTime NextPeriodStart(db::Connection& connection)
{
    const auto last = db::query(connection, QStringLiteral("Select  Max(OrderNo) As OrderNo From CBMain"));
    // Max without grouping returns one row even from an empty CBMain, holding null, so the null
    // test is what detects that there is no calculation yet.
    if (last && !last->rows.empty() && !last->rows[0][0].isNull()) {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), last->rows[0][0]);
        // The end date is looked up by the highest number, not as the latest EndDate. It is
        // returned as stored, so the new period starts at the very moment the last one ended.
        const auto end = db::query(connection, QStringLiteral("Select  EndDate   From CBMain Where OrderNo=:OrderNo"), &params);
        if (end && !end->rows.empty() && !end->rows[0][0].isNull())
            return end->rows[0][0].toDateTime();
    }
    return common::YearStart(0, common::GetServerTime(connection));
}

QString AuditQuestion()
{
    return QStringList{QStringLiteral("是否需要系统自动重新计算半成品成本？"), QStringLiteral("       "),
                       QStringLiteral(" 1、审核之前建议您重新计算半成品成本，以确定您的产品成本正确."),
                       QStringLiteral(" 2、重算半成品成本后，直接材料成本可能重算。"),
                       QStringLiteral(" 3、重算后，半成品领料成本手工录入成本被覆盖。")}
        .join(QStringLiteral("\n\r"));
}

framework::DocumentSetup cbCalcOrderSetup()
{
    framework::DocumentForm form = framework::fourDetailForm();
    form.firstDetailCaption = QStringLiteral("产品资料");
    form.startDetail = 0;
    form.disabledDetails = {};
    // Only the allotted amounts add up: a pool's amount stands on each product's row.
    const QStringList expenseSums = {QStringLiteral("GoodsCode"), QStringLiteral("AlloteAmount")};
    // The three entries of moreDetails follow the product lines and fill the form's four details.
    // The material rows name their product FGoodsCode, which is why they cannot share expenseSums.
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmCBCalcOrder"),
        .caption = QStringLiteral("成本计算单"),
        .billTitle = QStringLiteral("成  本  计  算  单"),
        .dataNo = QStringLiteral("SQLCBOrder"),
        .detailDataNo = QStringLiteral("SQLCBOrderDetail"),
        .mainTable = QStringLiteral("CBMain"),
        .detailTable = QStringLiteral("CBDetail"),
        .billName = QStringLiteral("CBOrder"),
        .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("TotalAmount"),
                      QStringLiteral("ZJCLAmount"), QStringLiteral("JJCLAmount"), QStringLiteral("ZJRGAmount"),
                      QStringLiteral("JJRGAmount"), QStringLiteral("ZZAmount")},
        .totalFields = {},
        .finder = QString::fromUtf8(SelectCBCalcOrderFinder.name),
        .postings = std::make_shared<CostPostings>(),
        .moreDetails = {{.dataNo = QStringLiteral("SQLCBCL"),
                         .sumFields = {QStringLiteral("FGoodsCode"), QStringLiteral("AlloteAmount")},
                         .caption = QStringLiteral("材料成本")},
                        {.dataNo = QStringLiteral("SQLCBRG"), .sumFields = expenseSums, .caption = QStringLiteral("人工成本")},
                        {.dataNo = QStringLiteral("SQLCBZZ"), .sumFields = expenseSums, .caption = QStringLiteral("制造成本")}},
        .form = form,
    };
    // These two fields are also what bEditExecute reads as the period for the wizard.
    document.addHeaderInput(QStringLiteral("开始日期"), QStringLiteral("BeginDate"))
        .addHeaderInput(QStringLiteral("结束日期"), QStringLiteral("EndDate"));
    return document;
}

TfrmCBCalcOrder::TfrmCBCalcOrder() : TfrmRootOrder(cbCalcOrderSetup())
{
    setObjectName(QStringLiteral("frmCBCalcOrder"));
    // The wizard writes the document: nothing is typed here.
    bSave->setVisible(false);
    if (QPushButton* button = toolButton(bSave))
        button->hide();
    // The base constructor has already built the inputs from the setup, so this loop reaches the
    // two period dates as well.
    for (ui::DBEdit* input : headerInputs)
        input->setEnabled(false);
}

QDateTime TfrmCBCalcOrder::NextPeriodStart()
{
    return costing::NextPeriodStart(connection());
}

void TfrmCBCalcOrder::runWizard(const QString& orderNo, const QDateTime& begin, const QDateTime& end, int mode)
{
    // Set before the wizard opens, so that the reload below has this number when the wizard closes
    // without storing.
    CurrentOrderNo = orderNo;
    TfrmCBCalcDetail wizard(this);
    wizard.WorkOn(connection());
    wizard.CalcOrderNo = orderNo;
    wizard.CalcBeginDate = begin;
    wizard.CalcEndDate = end;
    wizard.WizardMode = mode;
    wizard.ShowModal();
    // The number is taken only at the store and can differ from the preview. If 12 was previewed
    // but another user stored 12 first, the wizard may store 13, and 13 is then the one to reload.
    if (wizard.Stored)
        CurrentOrderNo = wizard.CalcOrderNo;
    SetEditMode(framework::BrowseMode);
    EditMode = framework::BrowseMode;
    ReloadDocument();
}

void TfrmCBCalcOrder::bAddExecute()
{
    TfrmRootOrder::bAddExecute();
    // The base may decline to start a new document; without an open dataset in new mode the wizard
    // must not run.
    if (!dtsMain->isOpen() || EditMode != framework::NewMode)
        return;
    // The number the calculation will take, shown by the document and the wizard.
    QString previewed = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
    // A number is previewed here only if the base left the field empty. It is written into the
    // master row so that the document and the wizard show the same one; the row has to be in edit
    // state first.
    if (previewed.isEmpty()) {
        previewed = common::NextDocumentNumber(connection(), BillName, 0);
        ui::beginEditing(*dtsMain);
        dtsMain->fieldByName(QStringLiteral("OrderNo")).setAsString(previewed);
    }
    // The period runs from the end of the last calculation to the server's present time, not the
    // workstation's.
    runWizard(previewed, NextPeriodStart(), common::GetServerTime(connection()), 1);
}

void TfrmCBCalcOrder::bEditExecute()
{
    if (!document->hasMasterRow())
        return;
    // Number and period are read before the base switches to editing, so they are those of the
    // document shown when the command was given.
    const QString number = document->masterOrderNo();
    const QDateTime begin = dtsMain->fieldByName(QStringLiteral("BeginDate")).asDateTime();
    const QDateTime end = dtsMain->fieldByName(QStringLiteral("EndDate")).asDateTime();
    TfrmRootOrder::bEditExecute();
    // If the base did not enter editing mode, the stored calculation stays closed to the wizard.
    if (EditMode != framework::EditingMode)
        return;
    runWizard(number, begin, end, 0);
}

void TfrmCBCalcOrder::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // Empty and approved documents are refused by the base before anything moves.
    if (document->hasMasterRow() && master.fieldByName(QStringLiteral("CheckFlag")).asInteger() != 1) {
        if (ui::ask(QStringLiteral("提示"), AuditQuestion(), ui::MessageIcon::Question, ui::MessageButtons::YesNo,
                    ui::Answer::No)
            == ui::Answer::Yes)
            ReloadDocument();
    }
    // Called in every case, also when the question was skipped, so that refusing an empty or
    // approved document stays with the base.
    TfrmRootOrder::AuditDocument(master, lines, errorText);
}

} // namespace costing
