#pragma once
// A new account with what the posting tests move: goods G1 "螺丝" (cost 10)
// and G2 "螺母" (cost 0), store S1, supplier SP1, client C1 with credit
// limits, settlement account AC1. The stock the tests of stock postings
// start from is stock's (warehouse/stock/tests/StockedAccount.h).

#include "support/AccountFixture.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"

namespace postingtest {

class PostingAccount : public testing_support::AccountFixture {
public:
    PostingAccount()
    {
        exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','G1','螺丝',10)");
        exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','G2','螺母',0)");
        exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','一号仓')");
        exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,NeedPay,AdvanceAmount) Values('SP1','SP1','供应商',100,20)");
        exec("Insert Into JBClient(ClientNo,ClientCode,ClientName,NeedRecive,AdvanceAmount,SDayMax,SAmountMax) "
             "Values('C1','C1','客户',800,300,30,5000)");
        exec("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('AC1','现金',1000)");
    }
    double number(const QString& sql) { return scalar(sql).toDouble(); }
    double cost(const QString& goods = "G1") { return number("Select CostPrice From JBGoods Where GoodsNo='" + goods + "'"); }
};

inline posting::Line line(const QString& goods, double qty, std::optional<double> price = std::nullopt, double ckPrice = 0)
{
    posting::Line l;
    l.goodsNo = goods;
    l.quantity = qty;
    l.price = price;
    l.ckPrice = ckPrice;
    return l;
}

// A line of a moving document (its own key JH1, line 1) that came from line
// sourceSerial of the document source, as a progress hook receives it.
inline posting::Line sourcedLine(const QString& goods, double qty, const QString& source, int sourceSerial)
{
    posting::Line l = line(goods, qty);
    l.relatedOrderNo = source;
    l.orderSerialNo = sourceSerial;
    l.orderNo = "JH1";
    l.serialNo = 1;
    return l;
}

} // namespace postingtest
