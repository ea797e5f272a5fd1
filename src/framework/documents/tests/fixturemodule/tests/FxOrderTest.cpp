// The template document 样板单 as a module holds it: its postings part moves
// the ledger and writes its receipt (a generated document) on a connection
// without a window, and its window, opened through
// the form registry, saves and audits a document. The tests run on the
// template (its tables and rows loaded into the account) and, unchanged, on
// a copy of it made into a module of the program.
#include "framework/documents/tests/fixturemodule/FxModule.h"
#include "framework/documents/tests/fixturemodule/FxOrder.h"

#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/FormFixture.h"
#include "support/TemplateModule.h"

#include <gtest/gtest.h>

namespace {

// Serves twice: loadModule() loads the module from this folder, and isTemplateModule() tells by it
// whether the tests run on the template or on a copy.
const QString ModuleFolder = QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/documents/tests/fixturemodule");

// Gives each test an account with the module's tables and the goods G1 and G2. store() writes
// documents with plain SQL, past the window and the postings, and ledger() reads back what the
// postings did. The base SetUp() has to run first, since the rest works on its account.
struct FxOrderTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        testing_support::loadModule(account, ModuleFolder);
        // The receipt the audit writes and what it moves in stock: registered
        // by the program's start-up in a copy made into a module, here by
        // the module's registration.
        if (testing_support::isTemplateModule(ModuleFolder))
            fixturemodule::registerModule();
        // Each %1 in the statement takes the same value, so G1 becomes number G1, code CG1 and
        // name G1.
        for (const char* goods : {"G1", "G2"})
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('%1','C%1','%1')")
                             .arg(QLatin1String(goods)));
    }

    // A stored document: a line of each goods, with these quantities.
    void store(const QString& orderNo, double g1, double g2, int checkFlag = 0)
    {
        // A checkFlag of 1 writes the document as already audited, as the tests do for their red
        // copies.
        account.exec(QStringLiteral("Insert Into FxOrder(OrderNo,OrderDate,CheckFlag) Values('%1','2024-03-01',%2)")
                         .arg(orderNo)
                         .arg(checkFlag));
        int serial = 0;
        // The price is fixed at 5 and the amount follows from it: a quantity of 2 gives 10. Serial
        // numbers run 1 for G1 and 2 for G2, the order in which the receipt's lines are compared
        // later. A quantity of 0 still writes its line.
        for (const auto& [goods, quantity] : {std::pair{"G1", g1}, std::pair{"G2", g2}})
            account.exec(QStringLiteral("Insert Into FxOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,Amount) "
                                        "Values('%1',%2,'%3','C%3','%3',%4,5,%5)")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(QLatin1String(goods))
                             .arg(quantity)
                             .arg(quantity * 5));
    }

    // The ledger's rows as "goods:quantity", by goods.
    QStringList ledger()
    {
        // Rows at 0 are left out, so goods brought back to 0 look the same here as goods that
        // never had a row. Quantities are cut to whole numbers, so a difference in the decimals
        // would not show.
        return account.column(QStringLiteral("Select GoodsNo+':'+Convert(varchar(20),Convert(int,Quantity)) From FxLedger "
                                             "Where Quantity<>0 Order By GoodsNo"));
    }
};

} // namespace

// Follows the two ledger rows through every posting: FX001 makes them 2 and 3, FX002 adds 1 and 0
// for 3 and 3, its un-audit returns them to 2 and 3, and the red copy's -2 and -3 bring both to 0.
TEST_F(FxOrderTest, ThePostingsMoveTheLedgerOnAuditUnauditAndRedReversal)
{
    store(QStringLiteral("FX001"), 2, 3);
    fixturemodule::FxOrderPostings postings;
    db::Connection& connection = account.connection();

    postings.audit(connection, QStringLiteral("FX001"));
    EXPECT_EQ(ledger(), (QStringList{"G1:2", "G2:3"}));
    store(QStringLiteral("FX002"), 1, 0, 1);
    postings.audit(connection, QStringLiteral("FX002"));
    EXPECT_EQ(ledger(), (QStringList{"G1:3", "G2:3"})) << "a second document adds to the goods' rows";

    postings.unaudit(connection, QStringLiteral("FX002"));
    EXPECT_EQ(ledger(), (QStringList{"G1:2", "G2:3"}));

    store(QStringLiteral("FX003"), -2, -3, 1);   // the red copy of FX001: negated lines
    // RedCopy is filled by position: the reversed document first, then the red copy, whose lines
    // are the ones posted.
    postings.reverse(connection, {QStringLiteral("FX001"), QStringLiteral("FX003")});
    EXPECT_EQ(ledger(), QStringList()) << "the red copy takes the audit back";
    // Counted in the table itself, because ledger() hides rows at 0. The postings update or insert
    // rows and delete none.
    EXPECT_EQ(account.scalar("Select Count(*) From FxLedger").toInt(), 2) << "the goods' rows stay, at 0";
}

// Takes the receipt through its life: written by the audit, deleted with its link cleared by the
// un-audit, written again, and at last joined by a red copy while the first one stays.
TEST_F(FxOrderTest, TheAuditWritesItsReceiptTheUnauditDeletesItTheReversalWritesItsRedCopy)
{
    store(QStringLiteral("FX001"), 2, 3);
    fixturemodule::FxOrderPostings postings;
    db::Connection& connection = account.connection();
    // A null link and an empty one both read as an empty string, so a single comparison covers the
    // document without a receipt.
    const auto receiptOf = [&](const QString& orderNo) {
        return account.scalar("Select IsNull(ReceiptNo,'') From FxOrder Where OrderNo='" + orderNo + "'").toString();
    };
    // In the order of the lines' serial numbers, so the comparison also checks that the receipt
    // keeps the document's order.
    const auto receiptLines = [&](const QString& receiptNo) {
        return account.column("Select GoodsNo+':'+Convert(varchar(20),Convert(int,Quantity)) From FxReceiptDetail "
                              "Where OrderNo='" + receiptNo + "' Order By SerialNo");
    };

    postings.audit(connection, QStringLiteral("FX001"));
    const QString receipt = receiptOf(QStringLiteral("FX001"));
    ASSERT_FALSE(receipt.isEmpty()) << "the document names the receipt its audit wrote";
    EXPECT_TRUE(receipt.startsWith(QStringLiteral("FXR"))) << "numbered from the receipt's JBBill row";
    EXPECT_EQ(account.scalar("Select CheckFlag From FxReceipt Where OrderNo='" + receipt + "'").toInt(), 1) << "born audited";
    // The receipt points back to its document here, while ReceiptNo points the other way; the red
    // copy is found below by this column.
    EXPECT_EQ(account.scalar("Select BillOrderNo From FxReceipt Where OrderNo='" + receipt + "'").toString(),
              QStringLiteral("FX001"));
    EXPECT_EQ(receiptLines(receipt), (QStringList{"G1:2", "G2:3"}));

    postings.unaudit(connection, QStringLiteral("FX001"));
    EXPECT_EQ(account.scalar("Select Count(*) From FxReceipt").toInt(), 0) << "the un-audit deletes the receipt";
    EXPECT_EQ(account.scalar("Select Count(*) From FxReceiptDetail").toInt(), 0);
    EXPECT_EQ(receiptOf(QStringLiteral("FX001")), QString());

    postings.audit(connection, QStringLiteral("FX001"));
    // Read anew, since the un-audit deleted the first receipt and the second audit wrote another,
    // whose number need not be the same.
    const QString again = receiptOf(QStringLiteral("FX001"));
    store(QStringLiteral("FX003"), -2, -3, 1);   // the red copy of FX001: negated lines
    postings.reverse(connection, {QStringLiteral("FX001"), QStringLiteral("FX003")});
    EXPECT_EQ(account.scalar("Select HasRed From FxReceipt Where OrderNo='" + again + "'").toInt(), 1);
    // Looked up by FX003, not FX001: the red receipt belongs to the red document. Its negative
    // lines come from there too.
    const QString red =
        account.scalar("Select OrderNo From FxReceipt Where BillOrderNo='FX003'").toString();
    ASSERT_FALSE(red.isEmpty()) << "the reversal writes the receipt's red copy from the red document";
    EXPECT_EQ(receiptLines(red), (QStringList{"G1:-2", "G2:-3"}));
}

// The receipt's lines come into the document's store as the module's stock
// table declares them, at their price, and go back with the un-audit and
// the red reversal.
TEST_F(FxOrderTest, TheReceiptsLinesComeIntoStockAndGoBackWithTheUnauditAndTheReversal)
{
    account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','一号仓')"));
    // store() names no store, so it is set afterwards; it has to be there before the audit, which
    // reads it from the document. Documents other than FX001 are written as already audited.
    const auto storeIn = [&](const QString& orderNo, double g1, double g2) {
        store(orderNo, g1, g2, orderNo == QLatin1String("FX001") ? 0 : 1);
        account.exec(QStringLiteral("Update FxOrder Set StoreNo='S1' Where OrderNo='%1'").arg(orderNo));
    };
    // The goods' stock in the store and in its row of no lot, as the stock
    // book reads it (a move of nothing gives the stock before it): "G1:2/2".
    const auto stock = [&] {
        QStringList held;
        for (const QString goods : {QStringLiteral("G1"), QStringLiteral("G2")}) {
            // Both calls move a quantity of 0 and bring the stock back in their last argument, so
            // reading changes nothing. The two figures are kept apart: a posting that reached the
            // store's total but not the lot's row would show as "G1:2/0".
            double store = 0, lot = 0;
            posting::callInOutCurrStock(account.connection(), goods, QStringLiteral("S1"), 0, 0, posting::Receipt,
                                        QStringLiteral("Quantity"), store);
            posting::callInOutCurrStockDetail(account.connection(), goods, QStringLiteral("S1"), QStringLiteral("无"),
                                              QDate(1999, 1, 1), 0, 0, 0, posting::Receipt, QStringLiteral("Quantity"), lot);
            // Goods without stock in either place are left out, so an empty list means that
            // nothing is held.
            if (store != 0 || lot != 0)
                held << QStringLiteral("%1:%2/%3").arg(goods).arg(store).arg(lot);
        }
        return held;
    };
    storeIn(QStringLiteral("FX001"), 2, 3);
    fixturemodule::FxOrderPostings postings;
    db::Connection& connection = account.connection();

    postings.audit(connection, QStringLiteral("FX001"));
    EXPECT_EQ(stock(), (QStringList{"G1:2/2", "G2:3/3"}));
    // The 5 is the price store() gives every line. The goods had no stock before, so no older cost
    // mixes into it.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='G1'")).toDouble(), 5)
        << "a receipt into no stock brings its price";

    postings.unaudit(connection, QStringLiteral("FX001"));
    EXPECT_EQ(stock(), QStringList());

    // Audited again so that the reversal has stock to take back: 2 and 3 in, then -2 and -3 from
    // the red copy, leaves nothing.
    postings.audit(connection, QStringLiteral("FX001"));
    storeIn(QStringLiteral("FX003"), -2, -3);   // the red copy of FX001: negated lines
    postings.reverse(connection, {QStringLiteral("FX001"), QStringLiteral("FX003")});
    EXPECT_EQ(stock(), QStringList()) << "the red copy takes the receipt's stock back";
}

TEST_F(FxOrderTest, AModuleOfTheProgramIsRegisteredAtStartUp)
{
    // On the template the check would prove nothing, because SetUp() itself registers the module
    // there; only in a copy does the registration have to come from the start-up.
    if (testing_support::isTemplateModule(ModuleFolder))
        GTEST_SKIP() << "the template is no module of the program";
    const forms::FormClass* formClass = forms::findFormClass(QStringLiteral("TfrmFxOrder"));
    ASSERT_NE(formClass, nullptr);
    EXPECT_TRUE(formClass->create) << "the account fixture registers the program's modules, as the start-up does";
}

// Goes the way a user does, through the registry, the window and its actions, where the tests
// above call the postings directly. Saving comes before the audit, since the ledger step reads the
// lines from the detail table by the document's number.
TEST_F(FxOrderTest, TheWindowFromTheFormRegistrySavesAndAuditsADocument)
{
    fixturemodule::registerModule();
    auto* form = openByName<framework::TfrmRootOrder>(QStringLiteral("TfrmFxOrder"));
    ASSERT_NE(form, nullptr) << "the registry makes the document's window";
    EXPECT_EQ(form->ModuleNo, QStringLiteral("frmFxOrder"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("样板单"));

    form->bAdd->trigger();
    db::DataSet& lines = *form->dtsDetail;
    for (int row = 0; row < 2; ++row) {
        const QString goods = QStringLiteral("G%1").arg(row + 1);
        // Record numbers count from 1 while the loop counts from 0. The new document already has
        // blank lines, so they are edited and none is appended.
        lines.setRecNo(row + 1);
        lines.edit();
        lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(goods);
        lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("C") + goods);
        lines.fieldByName(QStringLiteral("GoodsName")).setAsString(goods);
        lines.fieldByName(QStringLiteral("SerialNo")).setAsInteger(row + 1);
        // The lines get quantities 3 and 4 at a price of 2, so amounts of 6 and 8; their sum is
        // the 14 expected in the master below.
        lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(row + 3);
        lines.fieldByName(QStringLiteral("Price")).setAsFloat(2);
        lines.fieldByName(QStringLiteral("Amount")).setAsFloat((row + 3) * 2);
        lines.post();
    }
    form->bSave->trigger();
    const QString number = QStringLiteral("FX20240305-0001");
    EXPECT_EQ(form->CurrentOrderNo, number) << "numbered from the module's JBBill row";
    EXPECT_EQ(account.scalar("Select Count(*) From FxOrder Where OrderNo='" + number + "'").toInt(), 1);
    EXPECT_EQ(account.scalar("Select Amount From FxOrder Where OrderNo='" + number + "'").toDouble(), 14.0)
        << "the master holds the lines' total though the window added no master row";
    EXPECT_EQ(account.column("Select GoodsNo+':'+Convert(varchar(20),Convert(int,Quantity)) From FxOrderDetail "
                             "Where OrderNo='" + number + "' Order By SerialNo"),
              (QStringList{"G1:3", "G2:4"}));
    EXPECT_EQ(ledger(), QStringList()) << "a save moves nothing";

    form->bCheck->trigger();
    EXPECT_EQ(account.scalar("Select CheckFlag From FxOrder Where OrderNo='" + number + "'").toInt(), 1);
    EXPECT_EQ(ledger(), (QStringList{"G1:3", "G2:4"}));
    EXPECT_TRUE(script.allUsed());
}
