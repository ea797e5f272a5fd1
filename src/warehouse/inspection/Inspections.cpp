/*
 * Describes the five inspection documents as data and registers them. Each setup function joins
 * the frame built by document() with the posting settings, a rule family and the conditions and
 * SQL that find open order lines; the stock inspection has no order and so carries no such query.
 * registerModule adds the procedures first, then the same window class once for each setup, then
 * the finders. Table, column, procedure and finder names are plain strings that have to agree
 * between setups, SQL and registrations, and the compiler checks none of this.
 */
#include "warehouse/inspection/Inspections.h"
#include "common/Text.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "warehouse/inspection/InspectionPostings.h"
#include "warehouse/inspection/InspectionProcedures.h"

#include <mutex>

namespace inspection {

namespace {

using common::qs;

// The position of a word is its IsLose value: 1 is 让步接收 and 2 is 拒收. passedQuantity tests for 2,
// so reordering the words would change what a choice means for the order.
const QStringList LoseWords = {QString(), qs("让步接收"), qs("拒收")};

// The document setup every inspection shares, under its names.
framework::DocumentSetup document(const char* form, const char* caption, const char* title, const QString& table,
                                  const char* finder, std::shared_ptr<framework::DocumentPostings> postings,
                                  bool store = false)
{
    // The remaining names follow from the table: ZJJHCheck gives the lines ZJJHCheckDetail and the
    // data numbers SQLZJJHCheck and SQLZJJHCheckDetail. A table that breaks this pattern cannot
    // use the function. fromLatin1 suits the ASCII names only, so the Chinese caption and title go
    // through qs.
    framework::DocumentSetup d{.formName = QString::fromLatin1(form),
                               .caption = qs(caption),
                               .billTitle = qs(title),
                               .dataNo = QStringLiteral("SQL") + table,
                               .detailDataNo = QStringLiteral("SQL") + table + QStringLiteral("Detail"),
                               .mainTable = table,
                               .detailTable = table + QStringLiteral("Detail"),
                               .billName = table,
                               .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"),
                                             QStringLiteral("CJQuantity"), QStringLiteral("QualifiedQty"),
                                             QStringLiteral("UnQualifiedQty")},
                               .totalFields = {},
                               .validation = {framework::ValidationRule::orderDate(),
                                              framework::ValidationRule::lines()},
                               .finder = QString::fromLatin1(finder),
                               .postings = std::move(postings)};
    // Added ahead of the inputs that all inspections share.
    if (store)
        d.addHeaderInput(qs("仓  库"), QStringLiteral("StoreName"), QStringLiteral("Store"));
    d.addHeaderInput(qs("部  门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(qs("质检员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(qs("备  注"), QStringLiteral("Memo"));
    return d;
}

// The open lines of one order: sendQty and sampleQty are expressions over
// the order line a and the goods g.
QString sourceLines(const char* lines, const char* kindColumn, const char* rates, const char* sendQty,
                    const char* sampleQty, const char* progressColumn, bool limitByInspected)
{
    // A Null kind passes as a line to be inspected; only 免检 is left out. Abs on both sides lets
    // orders with negative quantities through: -100 ordered and -40 done leaves 60 open.
    // QtyCheckOK=1 drops sales lines already released by an inspection. The rates come from the
    // goods by prefix, so "CG" reads CGYSRate and CGJSRate. All places are filled in one call, so
    // inserted text is not searched for place marks again.
    return qs("Select a.OrderNo, a.SerialNo, a.GoodsNo, a.GoodsCode, a.GoodsName, a.BarCode, a.Model, a.BaseUnit, "
             "g.SmallUnit, g.SmallUnitQty, g.BigUnit, g.BigUnitQty, %1 As SendQty, %2 As SampleQty, "
             "a.%3 As Kind, g.%4YSRate As AcceptRate, g.%4JSRate As RejectRate "
             "From %5 a Left Join JBGoods g On g.GoodsNo=a.GoodsNo "
             "Where a.OrderNo=:OrderNo And IsNull(a.%3,'')<>'免检' And a.QtyCheckOK=1 "
             "And (Abs(a.Quantity)-Abs(IsNull(a.%6,0)))>0%7 Order By a.SerialNo")
        .arg(QString::fromLatin1(sendQty), QString::fromLatin1(sampleQty), QString::fromLatin1(kindColumn),
             QString::fromLatin1(rates), QString::fromLatin1(lines), QString::fromLatin1(progressColumn),
             limitByInspected ? qs(" And (IsNull(a.Quantity,0)-IsNull(a.HasChQty,0)>0)") : QString());
}

// What is still to be inspected: 100 ordered with 30 already inspected gives 70. It refers to the
// order line as a, so it fits only queries that use that alias, as sourceLines does.
const char* const OpenQty = "IsNull(a.Quantity,0)-IsNull(a.HasChQty,0)";

// The lines of an order its finder shows: to be inspected and not done with.
QString waitingLines(const char* kindColumn, const char* progressColumn, bool limitByInspected)
{
    // Repeats the tests of sourceLines on kind, release and open quantity. Change them together,
    // or the finder offers lines that the load then leaves out.
    return qs(" IsNull(a.%1,'')<>'免检' And QtyCheckOK=1 And (Abs(a.Quantity)-Abs(IsNull(a.%2,0)))>0 %3")
        .arg(QString::fromLatin1(kindColumn), QString::fromLatin1(progressColumn),
             limitByInspected ? qs(" and(isnull(Quantity,0)-isnull(HasChQty,0)>0)") : QString());
}

QString orderCondition(const char* finishColumn, const char* finishTest, bool checksInspected)
{
    // Admits audited orders that are not stopped and still carry QtyCheckFlag 1. IsNull turns a
    // finish flag that was never set into 0, so both "=0" and "<>1" accept it as unfinished.
    // ChFinishFlag is set once all lines to be inspected are done, hence the extra test where the
    // inspected quantity is tracked.
    return qs(" 1=1 And IsNull(%1,0)%2 And ISNull(a.StopFlag,0)=0 And CheckFlag=1 And isnull(QtyCheckFlag,0)=1 %3")
        .arg(QString::fromLatin1(finishColumn), QString::fromLatin1(finishTest),
             checksInspected ? qs("and isnull(ChFinishFlag,0)=0 ") : QString());
}

InspectionPostingsSetup progressPostings(const char* table, const char* procedure, const char* orderColumn,
                                         const char* order, const char* kindColumn, const char* passColumn,
                                         const char* headerColumn)
{
    const QString t = QString::fromLatin1(table);
    // The serial column is derived from the order column: JHOrderNo becomes JHOrderSerialNo. A
    // column name without "OrderNo" would come through unchanged and name the wrong field. Both
    // un-audit refusals stay off unless the caller turns them on.
    return {.mainTable = t,
            .detailTable = t + QStringLiteral("Detail"),
            .writeBack = OrderWriteBack::Progress,
            .procedure = QString::fromLatin1(procedure),
            .orderColumn = QString::fromLatin1(orderColumn),
            .serialColumn = QString::fromLatin1(orderColumn).replace(QStringLiteral("OrderNo"), QStringLiteral("OrderSerialNo")),
            .orderTable = QString::fromLatin1(order),
            .orderLineTable = QString::fromLatin1(order) + QStringLiteral("Detail"),
            .orderKindColumn = QString::fromLatin1(kindColumn),
            .passColumn = QString::fromLatin1(passColumn),
            .sourceHeaderColumn = QString::fromLatin1(headerColumn)};
}

} // namespace

// Purchase inspection: the only setup that refuses the un-audit both for a finished order and for
// goods already received.
InspectionSetup zjJHCheckSetup()
{
    InspectionPostingsSetup postings = progressPostings("ZJJHCheck", "UpZJJHOrderFinish", "JHOrderNo", "JHOrder",
                                                        "CGQtyCheck", "HGQty", "JHOrderNo");
    // Set before the document is built, because make_shared below copies the settings; a later
    // change to this variable would not reach the postings.
    postings.refuseWhenOrderFinished = true;
    postings.guardReceived = true;
    // Both the quantity to send and the sample start from what is not yet inspected, and the
    // finder and the query both leave out lines inspected in full. Each %1 in the memo marks the
    // place of the order number.
    return {.bill = {.document = document("frmZJJHCheck", "采购质检单", "采 购 质 检 单", QStringLiteral("ZJJHCheck"), "frmSelectZJJHOrder",
                                          std::make_shared<InspectionPostings>(postings))},
            .rules = RuleFamily::Purchase,
            .source = {.finder = QStringLiteral("frmSelectBOrder"),
                       .mainCondition = orderCondition("FinishFlag", "=0", true),
                       .detailCondition = waitingLines("CGQtyCheck", "InStoreQty", true),
                       .linesSql = sourceLines("JHOrderDetail", "CGQtyCheck", "CG", OpenQty, OpenQty, "InStoreQty", true),
                       .headerColumn = QStringLiteral("JHOrderNo"),
                       .memo = qs("由进货订单《%1》生成"),
                       .orderColumn = QStringLiteral("JHOrderNo"),
                       .serialColumn = QStringLiteral("JHOrderSerialNo"),
                       .replacesLines = true},
            .handlingWords = LoseWords};
}

// Sales inspection: it releases order lines for shipment instead of adding up inspected
// quantities.
InspectionSetup zjXSCheckSetup()
{
    // Release works through QtyCheckOK and the order's flag, so no procedure, kind column or pass
    // column is given.
    InspectionPostingsSetup postings{.mainTable = QStringLiteral("ZJXSCheck"),
                                     .detailTable = QStringLiteral("ZJXSCheckDetail"),
                                     .writeBack = OrderWriteBack::Release,
                                     .orderColumn = QStringLiteral("XSOrderNo"),
                                     .serialColumn = QStringLiteral("XSOrderSerialNo"),
                                     .orderTable = QStringLiteral("XSOrder"),
                                     .orderLineTable = QStringLiteral("XSOrderDetail")};
    // The whole ordered quantity is offered, since none of the order write-backs moves HasChQty on
    // sales lines; for the same reason neither the finder nor the query tests it. A line that
    // passed leaves the list through its QtyCheckOK of 0. No header column is named, so the order
    // is held on the lines alone.
    return {.bill = {.document = document("frmZJXSCheck", "销售质检单", "销 售 质 检 单", QStringLiteral("ZJXSCheck"), "frmSelectZJXSCheck",
                                          std::make_shared<InspectionPostings>(postings))},
            .rules = RuleFamily::Sales,
            .source = {.finder = QStringLiteral("frmSelectZJXSOrder"),
                       .mainCondition = orderCondition("FinishFlag", "=0", false),
                       .detailCondition = waitingLines("XSQtyCheck", "OutStoreQty", false),
                       .linesSql = sourceLines("XSOrderDetail", "XSQtyCheck", "XS", "IsNull(a.Quantity,0)",
                                               "IsNull(a.Quantity,0)", "OutStoreQty", false),
                       .orderColumn = QStringLiteral("XSOrderNo"),
                       .serialColumn = QStringLiteral("XSOrderSerialNo"),
                       .limitsSend = false,
                       .filledHandling = 0}};
}

// Production inspection: its header names the order in SCMOrderNo, its lines in SCOrderNo.
InspectionSetup zjSCCheckSetup()
{
    // The passed quantity goes to ZJHGQty, which must match the column registered for
    // UpZJSCOrderFinish. Neither refusal is switched on, so the settings can be const.
    const InspectionPostingsSetup postings = progressPostings("ZJSCCheck", "UpZJSCOrderFinish", "SCOrderNo", "SCOrder",
                                                              "SCQtyCheck", "ZJHGQty", "SCMOrderNo");
    // Production orders are finished by IsFinish instead of FinishFlag, and "<>1" accepts any
    // other value as open.
    return {.bill = {.document = document("frmZJSCCheck", "生产质检单", "生 产 质 检 单", QStringLiteral("ZJSCCheck"), "frmSelectZJSCCheck",
                                          std::make_shared<InspectionPostings>(postings))},
            .rules = RuleFamily::Production,
            .source = {.finder = QStringLiteral("frmSelectSCOrder"),
                       .mainCondition = orderCondition("IsFinish", "<>1", true),
                       .detailCondition = waitingLines("SCQtyCheck", "InStoreQty", false),
                       .linesSql = sourceLines("SCOrderDetail", "SCQtyCheck", "SC", OpenQty, "IsNull(a.Quantity,0)",
                                               "InStoreQty", false),
                       .headerColumn = QStringLiteral("SCMOrderNo"),
                       .memo = qs("由生产订单《%1》生成"),
                       .orderColumn = QStringLiteral("SCOrderNo"),
                       .serialColumn = QStringLiteral("SCOrderSerialNo")},
            .handlingWords = LoseWords};
}

// Stock inspection: goods are checked in a store without an order behind them.
InspectionSetup zjStoreCheckSetup()
{
    // writeBack keeps its default None, so the order columns and tables can stay empty.
    const InspectionPostingsSetup postings{.mainTable = QStringLiteral("ZJCKCheck"),
                                           .detailTable = QStringLiteral("ZJCKCheckDetail")};
    // The final true adds the store to the header. There are just two words because the stock
    // rules set the handling to 0 or 1; the 拒收 of the other lists has no place here.
    return {.bill = {.document = document("frmZJStoreCheck", "仓库质检单", "仓 库 质 检 单", QStringLiteral("ZJCKCheck"), "frmSelectZJCKOrder",
                                          std::make_shared<InspectionPostings>(postings), true)},
            .rules = RuleFamily::Stock,
            .source = {.limitsSend = false, .filledHandling = 0},
            .handlingWords = {QString(), qs("报损")}};
}

// Outsourcing inspection: it follows the production rules but looks after receipts like the
// purchase one.
InspectionSetup zjWWCheckSetup()
{
    InspectionPostingsSetup postings = progressPostings("ZJWWCheck", "UpZJWWOrderFinish", "WWOrderNo", "WWOrder",
                                                        "WWQtyCheck", "HGQty", "WWMOrderNo");
    // Only the check on received goods is switched on; a finished order alone does not stop the
    // un-audit.
    postings.guardReceived = true;
    // The offered quantities both leave out what was inspected before. filledHandling is 0 here,
    // unlike in the purchase and production setups, which leave it at its default.
    return {.bill = {.document = document("frmZJWWCheck", "委外质检单", "委 外 质 检 单", QStringLiteral("ZJWWCheck"), "frmSelectZJWWOrder",
                                          std::make_shared<InspectionPostings>(postings))},
            .rules = RuleFamily::Production,
            .source = {.finder = QStringLiteral("frmSelectWWOrder"),
                       .mainCondition = orderCondition("IsFinish", "=0", true),
                       .detailCondition = waitingLines("WWQtyCheck", "InStoreQty", false),
                       .linesSql = sourceLines("WWOrderDetail", "WWQtyCheck", "WW", OpenQty, OpenQty, "InStoreQty", true),
                       .headerColumn = QStringLiteral("WWMOrderNo"),
                       .memo = qs("由委外订单《%1》生成"),
                       .orderColumn = QStringLiteral("WWOrderNo"),
                       .serialColumn = QStringLiteral("WWOrderSerialNo"),
                       .filledHandling = 0},
            .handlingWords = LoseWords};
}

// Entry point of the module; calling it again has no effect.
void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The procedure names registered here are the ones the setups pass to their postings, such
        // as UpZJJHOrderFinish.
        registerProcedures();
        // All five share the window class TfrmZJCheck and differ only in the setup function,
        // handed over by address. The registered name is "T" followed by the form name in the
        // setup, so the two should be changed together.
        framework::registerDocument<TfrmZJCheck>(QStringLiteral("TfrmZJJHCheck"), &zjJHCheckSetup);
        framework::registerDocument<TfrmZJCheck>(QStringLiteral("TfrmZJXSCheck"), &zjXSCheckSetup);
        framework::registerDocument<TfrmZJCheck>(QStringLiteral("TfrmZJSCCheck"), &zjSCCheckSetup);
        framework::registerDocument<TfrmZJCheck>(QStringLiteral("TfrmZJStoreCheck"), &zjStoreCheckSetup);
        framework::registerDocument<TfrmZJCheck>(QStringLiteral("TfrmZJWWCheck"), &zjWWCheckSetup);
        // The first five names are the finders the setups give to document(), for picking an
        // existing inspection. The last is the source finder of the sales setup. Mind the similar
        // names: frmSelectZJXSCheck lists sales inspections, frmSelectZJXSOrder sales orders.
        const framework::FinderSetup finders[] = {
            {.name = "frmSelectZJJHOrder", .caption = "选择采购质检单", .dataNo = "SQLSelectZJJH", .detailDataNo = "SQLSelectZJJHDetail"},
            {.name = "frmSelectZJXSCheck", .caption = "选择销售质检单", .dataNo = "SQLSelectZJXS", .detailDataNo = "SQLSelectZJXSDetail"},
            {.name = "frmSelectZJSCCheck", .caption = "选择生产质检单", .dataNo = "SQLSelectZJSC", .detailDataNo = "SQLSelectZJSCDetail"},
            {.name = "frmSelectZJCKOrder", .caption = "选择仓库质检单", .dataNo = "SQLSelectZJCK", .detailDataNo = "SQLSelectZJCKDetail"},
            {.name = "frmSelectZJWWOrder", .caption = "选择委外质检单", .dataNo = "SQLSelectZJWW", .detailDataNo = "SQLSelectZJWWDetail"},
            {.name = "frmSelectZJXSOrder", .caption = "选择销售订单", .dataNo = "SQLSelectXSOrder", .detailDataNo = "SQLSelectXSOrderDetail"},
        };
        for (const framework::FinderSetup& f : finders)
            framework::registerFinder(f);
    });
}

} // namespace inspection
