// A computed date-time (GetDate(), DateAdd) compared with a text, on either
// side, and a date column compared with a text expression: the text is read
// as a date, on the account's server whichever it is (PostgreSQL has no
// operator between the two types).

#include "platform/db/Connection.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(DateComparisons, AComputedDateComparedWithATextReadsTheTextAsADate)
{
    // Server clock 2024-03-05 10:00; orders of the 4th, the 5th and the 6th.
    testing_support::AccountFixture account;
    account.exec({
        "Insert Into XSOrder(OrderNo,OrderDate) Values('D4','2024-03-04')",
        "Insert Into XSOrder(OrderNo,OrderDate) Values('D5','2024-03-05')",
        "Insert Into XSOrder(OrderNo,OrderDate) Values('D6','2024-03-06 08:30:00')",
    });
    const struct {
        const char* where;
        const char* orders;
    } cases[] = {
        {"GetDate()>'2000-01-01'", "D4,D5,D6"},
        {"GetDate()>'2024-03-05 10:00:01'", ""},
        {"'2000-01-01'<GetDate()", "D4,D5,D6"},
        {"DateAdd(day,1,GetDate())>'2024-03-06'", "D4,D5,D6"},
        {"DateAdd(day,-1,GetDate())>='2024-03-05'", ""},
        {"GetDate()>='2024/3/5'", "D4,D5,D6"},
        {"OrderDate>Convert(varchar(10),GetDate(),120)", "D6"},
        {"OrderDate>=Convert(varchar(10),GetDate(),120)", "D5,D6"},
        {"Convert(varchar(10),GetDate(),120)>OrderDate", "D4"},
        {"DateAdd(day,1,OrderDate)>Convert(varchar(10),GetDate(),120)", "D5,D6"},
        {"OrderDate>'2024-03-05'", "D6"},
    };
    for (const auto& c : cases) {
        const QString sql = QStringLiteral("Select OrderNo From XSOrder Where %1 Order By OrderNo").arg(QString::fromUtf8(c.where));
        try {
            EXPECT_EQ(account.column(sql).join(QLatin1Char(',')), QString::fromUtf8(c.orders)) << c.where;
        } catch (const db::Error& e) {
            ADD_FAILURE() << c.where << ": " << e.message().toStdString();
        }
    }
    // In a select list as well.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Case When GetDate()>'2000-01-01' Then 1 Else 0 End")).toInt(), 1);
}

} // namespace
