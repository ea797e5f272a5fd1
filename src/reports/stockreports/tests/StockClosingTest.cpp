// The stock reports' closing figures against the stock the documents'
// audits left in CKCurrStore: one audited document of every kind that moves
// stock, each posted by its own document's postings, then the in/out
// summary's closing per goods and store, the movement lines' receipts less
// issues per goods and store, and the new goods' receipts less issues per
// goods all equal the stock rows. The outsourced issue, return and receipt
// are among the movement lines under their documents' captions and open
// their own documents.
#include "reports/stockreports/StockReportsModule.h"

#include "forms/RootForm.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/documents/RootOrder.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/Text.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using framework::TfrmRootReport;
using testing_support::columnOf;
using testing_support::openReport;
using testing_support::panelEdit;
using testing_support::u;

// A document: its window's class, its master and line tables, the master's
// columns beyond number, date and flag, and its lines (goods, quantity).
struct Document {
    const char* form;
    const char* number;
    const char* date;
    const char* mainTable;
    const char* detailTable;
    const char* masterColumns;   // "Col=value,Col=value"
    std::vector<std::pair<const char*, double>> lines;
    const char* lineColumns = "";   // more line columns, the same for every line: "Col=value"
};

// Per goods and store: "goods/store" -> quantity, zeros left out.
using Stock = std::map<QString, double>;

struct StockClosingTest : testing_support::FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        account.exec({
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','CK1','一号仓')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','CK2','二号仓')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,NewFlag) Values('G1','A1','螺丝',2,1)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,NewFlag) Values('G2','A10','支架',5,1)",
        });
    }

    // Stores the document unaudited, then saves and audits it through its
    // document's postings in one transaction and marks it audited.
    void post(const Document& d)
    {
        SCOPED_TRACE(d.form);
        QStringList columns{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("CheckFlag")};
        QStringList values{db::quoted(QString::fromLatin1(d.number)), db::quoted(QString::fromLatin1(d.date)),
                           QStringLiteral("0")};
        for (const QString& pair : QString::fromUtf8(d.masterColumns).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            columns << pair.section(QLatin1Char('='), 0, 0);
            values << pair.section(QLatin1Char('='), 1);
        }
        account.exec(QStringLiteral("Insert Into %1(%2) Values(%3)")
                         .arg(QString::fromLatin1(d.mainTable), columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        int serial = 0;
        for (const auto& [goods, quantity] : d.lines) {
            QString more;
            QString moreValues;
            for (const QString& pair : QString::fromUtf8(d.lineColumns).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                more += QLatin1Char(',') + pair.section(QLatin1Char('='), 0, 0);
                moreValues += QLatin1Char(',') + pair.section(QLatin1Char('='), 1);
            }
            account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount%2) "
                                        "Select '%3',%4,GoodsNo,GoodsCode,GoodsName,%5,CostPrice,CostPrice*%5%6 From JBGoods "
                                        "Where GoodsNo='%7'")
                             .arg(QString::fromLatin1(d.detailTable), more, QString::fromLatin1(d.number))
                             .arg(++serial)
                             .arg(quantity)
                             .arg(moreValues, QString::fromLatin1(goods)));
        }
        std::unique_ptr<QWidget> window(forms::createForm(QString::fromLatin1(d.form)));
        auto* document = qobject_cast<framework::TfrmRootOrder*>(window.get());
        ASSERT_NE(document, nullptr);
        const std::shared_ptr<framework::DocumentPostings> postings = document->setup().postings;
        ASSERT_NE(postings, nullptr);
        db::Connection& c = account.connection();
        try {
            testing_support::inTransaction(c, [&] {
                postings->saved(c, QString::fromLatin1(d.number));
                postings->audit(c, QString::fromLatin1(d.number));
                framework::MarkAudited(c, QString::fromLatin1(d.mainTable), QString::fromLatin1(d.number),
                                       QStringLiteral("Admin"), QDateTime(QDate(2024, 3, 5), QTime()));
            });
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }

    Stock currentStock()
    {
        Stock stock;
        db::forEachRow(account.connection(), QStringLiteral("Select GoodsNo,StoreNo,Quantity From CKCurrStore"),
                       [&](const db::Row& row) {
                           if (row.toDouble(2) != 0)
                               stock[row.toString(0) + QLatin1Char('/') + row.toString(1)] += row.toDouble(2);
                       });
        return stock;
    }

    static void query(TfrmRootReport* report, const char* begin)
    {
        panelEdit(report, "DBBeginDateTime")->setText(QString::fromLatin1(begin));
        panelEdit(report, "dtEndDate")->setText(QStringLiteral("2024-03-31"));
        report->suiBtQuery->click();
        testing_support::settle();
    }
};

// A report's quantities per goods (by its code) and store, less a second
// column's when one is named; sums of zero left out.
Stock stockOf(TfrmRootReport* report, const char* quantity, const char* less = nullptr)
{
    const QStringList codes = columnOf(report, "GoodsCode");
    const QStringList stores = columnOf(report, "StoreName");
    const QStringList plus = columnOf(report, quantity);
    const QStringList minus = less ? columnOf(report, less) : QStringList();
    Stock stock;
    for (int r = 0; r < codes.size(); ++r)
        stock[(codes[r] == QStringLiteral("A1") ? QStringLiteral("G1") : QStringLiteral("G2")) + QLatin1Char('/')
              + (stores[r] == u("一号仓") ? QStringLiteral("S1") : QStringLiteral("S2"))]
            += plus[r].toDouble() - minus.value(r).toDouble();
    std::erase_if(stock, [](const auto& held) { return held.second == 0; });
    return stock;
}

} // namespace

TEST_F(StockClosingTest, EveryReportClosesOnTheStockTheDocumentsLeft)
{
    const std::vector<Document> documents = {
        {"TfrmInitStoreGoods", "QC-1", "2024-02-01", "CKInitStore", "CKInitStoreDetail", "StoreNo='S1'", {{"G1", 40}, {"G2", 4}}},
        {"TfrmCKJHOrder", "RK-1", "2024-03-01", "CKJHCheck", "CKJHCheckDetail", "StoreNo='S1',InOutTypeNo=1", {{"G1", 5}}},
        {"TfrmCKXSOrder", "XS-1", "2024-03-01", "CKXSCheck", "CKXSCheckDetail", "StoreNo='S1',InOutTypeNo=1", {{"G1", 2}}},
        {"TfrmCKMove", "DB-1", "2024-03-02", "CKMove", "CKMoveDetail", "OutStoreNo='S1',InStoreNo='S2'", {{"G1", 3}}},
        {"TfrmCKOtherInOut", "QR-1", "2024-03-02", "CKOtherInOut", "CKOtherInOutDetail", "StoreNo='S2',InOutFlag=0", {{"G2", 4}}},
        {"TfrmCKOtherInOut", "QC-2", "2024-03-02", "CKOtherInOut", "CKOtherInOutDetail", "StoreNo='S1',InOutFlag=1", {{"G1", 1}}},
        {"TfrmCKCombine", "ZZ-1", "2024-03-03", "CKCombine", "CKCombineDetail", "StoreNo='S1',GoodsNo='G2',Quantity=2", {{"G1", 4}}},
        {"TfrmCKDepart", "CX-1", "2024-03-03", "CKDepart", "CKDepartDetail", "StoreNo='S1',GoodsNo='G2',Quantity=1", {{"G1", 2}}},
        {"TfrmCKLose", "BS-1", "2024-03-03", "CKLose", "CKLoseDetail", "StoreNo='S1'", {{"G1", 1}}},
        {"TfrmCKCheck", "PD-1", "2024-03-04", "CKCheck", "CKCheckDetail", "StoreNo='S1'", {{"G1", 1}}},
        {"TfrmCKAllCheck", "QP-1", "2024-03-04", "CKWholeCheck", "CKWholeCheckDetail", "StoreNo='S2'", {{"G1", -1}}},
        {"TfrmSCTakeMaterial", "LL-1", "2024-03-04", "SCTakeMaterial", "SCTakeMaterialDetail", "StoreNo='S1'", {{"G1", 6}}},
        {"TfrmReturnMaterial", "TL-1", "2024-03-04", "SCReturnMaterial", "SCReturnMaterialDetail", "StoreNo='S1'", {{"G1", 2}}},
        {"TfrmSCInStoreOrder", "YS-1", "2024-03-04", "SCInStoreOrder", "SCInStoreOrderDetail", "StoreNo='S2'", {{"G2", 3}}},
        {"TfrmWWTakeMaterial", "WL-1", "2024-03-05", "WWTakeMaterial", "WWTakeMaterialDetail", "StoreNo='S1'", {{"G1", 7}}},
        {"TfrmWWRetureMaterial", "WT-1", "2024-03-05", "WWReturnMaterial", "WWReturnMaterialDetail", "StoreNo='S1'", {{"G1", 3}}},
        {"TfrmWWInStore", "WR-1", "2024-03-05", "WWInStoreOrder", "WWInStoreOrderDetail", "StoreNo='S2'", {{"G2", 6}}},
    };
    for (const Document& d : documents)
        post(d);
    const Stock stock = currentStock();
    // Reckoned by hand: 螺丝 in 一号仓 40+5-2-3-1-4+2-1+1-6+2-7+3 = 29, in 二号仓 3-1 = 2;
    // 支架 in 一号仓 4+2-1 = 5, in 二号仓 4+3+6 = 13.
    EXPECT_EQ(stock, (Stock{{"G1/S1", 29}, {"G1/S2", 2}, {"G2/S1", 5}, {"G2/S2", 13}}));

    // The in/out summary of March: its closing per goods and store.
    TfrmRootReport* total = openReport(QStringLiteral("TfrmQryCKTotal"));
    ASSERT_NE(total, nullptr);
    query(total, "2024-03-01");
    const Stock closing = stockOf(total, "EndQuantity");
    EXPECT_EQ(closing, stock) << "仓库出入库汇总表";
    const int g1 = columnOf(total, "GoodsNo").indexOf(QStringLiteral("G1"));
    ASSERT_GE(g1, 0);
    EXPECT_EQ(columnOf(total, "BeginQuantity").value(g1).toDouble(), 40) << "the opening before March";

    // The movement lines since February: receipts less issues.
    TfrmRootReport* detail = openReport(QStringLiteral("TfrmQryCKDetail"));
    ASSERT_NE(detail, nullptr);
    query(detail, "2024-02-01");
    const Stock moved = stockOf(detail, "InQuantity", "OutQuantity");
    EXPECT_EQ(moved, stock) << "库存收发明细表";

    // The outsourced lines under their documents' captions, each opening its document.
    const QStringList numbers = columnOf(detail, "OrderNO");
    const QStringList types = columnOf(detail, "Type");
    const struct {
        const char* number;
        const char* type;
        const char* form;
    } outsourced[] = {{"WL-1", "委外领料", "TfrmWWTakeMaterial"},
                      {"WT-1", "委外退料", "TfrmWWRetureMaterial"},
                      {"WR-1", "委外入库单", "TfrmWWInStore"}};
    for (const auto& o : outsourced) {
        SCOPED_TRACE(o.number);
        const int at = numbers.indexOf(QString::fromLatin1(o.number));
        ASSERT_GE(at, 0);
        EXPECT_EQ(types[at], u(o.type));
        ASSERT_TRUE(testing_support::goToRow(detail, "OrderNO", QString::fromLatin1(o.number)));
        QWidget* opened = testing_support::drillRow(area, detail);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->objectName(), forms::formNameOf(QString::fromLatin1(o.form)));
        if (auto* document = qobject_cast<forms::TfrmRoot*>(opened))
            EXPECT_EQ(document->request().orderNo, QString::fromLatin1(o.number));
        delete ui::subWindowOf(opened);
        testing_support::settle();
    }

    // The new goods: receipts less issues, and the stock they show.
    TfrmRootReport* newGoods = openReport(QStringLiteral("TfrmQryNewGoodsTotal"));
    ASSERT_NE(newGoods, nullptr);
    const QStringList newCodes = columnOf(newGoods, "GoodsNo");
    const QStringList inQuantities = columnOf(newGoods, "InQuantity");
    const QStringList outQuantities = columnOf(newGoods, "OutQuantity");
    const QStringList quantities = columnOf(newGoods, "Quantity");
    ASSERT_EQ(newCodes, (QStringList{"G1", "G2"}));
    for (int r = 0; r < newCodes.size(); ++r) {
        SCOPED_TRACE(newCodes[r].toStdString());
        const double held = stock.at(newCodes[r] + QStringLiteral("/S1")) + stock.at(newCodes[r] + QStringLiteral("/S2"));
        EXPECT_EQ(inQuantities[r].toDouble() - outQuantities[r].toDouble(), held) << "新商品进销存统计";
        EXPECT_EQ(quantities[r].toDouble(), held);
    }
}

TEST_F(StockClosingTest, TheSummaryDrillsIntoItsRowsGoodsAloneWhileATypedNumberMatchesByContaining)
{
    // A1 and A10: the one number holds the other.
    account.exec({
        "Insert Into CKOtherInOut(OrderNo,OrderDate,InOutFlag,StoreNo,StoreName,CheckFlag) Values('QR-1','2024-03-02',0,'S1','一号仓',1)",
        "Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
        "Values('QR-1',1,'G1','A1','螺丝',5,2,10)",
        "Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
        "Values('QR-1',2,'G2','A10','支架',3,5,15)",
    });
    account.exec(u("Update JBGoods Set GoodsName='螺丝' Where GoodsNo='G2'"));   // the same name too
    TfrmRootReport* total = openReport(QStringLiteral("TfrmQryCKTotal"));
    ASSERT_NE(total, nullptr);
    query(total, "2024-03-01");
    ASSERT_TRUE(testing_support::goToRow(total, "GoodsNo", QStringLiteral("G1")));
    auto* detail = qobject_cast<TfrmRootReport*>(testing_support::drillRow(area, total));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(panelEdit(detail, "edtGoodsNo")->text(), QStringLiteral("A1"));
    EXPECT_EQ(columnOf(detail, "GoodsCode"), QStringList{"A1"}) << "the row's goods alone";
    detail->bOtherB->trigger();
    EXPECT_EQ(columnOf(detail, "GoodsCode"), QStringList{"A1"}) << "刷新 repeats the drill-down's query";
    // The detail's own query: the goods whose number contains what is typed.
    detail->suiBtQuery->click();
    EXPECT_EQ(columnOf(detail, "GoodsCode"), (QStringList{"A1", "A10"}));
}
