#pragma once
// A new account holding two rows (and a retired one where the table has a
// stop flag) of every table the lookups of this module read, and helpers
// that run a lookup or a picker through the dialog seam (the goods module's
// lookup tests run on it too, with goods of their own).

#include "forms/Select.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"
#include "support/AccountFixture.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>

namespace lookups_test {

using LookupFunction = bool (*)(db::Connection&, const QString&, const QString&, const QString&, db::DataSet&);

// A lookup, a value it finds, and a row its picker chooses after a miss.
struct Case {
    const char* name;
    LookupFunction lookup;
    const char* keyField;    // the column the caller compares
    const char* hitValue;    // found at once
    const char* resultKey;   // the table's key column
    const char* hitKey;
    const char* pickerCaption;
    const char* pickCode;    // chosen in the picker after a miss
    const char* pickKey;
    bool readOnlyAfterPick;
};

inline QString key(db::DataSet& rows, const char* field)
{
    return rows.fieldByName(QString::fromUtf8(field)).asString();
}

struct LookupFixture : ::testing::Test {
    testing_support::AccountFixture account;

    // Runs each statement on the account.
    void execAll(std::initializer_list<const char*> statements)
    {
        for (const char* sql : statements)
            account.exec(QString::fromUtf8(sql));
    }

    void SetUp() override
    {
        execAll({
            "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName,ParentNo,AutoCode) Values('11110001','01','生产部','0','11110001')",
            "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName,ParentNo,AutoCode) Values('11110002','02','销售部','0','11110002')",
            "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName,ParentNo,AutoCode) Values('11110003','0201','门市','11110002','1111000211110003')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,DepartmentNo,CountermanFlag,StopFlag) Values('1111000001','E01','张三','11110002',1,0)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,DepartmentNo,CountermanFlag,StopFlag) Values('1111000002','E02','李四','11110001',0,0)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,DepartmentNo,CountermanFlag,StopFlag) Values('1111000003','E03','王五','11110003',1,1)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,DepartmentNo,CountermanFlag,StopFlag) Values('1111000004','E04','赵六','11110003',1,0)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('1111000001','S01','华东钢材',0)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('1111000002','S02','O''Brien 五金',0)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('1111000003','S03','停用供应商',1)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,StopFlag) Values('1111000001','C01','东方商场',0)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,StopFlag) Values('1111000002','C02','西城百货',0)",
            "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,StopFlag) Values('1111000001','X01','旧运费',1)",
            "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,StopFlag) Values('1111000002','X02','办公费',0)",
            "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,StopFlag) Values('1111000001','A01','现金',1)",
            "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,StopFlag) Values('1111000002','A02','工行',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('1111000001','W01','成品库',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('1111000002','W02','原料库',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('1111000003','W03','旧库',1)",
            "Insert Into QTCards(CardNo,CardsCode,HolderNAme,StopFlag) Values('1111000001','K01','刘一',0)",
            "Insert Into QTCards(CardNo,CardsCode,HolderNAme,StopFlag) Values('1111000002','K02','陈二',0)",
            "Insert Into QTShop(ShopNo,ShopCode,ShopNAme,StoreNo) Values('1111000001','P01','一号店','1111000001')",
            "Insert Into QTShop(ShopNo,ShopCode,ShopNAme,StoreNo) Values('1111000002','P02','二号店','1111000002')",
            "Insert Into QTCashier(CashierNo,CashierCode,CashierName,ShopNo) Values('1111000001','R01','收银甲','1111000001')",
            "Insert Into QTCashier(CashierNo,CashierCode,CashierName,ShopNo) Values('1111000002','R02','收银乙','1111000002')",
            "Insert Into JBWCenter(WCenterNo,WCenterCode,WCenterName,StopFlag) Values('1111000001','Z01','冲压',0)",
            "Insert Into JBWCenter(WCenterNo,WCenterCode,WCenterName,StopFlag) Values('1111000002','Z02','装配',0)",
            "Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,StopFlag) Values('1111000001','P001','下料',0)",
            "Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,StopFlag) Values('1111000002','P002','焊接',0)",
        });
    }

    // The lookup finds the value at once; after a miss the picker opens preset
    // with the text and the chosen row comes back; a cancelled picker leaves
    // the data set open and empty.
    void checkLookup(const Case& c)
    {
        SCOPED_TRACE(c.name);
        db::DataSet rows;
        {
            // Found: true at once, no dialog.
            testing_support::ScriptedDialogs script;
            EXPECT_TRUE(c.lookup(account.connection(), QString::fromUtf8(c.keyField), QString::fromUtf8(c.hitValue), QString(), rows));
            ASSERT_TRUE(rows.isOpen());
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(key(rows, c.resultKey), QString::fromUtf8(c.hitKey));
            EXPECT_TRUE(script.shown().empty());
        }
        {
            // Not found: the picker opens preset with the text; the chosen row comes back.
            testing_support::ScriptedDialogs script;
            QString preset;
            nextModal<forms::TfrmSelect>(script, [&](forms::TfrmSelect* picker) {
                ASSERT_NE(picker, nullptr);
                EXPECT_EQ(picker->windowTitle(), QString::fromUtf8(c.pickerCaption));
                preset = picker->edtKey->text();
                choose(picker, QString::fromUtf8(c.pickCode));
            });
            EXPECT_TRUE(c.lookup(account.connection(), QString::fromUtf8(c.keyField), QStringLiteral("无此'项"), QString(), rows));
            EXPECT_EQ(preset, QStringLiteral("无此'项"));
            ASSERT_TRUE(rows.isOpen());
            ASSERT_EQ(rows.recordCount(), 1);
            EXPECT_EQ(key(rows, c.resultKey), QString::fromUtf8(c.pickKey));
            EXPECT_EQ(rows.lockType() == db::LockType::ReadOnly, c.readOnlyAfterPick);
            EXPECT_TRUE(script.allUsed());
        }
        {
            // Cancelled: false, the data set open and empty.
            testing_support::ScriptedDialogs script;
            nextModal<forms::TfrmSelect>(script, [](forms::TfrmSelect*) {});
            EXPECT_FALSE(c.lookup(account.connection(), QString::fromUtf8(c.keyField), QString(), QString(), rows));
            EXPECT_TRUE(rows.isOpen());
            EXPECT_TRUE(rows.isEmpty());
        }
    }

    // Runs the next modal dialog: shows it and calls body with the form of
    // type T inside it (null when there is none).
    template <class T>
    static void nextModal(testing_support::ScriptedDialogs& script, std::function<void(T*)> body)
    {
        script.modal([body](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            T* form = frame.findChild<T*>();
            EXPECT_NE(form, nullptr) << "the dialog shown is " << frame.objectName().toStdString();
            body(form);
            return frame.result();
        });
    }

    // Searches the picker for the code and chooses the row.
    static void choose(forms::TfrmSelect* picker, const QString& code)
    {
        if (!picker)
            return;
        picker->cbxKind->setCurrentIndex(0);
        picker->edtKey->setText(code);
        picker->btnQuery->click();
        picker->btnSelect->click();
    }

    // The codes the picker lists, sorted.
    static QStringList listed(forms::TfrmSelect* picker)
    {
        QStringList out;
        if (!picker || !picker->dtsSelect->isOpen())
            return out;
        const int column = picker->dtsSelect->fieldIndex(picker->CodeField);
        for (int r = 0; r < picker->dtsSelect->recordCount(); ++r)
            out << picker->dtsSelect->displayText(r, column);
        out.sort();
        return out;
    }

    // Opens the picker, clicks 新 增 and runs body on the editor shown (its
    // screenshot taken first); the codes the picker lists afterwards.
    template <class Picker, class Editor>
    static QStringList addThroughPicker(testing_support::ScriptedDialogs& script,
                                        const std::function<void(Editor&)>& body)
    {
        Picker picker;
        QStringList after;
        script.modal([&](QDialog& frame) {
            frame.show();
            script.modal([&](QDialog& editorFrame) {
                editorFrame.show();
                auto* editor = editorFrame.findChild<Editor*>();
                EXPECT_NE(editor, nullptr);
                if (editor) {
                    testing_support::saveScreenshot(&editorFrame, editor->objectName());
                    body(*editor);
                }
                return editorFrame.result();
            });
            picker.btnAdd->click();
            after = listed(&picker);
            return frame.result();
        });
        picker.ShowModal();
        return after;
    }
};

// Presses Enter in the widget, focused first.
inline void pressEnter(QWidget* target)
{
    target->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &enter);
}

// Shows the picker modally; body runs while it is shown.
template <class T>
void show(T& form, const std::function<void(QDialog&)>& body)
{
    testing_support::ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::setActiveWindow(&frame);
        body(frame);
        return frame.result();
    });
    form.ShowModal();
}

// A document window that takes a line per message.
class Receiver : public QWidget, public ui::FormMessageHandler {
public:
    std::vector<std::tuple<int, qint64, qint64>> messages;
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override
    {
        messages.emplace_back(message, wParam, lParam);
        return true;
    }
    std::vector<qint64> keys() const
    {
        std::vector<qint64> out;
        for (const auto& m : messages)
            out.push_back(std::get<1>(m));
        return out;
    }
};

inline void mark(ui::DataGrid* grid, int row)
{
    grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

inline int rowOf(db::DataSet* rows, const char* field, const char* value)
{
    const int column = rows->fieldIndex(QString::fromUtf8(field));
    for (int r = 0; r < rows->recordCount(); ++r)
        if (rows->displayText(r, column) == QString::fromUtf8(value))
            return r;
    return -1;
}

} // namespace lookups_test
