// The pickers on a real account: employees handed to the opener one message
// per marked row in mark order (the goods picker's test is the goods
// module's, masterdata/goods/tests/GoodsLookupTest.cpp), the expense
// picker's opening category, the unit picker and the barcode entry.

#include "LookupFixture.h"

#include "common/ProcessValues.h"
#include "forms/RootSet.h"
#include "masterdata/lookups/BarCodeInPut.h"
#include "masterdata/lookups/BasePickers.h"
#include "masterdata/lookups/Lookups.h"
#include "masterdata/lookups/SelectExpense.h"
#include "masterdata/lookups/SelectMutilEmploy.h"
#include "masterdata/lookups/SelectUnit.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormMessages.h"
#include "support/Screenshots.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTreeWidget>
#include <memory>
#include <tuple>
#include <vector>

using lookups_test::LookupFixture;
using lookups_test::pressEnter;
using lookups_test::show;
using testing_support::ScriptedDialogs;

using lookups_test::mark;
using lookups_test::Receiver;
using lookups_test::rowOf;

// Three pickers in turn report to one receiver: 选择 with nothing marked, a double click on a
// department, and Enter on a row. The receiver's messages add up from step to step, so the order
// of the blocks and the clear before the last one matter.
TEST_F(LookupFixture, EmployeePickerSendsMarksOrAWholeDepartment)
{
    Receiver line;
    {
        masterdata::TfrmselectMutilEmploy picker(&line);
        show(picker, [&](QDialog& frame) {
            testing_support::saveScreenshot(&frame, QStringLiteral("frmselectMutilEmploy"));
            EXPECT_EQ(picker.tvType->topLevelItem(0)->text(0), QStringLiteral("部门"));
            picker.btnSelect->click();
        });
        // Confirming without a mark still counts as a selection, so Selected alone does not tell a
        // caller that a message was sent.
        EXPECT_TRUE(picker.Selected);
    }
    EXPECT_TRUE(line.messages.empty()) << "选择 with no mark sends nothing";

    {
        masterdata::TfrmselectMutilEmploy picker(&line);
        show(picker, [&](QDialog& frame) {
            // An ASSERT in this lambda leaves only the lambda, not the test; the checks after show
            // still run.
            QTreeWidgetItem* sales = picker.tvType->topLevelItem(0)->child(1);
            ASSERT_NE(sales, nullptr);
            ASSERT_EQ(sales->text(0), QStringLiteral("销售部"));
            // Emitting the double click brings that signal alone, so the click that a user's mouse
            // would deliver first is called by hand.
            picker.TypeTreeClick(sales);
            emit picker.tvType->itemDoubleClicked(sales, 0);
            EXPECT_FALSE(frame.isVisible());
        });
    }
    // The keys are sorted because this step checks which employees were sent and not in which
    // order.
    std::vector<qint64> keys = line.keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<qint64>{1111000001, 1111000004})) << "the department and the one below it; retired not listed";
    for (const auto& m : line.messages)
        EXPECT_EQ(std::get<0>(m), ui::EmployeePicked);

    line.messages.clear();
    {
        masterdata::TfrmselectMutilEmploy picker(&line);
        show(picker, [&](QDialog&) {
            // rowOf counts from 0 and setRecNo from 1, so a row found at 1 becomes record 2.
            picker.dtsSelect->setRecNo(rowOf(picker.dtsSelect, "EmployeeCode", "E02") + 1);
            pressEnter(picker.dbgSelect);
        });
    }
    EXPECT_EQ(line.keys(), (std::vector<qint64>{1111000002})) << "Enter always sends the current row";
}

// With one expense placed in each category, the list shows which category the picker opened on:
// X01 alone for income, X02 alone for expenses.
TEST_F(LookupFixture, ExpensePickerOpensOnIncomeOrExpenses)
{
    // A new account holds the two top categories: income, then expenses.
    account.exec(QStringLiteral("Update JBExpense Set TypeNo='10001' Where ExpenseCode='X01'"));
    account.exec(QStringLiteral("Update JBExpense Set TypeNo='10002' Where ExpenseCode='X02'"));
    // The other-income voucher looks up with LookupIncome, every other opener with LookupExpense.
    for (const bool income : {true, false}) {
        SCOPED_TRACE(income ? "income" : "expenses");
        ScriptedDialogs script;
        // The handler has to be registered before the lookup is called, because the lookup does
        // not return until its modal picker is closed.
        nextModal<masterdata::TfrmSelectExpense>(script, [&](masterdata::TfrmSelectExpense* picker) {
            ASSERT_NE(picker->tvType->currentItem(), nullptr);
            EXPECT_EQ(picker->tvType->currentItem()->text(0).trimmed(), income ? QStringLiteral("收入类") : QStringLiteral("支出类"));
            EXPECT_EQ(listed(picker), QStringList{income ? QStringLiteral("X01") : QStringLiteral("X02")});
        });
        db::DataSet rows(&account.connection());
        (income ? masterdata::LookupIncome : masterdata::LookupExpense)(account.connection(), QStringLiteral("ExpenseCode"),
                                                                      QString(), QString(), rows);
        // If the lookup opened no picker, the checks in the handler would never run; this line
        // makes that a failure.
        EXPECT_TRUE(script.allUsed());
    }
}

// Qt reports a child as visible only while its window is shown, so the checks stand inside the
// show callback. After closing, each EXPECT_FALSE would pass for any button.
TEST_F(LookupFixture, ClientAndDocumentTypePickersHideTheirButtons)
{
    masterdata::TfrmSelectClient clients;
    show(clients, [&](QDialog&) {
        EXPECT_TRUE(clients.btnAdd->isVisible());
        EXPECT_FALSE(clients.btnEdit->isVisible());
        EXPECT_TRUE(clients.tvType->isVisible());
    });
    masterdata::TfrmSelectTableName bills;
    show(bills, [&](QDialog& frame) {
        testing_support::saveScreenshot(&frame, QStringLiteral("frmSelectTableName"));
        EXPECT_FALSE(bills.btnAdd->isVisible());
        EXPECT_FALSE(bills.btnEdit->isVisible());
        EXPECT_TRUE(bills.tvType->isVisible());
        EXPECT_GT(bills.dtsSelect->recordCount(), 0);
    });
}

// One table drives the pickers through the same three steps: add, edit, and add without the
// organisation mark. A row with a null editor checks only that the picker has none.
TEST_F(LookupFixture, PickersAddAndEditThroughTheirListsEditors)
{
    account.login();
    account.exec(QStringLiteral("Update JBExpense Set TypeNo='10002'"));   // the expense picker opens on 支出类
    using Make = std::function<std::unique_ptr<forms::TfrmSelect>()>;
    const struct {
        const char* picker;
        // A factory rather than an object, so that each picker is built in its own turn of the
        // loop and destroyed at the end of it.
        Make make;
        const char* editor;   // the editor's form name; null: none
        const char* code;     // the row 修 改 edits
    } cases[] = {
        {"frmSelectEmployee", [] { return std::make_unique<masterdata::TfrmSelectEmployee>(); }, "frmEmployeeEdit", "E02"},
        {"frmselectMutilEmploy", [] { return std::make_unique<masterdata::TfrmselectMutilEmploy>(nullptr); }, "frmEmployeeEdit",
         "E04"},
        {"frmSelectRePay", [] { return std::make_unique<masterdata::TfrmSelectRePay>(); }, "frmRePayEdit", "A02"},
        {"frmSelectStore", [] { return std::make_unique<masterdata::TfrmSelectStore>(); }, "frmStoreEdit", "W02"},
        {"frmSelectExpense", [] { return std::make_unique<masterdata::TfrmSelectExpense>(); }, "frmExepenseEdit", "X02"},
        {"frmSelectWCenter", [] { return std::make_unique<masterdata::TfrmSelectWCenter>(); }, "frmWCenterEdit", "Z02"},
        {"frmSelectProcess", [] { return std::make_unique<masterdata::TfrmSelectProcess>(); }, "frmProcessEdit", "P002"},
        {"frmSelectGoodsOne", [] { return std::make_unique<masterdata::TfrmSelectGoodsOne>(); }, nullptr, nullptr},
        {"frmSelectTableName", [] { return std::make_unique<masterdata::TfrmSelectTableName>(); }, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picker);
        std::unique_ptr<forms::TfrmSelect> picker = c.make();
        if (!c.editor) {
            EXPECT_EQ(picker->Editor(), nullptr);
            continue;
        }
        ASSERT_NE(picker->Editor(), nullptr);
        EXPECT_EQ(picker->Editor()->objectName(), QString::fromLatin1(c.editor));
        // 新 增 and 修 改 open this same editor object; its mode, key and record are what tell the two
        // apart.
        forms::TfrmRootSet* editor = picker->Editor();
        ScriptedDialogs script;
        // The scripts nest: this one handles the picker, and each inner one is registered just
        // before the click that opens the editor.
        script.modal([&](QDialog& frame) {
            frame.show();
            // 新 增: the editor on a new record.
            script.modal([&](QDialog& editorFrame) {
                editorFrame.show();
                EXPECT_EQ(editor->EditMode, forms::TfrmRootSet::AddMode);
                EXPECT_TRUE(editor->KeyValue.isEmpty());
                // The new record is cancelled before the editor closes, since the same editor is
                // opened again below for an existing one.
                editor->dtsBaseInfo->cancelBatch();
                return 0;
            });
            picker->btnAdd->click();
            // 修 改: the editor on the current row's record.
            const QString code = QString::fromLatin1(c.code);
            // ADD_FAILURE with a return stands in for ASSERT, which cannot be used in a lambda
            // that returns a value.
            if (!picker->dtsSelect->locate(picker->CodeField, db::Value(code))) {
                ADD_FAILURE() << "not listed";
                return 0;
            }
            const QString key = picker->dtsSelect->fieldByName(picker->KeyField).asString();
            script.modal([&](QDialog& editorFrame) {
                editorFrame.show();
                EXPECT_EQ(editor->EditMode, forms::TfrmRootSet::ChangeMode);
                EXPECT_EQ(editor->KeyValue, key);
                EXPECT_EQ(editor->dtsBaseInfo->recordCount(), 1);
                EXPECT_EQ(editor->dtsBaseInfo->fieldByName(picker->CodeField).asString(), code);
                editor->dtsBaseInfo->cancelBatch();
                return 0;
            });
            picker->btnEdit->click();
            // Without the organisation mark nothing is added.
            const QString mark = common::OrganisationMark;
            // The mark is a global that the next table rows need too, so it is put back after the
            // refused click; left empty, their 新 增 would be refused as well.
            common::OrganisationMark.clear();
            script.answer(ui::Answer::Ok, QStringLiteral("请在本单位信息中设置机构标志号！"));
            picker->btnAdd->click();
            common::OrganisationMark = mark;
            return 0;
        });
        picker->ShowModal();
        EXPECT_TRUE(script.allUsed());
    }
}

TEST_F(LookupFixture, UnitPickerListsTheAppendedUnitsAndReturnsTheChosenOne)
{
    masterdata::TfrmSelectUnit picker;
    for (const char* unit : {"个", "盒", "箱"})
        picker.AppendUnit(QString::fromUtf8(unit));
    show(picker, [&](QDialog& frame) {
        testing_support::saveScreenshot(&frame, QStringLiteral("frmSelectUnit"));
        ASSERT_EQ(picker.dtsUnit->recordCount(), 3);
        // Record numbers start at 1, so 2 is 盒, the second of the three units appended.
        picker.dtsUnit->setRecNo(2);
        pressEnter(picker.dbgUnit);
    });
    EXPECT_TRUE(picker.Selected);
    EXPECT_EQ(picker.SelectedUnit, QStringLiteral("盒"));

    masterdata::TfrmSelectUnit cancelled;
    cancelled.AppendUnit(QStringLiteral("个"));
    // Rejecting leaves SelectedUnit empty although a unit is listed, so a caller can tell a
    // cancelled picker from a chosen unit.
    show(cancelled, [&](QDialog& frame) { frame.reject(); });
    EXPECT_FALSE(cancelled.Selected);
    EXPECT_TRUE(cancelled.SelectedUnit.isEmpty());
}

TEST_F(LookupFixture, BarCodeEntryConfirmsWithF5UnlessReadOnly)
{
    // sendEvent delivers the key at once and returns when it has been handled, so the lines after
    // a call can check the outcome without running the event loop.
    auto pressF5 = [](QWidget* w) {
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(w, &f5);
    };
    {
        masterdata::TfrmBarCodeInPut dialog;
        dialog.BarCode = QStringLiteral("6901234567892");
        // Unit type 2 checks the big unit's button; the small one chosen below comes back as 1.
        dialog.UnitType = 2;
        ScriptedDialogs script;
        script.modal([&](QDialog& frame) {
            frame.show();
            // A widget has the focus only in the active window, so without this the hasFocus check
            // could fail.
            QApplication::setActiveWindow(&frame);
            testing_support::saveScreenshot(&frame, QStringLiteral("frmBarCodeInPut"));
            EXPECT_TRUE(dialog.rbBigUnit->isChecked());
            EXPECT_TRUE(dialog.edtBarCode->hasFocus());
            dialog.edtBarCode->clear();
            // The answer must be queued before F5, since the message box appears while the key is
            // being handled.
            script.answer(ui::Answer::Ok, QStringLiteral("条形码不能为空！"));
            pressF5(dialog.edtBarCode);
            EXPECT_TRUE(frame.isVisible());
            dialog.edtBarCode->setText(QStringLiteral("6901234567885"));
            dialog.rbSmallUnit->setChecked(true);
            pressF5(dialog.edtBarCode);
            EXPECT_FALSE(frame.isVisible());
            return frame.result();
        });
        dialog.ShowModal();
        EXPECT_EQ(dialog.BarCode, QStringLiteral("6901234567885"));
        EXPECT_EQ(dialog.UnitType, 1);
        // Entry 0 is the barcode dialog itself, entry 1 the message about the empty barcode.
        EXPECT_EQ(script.shown().at(1).caption, QStringLiteral("错误！"));
    }
    for (const bool editable : {false, true}) {
        masterdata::TfrmBarCodeInPut dialog;
        dialog.BarCode = QStringLiteral("6901234567892");
        dialog.Editable = editable;
        ScriptedDialogs script;
        script.modal([&](QDialog& frame) {
            frame.show();
            EXPECT_EQ(dialog.edtBarCode->isReadOnly(), !editable);
            EXPECT_EQ(dialog.btnOk->isEnabled(), editable);
            if (!editable) {
                pressF5(dialog.edtBarCode);
                EXPECT_TRUE(frame.isVisible()) << "read-only: F5 confirms nothing";
            }
            dialog.btnCancel->click();
            return frame.result();
        });
        dialog.ShowModal();
        // Cancelling does not leave the prefilled 6901234567892 behind, so the caller sees an
        // empty string whether or not the entry was editable.
        EXPECT_TRUE(dialog.BarCode.isEmpty()) << "取消 empties the barcode";
    }
}
