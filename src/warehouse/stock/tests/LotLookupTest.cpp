// The lot lookup and the lot picker on a real account: a lot found at once,
// several or none answered through the picker, the picker's query of the
// preset store and goods, an empty choice refused.

#include "masterdata/goods/tests/GoodsLookupFixture.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "support/Screenshots.h"
#include "warehouse/stock/LotLookup.h"
#include "warehouse/stock/SelectLotNo.h"

using lookups_test::LookupFixture;
using lookups_test::pressEnter;
using lookups_test::show;
using testing_support::ScriptedDialogs;
// Unqualified, so that a module copied from this one tests its own lookup.
using namespace stock;

namespace {

// The lot L2 lies in two stores for the first goods and once more for the second, while L1 is
// there once. So one lot number gives one match or several depending on the store passed, and the
// second goods' row shows up as a wrong count if the goods is not filtered.
struct LotFixture : goods_test::GoodsLookupFixture {
    void SetUp() override
    {
        // The base fixture's set-up comes first, since the lot rows are added to the account it
        // prepares.
        GoodsLookupFixture::SetUp();
        // The values follow the column list of the insert below: goods, store, lot, in-date, days
        // valid, quantity.
        const char* lots[] = {
            "'1111000001','1111000001','L1','2024-01-10',30,5",
            "'1111000001','1111000002','L2','2024-02-01',60,7",
            "'1111000001','1111000001','L2','2024-02-03',90,2",
            "'1111000002','1111000001','L2','2024-02-05',10,1",
        };
        for (const char* lot : lots)
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) Values(%1)")
                             .arg(QString::fromUtf8(lot)));
    }
};

} // namespace

// The result is true only when exactly one lot matches. False covers three outcomes that the
// caller has to tell apart by the rows: no record when nothing matched, one record with the chosen
// lot, or one record with an empty lot after a cancelled picker.
TEST_F(LotFixture, LotNoAnswersByHowManyLotsMatch)
{
    const QString goods = QStringLiteral("1111000001");
    db::DataSet rows;
    {
        ScriptedDialogs script;   // no lot, one lot: no dialog
        // No match still leaves the rows open, so the caller can ask for their count without
        // checking first.
        EXPECT_FALSE(LookupLotNo(account.connection(), QStringLiteral("L9"), QString(), goods, rows));
        EXPECT_TRUE(rows.isOpen() && rows.isEmpty());
        EXPECT_TRUE(LookupLotNo(account.connection(), QStringLiteral("L1"), QString(), goods, rows));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("StoreName")).asString(), QStringLiteral("成品库"));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("ValiDay")).asInteger(), 30);
        // Without a store L2 has two matches; naming the second store leaves the one with 7, and
        // no picker is needed.
        EXPECT_TRUE(LookupLotNo(account.connection(), QStringLiteral("L2"), QStringLiteral("1111000002"), goods, rows));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("Quantity")).asFloat(), 7.0);
    }
    {
        // Two stores hold L2: the picker, and false even with a lot chosen.
        ScriptedDialogs script;
        // The answer has to be registered before the lookup is called, because the picker runs
        // inside that call, which returns only once it is closed.
        LookupFixture::nextModal<TfrmSelectLotNo>(script, [](TfrmSelectLotNo* picker) {
            ASSERT_NE(picker, nullptr);
            // Two and not three: the L2 of the other goods must not be offered.
            ASSERT_EQ(picker->dtsLotNo->recordCount(), 2);
            // Both records are called L2, so the days valid, 90 against 60, are what singles out
            // the row to choose.
            picker->dtsLotNo->locate(QStringLiteral("ValiDay"), db::Value(90));
            picker->btnOk->click();
        });
        EXPECT_FALSE(LookupLotNo(account.connection(), QStringLiteral("L2"), QString(), goods, rows));
        // The two matches found first are replaced by the chosen one alone.
        ASSERT_EQ(rows.recordCount(), 1);
        EXPECT_EQ(rows.fieldByName(QStringLiteral("LotNo")).asString(), QStringLiteral("L2"));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("InDate")).asDateTime().date(), QDate(2024, 2, 3));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("ValiDay")).asInteger(), 90);
    }
    {
        ScriptedDialogs script;   // cancelled: an empty lot
        // The handler chooses nothing, which leaves the picker as if it had been cancelled.
        LookupFixture::nextModal<TfrmSelectLotNo>(script, [](TfrmSelectLotNo*) {});
        EXPECT_FALSE(LookupLotNo(account.connection(), QStringLiteral("L2"), QString(), goods, rows));
        ASSERT_EQ(rows.recordCount(), 1);
        EXPECT_TRUE(rows.fieldByName(QStringLiteral("LotNo")).asString().isEmpty());
        EXPECT_EQ(rows.fieldByName(QStringLiteral("ValiDay")).asInteger(), 0);
    }
}

// Given no lot number, this lookup offers the picker where the plain one would report that nothing
// was found. Its result keeps the same meaning: true for a single match, false after the picker,
// with the chosen lot in the rows.
TEST_F(LotFixture, LotNoOrPickAlsoPicksWhenNoLotMatches)
{
    db::DataSet rows;
    ScriptedDialogs script;
    QStringList offered;
    LookupFixture::nextModal<TfrmSelectLotNo>(script, [&](TfrmSelectLotNo* picker) {
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->edtLotNo->text(), QString());
        EXPECT_EQ(picker->dtsLotNo->recordCount(), 3) << "every lot of the goods";
        picker->dtsLotNo->locate(QStringLiteral("LotNo"), db::Value(QStringLiteral("L1")));
        picker->btnOk->click();
    });
    EXPECT_FALSE(LookupLotNoOrPick(account.connection(), QString(), QString(), QStringLiteral("1111000001"), rows));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("LotNo")).asString(), QStringLiteral("L1"));

    ScriptedDialogs once;   // exactly one: no dialog
    EXPECT_TRUE(LookupLotNoOrPick(account.connection(), QStringLiteral("L1"), QString(), QStringLiteral("1111000001"), rows));
}

namespace {

// The first goods has A%1 and AB2 in the first store. AB1 lies in another store and AB3 belongs to
// another goods; both fit several of the queries below and so would turn up if a preset were
// dropped.
struct LotPicker : goods_test::GoodsLookupFixture {
    void SetUp() override
    {
        GoodsLookupFixture::SetUp();
        const char* lots[] = {
            "'1111000001','1111000001','A%1','2024-01-10',30,5",
            "'1111000001','1111000002','AB1','2024-02-01',60,7",
            "'1111000001','1111000001','AB2','2024-02-03',90,2",
            "'1111000002','1111000001','AB3','2024-03-05',30,1",
        };
        for (const char* lot : lots)
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) Values(%1)")
                             .arg(QString::fromUtf8(lot)));
    }
    // Reads the numbers as the list displays them and sorts them, so the expected lists do not
    // depend on the order of the query.
    static QStringList lots(TfrmSelectLotNo& picker)
    {
        QStringList out;
        for (int r = 0; r < picker.dtsLotNo->recordCount(); ++r)
            out << picker.dtsLotNo->displayText(r, picker.dtsLotNo->fieldIndex(QStringLiteral("LotNo")));
        out.sort();
        return out;
    }
};

} // namespace

TEST_F(LotPicker, QueriesTheLotsOfThePresetStoreAndGoods)
{
    TfrmSelectLotNo picker;
    // The presets are set before the dialog is shown, as its first query already uses them: the
    // list is filled before a button is pressed.
    picker.StoreNo = QStringLiteral("1111000001");
    picker.GoodsNo = QStringLiteral("1111000001");
    picker.LotNoText = QStringLiteral("A");
    show(picker, [&](QDialog& frame) {
        testing_support::saveScreenshot(&frame, QStringLiteral("frmSelectLotNo"));
        EXPECT_EQ(lots(picker), (QStringList{"A%1", "AB2"})) << "the preset store only";
        struct Query {
            const char* lot;
            const char* days;
            QDate from, to;
            QStringList expected;
        };
        // The lot text is looked for anywhere in the number, as % stands second in A%1; taken as a
        // wildcard it would bring AB2 as well. The bounds are inclusive, since AB2 of 3 February
        // is found with that day as the end. The last query finds nothing because the conditions
        // apply together: AB2 has the B but 90 days, A%1 has the 30 days but no B.
        const Query queries[] = {
            {"%", "", {}, {}, {"A%1"}},                    // % is a character of the lot number
            {"", "90", {}, {}, {"AB2"}},
            {"", "", {2024, 2, 1}, {2024, 2, 3}, {"AB2"}},
            {"", "", {2024, 2, 1}, {}, {"AB2"}},           // one date bounds its own side
            {"", "", {}, {2024, 1, 31}, {"A%1"}},
            {"B", "30", {}, {}, {}},
        };
        // Each round sets all four inputs, the empty ones too, so no condition of the query before
        // stays behind.
        for (const Query& q : queries) {
            picker.edtLotNo->setText(QString::fromUtf8(q.lot));
            picker.edtValiDay->setText(QString::fromUtf8(q.days));
            picker.edtDateFrom->setDateOrNull(q.from);
            picker.edtDateTo->setDateOrNull(q.to);
            picker.btnQueryClick();
            EXPECT_EQ(lots(picker), q.expected) << q.lot << "/" << q.days;
        }
        // The last query left the list empty, so the conditions are cleared and the query is run
        // again before AB2 can be located.
        picker.edtLotNo->clear();
        picker.edtValiDay->clear();
        picker.edtDateFrom->setNull();
        picker.edtDateTo->setNull();
        picker.btnQueryClick();
        picker.dtsLotNo->locate(QStringLiteral("LotNo"), db::Value(QStringLiteral("AB2")));
        pressEnter(picker.dbgLotNo);
    });
    // The choice is handed over in the picker's own members, which are read here after the dialog
    // has closed.
    EXPECT_TRUE(picker.Selected);
    EXPECT_EQ(picker.SelectedLotNo, QStringLiteral("AB2"));
    EXPECT_EQ(picker.SelectedInDate.date(), QDate(2024, 2, 3));
    EXPECT_EQ(picker.SelectedValiDay, 90);
}

// No seeded lot number contains the preset text, so the list is empty and there is no row to take
// when OK is pressed.
TEST_F(LotPicker, AnEmptyChoiceIsRefused)
{
    TfrmSelectLotNo picker;
    picker.LotNoText = QStringLiteral("none");
    ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        frame.show();
        // The answer is queued before the click, because the message opens and waits inside it.
        script.answer(ui::Answer::Ok, QStringLiteral("请选择批号！"));
        picker.btnOk->click();
        // The refusal must leave the picker open so that the user can query again; here only
        // Cancel ends it.
        EXPECT_TRUE(frame.isVisible());
        picker.btnCancel->click();
        return frame.result();
    });
    picker.ShowModal();
    EXPECT_FALSE(picker.Selected);
    // The picker itself is the first dialog in the script's record, the message the second.
    EXPECT_EQ(script.shown().at(1).caption, QStringLiteral("提示！"));
}

