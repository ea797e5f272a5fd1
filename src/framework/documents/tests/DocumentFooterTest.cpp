// The lines' footer: "合计" stands under the column of the first sum field,
// which is not summed; the further sum fields are.

#include "DocumentTestFixture.h"
#include "platform/ui/DataGrid.h"
#include "support/Screenshots.h"

using namespace documents_test;

// Reads the footer of a stored three-line document, finding every column by its field name so that
// the grid's column order does not matter.
TEST_F(DocumentFixture, TheFooterCaptionStandsUnderTheFirstSumFieldsColumn)
{
    store(QStringLiteral("TS001"), 3);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    ui::DataGrid* grid = form->dbgDetail;
    ASSERT_TRUE(grid->isFooterVisible());
    const struct {
        const char* field;
        QString footer;
    } cases[] = {
        {"GoodsName", QStringLiteral("合计")},
        {"GoodsCode", QString()},
        {"Quantity", QStringLiteral("6")},
        {"Amount", QStringLiteral("30")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const int column = grid->columnOfField(QString::fromLatin1(c.field));
        ASSERT_GE(column, 0);
        // isEmpty() is tested first because front() needs at least one character. A caption or a
        // blank must match exactly; a total is compared as a number, so "6" and "6.00" would both
        // pass.
        if (c.footer.isEmpty() || !c.footer.front().isDigit())
            EXPECT_EQ(grid->footerText(column), c.footer);
        else
            EXPECT_EQ(grid->footerText(column).toDouble(), c.footer.toDouble());
    }
    testing_support::saveScreenshot(form, QStringLiteral("frmTstOrder-footer"));
}
