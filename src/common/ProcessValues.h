#pragma once
// The process-wide values every window reads: login state, account options,
// production options and the hand-off values one window leaves for the next.
// One of each per process, touched only by the window thread; read and
// written directly by name.

#include <QDateTime>
#include <QString>

namespace db { class Connection; }

namespace common {

// Login state and server
inline QString ConfigFileName;
inline QString ServerName;
inline QString HostedDBName;
inline int CurrentAccountNo = 0;
inline QString CurrentAccountName;
inline QString CurrentDBName;
inline QString CurrentSqlPath;
inline QString CurrentUserNo;
inline QString CurrentUserCode;
inline QString CurrentUserName;
inline QString UserClientFilter;
inline QString InputMethodName;

// Account options (MSDB.dbo.AccountInfo of the chosen account)
inline int CostingMethod = 0;           // StorageCountType
inline int NumberingMode = 0;           // GetBillType: 0 date + daily serial, else sequential
inline int SerialNoLength = 0;          // OrderNoLength
inline bool AllowNegativeStock = false; // MinusStorage
inline bool AllowSaleBelowCost = false; // UnderCostSale
inline bool PreviewBeforePrint = false; // PrintPrivew
inline bool OAEnabled = false;          // USeOA
inline bool DayAlarmOn = false;         // DayAlarm
inline bool BirthdayAlarm = false;      // BirthAlarm
inline int AlarmDaysBefore = 0;         // AlarmBeforeDay
inline int SalePriceSource = 0;         // SGetPriceType
inline int PurchasePriceSource = 0;     // BuyPriceType
inline QString OrganisationMark;        // OrgDptNo

// Production options (SCMrpSys), in the order of the table's columns
inline bool AllowOverIssue = false;          // OverTakeQty
inline bool AllowOverOrderReceipt = false;   // OverSCOrderQty
inline bool ReceiptAfterHandIn = false;      // BGInStore
inline bool ReceiptByReportedQty = false;    // HGInStore
inline bool ReceiptByInspectedQty = false;   // ZJHGInStore
inline bool DispatchOverOrderQty = false;    // PGOverScQty
inline bool DispatchOverReceivedQty = false; // PGOverRecQty
inline bool ReportOverDispatchQty = false;   // HBOverPGQty
inline bool ReportOverReceivedQty = false;   // HBOverRecQty
inline bool SkipProcessHandover = false;     // NoSCMove
inline bool AutoDispatchOnHandover = false;  // YJCreatePG
inline bool AutoReceiptOnCompletion = false; // WGCreateInStore
inline bool AutoReportOnDispatch = false;    // PGCreateHB
inline bool AutoHandoverOnReport = false;    // HBCreateYJ

// Hand-off values
inline QString PendingOrderNo;
inline int PendingSerialNo = 0;
inline QString DrillCondition;
inline QString DrillConditionText;
inline QString PickedTypeNo;
inline QString PickedTypeName;
inline bool ExpensePickIncome = false;
inline QString CheckInputGoodsNo;
inline QString CheckInputLotNo;
inline QDateTime CheckInputInDate;
inline int CheckInputValiDay = 0;
inline double CheckInputQuantity = 0.0;
inline QString CustomReportDataNo;
inline QString CustomReportModuleNo;

// Copies the fourteen Boolean columns of the first SCMrpSys row into the
// production options, in column order. An empty table leaves them all false;
// a missing column raises the data layer's error.
void LoadProductionSettings(db::Connection& connection);
void LoadProductionSettings();  // on the shared connection

// Back to the values a new process starts with (every text empty, every
// number 0, every flag false).
void ResetProcessValues();

} // namespace common
