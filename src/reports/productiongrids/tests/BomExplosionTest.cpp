// The explosion of a bill of materials at every level: forward and in
// reverse against the bills and P_Addtree, a component under two parents in
// both branches, the product checks, an empty explosion keeping the tree,
// and rows whose levels do not follow one another.
#include "reports/productiongrids/BomExpend.h"
#include "reports/productiongrids/ProductionGridsModule.h"
#include "reports/productiongrids/QryMateriel.h"

#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"
#include "production/bom/tests/BomFixture.h"
#include "support/FormFixture.h"
#include "reports/productiongrids/tests/TextLines.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using productiongrids::TfrmQryMateriel;
using productiongridstest::lines;
using testing_support::u;

// The tree as indented lines, two blanks a level.
QStringList treeLines(QTreeWidget& tree)
{
    QStringList out;
    // The lambda is held in a std::function and captured by reference so that it can call itself
    // by name. Children are written straight after their parent, so list order plus indent fixes
    // the whole shape of the tree.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        // This makes the helper an assertion too: an item with children must have been left
        // expanded, so each test that reads the tree also checks that.
        EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << item->text(0).toStdString();
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return out;
}


// Each test starts from a stored bicycle bill and a report that has not been queried yet; query()
// drives the form, and gridRows() and treeLines() read the two views of its result.
struct BomExplosionTest : testing_support::WindowFixture {
    TfrmQryMateriel* report = nullptr;

    // The goods and the bill are stored before the form is opened, so its first query already
    // finds them. The ASSERT stops the set-up when no form comes back, since query() dereferences
    // the pointer.
    void SetUp() override
    {
        WindowFixture::SetUp();
        productiongrids::registerModule();
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
        report = openByName<TfrmQryMateriel>(QStringLiteral("TfrmQryMateriel"));
        ASSERT_NE(report, nullptr);
    }

    // Both edits are written on each call, so an empty argument clears what the query before left
    // there. Direction is chosen by checking one radio button, and the result is read only after
    // the click has settled.
    void query(const QString& code, const QString& name, bool forward = true)
    {
        report->suiEdtGoodsCode->setText(code);
        report->suiGoodsName->setText(name);
        (forward ? report->RdbZ : report->RdbF)->setChecked(true);
        report->suiBtQuery->click();
        testing_support::settle();
    }

    // The rows of the grid as "level code".
    QStringList gridRows()
    {
        // Rows are read by number, not through the current row. Level and code come from one row,
        // so the list shows order and nesting together.
        db::DataSet& rows = *report->dtsReport;
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, rows.fieldIndex(QStringLiteral("L"))).toString() + QLatin1Char(' ')
                    + rows.value(r, rows.fieldIndex(QStringLiteral("GoodsCode"))).toString();
        return out;
    }
};

} // namespace

TEST_F(BomExplosionTest, ForwardTheRowsOfTheExplosionBelowTheProductAsGridAndTree)
{
    EXPECT_FALSE(report->dtsReport->isOpen()) << "nothing runs before 查 询";
    EXPECT_FALSE(report->bQuery->isVisible());
    EXPECT_FALSE(report->bOtherC->isVisible());
    query(QStringLiteral("CP01"), QString());

    // P_Addtree's rows below its first, a level higher.
    QStringList expected;
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), bomfixture::Bicycle);
    db::forEachRow(
        c(), QStringLiteral("Exec P_Addtree :GoodsNo"),
        [&](const db::Row& row) {
            // The procedure counts the product itself as level 1, while the grid leaves it out.
            // CP01 at level 1 is therefore skipped and BJ01 at level 2 becomes "1 BJ01".
            if (row.toInt(3) > 1)
                expected << QString::number(row.toInt(3) - 1) + QLatin1Char(' ') + row.toString(2);
        },
        &params);
    EXPECT_EQ(gridRows(), expected);
    // The same rows written out by hand: a bill stored wrongly would change the procedure and the
    // grid alike and pass the comparison above. YL04 is listed under BJ01 and again under BJ02, so
    // shared components must not be merged.
    EXPECT_EQ(gridRows(), (QStringList{"1 BJ01", "2 YL01", "2 YL04", "1 BJ02", "2 YL02", "2 YL03", "2 YL04"}));
    EXPECT_EQ(treeLines(*report->suitreeBase),
              lines({"车架(BJ01)", "  钢管(YL01)", "  螺栓(YL04)", "车轮(BJ02)", "  辐条(YL02)", "  轮胎(YL03)", "  螺栓(YL04)"}));
    // A row's bill line and parent.
    db::DataSet& rows = *report->dtsReport;
    // fieldByName reads the current row, so the row has to be located first. YL02 is used because
    // it occurs once in the explosion, which leaves no doubt about the parent expected below.
    ASSERT_TRUE(rows.locate(QStringLiteral("GoodsCode"), db::Value(QStringLiteral("YL02"))));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Quantity")).asFloat(), 36.0);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("FGoodsCode")).asString(), QStringLiteral("BJ02"));

    report->resize(1000, 460);
    testing_support::settle();
    testing_support::saveScreenshot(report, QStringLiteral("productiongrids_bom"));
}

TEST_F(BomExplosionTest, ReverseTheGoodsThatUseTheComponentUpToTheTop)
{
    query(QStringLiteral("YL04"), QString(), false);
    EXPECT_EQ(report->DataNo, QStringLiteral("SQLQryBOMFExpend"));
    // In reverse the levels count upwards from the component: 1 is a direct user, 2 the product
    // above it. CP01 comes twice because each path to the top keeps its own rows.
    EXPECT_EQ(gridRows(), (QStringList{"1 BJ01", "2 CP01", "1 BJ02", "2 CP01"}));
    EXPECT_EQ(treeLines(*report->suitreeBase), lines({"车架(BJ01)", "  自行车(CP01)", "车轮(BJ02)", "  自行车(CP01)"}));
    db::DataSet& rows = *report->dtsReport;
    rows.first();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Quantity")).asFloat(), 6.0) << "six bolts to a frame";
    // In reverse the F column names the goods the row was reached from, so a first-level row
    // carries the queried component.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("FGoodsCode")).asString(), QStringLiteral("YL04"));
}

TEST_F(BomExplosionTest, TheProductChecksAndAnEmptyExplosionKeepTheTreeBefore)
{
    // A second product of the same name makes 自행车 ambiguous on its own; the code then has to
    // decide.
    bomfixture::addGoods(account, QStringLiteral("1111000099"), QStringLiteral("CP09"), u("自行车"), true);
    query(QStringLiteral("BJ02"), QString());
    const QStringList wheel = treeLines(*report->suitreeBase);
    // Three lines are the wheel's components. The ASSERT matters because an empty tree would equal
    // itself after every refusal and prove nothing.
    ASSERT_EQ(wheel.size(), 3);

    const struct {
        const char* code;
        const char* name;
        bool forward;
        const char* message;
    } refusals[] = {
        {"", "", true, "请选择产品！"},
        {"", "自行车", true, "请输入产品编号，该产品名称不是唯一的！"},
        {"CP01", "车轮", true, "请输入有效的产品编号或产品名称！"},
        {"NOPE", "", true, "请输入有效的产品编号或产品名称！"},
        {"YL01", "", true, "该产品没有子产品！"},
        {"CP01", "", false, "该产品没有父产品！"},
    };
    // The first four cases fail on the product entered, for example CP01 with the name of BJ02.
    // The last two name a valid product whose explosion is empty: YL01 has nothing below it and
    // CP01 nothing above.
    for (const auto& r : refusals) {
        SCOPED_TRACE(std::string(r.code) + "/" + r.name);
        // The answer is queued before the click, because the message appears while the click is
        // being handled.
        script.answer(ui::Answer::Ok, u(r.message));
        query(QString::fromUtf8(r.code), u(r.name), r.forward);
        EXPECT_TRUE(script.allUsed());
        // The wheel's tree is compared after each case, not once at the end, so the trace names
        // the case that changed it.
        EXPECT_EQ(treeLines(*report->suitreeBase), wheel);
    }
    // The code makes a shared name unique.
    query(QStringLiteral("CP01"), u("自行车"));
    EXPECT_EQ(treeLines(*report->suitreeBase).size(), 7);
}

// BuildBomTree needs only a widget and rows, so this runs without the fixture and can feed it
// level sequences that a stored bill would not give.
TEST(BomTree, RowsOutOfStepWithTheLevelsHangAtTheTop)
{
    // A row hangs under the latest row one level above it, unless a higher row has come since. In
    // the second case D at level 1 closes B's branch, so E at level 3 finds no parent and goes to
    // the top. Levels 0, -3 and 1025 go to the top without disturbing A, which still takes B. G at
    // 1024 is in range but has no row of level 1023 before it.
    const struct {
        const char* name;
        std::vector<productiongrids::BomTreeRow> rows;
        QStringList tree;
    } cases[] = {
        {"a skipped level",
         {{"A", 1}, {"B", 2}, {"C", 4}, {"D", 2}},
         {"A", "  B", "  D", "C"}},
        {"a level below a row of a higher one",
         {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 1}, {"E", 3}},
         {"A", "  B", "    C", "D", "E"}},
        {"a row hanging at the top keeps its children",
         {{"A", 1}, {"C", 3}, {"X", 4}, {"B", 2}},
         {"A", "  B", "C", "  X"}},
        {"levels out of range",
         {{"A", 1}, {"Z", 0}, {"N", -3}, {"B", 2}, {"H", 1025}, {"G", 1024}},
         {"A", "  B", "Z", "N", "H", "G"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidget tree;
        productiongrids::BuildBomTree(tree, c.rows);
        EXPECT_EQ(treeLines(tree), c.tree);
    }
    // 1024 levels in a row, each under the one before.
    std::vector<productiongrids::BomTreeRow> deep;
    // 1024 is the deepest level that still nests; the table above has 1025 at the top.
    for (int l = 1; l <= 1024; ++l)
        deep.push_back({QString::number(l), l});
    QTreeWidget tree;
    productiongrids::BuildBomTree(tree, deep);
    QTreeWidgetItem* item = tree.topLevelItem(0);
    int depth = 1;
    // The walk goes on only while there is exactly one child, so a fork or an early end both stop
    // it short. Depth starts at 1 for the top item.
    while (item->childCount() == 1) {
        item = item->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, 1024);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}
