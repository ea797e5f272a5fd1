// The category dialog and its node editor on a real account, through the
// supplier categories: paths of new nodes, codes, renaming, the refusals,
// picking, and a new node that stands for the row its editor saved.

#include "BaseDemoForms.h"
#include "common/ProcessValues.h"
#include "forms/CategoryTree.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using forms_test::TfrmDemoSupplierType;
using forms_test::TfrmDemoSupplierTypeEdit;
using forms_test::typeInto;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// Drives the supplier category dialog against a real account table and compares both the tree and
// the stored rows. run() puts the dialog on screen and calls a test body while it is modal; inside
// that body, add() does the same one level deeper for the node editor. Each click blocks until its
// nested dialog ends, so handlers and message answers are queued on the shared script before the
// click that needs them. The dialog pointer is set only for the length of run(), so the helpers
// that go through it belong inside a body. rows() reads the table back, which shows what was saved
// regardless of what the tree displays.
struct CategoryFixture : ::testing::Test {
    AccountFixture account;
    QWidget opener;   // an editor that asks for a category
    ScriptedDialogs script;
    TfrmDemoSupplierType* dialog = nullptr;
    QDialog* frame = nullptr;

    // Double-clicking a category picks it for this opener, whereas the window set up as the main
    // one in the pick test gets no pick.
    CategoryFixture() { opener.setObjectName(QStringLiteral("frmSupplierEdit")); }

    // The cast is unchecked, so EditForm must already be the demo editor type, and dialog must not
    // be null.
    TfrmDemoSupplierTypeEdit& editor() { return *static_cast<TfrmDemoSupplierTypeEdit*>(dialog->EditForm); }
    // Stands above all categories and is not a row itself: rows whose ParentNo is 0 appear as its
    // children.
    QTreeWidgetItem* top() { return dialog->suitreeBase->topLevelItem(0); }

    // Shows the dialog modally; body runs while it is shown.
    int run(QWidget* owner, const std::function<void()>& body)
    {
        TfrmDemoSupplierType shown(owner);
        dialog = &shown;
        // Queued before ShowModal(), which does not return until this handler has run the body.
        // The handler hands back whatever result the body left on the frame, for example 1 after a
        // pick.
        script.modal([&](QDialog& f) {
            frame = &f;
            f.show();
            body();
            return f.result();
        });
        const int result = shown.ShowModal();
        // The dialog is a local of run() and dies on return, so the pointer is cleared before
        // then.
        dialog = nullptr;
        return result;
    }

    // Adds a node under the selected one through the editor.
    void add(const QString& code, const QString& name, const std::function<void()>& afterSave = {})
    {
        // Waits in the script until bAddClick() below opens the editor. The caller must have
        // selected the parent node by then.
        script.modal([&, code, name](QDialog& f) {
            f.show();
            typeInto(editor().edtCode, code);
            typeInto(editor().edtName, name);
            editor().btnSave->click();
            // Runs after the row is saved but before the editor's handler returns, so a test can
            // change the table while bAddClick() is still in progress.
            if (afterSave)
                afterSave();
            return f.result();
        });
        dialog->bAddClick();
    }

    QStringList rows()
    {
        // A null code would turn the whole joined text into null, hence IsNull. Sorting by
        // AutoCode lists a parent before its children, because the parent's path is the start of
        // theirs.
        return account.column(QStringLiteral("Select SupplierTypeNo+'|'+IsNull(SupplierTypeCode,'')+'|'+SupplierTypeName+'|'+"
                                             "ParentNo+'|'+AutoCode From JBSupplierType Order By AutoCode"));
    }
};

} // namespace

TEST_F(CategoryFixture, NewNodesTakeTheirParentsPathAndTheNextCode)
{
    run(&opener, [&] {
        dialog->suitreeBase->setCurrentItem(top());
        // An empty code asks for the next number: this node is stored with 001 and the one below
        // it with 002.
        add(QString(), QStringLiteral("原料"));
        ASSERT_EQ(top()->childCount(), 1);
        QTreeWidgetItem* raw = top()->child(0);
        EXPECT_EQ(forms::nodeData(raw).id, QStringLiteral("11110001"));
        dialog->suitreeBase->setCurrentItem(raw);
        add(QString(), QStringLiteral("钢材"));
        add(QStringLiteral("A9"), QStringLiteral("铜材"));
        ASSERT_EQ(raw->childCount(), 2);
        // A path is the parent's path followed by the node's own number, so 11110001 and 11110003
        // give 1111000111110003.
        EXPECT_EQ(forms::nodeData(raw->child(1)).AutoCode, QStringLiteral("1111000111110003"));
        testing_support::saveScreenshot(frame, QStringLiteral("frmSupplierType"));

        // A code already there is refused while the new row stays open.
        script.modal([&](QDialog& f) {
            f.show();
            // The lower-case a9 must clash with the stored A9, so codes are compared without
            // regard to case.
            typeInto(editor().edtCode, QStringLiteral("a9"));
            typeInto(editor().edtName, QStringLiteral("重复"));
            // The message opens inside the save click, so its answer has to be queued first.
            script.answer(ui::Answer::Ok, QStringLiteral("已存在该编号！"));
            editor().btnSave->click();
            EXPECT_TRUE(f.isVisible());
            // The refusal leaves the editor open, so it has to be quit here for bAddClick() to
            // return, and no node may be added.
            editor().btnQuit->click();
            return f.result();
        });
        dialog->bAddClick();
        EXPECT_EQ(raw->childCount(), 2);
    });
    EXPECT_EQ(rows(), (QStringList{"11110001|001|原料|0|11110001", "11110002|002|钢材|11110001|1111000111110002",
                                   "11110003|A9|铜材|11110001|1111000111110003"}));
}

TEST_F(CategoryFixture, RenamingKeepsIdAndPathAndTheTopNodeStaysPut)
{
    // Rows go in before run() so that the tree already shows them when the body starts.
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110001','001','原料','0','11110001')"));
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110002','002','钢材','11110001','1111000111110002')"));
    run(&opener, [&] {
        QTreeWidgetItem* steel = top()->child(0)->child(0);
        dialog->suitreeBase->setCurrentItem(steel);
        script.modal([&](QDialog& f) {
            f.show();
            EXPECT_EQ(editor().edtName->text(), QStringLiteral("钢材"));
            typeInto(editor().edtCode, QStringLiteral("010"));
            typeInto(editor().edtName, QStringLiteral("钢材类"));
            editor().btnSave->click();
            return f.result();
        });
        dialog->bEditClick();
        // The item fetched before the edit is read again, so a rename has to update the node in
        // place and not rebuild the tree.
        EXPECT_EQ(steel->text(0), QStringLiteral("钢材类"));

        // Nothing is scripted for the next three calls, so they must return without opening an
        // editor or asking a question.
        dialog->suitreeBase->setCurrentItem(top());
        dialog->bEditClick();          // no editor for the top node
        dialog->bDeleteOrderClick();   // nor a delete
        dialog->suitreeBase->setCurrentItem(nullptr);
        dialog->bAddClick();           // adding needs a node
    });
    EXPECT_EQ(rows(), (QStringList{"11110001|001|原料|0|11110001", "11110002|010|钢材类|11110001|1111000111110002"}));
}

TEST_F(CategoryFixture, DeletingRefusesParentsAndUsedNodes)
{
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110001','001','原料','0','11110001')"));
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110002','002','钢材','11110001','1111000111110002')"));
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110003','003','外协','0','11110003')"));
    // This supplier refers to 11110002, which makes that category a used one.
    account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo) "
                                "Values('1111000001','S01','华东钢材','11110002')"));
    run(&opener, [&] {
        dialog->suitreeBase->setCurrentItem(top()->child(0));
        // A single answer is queued: the check for children comes before the delete question, so a
        // parent is refused without being asked about.
        script.answer(ui::Answer::Ok, QStringLiteral("该结点包含下级子结点,不能删除！"));
        dialog->bDeleteOrderClick();
        EXPECT_EQ(script.shown().back().caption, QStringLiteral("提示"));

        dialog->suitreeBase->setCurrentItem(top()->child(0)->child(0));
        // Use by a supplier is checked after the question is confirmed, so two boxes appear in
        // this order.
        script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该节点吗？"))
            .answer(ui::Answer::Ok, QStringLiteral("该结点已产生业务关系,不能删除！"));
        dialog->bDeleteOrderClick();
        EXPECT_EQ(top()->child(0)->childCount(), 1) << "the node stays";

        dialog->suitreeBase->setCurrentItem(top()->child(1));
        // Answering No must keep the node, so the same selection can be deleted by the Yes that
        // follows.
        script.answer(ui::Answer::No, QStringLiteral("确实要删除该节点吗？"));
        dialog->bDeleteOrderClick();
        script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该节点吗？"));
        dialog->bDeleteOrderClick();
        EXPECT_EQ(top()->childCount(), 1);
    });
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(CategoryFixture, ADoubleClickPicksOnlyForAnotherWindow)
{
    // The trailing blank in the stored name is deliberate: PickedName below must come back without
    // it.
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110001','001','原料 ','0','11110001')"));
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("frmMain"));
    auto* area = new QMdiArea(&mainWindow);   // the main window holds the MDI area
    ui::setMdiArea(area);
    run(&mainWindow, [&] {
        dialog->TreeDblClick(top()->child(0));
        EXPECT_TRUE(frame->isVisible()) << "opened from the main menu it only maintains";
        EXPECT_TRUE(dialog->PickedNo.isEmpty());
        dialog->bQuit->trigger();
    });
    // The area belongs to mainWindow, and the second run must not find it still registered as the
    // MDI area.
    ui::setMdiArea(nullptr);

    const int result = run(&opener, [&] {
        dialog->TreeDblClick(top());
        EXPECT_TRUE(frame->isVisible()) << "the top node is no category";
        dialog->TreeDblClick(top()->child(0));
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(dialog->PickedNo, QStringLiteral("11110001"));
        EXPECT_EQ(dialog->PickedAutoCode, QStringLiteral("11110001"));
        EXPECT_EQ(dialog->PickedName, QStringLiteral("原料"));
    });
    // A pick closes the dialog with 1, the value of QDialog::Accepted.
    EXPECT_EQ(result, 1);
}

// Another client adds a category right after the editor saved: the new node
// still stands for the row the editor wrote, so renaming and deleting it
// touch that row and no other.
TEST_F(CategoryFixture, ANewNodeIsTheRowItsEditorSaved)
{
    run(&opener, [&] {
        dialog->suitreeBase->setCurrentItem(top());
        add(QStringLiteral("001"), QStringLiteral("我的类别"), [&] {
            // This row has a higher number than the one just saved. A node that took the newest
            // row in the table as its own would become 11110002, and the delete below would remove
            // the other client's category.
            account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110002','002','别人的类别','0','11110002')"));
        });
        QTreeWidgetItem* mine = top()->child(0);
        EXPECT_EQ(forms::nodeData(mine).id, QStringLiteral("11110001"));
        EXPECT_EQ(forms::nodeData(mine).AutoCode, QStringLiteral("11110001"));
        dialog->suitreeBase->setCurrentItem(mine);
        script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该节点吗？"));
        dialog->bDeleteOrderClick();
    });
    EXPECT_EQ(rows(), QStringList{"11110002|002|别人的类别|0|11110002"});
}

TEST_F(CategoryFixture, ExportWritesEveryRow)
{
    account.exec(QStringLiteral("Insert Into JBSupplierType Values('11110001','001','原料','0','11110001')"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("类别.xls"));
    run(&opener, [&] {
        // The file name is queued first because the export asks for it while bExportClick() runs.
        script.file(file);
        dialog->bExportClick();
    });
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(script.shown()[1].text, QStringLiteral("Excel Files(*.xls)"));
}
