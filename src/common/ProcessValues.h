#pragma once
// The process-wide values every window reads, grouped by how long they hold:
// the program's, the login session's and the open account's options. What a
// dialog gives back is its own result, read by its opener. One of each per
// process, touched only by the window thread; read and written directly by
// name, or a group at a time.

#include <QString>

#include <functional>

namespace db { class Connection; }

namespace common {

// For the program's lifetime: set at start-up or from the navigation form.
struct ProgramValues {
    QString ConfigFileName;
    QString InputMethodName;
};

// The login session: server, account and operator. Filled when an account is
// chosen and the operator logs in; replaced, not merged, when the account or
// the operator changes.
struct LoginSessionValues {
    QString ServerName;
    QString HostedDBName;
    int CurrentAccountNo = 0;
    QString CurrentAccountName;
    QString CurrentDBName;
    QString CurrentSqlPath;
    QString CurrentUserNo;
    QString CurrentUserCode;
    QString CurrentUserName;
    QString UserClientFilter;
};

// The open account's options: its MSDB.dbo.AccountInfo row, copied when the
// account is chosen and when its options are saved, and its production
// options (SCMrpSys, LoadProductionSettings) in the order of the table's columns.
struct AccountOptionValues {
    int CostingMethod = 0;                    // StorageCountType
    int NumberingMode = 0;                    // GetBillType: 0 date + daily serial, else sequential
    int SerialNoLength = 0;                   // OrderNoLength
    bool AllowNegativeStock = false;          // MinusStorage
    bool AllowSaleBelowCost = false;          // UnderCostSale
    bool PreviewBeforePrint = false;          // PrintPrivew
    bool OAEnabled = false;                   // USeOA
    bool DayAlarmOn = false;                  // DayAlarm
    bool BirthdayAlarm = false;               // BirthAlarm
    int AlarmDaysBefore = 0;                  // AlarmBeforeDay
    int SalePriceSource = 0;                  // SGetPriceType
    int PurchasePriceSource = 0;              // BuyPriceType
    QString OrganisationMark;                 // OrgDptNo
    // production options
    bool AllowOverIssue = false;              // OverTakeQty
    bool AllowOverOrderReceipt = false;       // OverSCOrderQty
    bool ReceiptAfterHandIn = false;          // BGInStore
    bool ReceiptByReportedQty = false;        // HGInStore
    bool ReceiptByInspectedQty = false;       // ZJHGInStore
    bool DispatchOverOrderQty = false;        // PGOverScQty
    bool DispatchOverReceivedQty = false;     // PGOverRecQty
    bool ReportOverDispatchQty = false;       // HBOverPGQty
    bool ReportOverReceivedQty = false;       // HBOverRecQty
    bool SkipProcessHandover = false;         // NoSCMove
    bool AutoDispatchOnHandover = false;      // YJCreatePG
    bool AutoReceiptOnCompletion = false;     // WGCreateInStore
    bool AutoReportOnDispatch = false;        // PGCreateHB
    bool AutoHandoverOnReport = false;        // HBCreateYJ
};

// One of each per process.
inline ProgramValues Program;
inline LoginSessionValues LoginSession;
inline AccountOptionValues OpenAccount;

// Every value by its own name, as the windows read and write it.
inline QString& ConfigFileName = Program.ConfigFileName;
inline QString& InputMethodName = Program.InputMethodName;

inline QString& ServerName = LoginSession.ServerName;
inline QString& HostedDBName = LoginSession.HostedDBName;
inline int& CurrentAccountNo = LoginSession.CurrentAccountNo;
inline QString& CurrentAccountName = LoginSession.CurrentAccountName;
inline QString& CurrentDBName = LoginSession.CurrentDBName;
inline QString& CurrentSqlPath = LoginSession.CurrentSqlPath;
inline QString& CurrentUserNo = LoginSession.CurrentUserNo;
inline QString& CurrentUserCode = LoginSession.CurrentUserCode;
inline QString& CurrentUserName = LoginSession.CurrentUserName;
inline QString& UserClientFilter = LoginSession.UserClientFilter;

inline int& CostingMethod = OpenAccount.CostingMethod;
inline int& NumberingMode = OpenAccount.NumberingMode;
inline int& SerialNoLength = OpenAccount.SerialNoLength;
inline bool& AllowNegativeStock = OpenAccount.AllowNegativeStock;
inline bool& AllowSaleBelowCost = OpenAccount.AllowSaleBelowCost;
inline bool& PreviewBeforePrint = OpenAccount.PreviewBeforePrint;
inline bool& OAEnabled = OpenAccount.OAEnabled;
inline bool& DayAlarmOn = OpenAccount.DayAlarmOn;
inline bool& BirthdayAlarm = OpenAccount.BirthdayAlarm;
inline int& AlarmDaysBefore = OpenAccount.AlarmDaysBefore;
inline int& SalePriceSource = OpenAccount.SalePriceSource;
inline int& PurchasePriceSource = OpenAccount.PurchasePriceSource;
inline QString& OrganisationMark = OpenAccount.OrganisationMark;
inline bool& AllowOverIssue = OpenAccount.AllowOverIssue;
inline bool& AllowOverOrderReceipt = OpenAccount.AllowOverOrderReceipt;
inline bool& ReceiptAfterHandIn = OpenAccount.ReceiptAfterHandIn;
inline bool& ReceiptByReportedQty = OpenAccount.ReceiptByReportedQty;
inline bool& ReceiptByInspectedQty = OpenAccount.ReceiptByInspectedQty;
inline bool& DispatchOverOrderQty = OpenAccount.DispatchOverOrderQty;
inline bool& DispatchOverReceivedQty = OpenAccount.DispatchOverReceivedQty;
inline bool& ReportOverDispatchQty = OpenAccount.ReportOverDispatchQty;
inline bool& ReportOverReceivedQty = OpenAccount.ReportOverReceivedQty;
inline bool& SkipProcessHandover = OpenAccount.SkipProcessHandover;
inline bool& AutoDispatchOnHandover = OpenAccount.AutoDispatchOnHandover;
inline bool& AutoReceiptOnCompletion = OpenAccount.AutoReceiptOnCompletion;
inline bool& AutoReportOnDispatch = OpenAccount.AutoReportOnDispatch;
inline bool& AutoHandoverOnReport = OpenAccount.AutoHandoverOnReport;

// Copies the fourteen Boolean columns of the first SCMrpSys row into the
// production options, in column order. An empty table leaves them all false;
// a missing column raises the data layer's error.
void LoadProductionSettings(db::Connection& connection);

// The MRP run's switches as they stand now: a Boolean column of the first
// SCMrpSys row by name (RefSaleOrder, ChkCurrStock, …), false when the table
// is empty or the column unknown.
std::function<bool(const QString&)> ReadMrpSwitches(db::Connection& connection);

// Back to the values a new process starts with (every text empty, every
// number 0, every flag false), every group at once.
void ResetProcessValues();

} // namespace common
