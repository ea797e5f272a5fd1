// Another program changes or deletes a document while this one audits it:
// the audit posts nothing and says the document changed, whether the change
// came before the audit was asked for or between the window's read and the
// audit's transaction.

#include "DocumentTestFixture.h"
#include "support/ReloadProbe.h"
#include "support/SecondProgram.h"

using namespace documents_test;

namespace {

const char* StatementVariable = "KORVEX_DOCUMENT_CHILD_SQL";

// The other program: runs the statements (";"-separated) in one transaction
// on the account, as its save or delete would.
TEST(DocumentConcurrencyChild, ChangesTheDocument)
{
    testing_support::changeAsSecondProgram(StatementVariable);
}

using ReloadProbed = testing_support::ReloadProbed<TfrmTstOrder>;

struct DocumentConcurrency : DocumentFixture {
    void otherProgram(const QString& statements)
    {
        testing_support::SecondProgram child(account, "DocumentConcurrencyChild.ChangesTheDocument", {{StatementVariable, statements}});
        ASSERT_TRUE(child.finished(60000));
    }

    // The stored document TS001 of two lines, alone in an empty ledger, shown.
    ReloadProbed* storedAndShown()
    {
        account.exec(QStringLiteral("Delete From TstOrderDetail"));
        account.exec(QStringLiteral("Delete From TstOrder"));
        account.exec(QStringLiteral("Delete From TstLedger"));
        store(QStringLiteral("TS001"), 2);
        return show(new ReloadProbed, QStringLiteral("TS001"));
    }
};

} // namespace

TEST_F(DocumentConcurrency, AnAuditOfADocumentChangedOrDeletedByAnotherProgramIsRefusedAndPostsNothing)
{
    const QString edit = QStringLiteral("Update TstOrderDetail Set Quantity=7 Where OrderNo='TS001' And GoodsNo='G1'");
    const QString remove = QStringLiteral("Delete From TstOrderDetail Where OrderNo='TS001';Delete From TstOrder Where OrderNo='TS001'");
    const struct {
        const char* name;
        QString statements;
        bool betweenReadAndTransaction;
    } cases[] = {
        {"edited after it was shown", edit, false},
        {"edited after the audit read it", edit, true},
        {"deleted after it was shown", remove, false},
        {"deleted after the audit read it", remove, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* form = storedAndShown();
        if (c.betweenReadAndTransaction)
            form->afterReload = [&] { otherProgram(c.statements); };
        else
            otherProgram(c.statements);
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Ok, u("该单据已被其他用户修改，请刷新后再操作。"));
        form->bCheck->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(ledger(), QStringList()) << "nothing posted";
        EXPECT_EQ(count("Select Count(*) From TstOrder Where CheckFlag=1"), 0);
        delete form;
    }
}

TEST_F(DocumentConcurrency, AnAuditOfTheDocumentAsShownPostsItsStoredLines)
{
    store(QStringLiteral("TS001"), 2);
    auto* form = show(new ReloadProbed, QStringLiteral("TS001"));
    form->afterReload = [&] { otherProgram(QStringLiteral("Update TstOrder Set Memo='x' Where OrderNo='TS002'")); };
    form->bCheck->trigger();
    EXPECT_EQ(ledger(), (QStringList{"G1:2", "G2:2"}));
    EXPECT_EQ(count("Select CheckFlag From TstOrder Where OrderNo='TS001'"), 1);
}

// Between the audit's read of the window's rows and its transaction another
// program writes the lines: any difference in any line refuses the audit, a
// line written again as it was (stored after the other now) is none.
TEST_F(DocumentConcurrency, TheAuditComparesEveryStoredLineWithTheShownOnesInAnyOrder)
{
    const QString line = QStringLiteral("Insert Into TstOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,Amount,"
                                        "InStoreQty) Values('TS001',%1,'G%1','CG%1','") + u("商品") + QStringLiteral("%1',2,5,10,1)");
    const struct {
        const char* name;
        QString statements;
        bool audited;
    } cases[] = {
        {"the first line written again after the second",
         QStringLiteral("Delete From TstOrderDetail Where GoodsNo='G1';") + line.arg(1), true},
        {"the last line's name", QStringLiteral("Update TstOrderDetail Set GoodsName='X' Where GoodsNo='G2'"), false},
        {"the last line's empty memo made empty text",
         QStringLiteral("Update TstOrderDetail Set Memo='' Where GoodsNo='G2'"), false},
        {"the last line's quantity a place further",
         QStringLiteral("Update TstOrderDetail Set Quantity=2.0001 Where GoodsNo='G2'"), false},
        {"a line added", line.arg(3), false},
        {"the first line deleted and the last written twice",
         QStringLiteral("Delete From TstOrderDetail Where GoodsNo='G1';") + line.arg(2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* form = storedAndShown();
        form->afterReload = [&] { otherProgram(c.statements); };
        testing_support::ScriptedDialogs script;
        if (!c.audited)
            script.answer(ui::Answer::Ok, u("该单据已被其他用户修改，请刷新后再操作。"));
        form->bCheck->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(ledger(), c.audited ? QStringList({"G1:2", "G2:2"}) : QStringList());
        EXPECT_EQ(count("Select Count(*) From TstOrder Where CheckFlag=1"), c.audited ? 1 : 0);
        delete form;
    }
}

// Figures the window holds with more places than their columns store (a
// price of a third) are what this program saved, not another program's
// change: the audit goes through right after the save.
TEST_F(DocumentConcurrency, FiguresWithMorePlacesThanTheirColumnsStoreAreNoChange)
{
    TfrmTstOrder* form = newDocument(0);
    form->typeLine(0, QStringLiteral("G1"), u("商品1"), 3, 1.0 / 3.0);
    form->typeLine(1, QStringLiteral("G2"), u("商品2"), 7, 2.0 / 3.0);
    form->bSave->trigger();
    ASSERT_EQ(count("Select Count(*) From TstOrderDetail"), 2);
    form->bCheck->trigger();
    EXPECT_EQ(count("Select Count(*) From TstOrder Where CheckFlag=1"), 1) << "audited, not refused as changed";
    EXPECT_EQ(ledger(), (QStringList{"G1:3", "G2:7"}));
}

// Amounts a half of their last stored place away from two roundings, and
// one just below such a half in binary, read as the save stored them.
TEST_F(DocumentConcurrency, FiguresAtAHalfOfTheirLastPlaceAreNoChange)
{
    TfrmTstOrder* form = newDocument(0);
    form->typeLine(0, QStringLiteral("G1"), u("商品1"), 1, 0.125);
    form->typeLine(1, QStringLiteral("G2"), u("商品2"), 1, 2.675);
    form->bSave->trigger();
    ASSERT_EQ(count("Select Count(*) From TstOrderDetail"), 2);
    form->bCheck->trigger();
    EXPECT_EQ(count("Select Count(*) From TstOrder Where CheckFlag=1"), 1) << "audited, not refused as changed";
}
