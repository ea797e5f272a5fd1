// A record editor opened from a list while the keys were in another window
// (the navigation the clerk reached the list from): once it has saved and
// closed, the keys are in the list, and Esc closes the list, nothing else.
#include "masterdata/basefamily/tests/BaseFamilyFixture.h"

#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"

#include <QKeyEvent>
#include <QPointer>

using basefamily_test::BaseFamilyFixture;
using basefamily_test::typeInto;

TEST_F(BaseFamilyFixture, EscAfterTheEditorSavedClosesTheListThatOpenedIt)
{
    QPointer<basefamily::TfrmBaseList> navigation = openList(QStringLiteral("frmBrandInfo"));
    QPointer<basefamily::TfrmBaseList> stores = openList(QStringLiteral("frmStoreInfo"));
    QApplication::setActiveWindow(&mainWindow);
    ui::activateForm(navigation);
    navigation->dbgBaseInfo->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(navigation->isAncestorOf(QApplication::focusWidget()));

    runEditor(stores,
              [&](forms::TfrmRootSet& e) {
                  typeInto(e.findChild<QLineEdit*>(QStringLiteral("edtName")), QStringLiteral("原料仓"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
                  QApplication::sendEvent(QApplication::focusWidget(), &f5);
              },
              [&] { stores->bAdd->trigger(); });
    testing_support::settle();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.column(QStringLiteral("Select StoreName From JBStore")), QStringList{QStringLiteral("原料仓")});
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keys are in a window";
    EXPECT_TRUE(stores->isAncestorOf(focus)) << "in the list: " << focus->metaObject()->className();

    testing_support::pressShortcut(QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(stores.isNull() || ui::subWindowOf(stores) == nullptr || !stores->isVisible()) << "Esc closed the list";
    EXPECT_TRUE(navigation && navigation->isVisible()) << "and nothing else";
}
