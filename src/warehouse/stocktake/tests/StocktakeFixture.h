#pragma once
// What the module's tests share: an account with goods, two stores and the
// stock of the first one by lots, the module's windows opened as the user
// opens them, and the ledger tables the documents move besides the standard
// ones (cost prices and amounts of the stock rows).
//
//   store S1 成品库: G1 螺钉 (lot-tracked, cost 2) lots A 10 and B 5,
//                    G2 螺母 (cost 3) 8 and G3 垫圈 (cost 4) 5 in the lot 无
//   store S2 原料库: G1 4 in the lot 无

#include "support/Text.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"
#include "support/DocumentLines.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <vector>

namespace stocktaketest {

using testing_support::u;

struct StocktakeFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        const char* statements[] = {
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,SmallUnit,SmallUnitQty,BigUnit,BigUnitQty,CostPrice,"
            "IsLotLotNo,StopFlag) Values('G1','G01','螺钉','M6','个','只',2,'盒',100,2,1,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) Values('G2','G02','螺母','个',3,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) Values('G3','G03','垫圈','个',4,0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','W01','成品库',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S2','W02','原料库',0)",
            "Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity,CostPrice,Amount) Values('S1','G1',15,2,30)",
            "Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity,CostPrice,Amount) Values('S1','G2',8,3,24)",
            "Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity,CostPrice,Amount) Values('S1','G3',5,4,20)",
            "Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity,CostPrice,Amount) Values('S2','G1',4,2,8)",
            "Insert Into CKCurrStoreDetail(StoreNo,GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
            "Values('S1','G1','A','2024-01-10',30,10,2)",
            "Insert Into CKCurrStoreDetail(StoreNo,GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
            "Values('S1','G1','B','2024-02-01',30,5,2)",
            "Insert Into CKCurrStoreDetail(StoreNo,GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
            "Values('S1','G2','无','1999-01-01',0,8,3)",
            "Insert Into CKCurrStoreDetail(StoreNo,GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
            "Values('S1','G3','无','1999-01-01',0,5,4)",
            "Insert Into CKCurrStoreDetail(StoreNo,GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
            "Values('S2','G1','无','1999-01-01',0,4,2)",
        };
        account.exec(statements);
    }

    // A picture of the window alone in the MDI area, at its size.
    void shot(QWidget* form, int width, int height, const QString& name)
    {
        const QList<QMdiSubWindow*> windows = area.subWindowList();
        for (QMdiSubWindow* window : windows)
            if (window->isAncestorOf(form)) {
                window->move(0, 0);
                window->resize(width, height);
            }
        for (QMdiSubWindow* window : windows)
            window->setVisible(window->isAncestorOf(form));
        testing_support::settle();
        testing_support::saveScreenshot(form, name);
        for (QMdiSubWindow* window : windows)
            window->setVisible(true);
    }

    // The header's store, as the store picker leaves it.
    static void chooseStore(framework::TfrmRootOrderBill* form, const QString& storeNo, const QString& storeName)
    {
        db::DataSet& master = *form->dtsMain;
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("StoreName")});
        master.edit();
        master.fieldByName(QStringLiteral("StoreNo")).setAsString(storeNo);
        master.fieldByName(QStringLiteral("StoreName")).setAsString(storeName);
    }

    // Types text into a cell of the line (0-based), as the grid's editor writes it.
    static void type(framework::TfrmRootOrderBill* form, int row, const char* field, const QString& text)
    {
        testing_support::typeIntoLine(*form->dtsDetail, row, field, text, true);
    }

    // The row (0-based) of the line of a goods and lot; -1 when none.
    static int rowOf(framework::TfrmRootOrderBill* form, const QString& goods, const QString& lot = {})
    {
        db::DataSet& lines = *form->dtsDetail;
        for (int row = 0; row < lines.rowCount(); ++row)
            if (testing_support::lineValue(lines, row, "GoodsNo").toString() == goods
                && (lot.isEmpty() || testing_support::lineValue(lines, row, "LotNo").toString() == lot))
                return row;
        return -1;
    }

    // The stored rows of a document's table as text, their number left out,
    // sorted: two documents saved with the same content read alike.
    QStringList storedRows(const QString& table, const QString& orderNo)
    {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        const auto result =
            db::query(account.connection(), QStringLiteral("Select * From %1 Where OrderNo=:OrderNo").arg(table), &params);
        QStringList rows;
        for (const std::vector<db::Value>& row : result->rows) {
            QStringList values;
            for (std::size_t c = 0; c < row.size(); ++c)
                if (result->columns[c].name.compare(QLatin1String("OrderNo"), Qt::CaseInsensitive) != 0)
                    values << (row[c].isNull() ? QStringLiteral("null") : row[c].toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }

    static double number(framework::TfrmRootOrderBill* form, int row, const char* field)
    {
        return testing_support::lineValue(*form->dtsDetail, row, field).toDouble();
    }

    // A line's quantities and cost amount as the grid shows them, and the
    // footer's sums of them: "book/counted/difference/amount".
    static QString shownLine(framework::TfrmRootOrderBill* form, int row)
    {
        QStringList texts;
        for (const char* field : {"AccountQuantity", "RealQuantity", "Quantity", "CKAmount"}) {
            const int column = form->dbgDetail->columnOfField(QString::fromLatin1(field));
            texts << (row < 0 ? form->dbgDetail->footerText(column)
                              : form->dbgDetail->model()->index(row, column).data().toString());
        }
        return texts.join(QLatin1Char('/'));
    }

    // Stock of a store's goods (lot: of that lot), 0 when it has no row.
    double stock(const QString& store, const QString& goods, const QString& lot = {}, const char* column = "Quantity")
    {
        const QString where = QStringLiteral(" Where StoreNo='%1' And GoodsNo='%2'").arg(store, goods);
        return account
            .scalar(lot.isEmpty() ? QStringLiteral("Select IsNull(%1,0) From CKCurrStore").arg(QLatin1String(column)) + where
                                  : QStringLiteral("Select IsNull(%1,0) From CKCurrStoreDetail").arg(QLatin1String(column)) + where
                                        + QStringLiteral(" And LotNo='%1'").arg(lot))
            .toDouble();
    }

    // The cost figures the cost price adjustment moves.
    static std::vector<testing_support::LedgerTable> costTables()
    {
        return {{QStringLiteral("CKCurrStore"), {QStringLiteral("GoodsNo"), QStringLiteral("StoreNo")},
                 {QStringLiteral("CostPrice"), QStringLiteral("Amount")}},
                {QStringLiteral("JBGoods"), {QStringLiteral("GoodsNo")}, {QStringLiteral("CostPrice")}}};
    }
};

} // namespace stocktaketest
