#pragma once
// What the inspection window tests share: goods with sample rates, the
// windows opened through the form registry, typing into a line as the grid
// writes it, and a source-order finder answered by the script.

#include "support/Text.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/DataSet.h"
#include "support/DocumentLines.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "warehouse/inspection/Inspections.h"

#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace inspection_tests {

using testing_support::u;

struct InspectionFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        // G1 inspected in full, G2 by sample (10 % accepted, 20 % rejected), G3 exempt.
        const char* statements[] = {
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,CGYSRate,CGJSRate,XSYSRate,XSJSRate,"
            "SCYSRate,SCJSRate,WWYSRate,WWJSRate,KCYSRate,KCJSRate,KCQtyCheck,StopFlag) "
            "Values('G1','G01','螺钉','个',2,0,0,0,0,0,0,0,0,0,0,1,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,CGYSRate,CGJSRate,XSYSRate,XSJSRate,"
            "SCYSRate,SCJSRate,WWYSRate,WWJSRate,KCYSRate,KCJSRate,KCQtyCheck,StopFlag) "
            "Values('G2','G02','螺母','个',3,10,20,10,20,10,20,10,20,10,20,2,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,StopFlag) Values('G3','G03','垫圈','个',0)",
        };
        account.exec(statements);
    }

    // Types text into a field of a line (0-based), as the grid's editor writes it.
    static void type(inspection::TfrmZJCheck* form, int row, const char* field, const QString& text)
    {
        testing_support::typeIntoLine(*form->dtsDetail, row, field, text);
    }
    static QString at(inspection::TfrmZJCheck* form, int row, const char* field)
    {
        return testing_support::lineValue(*form->dtsDetail, row, field).toString();
    }
    static double number(inspection::TfrmZJCheck* form, int row, const char* field)
    {
        return testing_support::lineValue(*form->dtsDetail, row, field).toDouble();
    }
    static bool isNull(inspection::TfrmZJCheck* form, int row, const char* field)
    {
        return testing_support::lineValue(*form->dtsDetail, row, field).isNull();
    }
    // The lines with goods.
    static int goodsLines(inspection::TfrmZJCheck* form)
    {
        int n = 0;
        for (int row = 0; row < form->dtsDetail->rowCount(); ++row)
            n += !at(form, row, "GoodsNo").isEmpty();
        return n;
    }
    QString header(inspection::TfrmZJCheck* form, const char* field)
    {
        return form->dtsMain->fieldByName(QString::fromLatin1(field)).asString();
    }

    // A source finder of that name, when no module has one, answering with
    // orderNo; with shownLines >= 0 it must list that order with that many lines.
    void answerFinder(const QString& finder, const QString& orderNo, int shownLines = -1)
    {
        if (!framework::isFinderRegistered(finder))
            framework::registerFinder(framework::FinderSetup{
                .name = "frmTestSource", .caption = "", .dataNo = "SQLSelectZJJH", .detailDataNo = "SQLSelectZJJHDetail"});
        if (!framework::isFinderRegistered(finder))
            framework::registerFinder(finder, [](QWidget* owner) { return framework::createFinder("frmTestSource", owner); });
        script.modal([orderNo, shownLines](QDialog& frame) {
            auto* finder = qobject_cast<framework::TfrmRootSelectOrder*>(&frame);
            if (!finder)
                finder = frame.findChild<framework::TfrmRootSelectOrder*>();
            EXPECT_NE(finder, nullptr);
            if (!finder)
                return 0;
            if (shownLines >= 0) {
                frame.show();
                QApplication::processEvents();
                bool listed = false;
                for (int row = 1; row <= finder->dtsMain->recordCount() && !listed; ++row) {
                    finder->dtsMain->setRecNo(row);
                    listed = finder->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString() == orderNo;
                }
                EXPECT_TRUE(listed) << orderNo.toStdString() << " listed";
                EXPECT_EQ(finder->dtsDetail->recordCount(), shownLines) << "the lines that wait";
            }
            finder->SelectedOrderNo = orderNo;
            return 1;
        });
    }

    // Saves, audits and un-audits through the window's actions.
    static void save(inspection::TfrmZJCheck* form) { form->bSave->trigger(); }
    static void audit(inspection::TfrmZJCheck* form) { form->bCheck->trigger(); }
    static void unaudit(inspection::TfrmZJCheck* form) { form->bUnCheck->trigger(); }

    // The saved inspection's audit changes figures and its un-audit brings
    // every one of them back (the ledger's tables and extra).
    void expectAuditRoundTrips(inspection::TfrmZJCheck* form, const std::vector<testing_support::LedgerTable>& extra = {})
    {
        testing_support::LedgerSteps steps;
        steps.save = [] {};
        steps.audit = [form] { audit(form); };
        steps.unaudit = [form] { unaudit(form); };
        testing_support::expectLedgerRoundTrips(account.connection(), steps, extra);
    }
};

} // namespace inspection_tests
