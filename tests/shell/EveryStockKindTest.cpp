// Every kind of stock line the modules declare reaches everything that must
// know what stock documents move: the stock in/out view the build makes, the
// cost recalculation's replay and MRP's netting of open documents. One
// document of each kind is stored audited (and one unaudited) on a real
// account, each line with a goods of its own, and each consumer is asked
// what it made of it. A stock document added without its declaration, or a
// declaration one of them does not read, fails here. And each declared
// document, audited, un-audited and reversed through its own window, moves
// the stores, lots and cost prices as its declaration's rows say.

#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "production/costadjust/MaterialCostAdj.h"
#include "production/mrp/MrpNetting.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"
#include "support/AnsweringDialogs.h"
#include "support/FormFixture.h"
#include "shell/StockKindRun.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMap>
#include <QMdiArea>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <memory>

using testing_support::AccountFixture;

namespace {

// What each kind of line does with a plain line of 5 (amount 10).
struct Expected {
    const char* document;
    const char* lines;   // nullptr: the header is the line
    const char* store;
    bool in;
    const char* type;
    int kind;            // the in/out summary's column
    bool replayed;       // a transfer changes no goods' total
    const char* mrp;     // what MRP calls the open document's line; nullptr: not netted
};

const Expected Kinds[] = {
    {"CKJHCheck", "CKJHCheckDetail", "StoreNo", true, "进货收货", 1, true, "未审核采购入库"},
    {"CKXSCheck", "CKXSCheckDetail", "StoreNo", false, "销售出货", 3, true, "未审核销售出库"},
    {"CKInitStore", "CKInitStoreDetail", "StoreNo", true, "期初录入", 2, true, nullptr},
    {"CKMove", "CKMoveDetail", "OutStoreNo", false, "调拨出库", 4, false, nullptr},
    {"CKMove", "CKMoveDetail", "InStoreNo", true, "调拨入库", 2, false, nullptr},
    {"CKOtherInOut", "CKOtherInOutDetail", "StoreNo", true, "其他入库", 2, true, "未审核其他入库"},
    {"CKCombine", nullptr, "StoreNo", true, "组装入库", 2, true, nullptr},
    {"CKCombine", "CKCombineDetail", "StoreNo", false, "组装出库", 4, true, nullptr},
    {"CKDepart", nullptr, "StoreNo", false, "拆分出库", 4, true, nullptr},
    {"CKDepart", "CKDepartDetail", "StoreNo", true, "拆分入库", 2, true, nullptr},
    {"CKLose", "CKLoseDetail", "StoreNo", false, "报损出库", 4, true, nullptr},
    {"CKCheck", "CKCheckDetail", "StoreNo", true, "盘盈入库", 2, true, nullptr},
    {"CKWholeCheck", "CKWholeCheckDetail", "StoreNo", true, "盘盈入库", 2, true, nullptr},
    {"SCTakeMaterial", "SCTakeMaterialDetail", "StoreNo", false, "生产加工领料", 4, true, nullptr},
    {"SCReturnMaterial", "SCReturnMaterialDetail", "StoreNo", true, "生产加工退料", 2, true, nullptr},
    {"SCInStoreOrder", "SCInStoreOrderDetail", "StoreNo", true, "生产加工验收入库", 2, true, "未审核生产入库"},
    {"WWTakeMaterial", "WWTakeMaterialDetail", "StoreNo", false, "委外领料", 4, true, nullptr},
    {"WWReturnMaterial", "WWReturnMaterialDetail", "StoreNo", true, "委外退料", 2, true, nullptr},
    {"WWInStoreOrder", "WWInStoreOrderDetail", "StoreNo", true, "委外入库单", 2, true, "未审核委外入库"},
};

QString keyOf(const QString& document, const QString& lines, const QString& store)
{
    return (document + QLatin1Char(' ') + (lines.isEmpty() ? QStringLiteral("header") : lines) + QLatin1Char(' ') + store)
        .toCaseFolded();
}

QString keyOf(const Expected& e)
{
    return keyOf(QString::fromUtf8(e.document), e.lines ? QString::fromUtf8(e.lines) : QString(), QString::fromUtf8(e.store));
}

const posting::StockLines* declared(const Expected& e)
{
    for (const posting::StockLines& s : posting::stockLines())
        if (keyOf(s.document, s.lines, s.store) == keyOf(e))
            return &s;
    return nullptr;
}

// The goods of a kind's line; the two stores of a transfer move one line.
QString goodsOf(const Expected& e)
{
    for (std::size_t i = 0; i < std::size(Kinds); ++i)
        if (qstrcmp(Kinds[i].document, e.document) == 0 && qstrcmp(Kinds[i].lines ? Kinds[i].lines : "", e.lines ? e.lines : "") == 0)
            return QStringLiteral("K%1").arg(i + 1);
    return {};
}

struct EveryStockKind : ::testing::Test {
    AccountFixture account;

    void SetUp() override
    {
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','一号仓')"));
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','二号仓')"));
        for (std::size_t i = 0; i < std::size(Kinds); ++i) {
            const QString goods = QStringLiteral("K%1").arg(i + 1);
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) "
                                        "Values('%1','%1','物料%1',5,0)").arg(goods));
            // Each goods: 10 @ 5 before its kind's document, 10 @ 8 after it.
            for (const auto& [no, date, price] : {std::tuple{"B", "2024-01-01", 5}, {"E", "2024-01-20", 8}}) {
                const QString order = QLatin1String(no) + goods;
                account.exec(QStringLiteral("Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag) Values('%1','%2','S1',1)")
                                 .arg(order, QLatin1String(date)));
                account.exec(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) "
                                            "Values('%1',1,'%2',10,%3,%4)").arg(order, goods).arg(price).arg(price * 10));
            }
        }
    }

    // One document of each declared document table, numbered prefix + table,
    // dated 2024-01-10: each kind's line of 5 (amount 10, its receipt price 1).
    void storeDocuments(const QString& prefix, int checkFlag)
    {
        QSet<QString> written;
        for (const posting::StockLines& s : posting::stockLines()) {
            if (written.contains(s.document))
                continue;
            written << s.document;
            QStringList columns{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("CheckFlag")};
            QStringList values{QLatin1Char('\'') + prefix + s.document + QLatin1Char('\''), QStringLiteral("'2024-01-10'"),
                               QString::number(checkFlag)};
            QSet<QString> lineTables;
            for (const posting::StockLines& other : posting::stockLines()) {
                if (other.document != s.document)
                    continue;
                if (!columns.contains(other.store)) {
                    columns << other.store;
                    values << (values.contains(QStringLiteral("'S1'")) ? QStringLiteral("'S2'") : QStringLiteral("'S1'"));
                }
                QString goods;
                for (const Expected& e : Kinds)
                    if (keyOf(e) == keyOf(other.document, other.lines, other.store))
                        goods = goodsOf(e);
                ASSERT_FALSE(goods.isEmpty()) << "a stock line this test does not list: " << qPrintable(keyOf(other.document, other.lines, other.store));
                if (other.headerIsLine()) {
                    columns << QStringLiteral("GoodsNo") << QStringLiteral("Quantity") << QStringLiteral("CKAmount");
                    values << QLatin1Char('\'') + goods + QLatin1Char('\'') << QStringLiteral("5") << QStringLiteral("10");
                    if (!other.receiptPrice.isEmpty())
                        columns << other.receiptPrice, values << QStringLiteral("1");
                } else if (!lineTables.contains(other.lines)) {
                    lineTables << other.lines;
                    QString priced = other.receiptPrice.isEmpty() ? QString() : QLatin1Char(',') + other.receiptPrice;
                    account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity,CKAmount%2) Values('%3',1,'%4',5,10%5)")
                                     .arg(other.lines, priced, prefix + s.document, goods,
                                          priced.isEmpty() ? QString() : QStringLiteral(",1")));
                }
            }
            account.exec(QStringLiteral("Insert Into %1(%2) Values(%3)").arg(s.document, columns.join(QLatin1Char(',')),
                                                                               values.join(QLatin1Char(','))));
        }
    }
};

TEST(EveryStockKindDeclared, EachListedKindIsDeclaredAndEachDeclaredKindListed)
{
    shell::registerModules();
    QSet<QString> listed;
    for (const Expected& e : Kinds) {
        listed << keyOf(e);
        EXPECT_NE(declared(e), nullptr) << "no stock line declared for " << qPrintable(keyOf(e));
    }
    for (const posting::StockLines& s : posting::stockLines())
        EXPECT_TRUE(listed.contains(keyOf(s.document, s.lines, s.store)))
            << "a declared stock line this test does not list: " << qPrintable(keyOf(s.document, s.lines, s.store));
}

TEST_F(EveryStockKind, ReachesTheStockViewTheRecalculationAndMrp)
{
    storeDocuments(QStringLiteral("A"), 1);
    storeDocuments(QStringLiteral("O"), 0);

    for (const Expected& e : Kinds) {
        SCOPED_TRACE(keyOf(e).toStdString());
        const QString goods = goodsOf(e);
        const QString audited = QStringLiteral("A") + QLatin1String(e.document);

        // The view: its type, its summary column, 5 in or out at 10.
        const auto rows = db::query(account.connection(),
                                    QStringLiteral("Select Kind, InQty, InAmount, OutQty, OutAmount From V_CKInOutLine "
                                                   "Where OrderNo='%1' And GoodsNo='%2' And Type='%3'")
                                        .arg(audited, goods, QString::fromUtf8(e.type)));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->rows.size(), 1u) << "the stock in/out view misses the line";
        const auto& r = rows->rows[0];
        EXPECT_EQ(r[0].toInt(), e.kind);
        EXPECT_DOUBLE_EQ(r[1].toDouble(), e.in ? 5 : 0);
        EXPECT_DOUBLE_EQ(r[2].toDouble(), e.in ? 10 : 0);
        EXPECT_DOUBLE_EQ(r[3].toDouble(), e.in ? 0 : 5);
        EXPECT_DOUBLE_EQ(r[4].toDouble(), e.in ? 0 : 10);
    }

    costadjust::MaterialCostAdj(account.connection());
    const auto events = mrp::loadEvents(account.connection(), QDate(2024, 1, 1), QDate(2024, 12, 31),
                                        [](const QString&) { return true; }, [](const QString&) { return true; });
    for (const Expected& e : Kinds) {
        SCOPED_TRACE(keyOf(e).toStdString());
        const QString goods = goodsOf(e);

        // The recalculation: 10 @ 5, the kind's line, then 10 @ 8. Left out,
        // the goods would stand at 6.5; 5 issued at cost leave 5 @ 5 (7);
        // 5 coming in at cost or at their price of 1 lower it.
        const double cost = account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(goods)).toDouble();
        if (!e.replayed)
            EXPECT_NEAR(cost, 6.5, 1e-6) << "a transfer changes no goods' cost";
        else if (e.in)
            EXPECT_LT(cost, 6.5 - 1e-6) << "the recalculation misses the receipt";
        else
            EXPECT_NEAR(cost, 7, 1e-6) << "the recalculation misses the issue";

        // MRP: the unaudited document's line is still to move, or not netted.
        const QString open = QStringLiteral("O") + QLatin1String(e.document);
        std::vector<mrp::Event> netted;
        for (const mrp::Event& event : events.value(goods))
            if (event.sourceNo == open)
                netted.push_back(event);
        if (!e.mrp) {
            EXPECT_TRUE(netted.empty()) << "MRP nets a line it should not";
            continue;
        }
        ASSERT_EQ(netted.size(), 1u) << "MRP's netting misses the open document";
        EXPECT_EQ(netted[0].kind, QString::fromUtf8(e.mrp));
        EXPECT_DOUBLE_EQ(netted[0].in, e.in ? 5 : 0);
        EXPECT_DOUBLE_EQ(netted[0].out, e.in ? 0 : 5);
    }
}

// ---- What each kind's audit moves, held to its declaration ---------------------------

// Each declared stock document, stored with two lines of two goods in stock
// (one in a lot), opened as a report's drill opens it and audited,
// un-audited, audited again and reversed through its window's actions: the
// stores, lots and cost prices move as its declaration's rows say, and come
// back as they were.
TEST_F(EveryStockKind, ItsAuditMovesWhatItsDeclarationSays)
{
    stockkinds::auditEachStockKind(account);
}

} // namespace
