/*
 * Gives the goods tests a seeded database and the means to drive the list form and its modal
 * editor. SetUp puts the MDI area in place and inserts the rows, openList then creates the list
 * over them, and toRow picks the row to work on. For the editor, runEditor queues a script for the
 * next modal dialog and only then calls the action that opens it, and the body reaches the form
 * through the list's EditForm. TearDown closes the windows while the area is still registered.
 */
#pragma once
// A real account with a few goods, categories and a brand, the goods list
// open in an MDI area, and the editor run as the list opens it.

#include "masterdata/goods/GoodsEdit.h"
#include "masterdata/goods/GoodsInfo.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <functional>
#include <gtest/gtest.h>

namespace goods_test {

using testing_support::settle;
using testing_support::typeInto;

// The codes of the goods the list shows, sorted.
inline QStringList codesShown(goods::TfrmGoodsInfo* list)
{
    QStringList codes;
    const int column = list->dtsBaseData->fieldIndex(QStringLiteral("GoodsCode"));
    // Reads by row and column index instead of stepping through the records with next().
    for (int row = 0; row < list->dtsBaseData->rowCount(); ++row)
        codes << list->dtsBaseData->value(row, column).toString();
    // Sorted so that a test can compare codes without depending on the list's own order.
    codes.sort();
    return codes;
}

struct GoodsFixture : ::testing::Test {
    testing_support::AccountFixture account;
    QMdiArea area;
    testing_support::ScriptedDialogs script;

    void SetUp() override
    {
        area.resize(1100, 720);
        area.show();
        // Registered before any test opens a list. The pointer refers to a member of this fixture,
        // so TearDown has to clear it again.
        ui::setMdiArea(&area);
        account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                    "Values('1111000001','001','原材料','0','1111000001')"));
        // AutoCode is the parent's AutoCode followed by the type's own number: 1111000001 and
        // 1111000002 give 11110000011111000002. Top-level types have ParentNo 0 and just their own
        // number.
        account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                    "Values('1111000002','002','紧固件','1111000001','11110000011111000002')"));
        account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                    "Values('1111000003','003','成品','0','1111000003')"));
        account.exec(QStringLiteral("Insert Into JBBrand(BrandNo,BrandCode,BrandName,StopFlag) Values('1111000001','01','永固',0)"));
        // The second brand has StopFlag 1, so tests have a stopped brand beside an active one.
        account.exec(QStringLiteral("Insert Into JBBrand(BrandNo,BrandCode,BrandName,StopFlag) Values('1111000002','02','停用牌',1)"));
        // Two goods lie in the child type 002 and one in 003. Only B001 has a bar code.
        addGoods(QStringLiteral("1111000001"), QStringLiteral("B001"), QStringLiteral("六角螺栓"), QStringLiteral("1111000002"),
                 QStringLiteral("6900000000011"));
        addGoods(QStringLiteral("1111000002"), QStringLiteral("B002"), QStringLiteral("六角螺母"), QStringLiteral("1111000002"),
                 QString());
        addGoods(QStringLiteral("1111000003"), QStringLiteral("P001"), QStringLiteral("支架总成"), QStringLiteral("1111000003"),
                 QString());
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        // Lets the closing finish before the area is unregistered.
        settle();
        ui::setMdiArea(nullptr);
    }

    void addGoods(const QString& no, const QString& code, const QString& name, const QString& type, const QString& barCode)
    {
        db::Parameters p;
        p.set(QStringLiteral("No"), no);
        p.set(QStringLiteral("Code"), code);
        p.set(QStringLiteral("Name"), name);
        p.set(QStringLiteral("Type"), type);
        // An empty bar code is bound as an empty db::Value, not as an empty string.
        p.set(QStringLiteral("BarCode"), barCode.isEmpty() ? db::Value() : db::Value(barCode));
        account.connection().execute(
            QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,BarCode,BaseUnit,StopFlag,CombineFlag) "
                           "Values(:No,:Code,:Name,:Type,:BarCode,'个',0,1)"),
            &p);
    }

    goods::TfrmGoodsInfo* openList()
    {
        auto* list = new goods::TfrmGoodsInfo;
        list->Open();
        return list;
    }
    static goods::TfrmGoodsEdit& editorOf(goods::TfrmGoodsInfo* list)
    {
        // The cast is unchecked, so EditForm must already point to a goods editor. runEditor asks
        // for it only once the dialog is running.
        return *static_cast<goods::TfrmGoodsEdit*>(list->EditForm);
    }
    static bool toRow(goods::TfrmGoodsInfo* list, const QString& code)
    {
        return list->dtsBaseData->locate(QStringLiteral("GoodsCode"), db::Value(code));
    }
    static QLineEdit* box(goods::TfrmGoodsEdit& e, const char* name)
    {
        auto* found = e.findChild<QLineEdit*>(QString::fromLatin1(name));
        // EXPECT records a wrong name as a failure but does not stop the test, so null still goes
        // back to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Runs the editor as the list opens it; body drives the shown editor.
    void runEditor(goods::TfrmGoodsInfo* list, const std::function<void(goods::TfrmGoodsEdit&)>& body,
                   const std::function<void()>& open)
    {
        // Queued before open() runs, because a modal dialog would otherwise block with nobody to
        // drive it.
        script.modal([&, list](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            body(editorOf(list));
            return frame.result();
        });
        open();
        settle();
    }
    // The editor opened by 新增 on the list, closed by cancelling (answering
    // the close question) when the body leaves it open.
    void addWith(goods::TfrmGoodsInfo* list, const std::function<void(goods::TfrmGoodsEdit&)>& body)
    {
        runEditor(list, body, [&] { list->bAddClick(); });
    }

    QStringList rows(const QString& sql) { return account.column(sql); }
};

} // namespace goods_test
