#pragma once
// A new account holding two rows (and a retired one where the table has a
// stop flag) of every table the lookups read, and helpers that run a picker
// through the dialog seam.

#include "forms/Select.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace lookups_test {

struct LookupFixture : ::testing::Test {
    testing_support::AccountFixture account;

    void SetUp() override
    {
        const char* statements[] = {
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
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('1111000001','G01','螺钉',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('1111000002','G02','螺母',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('1111000003','G03','垫圈',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('19999999999999','G04','长键商品',0)",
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
        };
        for (const char* sql : statements)
            account.exec(QString::fromUtf8(sql));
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

} // namespace lookups_test
