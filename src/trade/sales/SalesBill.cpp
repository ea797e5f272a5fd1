#include "trade/sales/SalesBill.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "framework/posting/Posting.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

namespace sales {

namespace {

void setField(db::DataSet& set, const QString& name, const db::Value& value)
{
    if (db::Field f = set.findField(name); f.isValid())
        f.setValue(value);
}

QString plainNumber(double value)
{
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

framework::BillSetup settledOrderSetup(framework::DocumentSetup document, QStringList lineProgress)
{
    document.sumFields = fieldNames({"GoodsCode", "Quantity", "SaleAmount", "TaxAmount", "Amount"});
    document.totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                            {QStringLiteral("SaleAmount"), QStringLiteral("SaleAmount")},
                            {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")},
                            {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    document.copyColumns = {.masterNegated = fieldNames({"Amount", "PreAmount", "TaxAmount", "SaleAmount", "CKAmount"}),
                            .masterProgress = fieldNames({"FinishFlag"}),
                            .lineNegated = fieldNames({"Quantity", "Amount", "TaxAmount", "SaleAmount", "CKAmount"}),
                            .lineProgress = std::move(lineProgress)};
    return {.document = std::move(document),
            .lineDocument = framework::LineDocument::Sale,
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

bool isBlank(db::DataSet& set, const char* name)
{
    const db::Field f = set.findField(QString::fromLatin1(name));
    return !f.isValid() || f.isNull() || f.asString().trimmed().isEmpty();
}

TfrmSalesBill::TfrmSalesBill(framework::BillSetup setup, QWidget* parent) : TfrmRootOrderBill(std::move(setup), parent) {}

double TfrmSalesBill::stored(double value, int decimals)
{
    return QString::number(value, 'f', decimals).toDouble();
}

db::Value TfrmSalesBill::SourceLine::value(const QString& field) const
{
    return rows.value(row, field);
}

void TfrmSalesBill::addCreditDisplay()
{
    auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout());
    if (!grid)
        return;
    auto* row = new QHBoxLayout;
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
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
}

void TfrmSalesBill::ShowClientCredit(bool debtOnly)
{
    if (!lblNeedRecive)
        return;
    QString client;
    if (dtsMain->isOpen() && !dtsMain->isEmpty())
        if (const db::Field f = dtsMain->findField(QStringLiteral("ClientNo")); f.isValid())
            client = f.asString();
    lblNeedRecive->setText(plainNumber(posting::getClientCredit(connection(), client, 0)));
    if (debtOnly)
        return;
    lblMaxDay->setText(plainNumber(posting::getClientCredit(connection(), client, 1)));
    lblMaxAmount->setText(plainNumber(posting::getClientCredit(connection(), client, 2)));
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
    if (!errorText.isEmpty() || !document->hasMasterRow())
        return;
    CurrentOrderNo = document->masterOrderNo();
    ReloadDocument();
}

void TfrmSalesBill::PickClient()
{
    TfrmRootOrderBill::PickClient();
    ShowClientCredit();
}

bool TfrmSalesBill::FillFromSource(const SourceFill& fill, int* linesFilled)
{
    const bool filled = fillLines(fill, linesFilled);
    lineHandlers->bind(QStringLiteral("Unit"), QStringLiteral("ConvertUnit"), [this](db::Field f) { ConvertUnit(f); });
    return filled;
}

bool TfrmSalesBill::fillLines(const SourceFill& fill, int* linesFilled)
{
    if (linesFilled)
        *linesFilled = 0;
    framework::FieldHandlers::Detached quietMaster(
        *masterHandlers, {QStringLiteral("ClientName"), QStringLiteral("StoreName"), QStringLiteral("DepartmentName"),
                          QStringLiteral("EmployeeName")});
    framework::FieldHandlers::Detached quietLines(
        *lineHandlers, {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("OrigPrice"),
                        QStringLiteral("Price"), QStringLiteral("UnitPrice"), QStringLiteral("UnitQuantity"),
                        QStringLiteral("Unit"), QStringLiteral("Discount"), QStringLiteral("TaxRate"),
                        QStringLiteral("TaxAmount"), QStringLiteral("Quantity"), QStringLiteral("SaleAmount"),
                        QStringLiteral("Amount")});
    dtsDetail->disableControls();
    struct Unfreeze {
        db::DataSet& lines;
        int padTo;
        ~Unfreeze()
        {
            common::PadRows(lines, padTo);
            lines.first();
            lines.enableControls();
        }
    } unfreeze{*dtsDetail, fill.padTo};
    common::DeleteAllRows(*dtsDetail);
    LastSerialNo = 0;

    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), fill.number);
    const std::optional<QString> masterSql = common::GetModuleSql(connection(), fill.dataNo);
    const std::optional<QString> lineSql = common::GetModuleSql(connection(), fill.detailDataNo);
    if (!masterSql || !lineSql)
        return false;
    const auto master = db::query(connection(), *masterSql + QStringLiteral(" Where OrderNo=:OrderNo"), &key);
    if (!master || master->rows.empty())
        return false;
    ui::beginEditing(*dtsMain);
    for (const QString& field : fill.headerFields)
        setField(*dtsMain, field, master->value(0, field));
    setField(*dtsMain, fill.linkField, fill.number);
    setField(*dtsMain, QStringLiteral("Memo"), fill.memo);

    const auto lines = db::query(connection(), *lineSql + QStringLiteral(" Where OrderNo=:OrderNo") + fill.lineCondition, &key);
    if (!lines)
        return true;
    for (std::size_t row = 0; row < lines->rows.size(); ++row) {
        dtsDetail->append();
        for (const QString& field : fill.lineFields)
            setField(*dtsDetail, field, lines->value(row, field));
        if (fill.fillLine)
            fill.fillLine(SourceLine{*lines, row}, *dtsDetail);
        dtsDetail->post();
    }
    if (linesFilled)
        *linesFilled = int(lines->rows.size());
    // Lines may carry their source's serial numbers: lines added by hand
    // continue above the highest.
    LastSerialNo = int(common::MaxIntInColumn(*dtsDetail, QStringLiteral("SerialNo")));
    return true;
}

} // namespace sales
