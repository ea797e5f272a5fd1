// A purchase order's lines sorted by a title click (价税合计 ▲): the mark
// stays while the lines are in that order, and goes when the window puts
// them back in line order: 修改, 新增, a move to another order; a save keeps
// the one or the other.
#include "PurchaseFixture.h"

#include "platform/ui/DataGrid.h"

#include <QAbstractItemModelTester>

using namespace purchasetest;
using purchase::TfrmBuyOrder;

namespace {

struct LineSortMark : PurchaseFixture {
    static QStringList titles(ui::DataGrid* grid)
    {
        QStringList t;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            t << grid->model()->headerData(c, Qt::Horizontal).toString();
        return t;
    }
    static bool marked(ui::DataGrid* grid)
    {
        for (const QString& t : titles(grid))
            if (t.contains(QStringLiteral("▲")) || t.contains(QStringLiteral("▼")))
                return true;
        return false;
    }
    static QStringList goods(db::DataSet& lines)
    {
        QStringList g;
        for (int r = 0; r < lines.rowCount(); ++r)
            if (const QString no = lines.value(r, lines.fieldIndex(QStringLiteral("GoodsNo"))).toString(); !no.isEmpty())
                g << no;
        return g;
    }
};

} // namespace

TEST_F(LineSortMark, TheMarkGoesWhenTheLinesAreBackInLineOrder)
{
    // G1 for 60, G2 for 8: by amount G2 comes first.
    auto* first = added<TfrmBuyOrder>(1, {{"G1", 5, 12}, {"G2", 2, 4}});
    first->bSave->trigger();
    auto* form = added<TfrmBuyOrder>(1, {{"G1", 5, 12}, {"G2", 2, 4}});
    form->bSave->trigger();
    ui::DataGrid* grid = form->dbgDetail;
    QAbstractItemModelTester contract(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int amount = grid->columnOfField(QStringLiteral("Amount"));
    ASSERT_GE(amount, 0);
    const struct {
        const char* action;
        QAction* TfrmBuyOrder::*which;
        bool sortInEdit;   // sorted once the window edits
        bool markGoes;     // else: it stays while the lines keep that order
        bool thenCancel;
    } cases[] = {
        {"修改", &TfrmBuyOrder::bEdit, false, true, true},
        {"保存", &TfrmBuyOrder::bSave, true, false, false},
        {"新增", &TfrmBuyOrder::bAdd, false, true, true},
        {"上一单", &TfrmBuyOrder::bPreOrder, false, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.action);
        if (k.sortInEdit)
            form->bEdit->trigger();
        grid->clearSortMarks();
        grid->markColumn(amount, false);
        ASSERT_TRUE(marked(grid));
        EXPECT_EQ(goods(*form->dtsDetail), (QStringList{"G2", "G1"})) << "sorted by amount";
        (form->*k.which)->trigger();
        testing_support::settle();
        db::DataSet& lines = *form->dtsDetail;
        if (k.markGoes)
            EXPECT_FALSE(marked(grid)) << titles(grid).join(QLatin1Char(',')).toStdString();
        // With the mark the lines are in its order, without it in theirs.
        const int by = lines.fieldIndex(marked(grid) ? QStringLiteral("Amount") : QStringLiteral("SerialNo"));
        for (int r = 1; r < lines.rowCount(); ++r)
            if (!lines.value(r, by).isNull())
                EXPECT_LE(lines.value(r - 1, by).toDouble(), lines.value(r, by).toDouble()) << "row " << r;
        if (k.thenCancel)
            form->bCancel->trigger();
        testing_support::settle();
    }
}
