// The display formats a template's worked-out results take from the decimal
// places of the columns they read.

#include "common/ColumnFormats.h"
#include "support/AccountFixture.h"

#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Template queries run against a small table on a fixture account, and the tests check which
// display format a worked-out result gets from the decimal places of the columns behind it. SetUp
// creates TFmtLine with a single row; the first test asks for formats from the query text, the
// second opens the query and reads the formatted fields. Columns carry 4, 2, 3 or no places, so
// the expected format shows which scale won.
class ColumnFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec({
            "Create Table TFmtLine (Id int Not Null Primary Key, Flag int Null, Qty numeric(18,4) Null, "
            "Done numeric(18,4) Null, Amt numeric(18,2) Null, Cost numeric(18,2) Null, Rate numeric(18,3) Null)",
            "Insert Into TFmtLine(Id,Flag,Qty,Done,Amt,Cost,Rate) Values(1,1,10.5,2.25,99.9,80.1,0.125)",
        });
    }
    testing_support::AccountFixture account;
};

} // namespace

TEST_F(ColumnFormats, AWorkedOutResultShowsThePlacesOfWhatItReads)
{
    const struct {
        const char* sql;
        const char* result;
        const char* format;   // empty: none
    } cases[] = {
        {"Select Sum(a.Amt) As Total From TFmtLine a", "Total", "0.00"},
        {"Select Convert(numeric(18,1),Sum(a.Qty)) As Taken From TFmtLine a", "Taken", "0.0"},
        {"Select a.Id,a.Qty-IsNull(a.Done,0) As NotDone From TFmtLine a", "NotDone", "0.0000"},
        {"Select 1-IsNull(a.Rate,0) As Rest From TFmtLine a", "Rest", "0.000"},
        // a price worked out from amounts and quantities keeps the quantity's places
        {"Select Case When Sum(a.Qty)=0 Then 0 Else Sum(a.Amt)/Sum(a.Qty) End As AvgPrice From TFmtLine a", "AvgPrice",
         "0.0000"},
        {"Select Case When a.Flag=2 Then -1 Else 1 End*(IsNull(a.Amt,0)-IsNull(a.Cost,0)) As Profit From TFmtLine a",
         "Profit", "0.00"},
        // through a derived table's results; its alias stands for none of them
        {"Select IsNull(w.Amount,0) As Amount2,IsNull(w.Counted,0) As Counted2 From TFmtLine a "
         "Left Join (Select Id,Sum(Qty) As Counted,Sum(Amt) As Amount From TFmtLine Group By Id) w On w.Id=a.Id",
         "Amount2", "0.00"},
        {"Select IsNull(w.Amount,0) As Amount2,IsNull(w.Counted,0) As Counted2 From TFmtLine a "
         "Left Join (Select Id,Sum(Qty) As Counted,Sum(Amt) As Amount From TFmtLine Group By Id) w On w.Id=a.Id",
         "Counted2", "0.0000"},
        {"Select IsNull((Select Sum(d.Qty) From TFmtLine d Where d.Id=a.Id),0) As Given From TFmtLine a", "Given",
         "0.0000"},
        // nothing with places read: no format
        {"Select Count(*) As Lines From TFmtLine a", "Lines", ""},
        {"Select Cast(0 As bit) As Picked, a.Flag*2 As Twice From TFmtLine a", "Twice", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // Formats for the whole query come back in one map, but a case checks one result, so the
        // derived-table query is listed twice, for Amount2 and Counted2.
        const QHash<QString, QString> formats =
            common::TemplateResultFormats(account.connection(), QString::fromLatin1(c.sql));
        // The map is keyed by result name in lower case. A missing key yields a null string, which
        // compares equal to the empty format, so the cases without a format also pass when the map
        // has no entry.
        EXPECT_EQ(formats.value(QString::fromLatin1(c.result).toLower()), QString::fromLatin1(c.format));
    }
}

TEST_F(ColumnFormats, ANumberFieldWithoutFormatTakesItsResultsOrItsColumnsFormat)
{
    // Multiplying by 1 or 1.0 turns Qty and Amt into worked-out results that still bear their
    // column's name. Amt must end with two places, whatever scale the product itself has.
    const QString sql = QStringLiteral("Select a.Id,a.Qty*1 As Qty,a.Qty-a.Done As NotDone,a.Amt*1.0 As Amt From TFmtLine a");
    db::DataSet rows(&account.connection());
    rows.setCommandText(sql);
    rows.open();
    // The data set is already open here, and the same query text is passed again so that result
    // names match its fields.
    common::GiveTemplateColumnFormats(account.connection(), rows, sql);
    // 10.5 less 2.25 is 8.25, padded to the four places of Qty and Done.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("NotDone")).displayText(), QStringLiteral("8.2500"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Qty")).displayText(), QStringLiteral("10.5000"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Amt")).displayText(), QStringLiteral("99.90"));
    // Id is an int column, so its field must stay without a format.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("Id")).displayFormat(), QString());
}
