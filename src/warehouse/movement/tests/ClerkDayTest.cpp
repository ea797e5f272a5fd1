// The transfer of a clerk's day, each figure reckoned by hand: 螺钉 moved
// from the first store to the second at a typed price; the save reserves in
// both stores, the audit moves the stock and its lots and releases the
// reservations; the cost price stays, for stock only changed place.
#include "MovementFixture.h"
#include "support/LedgerCheck.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "warehouse/movement/StockDocuments.h"

#include <gtest/gtest.h>

namespace movementtest {
namespace {

struct ClerkDayTest : MovementFixture {
    static void enter(movement::TfrmStockDocument* form, const QString& field, const QString& text)
    {
        ui::DBEdit* edit = form->headerInput(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        testing_support::typeInto(edit, text);
        emit edit->editingFinished();
    }

    static void type(movement::TfrmStockDocument* form, const QString& field, const QString& value)
    {
        db::DataSet& lines = *form->dtsDetail;
        lines.setRecNo(1);
        lines.fieldByName(field).setAsString(value);
        lines.post();
    }

    static double line(movement::TfrmStockDocument* form, const QString& field)
    {
        return form->dtsDetail->value(0, form->dtsDetail->fieldIndex(field)).toDouble();
    }

    double lots(const QString& store, const QString& column = QStringLiteral("Quantity"))
    {
        return figure(QStringLiteral("Select IsNull(Sum(%2),0) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='%1'")
                          .arg(store, column));
    }
};

TEST_F(ClerkDayTest, ATransferMovesStockLotsAndReservationsAsReckoned)
{
    // Book: 100 螺钉 in S1 at cost 2, none in S2.
    auto* form = openByName<movement::TfrmStockDocument>(QStringLiteral("TfrmCKMove"));
    ASSERT_NE(form, nullptr);
    form->bAdd->trigger();
    enter(form, "OutStoreName", QStringLiteral("S1"));
    enter(form, "InStoreName", QStringLiteral("S2"));
    type(form, "GoodsCode", "G1");
    type(form, "Quantity", "30");
    type(form, "Price", "2.5");
    EXPECT_EQ(line(form, "CKPrice"), 2) << "the goods' cost price";
    EXPECT_EQ(line(form, "CKAmount"), 60);   // 30 × 2
    EXPECT_EQ(line(form, "Amount"), 75);     // 30 × 2.5
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(figure("Select Amount From CKMove Where OrderNo='" + number + "'"), 75);
    EXPECT_EQ(quantityOf("G1", "S1", "WillOutQty"), 30);
    EXPECT_EQ(quantityOf("G1", "S2", "WillInQty"), 30);
    EXPECT_EQ(quantityOf("G1", "S1"), 100) << "nothing moves before the audit";

    form->bCheck->trigger();
    ASSERT_EQ(figure("Select CheckFlag From CKMove Where OrderNo='" + number + "'"), 1);
    EXPECT_EQ(quantityOf("G1", "S1"), 70);   // 100 − 30
    EXPECT_EQ(quantityOf("G1", "S2"), 30);   // 0 + 30
    EXPECT_EQ(lots("S1"), 70);
    EXPECT_EQ(lots("S2"), 30);
    for (const char* store : {"S1", "S2"})
        for (const char* column : {"WillInQty", "WillOutQty"}) {
            EXPECT_EQ(quantityOf("G1", QLatin1String(store), QLatin1String(column)), 0) << store << column;
            EXPECT_EQ(lots(QLatin1String(store), QLatin1String(column)), 0) << store << column;
        }
    EXPECT_EQ(costOf("G1"), 2);
    EXPECT_EQ(figure("Select Sum(Quantity) From CKCurrStore Where GoodsNo='G1'"), 100) << "100 in all, as before";
    testing_support::expectReservationsAsRuled(account.connection());
}

} // namespace
} // namespace movementtest
