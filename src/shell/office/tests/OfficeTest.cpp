// Notices, memos and OA messages on a real account: the author rule of the
// notice board (also at save), private memos, a drill condition kept for the
// window's life,
// texts with quotes kept, OA messages sent in one transaction and exchanged
// between two connections to one account.

#include "common/ProcessValues.h"
#include "forms/RootBaseInfo.h"
#include "forms/RootSet.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "shell/OAReceiveWindow.h"
#include "shell/office/AfficheEdit.h"
#include "shell/office/AfficheInfo.h"
#include "shell/office/FZMemory.h"
#include "shell/office/FZMemoryEdit.h"
#include "shell/office/OAMessages.h"
#include "shell/office/OASend.h"
#include "shell/office/OfficeModule.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::FormFixture;
using testing_support::settle;
using testing_support::typeInto;

namespace {

// Conversation windows are top-level widgets of their own, so closing the sub-windows of the MDI
// area does not reach them. They are picked out by class: qobject_cast gives null for other
// widgets, which stay open.
void closeConversations()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<shell::TfrmOARec*>(widget))
            widget->close();
    settle();
}

// Adds to the base fixture what the tests count on: operators 002 (op2, 张三) and 003 (op3, 李四)
// beside the administrator 001, and one notice by each of the two. Changing these rows changes the
// expected counts, such as three operators in the send window.
struct OfficeFixture : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                    "Values('002','op2','张三','',0,0)"));
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                    "Values('003','op3','李四','',0,0)"));
        // Two modules, four rights and two users make 16 rows. Both operators hold the same
        // rights, so when one of them is refused below, it is the author rule that refuses and not
        // a missing right.
        for (const char* module : {"1111000225", "1111000238"})
            for (const char* right : {"001", "002", "003", "004"})
                for (const char* user : {"002", "003"})
                    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('%1','%2','%3')")
                                     .arg(QLatin1String(user), QLatin1String(module), QLatin1String(right)));
        // AfficheMan holds the user's name, not the number: 000001 belongs to 张三 and 000002 to 李四.
        // The author tests depend on this split.
        account.exec(QStringLiteral("Insert Into FZAffiche(AfficheNo,AfficheDate,AfficheMan,AfficheSubject,AfficheContent) "
                                    "Values('000001','2024-03-01 09:00','张三','放假通知','三八节放假半天')"));
        account.exec(QStringLiteral("Insert Into FZAffiche(AfficheNo,AfficheDate,AfficheMan,AfficheSubject,AfficheContent) "
                                    "Values('000002','2024-03-02 09:00','李四','盘点','月底盘点')"));
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        closeConversations();
        // Cleared last, once the windows are closed, so that no pointer to this fixture's area
        // stays registered after the test.
        ui::setMdiArea(nullptr);
    }

    // Runs body against an editor that opens as a modal dialog. The handler is queued first and
    // open is called last, because the dialog runs inside that call and would otherwise wait for
    // input. The cast is unchecked, so Editor must be the real class of the list's EditForm or a
    // base of it.
    template <class Editor>
    void runEditor(QWidget* list, forms::TfrmRootSet* editor, const std::function<void(Editor&)>& body,
                   const std::function<void()>& open)
    {
        Q_UNUSED(list);
        script.modal([&, editor](QDialog& frame) {
            // Widgets in a window that is not shown report isVisible() as false, so the visibility
            // checks in a body mean something only after this.
            frame.show();
            body(*static_cast<Editor*>(editor));
            // Hands back the result that the body's clicks on Save or Cancel left in the dialog.
            return frame.result();
        });
        open();
    }
};

} // namespace

// Follows one board through three logins' worth of rules: op2 is refused on 李四's notice, may edit
// his own, is refused again once the stored author changes, and the administrator may delete
// whatever is there.
TEST_F(OfficeFixture, NoticesAreChangedOnlyByTheirAuthorOrAnAdministrator)
{
    account.login(QStringLiteral("op2"));
    auto* board = new office::TfrmAfficheInfo;
    board->Open();
    ASSERT_EQ(board->dtsBaseData->recordCount(), 2);
    // The cursor row decides everything that follows: the detail controls show it, and Edit and
    // Delete act on it.
    ASSERT_TRUE(board->dtsBaseData->locate(QStringLiteral("AfficheNo"), db::Value(QStringLiteral("000002"))));
    EXPECT_EQ(board->edtAfficheDate->text(), QStringLiteral("2024-03-02"));
    EXPECT_EQ(board->memAfficheContent->toPlainText(), QStringLiteral("月底盘点"));
    // The answer is queued before the click because the message box is modal and opens inside
    // bEditClick. The text is the message expected there.
    script.answer(ui::Answer::Ok, QStringLiteral("只有公告人本人才可以修改！"));
    board->bEditClick();
    script.answer(ui::Answer::Ok, QStringLiteral("只有公告人本人才可以删除！"));
    board->bDeleteOrderClick();

    // His own notice: the edit keeps date and author; a quote in the text stays.
    ASSERT_TRUE(board->dtsBaseData->locate(QStringLiteral("AfficheNo"), db::Value(QStringLiteral("000001"))));
    // The quotes in the new text would end a string literal if the save pasted it into SQL, so the
    // stored value also shows that it gets through unchanged.
    runEditor<office::TfrmAfficheEdit>(board, board->EditForm, [&](office::TfrmAfficheEdit& e) {
        EXPECT_FALSE(e.suichkContinue->isVisible());
        e.memAfficheContent->setPlainText(QStringLiteral("三八节'妇女'放假半天"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    }, [&] { board->bEditClick(); });
    // The board shows only the date, so the time of day is checked in the table. It must still
    // read 09:00:00, although the server clock of the tests stands at 10:00.
    EXPECT_EQ(account.column(QStringLiteral("Select AfficheMan+'|'+Convert(varchar(19),AfficheDate,120)+'|'+"
                                            "Cast(AfficheContent As varchar(100)) From FZAffiche Where AfficheNo='000001'")),
              QStringList{"张三|2024-03-01 09:00:00|三八节'妇女'放假半天"});

    // The author changed behind the open editor: the save is refused.
    runEditor<office::TfrmAfficheEdit>(board, board->EditForm, [&](office::TfrmAfficheEdit& e) {
        // This update goes past the editor, whose own row still names 张三. A refusal therefore
        // shows that the save looks at the author stored at that moment and not at the one loaded
        // on opening.
        account.exec(QStringLiteral("Update FZAffiche Set AfficheMan='李四' Where AfficheNo='000001'"));
        typeInto(e.edtAfficheSubject, QStringLiteral("改了"));
        script.answer(ui::Answer::Ok, QStringLiteral("只有公告人本人才可以修改！"));
        e.suibtSave->click();
        // The refused change is still pending in the dataset. It is dropped first so that Cancel
        // finds nothing unsaved; no answer is queued here for a question about it.
        e.dtsBaseInfo->cancelBatch();
        e.suibtCancel->click();
    }, [&] { board->bEditClick(); });
    EXPECT_EQ(account.column(QStringLiteral("Select AfficheSubject From FZAffiche Where AfficheNo='000001'")),
              QStringList{"放假通知"});

    // An administrator deletes anyone's notice.
    account.login();
    // This is still the board that op2 opened, and the notice is the one he was refused above. The
    // login in force at the click decides, not the one at opening.
    ASSERT_TRUE(board->dtsBaseData->locate(QStringLiteral("AfficheNo"), db::Value(QStringLiteral("000002"))));
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    board->bDeleteOrderClick();
    EXPECT_EQ(account.column(QStringLiteral("Select AfficheNo From FZAffiche")), QStringList{"000001"});
}

// The two checks come in a fixed order, subject before content, and each refusal leaves the editor
// open, so all three Save clicks work on the same form.
TEST_F(OfficeFixture, ANewNoticeCarriesServerTimeAndAuthorAfterItsChecks)
{
    account.login(QStringLiteral("op3"));
    account.exec(QStringLiteral("Delete From FZAffiche"));
    auto* board = new office::TfrmAfficheInfo;
    board->Open();
    board->bEditClick();          // nothing on an empty board
    board->bDeleteOrderClick();
    runEditor<office::TfrmAfficheEdit>(board, board->EditForm, [&](office::TfrmAfficheEdit& e) {
        script.answer(ui::Answer::Ok, QStringLiteral("公告主题不能为空"));
        e.suibtSave->click();
        typeInto(e.edtAfficheSubject, QStringLiteral("It's \"new\""));
        script.answer(ui::Answer::Ok, QStringLiteral("公告内容不能为空"));
        e.suibtSave->click();
        e.memAfficheContent->setPlainText(QStringLiteral("O'Brien 说：\"好\""));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    }, [&] { board->bAddClick(); });
    // Author and time are never typed in the body: 李四 comes from the login op3 and 10:00:00 from
    // the pinned server clock. Single and double quotes must both come back as entered.
    EXPECT_EQ(account.column(QStringLiteral("Select AfficheNo+'|'+AfficheMan+'|'+Convert(varchar(19),AfficheDate,120)+'|'+"
                                            "AfficheSubject+'|'+Cast(AfficheContent As varchar(100)) From FZAffiche")),
              QStringList{"1111000001|李四|2024-03-05 10:00:00|It's \"new\"|O'Brien 说：\"好\""});
    testing_support::saveScreenshot(board, QStringLiteral("frmAfficheInfo"));
}

// The drill condition belongs to one window. It has to survive a requery of that window and must
// not show up in another one opened while the first still exists.
TEST_F(OfficeFixture, ADrillConditionLimitsTheBoardOnce)
{
    auto* board = new office::TfrmAfficheInfo;
    // The request is set before Open, whose query has to carry the condition already: of the two
    // seeded notices only 000002 may be loaded.
    board->setRequest({.drillCondition = QStringLiteral(" AfficheNo='000002'")});
    board->Open();
    EXPECT_EQ(board->dtsBaseData->recordCount(), 1);
    board->dtsBaseData->requery();
    EXPECT_EQ(board->dtsBaseData->recordCount(), 1) << "the condition stays for the window's life";
    auto* second = new office::TfrmAfficheInfo;
    second->Open();
    EXPECT_EQ(second->dtsBaseData->recordCount(), 2) << "the next window is not limited";

    // Both memos carry the administrator's name, since a memo list shows only the operator's own.
    // Without the condition the count would be 2, so a count of 1 is due to ExcuteFlag=1 alone.
    account.exec(QStringLiteral("Insert Into FZMemory(FZMemoryNo,Operator,MemoryDate,ExcutDate,MemoryContent,ExcuteFlag) "
                                "Values('000001','系统管理员','2024-03-01','2024-03-02','a',0)"));
    account.exec(QStringLiteral("Insert Into FZMemory(FZMemoryNo,Operator,MemoryDate,ExcutDate,MemoryContent,ExcuteFlag) "
                                "Values('000002','系统管理员','2024-03-01','2024-03-02','b',1)"));
    auto* memos = new office::TfrmFZMemory;
    memos->setRequest({.drillCondition = QStringLiteral(" ExcuteFlag=1")});
    memos->Open();
    EXPECT_EQ(memos->dtsBaseData->recordCount(), 1);
}

// Repeats the drill check on the road the program takes, with windows made by class name through
// the form registry and shown in the MDI area, for notices and memos alike.
TEST_F(OfficeFixture, NoticesAndMemosKeepTheirDrillConditionForTheirLifeAndPassItToNoOther)
{
    // createForm looks classes up by name, so the module has to be registered before the first
    // call.
    office::registerModule();
    account.exec(QStringLiteral("Insert Into FZMemory(FZMemoryNo,Operator,MemoryDate,ExcutDate,MemoryContent,ExcuteFlag) "
                                "Values('000001','系统管理员','2024-03-01','2024-03-02','a',0)"));
    account.exec(QStringLiteral("Insert Into FZMemory(FZMemoryNo,Operator,MemoryDate,ExcutDate,MemoryContent,ExcuteFlag) "
                                "Values('000002','系统管理员','2024-03-01','2024-03-02','b',1)"));
    // Each condition matches exactly one of the two rows its table holds, which gives the counts 1
    // and 2 below for both classes.
    const struct {
        const char* className;
        const char* condition;
    } cases[] = {{"TfrmAfficheInfo", " AfficheNo='000002'"}, {"TfrmFZMemory", " ExcuteFlag=1"}};
    for (const auto& c : cases) {
        // Open is not called here; the data is expected to be there once the window has been shown
        // and events have settled. The check is an EXPECT because ASSERT cannot be used in a
        // lambda that returns a value.
        auto open = [&](const forms::FormRequest& request) {
            auto* list = dynamic_cast<forms::TfrmRootBaseInfo*>(forms::createForm(QString::fromLatin1(c.className), request));
            EXPECT_NE(list, nullptr) << c.className;
            ui::showMdi(list);
            settle();
            return list;
        };
        forms::TfrmRootBaseInfo* drilled = open({.drillCondition = QString::fromLatin1(c.condition)});
        ASSERT_EQ(drilled->dtsBaseData->recordCount(), 1) << c.className;
        drilled->dtsBaseData->requery();
        EXPECT_EQ(drilled->dtsBaseData->recordCount(), 1) << c.className << ": the condition holds while the window lives";
        // Opened with an empty request while the drilled window is still alive, so a condition
        // kept in shared state would show as a count of 1.
        forms::TfrmRootBaseInfo* fromMenu = open({});
        EXPECT_EQ(fromMenu->dtsBaseData->recordCount(), 2) << c.className << ": the next window opens unlimited";
        drilled->Close();
        fromMenu->Close();
        settle();
    }
}

// Memos belong to the operator named in the row, and no right widens that: the list is checked for
// the administrator and for op2, then the same rule is checked again at save time.
TEST_F(OfficeFixture, MemosArePrivate)
{
    account.exec(QStringLiteral("Insert Into FZMemory(FZMemoryNo,Operator,MemoryDate,ExcutDate,MemoryContent,ExcuteFlag) "
                                "Values('000001','张三','2024-03-01','2024-03-02','张三的',0)"));
    account.exec(QStringLiteral("Insert Into FZMemory(FZMemoryNo,Operator,MemoryDate,ExcutDate,MemoryContent,ExcuteFlag) "
                                "Values('000002','李四','2024-03-01','2024-03-02','李四的',0)"));
    // An administrator too sees only his own memos.
    auto* admin = new office::TfrmFZMemory;
    // Neither seeded memo names 系统管理员, so the list is empty although the table holds two rows.
    admin->Open();
    EXPECT_TRUE(admin->dtsBaseData->isEmpty());
    EXPECT_FALSE(admin->bQuery->isVisible());
    admin->Close();
    settle();

    account.login(QStringLiteral("op2"));
    auto* memos = new office::TfrmFZMemory;
    memos->Open();
    ASSERT_EQ(memos->dtsBaseData->recordCount(), 1);
    EXPECT_EQ(memos->dtsBaseData->fieldByName(QStringLiteral("MemoryContent")).asString(), QStringLiteral("张三的"));

    // A new memo starts with the pinned server time, split over a date and a time field. The first
    // save is refused for want of an execution time, and the editor stays open for the second.
    runEditor<office::TfrmFZMemoryEdit>(memos, memos->EditForm, [&](office::TfrmFZMemoryEdit& e) {
        EXPECT_EQ(e.edtMemoryDate->text(), QStringLiteral("2024-03-05"));
        EXPECT_EQ(e.edtMemoryTime->text(), QStringLiteral("10:00:00"));
        EXPECT_FALSE(e.suichkContinue->isVisible());
        e.memMemoryContent->setPlainText(QStringLiteral("给'王五'打电话"));
        script.answer(ui::Answer::Ok, QStringLiteral("请输入执行时间！"));
        e.suibtSave->click();
        // The two fields are stored as one value: 2024-03-08 and 14:30:00 become ExcutDate
        // 2024-03-08 14:30:00.
        e.edtExcutDate->setText(QStringLiteral("2024-03-08"));
        e.edtExcutTime->setText(QStringLiteral("14:30:00"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    }, [&] { memos->bAddClick(); });
    // The number of the new memo is not assumed; it is found as the one row that is neither of the
    // two seeded ones.
    EXPECT_EQ(account.column(QStringLiteral("Select Operator+'|'+Convert(varchar(19),MemoryDate,120)+'|'+"
                                            "Convert(varchar(19),ExcutDate,120)+'|'+Cast(MemoryContent As varchar(100)) "
                                            "From FZMemory Where FZMemoryNo Not In ('000001','000002')")),
              QStringList{"张三|2024-03-05 10:00:00|2024-03-08 14:30:00|给'王五'打电话"});
    // The seeded memo of 张三 and the new one make 2. The list has taken in the new row without
    // being reopened, and 李四's memo still stays out.
    EXPECT_EQ(memos->dtsBaseData->recordCount(), 2);

    // A memo handed to another operator behind the open editor is not saved.
    ASSERT_TRUE(memos->dtsBaseData->locate(QStringLiteral("FZMemoryNo"), db::Value(QStringLiteral("000001"))));
    runEditor<office::TfrmFZMemoryEdit>(memos, memos->EditForm, [&](office::TfrmFZMemoryEdit& e) {
        EXPECT_EQ(e.edtExcutDate->text(), QStringLiteral("2024-03-02"));
        account.exec(QStringLiteral("Update FZMemory Set Operator='李四' Where FZMemoryNo='000001'"));
        // Toggling the box gives the save something to write. The flag read from the table
        // afterwards must still be 0.
        e.chkExcuteFlag->click();
        script.answer(ui::Answer::Ok, QStringLiteral("只能修改本人的备忘录！"));
        e.suibtSave->click();
        e.dtsBaseInfo->cancelBatch();
        e.suibtCancel->click();
    }, [&] { memos->bEditClick(); });
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(ExcuteFlag As int) From FZMemory Where FZMemoryNo='000001'")),
              QStringList{"0"});
}

// Makes the save fail on the server for both editors and checks that the user reads one plain
// message, whatever the database reported. The table drives both cases through the base classes,
// so list and editor are handled alike.
TEST_F(OfficeFixture, AFailedSaveOfANoticeOrMemoIsToldWithoutItsCause)
{
    const struct {
        const char* table;
        // A function instead of a ready window, so that each list is created only when its turn
        // comes.
        std::function<forms::TfrmRootBaseInfo*()> open;
        std::function<void(forms::TfrmRootSet&)> fill;
    } cases[] = {
        {"FZAffiche", [] { return static_cast<forms::TfrmRootBaseInfo*>(new office::TfrmAfficheInfo); },
         [](forms::TfrmRootSet& editor) {
             // The cast holds because each fill is paired with the list whose EditForm it
             // receives; the entries of the table must not be mixed.
             auto& e = static_cast<office::TfrmAfficheEdit&>(editor);
             typeInto(e.edtAfficheSubject, QStringLiteral("停电"));
             e.memAfficheContent->setPlainText(QStringLiteral("周五停电"));
         }},
        {"FZMemory", [] { return static_cast<forms::TfrmRootBaseInfo*>(new office::TfrmFZMemory); },
         [](forms::TfrmRootSet& editor) {
             auto& e = static_cast<office::TfrmFZMemoryEdit&>(editor);
             e.memMemoryContent->setPlainText(QStringLiteral("对账"));
             // The date alone satisfies the check on the execution time. Were it refused, the last
             // message would be that check's and not the failed save.
             e.edtExcutDate->setText(QStringLiteral("2024-03-08"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        forms::TfrmRootBaseInfo* list = c.open();
        list->Open();
        runEditor<forms::TfrmRootSet>(list, list->EditForm, [&](forms::TfrmRootSet& e) {
            c.fill(e);
            // Dropped only after the editor is open and filled, so that opening and the field
            // checks succeed and the save itself meets the missing table. Each case drops its own
            // table and leaves the other's alone.
            account.exec(QStringLiteral("Drop Table ") + QLatin1String(c.table));
            // No text is given here; the message is read from the script's record below and
            // compared there.
            script.answer(ui::Answer::Ok);
            e.suibtSave->click();
            // Guards back(), which must not be called on an empty list. ASSERT leaves only this
            // lambda, not the whole test.
            ASSERT_FALSE(script.messageTexts().isEmpty());
            EXPECT_EQ(script.messageTexts().back(), QStringLiteral("保存失败"));
            EXPECT_TRUE(e.isVisible()) << "the editor stays for another try";
            e.dtsBaseInfo->cancelBatch();
            e.suibtCancel->click();
        }, [&] { list->bAddClick(); });
    }
}

// Covers the two checks before sending, the moving of operators between the lists, a send to two
// receivers and one that fails on its third.
TEST_F(OfficeFixture, AnOAMessageReachesEveryReceiverOrNone)
{
    auto send = new office::TfrmOASend;
    EXPECT_EQ(send->dtsOperators->recordCount(), 3);
    // The content is checked before the receivers: with both missing, only this message is
    // expected, and the one about receivers comes once a text is there.
    script.answer(ui::Answer::Ok, QStringLiteral("请输入发送内容!"));
    send->btnSend->click();
    send->edtMessage->setPlainText(QStringLiteral("开会'三楼'"));
    script.answer(ui::Answer::Ok, QStringLiteral("请选择信息接收人员!"));
    send->btnSend->click();
    // An operator stands in one list or the other, so the counts add up to 3: first 0 and 3, then
    // 1 and 2 after one is moved back.
    send->btnAddAll->click();
    EXPECT_TRUE(send->dtsOperators->isEmpty());
    EXPECT_EQ(send->dtsReceivers->recordCount(), 3);
    send->dtsReceivers->first();
    send->btnRemove->click();   // the administrator back to the operators
    EXPECT_EQ(send->dtsReceivers->recordCount(), 2);
    send->edtSubject->setText(QStringLiteral("通知"));
    script.answer(ui::Answer::Ok, QStringLiteral("OA发送成功!"));
    send->btnSend->click();
    // One row per receiver, with the subject and text repeated. Flag 0 means not yet read; showing
    // a message sets it to 1.
    EXPECT_EQ(account.column(QStringLiteral("Select SendOperaterID+'>'+ReceiveOperaterID+'|'+SendSubject+'|'+"
                                            "Cast(SendMsg As varchar(50))+'|'+Cast(Cast(Flag As int) As varchar) "
                                            "From FZOAInfo Order By ReceiveOperaterID")),
              (QStringList{"001>002|通知|开会'三楼'|0", "001>003|通知|开会'三楼'|0"}));
    EXPECT_EQ(send->dtsOperators->recordCount(), 3) << "the lists are as at opening";
    EXPECT_TRUE(send->dtsReceivers->isEmpty());
    EXPECT_TRUE(send->edtMessage->toPlainText().isEmpty());

    // A receiver the server refuses: nobody gets the message, the sender is told.
    account.exec(QStringLiteral("Delete From FZOAInfo"));
    send->btnAddAll->click();
    send->dtsReceivers->last();
    // Only the window's own list is changed, giving the last receiver a number no user has. The
    // other two stay valid, so the send fails on one row out of three.
    send->dtsReceivers->fieldByName(QStringLiteral("UserNo")).setAsString(QStringLiteral("999"));
    send->dtsReceivers->post();
    send->edtMessage->setPlainText(QStringLiteral("再通知"));
    script.answer(ui::Answer::Ok, QStringLiteral("OA发送失败！"));
    send->btnSend->click();
    // A count of 0 shows that the rows of the two valid receivers were taken back as well.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From FZOAInfo")).toInt(), 0);
    // After a failure the text stays for another try, while after a success the box is emptied.
    EXPECT_EQ(send->edtMessage->toPlainText(), QStringLiteral("再通知"));
    testing_support::saveScreenshot(send, QStringLiteral("frmOASend"));
    // This window is neither a sub-window nor a conversation, so TearDown would not close it.
    delete send;
}

// Plays both ends of a conversation: 002 writes on the second connection, and the administrator
// 001 receives and answers on the fixture's own.
TEST_F(OfficeFixture, TwoConnectionsExchangeAMessage)
{
    // The other program: 张三 on his own connection to the same account.
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    office::SendOAMessage(other, QStringLiteral("002"), {QStringLiteral("001")}, QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                          QStringLiteral("问"), QStringLiteral("在吗？'急'"));
    EXPECT_EQ(shell::ShowIncomingOAMessages(account.connection()), 1);
    shell::TfrmOARec* talk = shell::FindOAConversation(QStringLiteral("与张三对话"));
    ASSERT_NE(talk, nullptr);
    // A message takes two lines in the box, a header with sender and sending time and then the
    // text. The subject 问 is not shown.
    EXPECT_EQ(talk->ReceiveMsg->toPlainText(), QStringLiteral("张三 2024-03-05 09:00:00\n在吗？'急'"));
    // The first call marked the message as read, so the second finds nothing new.
    EXPECT_EQ(shell::ShowIncomingOAMessages(account.connection()), 0) << "a message is shown once";

    // A second message goes into the same window, found by its caption.
    office::SendOAMessage(other, QStringLiteral("002"), {QStringLiteral("001")}, QDateTime(QDate(2024, 3, 5), QTime(9, 1)),
                          QString(), QStringLiteral("第二条"));
    EXPECT_EQ(shell::ShowIncomingOAMessages(account.connection()), 1);
    EXPECT_EQ(shell::FindOAConversation(QStringLiteral("与张三对话")), talk);
    // Two messages of two lines each make four blocks; the empty subject adds none.
    EXPECT_EQ(talk->ReceiveMsg->document()->blockCount(), 4);

    // The reply goes to the sender only; the other side receives it.
    talk->edtReply->setPlainText(QStringLiteral("在'的'"));
    talk->btnSend->click();
    EXPECT_TRUE(talk->edtReply->toPlainText().isEmpty());
    auto incoming = office::ReadIncomingOAMessages(other, QStringLiteral("002"));
    // Stops the test before incoming[0] is read from an empty result. The size of 1 also shows
    // that the reply was written once.
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].senderName, QStringLiteral("系统管理员"));
    EXPECT_EQ(incoming[0].message, QStringLiteral("在'的'"));

    // The box keeps its first line and the last ten.
    for (int i = 0; i < 5; ++i) {
        talk->edtReply->setPlainText(QStringLiteral("回复%1").arg(i));
        talk->btnSend->click();
    }
    // Before the loop the box holds six lines, four received and two of the first reply. Five more
    // replies add ten, which makes 16. The first line and the last ten stay, 11 in all, so
    // everything between the first header and 回复0 is gone.
    const QStringList lines = talk->ReceiveMsg->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.first(), QStringLiteral("张三 2024-03-05 09:00:00"));
    EXPECT_EQ(lines.last(), QStringLiteral("回复4"));
    EXPECT_EQ(lines[1], QStringLiteral("系统管理员 2024-03-05 10:00:00")) << "the oldest lines after the first go";
    EXPECT_EQ(lines[2], QStringLiteral("回复0"));

    // The window rises in steps to its place.
    talk->move(talk->x(), 700);
    // The timer handler is called directly, so the test does not wait for real time. Ten calls
    // must be enough to bring the window from 700 to between 303 and 362, where the handler stops
    // its own timer.
    for (int i = 0; i < 10; ++i)
        talk->Timer1Timer();
    EXPECT_LE(talk->y(), 362);
    EXPECT_GT(talk->y(), 302);
    EXPECT_FALSE(talk->Timer1->isActive());
    testing_support::saveScreenshot(talk, QStringLiteral("frmOARec"));
}

TEST_F(OfficeFixture, AMessageGoesToEveryConversationWithItsSenderAndIsMarkedReadByTheLocalClock)
{
    // Two windows hold the conversation with 张三; one is hidden.
    QList<shell::TfrmOARec*> talks;
    for (const bool shown : {true, false}) {
        auto* talk = new shell::TfrmOARec;
        // Lets the close in TearDown free these windows, which have no parent or other owner here.
        talk->setAttribute(Qt::WA_DeleteOnClose);
        talk->setConnection(account.connection());
        // Incoming messages find their window by this title, so it is built with the same function
        // and not written out.
        talk->setTitle(shell::OAConversationTitle(QStringLiteral("张三")));
        talk->setVisible(shown);
        talks << talk;
    }
    office::SendOAMessage(account.connection(), QStringLiteral("002"), {QStringLiteral("001")},
                          QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QStringLiteral("问"), QStringLiteral("在吗"));
    // A second is allowed on either side because the stored time may be less precise than Qt's
    // clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The result counts messages, not windows: one message shown in two windows still gives 1.
    EXPECT_EQ(shell::ShowIncomingOAMessages(account.connection()), 1);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    for (shell::TfrmOARec* talk : talks) {
        // The window created hidden must have been brought up by the message.
        EXPECT_TRUE(talk->isVisible());
        EXPECT_EQ(talk->ReceiveMsg->toPlainText(), QStringLiteral("张三 2024-03-05 09:00:00\n在吗"));
    }
    EXPECT_EQ(shell::OAConversations(QStringLiteral("与张三对话")).size(), 2) << "no new window";
    // Read by this program's clock, not the server's (pinned to 2024-03-05 10:00).
    EXPECT_EQ(account.scalar(QStringLiteral("Select Cast(Flag As int) From FZOAInfo")).toInt(), 1);
    const QDateTime received = account.scalar(QStringLiteral("Select ReceiveTime From FZOAInfo")).toDateTime();
    EXPECT_TRUE(received >= before && received <= after) << received.toString(Qt::ISODate).toStdString();
}

TEST_F(OfficeFixture, AConversationWithTickedOperatorsIsOpenedOnce)
{
    auto send = std::make_unique<office::TfrmOASend>();
    // Nobody is ticked yet, so the talk button only asks for a choice.
    script.answer(ui::Answer::Ok, QStringLiteral("请选择发送人"));
    send->btnTalk->click();
    // Ticks everyone but 001, the operator logged in. Each row is posted before the cursor moves
    // on, so the tick is stored in the list.
    for (send->dtsOperators->first(); !send->dtsOperators->eof(); send->dtsOperators->next())
        if (send->dtsOperators->fieldByName(QStringLiteral("UserNo")).asString() != QLatin1String("001")) {
            send->dtsOperators->fieldByName(QStringLiteral("btSelect")).setAsBoolean(true);
            send->dtsOperators->post();
        }
    send->btnTalk->click();
    // The title joins the ticked names with a comma in list order, and this title is what
    // identifies the conversation.
    shell::TfrmOARec* talk = shell::FindOAConversation(QStringLiteral("与张三,李四对话"));
    ASSERT_NE(talk, nullptr);
    // The same ticks give the same title, so the second click must come back to the open window
    // instead of making another.
    send->btnTalk->click();
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += qobject_cast<shell::TfrmOARec*>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(talk->dtsRecipients->recordCount(), 2);
    talk->edtReply->setPlainText(QStringLiteral("大家好"));
    talk->btnSend->click();
    // A single reply in a conversation of two writes a row for each recipient.
    EXPECT_EQ(account.column(QStringLiteral("Select ReceiveOperaterID From FZOAInfo Order By ReceiveOperaterID")),
              (QStringList{"002", "003"}));
}
