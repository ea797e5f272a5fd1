/*
 * Seeds the account with master rows by plain SQL and drives the document windows in place of a
 * clerk. The field writers detach the handlers of the fields they set, so callers must supply
 * codes and names together. Master writes stay in edit state while line writes are posted, and
 * save() then stores the document through the form's controller. Questions the program asks are
 * answered from a script filled beforehand.
 */
#include "CashTestFixture.h"

#include "framework/documents/FieldHandlers.h"
#include "platform/ui/DataControls.h"

#include "support/Screenshots.h"

#include <QComboBox>
#include <QMdiSubWindow>

namespace cashtest {

void CashFixture::SetUp()
{
    WindowFixture::SetUp();
    const char* statements[] = {
        "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('SP1','S01','华东钢材',0)",
        "Insert Into JBClient(ClientNo,ClientCode,ClientName,StopFlag) Values('KH1','C01','宏达商贸',0)",
        "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','01','财务部')",
        "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,StopFlag) Values('E1','F01','运费',0)",
        "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,Amount) Values('K1','101','现金',0)",
        "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,Amount) Values('K2','102','工商银行',0)",
        "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,Amount) Values('K3','103','建设银行',0)",
    };
    // The three settlement accounts start at 0, so a ledger difference shows their old figure as
    // "-" and the new one is the whole movement.
    account.exec(statements);
}

void CashFixture::storeStockDocument(const QString& table, const QString& orderNo, double amount, int collateType,
                                     const QString& link)
{
    // A table other than CKJHCheck is taken as the sales side, with client KH1 in place of
    // supplier SP1.
    const bool purchase = table == QStringLiteral("CKJHCheck");
    // The first arg() fills %1 to %6 in one pass. The three calls after it each take the lowest
    // marker left (amount %7, collateType %8, link %9), so their order must stay. An empty link is
    // written as an unquoted Null.
    account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,StoreName,Amount,CollateType,%3,CheckFlag,CheckMan,"
                                "CheckDate) Values('%4','2024-03-04','%5','%6',%7,%8,%9,1,'admin','2024-03-04')")
                     .arg(table, purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo"),
                          purchase ? QStringLiteral("JHPayOrderNO") : QStringLiteral("XSReceiveOrderNO"), orderNo,
                          purchase ? QStringLiteral("SP1") : QStringLiteral("KH1"), u("成品库"))
                     .arg(amount)
                     .arg(collateType)
                     .arg(link.isEmpty() ? QStringLiteral("Null") : QStringLiteral("'%1'").arg(link)));
}

void CashFixture::setMaster(framework::TfrmRootOrderBill* form, const std::vector<std::pair<const char*, db::Value>>& values)
{
    QStringList fields;
    for (const auto& [name, value] : values)
        fields << QString::fromLatin1(name);
    // Must live until the function returns, so that the handlers stay detached during the writes
    // below.
    framework::FieldHandlers::Detached quiet(*form->masterHandlers, fields);
    ui::beginEditing(*form->dtsMain);
    for (const auto& [name, value] : values)
        form->dtsMain->fieldByName(QString::fromLatin1(name)).setValue(value);
}

void CashFixture::setLine(framework::TfrmRootOrderBill* form, int row,
                          const std::vector<std::pair<const char*, db::Value>>& values)
{
    db::DataSet& lines = *form->dtsDetail;
    lines.setRecNo(row + 1);
    QStringList quiet;
    for (const auto& [name, value] : values)
        if (QString::fromLatin1(name) != QStringLiteral("NowCollated") && QString::fromLatin1(name) != QStringLiteral("Adjust"))
            quiet << QString::fromLatin1(name);
    framework::FieldHandlers::Detached detached(*form->lineHandlers, quiet);
    ui::beginEditing(lines);
    // Values are written in the order given, so what the handlers of NowCollated and Adjust read
    // belongs before them in the list.
    for (const auto& [name, value] : values)
        lines.fieldByName(QString::fromLatin1(name)).setValue(value);
    lines.post();
}

QString CashFixture::save(framework::TfrmRootOrderBill* form)
{
    if (!form->document->saveAction())
        return {};
    return form->document->masterOrderNo();
}

bool CashFixture::reverse(framework::TfrmRootOrderBill* form)
{
    // Queued first, because redAction() asks for the confirmation before it returns.
    script.answer(ui::Answer::Yes);
    return form->document->redAction();
}

cash::TfrmPayBill* CashFixture::newPayment(bool purchase, int payType, double amount)
{
    cash::TfrmPayBill* form = openByName<cash::TfrmPayBill>(purchase ? "TfrmJHPay" : "TfrmXSPay");
    form->bAdd->trigger();
    // Pay types count from 1 and the box from 0, so type 1 is index 0. The change handler is then
    // called directly, before the partner, account and amount are written.
    form->suicmbPayType->setCurrentIndex(payType - 1);
    form->suicmbPayTypeChange();
    if (purchase)
        setMaster(form, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}});
    else
        setMaster(form, {{"ClientNo", "KH1"}, {"ClientName", u("宏达商贸")}});
    if (payType != cash::AdvanceOffsetsDue && payType != cash::DueToAdvance)
        setMaster(form, {{"RePayType", "K1"}, {"RePayName", u("现金")}});
    setMaster(form, {{"Amount", amount}});
    return form;
}

void CashFixture::screenshot(QWidget* form, const QString& name)
{
    // A form without a sub-window frame gives null here and is pictured at its present size.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        frame->setGeometry(0, 0, area.width(), area.height());
    testing_support::settle();
    testing_support::saveScreenshot(form, name);
}

} // namespace cashtest
