// The record editor base on a real account, driven through a supplier list
// and its editor: modes, the save road (new key, DownLogNo, reload message
// before the log line), continued entry, the close question, how failed
// saves are told, and a record text that would write refused.

#include "BaseDemoForms.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

using forms::TfrmRootSet;
using forms_test::TfrmDemoSupplierEdit;
using forms_test::TfrmDemoSupplierInfo;
using forms_test::typeInto;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using testing_support::settle;

namespace {

// A supplier list that notes, when told of a save, how many log lines exist.
class RecordingList : public TfrmDemoSupplierInfo {
public:
    // May stay empty, in which case a save is passed on without a note.
    std::function<void()> onSaved;
    // The callback runs before the base class handles the message, so it sees the log as it stands
    // before the list's own handling of the save.
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override
    {
        if (message == ui::RecordSaved && onSaved)
            onSaved();
        return TfrmDemoSupplierInfo::handleMessage(message, wParam, lParam);
    }
};

// Opens one list over an account with a single supplier and reaches the editor through it, so a
// test drives the same path as a user of the list.
struct RootSetFixture : ::testing::Test {
    AccountFixture account;
    QMdiArea area;
    // Not owned here: the list is an MDI form that goes when TearDown closes the windows of the
    // area.
    RecordingList* list = nullptr;

    void SetUp() override
    {
        area.resize(1000, 700);
        area.show();
        ui::setMdiArea(&area);
        // The type number is also the start of the keys given to new suppliers of this type, as in
        // 1111000001.
        account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                    "Values('11110001','001','原料供应商','0','11110001')"));
        // DownLogNo 7 is the highest in the table, so the first save must store 8. The key 001
        // would lose its zeros if it were handled as a number.
        account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo,StopFlag,DownLogNo) "
                                    "Values('001','A01','老供应商','11110001',0,7)"));
        // Cleared before the list opens, so the list's own entry line is still in the log during
        // the tests; actionLines() filters it out.
        account.exec(QStringLiteral("Delete From XTUserLog"));
        list = new RecordingList;
        list->Open();
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        settle();
        ui::setMdiArea(nullptr);
    }

    // The cast is unchecked and EditForm must already be set, so call this only once the list has
    // opened its editor. The editor outlasts its modal run, and a test may read its data set
    // afterwards.
    TfrmDemoSupplierEdit& editor() { return *static_cast<TfrmDemoSupplierEdit*>(list->EditForm); }

    QStringList logLines() { return account.column(QStringLiteral("Select ActionContent From XTUserLog Order By LogID")); }
    // Entry and leave lines contain the word 模块 and the action lines do not, so dropping lines
    // with that word leaves what the saves wrote.
    QStringList actionLines()
    {
        QStringList lines;
        for (const QString& line : logLines())
            if (!line.contains(QStringLiteral("模块")))
                lines << line;
        return lines;
    }

    // Runs the editor as the list's button does; body drives the shown editor.
    void run(ScriptedDialogs& script, const std::function<void(TfrmDemoSupplierEdit&)>& body,
             const std::function<void()>& open)
    {
        // The script must be registered before open() is called, because open() blocks in the
        // modal run and returns only after body has finished. Activating the frame lets the focus
        // checks in body work.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            body(editor());
            return frame.result();
        });
        open();
    }
};

} // namespace

TEST_F(RootSetFixture, AddingGivesTheNextKeyAndDownLogNoReloadsTheListFirstAndContinues)
{
    ScriptedDialogs script;
    QStringList logWhenReloaded;
    // Notes the number of action lines at each reload. The first save finds 0 and the second finds
    // 1, its own line not being there yet.
    list->onSaved = [&] { logWhenReloaded << QString::number(actionLines().size()); };
    // The selected type supplies both the SupplierTypeNo of the new record and the first part of
    // its key.
    list->SelectedTypeNo = QStringLiteral("11110001");
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            EXPECT_EQ(e.EditMode, TfrmRootSet::AddMode);
            EXPECT_TRUE(e.dtsBaseInfo->isEmpty()) << "add mode opens no record";
            testing_support::saveScreenshot(&e, QStringLiteral("frmSupplierEdit-add"));
            typeInto(e.edtCode, QStringLiteral("B01"));
            typeInto(e.edtName, QStringLiteral("新供应商"));
            // Written straight into the field, past the edits, to show that the save puts its own
            // key over whatever is there.
            e.dtsBaseInfo->fieldByName(QStringLiteral("SupplierNo")).setAsString(QStringLiteral("typed"));
            e.suichkContinue->setChecked(true);
            // Answers are queued before the click, since the message appears inside the click and
            // has to find its answer there.
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
            EXPECT_TRUE(e.isVisible()) << "continued entry keeps the editor open";
            EXPECT_EQ(e.EditMode, TfrmRootSet::AddMode);
            EXPECT_EQ(e.KeyValue, QString());
            EXPECT_EQ(e.edtCode->text(), QStringLiteral("B01")) << "the new record starts as a copy";
            EXPECT_EQ(e.dtsBaseInfo->fieldByName(QStringLiteral("SupplierTypeNo")).asString(), QStringLiteral("11110001"));
            EXPECT_EQ(QApplication::focusWidget(), e.edtCode);
            // Only the code is changed for the second record; its name and type come from the
            // copy, as the rows checked below show.
            typeInto(e.edtCode, QStringLiteral("B02"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suichkContinue->setChecked(false);
            e.suibtSave->click();
            EXPECT_FALSE(e.isVisible()) << "without continued entry the editor closes";
        },
        [&] { list->bAddClick(); });
    // The keys are the type 11110001 followed by 01 and 02, and DownLogNo runs 7, 8, 9 across the
    // old and the two new records.
    EXPECT_EQ(account.column(QStringLiteral("Select SupplierNo+'|'+SupplierCode+'|'+SupplierName+'|'+SupplierTypeNo+'|'+"
                                            "Cast(DownLogNo As varchar) From JBSupplier Order By SupplierNo")),
              (QStringList{"001|A01|老供应商|11110001|7", "1111000001|B01|新供应商|11110001|8",
                           "1111000002|B02|新供应商|11110001|9"}))
        << "the typed key is replaced; DownLogNo counts on from the table's highest";
    EXPECT_EQ(logWhenReloaded, (QStringList{"0", "1"})) << "the list reloads before the log line is written";
    EXPECT_EQ(list->dtsBaseData->recordCount(), 3);
    EXPECT_EQ(actionLines(), (QStringList{"新增完毕供应商编辑", "新增完毕供应商编辑"}));
}

TEST_F(RootSetFixture, EditingKeepsTheKeyStampsDownLogNoAndFindsATextKeyWithLeadingZeros)
{
    ScriptedDialogs script;
    // The editor opens the list's current record, so the list has to stand on one first.
    list->dtsBaseData->first();
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            ASSERT_EQ(e.dtsBaseInfo->recordCount(), 1) << "the record keyed '001' is found as text";
            EXPECT_EQ(e.edtName->text(), QStringLiteral("老供应商"));
            EXPECT_TRUE(e.edtName->isEnabled());
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();   // nothing changed but DownLogNo
        },
        [&] { list->bEditClick(); });
    // Still one row with the key 001, so the save updated the record. DownLogNo went from 7 to 8
    // although no input was touched.
    EXPECT_EQ(account.column(QStringLiteral("Select SupplierNo+'|'+Cast(DownLogNo As varchar) From JBSupplier")),
              QStringList{"001|8"});
    EXPECT_EQ(actionLines(), QStringList{"修改完毕供应商编辑"});
    EXPECT_EQ(list->CurrentKey(), QStringLiteral("001")) << "back on the edited row";
}

TEST_F(RootSetFixture, ViewModeIsReadOnlyAndNeverAsksOnClose)
{
    ScriptedDialogs script;
    list->dtsBaseData->first();
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            EXPECT_EQ(e.EditMode, TfrmRootSet::ViewMode);
            EXPECT_FALSE(e.suibtSave->isEnabled());
            EXPECT_FALSE(e.edtCode->isEnabled());
            EXPECT_FALSE(e.chkStop->isEnabled());
            EXPECT_FALSE(e.suichkContinue->isEnabled());
            e.edtName->setFocus();
            // F5 is the save key, and in view mode it must do nothing: no success message is
            // scripted, and DownLogNo is checked to be still 7 at the end.
            QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
            QApplication::sendEvent(&e, &f5);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(e.edtName, &esc);
            EXPECT_FALSE(e.isVisible()) << "Esc closes without a question";
        },
        [&] { list->dbgBaseInfoDblClick(); });
    EXPECT_EQ(account.scalar(QStringLiteral("Select DownLogNo From JBSupplier")).toInt(), 7);
    EXPECT_TRUE(actionLines().isEmpty()) << "viewing writes no action line";
}

TEST_F(RootSetFixture, F5SavesAndClosingWithChangesAsks)
{
    ScriptedDialogs script;
    list->dtsBaseData->first();
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            typeInto(e.edtName, QStringLiteral("改过的名称"));
            // The same question is answered twice in one run: No returns to the editor with the
            // typed name intact, Yes drops it and closes.
            script.answer(ui::Answer::No, QStringLiteral("基本资料未保存,是否要退出吗？"));
            e.suibtCancel->click();
            EXPECT_TRUE(e.isVisible()) << "No keeps the editor open";
            EXPECT_EQ(e.edtName->text(), QStringLiteral("改过的名称")) << "with its changes";
            script.answer(ui::Answer::Yes, QStringLiteral("基本资料未保存,是否要退出吗？"));
            e.suibtCancel->click();
            EXPECT_FALSE(e.isVisible());
        },
        [&] { list->bEditClick(); });
    const auto& question = script.shown()[1];
    EXPECT_EQ(question.caption, QStringLiteral("询问"));
    EXPECT_EQ(question.icon, ui::MessageIcon::Question);
    EXPECT_EQ(question.buttons, ui::MessageButtons::YesNo);
    EXPECT_EQ(account.scalar(QStringLiteral("Select SupplierName From JBSupplier")).toString(), QStringLiteral("老供应商"));
    // The editor is hidden but not destroyed, so its data set can still be read, and it holds the
    // stored name again.
    EXPECT_EQ(editor().dtsBaseInfo->fieldByName(QStringLiteral("SupplierName")).asString(), QStringLiteral("老供应商"))
        << "Yes discards the changes";

    // A second run on the same list shows that the discarded edit leaves nothing behind that would
    // hinder the next one. Here F5 takes the place of the save button.
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            typeInto(e.edtName, QStringLiteral("按F5保存"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
            QApplication::sendEvent(e.edtName, &f5);
        },
        [&] { list->bEditClick(); });
    EXPECT_EQ(account.scalar(QStringLiteral("Select SupplierName From JBSupplier")).toString(), QStringLiteral("按F5保存"));
}

TEST_F(RootSetFixture, AFailedSaveTellsItsCauseAndKeepsTheRecordInEdit)
{
    ScriptedDialogs script;
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            typeInto(e.edtCode, QStringLiteral("C01"));   // no name: the column refuses null
            script.answer(ui::Answer::Ok, QStringLiteral("保存失败："));
            e.suibtSave->click();
            EXPECT_TRUE(e.isVisible());
            // Being in edit, the record accepts the missing name and the same editor can save
            // again, so the user need not start over.
            EXPECT_EQ(e.dtsBaseInfo->state(), db::DataSetState::Edit) << "the record is back in edit";
            EXPECT_EQ(QApplication::focusWidget(), e.edtCode);
            typeInto(e.edtName, QStringLiteral("补上名称"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
        },
        [&] { list->bAddClick(); });
    EXPECT_NE(script.messageTexts().value(0), QStringLiteral("保存失败，已存在相同编号"))
        << "only a duplicate key is called one";
    EXPECT_EQ(script.shown()[1].caption, QStringLiteral("错误！"));
    // Looked up by code, because the key was generated. A single result shows that the failed
    // attempt left no row next to the good one.
    EXPECT_EQ(account.column(QStringLiteral("Select SupplierName From JBSupplier Where SupplierCode='C01'")),
              QStringList{"补上名称"});
    EXPECT_EQ(actionLines(), QStringList{"新增完毕供应商编辑"}) << "the failed save wrote no line";
}

TEST_F(RootSetFixture, ContinuedEntryNeedsAnOrganisationMark)
{
    ScriptedDialogs script;
    run(script,
        [&](TfrmDemoSupplierEdit& e) {
            typeInto(e.edtCode, QStringLiteral("D01"));
            typeInto(e.edtName, QStringLiteral("机构标志"));
            e.suichkContinue->setChecked(true);
            // Cleared while the editor is open, so the save itself still works with the key made
            // earlier and only the start of the next record lacks the mark. That is why two
            // messages are scripted, success first and then the request to set the mark.
            common::OrganisationMark.clear();
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            script.answer(ui::Answer::Ok, QStringLiteral("请先设置机构标志号！"));
            e.suibtSave->click();
            EXPECT_EQ(e.dtsBaseInfo->recordCount(), 1) << "no new record";
            // No question is scripted for this close: the record has been saved and no new one was
            // begun.
            e.suibtCancel->click();
        },
        [&] {
            // The key of the add was made before the mark was cleared.
            list->bAddClick();
        });
}

// The record is read through the list's template, text an operator stored: a
// text that would write (one that went round the check made where templates
// are fetched) is refused as the editor opens, in add and in edit mode, and
// writes nothing.
TEST_F(RootSetFixture, ARecordTextThatWritesIsRefusedAndWritesNothing)
{
    // The condition replaces %s in the first statement, the second one would add a recognisable
    // log row, and the closing dashes turn anything appended into a comment.
    list->ListSql = QStringLiteral("Select * From JBSupplier Where %s; "
                                   "Insert Into XTUserLog(UserNo,ActionContent) Values('x','HACKED-BY-TEMPLATE') --");
    list->dtsBaseData->first();
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "add" : "edit");
        ScriptedDialogs script;
        // The script is set directly instead of through run(), because here there is no record to
        // drive: the body only checks that the data set stayed closed and cancels.
        script.modal([&](QDialog& frame) {
            frame.show();   // the refusal comes as the editor shows
            EXPECT_FALSE(editor().dtsBaseInfo->isOpen());
            editor().suibtCancel->click();
            return 0;
        });
        script.answer(ui::Answer::Ok, QStringLiteral("这里只能执行一条查询本账套数据的语句"));
        if (adding)
            list->bAddClick();
        else
            list->bEditClick();
        // Confirms that the refusal really appeared in this mode; without it, an editor that
        // opened silently could pass unnoticed.
        EXPECT_TRUE(script.allUsed());
    }
    // Counts by the marker text, since the list's ordinary log lines are in the same table.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='HACKED-BY-TEMPLATE'")).toInt(), 0);
}
