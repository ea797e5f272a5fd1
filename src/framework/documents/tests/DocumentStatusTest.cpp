// Audit, un-audit and red reversal of the fixture document through its test
// hooks, the stamps and actions of each state, the plain copy, moving between
// stored documents, and a second program changing the document meanwhile.

#include "DocumentTestFixture.h"

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"

using namespace documents_test;

namespace {

// Takes the fixture document through its states and checks the stored header row, the stamps, the
// enabled actions and the log. Posting hooks let a test look inside the running transaction or
// make it fail. Changes by another program are made with direct SQL or a second connection while a
// window is already open, so the window acts on values that are out of date. These lists name the
// actions enabled in browse mode for a given state; both sides are sorted before they are
// compared.
const QStringList Audited = {"bUnCheck", "bRed", "bCopy", "bQuery", "bPrint", "bExcel", "bQuit",
                             "bAdd", "bFirOrder", "bPreOrder", "bNextOrder", "bLastOrder"};
// A red copy and the document it reversed share this list: neither can be un-audited or reversed,
// so bUnCheck and bRed are absent, while adding and copying stay available.
const QStringList RedOrReversed = {"bAdd", "bCopy", "bQuery", "bPrint", "bExcel", "bQuit",
                                   "bFirOrder", "bPreOrder", "bNextOrder", "bLastOrder"};
const QStringList NotAudited = {"bAdd", "bEdit", "bDeleteOrder", "bCheck", "bCopy", "bQuery", "bPrint", "bExcel",
                                "bQuit", "bFirOrder", "bPreOrder", "bNextOrder", "bLastOrder"};

// Takes the list by value, so sorting leaves the shared constants above as they are.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

struct DocumentStatus : DocumentFixture {
    // Another program on the same server folder.
    std::unique_ptr<db::Connection> otherProgram()
    {
        auto other = std::make_unique<db::Connection>();
        // A connection of its own gives the other program a separate session on the same database,
        // outside any transaction of the window.
        other->setConnectionString(common::BuildConnectionString(common::ServerName, QStringLiteral("sa"), QString(),
                                                                 account.options().dbName));
        other->open();
        return other;
    }

    // Puts the header's status fields into one comparable text. "1|审核员|2024-03-02|0|1|20" reads as
    // audited, by whom, on which day, not a red copy, already reversed, amount 20. A missing
    // document gives "none".
    QString row(const QString& orderNo)
    {
        const auto set = testing_support::openReadOnly(
            account.connection(),
            QStringLiteral("Select CheckFlag,CheckMan,CheckDate,RedFlag,HasRed,Amount From TstOrder Where OrderNo='%1'").arg(orderNo));
        if (set->isEmpty())
            return QStringLiteral("none");
        QStringList values;
        // Null is spelled out to keep it apart from an empty text. After an un-audit the auditor
        // is empty but the date is null, which gives "0||null|0|0|20".
        for (int i = 0; i < set->fieldCount(); ++i)
            values << (set->field(i).isNull() ? QStringLiteral("null") : set->field(i).value().toString());
        return values.join(QLatin1Char('|'));
    }
};

} // namespace

TEST_F(DocumentStatus, AuditThenUnauditWriteTheStampsAndSwitchTheActions)
{
    store(QStringLiteral("TS001"), 2);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    EXPECT_EQ(sorted(enabledActions(*form)), sorted(NotAudited));
    QStringList posted;
    // The hook runs in the middle of the audit, so it can observe what no check afterwards could:
    // that a transaction is open and which lines the postings get to see.
    form->auditPostings = [&](const QString& no) {
        EXPECT_TRUE(form->connection().inTransaction());
        EXPECT_EQ(form->dtsDetail->recordCount(), 2) << "only the lines with goods";
        posted << no;
    };
    // Pending layout work is finished before the grid's place is noted, and again after the audit.
    // Without this the two rectangles could differ, or agree, merely because a layout had not run
    // yet.
    QApplication::processEvents();
    const QRect lines = form->dbgDetail->geometry();
    form->bCheck->trigger();
    EXPECT_EQ(posted, QStringList{"TS001"});
    EXPECT_EQ(row("TS001"), u("1|系统管理员|2024-03-05|0|0|20"));
    EXPECT_EQ(stamps(*form), QStringLiteral("check"));
    QApplication::processEvents();
    EXPECT_EQ(form->dbgDetail->geometry(), lines) << "the stamp shown, the lines keep their place";
    EXPECT_EQ(sorted(enabledActions(*form)), sorted(Audited));
    EXPECT_EQ(logLines(), QStringList{u("审核[测试单 ]完毕,单据编号为(TS001)")});

    form->bUnCheck->trigger();
    EXPECT_EQ(row("TS001"), u("0||null|0|0|20"));
    EXPECT_EQ(stamps(*form), QString());
    EXPECT_EQ(sorted(enabledActions(*form)), sorted(NotAudited));
    EXPECT_EQ(logLines().last(), u("反审核[测试单 ]完毕,单据编号为(TS001)"));
}

TEST_F(DocumentStatus, RefusalsAndFailuresOfTheFramesChangeNothingAndAreLogged)
{
    store(QStringLiteral("TS001"), 2);
    store(QStringLiteral("TS002"), 2, 1);
    // One refused or failing action. The number says which document to open (empty for none), and
    // the action is a member pointer because it must be taken from the window that the loop opens.
    // The two texts are the message shown and the single log line expected.
    struct Case {
        const char* name;
        QString number;
        QAction* TfrmTstOrder::*action;
        std::function<void(TfrmTstOrder&)> arrange;
        QString shown;
        QString log;
    } cases[] = {
        {"an empty document", QString(), &TfrmTstOrder::bCheck, {}, u("空单不能审核！"),
         u("审核[测试单]发生错误,单据编号为(,原因:空单不能审核！")},
        {"audited by another program a moment before", QStringLiteral("TS001"), &TfrmTstOrder::bCheck,
         [this](TfrmTstOrder&) { account.exec("Update TstOrder Set CheckFlag=1 Where OrderNo='TS001'"); },
         u("该单已审核，不能再次审核。"), u("审核[测试单]发生错误,单据编号为(TS001,原因:该单已审核，不能再次审核。")},
        {"a posting fails: rolled back, its quote doubled in the log", QStringLiteral("TS001"), &TfrmTstOrder::bCheck,
         [](TfrmTstOrder& f) { f.auditPostings = [](const QString&) { throw std::runtime_error("stock can't go below 0"); }; },
         u("单据保存失败！失败原因：stock can't go below 0"),
         u("审核[测试单]发生错误,单据编号为(TS001,原因:stock can''t go below 0")},
        {"deleted by another program meanwhile", QStringLiteral("TS001"), &TfrmTstOrder::bCheck,
         [this](TfrmTstOrder&) { account.exec("Delete From TstOrder Where OrderNo='TS001'"); },
         u("该单据已被其他用户修改，请刷新后再操作。"), u("审核[测试单]发生错误,单据编号为(,原因:该单据已被其他用户修改，请刷新后再操作。")},
        {"un-audit refused by the document", QStringLiteral("TS002"), &TfrmTstOrder::bUnCheck,
         [this](TfrmTstOrder&) { account.exec("Insert Into TstStockIn(OrderNo,BillOrderNo,CheckFlag) Values('RK001','TS002',1)"); },
         u("该单已入库，不能反审核！"), u("反审核[测试单]发生错误,单据编号为(TS002,原因:该单已入库，不能反审核！")},
        {"un-audited by another program meanwhile", QStringLiteral("TS002"), &TfrmTstOrder::bUnCheck,
         [this](TfrmTstOrder&) { account.exec("Update TstOrder Set CheckFlag=0 Where OrderNo='TS002'"); },
         u("该单未审核，不能反审核。"), u("反审核[测试单]发生错误,单据编号为(TS002,原因:该单未审核，不能反审核。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for every case because the check below expects exactly one entry.
        account.exec("Delete From XTUserLog");
        TfrmTstOrder* form = open(c.number);
        // The change is made after the window has opened, so the window still shows the old state.
        // The case with the empty document has nothing to arrange, and calling an empty
        // std::function would throw.
        if (c.arrange)
            c.arrange(*form);
        // Read after the arranged change, so the comparison below covers only what the window's
        // action did. For the deleted document both readings are "none".
        const QString before = row(c.number);
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Ok, c.shown);
        ((*form).*(c.action))->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(row(c.number), before);
        EXPECT_EQ(logLines(), QStringList{c.log});
        // The case that deletes the document leaves no header for the cases after it, so it is
        // stored again.
        if (!count("Select Count(*) From TstOrder Where OrderNo='TS001'"))
            store(QStringLiteral("TS001"), 2);
        // Puts both documents and the stock-ins back to their starting state. If TS001 stayed
        // audited from one case, the next one would open a window that does not offer the audit at
        // all.
        account.exec("Update TstOrder Set CheckFlag=0 Where OrderNo='TS001'");
        account.exec("Update TstOrder Set CheckFlag=1 Where OrderNo='TS002'");
        account.exec("Delete From TstStockIn");
    }
}

TEST_F(DocumentStatus, RedReversalStoresANegativeAuditedCopyAndShowsIt)
{
    store(QStringLiteral("TS001"), 2, 1);
    account.exec("Update TstOrder Set CheckMan='审核员', CheckDate='2024-03-02', FinishFlag=1 Where OrderNo='TS001'");
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    form->bAdd->trigger();
    form->bCancel->trigger();   // 30 lines in memory, as after a print: blank ones are not copied
    {
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::No, u("冲红后红单将保存，确认要冲红该单吗？"));
        form->bRed->trigger();
    }
    // Answering No must leave nothing behind: the original is still the only document.
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 1);

    // The postings get the red copy's header and goods lines as stored,
    // to write their follow-ups and movements from.
    QString redInside;
    QStringList redRows;
    form->redPostings = [&](const framework::RedCopy& copy) {
        EXPECT_EQ(copy.orderNo, QStringLiteral("TS001"));
        redInside = copy.redNo;
        // A failed ASSERT returns from this lambda only, not from the test. That is enough to keep
        // the null data sets from being read below.
        ASSERT_NE(copy.master, nullptr);
        ASSERT_NE(copy.lines, nullptr);
        redRows << copy.master->fieldByName(QStringLiteral("OrderNo")).asString() + QLatin1Char(':')
                       + copy.master->fieldByName(QStringLiteral("Amount")).asString();
        // Walks the lines from first() because the position on which the set is handed over is not
        // relied on.
        for (copy.lines->first(); !copy.lines->eof(); copy.lines->next())
            redRows << copy.lines->fieldByName(QStringLiteral("GoodsNo")).asString() + QLatin1Char(':')
                           + copy.lines->fieldByName(QStringLiteral("Quantity")).asString();
    };
    testing_support::ScriptedDialogs script;
    script.answer(ui::Answer::Yes);
    form->bRed->trigger();

    const QString red = QStringLiteral("TS20240305-0001");
    EXPECT_EQ(redInside, red);
    EXPECT_EQ(redRows, (QStringList{red + QStringLiteral(":-20"), QStringLiteral("G1:-2"), QStringLiteral("G2:-2")}))
        << "no blank line among them";
    // On the original only HasRed changes; its audit stamps and its amount stay.
    EXPECT_EQ(row("TS001"), u("1|审核员|2024-03-02|0|1|20"));
    EXPECT_EQ(row(red), u("1|审核员|2024-03-02|1|0|-20")) << "stored audited, amounts negated";
    // The user and day of the reversal go into RedMan and RedDate, while the audit stamps of the
    // copy are those of the original. The memo names the reversed document, and FinishFlag, 1 on
    // the original, starts at 0 again.
    EXPECT_EQ(account.column(QStringLiteral("Select RedMan+'|'+Convert(varchar(10),RedDate,120)+'|'+Memo+'|'+"
                                            "Convert(varchar(1),FinishFlag) From TstOrder Where OrderNo='%1'").arg(red)),
              QStringList{u("系统管理员|2024-03-05|冲红单据[TS001]|0")});
    // Quantity and amount change sign, 2 to -2 and 10 to -10. InStoreQty is 0 here, whereas a
    // plain copy leaves it null.
    EXPECT_EQ(account.column(QStringLiteral("Select GoodsNo+':'+Convert(varchar(20),Quantity)+':'+Convert(varchar(20),Amount)+':'+"
                                            "Convert(varchar(20),InStoreQty) From TstOrderDetail Where OrderNo='%1' Order By SerialNo").arg(red)),
              (QStringList{"G1:-2.0000:-10.00:0.0000", "G2:-2.0000:-10.00:0.0000"}));
    EXPECT_EQ(form->CurrentOrderNo, red);
    EXPECT_EQ(form->dbOrderNo->text(), red) << "the window shows the red copy";
    EXPECT_EQ(stamps(*form), QStringLiteral("check,red"));
    EXPECT_EQ(sorted(enabledActions(*form)), sorted(RedOrReversed));
    EXPECT_EQ(logLines(), QStringList{u("冲红[测试单 ]完毕,单据编号为(") + red + u(")")});

    // The reversed document allows neither reversal nor un-audit any more.
    TfrmTstOrder* original = open(QStringLiteral("TS001"));
    EXPECT_EQ(stamps(*original), QStringLiteral("check,hasRed"));
    EXPECT_EQ(sorted(enabledActions(*original)), sorted(RedOrReversed));
}

TEST_F(DocumentStatus, AFailedReversalRollsBackTheCopyAndItsNumber)
{
    store(QStringLiteral("TS001"), 2, 1);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    // The postings run when the red copy and its number have already been written, so throwing
    // here makes the transaction take both back.
    form->redPostings = [](const framework::RedCopy&) { throw std::runtime_error("posting failed"); };
    testing_support::ScriptedDialogs script;
    // The answers are used in order: first the confirmation, then the error message.
    script.answer(ui::Answer::Yes).answer(ui::Answer::Ok, u("单据保存失败！失败原因：posting failed"));
    form->bRed->trigger();
    EXPECT_EQ(count("Select Count(*) From TstOrder"), 1);
    EXPECT_EQ(count("Select Count(*) From TstOrderDetail"), 2);
    // BillLine is the counter behind the numbers. At 0 the next document still gets 0001, so a
    // failed reversal leaves no gap.
    EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 0) << "the number went back with the copy";
    EXPECT_EQ(row("TS001"), u("1|null|null|0|0|20"));
    EXPECT_EQ(form->dbOrderNo->text(), QStringLiteral("TS001"));
}

TEST_F(DocumentStatus, AStaleWindowCannotReverseWhatChangedSinceItOpened)
{
    // The changes have no Where clause because the loop stores a single document for each case.
    struct Case {
        const char* name;
        QString change;   // what another program did after the window opened
        QString shown;
    } cases[] = {
        {"un-audited meanwhile", "Update TstOrder Set CheckFlag=0", u("该单未审核，不能冲红。")},
        {"reversed meanwhile", "Update TstOrder Set HasRed=1", u("该单已冲红，不能再次冲红。")},
        {"made a red copy", "Update TstOrder Set RedFlag=1", u("该单是冲红单据，不能再冲红。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account.exec("Delete From TstOrder");
        account.exec("Delete From TstOrderDetail");
        store(QStringLiteral("TS001"), 2, 1);
        TfrmTstOrder* form = open(QStringLiteral("TS001"));
        // The window must still offer the reversal. Otherwise the trigger would do nothing, and
        // the refusal would not come from reading the document's state again.
        ASSERT_TRUE(form->bRed->isEnabled());
        otherProgram()->execute(c.change);
        testing_support::ScriptedDialogs script;
        script.answer(ui::Answer::Yes).answer(ui::Answer::Ok, c.shown);
        form->bRed->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(count("Select Count(*) From TstOrder"), 1);
        EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 0);
    }
}

TEST_F(DocumentStatus, AnotherProgramsAuditStopsThisWindowsDeleteAndSave)
{
    // A document that deletes its generated follow-ups is no exception for its own rows.
    for (const bool followUps : {false, true}) {
        SCOPED_TRACE(followUps ? "deletes generated follow-ups" : "plain");
        framework::DocumentSetup setup = tstOrderSetup();
        setup.deletesGeneratedFollowUps = followUps;
        account.exec("Delete From TstOrder");
        account.exec("Delete From TstOrderDetail");
        account.exec("Delete From XTUserLog");
        store(QStringLiteral("TS001"), 2);
        TfrmTstOrder* deleting = open(QStringLiteral("TS001"), setup);
        TfrmTstOrder* editing = open(QStringLiteral("TS001"), setup);
        // Editing starts before the other program audits the document, so both windows have passed
        // their own checks and only the stored state can stop them.
        editing->bEdit->trigger();
        editing->typeLine(0, "G7", u("改过的商品"), 9, 9);

        const std::unique_ptr<db::Connection> other = otherProgram();
        other->execute(u("Update TstOrder Set CheckFlag=1, CheckMan='李四' Where OrderNo='TS001'"));
        // Holds the lines as stored, without the G7 typed above, to show later that neither the
        // delete nor the save touched them.
        const QStringList linesBefore = account.column("Select GoodsNo From TstOrderDetail Order By SerialNo");
        {
            testing_support::ScriptedDialogs script;
            script.answer(ui::Answer::Yes).answer(ui::Answer::Ok, u("删除单据失败！，原因：该单已审核，不允许操作！"));
            deleting->bDeleteOrder->trigger();
            EXPECT_TRUE(script.allUsed());
        }
        {
            testing_support::ScriptedDialogs script;
            script.answer(ui::Answer::Ok, u("单据保存失败！失败原因：该单已审核，不允许操作！"));
            editing->bSave->trigger();
            EXPECT_TRUE(script.allUsed());
        }
        // The other program set only the flag and the name, so the date is still null; neither
        // window has changed the row since.
        EXPECT_EQ(row("TS001"), u("1|李四|null|0|0|20"));
        EXPECT_EQ(account.column("Select GoodsNo From TstOrderDetail Order By SerialNo"), linesBefore);
        EXPECT_EQ(editing->EditMode, framework::EditingMode) << "the typed values stay in the window";
        const QString caption = deleting->ModuleCaption;
        // The two entries follow the order of the attempts: the delete first, then the save.
        EXPECT_EQ(logLines(), (QStringList{u("删除[") + caption + u("]失败！,单据编号为(TS001)  原因:该单已审核，不允许操作！"),
                                           u("修改[") + caption + u("]发生错误,单据编号为(TS001),原因:该单已审核，不允许操作！")}));
        EXPECT_EQ(stamps(*deleting), QStringLiteral("check")) << "the deleting window shows it again, audited";
        // The windows are closed before the next round empties the tables they are showing.
        delete deleting;
        delete editing;
    }
}

TEST_F(DocumentStatus, APurchaseOrderDeletesItsAuditedFollowUpsButNeverItselfWhenAudited)
{
    account.exec("Insert Into TstStockIn(OrderNo,BillOrderNo,CheckFlag) Values('RK001','TS001',1)");
    account.exec("Insert Into TstStockInDetail(OrderNo,SerialNo,GoodsNo) Values('RK001',1,'G1')");
    store(QStringLiteral("TS001"), 1, 1);
    // The order of the cases matters because they share the rows stored above. The refused ones
    // come first and leave them in place; the fourth then removes RK001 and the fifth TS001. With
    // follow-ups allowed an audited stock-in can be deleted, but the document's own audited row
    // cannot, whichever of the two module names is used. Only Unchecked lifts that.
    struct Case {
        QString module;
        bool followUps;   // the setup's deletesGeneratedFollowUps
        QString table;
        QString detail;
        QString number;
        bool deleted;
        framework::RowDeletion rows = framework::RowDeletion::RefuseAudited;   // the setup's rowDeletion
    } cases[] = {
        {"frmTstOrder", false, "TstStockIn", "TstStockInDetail", "RK001", false},
        {"frmBuyOrder", true, "TstOrder", "TstOrderDetail", "TS001", false},
        {"frmSaleOrder", true, "TstOrder", "TstOrderDetail", "TS001", false},
        {"frmBuyOrder", true, "TstStockIn", "TstStockInDetail", "RK001", true},
        {"frmTstOrder", false, "TstOrder", "TstOrderDetail", "TS001", true, framework::RowDeletion::Unchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.module + " " + c.table).toStdString());
        framework::DocumentSetup setup = tstOrderSetup();
        setup.formName = c.module;
        setup.deletesGeneratedFollowUps = c.followUps;
        setup.rowDeletion = c.rows;
        TfrmTstOrder* form = open({}, setup);
        // Calls the deletion directly, without the window's delete action, so the table can be one
        // that is not the document's own.
        const auto remove = [&] { form->document->DeleteOrderRows(c.table, {c.detail}, QStringLiteral("OrderNo"), c.number); };
        expectDeletion(remove, c.deleted);
        // A number has one header and one line here, so both counts are 0 after a deletion and 1
        // after a refusal. Checking both shows that the header never goes without its line.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From %1 Where OrderNo='%2'").arg(c.table, c.number)), c.deleted ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From %1 Where OrderNo='%2'").arg(c.detail, c.number)), c.deleted ? 0 : 1);
    }
}

TEST_F(DocumentStatus, ACopyIsANewUnauditedDocumentWithTheCopiedValues)
{
    store(QStringLiteral("TS001"), 2, 1);
    // Gives the original the values that a copy must not take over, along with a memo that it must
    // keep.
    account.exec("Update TstOrder Set CheckMan='审核员', CheckDate='2024-03-02', FinishFlag=1, HasRed=1, Memo='原单' "
                 "Where OrderNo='TS001'");
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    form->bCopy->trigger();
    EXPECT_EQ(form->EditMode, framework::NewMode);
    EXPECT_EQ(form->dbOrderNo->text(), QStringLiteral("TS20240305-0001")) << "a previewed number";
    // The number in the window is only a preview. The counter has not moved yet, so a copy that is
    // given up uses no number.
    EXPECT_EQ(count("Select BillLine From JBBill Where BillName='TstOrder'"), 0);
    EXPECT_FALSE(form->dbgDetail->isReadOnly());
    EXPECT_EQ(stamps(*form), QString());
    EXPECT_TRUE(form->bSave->isEnabled());
    EXPECT_EQ(form->dtsMain->fieldByName("Memo").asString(), u("原单"));
    form->bSave->trigger();
    EXPECT_EQ(row("TS20240305-0001"), QStringLiteral("0|null|null|0|0|20"));
    EXPECT_EQ(count("Select FinishFlag From TstOrder Where OrderNo='TS20240305-0001'"), 0);
    // IsNull makes the missing quantity visible as the word null; joining a null directly would
    // turn the whole text into null.
    EXPECT_EQ(account.column("Select GoodsNo+':'+IsNull(Convert(varchar(20),InStoreQty),'null') From TstOrderDetail "
                             "Where OrderNo='TS20240305-0001' Order By SerialNo"),
              (QStringList{"G1:null", "G2:null"}));
}

TEST_F(DocumentStatus, NavigationGoesInTextOrderAndStopsAtTheEnds)
{
    // As text the order is TS10, TS11, TS9, because "1" sorts before "9". A numeric order, or the
    // order of storing, would put TS9 first.
    for (const char* number : {"TS9", "TS10", "TS11"})
        store(QString::fromLatin1(number), 1);
    TfrmTstOrder* form = open();
    const auto shown = [&] { return form->dbOrderNo->text(); };

    // Opening the window has already run the after-open hook, so the count is compared with this
    // value and not with 0.
    const int opened = form->afterOpenRuns;
    form->bNextOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS10")) << "from an empty window: the first";
    EXPECT_EQ(form->afterOpenRuns, opened + 1) << "a descendant's after-open runs on every opening";
    form->bFirOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS10"));
    EXPECT_FALSE(form->bPreOrder->isEnabled());
    EXPECT_TRUE(form->bNextOrder->isEnabled());
    form->bNextOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS11"));
    EXPECT_TRUE(form->bPreOrder->isEnabled());
    form->bNextOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS9"));
    EXPECT_EQ(form->dtsDetail->recordCount(), 1) << "the lines follow";
    form->bNextOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS9")) << "nothing after the last";
    EXPECT_FALSE(form->bNextOrder->isEnabled());
    form->bPreOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS11"));
    EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("TS11"));
    form->bLastOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS9"));
    EXPECT_FALSE(form->bNextOrder->isEnabled());
    form->bFirOrder->trigger();
    form->bPreOrder->trigger();
    EXPECT_EQ(shown(), QStringLiteral("TS10")) << "nothing before the first";
    EXPECT_FALSE(form->bPreOrder->isEnabled());

    form->bAdd->trigger();
    EXPECT_FALSE(form->bNextOrder->isEnabled()) << "only in browse mode";
}

TEST_F(DocumentStatus, AnActionWithoutItsRightStaysOffInEveryState)
{
    account.exec("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('002','op2','张三','',0,0)");
    for (const char* right : {"001", "002", "003", "008"})   // open, add, edit, un-audit
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','9101','%1')")
                         .arg(QString::fromLatin1(right)));
    // The login comes before the window is opened, so the action states below are those of an
    // operator without the system flag who holds just the four rights given above.
    account.login(QStringLiteral("op2"));
    store(QStringLiteral("TS001"), 1);
    store(QStringLiteral("TS002"), 1, 1);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    // TS001 is not audited, yet auditing, deleting, printing and exporting are missing compared
    // with NotAudited, since this operator has no right to them.
    EXPECT_EQ(sorted(enabledActions(*form)),
              sorted({"bAdd", "bEdit", "bCopy", "bQuery", "bQuit", "bFirOrder", "bPreOrder", "bNextOrder", "bLastOrder"}));
    form->bNextOrder->trigger();
    EXPECT_EQ(form->dbOrderNo->text(), QStringLiteral("TS002"));
    // TS002 is audited: un-audit is offered because its right was given, while reversal stays off.
    // Moving to another document must not bring back an action whose right is missing.
    EXPECT_EQ(sorted(enabledActions(*form)),
              sorted({"bAdd", "bUnCheck", "bCopy", "bQuery", "bQuit", "bFirOrder", "bPreOrder", "bNextOrder", "bLastOrder"}));
    form->bAdd->trigger();
    // A new document swaps browsing for saving, cancelling and deleting lines. Moving between
    // documents and adding another one are off until the entry ends.
    EXPECT_EQ(sorted(enabledActions(*form)), sorted({"bDeleteLine", "bCancel", "bSave", "bCopy", "bQuit"}));
}
