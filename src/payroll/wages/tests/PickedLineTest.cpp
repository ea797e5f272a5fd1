// A wage entry's employee chosen in the picker that a double click on the
// line's 员工编号 brings up: the line takes the employee, the cursor goes on
// to the next line, and what the clerk types next lands there, the picked
// line staying as picked.
#include "payroll/wages/tests/WagesFixture.h"

#include "payroll/wages/WageEntry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using wages_test::WagesFixture;

namespace {

struct PickedLine : WagesFixture {};

QString employeeOnLine(db::DataSet& lines, int row)
{
    return lines.value(row, lines.fieldIndex(QStringLiteral("EmployeeNo"))).toString();
}

} // namespace

TEST_F(PickedLine, TheNextCodeTypedGoesToTheNextLine)
{
    // The picker sends numbered employees.
    account.exec("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('1000000011','011','赵六',1500)");
    auto* form = openByName<wages::TfrmGZInert>(QStringLiteral("TfrmGZInert"));
    ASSERT_NE(form, nullptr);
    form->bAdd->trigger();
    testing_support::settle();
    ui::DataGrid* grid = form->dbgDetail;
    int pickers = 0;
    script.modal(testing_support::pickRow(QStringLiteral("EmployeeCode"), QStringLiteral("011"), &pickers));
    testing_support::doubleClickCell(grid, 0, QStringLiteral("EmployeeCode"));
    EXPECT_EQ(pickers, 1);
    ASSERT_TRUE(script.allUsed());
    db::DataSet& lines = *form->dtsDetail;
    EXPECT_EQ(employeeOnLine(lines, 0), QStringLiteral("1000000011"));
    EXPECT_EQ(grid->currentIndex().row(), 1) << "on the next line";
    EXPECT_EQ(grid->currentIndex().column(), grid->columnOfField(QStringLiteral("EmployeeCode")));

    // The keys go on where the cursor is: 李四's code and Tab.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "editing goes on";
    ASSERT_TRUE(grid->viewport()->isAncestorOf(editor));
    editor->selectAll();
    testing_support::typeKeys(editor, QStringLiteral("002"));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(editor, &tab);
    testing_support::settle();
    EXPECT_EQ(employeeOnLine(lines, 0), QStringLiteral("1000000011")) << "the picked line stays as picked";
    EXPECT_EQ(employeeOnLine(lines, 1), QStringLiteral("E2"));
}
