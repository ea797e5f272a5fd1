// A goods code typed into a new stock-out's line and left with Enter or
// Tab: a code of no goods brings up the goods picker, and left there with
// 退出 the clerk is back on that line's code cell; a goods chosen there, or
// a code found at once, fills the line; the keys go on to the next cell, or,
// after the picker, to the next line the picker moved the cursor to.
// (Where the focus goes under a window manager: shell's InFrontXcb.)
#include "SalesFixture.h"

#include "forms/Select.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/ui/DataGrid.h"
#include "support/Text.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>

namespace salestest {
namespace {

TEST_F(SalesFixture, LeavingTheGoodsPickerWithoutAChoiceKeepsTheClerkOnTheCodeCell)
{
    auto* form = openByName<framework::TfrmRootOrderBill>(QStringLiteral("TfrmCKXSOrder"));
    ASSERT_NE(form, nullptr);
    form->bAdd->trigger();
    testing_support::settle();
    ui::DataGrid* grid = form->dbgDetail;
    const int code = grid->columnOfField(QStringLiteral("GoodsCode"));
    ASSERT_GE(code, 0);
    // A goods the picker sends: its number is a number, as the account makes them.
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('1000000001','P1','垫片',2)");
    const struct {
        const char* typed;
        int leaveKey;
        const char* chosen;   // in the picker; none: 退出
        bool picker;
        const char* goods;    // the line's goods afterwards
        bool stays;
    } cases[] = {
        {"99999", Qt::Key_Return, nullptr, true, "", true},
        {"88888", Qt::Key_Tab, nullptr, true, "", true},
        {"P", Qt::Key_Return, "P1", true, "1000000001", false},
        {"G2", Qt::Key_Return, nullptr, false, "G2", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.typed << (k.leaveKey == Qt::Key_Tab ? " Tab" : " Enter")
                                        << (k.chosen ? " chosen" : ""));
        int pickers = 0;
        if (k.picker)
            script.modal([&](QDialog& frame) {
                ++pickers;
                frame.show();
                QApplication::processEvents();
                auto* picker = frame.findChild<forms::TfrmSelect*>();
                EXPECT_NE(picker, nullptr);
                if (!picker)
                    return 0;
                if (k.chosen && picker->dtsSelect->locate(QStringLiteral("GoodsCode"), db::Value(QString::fromLatin1(k.chosen)))) {
                    picker->dbgSelect->selectionModel()->select(picker->dbgSelect->model()->index(picker->dtsSelect->recNo() - 1, 0),
                                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    picker->btnSelect->click();
                } else {
                    picker->btnQuit->click();
                }
                return frame.result();
            });
        testing_support::typeIntoCell(grid, 0, QStringLiteral("GoodsCode"), QString::fromLatin1(k.typed), k.leaveKey);
        EXPECT_EQ(pickers, k.picker ? 1 : 0);
        EXPECT_TRUE(script.allUsed());
        if (k.chosen) {
            // The picker moved the cursor on: the next line's code cell.
            EXPECT_EQ(grid->currentIndex().row(), 1);
            EXPECT_EQ(grid->currentIndex().column(), code) << "on the next line's code cell";
        } else {
            EXPECT_EQ(grid->currentIndex().row(), 0);
            if (k.stays)
                EXPECT_EQ(grid->currentIndex().column(), code) << "back on the code cell";
            else
                EXPECT_NE(grid->currentIndex().column(), code) << "on to the next cell";
        }
        EXPECT_FALSE(grid->hasOpenEditor());
        form->dtsDetail->setRecNo(1);
        EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString(), QString::fromLatin1(k.goods));
    }
}

} // namespace
} // namespace salestest
