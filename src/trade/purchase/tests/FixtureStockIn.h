#pragma once
// A stock document of the tests only, FxStockIn with its lines, and its
// postings part as a document of the program would write it: the save
// reserves the expected receipt of lines typed without a source order; the
// audit books stock, lot stock and cost price, releases the reservation,
// adds the received quantity to the source order lines and owes the supplier
// the amount, which the settlement account pays; the un-audit undoes all of
// it; the red copy books its negative lines as an audit does.
// Direction Issue makes it a stock-out (no cost price, no reservation).

#include "warehouse/stock/tests/StockedAccount.h"

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"
#include "platform/db/Rows.h"

namespace postingtest {

inline void createFixtureTables(testing_support::AccountFixture& account)
{
    account.exec("Create Table FxStockIn (OrderNo varchar(30) Not Null Primary Key, StoreNo varchar(20) Null, "
                 "SupplierNo varchar(20) Null, AccSubjectNo varchar(20) Null, Amount numeric(18,2) Null Default 0, "
                 "CheckFlag bit Null Default 0, RedFlag bit Null Default 0, HasRed bit Null Default 0)");
    account.exec("Create Table FxStockInDetail (OrderNo varchar(30) Not Null, SerialNo int Not Null, "
                 "GoodsNo varchar(20) Null, GoodsName varchar(100) Null, Quantity numeric(18,4) Null Default 0, "
                 "Price numeric(18,4) Null Default 0, Amount numeric(18,2) Null Default 0, LotNo varchar(50) Null, "
                 "InDate datetime Null, ValiDay int Null, RelatedOrderNo varchar(30) Null, OrderSerialNo int Null, "
                 "Primary Key (OrderNo, SerialNo))");
}

struct FixtureLine {
    QString goods;
    double quantity, price;
    QString lot = {};
    QString source = {};
    int sourceSerial = 0;
};

// Stores a document with its lines (the red copy: negated, audited, RedFlag).
inline void storeFixtureDocument(db::Connection& c, const QString& orderNo, const std::vector<FixtureLine>& lines,
                                 double sign = 1)
{
    double total = 0;
    int serial = 0;
    for (const FixtureLine& l : lines) {
        db::Parameters p;
        p.set("OrderNo", orderNo);
        p.set("SerialNo", ++serial);
        p.set("GoodsNo", l.goods);
        p.set("Quantity", sign * l.quantity);
        p.set("Price", l.price);
        p.set("Amount", sign * l.quantity * l.price);
        p.set("LotNo", l.lot.isEmpty() ? db::Value() : db::Value(l.lot));
        p.set("InDate", l.lot.isEmpty() ? db::Value() : db::Value(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
        p.set("RelatedOrderNo", l.source);
        p.set("OrderSerialNo", l.sourceSerial);
        c.execute("Insert Into FxStockInDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,LotNo,InDate,ValiDay,"
                  "RelatedOrderNo,OrderSerialNo) Values(:OrderNo,:SerialNo,:GoodsNo,:Quantity,:Price,:Amount,:LotNo,"
                  ":InDate,30,:RelatedOrderNo,:OrderSerialNo)",
                  &p);
        total += sign * l.quantity * l.price;
    }
    db::Parameters p;
    p.set("OrderNo", orderNo);
    p.set("Amount", total);
    p.set("Red", sign < 0 ? 1 : 0);
    c.execute("Insert Into FxStockIn(OrderNo,StoreNo,SupplierNo,AccSubjectNo,Amount,CheckFlag,RedFlag) "
              "Values(:OrderNo,'S1','SP1','AC1',:Amount,:Red,:Red)",
              &p);
}

class FixtureStockInPostings : public framework::DocumentPostings {
public:
    explicit FixtureStockInPostings(int direction = posting::Receipt) : direction_(direction) {}

    void saved(db::Connection& c, const QString& orderNo) override { reserve(c, orderNo, true); }
    void deleting(db::Connection& c, const QString& orderNo) override { reserve(c, orderNo, false); }
    void audit(db::Connection& c, const QString& orderNo) override
    {
        move(c, orderNo, true);
        reserve(c, orderNo, false);
    }
    void unaudit(db::Connection& c, const QString& orderNo) override
    {
        move(c, orderNo, false);
        reserve(c, orderNo, true);
    }
    void reverse(db::Connection& c, const framework::RedCopy& red) override { move(c, red.redNo, true); }

private:
    bool receipt() const { return direction_ == posting::Receipt; }
    posting::StockPosting where(db::Connection& c, const QString& orderNo) const
    {
        return posting::withAccountOptions("frmCKJHOrder", header(c, orderNo, "StoreNo"), posting::LinkedLines::FromSourceOrder);
    }
    static QString header(db::Connection& c, const QString& orderNo, const QString& column)
    {
        db::Parameters p;
        p.set("OrderNo", orderNo);
        const auto r = db::query(c, "Select " + column + " From FxStockIn Where OrderNo=:OrderNo", &p);
        return r && !r->rows.empty() ? r->rows[0][0].toString() : QString();
    }
    // The audit's movements (forward) or their undoing.
    void move(db::Connection& c, const QString& orderNo, bool forward) const
    {
        const posting::Lines lines = posting::readLines(c, "FxStockInDetail", orderNo, "GoodsNo<>''");
        const int in = receipt() == forward ? posting::Receipt : posting::Issue;
        posting::postStockMovement(c, lines, where(c, orderNo), in, receipt());
        posting::updateOrderFinish(c, lines, forward ? 0 : 1, 0, posting::SourceLine);
        const double amount = header(c, orderNo, "Amount").toDouble();
        posting::updateSupplierBalance(c, header(c, orderNo, "SupplierNo"), 0, amount, forward);
        posting::updateAccountBalance(c, header(c, orderNo, "AccSubjectNo"), !forward, amount);
    }
    void reserve(db::Connection& c, const QString& orderNo, bool add) const
    {
        if (!receipt())
            return;
        const posting::Lines lines = posting::readLines(c, "FxStockInDetail", orderNo, "GoodsNo<>''");
        posting::postStockMovementSkipLinked(c, lines, where(c, orderNo), add ? posting::Receipt : posting::Issue, false,
                                             posting::WillInQty);
    }
    int direction_;
};

using testing_support::inTransaction;

} // namespace postingtest
