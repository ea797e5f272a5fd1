/*
 * Turns error numbers into worded messages and recognises the number again from a finished
 * message. Both directions read one constant table, so a changed wording changes what is produced
 * and what is recognised together. Going out, a row is found by number and its placeholders are
 * filled from the arguments; coming back, each row's text becomes a pattern in which a placeholder
 * stands for any text. The table and the patterns are built on first use and kept for the life of
 * the process, so no set-up call is needed.
 */
#include "platform/db/ServerMessages.h"

#include <QRegularExpression>
#include <utility>
#include <vector>

namespace db {

namespace {

struct Wording {
    int number;
    // Points at a string literal, so a row owns nothing and the pointer stays valid. The bytes are
    // read as UTF-8, and %1 to %9 mark where arguments go.
    const char* text;
};

// The one table of the server's words.
const std::vector<Wording>& wordings()
{
    // The Internal row must stay: serverMessage falls back to it without a null check. Row order
    // matters too, since both lookups take the first row that fits.
    static const std::vector<Wording> table = {
        {ServerError::Syntax, "'%1' 附近有语法错误。"},
        {ServerError::BadDatePart, "'%1' 不是可以识别的 %2 选项。"},
        {ServerError::MissingParameter, "过程或函数 '%1' 需要参数 '%2'，但未提供该参数。"},
        {ServerError::UnknownFunction, "'%1' 不是可以识别的 内置函数名称。"},
        {ServerError::IncompatibleTypes, "数据类型 %1 和 %2 在 %3 运算符中不兼容。"},
        {ServerError::InvalidColumn, "列名 '%1' 无效。"},
        {ServerError::AmbiguousColumn, "列名 '%1' 不明确。"},
        {ServerError::InvalidObject, "对象名 '%1' 无效。"},
        {ServerError::BadDateText, "从字符串转换日期和/或时间时，转换失败。"},
        {ServerError::DateOutOfRange, "从 char 数据类型到 %1 数据类型的转换产生一个超出范围的值。"},
        {ServerError::NotANumber, "在将 varchar 值 '%1' 转换成数据类型 %2 时失败。"},
        {ServerError::BadEscape, "转义字符 '%1' 无效：转义字符必须是单个字符。"},
        {ServerError::NotNull, "不能将值 NULL 插入列 '%1'，表 '%2'；列不允许有 Null 值。%3 失败。"},
        {ServerError::DateOverflow, "将值添加到 '%1' 列导致溢出。"},
        {ServerError::BadLength, "传递给 %1 函数的长度参数无效。"},
        {ServerError::Constraint, "%1 语句与 %2 约束冲突。该冲突发生于数据库 \"%3\"%4。"},
        {ServerError::Corrupt, "数据库 '%1' 的文件已损坏，不能读取。"},
        {ServerError::DatabaseMissing, "数据库 '%1' 不存在。请确保正确地输入了该名称。"},
        {ServerError::DiskFull, "磁盘已满，无法为数据库 '%1' 分配空间。"},
        {ServerError::LockTimeout, "已超过了锁请求超时时段。"},
        {ServerError::DatabaseExists, "数据库 '%1' 已存在。请选择其他数据库名称。"},
        {ServerError::DuplicateKey, "违反了 %1 约束“%2”。不能在对象“%3”中插入重复键。"},
        {ServerError::ObjectExists, "数据库中已存在名为 '%1' 的对象。"},
        {ServerError::DuplicateColumn, "各表中的列名必须唯一。在表 '%2' 中多次指定了列名 '%1'。"},
        {ServerError::NoProcedure, "找不到存储过程 '%1'。"},
        {ServerError::BadFloat, "发生了无效的浮点操作。"},
        {ServerError::NoDrop, "无法对 数据库 '%1' 执行 删除，因为它不存在，或者您没有所需的权限。"},
        {ServerError::ReadOnlyDatabase, "无法更新数据库 '%1'，因为数据库是只读的。"},
        {ServerError::CannotOpenFile, "无法打开物理文件 \"%1\"。"},
        {ServerError::KillSelf, "不能用 KILL 来终止您自己的进程。"},
        {ServerError::NoProcess, "进程 ID %1 不是活动的进程 ID。"},
        {ServerError::BadNumericText, "从数据类型 varchar 转换为 numeric 时出错。"},
        {ServerError::Overflow, "将 %1 转换为数据类型 %2 时出现算术溢出错误。"},
        {ServerError::DivideByZero, "遇到以零作除数错误。"},
        {ServerError::NotAParameter, "%1 不是过程 %2 的参数。"},
        {ServerError::Truncated, "将截断字符串或二进制数据。"},
        {ServerError::ReadingOnly, "这里只能执行查询，不能修改数据：%1"},
        {ServerError::Internal, "内部查询处理器错误：查询处理器在执行过程中遇到了意外错误（%1）。"},
        {ServerError::LoginFailed, "用户 '%1' 登录失败。"},
        {ServerError::AmbiguousTable, "表 '%1' 不明确。"},
        {ServerError::NotInTransaction, "不允许在用户事务内使用 %1 语句。"},
        {ServerError::NoBackupInTransaction, "不能在事务内执行备份或还原操作。"},
        {ServerError::NoCommit, "COMMIT TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"},
        {ServerError::NoRollback, "ROLLBACK TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"},
        {ServerError::TransactionOpen, "此连接上已有打开的事务。"},
        {ServerError::NotSupported, "此连接不支持 %1。"},
        {ServerError::Denied, "用户没有执行此操作的权限。"},
        {ServerError::CreateDatabaseFailed, "CREATE DATABASE 失败。无法创建文件 '%1'。"},
        {ServerError::CannotCreateFile, "尝试打开或创建物理文件 '%1' 时，遇到操作系统错误。"},
        {ServerError::NotADatabaseFile, "文件 '%1' 的标头不是有效的数据库文件标头。"},
        {ServerError::WriteFailed, "操作系统在尝试对 '%1' 执行写入时返回了错误 '%2'。"},
        {ServerError::BackupDevice, "无法打开备份设备 '%1'。该文件不存在。"},
        {ServerError::BackupFailed, "BACKUP DATABASE 正在异常终止。无法写入 '%1'。"},
        {ServerError::RestoreSystem, "不允许还原系统数据库 MSDB。"},
        {ServerError::DropSystem, "无法删除 数据库 'MSDB'，因为它是系统 数据库。"},
        {ServerError::DropInUse, "无法删除数据库 \"%1\"，因为该数据库当前正在使用。"},
        {ServerError::InvalidName, "名称 '%1' 无效。"},
        {ServerError::LoginInUse, "无法删除登录名 '%1'，因为该用户当前正在登录。"},
        {ServerError::CannotOpenDatabase, "无法打开登录所请求的数据库 \"%1\"。登录失败。"},
        {ServerError::TypeNotFound, "列、参数或变量: 找不到数据类型 %1。"},
        {ServerError::UnsupportedDefinition, "不支持的定义：%1。"},
        {ServerError::ForeignObject, "文件 '%1' 中有本系统不建立的%2 '%3'，不能还原。"},
        {ServerError::MissingObject, "文件 '%1' 中没有本系统帐套的%2 '%3'，不是完整的帐套备份，不能还原；帐套未被改动。"},
        {ServerError::NoAccountTemplate, "程序文件夹中的帐套模板 '%1' 不存在或无法读取，无法核对文件 '%2'，不能还原；帐套未被改动。"},
        {ServerError::BackupPageSize, "文件 '%1' 的页大小为 %2 字节，帐套数据库的页大小为 %3 字节，页大小不同，不能还原；帐套未被改动。"},
        {ServerError::SessionEnded, "[DBNETLIB][ConnectionWrite (send()).]一般性网络错误。请检查网络文档。"},
        {ServerError::ParameterValue, "参数化查询需要参数 '%1'，但未提供该参数。"},
        {ServerError::ObjectClosed, "对象关闭时，不允许操作。"},
        {ServerError::ObjectOpen, "对象打开时，不允许操作。"},
        {ServerError::NoProvider, "未找到提供程序。该程序可能未正确安装：'%1'。"},
        {ServerError::BadConnectionString, "连接字符串属性无效：%1"},
        {ServerError::BadPassword, "不是有效的密码。"},
        {ServerError::QueryTimeout, "查询超时已过期。"},
        {ServerError::ResultTooLarge, "查询结果太大：超过了一次可以读入内存的 %1 MB，没有读入。请加上条件或减少列，缩小查询的范围后再试。"},
        {ServerError::NoFreeConnection, "服务器没有空闲的连接（%1），无法登录。请稍后再试，或请系统管理员结束不用的连接。"},
        {ServerError::ReservedLogin, "登录名 '%1' 无效：它是服务器保留的名称，或超过了 63 个字节。请换一个登录名。"},
    };
    return table;
}

// Scans the rows in order and returns a pointer into the constant table, which the caller must not
// free. It is null for a number with no row, such as Raised (50000).
const Wording* wordingOf(int number)
{
    for (const Wording& w : wordings())
        if (w.number == number)
            return &w;
    return nullptr;
}

} // namespace

// An unknown number still gives a readable text: serverMessage(50000, {"x"}) takes the Internal
// wording and puts x in its brackets. The number is lost that way, as serverMessageNumber then
// answers 8630 for the result.
QString serverMessage(int number, const QStringList& arguments)
{
    const Wording* wording = wordingOf(number);
    const QString text = QString::fromUtf8(wording ? wording->text : wordingOf(ServerError::Internal)->text);
    // One pass, so a name holding "%2" stays as it is.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The length test comes before the look at the next character, so a '%' at the very end is
        // copied as it is. So is "%0", because placeholders start at 1.
        if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1')
            && text.at(i + 1) <= QLatin1Char('9')) {
            // The digit picks the argument, whatever the order in the text: DuplicateColumn names
            // %2 before %1, so the second argument appears first. value() gives an empty string
            // past the end of the list, so a missing argument leaves a gap instead of failing.
            out += arguments.value(text.at(i + 1).unicode() - '1');
            // Steps over the digit, which would otherwise be copied after the argument.
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// Works from the text alone, so a message must match a whole wording, first character to last.
int serverMessageNumber(const QString& message)
{
    static const std::vector<std::pair<int, QRegularExpression>> patterns = [] {
        std::vector<std::pair<int, QRegularExpression>> out;
        for (const Wording& w : wordings()) {
            // Escaped first, so that the dots, brackets and quotes of a wording match only
            // themselves.
            QString pattern = QRegularExpression::escape(QString::fromUtf8(w.text));
            // Escaping has turned "%1" into "\%1", so the backslash is taken along; left behind,
            // it would make the dot of ".*" a literal one. For InvalidColumn the quoted name
            // becomes free text, and "列名 'Qty' 无效。" gives 207.
            pattern.replace(QRegularExpression(QStringLiteral("\\\\?%[1-9]")), QStringLiteral(".*"));
            // The dot must match line breaks as well, since an argument put into the message may
            // hold some.
            out.emplace_back(w.number, QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                                          QRegularExpression::DotMatchesEverythingOption));
        }
        return out;
    }();
    for (const auto& [number, pattern] : patterns)
        if (pattern.match(message).hasMatch())
            return number;
    // 0 is free to mean "not recognised" because no row has that number.
    return 0;
}

} // namespace db
