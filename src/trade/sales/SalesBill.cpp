/*
 * Holds what the sales windows have in common: the setup of orders settled by type, the client's
 * credit figures, and the reload after a save. The figures are refreshed when the master opens,
 * when a document is added and when a client is picked, each time after the base class has done
 * its part, so they read the client now in the master row. A window that never calls
 * addCreditDisplay keeps null labels, and the refresh then does nothing.
 */
#include "trade/sales/SalesBill.h"

#include "framework/posting/Posting.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

namespace sales {

namespace {

QString plainNumber(double value)
{
    // Gives 30 as "30", 7.5 as "7.5" and 0 as "0". The two fixed decimals matter: the point stops
    // the pattern from eating zeros of the whole part, whereas "100" printed without decimals
    // would be cut to "1".
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Money under the header shows as the amounts of the lines do.
QString money(double value)
{
    return db::formatWithDisplayFormat(value, QStringLiteral("#,##0.00"));
}

} // namespace

framework::BillSetup settledOrderSetup(framework::DocumentSetup document, QStringList lineProgress)
{
    document.sumFields = fieldNames({"GoodsCode", "Quantity", "SaleAmount", "TaxAmount", "Amount"});
    // Each pair ties a line column to the header field of the same name that holds its total.
    document.totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                            {QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")},
                            {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")},
                            {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    // PreAmount is negated on the header only, as the lines have no such column. An amount of 113
    // becomes -113 in the copy, while the progress columns start again.
    document.copyColumns = {.masterNegated = fieldNames({"Amount", "PreAmount", "TaxAmount", "SaleAmount", "CKAmount"}),
                            .masterProgress = fieldNames({"FinishFlag"}),
                            .lineNegated = fieldNames({"Quantity", "Amount", "TaxAmount", "SaleAmount", "CKAmount"}),
                            .lineProgress = std::move(lineProgress)};
    // The sales return also gets the sale price side and the 预收 label, so what sets it apart from
    // the order lies in its postings.
    return {.document = std::move(document),
            .lineRules = {.priceSide = framework::PriceSide::Sale},
            .settlement = framework::SettlementOptions::SettleType,
            .prepayment = QStringLiteral("预收")};
}

QStringList fieldNames(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

TfrmSalesBill::TfrmSalesBill(framework::BillSetup setup, QWidget* parent) : TfrmRootOrderBill(std::move(setup), parent) {}

void TfrmSalesBill::addCreditDisplay()
{
    auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout());
    // Without a grid layout the labels stay null, which ShowClientCredit accepts.
    if (!grid)
        return;
    auto* row = new QHBoxLayout;
    // The label is taken by reference, so the call sets the window's own member.
    const auto figure = [&](QLabel*& label, const char* name, const char* caption) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), pnlMain));
        label = new QLabel(QStringLiteral("0"), pnlMain);
        label->setObjectName(QString::fromLatin1(name));
        label->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
        label->setMinimumWidth(80);
        row->addWidget(label);
    };
    figure(lblNeedRecive, "lblNeedRecive", "客户欠款：");
    figure(lblMaxDay, "lblMaxDay", "信用天数：");
    figure(lblMaxAmount, "lblMaxAmount", "信用额度：");
    row->addStretch(1);
    // The row goes below whatever the grid holds now, so widgets with places of their own must be
    // added before this call.
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
}

void TfrmSalesBill::ShowClientCredit(bool debtOnly)
{
    if (!lblNeedRecive)
        return;
    // Stays empty when the master is closed, has no row or lacks the field; the figures are then
    // asked for an empty client.
    QString client;
    if (dtsMain->isOpen() && !dtsMain->isEmpty())
        if (const db::Field f = dtsMain->findField(QStringLiteral("ClientNo")); f.isValid())
            client = f.asString();
    // The last argument chooses the figure: 0 the debt, 1 the credit days, 2 the credit limit.
    lblNeedRecive->setText(money(posting::getClientCredit(connection(), client, 0)));
    if (debtOnly)
        return;
    lblMaxDay->setText(plainNumber(posting::getClientCredit(connection(), client, 1)));
    lblMaxAmount->setText(money(posting::getClientCredit(connection(), client, 2)));
}

void TfrmSalesBill::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    ShowClientCredit();
}

void TfrmSalesBill::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    ShowClientCredit();
}

void TfrmSalesBill::SaveDocument(int flag, QString& errorText)
{
    TfrmRootOrderBill::SaveDocument(flag, errorText);
    // After a failed save the window keeps what was typed, so the user can correct it.
    if (!errorText.isEmpty() || !document->hasMasterRow())
        return;
    // Must be set before the reload, so that the document just saved is the one named.
    CurrentOrderNo = document->masterOrderNo();
    ReloadDocument();
}

void TfrmSalesBill::PickClient()
{
    TfrmRootOrderBill::PickClient();
    ShowClientCredit();
}

} // namespace sales
