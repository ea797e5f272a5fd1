// The overview of every document and the OA message query on a real
// account: the overview opens on the month, filters by a type typed or
// chosen, opens a row's document by its type name (none for a type no
// window opens), and the navigation opens it on the unaudited documents of
// one type of any date; the OA query opens on the messages of the month.
#include "reports/documentlist/DocumentListModule.h"

#include "forms/RootForm.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "shell/office/GuidForm.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;

// Gives each test the same four documents, chosen so that every filter has something to drop: JH-1
// lies outside the server's month, JH-2 is the one audited row, JH-3 carries a time of day, and
// DB-1 sits in a different table. Changing a row here shifts the expected lists in the tests
// below.
struct DocumentListTest : testing_support::FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        // Has to come before a test opens a report by its class name, since the lookup needs the
        // registered rows.
        documentlist::registerModule();
        // Server clock: 2024-03-05.
        account.exec({
            "Insert Into JHOrder(OrderNo,OrderDate,CheckFlag) Values('JH-1','2024-01-10',0)",
            "Insert Into JHOrder(OrderNo,OrderDate,CheckFlag) Values('JH-2','2024-03-02',1)",
            "Insert Into JHOrder(OrderNo,OrderDate,CheckFlag) Values('JH-3','2024-03-03 14:25:00',0)",
            "Insert Into CKMove(OrderNo,OrderDate,CheckFlag) Values('DB-1','2024-03-04',0)",
        });
    }

    // Reads the formatted text and not the stored value, in the order of the rows, so a comparison
    // with a list checks sorting and date format as well as content.
    static QStringList column(TfrmRootReport* report, const char* field)
    {
        QStringList values;
        db::DataSet& rows = *report->dtsReport;
        const int f = rows.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < rows.recordCount(); ++r)
            values << rows.displayText(r, f);
        return values;
    }

    // Finds the windows a report or form has opened by walking the MDI area and comparing owners.
    // A subwindow without an inner widget is skipped.
    std::vector<QWidget*> ownedBy(QWidget* owner)
    {
        std::vector<QWidget*> owned;
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == owner)
                owned.push_back(sub->widget());
        return owned;
    }
};

} // namespace

TEST_F(DocumentListTest, TheOverviewOpensOnTheMonthFiltersByTypeAndOpensEachDocumentByItsType)
{
    TfrmRootReport* overview = openReport(QStringLiteral("TfrmQryAllOrderMsg"));
    ASSERT_NE(overview, nullptr);
    // JH-1 is missing because it is dated January; the audited JH-2 stays, so the opening filter
    // looks at the date and not at CheckFlag.
    EXPECT_EQ(column(overview, "OrderNo"), (QStringList{"JH-2", "JH-3", "DB-1"}));
    EXPECT_EQ(column(overview, "OrderDate"), (QStringList{"2024-03-02", "2024-03-03", "2024-03-04"}))
        << "a document stamped with a time shows its day";
    EXPECT_EQ(overview->lblExplain->text(), u("【 时间段:本月 】"));
    EXPECT_TRUE(overview->tbC->isVisible()) << "单据";
    auto* types = overview->findChild<QComboBox*>(QStringLiteral("suicmbOrderType"));
    ASSERT_NE(types, nullptr);
    // The count and the two positions pin the list of types, so adding or reordering types means
    // updating these numbers.
    EXPECT_EQ(types->count(), 49);
    EXPECT_EQ(types->itemText(0), u("进货订单"));
    EXPECT_EQ(types->itemText(25), u("生产单"));

    types->setCurrentText(u("调拨"));   // typed: contains
    overview->suiBtQuery->click();
    EXPECT_EQ(column(overview, "OrderNo"), QStringList{"DB-1"});
    // The month's bounds follow from the server clock, 2024-03-05, and the trailing space is part
    // of the expected text.
    EXPECT_EQ(overview->ConditionText, u("【时间段：2024-03-01至2024-03-31】 并且【单据类型 包含 调拨】 "));

    struct Case {
        const char* orderNo;
        const char* form;   // the window opened; empty: none
    };
    for (const Case& c : {Case{"DB-1", "frmCKMove"}, Case{"JH-3", "frmBuyOrder"}}) {
        SCOPED_TRACE(c.orderNo);
        // The previous search left a type in the box. Without clearing it and querying again, JH-3
        // would not be among the rows for locate to find.
        types->setCurrentText(QString());
        overview->suiBtQuery->click();
        ASSERT_TRUE(overview->dtsReport->locate(QStringLiteral("OrderNo"), db::Value(QString::fromLatin1(c.orderNo))));
        // Drilling down works on the current row, which is why locate must succeed first.
        overview->DrillDown(overview->DrillMode);
        testing_support::settle();
        const std::vector<QWidget*> opened = ownedBy(overview);
        ASSERT_EQ(opened.size(), 1u) << "one window of its kind";
        EXPECT_EQ(opened.front()->objectName(), QString::fromLatin1(c.form));
        auto* document = qobject_cast<forms::TfrmRoot*>(opened.front());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->request().orderNo, QString::fromLatin1(c.orderNo));
        // Closes the document so that the next pass again counts one window, and so that the check
        // for no window after the loop starts from none.
        delete ui::subWindowOf(opened.front());
        testing_support::settle();
    }
    // A type no window opens.
    overview->PendingOrderNo = QStringLiteral("SC-1");
    // Called directly because the fixture holds no document of this type; the order number is set
    // beforehand, as no row supplies it.
    EXPECT_EQ(overview->OpenDocumentByType(u("生产单")), nullptr);
    testing_support::settle();
    EXPECT_TRUE(ownedBy(overview).empty());

    overview->resize(1000, 520);
    testing_support::settle();
    testing_support::saveScreenshot(overview, QStringLiteral("documentlist_overview"));
}

TEST_F(DocumentListTest, TheNavigationListsTheUnauditedDocumentsOfATypeOfAnyDate)
{
    auto* guide = new office::TfrmGuidForm;
    guide->Open();
    testing_support::settle();
    QListWidgetItem* orders = nullptr;
    // Matches by prefix, so an entry may carry more text after the type name.
    for (int i = 0; i < guide->suiListWSPLeft->count(); ++i)
        if (guide->suiListWSPLeft->item(i)->text().startsWith(u("进货订单")))
            orders = guide->suiListWSPLeft->item(i);
    ASSERT_NE(orders, nullptr);
    // The second click checks that the navigation replaces the overview already open; the window
    // count at the end relies on it.
    for (int click = 0; click < 2; ++click) {
        guide->WorkSpaceLeftClick(orders);
        testing_support::settle();
    }
    auto* overview = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(overview, nullptr);
    // JH-2 drops out as audited and DB-1 as another type, while JH-1 from January shows that no
    // date limit applies.
    EXPECT_EQ(column(overview, "OrderNo"), (QStringList{"JH-1", "JH-3"})) << "unaudited, of any date";
    EXPECT_EQ(overview->findChild<QComboBox*>(QStringLiteral("suicmbOrderType"))->currentText(), u("进货订单"));
    EXPECT_EQ(ui::ownerOf(overview), guide);
    int open = 0;
    for (QMdiSubWindow* sub : area.subWindowList())
        open += sub->widget() && sub->widget()->objectName() == QLatin1String("frmQryAllOrderMsg") ? 1 : 0;
    EXPECT_EQ(open, 1) << "the first overview is closed";
}

TEST_F(DocumentListTest, TheOAQueryOpensOnTheMessagesOfTheMonthBySenderAndReceiver)
{
    // The messages store user numbers, so the row for 002 supplies the name the sender filter is
    // compared with. The February message must fall outside the opening month.
    account.exec({
        "Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('002','op2','张三','',0,0)",
        "Insert Into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendSubject) Values('002','002','2024-03-01 09:00','早会')",
        "Insert Into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendSubject) Values('002','002','2024-02-20 09:00','旧事')",
    });
    TfrmRootReport* query = openReport(QStringLiteral("TfrmQryOAMSG"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(column(query, "SendSubject"), QStringList{u("早会")});
    auto* sender = qobject_cast<QLineEdit*>(query->filterControl(QStringLiteral("edtSender")));
    ASSERT_NE(sender, nullptr);
    // A name that sent nothing must empty the list. Searching for the real sender alone would
    // prove little, as it gives the same row as no filter.
    sender->setText(u("李四"));
    query->suiBtQuery->click();
    EXPECT_TRUE(query->dtsReport->isEmpty());
    sender->setText(u("张三"));
    query->suiBtQuery->click();
    EXPECT_EQ(column(query, "SendSubject"), QStringList{u("早会")});
    // The sender is matched as equal, unlike the document type above, which is matched as
    // contained.
    EXPECT_EQ(query->ConditionText, u("【时间段：2024-03-01至2024-03-31】 并且【发送人名称 等于 张三】 "));
}
