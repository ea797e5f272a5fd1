#pragma once
// A test-only document for the document base: the master TstOrder and its
// lines TstOrderDetail with their templates, columns and numbering row, a
// generated follow-up document TstStockIn for the link and flag helpers, and
// the window TfrmTstOrder that fills in the hooks the way real documents do
// (the standard save, audit, un-audit and red-reversal frames), with test
// hooks inside the transactions.

#include "common/DataModule.h"
#include "common/Messages.h"
#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/RootOrder.h"
#include "platform/ui/DataControls.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <stdexcept>

namespace documents_test {

inline QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline const QString MasterTable = QStringLiteral("TstOrder");
inline const QString LineTable = QStringLiteral("TstOrderDetail");

// Tables, templates, columns, numbering and module row of the fixture
// document, on the account's shared connection.
inline void createFixtureDocument(testing_support::AccountFixture& account)
{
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
    };
    for (const QString& statement : ddl)
        account.exec(statement);
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLTstOrder','测试单','1',"
                                "'select a.* from TstOrder a')"));
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag) Values('SQLTstOrderDetail','测试单明细','1',"
                                "'select a.* from TstOrderDetail a',1)"));
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,KeyFlag,CClientName,ClientVisibleFlag) "
                                "Values('SQLTstOrder',1,'OrderNo','单据编号',1,'单据编号',1)"));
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
    for (const auto& c : columns)
        account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,KeyFlag,CClientName,"
                                    "ClientVisibleFlag,ClientWidth,ReadFlag) Values('SQLTstOrderDetail',%1,'%2','%3',%4,'%3',%5,%6,0)")
                         .arg(++serial)
                         .arg(QString::fromUtf8(c.field), QString::fromUtf8(c.caption))
                         .arg(c.key)
                         .arg(c.visible)
                         .arg(c.width));
    account.exec(QStringLiteral("Insert Into JBBill(BillName,Memo,PreNo,OrderNo,BillLine) Values('TstOrder','测试单','TS',0,0)"));
    account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) Values('9101','frmTstOrder','测试单',1)"));
}

// The fixture document's window.
class TfrmTstOrder : public framework::TfrmRootOrder {
    Q_OBJECT
public:
    explicit TfrmTstOrder(const QString& formName = QStringLiteral("frmTstOrder"))
        : TfrmRootOrder(formName)
    {
        setWindowTitle(u("测试单"));
        DataNo = QStringLiteral("SQLTstOrder");
        DetailDataNo = QStringLiteral("SQLTstOrderDetail");
        MainTable = MasterTable;
        DetailTable = LineTable;
        BillName = MasterTable;
        SumFields = {QStringLiteral("GoodsName"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
        lblOrderName->setText(u("测  试  单"));
    }

    // Test hooks.
    QString validationError;                                       // shown and returned by ValidateDocument
    std::function<void(const QString&)> saveAdditions;             // inside the save transaction
    std::function<void(const QString&)> auditPostings;             // inside the audit transaction
    std::function<void(const QString&)> unauditUndo;               // inside the un-audit transaction
    std::function<QString(const QString&)> unauditRefusal;
    std::function<void(const QString&, const QString&)> redPostings;  // inside the reversal transaction

    int afterOpenRuns = 0;   // the master's after-open, as a descendant sees it
    void dtsMainAfterOpen() override
    {
        ++afterOpenRuns;
        EXPECT_TRUE(!dtsDetail->isOpen() || dtsDetail->isEmpty() || !dtsMain->isEmpty()) << "the lines follow the master";
    }

    void NewDocument() override
    {
        TfrmRootOrder::NewDocument();
        // What the line-editing base adds: the master row, the number preview, date and operator.
        dtsMain->append();
        dtsMain->fieldByName(QStringLiteral("OrderNo")).setAsString(common::NextDocumentNumber(BillName, 0));
        dtsMain->fieldByName(QStringLiteral("OrderDate")).setValue(db::Value(common::GetServerTime().date()));
        dtsMain->fieldByName(QStringLiteral("Operator")).setAsString(common::CurrentUserName);
    }
    void ValidateDocument(db::DataSet&, db::DataSet&, QString& errorText) override
    {
        if (validationError.isEmpty())
            return;
        common::ShowInfo(validationError);
        errorText = validationError;
    }
    void SaveDocument(int, QString& errorText) override { document->RunSaveFrame(errorText, saveAdditions); }
    void DeleteDocument(const QString& orderNo, int) override
    {
        DeleteOrderRows(MainTable, DetailTable, QStringLiteral("OrderNo"), orderNo);
    }
    void AuditDocument(db::DataSet&, db::DataSet&, QString& errorText) override
    {
        document->RunAuditFrame(errorText, auditPostings);
    }
    void UnauditDocument(db::DataSet&, db::DataSet&, QString& errorText) override
    {
        document->RunUnauditFrame(errorText, unauditRefusal, unauditUndo);
    }
    void ReverseDocument(db::DataSet&, db::DataSet&, QString& errorText) override
    {
        document->RunReverseFrame(errorText, redPostings);
    }

    // Types a line as the operator would: row is 0-based.
    void typeLine(int row, const QString& goodsNo, const QString& name, double quantity, double price)
    {
        dtsDetail->setRecNo(row + 1);
        dtsDetail->edit();
        if (!goodsNo.isEmpty()) {
            dtsDetail->fieldByName(QStringLiteral("GoodsNo")).setAsString(goodsNo);
            dtsDetail->fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("C") + goodsNo);
        }
        dtsDetail->fieldByName(QStringLiteral("SerialNo")).setAsInteger(row + 1);
        dtsDetail->fieldByName(QStringLiteral("GoodsName")).setAsString(name);
        dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsFloat(quantity);
        dtsDetail->fieldByName(QStringLiteral("Price")).setAsFloat(price);
        dtsDetail->fieldByName(QStringLiteral("Amount")).setAsFloat(quantity * price);
        dtsDetail->post();
    }
};

} // namespace documents_test
