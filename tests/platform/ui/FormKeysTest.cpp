// The keys every form shares: Enter as Tab except in grids, memos and trees;
// Esc closes; Up and Down move between controls unless the control uses them.

#include "GridTestData.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Sends synthetic key presses to a live form and checks which control holds the focus afterwards.
// The fixture puts seven controls on one form in a fixed order and hooks FormKeys to that form.
// Each test drives them through press, which focuses a control, delivers one key and returns the
// new focus owner. Creation order and layout order match, so the neighbours the tests expect
// follow the member order. The form deletes itself on close, hence the QPointer.
struct KeysFixture : ::testing::Test {
    QPointer<QWidget> form = new QWidget;
    QLineEdit* first = new QLineEdit(form);
    QPlainTextEdit* memo = new QPlainTextEdit(form);
    ui::DataGrid* grid = new ui::DataGrid(form);
    QComboBox* combo = new QComboBox(form);
    QListWidget* list = new QListWidget(form);
    QTreeWidget* tree = new QTreeWidget(form);
    QLineEdit* last = new QLineEdit(form);
    std::unique_ptr<db::DataSet> ds = grid_test::makeDataSet(grid_test::sampleRows());
    ui::FormKeys* keys = new ui::FormKeys(form);

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(form);
        for (QWidget* w : std::initializer_list<QWidget*>{first, memo, grid, combo, list, tree, last})
            layout->addWidget(w);
        // The grid gets a bare pointer while the fixture keeps ownership; TearDown deletes the
        // grid with the form before ds is destroyed.
        grid->setDataSet(ds.get());
        combo->addItems({"a", "b"});
        list->addItems({"x", "y", "z"});
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        QApplication::setActiveWindow(form);
    }
    // After a test that closed the form the pointer is already null, and deleting null does
    // nothing.
    void TearDown() override { delete form.data(); }

    // Types the key into the focused control; returns the control focused after it.
    QWidget* press(QWidget* into, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports a focus widget only for the active window, so each press activates the form
        // again before setting the focus.
        QApplication::setActiveWindow(form);
        into->setFocus();
        QApplication::processEvents();
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, into);
        QApplication::sendEvent(focus ? focus : into, &event);
        return QApplication::focusWidget();
    }
};

} // namespace

TEST_F(KeysFixture, EnterMovesOnExceptInMemosGridsAndTrees)
{
    EXPECT_EQ(press(first, Qt::Key_Return), memo);
    EXPECT_EQ(press(memo, Qt::Key_Return), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n")) << "Enter in a memo breaks the line";
    EXPECT_EQ(press(grid, Qt::Key_Return), grid);
    EXPECT_EQ(press(tree, Qt::Key_Return), tree);
    EXPECT_EQ(press(list, Qt::Key_Enter), tree);
}

TEST_F(KeysFixture, UpAndDownMoveUnlessTheControlUsesThem)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QWidget* from;
        // Holds the key and its modifiers in one int, which the loop below takes apart.
        int key;
        QWidget* expected;
    };
    // All cases share one form, so a case that depends on the current record or row sets it in
    // prepare.
    const std::vector<Case> cases = {
        {"edit, Down", [] {}, first, Qt::Key_Down, memo},
        {"memo keeps the keys", [] {}, memo, Qt::Key_Up, memo},
        {"grid on its first record, Up", [&] { ds->first(); }, grid, Qt::Key_Up, memo},
        {"grid on its first record, Down", [&] { ds->first(); }, grid, Qt::Key_Down, grid},
        {"grid further down, Up", [&] { ds->setRecNo(3); }, grid, Qt::Key_Up, grid},
        {"combo box, closed", [] {}, combo, Qt::Key_Down, list},
        {"list box on its first item, Up", [&] { list->setCurrentRow(0); }, list, Qt::Key_Up, combo},
        {"list box in the middle, Up", [&] { list->setCurrentRow(1); }, list, Qt::Key_Up, list},
        {"list box on its last item, Down", [&] { list->setCurrentRow(2); }, list, Qt::Key_Down, tree},
        {"tree keeps the keys", [] {}, tree, Qt::Key_Down, tree},
        // Last: the dropped-down list keeps the focus.
        {"combo box, Alt held: its list drops down", [] {}, combo, (Qt::Key_Down | Qt::AltModifier).toCombined(), combo->view()},
    };
    for (const Case& c : cases) {
        c.prepare();
        // Alt+Down is 0x09000015: clearing the modifier bits leaves Key_Down, 0x01000015, and the
        // next line keeps Alt, 0x08000000.
        const int key = c.key & ~Qt::KeyboardModifierMask;
        const auto modifiers = Qt::KeyboardModifiers(c.key & Qt::KeyboardModifierMask);
        QWidget* got = press(c.from, key, modifiers);
        EXPECT_EQ(got, c.expected) << c.what << " got " << (got ? got->metaObject()->className() : "null") << " "
                                   << (got && got->parentWidget() ? got->parentWidget()->metaObject()->className() : "");
    }
}

TEST_F(KeysFixture, EscapeClosesTheForm)
{
    press(first, Qt::Key_Escape);
    QApplication::processEvents();
    // processEvents does not carry out deferred deletes here, so the deletion that closing the
    // form posted must be sent explicitly before the pointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(KeysFixture, KeysOfAnotherWindowAreLeftAlone)
{
    QLineEdit elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.setFocus();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &escape);
    QApplication::processEvents();
    EXPECT_FALSE(form.isNull());
    // A closed form would be hidden at once but deleted only later, so the visibility check
    // catches a close that the null check misses.
    EXPECT_TRUE(form->isVisible());
}
