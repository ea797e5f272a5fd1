// A document window whose session the server ended: it never keeps lines
// without their header, and shows its document again once the program has
// reconnected, before anything is saved or audited from it.

#include "DocumentTestFixture.h"

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QTimer>

using namespace documents_test;

namespace {

struct DocumentSession : DocumentFixture {
    QStringList failures;   // what reached the program's exception handler

    void TearDown() override
    {
        ui::Application::setExceptionHandler(nullptr);
        DocumentFixture::TearDown();
    }

    // The program's handler: the failure is noted, and a lost session is
    // opened again on the account when `reconnects`.
    void handleFailures(bool reconnects)
    {
        ui::Application::setExceptionHandler([this, reconnects](std::exception_ptr error) {
            failures << ui::Application::exceptionText(error);
            if (reconnects && !common::ConnectionAlive(account.connection()))
                reconnect();
        });
    }

    void reconnect()
    {
        db::Connection& shared = account.connection();
        shared.close();
        shared.open();
        common::UseDatabase(shared, account.options().dbName);
    }

    // The server ends the window's session, as Kill from another program does.
    void endSession()
    {
        db::Connection other;
        other.setConnectionString(account.connection().connectionString());
        other.open();
        other.execute(QStringLiteral("Kill ") + QString::number(account.connection().sessionId()));
    }

    // Triggers the action as the operator's click does: what it throws
    // reaches the program's handler, and what was queued runs after it.
    static void click(QAction* action)
    {
        QTimer::singleShot(0, action, &QAction::trigger);
        settle();
    }

    // "D1" with two stored lines, opened and being edited, its first line
    // changed to 3 but not saved, when its session is ended and 取消 fails.
    TfrmTstOrder* lostWhileEditing()
    {
        store(QStringLiteral("D1"));
        TfrmTstOrder* form = open(QStringLiteral("D1"));
        form->bEdit->trigger();
        form->typeLine(0, QStringLiteral("G1"), u("商品1"), 3, 5);
        endSession();
        click(form->bCancel);
        return form;
    }

    static QStringList shownLines(TfrmTstOrder& form)
    {
        QStringList lines;
        if (!form.dtsDetail->isOpen())
            return lines;
        for (int row = 0; row < form.dtsDetail->rowCount(); ++row) {
            form.dtsDetail->setRecNo(row + 1);
            const QString goods = form.dtsDetail->fieldByName(QStringLiteral("GoodsNo")).asString();
            if (!goods.isEmpty())
                lines << goods + QLatin1Char(':') + QString::number(form.dtsDetail->fieldByName(QStringLiteral("Quantity")).asFloat());
        }
        return lines;
    }

    QStringList storedLines()
    {
        return account.column(QStringLiteral("Select OrderNo+':'+GoodsNo+':'+Convert(varchar(20),Convert(int,Quantity)) "
                                             "From TstOrderDetail Order By OrderNo,SerialNo"));
    }
};

} // namespace

TEST_F(DocumentSession, AfterTheReconnectTheWindowShowsItsStoredDocumentAgain)
{
    handleFailures(true);
    TfrmTstOrder* form = lostWhileEditing();
    ASSERT_EQ(failures.size(), 1) << "the lost session reached the program's handler";
    EXPECT_TRUE(account.connection().isOpen());

    EXPECT_TRUE(form->document->hasMasterRow());
    EXPECT_EQ(form->document->masterOrderNo(), QStringLiteral("D1"));
    EXPECT_EQ(shownLines(*form), (QStringList{"G1:2", "G2:2"})) << "the stored lines, not the unsaved change";
    EXPECT_EQ(form->EditMode, framework::BrowseMode);
    EXPECT_EQ(storedLines(), (QStringList{"D1:G1:2", "D1:G2:2"}));

    testing_support::ScriptedDialogs dialogs;   // the audit goes through without a word
    form->bCheck->trigger();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(count("Select Count(*) From TstOrder Where OrderNo='D1' And CheckFlag=1"), 1);
    EXPECT_EQ(ledger(), (QStringList{"G1:2", "G2:2"}));
}

TEST_F(DocumentSession, UntilTheDocumentIsReadAgainNoLineIsShownAndNoActionRuns)
{
    handleFailures(false);   // the program is not reconnected yet
    TfrmTstOrder* form = lostWhileEditing();
    EXPECT_EQ(failures.size(), 2) << "the failed action, and the window's own try to read its document again";
    EXPECT_FALSE(form->document->hasMasterRow());
    EXPECT_EQ(shownLines(*form), QStringList()) << "no line is shown under an empty header";

    EXPECT_FALSE(form->bSave->isEnabled());

    // Reconnected: the next action reads the document first and stops there.
    reconnect();
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Ok, u("与服务器的连接曾中断，单据已重新读取，请核对后再操作！"));
        form->bCheck->trigger();
    }
    EXPECT_EQ(form->document->masterOrderNo(), QStringLiteral("D1"));
    EXPECT_EQ(shownLines(*form), (QStringList{"G1:2", "G2:2"}));
    EXPECT_EQ(form->EditMode, framework::BrowseMode);
    EXPECT_EQ(count("Select Count(*) From TstOrder Where CheckFlag=1"), 0);
    EXPECT_EQ(ledger(), QStringList());

    form->bCheck->trigger();
    EXPECT_EQ(count("Select Count(*) From TstOrder Where OrderNo='D1' And CheckFlag=1"), 1);
    EXPECT_EQ(storedLines(), (QStringList{"D1:G1:2", "D1:G2:2"}));
    EXPECT_EQ(ledger(), (QStringList{"G1:2", "G2:2"}));
}
