// User-defined reports on a real account: the designer saving a report with
// its module and columns, renaming and deleting it; the editor of the
// simple-query fields and its limits; the two runners with their slots,
// periods and refusals.
#include "reports/customreports/CreateMode.h"
#include "reports/customreports/CustomReportStore.h"
#include "reports/customreports/CustomReportsModule.h"
#include "reports/customreports/JDQuery.h"
#include "reports/customreports/TextRunner.h"

#include "common/ProcessValues.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetStorage.h"
#include "platform/db/ServerMessages.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using namespace customreports;
using testing_support::u;

// The report's SELECT: the operators' log lines, dated by OrderDate.
const char* const LogSql =
    "Select * From (Select UserNo,ActionDate As OrderDate,ActionContent,Computer From XTUserLog) a Where %s";

// Each test starts from a log of three lines placed around the server's date, Tuesday 2024-03-05:
// the Monday and the Saturday of last week and the Monday of this week. A period that is off by a
// day or a week therefore shows in the lines a report returns.
struct CustomReportsTest : testing_support::FormFixture {
    // The base's SetUp goes first because it provides the account. The windows are registered here
    // since run and designer create them by class name.
    void SetUp() override
    {
        FormFixture::SetUp();
        customreports::registerModule();
        // The log is emptied first, so the tests can compare whole results and counts with the
        // three lines below.
        account.exec(QStringLiteral("Delete From XTUserLog"));
        account.exec({
            "Insert Into XTUserLog(UserNo,ActionDate,Computer,ActionContent) Values('甲','2024-02-26 09:00','PC1','上周一')",
            "Insert Into XTUserLog(UserNo,ActionDate,Computer,ActionContent) Values('乙','2024-03-02 09:00','PC2','上周六')",
            "Insert Into XTUserLog(UserNo,ActionDate,Computer,ActionContent) Values('甲','2024-03-04 09:00','PC1','本周一')",
        });
    }

    // A report with its module, as the designer leaves it.
    void addReport(const QString& dataNo, const QString& moduleId, const QString& moduleNo, const char* sql = LogSql)
    {
        // The menu name is Z9 for each report added this way; tests that look at menu numbers
        // delete the Z modules first.
        account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,MenuName,GroupNo) "
                                    "Values('%1','%2','操作日志','Z9','11110054')").arg(moduleId, moduleNo));
        // The template goes into a quoted literal, so its single quotes are doubled. The three
        // values are filled in by one call of arg, which keeps a per cent sign inside the template
        // from being read as a place of its own.
        account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ModuleId) "
                                    "Values('%1','操作日志','自定义报表','%2','%3')")
                         .arg(dataNo, QString::fromUtf8(sql).replace(QLatin1Char('\''), QStringLiteral("''")), moduleId));
        // The columns get serial numbers 1 to 4, and each name serves as its own caption, so a
        // test can look a column up by its field name.
        int serial = 0;
        for (const char* field : {"UserNo", "OrderDate", "ActionContent", "Computer"})
            account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,CClientName) "
                                        "Values('%1',%2,'%3','%3','%3')").arg(dataNo).arg(++serial).arg(QString::fromLatin1(field)));
    }

    // Writes a field straight to the table, past the editor's checks. That lets a test go beyond
    // eight fields or store a name the editor would refuse. The texts are not quoted here: a
    // caller with a single quote in the name has to double it.
    void addField(const QString& id, const QString& moduleId, const QString& field, int tag, int picker,
                  const QString& caption, bool button = false, bool stopped = false)
    {
        account.exec(QStringLiteral("Insert Into XTJDQry(QryId,ModuleId,FileName,tag,HelpContext,Helpkeyword,btFlag,DateFlag,StopFlag) "
                                    "Values('%1','%2','%3',%4,%5,'%6',%7,0,%8)")
                         .arg(id, moduleId, field).arg(tag).arg(picker).arg(caption).arg(button ? 1 : 0).arg(stopped ? 1 : 0));
    }

    // Stores only the period and the flags, leaving FileName and tag null, as a date row needs
    // nothing else.
    void addDateRow(const QString& id, const QString& moduleId, const QString& period, bool stopped = false)
    {
        account.exec(QStringLiteral("Insert Into XTJDQry(QryId,ModuleId,DateFlag,dtMemo,StopFlag) Values('%1','%2',1,'%3',%4)")
                         .arg(id, moduleId, period).arg(stopped ? 1 : 0));
    }

    // Opens a runner the way a menu would, by class name with the report's number and module key
    // in the request. The report runs while the window opens, so a test that expects a message has
    // to script its answer before this call. The result can be null after a failed expectation,
    // and callers assert on it before they use it.
    TfrmTextRunner* run(const char* className, const QString& dataNo, const QString& moduleNo)
    {
        forms::FormRequest request;
        request.customReportDataNo = dataNo;
        request.customReportModuleNo = moduleNo;
        auto* runner = qobject_cast<TfrmTextRunner*>(forms::createForm(QString::fromLatin1(className), request));
        EXPECT_NE(runner, nullptr);
        if (runner) {
            ui::showMdi(runner);
            testing_support::settle();
        }
        return runner;
    }

    // Creates the designer by its registered name and shows it; no request is needed, since the
    // report is chosen inside the window.
    TfrmCreateMode* designer()
    {
        auto* form = qobject_cast<TfrmCreateMode*>(forms::createForm(QStringLiteral("TfrmCreateMode")));
        EXPECT_NE(form, nullptr);
        ui::showMdi(form);
        testing_support::settle();
        return form;
    }

    int count(const QString& sql) { return account.scalar(sql).toInt(); }
    QString text(const QString& sql) { return account.scalar(sql).toString(); }

    // Reads one column of the rows as displayed text. A dataset that is not open gives an empty
    // list, so a comparison fails with a clear difference instead of reading a closed dataset.
    static QStringList column(TfrmTextRunner* runner, const char* field)
    {
        QStringList values;
        db::DataSet& rows = *runner->dtsReport;
        if (!rows.isOpen())
            return values;
        const int f = rows.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < rows.recordCount(); ++r)
            values << rows.displayText(r, f);
        return values;
    }
};

} // namespace

// Checks that the next name follows the numbers and not the order of the texts, in which Z9 would
// come after Z10.
TEST_F(CustomReportsTest, MenuNamesRunOnFromTheLargestNumberAfterZ)
{
    struct Case {
        QStringList present;
        const char* next;
    };
    // With Z1 to Z9 present the next is Z10, and with Z10 alone Z11, since gaps below the largest
    // number are not filled. Zx counts as 0, so beside Z2 it changes nothing and Z3 follows.
    const Case cases[] = {
        {{}, "Z1"},
        {{"Z1", "Z2", "Z3", "Z4", "Z5", "Z6", "Z7", "Z8", "Z9"}, "Z10"},
        {{"Z10"}, "Z11"},
        {{"Zx", "Z2"}, "Z3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        // Modules of the case before, and those the account came with, would otherwise raise the
        // number.
        account.exec(QStringLiteral("Delete From XTModule Where MenuName Like 'Z%'"));
        int id = 0;
        // Ids and keys are numbered within the case as T1 and m1, T2 and m2, so the rows differ in
        // more than the menu name.
        for (const QString& menu : c.present)
            account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,MenuName) Values('T%1','m%1','%2')")
                             .arg(++id).arg(menu));
        EXPECT_EQ(NextMenuName(account.connection()), QString::fromLatin1(c.next));
    }
}

// Follows one report through its life in the designer: two refused saves, the first save, a
// rename, and a delete first declined and then confirmed. The steps build on each other, so their
// order matters.
TEST_F(CustomReportsTest, TheDesignerSavesRenamesAndDeletesAReportWithItsModule)
{
    // With no Z module left, the first save has to give Z1.
    account.exec(QStringLiteral("Delete From XTModule Where MenuName Like 'Z%'"));
    TfrmCreateMode* form = designer();
    ASSERT_NE(form, nullptr);
    form->suiButton1->click();
    form->dtsReports->fieldByName(QStringLiteral("DataNo")).setAsString(QStringLiteral("SQLUR01"));
    form->dtsReports->fieldByName(QStringLiteral("Name")).setAsString(u("操作日志"));
    form->dtsReports->fieldByName(QStringLiteral("DataSql")).setAsString(u(LogSql));
    // The test has not set the type; the designer fills it in for a new report, and the lists and
    // runners find reports by it.
    EXPECT_EQ(form->edtDataType->text(), u("自定义报表"));
    // The order in which the columns are appended is the order of SerialNo checked after the save.
    for (const auto& [field, caption] : {std::pair{"UserNo", "操作员"}, std::pair{"ActionContent", "内容"}}) {
        form->dtsFields->append();
        form->dtsFields->fieldByName(QStringLiteral("SqFieldName")).setAsString(QString::fromLatin1(field));
        form->dtsFields->fieldByName(QStringLiteral("SqCFieldName")).setAsString(u(caption));
        form->dtsFields->fieldByName(QStringLiteral("FieldWidth")).setAsInteger(100);
        form->dtsFields->post();
    }

    // A blank module name writes nothing.
    form->edtModuleNo->setText(QStringLiteral("  "));
    // The answer is scripted before the click, because the message box opens inside it and waits
    // for an answer.
    script.answer(ui::Answer::Ok, u("请输入模块名！"));
    form->suiButton4->click();
    // The refusal comes before anything is written, so the report's own row is missing too, not
    // only its module.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTSqlData Where DataType='自定义报表'")), 0);

    // A module name another module holds is refused.
    form->edtModuleNo->setText(QStringLiteral("frmSetGoodsPrice"));
    // The key belongs to a module the account already holds; no Z module may appear, which shows
    // that the check precedes the new module.
    script.answer(ui::Answer::Ok, u("模块名已存在！"));
    form->suiButton4->click();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTModule Where MenuName Like 'Z%'")), 0);

    // The entries made before the two refusals are still in the form, so changing the module name
    // is enough to save.
    form->edtModuleNo->setText(QStringLiteral("urLog"));
    form->suiButton4->click();
    const QString moduleId = text(QStringLiteral("Select ModuleId From XTSqlData Where DataNo='SQLUR01'"));
    ASSERT_FALSE(moduleId.isEmpty());
    // The module takes the report's name as its own and, as the refused saves used up no number,
    // gets Z1 in the group for user-defined reports.
    EXPECT_EQ(text(QStringLiteral("Select ModuleNo+'|'+ModuleName+'|'+MenuName+'|'+GroupNo From XTModule Where ModuleId='%1'").arg(moduleId)),
              u("urLog|操作日志|Z1|11110054"));
    // A new module id is the organisation's mark followed by six characters.
    EXPECT_EQ(moduleId.size(), common::OrganisationMark.size() + 6);
    EXPECT_EQ(account.column(QStringLiteral("Select CClientName From XTSqlField Where DataNo='SQLUR01' Order By SerialNo")),
              (QStringList{u("操作员"), u("内容")}));

    // A user's column settings go back to the designed ones at the next save;
    // a rename moves the advanced-query fields and keeps id and menu name.
    account.exec(QStringLiteral("Update XTSqlField Set ClientWidth=33,CClientName='x' Where DataNo='SQLUR01'"));
    account.exec(QStringLiteral("Insert Into XTFCondition(FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue) "
                                "Values('UR1','urLog','UserNo','操作员',1,1)"));
    // A simple-query field hangs on the module id, which a rename keeps, while the advanced-query
    // field above hangs on the module key, which it changes. The delete further down has to find
    // both.
    addField(QStringLiteral("QUR1"), moduleId, QStringLiteral("UserNo"), 21, 0, u("操作员"));
    // Part of the number is enough: UR0 finds SQLUR01.
    form->suiEdit1->setText(QStringLiteral("UR0"));
    form->suiButton6->click();
    // The search has to leave exactly one report, since the following edits act on the current
    // record.
    ASSERT_EQ(form->dtsReports->recordCount(), 1);
    EXPECT_EQ(form->edtModuleNo->text(), QStringLiteral("urLog"));
    EXPECT_EQ(form->dtsFields->recordCount(), 2);
    form->edtModuleNo->setText(QStringLiteral("urLog2"));
    form->suiButton4->click();
    // The key changes and the menu name stays Z1, so the rename worked on the existing module
    // instead of adding a second one.
    EXPECT_EQ(text(QStringLiteral("Select ModuleNo+'|'+MenuName From XTModule Where ModuleId='%1'").arg(moduleId)), u("urLog2|Z1"));
    EXPECT_EQ(text(QStringLiteral("Select ModuleNo From XTFCondition Where FilterID='UR1'")), QStringLiteral("urLog2"));
    // The width 33 and the caption x written above are gone: the save took the designed caption
    // and the designed width of 100 for both columns.
    EXPECT_EQ(account.column(QStringLiteral("Select CClientName+'/'+Cast(ClientWidth As varchar) From XTSqlField Where DataNo='SQLUR01' Order By SerialNo")),
              (QStringList{u("操作员/100"), u("内容/100")}));
    form->resize(1000, 560);
    testing_support::settle();
    testing_support::saveScreenshot(form, QStringLiteral("customreports_designer"));

    // Delete: No keeps everything; Yes removes the report and its fields, not its module.
    script.answer(ui::Answer::No, u("确实要删除该资料吗？"));
    form->suiButton2->click();
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTSqlData Where DataNo='SQLUR01'")), 1);
    script.answer(ui::Answer::Yes, u("确实要删除该资料吗？"));
    form->suiButton2->click();
    // Each text carries its table together with its condition. UR1 has been under the key urLog2
    // since the rename, so its absence shows that the delete works with the module's current key.
    for (const char* table : {"XTSqlData Where DataNo='SQLUR01'", "XTSqlField Where DataNo='SQLUR01'",
                              "XTFCondition Where FilterID='UR1'"})
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTJDQry Where ModuleId='%1'").arg(moduleId)), 0);
    // The module row outlives its report, since DeleteReport leaves modules and their rights
    // alone.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTModule Where ModuleId='%1'").arg(moduleId)), 1);
    EXPECT_TRUE(form->dtsReports->isEmpty());
    // Fails if a scripted answer is left over, which means that an expected message did not
    // appear.
    EXPECT_TRUE(script.allUsed());
}

// Checks that module, report and columns are saved together or not at all, and that a failure
// leaves the form able to save again.
TEST_F(CustomReportsTest, AFailedSaveWritesNoModuleAndKeepsTheEditsForTheNextSave)
{
    account.exec(QStringLiteral("Delete From XTModule Where MenuName Like 'Z%'"));
    TfrmCreateMode* form = designer();
    ASSERT_NE(form, nullptr);
    form->suiButton1->click();
    form->dtsReports->fieldByName(QStringLiteral("DataNo")).setAsString(QStringLiteral("SQLUR09"));
    form->dtsReports->fieldByName(QStringLiteral("Name")).setAsString(u("操作日志"));
    form->dtsReports->fieldByName(QStringLiteral("DataSql")).setAsString(u(LogSql));
    form->dtsFields->append();
    // The missing field name is what makes the save fail, after the report and the module name
    // have passed their own checks.
    form->dtsFields->fieldByName(QStringLiteral("SqCFieldName")).setAsString(u("操作员"));   // no field name yet
    form->dtsFields->post();
    form->edtModuleNo->setText(QStringLiteral("urLog9"));
    script.answer(ui::Answer::Ok, u("保存数据失败！"));
    form->suiButton4->click();
    // The module belongs to the same transaction as the report, so it disappears with the failed
    // save.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTModule Where ModuleNo='urLog9'")), 0);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTSqlData Where DataNo='SQLUR09'")), 0);
    // With a module id left in the record, the next save would try to rename a module that was
    // rolled back instead of adding one.
    EXPECT_TRUE(form->dtsReports->fieldByName(QStringLiteral("ModuleId")).isNull()) << "no key to a module that is not there";

    // Only the missing name is supplied; the report, its text and the module name are those of the
    // first attempt.
    form->dtsFields->first();
    form->dtsFields->edit();
    form->dtsFields->fieldByName(QStringLiteral("SqFieldName")).setAsString(QStringLiteral("UserNo"));
    form->dtsFields->post();
    form->suiButton4->click();
    // The number was given back with the rolled-back module, so the second save gets Z1 again and
    // not Z2.
    EXPECT_EQ(text(QStringLiteral("Select b.MenuName From XTSqlData a Inner Join XTModule b On a.ModuleId=b.ModuleId Where a.DataNo='SQLUR09'")),
              QStringLiteral("Z1"));
    // Exactly one module of that key shows that the first attempt left none behind.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTModule Where ModuleNo='urLog9'")), 1);
    EXPECT_TRUE(script.allUsed());
}

// Runs the editor on its own, through refused names, an accepted date row and the limit of eight
// fields.
TEST_F(CustomReportsTest, TheFieldEditorRefusesANinthFieldAndSavesADateRowEmpty)
{
    addReport(QStringLiteral("SQLUR01"), QStringLiteral("UR0001"), QStringLiteral("urLog"));
    // Seven fields leave room for exactly one more. Their ids are the organisation's mark and six
    // digits, 000001 to 000007.
    for (int i = 1; i <= 7; ++i)
        addField(common::OrganisationMark + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("UR0001"),
                 QStringLiteral("UserNo"), 21, 0, u("操作员"));
    // The editor is opened without its list window, so the test sets what the list would: the
    // connection, the table, the key and the module to start in.
    TfrmJDQueryEdit editor(nullptr);
    editor.WorkOn(account.connection());
    editor.RecordTable = QStringLiteral("XTJDQry");
    editor.KeyField = QStringLiteral("QryId");
    // The condition 1=2 matches no row: the query supplies the columns but no record, which suits
    // a field about to be added.
    editor.RecordSql = QStringLiteral("Select * From XTJDQry Where 1=2");
    editor.PresetModuleId = QStringLiteral("UR0001");
    struct Case {
        bool date;
        const char* field;    // typed as the field's name, or none
        const char* said;     // what the save says
        int fields;           // the module's fields after it
    };
    // The order of the cases counts. The refused ones must leave seven fields so that the date row
    // can become the eighth, and only then is the last one the ninth. It is a date row as well,
    // which shows that the limit is checked before the shortcut for dates.
    const Case cases[] = {
        {false, nullptr, "查询字段不能为空！", 7},           // field, tag and HelpContext empty
        // The name goes into the report's condition: only a column name is kept.
        {false, "x='' ; delete from XTUserLog --",
         "查询字段“x='' ; delete from XTUserLog --”不是列名，只能由字母、数字、_、. 和方括号组成！", 7},
        {false, "a.[UserNo] = 1 or 1", "查询字段“a.[UserNo] = 1 or 1”不是列名，只能由字母、数字、_、. 和方括号组成！", 7},
        {true, nullptr, "保存成功", 8},                      // a date row needs nothing else
        {true, nullptr, "每个模块的简单查询不能大于8项！", 8}, // the ninth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Set again for each case, because the limit is checked and the preset module is used only
        // in add mode.
        editor.EditMode = forms::TfrmRootSet::AddMode;
        testing_support::runModal(script, editor, [&] {
            // The editor shows the report's name although it was given the module id, so the
            // preset was found in the list.
            EXPECT_EQ(editor.cmbModule->currentText(), u("操作日志"));
            // The period can be chosen only once the date box is ticked, and the click below has
            // to enable it.
            EXPECT_FALSE(editor.cmbDtMemo->isEnabled());
            if (c.field)
                editor.cmbFileName->setCurrentText(u(c.field));
            if (c.date)
                editor.chkDateFlag->click();
            EXPECT_EQ(editor.cmbDtMemo->isEnabled(), c.date);
            script.answer(ui::Answer::Ok, u(c.said));
            editor.suibtSave->click();
            // This holds for each case but the one that saves. After a refusal the record still
            // has changes, so closing the editor asks about them, and the script answers Yes to
            // leave without saving.
            if (c.fields == 7 || !c.date || QByteArray(c.said) != "保存成功")
                script.answer(ui::Answer::Yes, u("基本资料未保存"));   // the refused record is left
        });
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTJDQry Where ModuleId='UR0001'")), c.fields);
    }
    // The saved date row has neither column name nor tag, as the editor skipped those checks for
    // it.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTJDQry Where DateFlag=1 And IsNull(FileName,'')='' And tag Is Null")), 1);
    EXPECT_TRUE(script.allUsed());
}

// Checks the way from the designer to the list of fields, the tree that narrows the list, and that
// stopped reports are not left out of it.
TEST_F(CustomReportsTest, TheFieldListShowsEveryReportInItsTreeAndListsItsFields)
{
    addReport(QStringLiteral("SQLUR01"), QStringLiteral("UR0001"), QStringLiteral("urLog"));
    addReport(QStringLiteral("SQLUR02"), QStringLiteral("UR0002"), QStringLiteral("urStopped"));
    // The name is changed in the report's row only; its module keeps 操作日志, which tells the two
    // names apart further down.
    account.exec(QStringLiteral("Update XTSqlData Set Name='停用的',StopFlag=1 Where DataNo='SQLUR02'"));
    addField(QStringLiteral("QF1"), QStringLiteral("UR0001"), QStringLiteral("UserNo"), 21, 0, u("操作员"));
    addField(QStringLiteral("QF2"), QStringLiteral("UR0002"), QStringLiteral("UserNo"), 21, 0, u("操作员"));
    TfrmCreateMode* form = designer();
    ASSERT_NE(form, nullptr);
    // Two clicks in a row: the second has to bring back the list made by the first, and the count
    // of windows below shows whether it did.
    form->suiButton7->click();
    form->suiButton7->click();
    testing_support::settle();
    auto* list = qobject_cast<TfrmJDQueryInfo*>(ui::findMdiForm(QStringLiteral("frmJDQueryInfo")));
    ASSERT_NE(list, nullptr);
    // The designer owns the list, although it is shown as a window of its own.
    EXPECT_EQ(ui::ownerOf(list), form);
    int lists = 0;
    // The windows are counted by object name, as finding one by name would not reveal a second.
    for (QMdiSubWindow* sub : area.subWindowList())
        lists += sub->widget() && sub->widget()->objectName() == QLatin1String("frmJDQueryInfo") ? 1 : 0;
    EXPECT_EQ(lists, 1) << "made once";
    QTreeWidgetItem* top = list->tvType->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), u("模块名"));
    ASSERT_EQ(top->childCount(), 2) << "stopped reports too";
    // Before a node is clicked the list is open on the condition 1=1, so the fields of both
    // modules are there.
    EXPECT_EQ(list->dtsBaseData->recordCount(), 2);
    // The reports stand in the order of DataNo, so child 1 is SQLUR02 and the list shrinks to the
    // single field of UR0002.
    list->TypeTreeClick(top->child(1));
    EXPECT_EQ(list->dtsBaseData->recordCount(), 1);
    // The column called ModuleName shows the name of the report, not the one in the module's row.
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("ModuleName")).asString(), u("停用的"));
    // The top node lifts the condition again and both fields return.
    list->TypeTreeClick(top);
    EXPECT_EQ(list->dtsBaseData->recordCount(), 2);
}

// Opens the same report in both runners to compare slots, dates and panel, then two reports that
// cannot run.
TEST_F(CustomReportsTest, TheRunnersFillTheirSlotsAndPeriodsAndRefuseWhatTheyCannotRun)
{
    addReport(QStringLiteral("SQLUR01"), QStringLiteral("UR0001"), QStringLiteral("urLog"));
    // One date row, two active fields and one stopped field: the dated runner should fill two
    // slots and the plain one three.
    addDateRow(QStringLiteral("QD1"), QStringLiteral("UR0001"), u("上周"));
    addField(QStringLiteral("QF1"), QStringLiteral("UR0001"), QStringLiteral("UserNo"), 21, 0, u("操作员"));
    addField(QStringLiteral("QF2"), QStringLiteral("UR0001"), QStringLiteral("Computer"), 23, 3, u("电脑"), true);
    addField(QStringLiteral("QF3"), QStringLiteral("UR0001"), QStringLiteral("ActionContent"), 23, 0, u("停用的"), false, true);

    // The date runner: last week, Sunday to Saturday, by the server's date (Tuesday 2024-03-05).
    TfrmTextRunner* dated = run("TfrmText", QStringLiteral("SQLUR01"), QStringLiteral("urLog"));
    ASSERT_NE(dated, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dated->filterControl(QStringLiteral("dtBeginDate")))->text(), QStringLiteral("2024-02-25"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(dated->filterControl(QStringLiteral("dtEndDate")))->text(), QStringLiteral("2024-03-02"));
    // The third log line, of 2024-03-04, lies after the last day and is left out; both lines of
    // last week are inside.
    EXPECT_EQ(column(dated, "ActionContent"), (QStringList{u("上周一"), u("上周六")}));
    EXPECT_EQ(dated->lblExplain->text(), u("【 时间段:上周 】")) << "the period of the date row, not the month";
    EXPECT_EQ(dated->ModuleNo, QStringLiteral("urLog")) << "the report's module key";
    EXPECT_FALSE(dated->bOtherC->isVisible());
    EXPECT_FALSE(dated->bPrint->isVisible());
    EXPECT_NE(dated->filterControl(QStringLiteral("suiEdt2")), nullptr);
    EXPECT_EQ(dated->filterControl(QStringLiteral("suiEdt3")), nullptr) << "a stopped field stays out";
    // Two dates and two fields take four places, so two rows and the low panel are enough.
    EXPECT_EQ(dated->pnlSimpleQuery->height(), 54);
    // The button has the number of its slot, not a count of its own: the second field asks for a
    // picker, so bt2 exists and bt1 does not.
    auto* button = dated->findChild<QPushButton*>(QStringLiteral("bt2"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(dated->findChild<QPushButton*>(QStringLiteral("bt1")), nullptr);
    bool pickerShown = false;
    // The handler is set before the click because the picker is modal. Returning 0 closes it
    // without a choice, and the flag shows that it was opened at all.
    script.modal([&](QDialog&) {
        pickerShown = true;
        return 0;
    });
    button->click();
    EXPECT_TRUE(pickerShown) << "the store picker of the field's HelpContext";
    // Both the typed operator and the dates apply: the one line of 乙 lies in last week and
    // remains.
    qobject_cast<QLineEdit*>(dated->filterControl(QStringLiteral("suiEdt1")))->setText(u("乙"));
    dated->suiBtQuery->click();
    EXPECT_EQ(column(dated, "ActionContent"), QStringList{u("上周六")});

    // The plain runner: slots 1 to 8, stopped fields too, three to a row.
    for (int i = 4; i <= 9; ++i)
        addField(QStringLiteral("QF%1").arg(i), QStringLiteral("UR0001"), QStringLiteral("UserNo"), 21, 0, u("字段%1").arg(i));
    // The module now has nine fields besides its date row, one more than the plain runner has
    // slots for.
    TfrmTextRunner* plain = run("TfrmText1", QStringLiteral("SQLUR01"), QStringLiteral("urLog"));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->filterControl(QStringLiteral("suiEdt3")), nullptr);
    EXPECT_NE(plain->filterControl(QStringLiteral("suiEdt8")), nullptr);
    EXPECT_EQ(plain->filterControl(QStringLiteral("suiEdt9")), nullptr) << "beyond the last slot";
    // Eight fields lie in three rows, which takes the high panel.
    EXPECT_EQ(plain->pnlSimpleQuery->height(), 81);
    for (const char* line : {"上周一", "上周六", "本周一"})
        EXPECT_TRUE(column(plain, "ActionContent").contains(u(line))) << "no preset: every row";
    EXPECT_EQ(plain->lblExplain->text(), QString());
    EXPECT_TRUE(plain->bOtherC->isVisible());
    EXPECT_FALSE(plain->bPrint->isVisible());
    plain->resize(1000, 480);
    testing_support::settle();
    testing_support::saveScreenshot(plain, QStringLiteral("customreports_runner"));

    // A report without its template, and one whose template writes.
    script.answer(ui::Answer::Ok, u("该模块没有SQL语句！"));
    // No template exists under this number, so the window's own check passes it on and the report
    // base says that there is no SQL. The window is created all the same, with its dataset closed.
    TfrmTextRunner* missing = run("TfrmText1", QStringLiteral("SQLNone"), QStringLiteral("none"));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->dtsReport->isOpen());
    addReport(QStringLiteral("SQLUR02"), QStringLiteral("UR0002"), QStringLiteral("urBad"),
              "Select * From XTUserLog Where %s Delete From XTUserLog");
    script.answer(ui::Answer::Ok, u("自定义报表的SQL语句只能是一条查询语句！"));
    TfrmTextRunner* bad = run("TfrmText1", QStringLiteral("SQLUR02"), QStringLiteral("urBad"));
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->dtsReport->isOpen());
    // The refused template holds a Delete; both lines of last week are still in the log.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent Like '上周%'")), 2) << "nothing deleted";
    EXPECT_TRUE(script.allUsed());
}

// Checks the test of a template by itself, without a window.
TEST_F(CustomReportsTest, OnlyOneSelectThatReadsRunsAsAReport)
{
    struct Case {
        const char* sql;
        bool runs;
    };
    // Statements are judged by their structure and not by words found in the text. The words
    // delete from JBUser inside a string pass, while Select 1 Select 2 fails though no semicolon
    // parts the two. Into, Exec and If fail, and so do an unclosed string and an empty text.
    const Case cases[] = {
        {"Select UserNo,ActionContent From XTUserLog Where %s", true},
        {"select UserNo from XTUserLog where %s union all select UserNo from JBUser", true},
        {"Select (Select Max(ActionDate) From XTUserLog) As m From JBUser Where %s Order By m", true},
        {"Select 'delete from JBUser' As Note, UserNo As [a]]b] From XTUserLog", true},
        // A bracketed name ends at a single ], not at a doubled one.
        {"select UserNo as [x]]'], ActionContent from XTUserLog where %s ; update JBUser set Password='owned' --'", false},
        {"select UserNo as [x]]'] from XTUserLog where %s update JBUser set Password='owned' --'", false},
        {"Select * From XTUserLog Where %s Delete From XTUserLog", false},
        {"Select * Into #Copy From XTUserLog", false},
        {"Select 1; Drop Table XTUserLog", false},
        {"Select 1 Select 2", false},
        {"Select 1 Exec P_IniModuleName", false},
        {"Update JBUser Set Password='x'", false},
        {"Exec P_IniModuleName", false},
        {"If Exists(Select 1) Select 1", false},
        {"Select 'unclosed", false},
        {"", false},
    };
    // The text is printed on a failure, since the table gives its cases no names.
    for (const Case& c : cases)
        EXPECT_EQ(IsOneReadingSelect(account.connection(), QString::fromUtf8(c.sql)), c.runs) << c.sql;
}

// A report reads its own account: another account's tables (its
// operators' passwords) and the server's registry are not its to read.
TEST_F(CustomReportsTest, AReportReadsOnlyItsOwnAccount)
{
    // The second account really exists while the test runs, so a refusal below is not owed to a
    // database that cannot be found.
    const std::unique_ptr<db::Connection> other = account.createAccount(QStringLiteral("KvOther"));
    const QString own = account.options().dbName;
    struct Case {
        QString sql;
        bool runs;
    };
    // The account's own name is allowed as a prefix, another account's is not, however it is
    // written: kvother.. in small letters and without an owner counts as well. Subqueries and the
    // second half of a Union are searched too, not just the first From.
    const Case cases[] = {
        {QStringLiteral("Select UserNo,Password From JBUser"), true},
        {QStringLiteral("Select UserNo From %1.dbo.JBUser").arg(own), true},
        {QStringLiteral("Select UserNo,Password From KvOther.dbo.JBUser"), false},
        {QStringLiteral("Select UserNo,Password From kvother..JBUser"), false},
        {QStringLiteral("Select * From XTUserLog Where UserNo In (Select UserNo From KvOther.dbo.JBUser)"), false},
        {QStringLiteral("Select UserNo From JBUser Union All Select UserNo From KvOther.dbo.JBUser"), false},
        {QStringLiteral("Select * From MSDB.dbo.AccountInfo"), false},
        {QStringLiteral("Select * From msdb..AccountInfo"), false},
        // a bare name the account does not hold, which the embedded server
        // would find in the attached MSDB
        {QStringLiteral("select AccountName, DBName, SqlPath from AccountInfo"), false},
        {QStringLiteral("Select UserNo From JBUser Where UserNo In (Select AccountName From AccountInfo)"), false},
        {QStringLiteral("Select UserNo From JBUser Union All Select DBName From dbo.AccountInfo"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOneReadingSelect(account.connection(), c.sql), c.runs) << c.sql.toStdString();

    // The same refusal has to hold on the way a user takes, from a stored template through the
    // runner, where it ends in a message and a dataset that never opens.
    addReport(QStringLiteral("SQLUR06"), QStringLiteral("UR0006"), QStringLiteral("urOther"),
              "Select UserNo,Password From KvOther.dbo.JBUser Where %s");
    script.answer(ui::Answer::Ok, u("自定义报表的SQL语句只能是一条查询语句！"));
    TfrmTextRunner* runner = run("TfrmText1", QStringLiteral("SQLUR06"), QStringLiteral("urOther"));
    ASSERT_NE(runner, nullptr);
    EXPECT_FALSE(runner->dtsReport->isOpen());
    EXPECT_TRUE(script.allUsed());

    // A bare table name carries no prefix to judge by, so this goes through the runner separately.
    addReport(QStringLiteral("SQLUR07"), QStringLiteral("UR0007"), QStringLiteral("urRegistry"),
              "select AccountName, DBName, SqlPath from AccountInfo Where %s");
    script.answer(ui::Answer::Ok, u("自定义报表的SQL语句只能是一条查询语句！"));
    TfrmTextRunner* registry = run("TfrmText1", QStringLiteral("SQLUR07"), QStringLiteral("urRegistry"));
    ASSERT_NE(registry, nullptr);
    EXPECT_FALSE(registry->dtsReport->isOpen());
    EXPECT_TRUE(script.allUsed());
}

// While a report's rows are read, the server's commands are refused on
// both servers: another desk's session, the connection's database and the
// server's files stay as they are. The text that runs is checked whole,
// with the conditions added to the template.
TEST_F(CustomReportsTest, AReportsReadingRunsNoServerCommand)
{
    // The second account supplies a live session for Kill to aim at and a database for Use to
    // switch to.
    const std::unique_ptr<db::Connection> other = account.createAccount(QStringLiteral("KvOther"));
    const QString own = account.options().dbName;
    QTemporaryDir dir;
    // The path lies in a temporary directory that goes away with the test, and the file must not
    // exist at the end.
    const QString backup = dir.filePath(QStringLiteral("copy.bak"));
    db::Connection& connection = account.connection();
    {
        // The refusal lasts as long as this object, so the inner braces limit it to the loop; the
        // checks after them run on an ordinary connection.
        db::Connection::ReadingOnly reading(connection);
        for (const QString& command : {QStringLiteral("Kill %1").arg(other->sessionId()), QStringLiteral("Use KvOther"),
                                       QStringLiteral("Backup Database %1 To Disk='%2'").arg(own, backup),
                                       QStringLiteral("Exec sp_who"), QStringLiteral("sp_who"),
                                       QStringLiteral("Exec P_IniModuleName")}) {
            // Each command has to throw by itself; sp_who is tried with and without Exec, because
            // a procedure can be called by its bare name at the start of a batch.
            EXPECT_THROW(connection.execute(command), db::Error) << command.toStdString();
        }
    }
    // Had Kill got through, the other connection could no longer answer.
    EXPECT_NO_THROW(other->execute(QStringLiteral("Select Count(*) From JBUser"))) << "the other desk's session lives";
    EXPECT_EQ(connection.currentDatabase().compare(own, Qt::CaseInsensitive), 0);
    EXPECT_FALSE(QFile::exists(backup));

    // Each tail follows a complete SELECT without a semicolon, as a condition added to a template
    // would. Here the dataset's own read-only setting has to refuse the text, with no scope opened
    // by the test.
    for (const char* tail : {" Kill 1", " Use KvOther", " Exec sp_who", " Select Password From KvOther.dbo.JBUser"}) {
        db::DataSet rows(&connection);
        rows.setReadingOnly(true);
        rows.setCommandText(QStringLiteral("Select * From XTUserLog Where 1=1") + QString::fromLatin1(tail));
        EXPECT_THROW(rows.open(), db::Error) << tail;
        EXPECT_FALSE(rows.isOpen());
    }
    // Checked again because one of the tails tried to change the database.
    EXPECT_EQ(connection.currentDatabase().compare(own, Qt::CaseInsensitive), 0);
}

// A report that would read for minutes ends at its command time-out, on
// both servers, with the time-out's message.
TEST_F(CustomReportsTest, AReportEndsAtItsCommandTimeOut)
{
    account.exec(QStringLiteral("Create Table Probe10(N int)"));
    for (int n = 0; n < 10; ++n)
        account.exec(QStringLiteral("Insert Into Probe10(N) Values(%1)").arg(n));
    account.exec(QStringLiteral("Create Table Probe1000(N int)"));
    // The three copies of the digits 0 to 9 supply hundreds, tens and units, which makes the
    // thousand numbers 0 to 999.
    account.exec(QStringLiteral("Insert Into Probe1000(N) Select a.N*100+b.N*10+c.N From Probe10 a, Probe10 b, Probe10 c"));
    // The three tables give 1000 * 1000 * 1000 combinations. The sum is always above -1, so the
    // condition excludes none, but it needs a row of each table to be worked out.
    addReport(QStringLiteral("SQLUR07"), QStringLiteral("UR0007"), QStringLiteral("urLong"),
              "Select Count(*) As UserNo From Probe1000 a, Probe1000 b, Probe1000 c Where a.N+b.N+c.N>-1 And %s");
    db::Connection& connection = account.connection();
    // Kept so that the connection can be given back as it was.
    const int timeout = connection.commandTimeout();
    connection.setCommandTimeout(1);
    QElapsedTimer clock;
    clock.start();
    script.answer(ui::Answer::Ok, u("查询超时已过期。"));
    TfrmTextRunner* runner = run("TfrmText1", QStringLiteral("SQLUR07"), QStringLiteral("urLong"));
    // The time is read before anything else is done, and the time-out is restored before the first
    // assertion, which could leave the test early.
    const qint64 took = clock.elapsed();
    connection.setCommandTimeout(timeout);
    ASSERT_NE(runner, nullptr);
    EXPECT_TRUE(script.allUsed());
    // The bound is in milliseconds and generous beside a time-out of 1; it tells an ended report
    // from one that ran to its end.
    EXPECT_LT(took, 8000);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Probe1000")), 1000) << "the connection goes on";
}

// The desk's address space bounded, as a machine with 3 GB for the
// program would bound it, for the life of the object.
struct AddressSpaceLimit {
    explicit AddressSpaceLimit(rlim_t bytes)
    {
        // The old limits are kept for the destructor. Only the soft limit is lowered, and it is
        // capped by the hard one because setrlimit refuses a soft limit above it.
        getrlimit(RLIMIT_AS, &before);
        rlimit bounded = before;
        bounded.rlim_cur = std::min(bytes, before.rlim_max);
        set = setrlimit(RLIMIT_AS, &bounded) == 0;
    }
    ~AddressSpaceLimit()
    {
        // Limits that were not changed are not written back.
        if (set)
            setrlimit(RLIMIT_AS, &before);
    }
    rlimit before{};
    // Tells the test whether the bound took effect; without it the test would prove nothing and
    // has to stop.
    bool set = false;
};

// A report whose text builds a value or a result larger than a desk holds
// leaves the desk standing with 3 GB of address space, on both servers:
// Replicate, Space and Replace give no more than non-max text's 8,000
// characters, and a result past what a dataset may hold (lowered here, to
// keep the test short) is refused with a message before the memory is
// taken, the connection going on.
TEST_F(CustomReportsTest, AReportBuildingHugeValuesOrResultsLeavesTheDeskStanding)
{
    // The cast makes the whole product an rlim_t; as int, 3 * 1024 * 1024 * 1024 = 3221225472
    // would overflow. Declared first, the limit is also the last local object to go.
    const AddressSpaceLimit limit(rlim_t(3) * 1024 * 1024 * 1024);
    ASSERT_TRUE(limit.set);
    // Replicate and Space ask for 900 million characters each. In Computer, 40 letters a would
    // each become 8000 z, 320000 and more in all. The condition on 乙 leaves one log line, so one
    // row is enough to look at.
    addReport(QStringLiteral("SQLUR08"), QStringLiteral("UR0008"), QStringLiteral("urHuge"),
              "Select Replicate('x', 900000000) As UserNo, ActionDate As OrderDate, Space(900000000) As ActionContent, "
              "Replace(Replicate('ab', 40), 'a', Replicate('z', 8000)) As Computer "
              "From XTUserLog Where UserNo='乙' And %s");
    TfrmTextRunner* huge = run("TfrmText1", QStringLiteral("SQLUR08"), QStringLiteral("urHuge"));
    ASSERT_NE(huge, nullptr);
    ASSERT_TRUE(huge->dtsReport->isOpen());
    // Each value is cut to 8000 characters. In Computer they are all z, because the first replaced
    // letter fills the limit before a b is reached.
    EXPECT_EQ(column(huge, "UserNo"), QStringList{QString(8000, QLatin1Char('x'))});
    EXPECT_EQ(column(huge, "ActionContent").value(0).size(), 8000);
    EXPECT_EQ(column(huge, "Computer").value(0), QString(8000, QLatin1Char('z')));
    EXPECT_TRUE(script.allUsed());

    account.exec(QStringLiteral("Create Table Probe10(N int)"));
    for (int n = 0; n < 10; ++n)
        account.exec(QStringLiteral("Insert Into Probe10(N) Values(%1)").arg(n));
    // The report's rows come a screen at a time; whatever reads them all
    // (an export, a sort, a whole read) stops at the dataset's limit.
    const std::size_t held = db::setDatasetMemoryLimit(16 * 1024 * 1024);
    // The limit has to hold whether the rows are read at once on opening or only fetched as they
    // are asked for.
    for (const bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand);
        db::DataSet rows(&account.connection());
        rows.setReadingOnly(true);
        rows.setFetchOnDemand(onDemand);
        // Four times the ten rows give 10000 rows of 8000 characters, 80 million in all, against a
        // limit of 16777216 bytes.
        rows.setCommandText(QStringLiteral("Select Replicate('x', 8000) As UserNo From Probe10 a, Probe10 b, Probe10 c, Probe10 d"));
        try {
            rows.open();
            // Fetching on demand may open without trouble, so the rest is read here; the error may
            // come from either call, and the failure below is reached only if neither throws.
            rows.fetchAll();
            ADD_FAILURE() << "read " << rows.recordCount() << " rows";
        } catch (const db::Error& e) {
            // The message names the limit in megabytes, 16 for the 16 * 1024 * 1024 bytes set
            // above.
            EXPECT_EQ(e.message(), db::serverMessage(db::ServerError::ResultTooLarge, {QStringLiteral("16")}));
        }
    }
    db::setDatasetMemoryLimit(held);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From Probe10")), 10) << "the connection goes on";
}

// Tries a template and a field name that each carry a second statement, and checks after each that
// the passwords and the log are as before.
TEST_F(CustomReportsTest, AHostileReportTextOrFieldChangesNothing)
{
    // The template tries to set this password; no operator has it at the start, so one hit would
    // show that the update ran.
    const QString passwords = QStringLiteral("Select Count(*) From JBUser Where Password='owned'");
    const auto unchanged = [&] {
        EXPECT_EQ(count(passwords), 0);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent In ('上周一','上周六','本周一')")), 3);
    };

    // A second statement hidden behind a doubled ] is refused when the runner opens.
    addReport(QStringLiteral("SQLUR03"), QStringLiteral("UR0003"), QStringLiteral("urBracket"),
              "select UserNo as [x]]'], ActionContent from XTUserLog where %s ; update JBUser set Password='owned' --'");
    script.answer(ui::Answer::Ok, u("自定义报表的SQL语句只能是一条查询语句！"));
    TfrmTextRunner* bracket = run("TfrmText1", QStringLiteral("SQLUR03"), QStringLiteral("urBracket"));
    ASSERT_NE(bracket, nullptr);
    EXPECT_FALSE(bracket->dtsReport->isOpen());
    unchanged();

    // A field whose name is a statement, as rows written before the editor
    // refused such names hold it: a value typed in its slot runs nothing.
    addReport(QStringLiteral("SQLUR04"), QStringLiteral("UR0004"), QStringLiteral("urField"));
    // The doubled quotes are for the insert: four in the literal are two in the stored name, as
    // the message below shows it.
    addField(QStringLiteral("QF1"), QStringLiteral("UR0004"), QStringLiteral("x='''' ; delete from XTUserLog --"), 21, 0, u("内容"));
    TfrmTextRunner* field = run("TfrmText1", QStringLiteral("SQLUR04"), QStringLiteral("urField"));
    ASSERT_NE(field, nullptr);
    // An empty slot adds no condition, so the report opens and shows its rows in spite of the
    // unusable name.
    EXPECT_TRUE(column(field, "ActionContent").contains(u("本周一")));
    qobject_cast<QLineEdit*>(field->filterControl(QStringLiteral("suiEdt1")))->setText(QStringLiteral("y"));
    // The message names the field by its caption and its stored name, so the user can find the row
    // to change.
    script.answer(ui::Answer::Ok, u("查询条件“内容”的字段名“x='' ; delete from XTUserLog --”不是列名！"));
    // Called directly, the runner's own method has to catch the error; thrown on, it would end the
    // test.
    field->suiBtQueryClick();
    unchanged();
    EXPECT_TRUE(script.allUsed());
}

TEST_F(CustomReportsTest, TheRunnerOpensWithoutAMessageAndReadsOnly)
{
    addReport(QStringLiteral("SQLUR05"), QStringLiteral("UR0005"), QStringLiteral("urOpen"));
    // The report has no date row, so TfrmText falls back to the current month; it must open
    // without a message as TfrmText1 does.
    for (const char* runner : {"TfrmText1", "TfrmText"}) {
        TfrmTextRunner* form = run(runner, QStringLiteral("SQLUR05"), QStringLiteral("urOpen"));
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->dtsReport->isOpen()) << runner;
    }
    EXPECT_TRUE(script.allUsed()) << "no box on the first opening";

    // The rows are read in a read-only scope: text that got past the check
    // would still write nothing.
    for (const bool onDemand : {false, true}) {
        db::DataSet rows(&account.connection());
        rows.setReadingOnly(true);
        rows.setFetchOnDemand(onDemand);
        // The text goes straight to a dataset, past IsOneReadingSelect, so that the read-only
        // setting is the one thing left to stop the Delete.
        rows.setCommandText(QStringLiteral("Select * From XTUserLog Delete From XTUserLog"));
        // The lines are counted before the attempt and again after it, so the check does not
        // depend on how many the log holds.
        const int lines = count(QStringLiteral("Select Count(*) From XTUserLog"));
        EXPECT_THROW(rows.open(), db::Error);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From XTUserLog")), lines);
    }
}
