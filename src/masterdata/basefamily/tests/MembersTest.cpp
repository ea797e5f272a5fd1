// The members of the base-data family on a real account: every editor's code
// numbering and required inputs in their order, the in/out type's integer
// key, the process editor's transaction, the category dialogs, the report
// items of the lists and F2's development menu.

#include "masterdata/basefamily/CategoryDialogs.h"
#include "masterdata/basefamily/InOutTypeEdit.h"
#include "masterdata/basefamily/RePayEdit.h"
#include "forms/Select.h"
#include "forms/TypeEdit.h"
#include "platform/db/DataSet.h"
#include "support/Screenshots.h"
#include "masterdata/basefamily/tests/BaseFamilyFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace basefamily;
using basefamily_test::BaseFamilyFixture;
using basefamily_test::typeInto;

namespace {

using Fill = std::function<void(forms::TfrmRootSet&, testing_support::ScriptedDialogs&)>;

// The box is looked up when the step runs, not when the table is built, because no editor exists
// yet at that point. The lambda keeps the bare pointers, so the arguments must be string literals
// or otherwise outlive the table. A missing box ends this fill alone, since ASSERT_NE returns from
// the lambda, and the test goes on.
Fill type(const char* objectName, const char* text)
{
    return [=](forms::TfrmRootSet& e, testing_support::ScriptedDialogs&) {
        auto* box = e.findChild<QLineEdit*>(QString::fromLatin1(objectName));
        ASSERT_NE(box, nullptr) << objectName;
        typeInto(box, QString::fromUtf8(text));
    };
}

// Sets a linked field through SetLinked, with no picker opened. The key and the shown name are
// passed separately, so a row can pair any key with any caption. The name is read as UTF-8 because
// it holds Chinese text, the key as Latin-1.
Fill link(const char* keyField, const char* key, const char* name)
{
    return [=](forms::TfrmRootSet& e, testing_support::ScriptedDialogs&) {
        e.SetLinked(QString::fromLatin1(keyField), QString::fromLatin1(key),
                                                      QString::fromUtf8(name));
    };
}

// One refused save and its cure: the save must show the message, then the fill removes its cause
// so that the next save gets as far as the following check.
struct Step {
    const char* message;   // shown by the save before the fill
    const char* focus;     // object name of the input focused after it; "" the focus stays
    Fill fill;
};

// One list's run from an empty editor to a saved row. The steps must stand in the order in which
// the editor checks its inputs, because each save is expected to stop at the first input still
// missing.
struct MemberCase {
    const char* list;
    // Statements are split at each semicolon, so a value in the seed must not contain one. An
    // empty string seeds nothing.
    const char* seed;          // rows the table holds before
    std::vector<Step> steps;
    const char* codeQuery;     // the code of the saved row
    const char* expectedCode;
};

// Where no code is typed, the expected one comes from the editor's numbering. For the store, A01
// is not numeric and 1000 has four digits, so 007 is the one that counts and 008 follows. For the
// process, the three-digit 123 is passed over and the first four-digit code, 0001, is given.
std::vector<MemberCase> memberCases()
{
    return {
        {"frmClientLevelInfo", "",
         {{"级别编号不能为空", "", type("edtCode", "05")}, {"级别名称不能为空", "", type("edtName", "五级客户")}},
         "Select LevelCode From JBClientLevel Where LevelName='五级客户'", "05"},
        // The code is numbered before the checks: over the numeric three-digit codes only.
        {"frmStoreInfo",
         "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000001','A01','甲');"
         "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000002','1000','乙');"
         "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000003','007','丙')",
         {{"仓库名称不能为空", "edtName", type("edtName", "新仓")}},
         "Select StoreCode From JBStore Where StoreName='新仓'", "008"},
        {"frmBrandInfo", "",
         {{"品牌编号不能为空", "edtCode", type("edtCode", "B1")}, {"品牌名称不能为空", "edtName", type("edtName", "牌子")}},
         "Select BrandCode From JBBrand Where BrandName='牌子'", "B1"},
        {"frmWCenter", "",
         {{"名称不能为空", "edtName", type("edtName", "二车间")}},
         "Select WCenterCode From JBWCenter Where WCenterName='二车间'", "00010"},
        {"frmProcess", "Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName) Values('1111000001','123','旧')",
         {{"工序名称不能为空", "edtName", type("edtName", "车削")},
          {"工作中心不能为空", "edtWCenter", link("WCenterNo", "1111000001", "一车间")},
          {"默认执行员工不能为空", "edtEmployee", link("EmployeeNo", "1111000001", "张工")}},
         "Select ProcessCode From JBProcess Where ProcessName='车削'", "0001"},
        {"frmInOutTypeInFo", "",
         {{"名称不能为空", "", type("edtName", "报废出库")},
          {"请选择出入库类型！", "rgInOutFlag",
           [](forms::TfrmRootSet& e, testing_support::ScriptedDialogs&) {
               // The cast is unchecked and holds because this step belongs to the list whose
               // editor is a TfrmInOutTypeEdit. The out button is stored as 1, which the query
               // below reads back.
               static_cast<TfrmInOutTypeEdit&>(e).rbOut->click();
           }}},
         "Select Cast(InOutFlag As varchar) From JBSTInOutType Where Name='报废出库'", "1"},
        {"frmRePayTypeInfo", "",
         {{"帐户编号不能为空", "", type("edtCode", "009")},
          {"帐户名称不能为空", "", type("edtName", "建设银行")},
          {"会计科目不能为空", "",
           [](forms::TfrmRootSet& e, testing_support::ScriptedDialogs&) {
               QComboBox* titles = static_cast<TfrmRePayEdit&>(e).cbAccountObj;
               // Found by caption, so the test does not depend on the order of the titles.
               // findText gives -1 when there is no such title, which the assertion stops before
               // it is used as an index.
               const int bank = titles->findText(QStringLiteral("银行存款"));
               ASSERT_GE(bank, 0);
               titles->setCurrentIndex(bank);
               // setCurrentIndex does not emit activated, which Qt sends for a choice made by the
               // user. It is emitted by hand so that whatever the editor connects to that signal
               // runs as well.
               emit titles->activated(bank);
           }}},
         "Select AccSubjectCode From JBAccountDetail Where AccSubjectName='建设银行'", "009"},
        {"frmExpenseInfo", "",
         {{"费用编号不能为空", "", type("edtCode", "E01")},
          {"费用名称不能为空", "", type("edtName", "运费")},
          {"费用项目类别不能为空", "",
           [](forms::TfrmRootSet& e, testing_support::ScriptedDialogs& script) {
               // The category button: a double click on a node picks it.
               script.modal([](QDialog& frame) {
                   frame.show();
                   auto* tree = frame.findChild<QTreeWidget*>(QStringLiteral("suitreeBase"));
                   // The second child of the root. QTreeWidgetItem::child returns null when the
                   // index is out of range, hence the check that follows.
                   QTreeWidgetItem* spending = tree->topLevelItem(0)->child(1);
                   if (!spending) {
                       // ADD_FAILURE with a return stands in for an ASSERT macro, which needs a
                       // function returning void, and this body returns the dialog's result.
                       ADD_FAILURE() << "no second category";
                       return 0;
                   }
                   EXPECT_EQ(spending->text(0).trimmed(), QStringLiteral("支出类"));
                   emit tree->itemDoubleClicked(spending, 0);
                   // Passes on the result that the double click gave the dialog. A fixed 0 here
                   // would be QDialog's Rejected.
                   return frame.result();
               });
               // The click comes after script.modal because the dialog runs inside it, so the body
               // that drives the dialog has to be waiting already.
               e.findChild<QPushButton*>(QStringLiteral("btnType"))->click();
           }}},
         "Select ExpenseCode+'|'+TypeNo From JBExpense Where ExpenseName='运费'", "E01|10002"},
    };
}

} // namespace

// For each case the save button is pressed once per step, each time expecting that step's message
// and focus, and once more when all the inputs are filled. The process case has three steps, so it
// saves four times, and the last save writes the row.
TEST_F(BaseFamilyFixture, EveryEditorNumbersItsCodeAndChecksItsInputsInOrder)
{
    for (const MemberCase& c : memberCases()) {
        SCOPED_TRACE(c.list);
        for (const QString& sql : QString::fromUtf8(c.seed).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            account.exec(sql);
        TfrmBaseList* list = openList(QString::fromLatin1(c.list));
        // Counted after the seed has run, so that the seeded rows are not taken for the new one.
        const int rowsBefore = list->dtsBaseData->recordCount();
        runEditor(list,
                  [&](forms::TfrmRootSet& e) {
                      for (const Step& step : c.steps) {
                          // click() does not move the focus, so it is put on the button first. A
                          // check that leaves the focus alone is then seen as suibtSave, which is
                          // what an empty focus in the step stands for.
                          e.suibtSave->setFocus();
                          // The answer is queued before the click, because the message box opens
                          // and must be answered while click() is still running.
                          script.answer(ui::Answer::Ok, QString::fromUtf8(step.message));
                          e.suibtSave->click();
                          const QWidget* focus = QApplication::focusWidget();
                          EXPECT_EQ(focus ? focus->objectName() : QString(),
                                    *step.focus ? QString::fromLatin1(step.focus) : QStringLiteral("suibtSave"))
                              << step.message;
                          step.fill(e, script);
                      }
                      testing_support::saveScreenshot(&e, QString::fromLatin1(c.list) + QStringLiteral("Edit"));
                      script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                      e.suibtSave->click();
                  },
                  [&] { list->bAddClick(); });
        // Comparing the whole column also proves that exactly one row was written: a second row of
        // the same name would make the list longer.
        EXPECT_EQ(account.column(QString::fromUtf8(c.codeQuery)), QStringList{QString::fromUtf8(c.expectedCode)});
        EXPECT_EQ(list->dtsBaseData->recordCount(), rowsBefore + 1) << "the list shows the new row";
        EXPECT_TRUE(script.allUsed());
        testing_support::saveScreenshot(list, QString::fromLatin1(c.list));
        ui::subWindowOf(list)->close();
    }
}

// The first half reads the defaults of a new store from its row. The second saves two work centres
// in one opening of the editor, to show that the number is drawn again for each record.
TEST_F(BaseFamilyFixture, ANewStoreIsMrpUsableAndTwoWorkCentresInARowGetTheirOwnCodes)
{
    TfrmBaseList* stores = openList(QStringLiteral("frmStoreInfo"));
    runEditor(stores,
              [&](forms::TfrmRootSet& e) {
                  auto* mrp = e.findChild<QCheckBox*>(QStringLiteral("chkMrp"));
                  // isVisibleTo asks whether the box would show once the editor does, so the
                  // answer does not depend on the editor's own state.
                  EXPECT_TRUE(mrp->isVisibleTo(&e));
                  EXPECT_TRUE(mrp->isChecked());
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtName")), QStringLiteral("原料仓"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { stores->bAddClick(); });
    // Read as code, MRP flag and stop flag: 001 is the first number in a table without stores, 1
    // the ticked box, 0 a store in use.
    EXPECT_EQ(account.column(QStringLiteral("Select StoreCode+'|'+Cast(Cast(MrpFlag As int) As varchar)+'|'+"
                                            "Cast(Cast(StopFlag As int) As varchar) From JBStore")),
              QStringList{"001|1|0"});

    TfrmBaseList* centres = openList(QStringLiteral("frmWCenter"));
    runEditor(centres,
              [&](forms::TfrmRootSet& e) {
                  // With this ticked the editor remains open after the save and is ready for the
                  // next record.
                  e.suichkContinue->setChecked(true);
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtName")), QStringLiteral("装配"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
                  // The code box is empty again, so the second record cannot reuse the first one's
                  // code and gets its own when it is saved.
                  EXPECT_TRUE(e.findChild<QLineEdit*>(QStringLiteral("edtCode"))->text().isEmpty());
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtName")), QStringLiteral("包装"));
                  // Cleared before the second save, so that this one ends the entry.
                  e.suichkContinue->setChecked(false);
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { centres->bAddClick(); });
    // 00009 was in the table before, and the two saves add 00010 and 00011. Ordering by text
    // matches the numeric order because the codes have equal length.
    EXPECT_EQ(account.column(QStringLiteral("Select WCenterCode From JBWCenter Order By WCenterCode")),
              (QStringList{"00009", "00010", "00011"}));
}

// A two-column editor fills each row left to right, caption before input;
// the others keep one input a row.
TEST_F(BaseFamilyFixture, TwoColumnEditorsFillEachRowLeftToRight)
{
    // The place of an input in the editor's grid, counted from 0. A line edit has its caption one
    // column to the left, so its own column is at least 1.
    struct Cell {
        const char* list;
        const char* input;
        int row, column;
    };
    // In the brand editor edtCode at column 1 and edtName at column 3 share row 0, with their
    // captions at columns 0 and 2. In the store editor the inputs stand in column 1, one to a row.
    const Cell cells[] = {
        {"frmBrandInfo", "edtCode", 0, 1},       {"frmBrandInfo", "edtName", 0, 3},
        {"frmBrandInfo", "edtProduceArea", 1, 1}, {"frmBrandInfo", "chkStop", 4, 3},
        {"frmBrandInfo", "edtMemo", 5, 1},       {"frmStoreInfo", "edtName", 1, 1},
        {"frmStoreInfo", "edtMemo", 7, 1},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::string(c.list) + " " + c.input);
        TfrmBaseList* list = openList(QString::fromLatin1(c.list));
        // The layout is read from the list's own editor without starting a record, so there is
        // nothing to save or cancel afterwards.
        forms::TfrmRootSet& e = *list->EditForm;
        QWidget* input = e.findChild<QWidget*>(QString::fromLatin1(c.input));
        ASSERT_NE(input, nullptr);
        // No cell has position -1, so an input that the layout does not hold cannot match by
        // chance.
        int row = -1, column = -1, rows = 0, columns = 0;
        e.bodyLayout->getItemPosition(e.bodyLayout->indexOf(input), &row, &column, &rows, &columns);
        EXPECT_EQ(std::pair(row, column), std::pair(c.row, c.column));
        // Caption and buddy are checked for line edits alone; the check box among the cells is
        // tested for its position and no more.
        if (qobject_cast<QLineEdit*>(input)) {
            auto* caption = qobject_cast<QLabel*>(e.bodyLayout->itemAtPosition(c.row, c.column - 1)->widget());
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->buddy(), input);
        }
        ui::subWindowOf(list)->close();
    }
}

// Saves the same record twice in one opening, then reads every row above the old highest key. A
// single row bearing the second name shows that the key was taken once and the second save was an
// update.
TEST_F(BaseFamilyFixture, InOutTypesTakeTheNextIntegerKeyAndStayOpenOnTheSavedRecord)
{
    // Read before the editor opens, as the expected key is this plus one. IsNull turns the null
    // maximum of an empty table into 0, which makes the first key 1.
    const int highest = account.scalar(QStringLiteral("Select IsNull(Max(STInOutTypeNo),0) From JBSTInOutType")).toInt();
    TfrmBaseList* list = openList(QStringLiteral("frmInOutTypeInFo"));
    runEditor(list,
              [&](forms::TfrmRootSet& editor) {
                  auto& e = static_cast<TfrmInOutTypeEdit&>(editor);
                  EXPECT_FALSE(e.suichkContinue->isVisible());
                  typeInto(e.edtName, QStringLiteral("样品入库"));
                  e.rbIn->click();
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
                  EXPECT_TRUE(e.isVisible()) << "the editor stays open";
                  // A second save changes the record just written, not a new one.
                  typeInto(e.edtName, QStringLiteral("样品入库2"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bAddClick(); });
    // The new row reads as key, name, direction and system flag. Direction 0 is the in button,
    // where the out button gives 1.
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(STInOutTypeNo As varchar)+'|'+Name+'|'+Cast(InOutFlag As varchar)"
                                            "+'|'+Cast(Cast(SysFlag As int) As varchar) From JBSTInOutType "
                                            "Where STInOutTypeNo>%1").arg(highest)),
              QStringList{QStringLiteral("%1|样品入库2|0|0").arg(highest + 1)});
}

// The first save names a work centre that does not exist and must fail as a whole. The second, in
// the same editor with the link corrected, must go through, and the table and the log are then
// checked for traces of the first.
TEST_F(BaseFamilyFixture, AProcessRefusedByTheDatabaseLeavesNothingAndSaysWhy)
{
    TfrmBaseList* list = openList(QStringLiteral("frmProcess"));
    runEditor(list,
              [&](forms::TfrmRootSet& editor) {
                  forms::TfrmRootSet& e = editor;
                  typeInto(e.input(QStringLiteral("edtName")), QStringLiteral("铣削"));
                  e.SetLinked(QStringLiteral("WCenterNo"), QStringLiteral("9999999999"), QStringLiteral("不存在"));
                  e.SetLinked(QStringLiteral("EmployeeNo"), QStringLiteral("1111000001"), QStringLiteral("张工"));
                  // A work centre another client deleted meanwhile: not a duplicate code.
                  script.answer(ui::Answer::Ok, QStringLiteral("保存失败："));
                  e.suibtSave->click();
                  // After the refusal the focus is in the code input, although the value at fault
                  // is the work centre.
                  EXPECT_EQ(QApplication::focusWidget(), e.input(QStringLiteral("edtCode")));
                  e.SetLinked(QStringLiteral("WCenterNo"), QStringLiteral("1111000001"), QStringLiteral("一车间"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bAddClick(); });
    EXPECT_FALSE(script.messageTexts().contains(QStringLiteral("保存失败，已存在相同编号")));
    // One row with code 0001: the refused attempt neither left a row nor used up a number.
    EXPECT_EQ(account.column(QStringLiteral("Select ProcessCode+'|'+WCenterNo From JBProcess")), QStringList{"0001|1111000001"});
    EXPECT_EQ(account.column(QStringLiteral("Select ActionContent From XTUserLog Where ActionContent Like '新增完毕%'")).size(), 1)
        << "the refused save wrote no log line either";
}

// Opens each category dialog in turn and compares its root node and its editor's title with the
// setup it was built from. Then F2 is sent twice to another dialog, which must hide the
// development menu and show it again.
TEST_F(BaseFamilyFixture, CategoryDialogsKeepTheirTreesAndF2TogglesTheDevelopmentMenu)
{
    for (const forms::CategorySetup& setup : CategorySetups()) {
        SCOPED_TRACE(setup.dialogName);
        forms::TfrmTypeBase dialog(setup, nullptr);
        // The body is queued before ShowModal, which does not return until the dialog is done;
        // returning 0 closes it with nothing chosen.
        script.modal([&](QDialog& frame) {
            frame.show();
            EXPECT_EQ(dialog.suitreeBase->topLevelItem(0)->text(0), QString::fromUtf8(setup.rootCaption));
            testing_support::saveScreenshot(&dialog, QString::fromLatin1(setup.dialogName));
            return 0;
        });
        dialog.ShowModal();
        EXPECT_EQ(dialog.EditForm->windowTitle(), QString::fromUtf8(setup.editorCaption));
    }

    // The menu's action is what shows or hides its entry in the menu bar, so its visibility is
    // what the test watches.
    QAction* menu = development->menuAction();
    ASSERT_TRUE(menu->isVisible());
    TfrmDepartMent departments;
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // sendEvent delivers straight to the form, so it needs neither to be shown nor to have the
    // focus.
    QApplication::sendEvent(&departments, &f2);
    EXPECT_FALSE(menu->isVisible());
    QApplication::sendEvent(&departments, &f2);
    EXPECT_TRUE(menu->isVisible());
}

// Two dialogs are nested here: the outer body drives the tree, and the inner one drives the node
// editor that adding a node opens.
TEST_F(BaseFamilyFixture, AccountTitleNodesKeepTheirMemo)
{
    TfrmAccountObj dialog;
    script.modal([&](QDialog& frame) {
        frame.show();
        QTreeWidgetItem* cash = dialog.suitreeBase->topLevelItem(0)->child(0);
        EXPECT_EQ(cash->text(0), QStringLiteral("货币资金"));
        // The current node becomes the parent of the one added, which is why the saved row carries
        // ParentNo 21120001.
        dialog.suitreeBase->setCurrentItem(cash);
        // Queued from within the outer body and before bAddClick, because the editor opens during
        // that call.
        script.modal([&](QDialog& editorFrame) {
            editorFrame.show();
            forms::TfrmTypeEdit& node = *dialog.EditForm;
            EXPECT_EQ(editorFrame.windowTitle(), QStringLiteral("会计科目编辑"));
            typeInto(node.edtName, QStringLiteral("其他货币资金"));
            typeInto(node.edtMemo, QStringLiteral("保证金"));
            node.btnSave->click();
            return 1;
        });
        dialog.bAddClick();
        return 0;
    });
    dialog.ShowModal();
    // The memo and the parent are read from the table, so the check covers what was stored and not
    // what the tree shows.
    EXPECT_EQ(account.column(QStringLiteral("Select Memo+'|'+ParentNo From JBAccountObj Where TypeName='其他货币资金'")),
              QStringList{"保证金|21120001"});
}

TEST_F(BaseFamilyFixture, ListsCopyTheirReportItemsFromTheMainMenu)
{
    TfrmBaseList* stores = openList(QStringLiteral("frmStoreInfo"));
    QStringList shown;
    // Separators are written as a dash, so that one comparison covers the items, their order and
    // their grouping.
    for (QAction* item : stores->suipopReport->actions())
        shown << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
    EXPECT_EQ(shown, (QStringList{"N183", "N195", "-", "N199", "N202", "-", "N214", "N215"}));
    EXPECT_TRUE(stores->bReport->isVisible());
    int opened = 0;
    // Connected to the main menu's own action, not to the copy: the count rises only if triggering
    // the copy reaches the original.
    QObject::connect(mainWindow.findChild<QAction*>(QStringLiteral("N214")), &QAction::triggered, [&] { ++opened; });
    // Index 6 is N214, since the two separators before it count as actions too: N183, N195, dash,
    // N199, N202, dash, N214.
    stores->suipopReport->actions().at(6)->trigger();
    EXPECT_EQ(opened, 1) << "the copy opens what the main menu's item opens";

    TfrmBaseList* brands = openList(QStringLiteral("frmBrandInfo"));
    // The brand list has no report items, and its report button is hidden with them.
    EXPECT_TRUE(brands->suipopReport->actions().isEmpty());
    EXPECT_FALSE(brands->bReport->isVisible());
}

TEST_F(BaseFamilyFixture, TheProcessPickersChooseAWorkCentreAndOnlyCountermenAsDefaultWorkers)
{
    // An employee whose CountermanFlag is 0, added so that the worker picker has someone to leave
    // out.
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,CountermanFlag) "
                                "Values('1111000002','002','李杂',0)"));
    // Queues a body for the next picker: it notes every code offered, then searches for the wanted
    // one and selects it. The inner lambda copies its captures because it runs after pick has
    // returned; the list behind the pointer must live until then.
    auto pick = [&](const QString& code, QStringList* listed) {
        script.modal([=](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<forms::TfrmSelect*>();
            if (!picker) {
                ADD_FAILURE() << "no picker";
                return 0;
            }
            // The column comes from the picker's own CodeField, so the same body serves work
            // centres and employees.
            const int column = picker->dtsSelect->fieldIndex(picker->CodeField);
            // The rows are noted before the query runs, as the search would narrow them to the
            // wanted code and hide a wrong entry.
            for (int r = 0; r < picker->dtsSelect->recordCount(); ++r)
                *listed << picker->dtsSelect->displayText(r, column);
            picker->cbxKind->setCurrentIndex(0);
            picker->edtKey->setText(code);
            picker->btnQuery->click();
            picker->btnSelect->click();
            return frame.result();
        });
    };
    TfrmBaseList* list = openList(QStringLiteral("frmProcess"));
    QStringList centres, workers;
    runEditor(list,
              [&](forms::TfrmRootSet& editor) {
                  forms::TfrmRootSet& e = editor;
                  typeInto(e.input(QStringLiteral("edtName")), QStringLiteral("钻孔"));
                  // Each pick is queued directly before the click that opens its picker, so the
                  // two bodies cannot be mixed up.
                  pick(QStringLiteral("00009"), &centres);
                  e.findChild<QPushButton*>(QStringLiteral("btnWCenter"))->click();
                  EXPECT_EQ(e.input(QStringLiteral("edtWCenter"))->text(), QStringLiteral("一车间"));
                  pick(QStringLiteral("001"), &workers);
                  e.findChild<QPushButton*>(QStringLiteral("btnEmployee"))->click();
                  EXPECT_EQ(e.input(QStringLiteral("edtEmployee"))->text(), QStringLiteral("张工"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bAddClick(); });
    EXPECT_EQ(centres, QStringList{"00009"});
    EXPECT_EQ(workers, QStringList{"001"}) << "李杂 is no counterman";
    // The process stores the keys and not the codes that were picked: 00009 and 001 both lead to
    // rows with key 1111000001.
    EXPECT_EQ(account.column(QStringLiteral("Select WCenterNo+'|'+EmployeeNo From JBProcess")),
              QStringList{"1111000001|1111000001"});
}

// The first item takes its category from the tree and is saved with continued entry on. The second
// finds the category empty, is refused for it and is then abandoned, so one row remains at the
// end.
TEST_F(BaseFamilyFixture, ExpenseItemsStoreTheirCostTypeAndAskForTheCategoryAgainAfterContinuedEntry)
{
    TfrmBaseList* list = openList(QStringLiteral("frmExpenseInfo"));
    // A category clicked in the tree presets the new item's category.
    QTreeWidgetItem* income = list->tvType->topLevelItem(0)->child(0);
    ASSERT_NE(income, nullptr);
    list->TypeTreeClick(income);
    runEditor(list,
              [&](forms::TfrmRootSet& e) {
                  EXPECT_EQ(e.findChild<QLineEdit*>(QStringLiteral("edtType"))->text().trimmed(), QStringLiteral("收入类"));
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtCode")), QStringLiteral("S01"));
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtName")), QStringLiteral("废料收入"));
                  auto* cost = e.findChild<QComboBox*>(QStringLiteral("cbCostType"));
                  cost->setCurrentIndex(3);
                  // Emitted by hand because setCurrentIndex does not send it. The chosen index 3
                  // is the CostType read back at the end.
                  emit cost->activated(3);
                  e.suichkContinue->setChecked(true);
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
                  // Continued entry does not carry the category over, although the tree preset it
                  // for the first item.
                  EXPECT_TRUE(e.findChild<QLineEdit*>(QStringLiteral("edtType"))->text().isEmpty());
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtCode")), QStringLiteral("S02"));
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtName")), QStringLiteral("租金收入"));
                  e.suichkContinue->setChecked(false);
                  script.answer(ui::Answer::Ok, QStringLiteral("费用项目类别不能为空"));
                  e.suibtSave->click();
                  // Cancel asks about the unsaved second item, and Yes lets it go, so S02 never
                  // reaches the table.
                  script.answer(ui::Answer::Yes, QStringLiteral("基本资料未保存"));
                  e.suibtCancel->click();
              },
              [&] { list->bAddClick(); });
    // The preset income category is stored as 10001; a second entry in the list would mean that
    // the refused item had been written.
    EXPECT_EQ(account.column(QStringLiteral("Select ExpenseCode+'|'+TypeNo+'|'+Cast(CostType As varchar) From JBExpense")),
              QStringList{"S01|10001|3"});
}

// Sends Return to a linked input of each editor and notes the name of the form that opens, then
// leaves the editor without saving.
TEST_F(BaseFamilyFixture, EnterInALinkedEditOpensItsPicker)
{
    const struct {
        const char* list;
        const char* input;
        const char* opened;   // the picker or category dialog that opens
    } cases[] = {
        {"frmStoreInfo", "edtEmployee", "frmSelectEmployee"},
        {"frmProcess", "edtWCenter", "frmSelectWCenter"},
        {"frmExpenseInfo", "edtType", "frmExpenseType"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        TfrmBaseList* list = openList(QString::fromLatin1(c.list));
        QString opened;
        runEditor(list,
                  [&](forms::TfrmRootSet& e) {
                      script.modal([&](QDialog& frame) {
                          // If the frame holds no such form, opened stays empty and the comparison
                          // after the editor fails, rather than a null pointer being used.
                          if (auto* form = frame.findChild<forms::TfrmRoot*>())
                              opened = form->objectName();
                          return 0;
                      });
                      auto* box = e.findChild<QLineEdit*>(QString::fromLatin1(c.input));
                      ASSERT_NE(box, nullptr);
                      box->setFocus();
                      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                      QApplication::sendEvent(box, &enter);
                      // Drops the pending record before Cancel is pressed. No answer is queued
                      // here for a question about unsaved data.
                      e.dtsBaseInfo->cancelBatch();
                      e.suibtCancel->click();
                  },
                  [&] { list->bAddClick(); });
        EXPECT_EQ(opened, QString::fromLatin1(c.opened));
    }
}
