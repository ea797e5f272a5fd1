#pragma once
// The postings' account (framework/posting/tests/PostingFixture.h) with the
// stock book the stock postings start from: 10 of G1 in store S1 on the
// default lot, none of G2; and the stock and lot stock read back. For the
// tests of the modules whose documents move stock.

#include "framework/posting/tests/PostingFixture.h"

namespace postingtest {

class StockedAccount : public PostingAccount {
public:
    StockedAccount()
    {
        exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',10)");
        exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','无','1999-01-01',10)");
    }
    double stock(const QString& goods = "G1", const QString& column = "Quantity")
    {
        return number(QStringLiteral("Select %1 From CKCurrStore Where GoodsNo='%2' And StoreNo='S1'").arg(column, goods));
    }
    double lotStock(const QString& lot, const QString& goods = "G1", const QString& column = "Quantity")
    {
        return number(QStringLiteral("Select Sum(%1) From CKCurrStoreDetail Where GoodsNo='%2' And StoreNo='S1' And LotNo='%3'")
                          .arg(column, goods, lot));
    }
};

} // namespace postingtest
