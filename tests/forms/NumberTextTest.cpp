// A number reads the same in a grid cell, in the grid's footer and in the
// printed report: the column's display format where it has one, otherwise the
// general decimal form, never binary noise or an exponent. Booleans print as
// 是/否.

#include "forms/ReportTemplates.h"
#include "platform/db/DataSet.h"
#include "platform/print/PreparedReport.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/DataGrid.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    double value;
    const char* format;
    const char* shown;
};

// One line with the value in Amount (a real) and Done (a Boolean), in a
// grid whose footer sums Amount.
struct OneLine {
    db::DataSet rows;
    ui::DataGrid grid;

    OneLine(double value, const QString& format, bool done)
    {
        rows.addLocalField(QStringLiteral("Amount"), db::FieldType::Float);
        rows.addLocalField(QStringLiteral("Done"), db::FieldType::Boolean);
        rows.open();
        rows.append();
        rows.field(0).setAsFloat(value);
        rows.field(1).setAsBoolean(done);
        rows.post();
        rows.field(0).setDisplayFormat(format);
        grid.setDataSet(&rows);
        ui::GridColumn amount;
        amount.fieldName = QStringLiteral("Amount");
        amount.title = QStringLiteral("金额");
        amount.footerSum = true;
        ui::GridColumn checked;
        checked.fieldName = QStringLiteral("Done");
        checked.title = QStringLiteral("已审核");
        grid.setColumns({amount, checked});
        grid.setFooterVisible(true);
    }

    QStringList printedLines()
    {
        const print::DataSetSource source(rows);
        const print::ReportVariables variables;
        const print::PreparedReport report = print::PreparedReport::prepare(
            print::makeDefaultTemplate(forms::ReportColumnsOf(grid)), &source, variables, QStringLiteral("金额表"));
        return report.pageText(0).split(QLatin1Char('\n'));
    }
};

} // namespace

TEST(NumberText, ACellItsFooterAndItsPrintedLineAgree)
{
    const NumberCase cases[] = {
        {17220.5, "", "17220.5"},
        {4864, "", "4864"},
        {165.34, "", "165.34"},
        {0.1 + 0.2, "", "0.3"},
        {12345678901234567.0, "", "12345678901234600"},
        {0.000001, "", "0.000001"},
        {-2.5, "", "-2.5"},
        {1.23456, "0.###", "1.235"},
        {2.0, "0.###", "2"},
        {1234.5, "#,##0.00", "1,234.50"},
        {99.5, "******", "******"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.shown);
        OneLine line(c.value, QString::fromUtf8(c.format), true);
        EXPECT_EQ(line.grid.model()->index(0, 0).data().toString(), QString::fromUtf8(c.shown)) << "cell";
        EXPECT_EQ(line.grid.footerText(0), QString::fromUtf8(c.shown)) << "footer";
        const QStringList printed = line.printedLines();
        EXPECT_EQ(printed.count(QString::fromUtf8(c.shown)), 2) << "line and total: " << printed.join(u'|').toStdString();
    }
}

TEST(NumberText, BooleansPrintInChinese)
{
    for (bool done : {true, false}) {
        OneLine line(1, QString(), done);
        EXPECT_TRUE(line.printedLines().contains(done ? QStringLiteral("是") : QStringLiteral("否")));
    }
}
