#pragma once
// A new account with what the sales documents move: goods G1 "螺丝" (cost
// 10, 100 in store S1) and G2 "螺母" (cost 4, 50 in S1), stores S1 and S2,
// client C1 (owes 800, paid 300 in advance, 30 days and 5000 of credit),
// settlement account AC1 (1000); sales documents stored as rows, and their
// windows opened at a number through the form registry (WindowFixture).

#include "support/FormFixture.h"
#include "support/LedgerCheck.h"

#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"

#include <QStringList>
#include <vector>

namespace salestest {

struct DocLine {
    QString goods;
    double quantity = 0;
    double price = 0;
    QString source = {};      // RelatedOrderNo of a stock-out line, RelateOrderNo of a return line
    int sourceSerial = 0;     // OrderSerialNo
};

// A master column and its SQL value, e.g. {"SettleTypeFlag", "1"}.
using Columns = std::vector<std::pair<QString, QString>>;

struct SalesFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','G1','螺丝',10)");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','G2','螺母',4)");
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','一号仓')");
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','二号仓')");
        for (const auto& [goods, quantity] : {std::pair{"G1", 100}, std::pair{"G2", 50}}) {
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S1',%2)")
                             .arg(QLatin1String(goods))
                             .arg(quantity));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                        "Values('%1','S1','无','1999-01-01',%2)")
                             .arg(QLatin1String(goods))
                             .arg(quantity));
        }
        account.exec("Insert Into JBClient(ClientNo,ClientCode,ClientName,NeedRecive,AdvanceAmount,SDayMax,SAmountMax) "
                     "Values('C1','C1','客户',800,300,30,5000)");
        account.exec("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('AC1','现金',1000)");
    }

    // A stored, unaudited document of client C1 in store S1 with these
    // lines (serials 1, 2, …) and its Amount their total.
    void store(const QString& table, const QString& orderNo, const std::vector<DocLine>& lines, Columns columns = {})
    {
        double total = 0;
        for (const DocLine& l : lines)
            total += l.quantity * l.price;
        Columns all = {{"OrderNo", "'" + orderNo + "'"}, {"OrderDate", "'2024-03-05'"}, {"ClientNo", "'C1'"},
                       {"ClientName", "'客户'"}, {"StoreNo", "'S1'"}, {"StoreName", "'一号仓'"},
                       {"Amount", QString::number(total)}, {"CheckFlag", "0"}};
        for (const auto& column : columns) {
            auto same = std::find_if(all.begin(), all.end(), [&](const auto& c) { return c.first == column.first; });
            if (same != all.end())
                same->second = column.second;
            else
                all.push_back(column);
        }
        QStringList names, values;
        for (const auto& [name, value] : all) {
            names << name;
            values << value;
        }
        account.exec(QStringLiteral("Insert Into %1(%2) Values(%3)").arg(table, names.join(','), values.join(',')));
        const QString lineTable = table + "Detail";
        const QString sourceColumn = table == "XSReOrder" ? "RelateOrderNo" : "RelatedOrderNo";
        int serial = 0;
        for (const DocLine& l : lines) {
            QString extra, extraValues;
            if (!l.source.isEmpty()) {
                extra = "," + sourceColumn + ",OrderSerialNo";
                extraValues = QStringLiteral(",'%1',%2").arg(l.source).arg(l.sourceSerial);
            }
            if (lineTable == "XSOrderDetail") {
                extra += ",XSQtyCheck,QtyCheckOK";
                extraValues += ",'免检',0";
            }
            account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,OrigPrice,"
                                        "SaleAmount,Amount,UnitRate,Unit,UnitQuantity,UnitPrice%2) "
                                        "Values('%3',%4,'%5','%5','%6',%7,%8,%8,%9,%9,1,'个',%7,%8%10)")
                             .arg(lineTable, extra, orderNo)
                             .arg(++serial)
                             .arg(l.goods, l.goods == "G1" ? "螺丝" : "螺母")
                             .arg(l.quantity)
                             .arg(l.price)
                             .arg(l.quantity * l.price)
                             .arg(extraValues));
        }
    }

    // The document's audit, un-audit or red reversal through its window's
    // hook, as the toolbar runs it; its refusal or error text.
    QString audit(framework::TfrmRootOrder* form)
    {
        QString error;
        form->AuditDocument(*form->dtsMain, *form->dtsDetail, error);
        return error;
    }
    QString unaudit(framework::TfrmRootOrder* form)
    {
        QString error;
        form->UnauditDocument(*form->dtsMain, *form->dtsDetail, error);
        return error;
    }
    QString reverse(framework::TfrmRootOrder* form)
    {
        QString error;
        form->ReverseDocument(*form->dtsMain, *form->dtsDetail, error);
        return error;
    }

    // The numbering as it stands, and back to it: a document audited again
    // after its un-audit takes the numbers its first audit took.
    void keepNumbering()
    {
        numbering_ = db::query(c(), "Select BillName,OrderNo,BillLine,BillDate,BillCount From JBBill");
    }
    void restoreNumbering()
    {
        for (std::size_t row = 0; numbering_ && row < numbering_->rows.size(); ++row) {
            db::Parameters p;
            for (const char* name : {"BillName", "OrderNo", "BillLine", "BillDate", "BillCount"})
                p.set(name, numbering_->value(row, name));
            c().execute("Update JBBill Set OrderNo=:OrderNo,BillLine=:BillLine,BillDate=:BillDate,BillCount=:BillCount "
                        "Where BillName=:BillName",
                        &p);
        }
    }

    testing_support::Ledger ledger() { return testing_support::Ledger::snapshot(c()); }
    // The figures that changed since `before`, one a line.
    std::string changes(const testing_support::Ledger& before)
    {
        return before.differencesTo(ledger()).join('\n').toStdString();
    }

private:
    std::optional<db::Result> numbering_;
};

inline std::string lines(const QStringList& list)
{
    return list.join('\n').toStdString();
}

} // namespace salestest
