#pragma once
// The fixture of the document-base tests: a logged-in account with the
// fixture document, an MDI area, windows opened on it with the tests' probes,
// and read-outs of the stored rows, the ledger, the user log and the window's
// enabled actions.

#include "FixtureDocument.h"
#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/RootOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace documents_test {

using testing_support::settle;

// Types a line into the lines of a document window as the operator would:
// row is 0-based; an empty goods number leaves the key empty.
inline void typeLine(framework::TfrmRootOrder& form, int row, const QString& goodsNo, const QString& name,
                     double quantity, double price)
{
    db::DataSet& lines = *form.dtsDetail;
    lines.setRecNo(row + 1);
    lines.edit();
    if (!goodsNo.isEmpty()) {
        lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(goodsNo);
        lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("C") + goodsNo);
    }
    lines.fieldByName(QStringLiteral("SerialNo")).setAsInteger(row + 1);
    lines.fieldByName(QStringLiteral("GoodsName")).setAsString(name);
    lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(quantity);
    lines.fieldByName(QStringLiteral("Price")).setAsFloat(price);
    lines.fieldByName(QStringLiteral("Amount")).setAsFloat(quantity * price);
    lines.post();
}

class TfrmTstOrder;

// The fixture document's postings with the window's probes run first.
class ProbedPostings : public TstOrderPostings {
public:
    explicit ProbedPostings(const TfrmTstOrder* window) : window_(window) {}
    void saved(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    const TfrmTstOrder* window_;
};

inline framework::DocumentSetup probed(framework::DocumentSetup setup, const TfrmTstOrder* window)
{
    setup.postings = std::make_shared<ProbedPostings>(window);
    return setup;
}

// The fixture document's window with the tests' probes, and what the
// line-editing base adds to a new document (the master row with the number
// preview, the date and the operator).
class TfrmTstOrder : public framework::TfrmRootOrder {
public:
    explicit TfrmTstOrder(framework::DocumentSetup setup = tstOrderSetup())
        : TfrmRootOrder(probed(std::move(setup), this))
    {
    }

    // Probes.
    QString validationError;                                       // shown and returned by ValidateDocument
    std::function<void(const QString&)> saveAdditions;             // inside the save transaction
    std::function<void(const QString&)> auditPostings;             // inside the audit transaction
    std::function<void(const QString&)> unauditPostings;           // inside the un-audit transaction
    std::function<void(const framework::RedCopy&)> redPostings;  // inside the reversal transaction

    int afterOpenRuns = 0;   // the master's after-open, as a descendant sees it
    void dtsMainAfterOpen() override
    {
        ++afterOpenRuns;
        EXPECT_TRUE(!dtsDetail->isOpen() || dtsDetail->isEmpty() || !dtsMain->isEmpty()) << "the lines follow the master";
    }

    void NewDocument() override
    {
        TfrmRootOrder::NewDocument();
        dtsMain->append();
        dtsMain->fieldByName(QStringLiteral("OrderNo")).setAsString(common::NextDocumentNumber(connection(), BillName, 0));
        dtsMain->fieldByName(QStringLiteral("OrderDate")).setValue(db::Value(common::GetServerTime(connection()).date()));
        dtsMain->fieldByName(QStringLiteral("Operator")).setAsString(common::CurrentUserName);
    }
    void ValidateDocument(db::DataSet&, db::DataSet&, QString& errorText) override
    {
        if (validationError.isEmpty())
            return;
        common::ShowInfo(validationError);
        errorText = validationError;
    }

    void typeLine(int row, const QString& goodsNo, const QString& name, double quantity, double price)
    {
        documents_test::typeLine(*this, row, goodsNo, name, quantity, price);
    }
};

inline void ProbedPostings::saved(db::Connection& connection, const QString& orderNo)
{
    if (window_->saveAdditions)
        window_->saveAdditions(orderNo);
    TstOrderPostings::saved(connection, orderNo);
}

inline void ProbedPostings::audit(db::Connection& connection, const QString& orderNo)
{
    if (window_->auditPostings)
        window_->auditPostings(orderNo);
    TstOrderPostings::audit(connection, orderNo);
}

inline void ProbedPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    if (window_->unauditPostings)
        window_->unauditPostings(orderNo);
    TstOrderPostings::unaudit(connection, orderNo);
}

inline void ProbedPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    if (window_->redPostings)
        window_->redPostings(red);
    TstOrderPostings::reverse(connection, red);
}

struct DocumentFixture : ::testing::Test {
    testing_support::AccountFixture account;
    QMdiArea area;
    std::vector<QPointer<framework::TfrmRootOrder>> forms;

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
        for (const QPointer<framework::TfrmRootOrder>& form : forms)
            delete form.data();
        settle();
        ui::setMdiArea(nullptr);
    }

    TfrmTstOrder* open(const QString& orderNo = {}, framework::DocumentSetup setup = tstOrderSetup())
    {
        return show(new TfrmTstOrder(std::move(setup)), orderNo);
    }

    // Opens the window on the document, as the registry's create call does.
    template <typename Window>
    Window* show(Window* form, const QString& orderNo)
    {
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

    // Runs a deletion of stored rows that either goes through or is refused
    // as a deletion of an audited document.
    static void expectDeletion(const std::function<void()>& remove, bool deleted)
    {
        if (deleted) {
            EXPECT_NO_THROW(remove());
            return;
        }
        try {
            remove();
            ADD_FAILURE() << "deleted";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), u("该单已审核，不允许操作！"));
        }
    }

    // The ledger's rows as "goods:quantity", by goods.
    QStringList ledger()
    {
        return account.column(QStringLiteral("Select GoodsNo+':'+Convert(varchar(20),Convert(int,Quantity)) From TstLedger "
                                             "Where Quantity<>0 Order By GoodsNo"));
    }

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
    static QStringList enabledActions(const framework::TfrmRootOrder& form)
    {
        QStringList names;
        for (QAction* a : {form.bAdd, form.bEdit, form.bDeleteLine, form.bDeleteOrder, form.bCancel, form.bSave,
                           form.bCheck, form.bUnCheck, form.bRed, form.bCopy, form.bQuery, form.bPrint, form.bExcel,
                           form.bQuit, form.bFirOrder, form.bPreOrder, form.bNextOrder, form.bLastOrder})
            if (a->isEnabled())
                names << a->objectName();
        return names;
    }

    static QString stamps(const framework::TfrmRootOrder& form)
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
