// The outsourcing order's material picker of the outsourced issue: one tick
// column 选择 leads its lines, and the figures it computes show their places.
#include "WWFixture.h"

#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectMutilOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

using namespace wwtest;

// Opens the issue's and the return's picker in turn on one order. Grid and data are read while the
// dialog is up, and the findings are compared after it has closed.
TEST_F(WWFixture, TheIssuesMaterialPickerShowsOneTickColumn)
{
    testing_support::ProgramSkin skin;
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});
    // The picker's condition asks for the flag alone, so the order is not posted.
    account.exec("Update WWOrder Set CheckFlag=1");
    for (const char* name : {"frmSelectWWOrderMaterial", "frmSelectWWOrderReturn"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<framework::TfrmRootSelectMutilOrder> picker = framework::createLinePicker(QString::fromLatin1(name), nullptr);
        ASSERT_NE(picker, nullptr);
        picker->WorkOn(c());
        picker->MainCondition = QStringLiteral(" CheckFlag=1 ");
        QStringList ticks;
        QStringList figures;
        int lines = 0;
        // Runs inside ShowModal, so the lists are filled only once that call returns; allUsed then
        // confirms that the dialog really came up.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            // Collecting field names rather than a count lets a failure show which extra column
            // carries the title.
            for (const ui::GridColumn& column : picker->dbgDetail->columnsInViewOrder())
                if (column.visible && column.title == u("选择"))
                    ticks << column.fieldName;
            lines = picker->dtsDetail->recordCount();
            for (const char* field : {"Quantity", "NotTakeQty", "CostPrice"})
                figures << picker->dtsDetail->displayText(0, picker->dtsDetail->fieldIndex(QString::fromLatin1(field)));
            if (qstrcmp(name, "frmSelectWWOrderMaterial") == 0)
                testing_support::saveScreenshot(&frame, QStringLiteral("frmSelectWWOrderMaterial"));
            return 0;
        });
        picker->ShowModal();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(ticks, QStringList{QStringLiteral("SelectFlag")});
        // Lines and figures are compared for the issue alone. 10 frames at 3 tubes give 30, and
        // with none issued the open quantity is 30 too, shown with four decimals.
        if (qstrcmp(name, "frmSelectWWOrderMaterial") == 0) {
            EXPECT_EQ(lines, 2) << "the order's tubes and bolts";
            EXPECT_EQ(figures, (QStringList{QStringLiteral("30.0000"), QStringLiteral("30.0000"), QStringLiteral("2.5000")}));
        }
    }
}
