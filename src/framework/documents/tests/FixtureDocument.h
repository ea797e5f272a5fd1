/*
 * Builds the database side of a small order document and hands out the setup that opens a window
 * on it. createFixtureDocument has to run on the account first, because tstOrderSetup refers to
 * the tables and templates only by name. The setup carries a TstOrderPostings object whose audit,
 * un-audit and reversal all end in one private routine, differing only in the order number and the
 * sign they pass. That object keeps no state: its results live in TstLedger, written through the
 * connection the caller supplies.
 */
#pragma once
// A test-only document for the document base, made as every document is:
// its tables (the master TstOrder and its lines TstOrderDetail) with their
// templates, columns, numbering and module rows, its postings part on the
// ledger TstLedger, and its setup. A generated follow-up document TstStockIn
// serves the link and flag helpers.

#include "support/Text.h"
#include "framework/documents/DocumentSetup.h"
#include "platform/db/Rows.h"
#include "support/AccountFixture.h"

#include <memory>
#include <utility>
#include <vector>

namespace documents_test {

using testing_support::u;

// Only tstOrderSetup takes the names from these constants; the DDL, the templates and the posting
// query spell them out, so a rename has to change both.
inline const QString MasterTable = QStringLiteral("TstOrder");
inline const QString LineTable = QStringLiteral("TstOrderDetail");

// Tables, templates, columns, numbering and module row of the fixture
// document, and its ledger.
inline void createFixtureDocument(testing_support::AccountFixture& account)
{
    // Plain Create Table fails on a table that exists, so this runs once per database. The primary
    // key on TstLedger.GoodsNo keeps one row per goods, which the update-or-insert in post relies
    // on.
    const QStringList ddl = {
        QStringLiteral("Create Table TstOrder (OrderNo varchar(30) Not Null Primary Key, OrderDate datetime Null, "
                       "Operator varchar(30) Null, Amount numeric(18,2) Null Default 0, Memo varchar(100) Null, "
                       "CheckFlag bit Null Default 0, CheckMan varchar(30) Null, CheckDate datetime Null, "
                       "RedFlag bit Null Default 0, RedMan varchar(30) Null, RedDate datetime Null, HasRed bit Null Default 0, "
                       "FinishFlag bit Null Default 0, QtyCheckFlag bit Null Default 0, SettleTypeFlag int Null Default 0, "
                       "StockInOrderNo varchar(30) Null, CollateType int Null Default 0)"),
        QStringLiteral("Create Table TstOrderDetail (OrderNo varchar(30) Null, SerialNo int Null, GoodsNo varchar(20) Null, "
                       "GoodsCode varchar(20) Null, GoodsName varchar(50) Null, Quantity numeric(18,4) Null, "
                       "Price numeric(18,4) Null, Amount numeric(18,2) Null, InStoreQty numeric(18,4) Null, "
                       "QtyCheckKind varchar(10) Null, QtyCheckOK bit Null Default 0, Memo varchar(100) Null)"),
        QStringLiteral("Create Table TstStockIn (OrderNo varchar(30) Not Null Primary Key, BillOrderNo varchar(30) Null, "
                       "CheckFlag bit Null Default 0, CollateType int Null Default 0, Memo varchar(100) Null)"),
        QStringLiteral("Create Table TstStockInDetail (OrderNo varchar(30) Null, SerialNo int Null, GoodsNo varchar(20) Null)"),
        QStringLiteral("Create Table TstLedger (GoodsNo varchar(20) Not Null Primary Key, Quantity numeric(18,4) Null)"),
    };
    for (const QString& statement : ddl)
        account.exec(statement);
    // The query is stored as text here, not run. Its DataNo must equal the setup's dataNo, and
    // that of the next insert the setup's detailDataNo.
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLTstOrder','测试单','1',"
                                "'select a.* from TstOrder a')"));
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag) Values('SQLTstOrderDetail','测试单明细','1',"
                                "'select a.* from TstOrderDetail a',1)"));
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,KeyFlag,CClientName,ClientVisibleFlag) "
                                "Values('SQLTstOrder',1,'OrderNo','单据编号',1,'单据编号',1)"));
    // Array order becomes the SerialNo of the column rows. OrderNo, SerialNo and GoodsNo are
    // registered but not visible.
    const struct {
        const char* field;
        const char* caption;
        int key;
        int visible;
        int width;
    } columns[] = {
        {"OrderNo", "单据编号", 1, 0, 90}, {"SerialNo", "行号", 0, 0, 40},   {"GoodsNo", "商品编号", 0, 0, 80},
        {"GoodsCode", "商品编码", 0, 1, 90}, {"GoodsName", "商品名称", 0, 1, 160}, {"Quantity", "数量", 0, 1, 80},
        {"Price", "单价", 0, 1, 80},        {"Amount", "金额", 0, 1, 90},        {"InStoreQty", "已入库数量", 0, 1, 90},
        {"Memo", "备注", 0, 1, 120},
    };
    int serial = 0;
    // The two-string arg call fills %2 and %3 in one pass, and %3 occurs twice, so one caption
    // serves both caption columns. The second entry gives
    // 'SQLTstOrderDetail',2,'SerialNo','行号',0,'行号',0,40,0.
    for (const auto& c : columns)
        account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,KeyFlag,CClientName,"
                                    "ClientVisibleFlag,ClientWidth,ReadFlag) Values('SQLTstOrderDetail',%1,'%2','%3',%4,'%3',%5,%6,0)")
                         .arg(++serial)
                         .arg(QString::fromUtf8(c.field), QString::fromUtf8(c.caption))
                         .arg(c.key)
                         .arg(c.visible)
                         .arg(c.width));
    account.exec(QStringLiteral("Insert Into JBBill(BillName,Memo,PreNo,OrderNo,BillLine) Values('TstOrder','测试单','TS',0,0)"));
    // ModuleNo is the same text as the setup's formName.
    account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) Values('9101','frmTstOrder','测试单',1)"));
}

// The fixture document's postings: its audit adds each line's quantity to
// the goods' row of the ledger TstLedger, its un-audit takes it back, its
// red reversal posts the red copy's (negated) lines as an audit does. An
// audited stock-in generated from the order (TstStockIn.BillOrderNo) stops
// the un-audit.
class TstOrderPostings : public framework::DocumentPostings {
public:
    void audit(db::Connection& connection, const QString& orderNo) override { post(connection, orderNo, 1); }
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override
    {
        // A stock-in that is not audited does not block. The un-audit posting below does not
        // repeat this test, so the caller has to ask first.
        return framework::IsFlagSetByBillOrderNo(connection, QStringLiteral("TstStockIn"), QStringLiteral("CheckFlag"),
                                                 orderNo)
            ? u("该单已入库，不能反审核！")
            : QString();
    }
    void unaudit(db::Connection& connection, const QString& orderNo) override { post(connection, orderNo, -1); }
    void reverse(db::Connection& connection, const framework::RedCopy& red) override
    {
        // The sign stays 1 because the red copy's lines are already negative: 2 posted by the
        // audit plus -2 from the copy leaves 0. A sign of -1 would double the quantity instead.
        post(connection, red.redNo, 1);
    }

private:
    // Adds sign times each line's quantity to the ledger. Auditing a line of G1 with 2 inserts a
    // row of 2; un-auditing it updates that row to 0 and leaves it in place, so readers must
    // expect zero rows.
    static void post(db::Connection& connection, const QString& orderNo, int sign)
    {
        std::vector<std::pair<QString, double>> lines;
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        // The lines are collected first, so the ledger writes on this same connection start after
        // the read has ended. The GoodsNo<>'' condition also drops Null keys, since a comparison
        // with Null is not true.
        db::forEachRow(
            connection, QStringLiteral("Select GoodsNo, Quantity From TstOrderDetail Where OrderNo=:OrderNo And GoodsNo<>''"),
            [&](const db::Row& row) { lines.emplace_back(row.toString(0), row.toDouble(1)); }, &params);
        // Lines are not grouped by goods: two lines of G1 with 2 and 3 insert 2, then update it to
        // 5.
        for (const auto& [goods, quantity] : lines) {
            db::Parameters move;
            move.set(QStringLiteral("GoodsNo"), goods);
            move.set(QStringLiteral("Quantity"), sign * quantity);
            // An affected-row count of 0 means the goods has no ledger row yet, and only then is
            // one inserted; inserting first would break the primary key for known goods. An
            // un-audit without an earlier row therefore inserts a negative quantity.
            if (connection.execute(QStringLiteral("Update TstLedger Set Quantity=Quantity+:Quantity Where GoodsNo=:GoodsNo"),
                                   &move)
                == 0)
                connection.execute(QStringLiteral("Insert Into TstLedger(GoodsNo,Quantity) Values(:GoodsNo,:Quantity)"), &move);
        }
    }
};

// The fixture document: its setup, nothing else.
inline framework::DocumentSetup tstOrderSetup()
{
    // Designated initializers must follow the declaration order of DocumentSetup's members. Each
    // call creates its own postings object, so a caller may replace it in one setup without
    // touching another.
    return {.formName = QStringLiteral("frmTstOrder"),
            .caption = u("测试单"),
            .billTitle = u("测  试  单"),
            .dataNo = QStringLiteral("SQLTstOrder"),
            .detailDataNo = QStringLiteral("SQLTstOrderDetail"),
            .mainTable = MasterTable,
            .detailTable = LineTable,
            .sumFields = {QStringLiteral("GoodsName"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
            .postings = std::make_shared<TstOrderPostings>()};
}

} // namespace documents_test
