// What a stock table's Reserves cell says, and the cells the reader refuses
// with the line they stand on, as the build reports them.

#include "framework/posting/StockTable.h"

#include <gtest/gtest.h>

namespace {

// Builds a stock table with a single row, which stands on the fourth line after the comment, the
// header and the separator. The four texts are filled in by one arg call, so a percent sign and
// digit inside a cell would not be taken for a placeholder. A plain in or out gets one Type, and
// every other direction gets two, one for each way a line can go.
QString table(const QString& direction, const QString& lot, const QString& reserves)
{
    return QStringLiteral("# a comment\n"
                          "| Document | Lines | Store | Lot | Direction | Kind | Type | Receipt price | Issue price | Red copy | MRP | Reserves | Value | Total |\n"
                          "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n"
                          "| `TDoc` | `TDocDetail` | `StoreNo` | %1 | %2 | other | %3 | cost | cost | yes | none | %4 | moment | `CKAmount` |\n")
        .arg(lot, direction,
             direction == QLatin1String("in") || direction == QLatin1String("out") ? QStringLiteral("\"入\"")
                                                                                 : QStringLiteral("\"入\", \"出\""),
             reserves);
}

} // namespace

TEST(StockTable, AReservesCellGivesTheColumnsOfEachDirection)
{
    struct Case {
        const char* direction;
        const char* reserves;
        QStringList in, out;
        bool byLot;
        const char* where;
    };
    // The set before the comma belongs to the in side and the one after it to the out side in the
    // last case, and its closing "by lot" holds for the row as a whole. A cell of none leaves both
    // lists empty.
    const Case cases[] = {
        {"in", "none", {}, {}, false, ""},
        {"out", "`MoveOutQty` + `WillOutQty` by lot", {}, {"MoveOutQty", "WillOutQty"}, true, ""},
        // one set on a line of either direction: the main one's, the other way counted negative
        {"out, in when `h.InOutTypeNo=2`", "`WillOutQty` where `IsNull(d.RelatedOrderNo,'')=''`", {}, {"WillOutQty"}, false,
         "IsNull(d.RelatedOrderNo,'')=''"},
        {"in, out when `h.InOutFlag=1`", "`WillInQty`, `WillOutQty` by lot", {"WillInQty"}, {"WillOutQty"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reserves);
        const std::vector<posting::StockLines> rows =
            posting::readStockTable(table(QString::fromUtf8(c.direction), QStringLiteral("`LotNo`"), QString::fromUtf8(c.reserves)));
        // Stops the test here when the row count is wrong, since the checks below index the first
        // row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].reserveIn, c.in);
        EXPECT_EQ(rows[0].reserveOut, c.out);
        EXPECT_EQ(rows[0].reserveByLot, c.byLot);
        EXPECT_EQ(rows[0].reserveWhere, QString::fromUtf8(c.where));
    }
}

TEST(StockTable, AReservesCellItCannotReadIsRefusedOnItsLine)
{
    struct Case {
        const char* direction;
        const char* lot;
        const char* reserves;
        const char* message;
    };
    // Each case breaks one rule and keeps the other cells readable, so the refusal can only come
    // from the cell meant. The third and fourth share a message: two sets are too many for a plain
    // in, and one WillInQty is too few for a direction by sign.
    const Case cases[] = {
        {"in", "`LotNo`", "`WilInQty`", "'WilInQty' is no reservation column"},
        {"in", "`LotNo`", "`Quantity`", "'Quantity' is no reservation column"},
        {"in", "`LotNo`", "`WillInQty`, `WillOutQty`", "for a line of either direction"},
        {"by sign", "`LotNo`", "`WillInQty`", "for a line of either direction"},
        {"in", "none", "`WillInQty` by lot", "a line without a lot column reserves by lot"},
        // a document goes one way: its direction reads the header
        {"in, out when `d.Quantity<0`", "`LotNo`", "none", "a direction's condition reads the header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reserves);
        try {
            posting::readStockTable(table(QString::fromUtf8(c.direction), QString::fromUtf8(c.lot), QString::fromUtf8(c.reserves)));
            // Reached only when the reader accepted the table; without it a missing refusal would
            // pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const posting::StockTableError& e) {
            // The row's own line counted from one, with the leading comment line included, so the
            // reader must not skip comments when it counts.
            EXPECT_EQ(e.line, 4);
            EXPECT_TRUE(e.message.contains(QString::fromUtf8(c.message))) << e.message.toStdString();
        }
    }
}
