// What a clerk is still typing when an action comes: a cell of a line whose
// editor is open (a quantity, a goods code on a new line) or a header box
// that looks its text up once finished (the supplier). 保存 keeps it by its
// button, its menu item or its key; 取消 and Esc drop it; 关闭 keeps it for
// the question it asks. The purchase order is the window.
#include "PurchaseFixture.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace purchasetest;
using purchase::TfrmBuyOrder;

namespace {

struct TypedThenAction : PurchaseFixture {
    enum class Way { Button, Menu, Keys };

    // Runs the action as the clerk chose: its toolbar button (which takes
    // no focus), its item of the header's menu, or its key.
    static void run(TfrmBuyOrder* form, QAction* action, const char* button, Way way)
    {
        switch (way) {
        case Way::Button: {
            auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            b->click();
            break;
        }
        case Way::Menu:
            ASSERT_TRUE(form->suiOrderMenu->actions().contains(action));
            action->activate(QAction::Trigger);
            break;
        case Way::Keys:
            testing_support::pressShortcut(action->shortcut());
            break;
        }
        testing_support::settle();
    }

    static ui::DBEdit* supplierBox(TfrmBuyOrder* form)
    {
        for (ui::DBEdit* box : form->findChildren<ui::DBEdit*>())
            if (box->dataField().compare(QStringLiteral("SupplierName"), Qt::CaseInsensitive) == 0)
                return box;
        return nullptr;
    }
};

} // namespace

TEST_F(TypedThenAction, SaveKeepsWhatIsTypedAndCancelDropsItHoweverTheyAreRun)
{
    account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('SP2','SP2','华南五金',0)");
    auto* form = added<TfrmBuyOrder>(1, {{"G1", 2, 12}});
    form->bSave->trigger();
    const QString orderNo = form->CurrentOrderNo;
    ASSERT_FALSE(orderNo.isEmpty());
    ui::DataGrid* grid = form->dbgDetail;
    const QString where = " From JHOrderDetail Where OrderNo='" + orderNo + "'";

    enum class Typed { Quantity, NewLineGoods, Supplier };
    const struct {
        const char* action;
        TypedThenAction::Way way;
        Typed typed;
        bool kept;
    } cases[] = {
        {"保存", Way::Button, Typed::Quantity, true},
        {"保存", Way::Menu, Typed::Quantity, true},
        {"保存", Way::Keys, Typed::Quantity, true},
        {"保存", Way::Button, Typed::NewLineGoods, true},
        {"保存", Way::Menu, Typed::NewLineGoods, true},
        {"保存", Way::Keys, Typed::NewLineGoods, true},
        {"保存", Way::Button, Typed::Supplier, true},
        {"保存", Way::Menu, Typed::Supplier, true},
        {"保存", Way::Keys, Typed::Supplier, true},
        {"取消", Way::Button, Typed::Quantity, false},
        {"取消", Way::Menu, Typed::Quantity, false},
        {"取消", Way::Keys, Typed::Quantity, false},
        {"取消", Way::Keys, Typed::Supplier, false},
        {"Esc", Way::Keys, Typed::Quantity, false},
        {"Esc", Way::Keys, Typed::Supplier, false},
        {"关闭", Way::Button, Typed::Quantity, true},
        {"关闭", Way::Button, Typed::Supplier, true},
    };
    int quantity = 2;
    int goodsLines = 0;   // lines of G2
    QString supplier = QStringLiteral("SP1");
    bool toSupplier2 = true;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.action << " by " << int(k.way) << ", typed " << int(k.typed));
        form->bEdit->trigger();
        testing_support::settle();
        ASSERT_TRUE(form->bSave->isEnabled());
        const int typedQuantity = quantity + 1;
        const QString typedSupplier = toSupplier2 ? QStringLiteral("SP2") : QStringLiteral("SP1");
        switch (k.typed) {
        case Typed::Quantity:
            ASSERT_NE(testing_support::typeIntoOpenCell(grid, 0, QStringLiteral("Quantity"), QString::number(typedQuantity)), nullptr);
            break;
        case Typed::NewLineGoods: {
            // The first blank line the window offers.
            db::DataSet& lines = *form->dtsDetail;
            int row = 0;
            while (row < lines.rowCount() && !lines.value(row, lines.fieldIndex(QStringLiteral("GoodsNo"))).toString().isEmpty())
                ++row;
            ASSERT_LT(row, lines.rowCount()) << "a blank line";
            ASSERT_NE(testing_support::typeIntoOpenCell(grid, row, QStringLiteral("GoodsCode"), QStringLiteral("G2")), nullptr);
            break;
        }
        case Typed::Supplier: {
            ui::DBEdit* box = supplierBox(form);
            ASSERT_NE(box, nullptr);
            QApplication::setActiveWindow(box->window());
            box->setFocus();
            box->selectAll();
            testing_support::typeKeys(box, typedSupplier);
            break;
        }
        }
        const std::string action = k.action;
        if (action == "保存") {
            run(form, form->bSave, "tbSave", k.way);
        } else if (action == "取消") {
            run(form, form->bCancel, "tbCancel", k.way);
        } else if (action == "Esc") {
            // The window asks before it closes without saving: it stays.
            script.answer(ui::Answer::No, QStringLiteral("数据没有保存，确实要退出吗？"));
            testing_support::pressShortcut(QKeySequence(Qt::Key_Escape));
            ASSERT_TRUE(script.allUsed());
            form->bCancel->trigger();
        } else {
            script.answer(ui::Answer::No, QStringLiteral("数据没有保存，确实要退出吗？"));
            run(form, form->bQuit, "tbQuit", k.way);
            ASSERT_TRUE(script.allUsed());
            // What was typed is in the window for the save that follows.
            form->bSave->trigger();
        }
        testing_support::settle();
        ASSERT_FALSE(form->bSave->isEnabled()) << "the window back in browse mode";
        if (k.kept) {
            if (k.typed == Typed::Quantity)
                quantity = typedQuantity;
            else if (k.typed == Typed::NewLineGoods)
                ++goodsLines;
            else {
                supplier = typedSupplier;
                toSupplier2 = !toSupplier2;
            }
        }
        EXPECT_EQ(number("Select Quantity" + where + " And GoodsNo='G1'"), quantity);
        EXPECT_EQ(number("Select Count(*)" + where + " And GoodsNo='G2'"), goodsLines);
        EXPECT_EQ(number("Select Count(*)" + where + " And IsNull(GoodsNo,'')=''"), 0) << "no line of a code alone";
        EXPECT_EQ(text("Select SupplierNo From JHOrder Where OrderNo='" + orderNo + "'"), supplier);
        // The window shows what is stored.
        db::DataSet& lines = *form->dtsDetail;
        EXPECT_TRUE(lines.locate(QStringLiteral("GoodsNo"), db::Value(QStringLiteral("G1"))));
        EXPECT_EQ(lines.fieldByName(QStringLiteral("Quantity")).asFloat(), quantity);
        EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), supplier);
        EXPECT_EQ(supplierBox(form)->text(), form->dtsMain->fieldByName(QStringLiteral("SupplierName")).asString());
        EXPECT_FALSE(grid->hasOpenEditor());
    }
}
