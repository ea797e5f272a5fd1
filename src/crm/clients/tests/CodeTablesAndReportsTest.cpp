// The CRM code tables' window (pages loaded once, the editors' required
// fields and the database's refusals) and the client analysis reports (the
// summaries drilling into their details, the charts counting the clients)
// on a real account.
#include "crm/clients/FollowUpEditors.h"
#include "crm/clients/KHBaseData.h"
#include "crm/clients/tests/ClientsFixture.h"

#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <map>

using namespace clients;
using clients_test::ClientsFixture;
using testing_support::u;

namespace {

// Tests the window that keeps the CRM code tables and, further down, the client analysis reports,
// each against the rows of a real account. The code table tests choose a page, let the window open
// that page's editor and drive it from a handler queued in script. The report tests fill the
// tables first, create each report by its class name and compare the rows shown, the filters and
// the chart values with what was inserted. In both parts the data and the expected messages have
// to be in place before the action that uses them.
struct CodeTablesTest : ClientsFixture {
    // Runs the page's editor as 新 增 opens it; body drives it while it is shown.
    void runAdd(TfrmKHBaseData* window, int page, const std::function<void(TfrmRootClientSet&)>& body)
    {
        // NAddClick() opens the editor of the page shown, so the page is chosen first.
        window->suicmbDataType->setCurrentIndex(page);
        bool ran = false;
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            auto* editor = frame.findChild<TfrmRootClientSet*>();
            // A dialog without the expected editor leaves ran false, and the check after
            // NAddClick() reports it.
            if (editor) {
                ran = true;
                body(*editor);
            }
            return frame.result();
        });
        window->NAddClick();
        EXPECT_TRUE(ran);
    }

    void type(TfrmRootClientSet& editor, const char* objectName, const char* text)
    {
        // Typed into the input itself and not set in the data set, so the way from the input to
        // the field is tested too. The cast gives null for an input that is not a line edit.
        testing_support::typeInto(qobject_cast<QLineEdit*>(editor.inputWidget(u(objectName))), u(text));
    }

    void save(TfrmRootClientSet& editor, const char* message)
    {
        // The message box opens inside click(), so its answer is queued first.
        script.answer(ui::Answer::Ok, u(message));
        editor.suibtSave->click();
    }
};

} // namespace

TEST_F(CodeTablesTest, APageIsLoadedTheFirstTimeItIsShown)
{
    auto* window = open<TfrmKHBaseData>();
    // PageOpenings counts the loads. The first page is loaded as the window opens, which makes
    // one.
    EXPECT_EQ(window->PageOpenings, 1);
    EXPECT_EQ(window->suicmbDataType->count(), 10);
    window->suicmbDataType->setCurrentIndex(window->suicmbDataType->findText(u("行业类型")));
    // The page is found by its text and must be number 4, the index the other tests use for the
    // industries.
    EXPECT_EQ(window->CurrentPage(), 4);
    EXPECT_EQ(window->Pages[4].data->recordCount(), 3);
    EXPECT_EQ(window->PageOpenings, 2);
    window->suicmbDataType->setCurrentIndex(0);
    window->suicmbDataType->setCurrentIndex(4);
    // Pages 0 and 4 have both been loaded by now, so two more changes of page leave the count at
    // 2.
    EXPECT_EQ(window->PageOpenings, 2) << "a page that holds rows is not reloaded";

    testing_support::ProgramSkin skin;
    testing_support::saveScreenshot(window, u("crm_code_tables"));
}

TEST_F(CodeTablesTest, TheEditorsRefuseEmptyFieldsAndSayWhatTheDatabaseRefused)
{
    auto* window = open<TfrmKHBaseData>();
    // Sources: the code, then the name; a code in use is refused and the editor stays.
    runAdd(window, 1, [&](TfrmRootClientSet& editor) {
        // The checks run in order: with both fields empty the code is named first, and the name
        // only once the code is filled.
        save(editor, "编号不能为空");
        type(editor, "edtCode", "001");
        save(editor, "名称不能为空");
        type(editor, "edtName", "老客户");
        // Code 001 is already taken. Both required fields are filled by now, so this answer comes
        // from the database and not from the editor's own check.
        save(editor, "保存失败，已存在相同编号");
        EXPECT_TRUE(editor.isVisible());
        type(editor, "edtCode", "005");
        save(editor, "保存成功");
        EXPECT_TRUE(editor.isVisible()) << "the editor stays on the saved record";
        // The record has been saved once, so this save must change that row. A second insert would
        // make the count further down miss its single row with both name and memo.
        type(editor, "edtMemo", "老朋友");
        save(editor, "保存成功");
    });
    EXPECT_EQ(number(u("Select Count(*) From KHBSourece Where KHSoureceName='老客户' And Memo='老朋友'")), 1)
        << "the second save changed the saved record";
    // Five rows are the four that were there and the one added; the refused attempt with 001 left
    // none.
    EXPECT_EQ(window->Pages[1].data->recordCount(), 5) << "the page shows it";

    // Kinds: no code; a name in use gives the page's own text.
    runAdd(window, 3, [&](TfrmRootClientSet& editor) {
        save(editor, "名称不能为空");
        type(editor, "edtName", "企业客户");
        save(editor, "保存失败，已存在相同编号或名称");
        // The refused name is still unsaved when the editor is left, which brings up this
        // question.
        script.answer(ui::Answer::Yes, u("基本资料未保存"));
    });
    EXPECT_EQ(number(u("Select Count(*) From KHBClientKind")), 2) << "nothing written";
}

TEST_F(CodeTablesTest, ACodeInUseIsNotDeletedAndTheLevelsUseTheClientLevelEditor)
{
    // Makes K1 use the industry, so that the database has a reason to refuse the deletion below.
    account.exec(u("Update JBClient Set IndustryNo='1111000001' Where ClientNo='K1'"));
    auto* window = open<TfrmKHBaseData>();
    window->suicmbDataType->setCurrentIndex(4);
    // Deleting acts on the current row, so the row in use is made current first.
    ASSERT_TRUE(window->Pages[4].data->locate(u("IndustryNo"), db::Value(u("1111000001"))));
    // The question and the refusal come up one after the other in the same call and are queued in
    // that order.
    script.answer(ui::Answer::Yes, u("确实要删除该资料吗？")).answer(ui::Answer::Ok, u("该记录可能已经发生业务关系！，不能删除"));
    window->NDeleteClick();
    EXPECT_EQ(number(u("Select Count(*) From KHBIndustry")), 3);

    window->suicmbDataType->setCurrentIndex(0);
    bool opened = false;
    script.modal([&](QDialog& frame) {
        // Looks only at which dialog was opened and returns 0 at once, so nothing is filled in or
        // saved.
        opened = frame.objectName() == u("frmClientLevelEdit");
        return 0;
    });
    window->NAddClick();
    // Catches both a wrong dialog and none at all, since opened stays false in either case.
    EXPECT_TRUE(opened);
}

namespace {

struct ReportsTest : ClientsFixture {
    framework::TfrmRootReport* openReport(const char* className)
    {
        // Created by class name, without including the report's header. The cast gives null for an
        // unknown class and for a form that is no report.
        auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(u(className)));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // Callers have to check for null themselves.
        EXPECT_NE(report, nullptr) << className;
        if (!report)
            return nullptr;
        ui::showMdi(report);
        testing_support::settle();
        forms.emplace_back(report);
        return report;
    }

    // Hides the fixture's column(sql) inside these tests. It returns the text as displayed, in the
    // report's own row order, so the expected lists depend on that order.
    static QStringList column(framework::TfrmRootReport* report, const char* field)
    {
        QStringList values;
        db::DataSet& rows = *report->dtsReport;
        const int f = rows.fieldIndex(u(field));
        for (int r = 0; r < rows.recordCount(); ++r)
            values << rows.displayText(r, f);
        return values;
    }

    static QLineEdit* edit(framework::TfrmRootReport* report, const char* name)
    {
        // Null when the filter control is missing or is not a line edit.
        return qobject_cast<QLineEdit*>(report->filterControl(u(name)));
    }
};

} // namespace

TEST_F(ReportsTest, TheSummariesOpenOnEveryRowAndDrillIntoTheirDetails)
{
    account.exec({
        "Insert Into KHSaleChance(SaleChanceNo,ClientNo,Theme,PreAmount,DiffAmount) Values('S1','K1','扩产',100,6)",
        "Insert Into KHSaleChance(SaleChanceNo,ClientNo,Theme,PreAmount,DiffAmount) Values('S2','K5','新品',50,1)",
        "Insert Into KHSaleChanceDetail(SaleChanceNo,GoodsNo,Quantity,WeAmount,ClientAmount,DiffAmount) Values('S1','G1',3,30,24,6)",
        "Insert Into KHSaleChanceDetail(SaleChanceNo,GoodsNo,Quantity,WeAmount,ClientAmount,DiffAmount) Values('S2','G1',1,5,4,1)",
        "Insert Into KHContact(ContactNo,ClientNo,Content) Values('C1','K1','电话')",
        "Insert Into KHContact(ContactNo,ClientNo,Content) Values('C2','K1','拜访')",
        "Insert Into KHContact(ContactNo,ClientNo,Content) Values('C3','K5','邮件')",
        "Insert Into KHInterview(InteviewNo,ClientNo,InterviewContent) Values('I1','K5','满意')",
    });
    // Each detail report must also open by itself, with no condition handed over by a summary.
    for (const char* name : {"TfrmQryClientChanceDetail", "TfrmQryClientInterview", "TfrmQryClientLinkDetail"})
        ASSERT_NE(openReport(name), nullptr);

    auto* summary = openReport("TfrmQryClientChanceTotal");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(column(summary, "SaleChanceNo"), (QStringList{"S1", "S2"})) << "every row, no period";
    const QString keyText = u(" and a.SaleChanceNo= '");
    // The key text ends with an opening quote, and the call adds the value and the closing one.
    // The summary's own condition is put in brackets, so an "or" inside it could not reach past
    // the key condition.
    EXPECT_EQ(summary->DrillConditionFor(keyText, u("S2")), u("( 1=1 ) and a.SaleChanceNo= 'S2'"))
        << "before any query the summary's condition is all rows";
    // Drilling down takes the current row, and S2 is not the first one, so a report that used the
    // first row would show S1.
    ASSERT_TRUE(summary->dtsReport->locate(u("SaleChanceNo"), db::Value(u("S2"))));
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<framework::TfrmRootReport*>(ui::findMdiForm(u("frmQryClientChanceDetail")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_EQ(column(detail, "SaleChanceNo"), QStringList{"S2"});
    EXPECT_EQ(edit(detail, "suiEdtclientCode")->text(), u("K05"));
    // S2 belongs to K5, so the filters must show that client, including the quote in its name.
    EXPECT_EQ(edit(detail, "suiEdtClient")->text(), u("O'Brien"));

    auto* links = openReport("TfrmQryClientLinkTotal");
    ASSERT_NE(links, nullptr);
    // K1 has two contacts and K5 has one. The interview of K5 is not counted as a contact.
    EXPECT_EQ(column(links, "ContactQty"), (QStringList{"2", "1"}));
    ASSERT_TRUE(links->dtsReport->locate(u("ClientCode"), db::Value(u("K01"))));
    links->DrillDown(links->DrillMode);
    testing_support::settle();
    auto* contacts = qobject_cast<framework::TfrmRootReport*>(ui::findMdiForm(u("frmQryClientLinkDetail")));
    ASSERT_NE(contacts, nullptr);
    forms.emplace_back(contacts);
    // C3 belongs to K5 and must not appear, so the client of the chosen row has reached the detail
    // report.
    EXPECT_EQ(column(contacts, "ContactNo"), (QStringList{"C1", "C2"}));
    EXPECT_EQ(edit(contacts, "suiEdtClient")->text(), u("东方公司"));
}

TEST_F(ReportsTest, TheChartsCountTheClientsInBarsAndSlicesTitledWithTheirCaption)
{
    // Three clients of the first code, one of the second, one of none.
    const char* codeTables[][3] = {
        {"JBClientLevel", "ClientLevelNo", "LevelName"},   {"KHBSourece", "KHSoureceNo", "KHSoureceName"},
        {"KHBClientKind", "ClientKindNo", "ClientKindName"}, {"KHBIndustry", "IndustryNo", "IndustryName"},
        {"KHBStatus", "KHStatusNo", "KHStatusNAme"},
    };
    // Each entry names a code table, its key column and its name column. JBClient uses the same
    // key column name, which lets one loop fill all five.
    for (const auto& [table, key, name] : codeTables) {
        account.exec(u("Insert Into %1(%2,%3) Values('TX1','甲类')").arg(u(table), u(key), u(name)));
        account.exec(u("Insert Into %1(%2,%3) Values('TX2','乙类')").arg(u(table), u(key), u(name)));
        // K1, K2 and K5 get the first code and K3 the second. K4 is left without one and becomes
        // the group with the empty label.
        account.exec(u("Update JBClient Set %1='TX1' Where ClientNo In ('K1','K2','K5')").arg(u(key)));
        account.exec(u("Update JBClient Set %1='TX2' Where ClientNo='K3'").arg(u(key)));
    }

    struct Case {
        const char* form;
        const char* caption;
        // True for a chart that hides its 刷新 button; of these five that is the client level chart.
        bool refreshHidden;
    };
    const Case cases[] = {
        {"TfrmQryClientLevel", "客户等级分析统计", true}, {"TfrmQryClientSource", "客户来源分析", false},
        {"TfrmQryClientKind", "客户类型分析", false},     {"TfrmQryClientIndustry", "客户行业分析", false},
        {"TfrmQryClientStatus", "客户状态分析", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        auto* chart = qobject_cast<framework::TfrmRootQryChart*>(openReport(c.form));
        ASSERT_NE(chart, nullptr) << "a chart report";
        testing_support::settle();
        // The rows, label and count, in their order; the bars and slices the same.
        std::map<QString, double> counted;
        std::vector<std::pair<QString, double>> rows;
        db::DataSet& data = *chart->dtsReport;
        for (int r = 0; r < data.recordCount(); ++r) {
            rows.emplace_back(data.displayText(r, data.fieldIndex(chart->LabelField)),
                              data.value(r, data.fieldIndex(u("Qty"))).toDouble());
            counted[rows.back().first] = rows.back().second;
        }
        // 3 + 1 + 1 makes the five clients of the fixture, so the one without a code is counted
        // and not dropped.
        EXPECT_EQ(counted, (std::map<QString, double>{{u(""), 1}, {u("甲类"), 3}, {u("乙类"), 1}}));
        EXPECT_EQ(chart->barValues(), rows);
        const auto slices = chart->pieValues();
        // ASSERT, because the loop below reads slices by the index of rows and would run past the
        // end of a shorter list.
        ASSERT_EQ(slices.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(slices[i].second, rows[i].second);
        EXPECT_EQ(chart->chtBar->chart()->title(), u(c.caption));
        EXPECT_EQ(chart->chtPie->chart()->title(), u(c.caption));
        // No panel, no explanation, none of the query buttons.
        EXPECT_TRUE(chart->pnlSimpleQuery->isHidden());
        EXPECT_TRUE(chart->pnlQueryExplain->isHidden());
        for (QAction* hidden : {chart->bQuery, chart->bOtherC, chart->bOtherA})
            EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
        EXPECT_EQ(chart->bOtherB->isVisible(), !c.refreshHidden) << "刷新";
        EXPECT_TRUE(chart->bPrint->isVisible());
    }

    // The charts from the loop are still open, so they are found again by form name and not
    // created anew.
    auto* level = qobject_cast<framework::TfrmRootQryChart*>(ui::findMdiForm(u("frmQryClientLevel")));
    ASSERT_NE(level, nullptr);
    level->resize(1000, 600);
    testing_support::settle();
    testing_support::saveScreenshot(level, u("crm_chart_client_level"));
    auto* status = qobject_cast<framework::TfrmRootQryChart*>(ui::findMdiForm(u("frmQryClientStatus")));
    ASSERT_NE(status, nullptr);
    // Index 1 shows the pie; the picture of the level chart above is taken with the chart type
    // left as it opened.
    status->cmbChartType->setCurrentIndex(1);
    status->resize(1000, 600);
    testing_support::settle();
    testing_support::saveScreenshot(status, u("crm_chart_client_status_pie"));
}
