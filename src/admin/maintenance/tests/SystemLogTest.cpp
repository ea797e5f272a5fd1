// The user-log viewer on a real account: the whole log on show, the date
// range with both days included, computer, text and user matched literally
// (quotes and LIKE wildcards typed are plain characters), and clearing that
// deletes exactly the rows shown while another program goes on writing lines.

#include "admin/maintenance/SystemLog.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

using maintenance::TfrmSystemLog;
using testing_support::FormFixture;

namespace {

// Gives each test a log of exactly five known lines, written straight to XTUserLog, and drives the
// viewer through its own edits and buttons.
struct SystemLogFixture : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        account.exec(QStringLiteral("Delete From XTUserLog"));
        // The rows are picked in near pairs: PC_1 and PCX1 differ only where LIKE has its
        // underscore wildcard, and 23:59 on 2 March and 00:00 on 3 March lie one minute apart
        // across a day boundary.
        const char* rows[][4] = {
            {"张三", "2024-03-01 08:00", "PC_1", "进入 采购订单 模块"},
            {"张三", "2024-03-02 09:00", "PCX1", "100% 完成"},
            {"李四", "2024-03-02 23:59", "OFFICE-2", "O'Brien 登录"},
            {"李四", "2024-03-03 00:00", "pc_1", "退出 采购订单 模块"},
            {"王五", "2024-03-04 12:00", "OFFICE-2", "进入 系统日志 模块"},
        };
        for (const auto& row : rows)
            addLine(account.connection(), row[0], row[1], row[2], row[3]);
    }
    // Takes the connection as an argument so that a test can also write through a second one, as
    // the clearing test does.
    static void addLine(db::Connection& connection, const char* user, const char* when, const char* computer,
                        const char* content)
    {
        db::Parameters params;
        params.set(QStringLiteral("UserNo"), QString::fromUtf8(user));
        params.set(QStringLiteral("ActionDate"), QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm")));
        params.set(QStringLiteral("Computer"), QString::fromUtf8(computer));
        params.set(QStringLiteral("ActionContent"), QString::fromUtf8(content));
        connection.execute(QStringLiteral("Insert Into XTUserLog(UserNo,ActionDate,Computer,ActionContent) "
                                          "Values(:UserNo,:ActionDate,:Computer,:ActionContent)"),
                           &params);
    }

    TfrmSystemLog* open()
    {
        auto* viewer = new TfrmSystemLog;
        viewer->Open();
        QApplication::processEvents();
        return viewer;
    }

    // Walks the viewer's own dataset, which leaves its cursor at the end. The texts come back
    // sorted, so comparisons don't depend on row order and the expected list must be sorted too.
    static QStringList shown(TfrmSystemLog* viewer, const char* column = "ActionContent")
    {
        QStringList texts;
        db::DataSet& rows = *viewer->dtsSystemLog;
        for (rows.first(); !rows.eof(); rows.next())
            texts << rows.fieldByName(QString::fromLatin1(column)).asString();
        texts.sort();
        return texts;
    }

    // Sets all five inputs on every call, so a filter left out is emptied rather than kept from
    // the query before. A null QDate stands for a missing date.
    static void query(TfrmSystemLog* viewer, QDate begin, QDate end, const QString& computer = {},
                      const QString& content = {}, const QString& user = {})
    {
        viewer->dtpBegin->setDateOrNull(begin);
        viewer->dtpEnd->setDateOrNull(end);
        viewer->edtComputer->setText(computer);
        viewer->edtContent->setText(content);
        viewer->edtUser->setText(user);
        viewer->suiButton1->click();
    }
};

} // namespace

TEST_F(SystemLogFixture, OpeningListsTheWholeLogWithTheViewersOwnEntryLine)
{
    TfrmSystemLog* viewer = open();
    // Five seeded lines plus the one the viewer writes about being opened.
    EXPECT_EQ(viewer->dtsSystemLog->recordCount(), 6);
    // The leading space tells this line from the seeded one, which has its space after 进入 instead.
    EXPECT_TRUE(shown(viewer).contains(QStringLiteral(" 进入系统日志 模块")));
    testing_support::saveScreenshot(viewer, QStringLiteral("frmSystemLog"));
}

TEST_F(SystemLogFixture, FiltersMatchWhatWasTypedLiterallyWithinTheDays)
{
    TfrmSystemLog* viewer = open();
    struct Case {
        const char* what;
        QDate begin, end;
        QString computer, content, user;
        QStringList expected;
    };
    const QDate d1(2024, 3, 1), d2(2024, 3, 2), d3(2024, 3, 3), d4(2024, 3, 4);
    // As a wildcard, C_1 would also find PCX1 and add "100% 完成". The expected pair holds both PC_1
    // and pc_1, so case is ignored. In the combined case 李 keeps two lines and 模块 drops O'Brien's.
    // No seeded text has a bracket, so that list is empty.
    const std::vector<Case> cases = {
        {"both days included", d2, d3, {}, {}, {},
         {"100% 完成", "O'Brien 登录", "退出 采购订单 模块"}},
        {"begin after end", d3, d2, {}, {}, {}, {}},
        {"underscore is no wildcard", d1, d4, "C_1", {}, {},
         {"进入 采购订单 模块", "退出 采购订单 模块"}},
        {"computer anywhere in the name", d1, d4, "FICE", {}, {},
         {"O'Brien 登录", "进入 系统日志 模块"}},
        {"percent is no wildcard", d1, d4, {}, "0% ", {}, {"100% 完成"}},
        {"a quote is a character", d1, d4, {}, "O'B", {}, {"O'Brien 登录"}},
        {"user and text together", d1, d4, {}, "模块", "李",
         {"退出 采购订单 模块"}},
        {"a bracket matches itself", d1, d4, {}, "[", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        query(viewer, c.begin, c.end, c.computer, c.content, c.user);
        // The case is const, so a copy is sorted the way shown() sorts.
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(shown(viewer), expected);
    }
}

TEST_F(SystemLogFixture, AMissingDateIsToldAndTheListStays)
{
    TfrmSystemLog* viewer = open();
    // The answer is queued before the click, because the message comes up while the click is still
    // being handled.
    script.answer(ui::Answer::Ok, QStringLiteral("请选择开始日期和结束日期"));
    query(viewer, QDate(), QDate(2024, 3, 4), QStringLiteral("PC"));
    // Still the full six: neither the end date nor the PC filter was applied.
    EXPECT_EQ(viewer->dtsSystemLog->recordCount(), 6);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(SystemLogFixture, ClearingDeletesExactlyTheShownRowsWhileAnotherProgramWritesLines)
{
    TfrmSystemLog* viewer = open();
    query(viewer, QDate(2024, 3, 1), QDate(2024, 3, 3), {}, {}, QStringLiteral("张三"));
    ASSERT_EQ(viewer->dtsSystemLog->recordCount(), 2);

    // Another program logs a line of the same user and day after the query.
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    // This line fits the filter on screen but was never listed, so a delete that ran the filter
    // again would wrongly take it.
    addLine(other, "张三", "2024-03-02 10:00", "PC_9", "另一程序的日志");

    viewer->suiButton2->click();
    EXPECT_TRUE(viewer->dtsSystemLog->isEmpty());
    const QStringList left = account.column(QStringLiteral("Select ActionContent From XTUserLog Order By LogID"));
    // Five seeded lines, the viewer's entry line and the late one make seven; the two shown for 张三
    // are gone, which leaves five.
    EXPECT_EQ(left, (QStringList{"O'Brien 登录", "退出 采购订单 模块", "进入 系统日志 模块", " 进入系统日志 模块",
                                 "另一程序的日志"}));

    // Clearing the empty list does nothing.
    viewer->suiButton2->click();
    EXPECT_EQ(account.column(QStringLiteral("Select LogID From XTUserLog")).size(), 5);
}
