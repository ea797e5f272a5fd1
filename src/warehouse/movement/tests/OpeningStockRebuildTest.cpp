// The system rebuild keeping base data and opening values over an opening
// stock that was saved and not audited: the rebuild gives the document back
// what its save reserved, so that its audit afterwards releases it to
// nothing and its un-audit reserves it again, on the store's row and on the
// lot's. The document is typed, saved, audited and un-audited through its
// window, the rebuild run through its own.
#include "MovementFixture.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "support/LedgerCheck.h"
#include "support/ProgramEnds.h"
#include "warehouse/movement/StockDocuments.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace movementtest {
namespace {

using movement::TfrmStockDocument;

struct OpeningStockRebuild : MovementFixture {
    testing_support::ProgramEnds programEnds;

    // Stock, reservation and cost of G2 in S2, the lot row's too:
    // "Quantity WillInQty | lot Quantity WillInQty | CostPrice".
    QString figures()
    {
        const auto n = [](double v) { return QString::number(v, 'f', 4); };
        return QStringLiteral("%1 %2 | %3 %4 | %5")
            .arg(n(quantityOf("G2", "S2")), n(quantityOf("G2", "S2", "WillInQty")),
                 n(figure("Select IsNull(Sum(Quantity),0) From CKCurrStoreDetail Where GoodsNo='G2' And StoreNo='S2'")),
                 n(figure("Select IsNull(Sum(WillInQty),0) From CKCurrStoreDetail Where GoodsNo='G2' And StoreNo='S2'")),
                 n(costOf("G2")));
    }

    void rebuildKeepingOpeningValues()
    {
        testing_support::runModalFormByName(script, QStringLiteral("TfrmSysTemReset"), [&](forms::TfrmRootDialog& form) {
            form.findChild<QCheckBox*>(QStringLiteral("chkKeepBase"))->click();
            ASSERT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("chkKeepFirst"))->isChecked());
            script.answer(ui::Answer::Yes, QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?"));
            script.answer(ui::Answer::Ok, QStringLiteral("系统重建完毕!"));
            form.findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
        });
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(programEnds.count(), 1);
    }
};

TEST_F(OpeningStockRebuild, AKeptUnauditedOpeningStockReservesAgainAndItsAuditReleasesIt)
{
    // 10 nuts at 1.50 into the second store, saved only.
    auto* form = openByName<TfrmStockDocument>(QStringLiteral("TfrmInitStoreGoods"));
    form->bAdd->trigger();
    ui::DBEdit* store = form->headerInput(QStringLiteral("StoreName"));
    ASSERT_NE(store, nullptr);
    testing_support::typeInto(store, QStringLiteral("S2"));
    emit store->editingFinished();
    db::DataSet& lines = *form->dtsDetail;
    lines.setRecNo(1);
    lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("G2"));
    lines.post();
    lines.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("10"));
    lines.post();
    lines.fieldByName(QStringLiteral("CKPrice")).setAsString(QStringLiteral("1.5"));
    lines.post();
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(figures(), QStringLiteral("0.0000 10.0000 | 0.0000 10.0000 | 1.0000"));
    testing_support::expectReservationsAsRuled(c(), "the save");
    form->close();
    testing_support::settle();

    // The rebuild empties the stock and the cost prices and posts the kept
    // opening stock again: nothing audited, the save's reservation.
    rebuildKeepingOpeningValues();
    EXPECT_EQ(figures(), QStringLiteral("0.0000 10.0000 | 0.0000 10.0000 | 0.0000"));
    testing_support::expectReservationsAsRuled(c(), "the rebuild");

    // Audited afterwards: the stock comes in and the reservation goes.
    form = openByName<TfrmStockDocument>(QStringLiteral("TfrmInitStoreGoods"), number);
    ASSERT_EQ(form->CurrentOrderNo, number);
    form->bCheck->trigger();
    EXPECT_EQ(figure("Select CheckFlag From CKInitStore Where OrderNo='" + number + "'"), 1);
    EXPECT_EQ(figures(), QStringLiteral("10.0000 0.0000 | 10.0000 0.0000 | 1.5000"));
    testing_support::expectReservationsAsRuled(c(), "the audit");

    // Un-audited: the stock goes and the reservation comes back.
    form->bUnCheck->trigger();
    EXPECT_EQ(figure("Select CheckFlag From CKInitStore Where OrderNo='" + number + "'"), 0);
    EXPECT_EQ(figures(), QStringLiteral("0.0000 10.0000 | 0.0000 10.0000 | 1.5000"));
    testing_support::expectReservationsAsRuled(c(), "the un-audit");
    EXPECT_TRUE(script.allUsed());
}

} // namespace
} // namespace movementtest
