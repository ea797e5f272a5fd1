/*
 * Exercises the dialog layer through a script of prepared answers, so that no test waits for a
 * click. Steps are queued on a script object first; the message, file and modal calls then take
 * them in order and hand the results to the caller. A box with no step, a step with no box, and a
 * box shown with no script alive each count as a non-fatal test failure, which the later tests
 * catch and compare by text.
 */
#include "common/Messages.h"
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

using testing_support::ScriptedDialogs;

TEST(DialogSeam, MessageFunctionsShowTheirCaptionsWithTheInformationIcon)
{
    struct Case { void (*show)(const QString&); const char* caption; };
    const Case cases[] = {
        {common::ShowError, "错误！"},
        {common::ShowInfo, "提示！"},
        {common::ShowWarning, "警告！"},
    };
    for (const Case& c : cases) {
        // A fresh script for each case keeps the history at one entry, so index 0 below is this
        // case's box.
        ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Ok);
        c.show(QStringLiteral("文本"));
        ASSERT_EQ(dialogs.shown().size(), 1u);
        const testing_support::ShownDialog& shown = dialogs.shown()[0];
        EXPECT_EQ(shown.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(shown.text, QStringLiteral("文本"));
        // Errors and warnings are expected with the Information icon too; only the caption tells
        // the three apart.
        EXPECT_EQ(shown.icon, ui::MessageIcon::Information) << c.caption;
        EXPECT_EQ(shown.buttons, ui::MessageButtons::Ok) << c.caption;
    }
}

TEST(DialogSeam, ScriptedAnswersReachTheCallerInOrder)
{
    ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Yes, QStringLiteral("删除"))
        .answer(ui::Answer::No)
        .file(QStringLiteral("/tmp/out.xls"))
        .modal([](QDialog& d) {
            // The step finds the field by object name, so the dialog under test must hold a
            // QLineEdit named edtName before it is run.
            d.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("张三"));
            return int(QDialog::Accepted);
        });

    EXPECT_EQ(ui::ask(QStringLiteral("询问"), QStringLiteral("确实要删除吗？")), ui::Answer::Yes);
    EXPECT_EQ(ui::ask(QStringLiteral("询问"), QStringLiteral("继续吗？")), ui::Answer::No);
    EXPECT_EQ(ui::chooseSaveFile(QStringLiteral("导出"), QStringLiteral("Excel (*.xls)")), QStringLiteral("/tmp/out.xls"));

    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtName"));
    EXPECT_EQ(ui::runModal(dialog), int(QDialog::Accepted));
    EXPECT_EQ(edit->text(), QStringLiteral("张三"));
    // Only the two questions are listed; the file choice and the modal run leave no message text.
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"确实要删除吗？", "继续吗？"}));
}

TEST(DialogSeam, AnUnscriptedDialogFailsTheTestWithItsText)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            common::ShowWarning(QStringLiteral("库存不足"));
        },
        "库存不足");
}

// Outside any script a dialog fails the test with its caption and text, and
// the caller gets the box's default answer instead of a wait for a click.
TEST(DialogSeam, ADialogOutsideAnyScriptFailsTheTestAndCarriesOn)
{
    // Starts as Yes so that the No expected at the end can only have come from the call.
    static ui::Answer answer = ui::Answer::Yes;
    EXPECT_NONFATAL_FAILURE(common::ShowError(QStringLiteral("连接失败")), "错误！ | 连接失败");
    EXPECT_NONFATAL_FAILURE(answer = ui::ask(QStringLiteral("询问"), QStringLiteral("确实要退出吗？")),
                            "询问 | 确实要退出吗？");
    EXPECT_EQ(answer, ui::Answer::No);
}

TEST(DialogSeam, AScriptedStepNeverShownFailsTheTest)
{
    // The script lives inside the braces so that it is destroyed, with its step unused, while
    // failures are still being captured.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        },
        "保存成功");
}
