#include "production/mrp/QryMrpAccount.h"

#include "common/Messages.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"

#include <QLineEdit>

QString mrpReportTable();

namespace mrp {

namespace {

QString panelText(const framework::TfrmRootReport& report, const char* name)
{
    const auto* edit = qobject_cast<const QLineEdit*>(report.filterControl(QString::fromLatin1(name)));
    return edit ? edit->text().trimmed() : QString();
}

} // namespace

TfrmQryMrpAccount::TfrmQryMrpAccount(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
}

void TfrmQryMrpAccount::suiBtQueryClick()
{
    if (panelText(*this, "edtGoodsCode").isEmpty() && panelText(*this, "edtGoodsName").isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择商品！"));
        return;
    }
    TfrmRootReport::suiBtQueryClick();
}

void TfrmQryMrpAccount::ShowRunGoods(const QString& runNo, const QString& goodsCode)
{
    if (auto* edit = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("edtOrderNo"))))
        edit->setText(runNo);
    if (auto* edit = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("edtGoodsCode"))))
        edit->setText(goodsCode);
    suiBtQueryClick();
}

void registerQryMrpAccount()
{
    for (const framework::ReportRow& row : framework::readReportTable(mrpReportTable()))
        if (row.className == QLatin1String("TfrmQryMrpAccount"))
            forms::registerFormFactory(row.className, [setup = row.setup] { return new TfrmQryMrpAccount(setup); });
}

} // namespace mrp
