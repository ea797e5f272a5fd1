// A settlement account typed into a line of the bank document: whether the
// clerk leaves the cell with Enter or with Tab, the account picker opens and
// only the account chosen there reaches the line; an Enter held down past the
// picker's opening does not choose its first account.

#include "CashTestFixture.h"

#include "forms/Select.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace cashtest;

namespace {

void key(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Enter held down, as the key events of a repeating key reach a window.
void holdEnter(QWidget* target)
{
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    release.setTimestamp(1000);
    QApplication::sendEvent(target, &release);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    press.setTimestamp(1000);
    QApplication::sendEvent(target, &press);
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    repeated.setTimestamp(1033);
    QApplication::sendEvent(target, &repeated);
}

struct AccountCellTest : CashFixture {
    // Types text into the line's cell of the column and leaves it with the key.
    void typeIntoCell(framework::TfrmRootOrderBill* form, int row, const QString& field, const QString& text, int leaveKey)
    {
        ui::DataGrid* grid = form->dbgDetail;
        const int column = grid->columnOfField(field);
        ASSERT_GE(column, 0) << field.toStdString();
        QApplication::setActiveWindow(grid->window());
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        key(grid, Qt::Key_F2);
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        testing_support::typeKeys(editor, text);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        key(editor, leaveKey, leaveKey == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\t"));
        testing_support::settle();
        // The cell the key moved to may have opened its editor: close it
        // untouched, as the view does on a revert.
        if (auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            next && next != editor && grid->viewport()->isAncestorOf(next))
            QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget*, next),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        testing_support::settle();
    }
};

} // namespace

TEST_F(AccountCellTest, EnterAndTabBothOpenTheAccountPicker)
{
    auto* bank = openByName<cash::TfrmAccountBill>("TfrmCWBank");
    ASSERT_NE(bank, nullptr);
    bank->bAdd->trigger();
    int row = 0;
    for (const int leaveKey : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
        for (const char* side : {"OutRePayName", "InRePayName"}) {
            SCOPED_TRACE(testing::Message() << side << (leaveKey == Qt::Key_Tab ? " Tab" : " Enter"));
            int pickers = 0;
            script.modal([&](QDialog& frame) {
                ++pickers;
                frame.show();
                QApplication::processEvents();
                auto* picker = frame.findChild<forms::TfrmSelect*>();
                EXPECT_NE(picker, nullptr);
                if (!picker)
                    return 0;
                // The Enter that left the cell, still held, repeats into the
                // picker: marked repeated, or, as an X server's first repeat
                // into a new window comes, unmarked as a release and a press of
                // one moment. Neither chooses.
                holdEnter(picker->dbgSelect);
                EXPECT_FALSE(picker->Selected) << "a repeated Enter took " << picker->SelectedName.toStdString();
                EXPECT_TRUE(picker->dtsSelect->locate("AccSubjectName", db::Value(u("建设银行"))));
                picker->btnSelect->click();
                return frame.result();
            });
            typeIntoCell(bank, row, QString::fromLatin1(side), u("建设"), leaveKey);
            EXPECT_EQ(pickers, 1);
            bank->dtsDetail->setRecNo(row + 1);
            ++row;
            const QString sideName = QString::fromLatin1(side);
            EXPECT_EQ(bank->dtsDetail->fieldByName(sideName).asString(), u("建设银行"));
            EXPECT_EQ(bank->dtsDetail->fieldByName(sideName.left(sideName.size() - 4) + "Type").asString(), "K3");
        }
    }
}
