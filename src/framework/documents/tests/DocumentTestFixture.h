#pragma once
// The fixture of the document-base tests: a logged-in account with the
// fixture document, an MDI area, windows opened on it and read-outs of the
// stored rows, the user log and the window's enabled actions.

#include "FixtureDocument.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <gtest/gtest.h>
#include <vector>

namespace documents_test {

using testing_support::settle;

struct DocumentFixture : ::testing::Test {
    testing_support::AccountFixture account;
    QMdiArea area;
    std::vector<QPointer<TfrmTstOrder>> forms;

    void SetUp() override
    {
        area.resize(1000, 700);
        area.show();
        ui::setMdiArea(&area);
        createFixtureDocument(account);
        account.exec(QStringLiteral("Delete From XTUserLog"));
    }

    void TearDown() override
    {
        // Windows go without their close question.
        for (const QPointer<TfrmTstOrder>& form : forms)
            delete form.data();
        settle();
        ui::setMdiArea(nullptr);
    }

    TfrmTstOrder* open(const QString& orderNo = {}, const QString& formName = QStringLiteral("frmTstOrder"))
    {
        auto* form = new TfrmTstOrder(formName);
        form->setRequest({.orderNo = orderNo});
        forms.emplace_back(form);
        form->Open();
        settle();
        return form;
    }

    // A stored document with `lines` goods lines of 2 x 5.00.
    void store(const QString& orderNo, int lines = 2, int checkFlag = 0, int redFlag = 0, int hasRed = 0)
    {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        params.set(QStringLiteral("Operator"), common::CurrentUserName);
        params.set(QStringLiteral("Amount"), lines * 10.0);
        params.set(QStringLiteral("CheckFlag"), checkFlag);
        params.set(QStringLiteral("RedFlag"), redFlag);
        params.set(QStringLiteral("HasRed"), hasRed);
        account.connection().execute(
            QStringLiteral("Insert Into TstOrder(OrderNo,OrderDate,Operator,Amount,CheckFlag,RedFlag,HasRed,Memo) "
                           "Values(:OrderNo,'2024-03-01',:Operator,:Amount,:CheckFlag,:RedFlag,:HasRed,'')"),
            &params);
        for (int i = 1; i <= lines; ++i) {
            db::Parameters line;
            line.set(QStringLiteral("OrderNo"), orderNo);
            line.set(QStringLiteral("SerialNo"), i);
            line.set(QStringLiteral("GoodsNo"), QStringLiteral("G%1").arg(i));
            line.set(QStringLiteral("GoodsCode"), QStringLiteral("CG%1").arg(i));
            line.set(QStringLiteral("GoodsName"), u("商品%1").arg(i));
            account.connection().execute(
                QStringLiteral("Insert Into TstOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,Amount,InStoreQty) "
                               "Values(:OrderNo,:SerialNo,:GoodsNo,:GoodsCode,:GoodsName,2,5,10,1)"),
                &line);
        }
    }

    int count(const QString& sql) { return int(account.scalar(sql).toInt()); }

    // The document lines of the user log, oldest first.
    QStringList logLines()
    {
        QStringList lines;
        for (const QString& line : account.column(QStringLiteral("Select ActionContent From XTUserLog Order By LogID")))
            if (line.contains(u("单据编号")))
                lines << line;
        return lines;
    }

    // The names of the enabled actions of the document table.
    static QStringList enabledActions(const TfrmTstOrder& form)
    {
        QStringList names;
        for (QAction* a : {form.bAdd, form.bEdit, form.bDeleteLine, form.bDeleteOrder, form.bCancel, form.bSave,
                           form.bCheck, form.bUnCheck, form.bRed, form.bCopy, form.bQuery, form.bPrint, form.bExcel,
                           form.bQuit, form.bFirOrder, form.bPreOrder, form.bNextOrder, form.bLastOrder})
            if (a->isEnabled())
                names << a->objectName();
        return names;
    }

    static QString stamps(const TfrmTstOrder& form)
    {
        QStringList shown;
        if (!form.imgCheck->isHidden())
            shown << QStringLiteral("check");
        if (!form.imgRed->isHidden())
            shown << QStringLiteral("red");
        if (!form.imgHasRed->isHidden())
            shown << QStringLiteral("hasRed");
        return shown.join(QLatin1Char(','));
    }

    // A new document with the given goods lines typed into its first rows.
    TfrmTstOrder* newDocument(int lines = 2)
    {
        TfrmTstOrder* form = open();
        form->bAdd->trigger();
        for (int i = 0; i < lines; ++i)
            form->typeLine(i, QStringLiteral("G%1").arg(i + 1), u("商品%1").arg(i + 1), i + 1, 2.5);
        return form;
    }
};

} // namespace documents_test
