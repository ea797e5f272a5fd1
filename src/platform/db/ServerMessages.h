#pragma once
// The server's error messages, in the words of its Simplified Chinese
// edition, in one table keyed by the server's error number: 2627 a duplicate
// key, 547 a refused foreign key or check, 515 a missing required value, 208
// an unknown object, 207 an unknown column, 245 text that is no number, 8115
// an arithmetic overflow, 8152 text longer than its column, and the others of
// the table. A back end maps its own errors onto these numbers and words.
// %1, %2… in a wording are the names and values the error names, kept as
// they are.
//
//   db::serverMessage(515, {"GoodsCode", "JBGoods", "INSERT"})
//   // 不能将值 NULL 插入列 'GoodsCode'，表 'JBGoods'；列不允许有 Null 值。INSERT 失败。
//
// QtCore only: the SQL functions (also built as an extension of their own)
// word their errors from here too.

#include <QString>
#include <QStringList>

namespace db {

// Server error numbers the layer raises.
namespace ServerError {
enum : int {
    Syntax = 102,
    MissingParameter = 201,
    UnknownFunction = 195,
    IncompatibleTypes = 402,
    InvalidColumn = 207,
    AmbiguousColumn = 209,
    InvalidObject = 208,
    BadDateText = 241,
    DateOutOfRange = 242,
    NotANumber = 245,
    NotNull = 515,
    DateOverflow = 517,
    BadDatePart = 155,
    BadLength = 536,
    Constraint = 547,
    DatabaseMissing = 911,
    DatabaseExists = 1801,
    LockTimeout = 1222,
    DiskFull = 1105,
    ObjectExists = 2714,
    DuplicateColumn = 2705,
    DuplicateKey = 2627,
    NoProcedure = 2812,
    NoDrop = 3701,
    ReadOnlyDatabase = 3906,
    KillSelf = 6104,
    NoProcess = 6106,
    BadNumericText = 8114,
    Overflow = 8115,
    DivideByZero = 8134,
    NotAParameter = 8145,
    Truncated = 8152,
    Internal = 8630,
    CannotOpenFile = 5120,
    Corrupt = 824,
    LoginFailed = 18456,
    BadFloat = 3623,
    BadEscape = 506,
    Raised = 50000,   // RAISERROR's own words, kept as raised
    AmbiguousTable = 8154,
    NotInTransaction = 574,
    NoBackupInTransaction = 3021,
    NoCommit = 3902,
    NoRollback = 3903,
    TransactionOpen = 3997,
    NotSupported = 40508,
    Denied = 15247,
    CreateDatabaseFailed = 1802,
    CannotCreateFile = 5123,
    NotADatabaseFile = 5172,
    WriteFailed = 3634,
    BackupDevice = 3201,
    BackupFailed = 3013,
    RestoreSystem = 3108,
    DropSystem = 3708,
    DropInUse = 3702,
    InvalidName = 15151,
    LoginInUse = 15434,
    CannotOpenDatabase = 4060,
    TypeNotFound = 2715,
    UnsupportedDefinition = 1750,
    ParameterValue = 8178,
    ForeignObject = 3169,   // a backup or data file holds an object this system does not make
    MissingObject = 3170,   // a backup or data file lacks a table or column of this system's account
    NoAccountTemplate = 3171,   // no account template to check a backup or data file with
    BackupPageSize = 3172,  // a backup's pages are of another size than the account's
    SessionEnded = 10054,   // the session ended on the server (Kill, a restart): the client's network error
    ResultTooLarge = 701,   // a result past what a dataset may hold in memory
    NoFreeConnection = 17809,   // the server (or the login) has no connection left
    ReservedLogin = 15006,  // a login name the server keeps for itself, or too long
    // The client provider's own numbers (ADO), for what it refuses itself.
    ObjectClosed = 3704,
    ObjectOpen = 3705,
    NoProvider = 3706,
    BadConnectionString = 3001,
    QueryTimeout = 3121,    // a statement ran past its command time-out
    ReadingOnly = 3251,     // a write where only reading is allowed (Connection::ReadingOnly)
    BadPassword = 3031,
};
}

// The wording of the error with its names and values; a number the table
// lacks gives the internal error's wording.
QString serverMessage(int number, const QStringList& arguments = {});

// The number of a message worded by serverMessage, 0 for any other text.
int serverMessageNumber(const QString& message);

} // namespace db
