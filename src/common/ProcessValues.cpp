#include "common/ProcessValues.h"

#include "common/DataModule.h"
#include "platform/db/DataSet.h"

namespace common {

void LoadProductionSettings(db::Connection& connection)
{
    db::DataSet settings(&connection);
    settings.setCommandText(QStringLiteral("Select * from SCMrpSys"));
    settings.open();
    // An empty table reads every field as false.
    auto flag = [&](const char* column) { return settings.fieldByName(QString::fromLatin1(column)).asBoolean(); };
    AllowOverIssue = flag("OverTakeQty");
    AllowOverOrderReceipt = flag("OverSCOrderQty");
    ReceiptAfterHandIn = flag("BGInStore");
    ReceiptByReportedQty = flag("HGInStore");
    ReceiptByInspectedQty = flag("ZJHGInStore");
    DispatchOverOrderQty = flag("PGOverScQty");
    DispatchOverReceivedQty = flag("PGOverRecQty");
    ReportOverDispatchQty = flag("HBOverPGQty");
    ReportOverReceivedQty = flag("HBOverRecQty");
    SkipProcessHandover = flag("NoSCMove");
    AutoDispatchOnHandover = flag("YJCreatePG");
    AutoReceiptOnCompletion = flag("WGCreateInStore");
    AutoReportOnDispatch = flag("PGCreateHB");
    AutoHandoverOnReport = flag("HBCreateYJ");
}

void LoadProductionSettings()
{
    LoadProductionSettings(SharedConnection());
}

void ResetProcessValues()
{
    for (QString* text : {&ConfigFileName, &ServerName, &HostedDBName, &CurrentAccountName, &CurrentDBName,
                          &CurrentSqlPath, &CurrentUserNo, &CurrentUserCode, &CurrentUserName, &UserClientFilter,
                          &InputMethodName, &OrganisationMark, &PendingOrderNo, &DrillCondition,
                          &DrillConditionText, &PickedTypeNo, &PickedTypeName, &CheckInputGoodsNo,
                          &CheckInputLotNo, &CustomReportDataNo, &CustomReportModuleNo})
        text->clear();
    for (int* number : {&CurrentAccountNo, &CostingMethod, &NumberingMode, &SerialNoLength, &AlarmDaysBefore,
                        &SalePriceSource, &PurchasePriceSource, &PendingSerialNo, &CheckInputValiDay})
        *number = 0;
    for (bool* flag : {&AllowNegativeStock, &AllowSaleBelowCost, &PreviewBeforePrint, &OAEnabled, &DayAlarmOn,
                       &BirthdayAlarm, &AllowOverIssue, &AllowOverOrderReceipt, &ReceiptAfterHandIn,
                       &ReceiptByReportedQty, &ReceiptByInspectedQty, &DispatchOverOrderQty,
                       &DispatchOverReceivedQty, &ReportOverDispatchQty, &ReportOverReceivedQty,
                       &SkipProcessHandover, &AutoDispatchOnHandover, &AutoReceiptOnCompletion,
                       &AutoReportOnDispatch, &AutoHandoverOnReport, &ExpensePickIncome})
        *flag = false;
    CheckInputInDate = QDateTime();
    CheckInputQuantity = 0.0;
}

} // namespace common
