// The SQL template editor on a real account: a template's SELECT and columns
// saved in one transaction and used by its window at the next opening; a
// SELECT that does not translate refused with the reason; the search taking
// typed text literally; deleting a template with its columns.

#include "TemplateTempTables.h"
#include "admin/metadata/SQLMade.h"
#include "admin/operators/UserInfo.h"
#include "common/SqlTemplates.h"
#include "platform/db/DataSet.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/Translator.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using metadata::TfrmSQLMade;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// The account and the dialog script are shared by a test's body, the editor it drives and the
// checks after it; gtest builds a fresh pair for each test.
struct SQLMadeFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;

    // Runs the body inside the editor's own modal loop. The handler is queued first because
    // ShowModal does not return until the dialog is done; it shows the frame, lets pending events
    // run, then hands the editor to the body. A failed ASSERT in the body leaves only that lambda,
    // so the checks written after runEditor still run.
    void runEditor(const std::function<void(TfrmSQLMade&)>& body)
    {
        TfrmSQLMade editor;
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            body(editor);
            return 0;
        });
        editor.ShowModal();
    }
    static void chooseType(TfrmSQLMade& editor, const QString& type) { editor.cbxFilterType->setCurrentText(type); }
    // Moves the master's current row, which decides the rows dtsDetail holds. The result is false
    // when the number is not among the loaded rows, so the tests choose the type first.
    static bool toTemplate(TfrmSQLMade& editor, const QString& dataNo)
    {
        return editor.dtsMaster->locate(QStringLiteral("DataNo"), db::Value(dataNo));
    }
    static QStringList names(TfrmSQLMade& editor)
    {
        QStringList names;
        for (int row = 0; row < editor.dtsMaster->rowCount(); ++row)
            names << editor.dtsMaster->value(row, editor.dtsMaster->fieldIndex(QStringLiteral("DataNo"))).toString();
        return names;
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
    // the calling test. The caption becomes part of the pending column rows at post; the account
    // has it after btnSave.
    static void setColumnCaption(TfrmSQLMade& editor, const QString& field, const QString& caption)
    {
        ASSERT_TRUE(editor.dtsDetail->locate(QStringLiteral("SqFieldName"), db::Value(field)));
        editor.dtsDetail->edit();
        editor.dtsDetail->fieldByName(QStringLiteral("SqCFieldName")).setAsString(caption);
        editor.dtsDetail->post();
    }
};

} // namespace

TEST_F(SQLMadeFixture, ATemplatesSelectAndColumnsAreSavedTogetherAndItsWindowShowsThemNextTime)
{
    // The operator has narrowed a column in his column settings before.
    account.exec(QStringLiteral("Update XTSqlField Set CClientName='自定', ClientWidth=33 Where DataNo='SQLUser' And SqFieldName='Memo'"));
    // Keeps the %s where a window's conditions go and adds one computed column. For the operator
    // with code system and name 系统管理员, UserTitle is 'system-系统管理员', the value looked for in the
    // list at the end.
    const QString newSql = QStringLiteral("Select UserNo,UserCode,UserName,Password,StopFlag,SystemFlag,Memo,DownLogNo,"
                                          "UserCode+'-'+UserName As UserTitle\nFrom JBUser\nWhere %s");
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("基本资料"));
        ASSERT_TRUE(toTemplate(editor, QStringLiteral("SQLUser")));
        EXPECT_EQ(editor.edtName->text(), QStringLiteral("操作员资料"));
        EXPECT_TRUE(editor.memSql->toPlainText().contains(QStringLiteral("From JBUser")));
        editor.memSql->setPlainText(newSql);
        setColumnCaption(editor, QStringLiteral("UserName"), QStringLiteral("姓名"));
        // The new row's SqFieldName must be the alias used in newSql, since that ties the column
        // settings to the SELECT's output. Serial number 99 puts it behind the shipped columns.
        editor.dtsDetail->append();
        editor.dtsDetail->fieldByName(QStringLiteral("SerialNo")).setAsInteger(99);
        editor.dtsDetail->fieldByName(QStringLiteral("SqFieldName")).setAsString(QStringLiteral("UserTitle"));
        editor.dtsDetail->fieldByName(QStringLiteral("SqCFieldName")).setAsString(QStringLiteral("操作员"));
        editor.dtsDetail->fieldByName(QStringLiteral("FieldWidth")).setAsInteger(140);
        editor.dtsDetail->post();
        testing_support::saveScreenshot(&editor, QStringLiteral("frmSQLMade"));
        // A single click has to write both the SELECT and the column rows. Cancel comes after it
        // with nothing left pending, and the empty message list below shows that neither button
        // asked or reported anything.
        editor.btnSave->click();
        editor.btnCancel->click();
    });
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join('|').toStdString();
    EXPECT_EQ(common::GetModuleSql(account.connection(), QStringLiteral("SQLUser")).value_or(QString()), newSql);
    // Each string is caption, operator's caption and operator's width, in serial order. Memo was
    // set to 自定 and 33 above and comes back as 备注 and 160, so saving puts the operator's settings
    // back to the template's, even for a column the test did not edit. UserTitle gets its 140 from
    // FieldWidth.
    EXPECT_EQ(account.column(QStringLiteral("Select SqCFieldName+'|'+CClientName+'|'+Cast(ClientWidth As varchar) From XTSqlField "
                                            "Where DataNo='SQLUser' And SqFieldName In ('UserName','Memo','UserTitle') Order By SerialNo")),
              (QStringList{"姓名|姓名|120", "备注|备注|160", "操作员|操作员|140"}));

    // The operators' list opened afterwards shows the new column.
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // The area has to be set before the list opens. It is a local object, so the pointer is taken
    // back at the end of the test, before the area is destroyed.
    ui::setMdiArea(&area);
    auto* list = new operators::TfrmUserInfo;
    list->Open();
    // A negative result means the grid has no such column, so this proves the saved column row
    // reached the window. The value check that follows proves the saved SELECT did too.
    const int column = list->dbgBaseInfo->columnOfField(QStringLiteral("UserTitle"));
    ASSERT_GE(column, 0);
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("UserTitle")).asString(), QStringLiteral("system-系统管理员"));
    area.closeAllSubWindows();
    QApplication::processEvents();
    ui::setMdiArea(nullptr);
}

TEST_F(SQLMadeFixture, ASelectThatDoesNotTranslateIsRefusedWithItsReason)
{
    const QString before = common::GetModuleSql(account.connection(), QStringLiteral("SQLUser")).value_or(QString());
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("基本资料"));
        ASSERT_TRUE(toTemplate(editor, QStringLiteral("SQLUser")));
        // The text breaks off after Group, with no By and no column, so it cannot be parsed even
        // once %s is filled in.
        editor.memSql->setPlainText(QStringLiteral("Select UserNo From JBUser Where %s Group"));
        editor.edtName->setText(QStringLiteral("改过的名称"));
        // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand
        // to make the editor take the name over.
        emit editor.edtName->textEdited(editor.edtName->text());
        // The answer is queued before the click because the message box opens, and waits, inside
        // click().
        script.answer(ui::Answer::Ok, QStringLiteral("保存数据失败！"));
        editor.btnSave->click();
        // The edits stay in the window for a second try.
        EXPECT_EQ(editor.dtsMaster->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("改过的名称"));
    });
    // ASSERT rather than EXPECT, as front() on an empty list is undefined.
    ASSERT_EQ(script.messageTexts().size(), 1);
    EXPECT_TRUE(script.messageTexts().front().contains(QStringLiteral("原因："))) << script.messageTexts().front().toStdString();
    // A message longer than the heading and its label must carry some reason text, whatever the
    // translator's wording is.
    EXPECT_GT(script.messageTexts().front().size(), QStringLiteral("保存数据失败！\n原因：").size());
    // The name alone would have been a valid change. Finding both the SELECT and the name as they
    // were shows that the refusal covers the whole save.
    EXPECT_EQ(common::GetModuleSql(account.connection(), QStringLiteral("SQLUser")).value_or(QString()), before);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Name From XTSqlData Where DataNo='SQLUser'")).toString(), QStringLiteral("操作员资料"));
}

TEST_F(SQLMadeFixture, AMisspeltStatementIsRefusedWithAChineseSentenceBeforeTheTranslatorsText)
{
    const QString misspelt = QStringLiteral("Selec UserNo From JBUser Where %s");
    QString translatorText;
    try {
        // The same misspelt statement with %s replaced by ' 1=1 ', hence the two blanks after
        // Where and the one at the end. Calling the translator directly gives the expected text
        // without copying its wording into the test.
        db::tsql::translate(QStringLiteral("Selec UserNo From JBUser Where  1=1 "), &account.connection().catalogue());
    } catch (const db::Error& error) {
        translatorText = error.message();
    }
    // With an empty text the comparison at the end would ask only for the fixed sentence and prove
    // nothing about the translator's part.
    ASSERT_FALSE(translatorText.isEmpty());
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("基本资料"));
        ASSERT_TRUE(toTemplate(editor, QStringLiteral("SQLUser")));
        editor.memSql->setPlainText(misspelt);
        script.answer(ui::Answer::Ok, QStringLiteral("保存数据失败！"));
        editor.btnSave->click();
    });
    // Comparing the whole list checks three things at once: there is one message, the Chinese
    // sentence comes first, and the translator's text follows unaltered.
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("保存数据失败！\n原因：SQL语句有误：") + translatorText});
}

TEST_F(SQLMadeFixture, TheColumnGridShowsItsSerialNumberOnce)
{
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("基本资料"));
        ASSERT_TRUE(toTemplate(editor, QStringLiteral("SQLUser")));
        ASSERT_GT(editor.dtsDetail->rowCount(), 0);
        QStringList titles;
        // The number can appear in two places: the grid's row numbers, whose title is not among
        // the model's headers, and a model column titled 序号. Both are collected, so showing both
        // counts 2 and showing neither counts 0, and either fails.
        if (editor.dbgDetail->rowNumbersVisible())
            titles << QStringLiteral("序号");   // the title over the row numbers
        for (int column = 0; column < editor.dbgDetail->model()->columnCount(); ++column)
            titles << editor.dbgDetail->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_EQ(titles.count(QStringLiteral("序号")), 1) << titles.join('|').toStdString();
        // The model's own row header must stay blank, or it would be one more place showing a
        // number.
        EXPECT_EQ(editor.dbgDetail->model()->headerData(0, Qt::Vertical).toString(), QString());
        editor.btnCancel->click();
    });
}

TEST_F(SQLMadeFixture, TheSearchTakesTheTypedTextLiterallyWithinTheType)
{
    // The number contains both LIKE wildcards, so a literal search and a pattern search give
    // different results.
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQL_50%','五成','基本资料','Select 1')"));
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("基本资料"));
        // The first two cases show that both the number and the name are searched. As a pattern,
        // '%' would match every template of the type and '_5' any character followed by 5; taken
        // literally, each finds only SQL_50%. A lone quote must find nothing and not break the
        // query.
        const struct { const char* typed; QStringList found; } cases[] = {
            {"SQLUser", {"SQLUser"}},
            {"操作员资", {"SQLUser"}},
            {"%", {"SQL_50%"}},
            {"_5", {"SQL_50%"}},
            {"'", {}},
            {"选择模块", {}},   // a template of another type
        };
        for (const auto& c : cases) {
            editor.edtSearch->setText(QString::fromUtf8(c.typed));
            editor.btnQuery->click();
            // The whole list is compared, so a surplus row fails as well as a missing one.
            EXPECT_EQ(names(editor), c.found) << c.typed;
        }
    });
}

TEST_F(SQLMadeFixture, DeletingATemplateTakesItsColumnsWithItAndAsksNothing)
{
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLScratch','草稿','报表','Select 1 As A Where %s')"));
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName) Values('SQLScratch',1,'A','甲')"));
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("报表"));
        ASSERT_TRUE(toTemplate(editor, QStringLiteral("SQLScratch")));
        EXPECT_EQ(editor.dtsDetail->recordCount(), 1);
        // No save follows: the delete button writes to the account by itself, as the two counts
        // after the editor show.
        editor.btnDelete->click();
        EXPECT_FALSE(names(editor).contains(QStringLiteral("SQLScratch")));
    });
    // A confirmation would have appeared here as a message, so an empty list means the delete did
    // not ask.
    EXPECT_TRUE(script.messageTexts().isEmpty());
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTSqlField Where DataNo='SQLScratch'")).toInt(), 0);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTSqlData Where DataNo='SQLScratch'")).toInt(), 0);
}

TEST_F(SQLMadeFixture, ColumnRowsThatCannotBeWrittenStopTheSaveBeforeAnythingIsWritten)
{
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("基本资料"));
        ASSERT_TRUE(toTemplate(editor, QStringLiteral("SQLUser")));
        editor.edtName->setText(QStringLiteral("操作员"));
        emit editor.edtName->textEdited(editor.edtName->text());
        editor.dtsDetail->append();
        // The data set accepts the duplicate number at post; it is the save that finds it.
        editor.dtsDetail->fieldByName(QStringLiteral("SerialNo")).setAsInteger(2);   // taken by UserCode
        editor.dtsDetail->fieldByName(QStringLiteral("SqFieldName")).setAsString(QStringLiteral("Password"));
        editor.dtsDetail->post();
        script.answer(ui::Answer::Ok, QStringLiteral("序号重复"));
        editor.btnSave->click();
        // Nothing was written, and the template's change is still pending: fixed, it saves.
        EXPECT_EQ(account.scalar(QStringLiteral("Select Name From XTSqlData Where DataNo='SQLUser'")).toString(),
                  QStringLiteral("操作员资料"));
        // The refused row is still in the data set as its last one, so the test goes back to it
        // and gives it the free number 7.
        editor.dtsDetail->last();
        editor.dtsDetail->edit();
        editor.dtsDetail->fieldByName(QStringLiteral("SerialNo")).setAsInteger(7);
        editor.dtsDetail->post();
        // No answer is queued for this second save, which must pass silently and write both the
        // name changed before the refusal and the corrected row.
        editor.btnSave->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar(QStringLiteral("Select Name From XTSqlData Where DataNo='SQLUser'")).toString(), QStringLiteral("操作员"));
    EXPECT_EQ(account.scalar(QStringLiteral("Select SqFieldName From XTSqlField Where DataNo='SQLUser' And SerialNo=7")).toString(),
              QStringLiteral("Password"));
}

// A template runs in every operator's session: a text that is not one
// SELECT reading the account's data (a write appended to 进货订单's) is not
// saved and the message says why; a group's row keeps its empty text. A
// text stored around the editor does not run where a window fetches it.
TEST_F(SQLMadeFixture, ATextThatIsNotOneReadingSelectIsNotSavedAndDoesNotRun)
{
    const QString dataNo = QStringLiteral("SQLJHOrder");
    const QString before = account.scalar(QStringLiteral("Select DataSql From XTSqlData Where DataNo='SQLJHOrder'")).toString();
    // Counts the log rows carrying the marker that the writing texts would leave. It must be 0
    // after the refused saves and again after the fetch.
    const QString hacked = QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='HACKED-BY-TEMPLATE'");
    // The semicolon ends the template's own SELECT, and the closing dashes turn whatever would
    // follow into a comment.
    const QString appended = QStringLiteral("; update XTUserLog set ActionContent='HACKED-BY-TEMPLATE' --");
    const QString refused = QStringLiteral("保存数据失败！\n原因：SQLJHOrder的SQL语句只能是一条查询本账套数据的SELECT语句（可以使用临时表），"
                                           "不能修改数据或执行其他语句");
    runEditor([&](TfrmSQLMade& editor) {
        chooseType(editor, QStringLiteral("单据"));
        ASSERT_TRUE(toTemplate(editor, dataNo));
        EXPECT_EQ(editor.edtName->text(), QStringLiteral("进货订单"));
        // Four ways of not being one reading SELECT: a write after a valid SELECT, a write alone,
        // a SELECT that creates a table through Into, and two SELECTs with no separator between
        // them. All get the same message.
        for (const QString& text : {before + appended, QStringLiteral("Update XTUserLog Set ActionContent='HACKED-BY-TEMPLATE'"),
                                    QStringLiteral("Select * Into #Copy From XTUserLog"),
                                    QStringLiteral("Select * From XTUserLog Where %s Select * From JBUser")}) {
            editor.memSql->setPlainText(text);
            script.answer(ui::Answer::Ok, refused);
            editor.btnSave->click();
        }
        // A text reading the session's temp tables is one the windows run.
        editor.memSql->setPlainText(QStringLiteral("Select a.* From XTUserLog a Left Join #Picked p On p.LogID=a.LogID"));
        editor.btnSave->click();
        // Puts the shipped text back, which the comparison with before relies on.
        editor.memSql->setPlainText(before);
        editor.btnSave->click();
        // a group's row, whose text is empty
        editor.btnAdd->click();
        editor.edtDataNo->setText(QStringLiteral("XTGroupNew"));
        emit editor.edtDataNo->textEdited(editor.edtDataNo->text());
        editor.edtName->setText(QStringLiteral("新分组"));
        emit editor.edtName->textEdited(editor.edtName->text());
        editor.cbxDataType->setCurrentText(QStringLiteral("0"));
        editor.btnSave->click();
    });
    EXPECT_TRUE(script.allUsed()) << script.messageTexts().join('|').toStdString();
    // Four refusals and nothing else: the temp table text, the restored text and the group's row
    // were saved without a message.
    EXPECT_EQ(script.messageTexts().size(), 4) << script.messageTexts().join('|').toStdString();
    EXPECT_EQ(account.scalar(QStringLiteral("Select DataSql From XTSqlData Where DataNo='SQLJHOrder'")).toString(), before);
    EXPECT_EQ(account.scalar(QStringLiteral("Select IsNull(DataSql,'') From XTSqlData Where DataNo='XTGroupNew'")).toString(), QString());
    EXPECT_EQ(account.scalar(hacked).toInt(), 0);

    // Writes past the editor's check, straight into the table. The quotes inside the appended text
    // are doubled because it goes into a quoted SQL literal.
    account.exec(QStringLiteral("Update XTSqlData Set DataSql=DataSql+'%1' Where DataNo='SQLJHOrder'")
                     .arg(QString(appended).replace(QLatin1Char('\''), QStringLiteral("''"))));
    script.answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！"));
    // The fetch reports the text and returns no value, so the caller has no SQL to run; the count
    // below confirms that the update did not happen.
    EXPECT_FALSE(common::GetModuleSql(account.connection(), dataNo).has_value());
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar(hacked).toInt(), 0);
}

// Every template the account ships is one reading SELECT and runs, its
// conditions neutral and its parameters Null, in the reading scope a
// window's template runs in; the temp tables a template reads are there, as
// the window that runs it makes them first.
TEST_F(SQLMadeFixture, EveryShippedTemplateReadsInTheReadingScope)
{
    db::DataSet templates(&account.connection());
    templates.setCommandText(QStringLiteral("Select DataNo,DataSql From XTSqlData Order By DataNo"));
    templates.open();
    int opened = 0;
    // The first alternative swallows quoted strings, so a colon inside one is not taken for a
    // parameter. In "T>'08:30' And No=:UserNo" the first match is '08:30' with an empty capture,
    // the second captures UserNo. The lookbehind skips a colon that follows another colon or a
    // word character.
    static const QRegularExpression parameter(QStringLiteral("'[^']*'|(?<![:\\w]):([A-Za-z_]\\w*)"));
    for (templates.first(); !templates.eof(); templates.next()) {
        const QString dataNo = templates.fieldByName(QStringLiteral("DataNo")).asString();
        const QString sql = templates.fieldByName(QStringLiteral("DataSql")).asString();
        // Rows without a text, such as those of groups, have nothing to run.
        if (sql.trimmed().isEmpty())
            continue;
        SCOPED_TRACE(dataNo.toStdString());
        for (const QString& statement : dbbuild::templateTempTables(sql))
            account.exec(statement);
        EXPECT_TRUE(common::IsReadingTemplate(account.connection(), sql));
        db::DataSet rows(&account.connection());
        rows.setLockType(db::LockType::ReadOnly);
        rows.setReadingOnly(true);
        rows.setCommandText(QString(sql).replace(QStringLiteral("%s"), QStringLiteral(" 1=1 ")));
        // A match with an empty capture was a quoted string and is passed over. A name found twice
        // is simply set to Null again.
        for (auto m = parameter.globalMatch(sql); m.hasNext();)
            if (const QString name = m.next().captured(1); !name.isEmpty())
                rows.parameters().set(name, db::Value());
        try {
            rows.open();
            ++opened;
        } catch (const db::Error& e) {
            // ADD_FAILURE does not end the test, so one run lists every template that fails, each
            // named by SCOPED_TRACE.
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    // Without this the test would pass on an account with no templates at all.
    EXPECT_GT(opened, 0);
}
