// A document made of its setup and its postings alone: the base's standard
// frames save, audit, un-audit, reverse and delete it, and its postings part
// moves the ledger, in a window and on a connection without one.

#include "DocumentTestFixture.h"

#include "forms/registry/FormRegistry.h"

using namespace documents_test;

namespace {

// Runs a document described by a setup object alone, using the base window class directly. The
// first test goes through save, audit, un-audit, reversal and deletion and checks the ledger along
// the way; two others open the document from the form registry and add inputs to its header. The
// last test calls the postings object on a connection with no window involved. Steps inside a test
// build on each other, since numbers, log lines and ledger totals depend on what was stored
// before.
struct SetupOnly : DocumentFixture {
    // The fixture document as nothing but its setup: no descendant at all.
    framework::TfrmRootOrder* openPlain(const QString& orderNo = {})
    {
        auto* form = new framework::TfrmRootOrder(tstOrderSetup());
        return show(form, orderNo);
    }
};

} // namespace

TEST_F(SetupOnly, ADocumentThatIsOnlyItsSetupRunsTheStandardFramesAndItsPostings)
{
    framework::TfrmRootOrder* form = openPlain();
    EXPECT_EQ(form->windowTitle(), u("测试单"));
    EXPECT_EQ(form->lblOrderName->text(), u("测  试  单"));
    EXPECT_EQ(form->DetailTable, LineTable) << "the form's fields read the setup";

    form->bAdd->trigger();
    typeLine(*form, 0, QStringLiteral("G1"), u("商品1"), 3, 2);
    typeLine(*form, 1, QStringLiteral("G2"), u("商品2"), 4, 1);
    form->bSave->trigger();
    // The number is made of the prefix, the day and a four-digit counter. The red copy stored
    // later in this test therefore gets the same day with 0002.
    const QString number = QStringLiteral("TS20240305-0001");
    EXPECT_EQ(form->CurrentOrderNo, number);
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail Where OrderNo='TS20240305-0001'"), 2);
    EXPECT_EQ(ledger(), QStringList()) << "a save moves nothing";

    form->bCheck->trigger();
    EXPECT_EQ(count("Select CheckFlag From TstOrder Where OrderNo='TS20240305-0001'"), 1);
    EXPECT_EQ(ledger(), (QStringList{"G1:3", "G2:4"}));

    form->bUnCheck->trigger();
    EXPECT_EQ(count("Select CheckFlag From TstOrder Where OrderNo='TS20240305-0001'"), 0);
    EXPECT_EQ(ledger(), QStringList());

    // The un-audit above took the postings back, so the document is audited once more: a reversal
    // is refused for an unaudited document.
    form->bCheck->trigger();
    {
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
        form->bRed->trigger();
        EXPECT_TRUE(script.allUsed());
    }
    EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("TS20240305-0002")) << "the window shows the red copy";
    EXPECT_EQ(count("Select HasRed From TstOrder Where OrderNo='TS20240305-0001'"), 1);
    // The second audit posted 3 of G1 and 4 of G2, and the red copy posts -3 and -4. The totals
    // come to 0, and ledger() does not list goods at 0.
    EXPECT_EQ(ledger(), QStringList()) << "the red copy's postings took the audit's back";

    // A stored, unaudited document goes with its lines.
    store(QStringLiteral("TS009"), 2);
    framework::TfrmRootOrder* other = openPlain(QStringLiteral("TS009"));
    {
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
        other->bDeleteOrder->trigger();
        EXPECT_TRUE(script.allUsed());
    }
    EXPECT_EQ(count("Select Count(*) From TstOrder Where OrderNo='TS009'"), 0);
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail Where OrderNo='TS009'"), 0);
    // The log is compared as a whole and in order, so an extra or missing entry fails too. The
    // reversal is logged under the number of the red copy, 0002, not under that of the document it
    // reverses.
    EXPECT_EQ(logLines(), (QStringList{u("新增[测试单]完毕,单据编号为(TS20240305-0001)"),
                                       u("审核[测试单 ]完毕,单据编号为(TS20240305-0001)"),
                                       u("反审核[测试单 ]完毕,单据编号为(TS20240305-0001)"),
                                       u("审核[测试单 ]完毕,单据编号为(TS20240305-0001)"),
                                       u("冲红[测试单 ]完毕,单据编号为(TS20240305-0002)"),
                                       u("删除[测试单]完毕,单据编号为(TS009)")}));
}

TEST_F(SetupOnly, ADocumentRegisteredByItsSetupOpensFromTheFormRegistry)
{
    store(QStringLiteral("TS001"), 2);
    framework::registerDocument(QStringLiteral("TfrmTstOrder"), &tstOrderSetup);
    // The registry knows the document by name only. What it creates is the base window class, and
    // the cast gives null if the factory returns some other type.
    auto* form = qobject_cast<framework::TfrmRootOrder*>(
        forms::createForm(QStringLiteral("TfrmTstOrder"), {.orderNo = QStringLiteral("TS001")}));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->request().orderNo, QStringLiteral("TS001"));
    show(form, QStringLiteral("TS001"));
    EXPECT_EQ(form->ModuleNo, QStringLiteral("frmTstOrder"));
    EXPECT_EQ(form->dbOrderNo->text(), QStringLiteral("TS001"));
    EXPECT_EQ(form->dtsDetail->recordCount(), 2);
}

TEST_F(SetupOnly, HeaderInputsAreLaidOutAsRowsBoundToTheMasterAndFollowTheModes)
{
    store(QStringLiteral("TS001"), 1);
    account.exec(u("Update TstOrder Set Memo='原单' Where OrderNo='TS001'"));
    framework::DocumentSetup setup = tstOrderSetup();
    setup.addHeaderInput(u("备注"), QStringLiteral("Memo")).addHeaderInput(u("入库单"), QStringLiteral("StockInOrderNo"),
                                                                          QStringLiteral("StockIn"));
    framework::TfrmRootOrder* form = show(new framework::TfrmRootOrder(setup), QStringLiteral("TS001"));
    // Stops the test here if the count is wrong, because the lines below index the inputs
    // directly. They stand in the order in which they were added to the setup.
    ASSERT_EQ(form->headerInputs.size(), 2u);
    ui::DBEdit* memo = form->headerInputs[0];
    EXPECT_EQ(memo->parentWidget(), form->pnlMain);
    EXPECT_EQ(memo->text(), u("原单"));
    EXPECT_TRUE(memo->isReadOnly()) << "browse mode";
    // Only the second input was given a picker. A property that was never set comes back as an
    // invalid QVariant, which is how an input without a picker is recognised.
    EXPECT_FALSE(memo->property("picker").isValid());
    EXPECT_EQ(form->headerInputs[1]->property("picker").toString(), QStringLiteral("StockIn"));

    form->bEdit->trigger();
    EXPECT_FALSE(memo->isReadOnly());
    testing_support::typeInto(memo, u("改过"));
    form->bSave->trigger();
    EXPECT_EQ(account.scalar("Select Memo From TstOrder Where OrderNo='TS001'").toString(), u("改过"));
}

TEST_F(SetupOnly, ThePostingsPartMovesTheLedgerOnAConnectionWithoutAWindow)
{
    store(QStringLiteral("TS001"), 2);   // G1 and G2, 2 each
    TstOrderPostings postings;
    db::Connection& connection = account.connection();

    EXPECT_EQ(ledger(), QStringList());
    postings.audit(connection, QStringLiteral("TS001"));
    EXPECT_EQ(ledger(), (QStringList{"G1:2", "G2:2"}));

    // An empty text means the un-audit may go ahead; otherwise the text is the reason to show. The
    // refusal depends on a stock-in that names this document in BillOrderNo and is itself audited.
    EXPECT_EQ(postings.unauditRefusal(connection, QStringLiteral("TS001")), QString());
    account.exec("Insert Into TstStockIn(OrderNo,BillOrderNo,CheckFlag) Values('RK001','TS001',1)");
    EXPECT_EQ(postings.unauditRefusal(connection, QStringLiteral("TS001")), u("该单已入库，不能反审核！"));
    account.exec("Update TstStockIn Set CheckFlag=0");
    EXPECT_EQ(postings.unauditRefusal(connection, QStringLiteral("TS001")), QString()) << "an unaudited stock-in stops nothing";

    postings.unaudit(connection, QStringLiteral("TS001"));
    EXPECT_EQ(ledger(), QStringList());

    // Audited again, then reversed by a stored red copy of negated lines.
    postings.audit(connection, QStringLiteral("TS001"));
    store(QStringLiteral("TS002"), 2, 1, 1);
    // The sign is turned by hand because no window makes the copy here. The audit put 2 of each
    // goods into the ledger and the reversal adds -2, which leaves 0.
    account.exec("Update TstOrderDetail Set Quantity=-Quantity Where OrderNo='TS002'");
    postings.reverse(connection, {QStringLiteral("TS001"), QStringLiteral("TS002")});
    EXPECT_EQ(ledger(), QStringList());
    // Counts the table directly, because the empty ledger() above cannot tell a row at 0 from a
    // row that was removed.
    EXPECT_EQ(count("Select Count(*) From TstLedger"), 2) << "the goods' rows stay, at 0";
}
