/*
 * Prepares the surroundings the base-data windows expect and takes them down after each test.
 * SetUp builds the main window with its menu, registers the MDI area and seeds an employee and a
 * work centre. A test then opens a list with openList and drives its editor through runEditor,
 * which answers the modal dialog from the script. otherClient serves tests that need a change made
 * from outside.
 */
#pragma once
// A logged-in account with an MDI area inside a main window whose menu holds
// the items the base-data windows borrow, a dialog script, and helpers to run
// a list's editor modally and to type into inputs.

#include "forms/RootSet.h"
#include "masterdata/basefamily/BaseLists.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace basefamily_test {

using testing_support::typeInto;

struct BaseFamilyFixture : ::testing::Test {
    testing_support::AccountFixture account;
    QMainWindow mainWindow;
    // The main window owns the area once setCentralWidget has taken it, so it is not deleted here.
    QMdiArea* area = new QMdiArea;
    QMenu* development = nullptr;
    testing_support::ScriptedDialogs script;

    void SetUp() override
    {
        mainWindow.setObjectName(QStringLiteral("frmMain"));
        mainWindow.setCentralWidget(area);
        mainWindow.resize(1100, 720);
        development = mainWindow.menuBar()->addMenu(QStringLiteral("开发制作"));
        development->menuAction()->setObjectName(QStringLiteral("NDesign"));
        // These object names stand in for the report items of the real menu, as items are found by
        // name.
        for (const char* name : {"N183", "N195", "N199", "N202", "N214", "N215"}) {
            QAction* item = development->addAction(QStringLiteral("报表 ") + QString::fromLatin1(name));
            item->setObjectName(QString::fromLatin1(name));
        }
        mainWindow.show();
        ui::setMdiArea(area);
        // Rows for the editors' employee and work centre lookups to find.
        account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,CountermanFlag) "
                                    "Values('1111000001','001','张工',1)"));
        account.exec(QStringLiteral("Insert Into JBWCenter(WCenterNo,WCenterCode,WCenterName) "
                                    "Values('1111000001','00009','一车间')"));
    }
    void TearDown() override
    {
        area->closeAllSubWindows();
        QApplication::processEvents();
        // processEvents alone can leave deleteLater objects pending, so their deletion is forced
        // while the area is still registered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::setMdiArea(nullptr);
    }

    basefamily::TfrmBaseList* openList(const QString& formName)
    {
        auto* list = new basefamily::TfrmBaseList(basefamily::ListSetupOf(formName), nullptr);
        list->Open();
        return list;
    }

    // Runs the list's editor as open() opens it; body drives the shown editor.
    void runEditor(basefamily::TfrmBaseList* list, const std::function<void(forms::TfrmRootSet&)>& body,
                   const std::function<void()>& open)
    {
        // The handler has to be queued before open() runs, because open() blocks in the modal
        // dialog until the handler returns. Capturing body by reference is fine for the same
        // reason.
        script.modal([&, list](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            body(*list->EditForm);
            return frame.result();
        });
        open();
    }

    // A second client on the same account.
    std::unique_ptr<db::Connection> otherClient()
    {
        // A connection of its own, so its statements stand outside any transaction of the
        // account's connection.
        auto other = std::make_unique<db::Connection>();
        other->setConnectionString(account.connection().connectionString());
        other->open();
        return other;
    }
};

} // namespace basefamily_test
