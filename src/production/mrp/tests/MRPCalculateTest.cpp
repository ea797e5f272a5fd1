// The MRP run dialog on a new account: the previewed number taken by the run,
// the messages of a run and of a failed one, which gives its number back.
#include "production/bom/tests/BomFixture.h"
#include "production/mrp/MRPCalculate.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mrp::TfrmMRPCalculate;

// Each call builds a new form through the registry by its class name and shows it. The caller owns
// it, so the form closes when the returned pointer goes out of scope.
std::unique_ptr<TfrmMRPCalculate> openRun()
{
    std::unique_ptr<TfrmMRPCalculate> form(dynamic_cast<TfrmMRPCalculate*>(forms::createForm(QStringLiteral("TfrmMRPCalculate"))));
    form->show();
    return form;
}

TEST(MRPCalculate, RunsOncePerOpeningUnderThePreviewedNumber)
{
    testing_support::AccountFixture account;
    account.login();
    bomfixture::addGoods(account);
    bomfixture::storeBicycle(account, true);
    auto form = openRun();
    // The number is kept before anything is clicked, because the run, its stored header and the
    // next opening are all compared with it below.
    const QString previewed = form->edtOrderNo->text();
    ASSERT_FALSE(previewed.isEmpty());
    EXPECT_EQ(form->dtpBegin->date(), account.options().clock.date()) << "the dates open on the server's day";
    EXPECT_EQ(form->dtpEnd->date(), account.options().clock.date());
    // A year typed over, and Enter in the box presses no button.
    form->dtpEnd->setFocus();
    // The year section must be current before the digits are sent, or they would land in another
    // part of the date.
    form->dtpEnd->setCurrentSection(QDateTimeEdit::YearSection);
    for (const QChar ch : QStringLiteral("2025")) {
        // Qt numbers its digit keys in sequence, so the digit 2 becomes Key_0 + 2, which is Key_2.
        // The text is passed along because the editor reads the typed character from it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(form->dtpEnd, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form->dtpEnd, &enter);
    // Typing replaces the year alone; month and day stay those of the server's clock.
    EXPECT_EQ(form->dtpEnd->date(), QDate(2025, account.options().clock.date().month(), account.options().clock.date().day()));
    EXPECT_TRUE(form->pnlInput->isVisible());
    testing_support::saveScreenshot(form.get(), QStringLiteral("frmMRPCalculate-input"));

    {
        testing_support::ScriptedDialogs dialogs;
        // The answer is queued before the click, since the message box is modal and click()
        // returns after it has closed.
        dialogs.answer(ui::Answer::Ok, QStringLiteral("请选择开始日期和结束日期！"));
        form->dtpBegin->setNull();
        form->suiBtBegin->click();
        // A missing date stops the run before it starts, so the input panel is still there for a
        // second try.
        EXPECT_TRUE(form->pnlInput->isVisible());
    }
    // A begin after the end is passed on as it stands.
    form->dtpBegin->setDateOrNull(QDate(2024, 4, 30));
    // Begin 04-30 and end 04-01 are in reverse order, yet the run completes, and the header read
    // back below holds 2024-04-30 as its begin.
    form->dtpEnd->setDateOrNull(QDate(2024, 4, 1));
    form->suiBtBegin->click();
    EXPECT_FALSE(form->pnlInput->isVisible());
    EXPECT_TRUE(form->suiBtExit->isVisible());
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("运算完成，并将结果写入了MRP日志！"));
    EXPECT_EQ(form->edtOrderNo->text(), previewed);
    // Style 120 writes the date as yyyy-mm-dd first, and varchar(10) cuts off the time after it.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Convert(varchar(10),BeginDate,120) From SCMrp Where OrderNo='%1'").arg(previewed))
                  .toString(),
              QStringLiteral("2024-04-30"));
    // The moment of the run differs each time, so the test checks the length alone: a full date
    // and time such as 2024-04-01 08:00:00 has 19 characters.
    EXPECT_EQ(form->lblBeginTime->text().size(), 19);
    EXPECT_TRUE(form->lblElapsed->text().endsWith(QStringLiteral("秒")));
    testing_support::saveScreenshot(form.get(), QStringLiteral("frmMRPCalculate"));

    // The next opening previews the next number.
    auto again = openRun();
    // The first form is still open here; the number moves on because its run has stored a header
    // under the previewed one.
    EXPECT_NE(again->edtOrderNo->text(), previewed);
}

// In its dialog, Return typed in a date box presses none of its buttons
// (参数设置 stands first and was the dialog's default).
TEST(MRPCalculate, ReturnInADateBoxPressesNoButton)
{
    testing_support::AccountFixture account;
    account.login();
    testing_support::ScriptedDialogs dialogs;   // a pressed 参数设置 would open its dialog unscripted
    // The form needs a real QDialog around it: a key event that a child ignores travels up to its
    // parents, and there a dialog turns Return into a click on its default button.
    QDialog host;
    auto* form = dynamic_cast<TfrmMRPCalculate*>(forms::createForm(QStringLiteral("TfrmMRPCalculate")));
    // The form comes as a bare pointer. Adding it to the layout makes the host its parent, and the
    // host deletes it.
    ASSERT_NE(form, nullptr);
    (new QVBoxLayout(&host))->addWidget(form);
    host.show();
    QApplication::processEvents();
    int pressed = 0;
    // The three buttons share one counter, so a click on whichever of them is enough to fail the
    // test.
    for (QPushButton* button : {form->suiBtPara, form->suiBtBegin, form->suiBtCancel})
        QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    for (QWidget* box : {static_cast<QWidget*>(form->dtpBegin), static_cast<QWidget*>(form->dtpEnd)}) {
        box->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }
    // sendEvent delivers the key before it returns, so the counter is final here without another
    // round of the event loop.
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(form->pnlInput->isVisible());
}

// The run is made to fail by a header stored under its number after the form has previewed it. The
// test then looks at the message, the form's state, the tables and the next preview.
TEST(MRPCalculate, AFailedRunLeavesNoRowsAndGivesItsNumberBack)
{
    testing_support::AccountFixture account;
    account.login();
    auto form = openRun();
    const QString previewed = form->edtOrderNo->text();
    // Another desk left a run under the number this one will take.
    account.exec(QStringLiteral("Insert Into SCMrp(OrderNo) Values('%1')").arg(previewed));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("MRP运算出错！原因："));
    form->dtpBegin->setDateOrNull(QDate(2024, 4, 1));
    form->dtpEnd->setDateOrNull(QDate(2024, 4, 30));
    form->suiBtBegin->click();
    // An assertion, because the next two lines index the first dialog.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.shown()[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(form->lblMessage->text(), QStringLiteral("MRP运算出错，已终止！"));
    EXPECT_TRUE(form->suiBtExit->isEnabled());
    // The one header left is the row inserted above by hand, and the log is empty: the failed run
    // kept nothing of its own.
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrp").toInt(), 1);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpAccount").toInt(), 0);
    // A new opening previews the same number again, so the failure did not use it up.
    EXPECT_EQ(openRun()->edtOrderNo->text(), previewed);
}

TEST(MRPCalculate, ElapsedTimeShowsHoursOfTheDay)
{
    const QDateTime start(QDate(2024, 4, 1), QTime(8, 0, 0));
    // 3725 seconds are 3600 + 2 × 60 + 5, hence 1 hour, 2 minutes and 5 seconds.
    EXPECT_EQ(mrp::elapsedText(start, start.addSecs(3725)), QStringLiteral("1时 2分 5秒"));
    // One day and 61 seconds show as 0 hours, 1 minute and 1 second: whole days drop out of the
    // text and the hours start again at 0.
    EXPECT_EQ(mrp::elapsedText(start, start.addSecs(86400 + 61)), QStringLiteral("0时 1分 1秒"));
}

} // namespace
