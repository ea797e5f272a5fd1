/*
 * Answers what an operator may do and see, from JBUser, the module and right tables, and the
 * OperatorRight text of each client. The right checks ask for a system user first and read no
 * right rows when they find one. OperatorRight is a run of tokens, one for each operator a client
 * is shared with: SetClientSharing edits that run, and ClientRightFilter builds the condition that
 * looks for a token in it. Both rely on userToken for the same spelling. The queries bind their
 * values as parameters, while the filter is returned as text for use in another statement.
 */
#include "common/Rights.h"

#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/db/SqlQuote.h"

namespace common {

namespace {

const QString CostPriceModule = QStringLiteral("CostPriceView");

// True when the statement, with the text parameters bound, returns a row.
bool hasRow(db::Connection& connection, const QString& sql, std::initializer_list<std::pair<const char*, QString>> params)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    for (const auto& [name, value] : params)
        query.parameters().set(QString::fromLatin1(name), value);
    query.open();
    return !query.isEmpty();
}

// The P on both sides keeps one number from matching inside another: "P1P" does not occur in
// "P11P", as a bare 1 would in 11.
QString userToken(const QString& userNo)
{
    return QLatin1Char('P') + userNo + QLatin1Char('P');
}

} // namespace

bool IsSystemUser(db::Connection& connection, const QString& userCode)
{
    return hasRow(connection, QStringLiteral("Select*From JBUser Where UserCode=:UserCode And SystemFlag=1"),
                  {{"UserCode", userCode}});
}

bool IsSystemUserName(db::Connection& connection, const QString& userName)
{
    return hasRow(connection, QStringLiteral("Select*From JBUser Where UserNAme=:UserName And SystemFlag=1"),
                  {{"UserName", userName}});
}

bool CheckPassword(db::Connection& connection, const QString& userCode, const QString& password)
{
    // Compared here, not by the column's collation, which ignores case and
    // trailing blanks: a password must be typed exactly as stored. A null
    // password is the empty one.
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(QStringLiteral("Select Password From JBUser Where UserCode=:UserCode"));
    query.parameters().set(QStringLiteral("UserCode"), userCode);
    query.open();
    // Every row with this user code is tried and one match is enough; an unknown code gives no
    // rows and so false.
    for (query.first(); !query.eof(); query.next())
        if (query.field(0).asString() == password)
            return true;
    return false;
}

QString GetModuleName(db::Connection& connection, const QString& moduleNo)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(QStringLiteral("Select* From XTModule Where IsMain=1 And ModuleNo=:ModuleNo"));
    query.parameters().set(QStringLiteral("ModuleNo"), moduleNo);
    query.open();
    return query.isEmpty() ? QString() : query.fieldByName(QStringLiteral("ModuleName")).asString();
}

bool HasRight(db::Connection& connection, const QString& userNo, const QString& moduleNo, const QString& asRightName)
{
    if (IsSystemUser(connection, CurrentUserCode))
        return true;
    // The condition on c.AsRightName drops rows for which the left join found no right type, so
    // such a right does not count.
    return hasRow(connection, QStringLiteral(" Select a.*  From XTOPRight a     Left Join XTModule    b  On a.ModuleId=b.ModuleId"
                                 "    Left Join XTSysRight  c  On a.RightTypeNo=c.RightTypeNo"
                                 " Where a.UserNo=:UserNo And ModuleNo=:ModuleNo And "
                                 "       c.AsRightName=:AsRightName"),
                  {{"UserNo", userNo}, {"ModuleNo", moduleNo}, {"AsRightName", asRightName}});
}

bool HasModuleRight(db::Connection& connection, const QString& moduleNo)
{
    if (IsSystemUser(connection, CurrentUserCode))
        return true;
    // No right name is tested, so a right of any type on the module is enough. The operator asked
    // about is the one logged in.
    return hasRow(connection, QStringLiteral(" Select a.*  From XTOPRight a     Left Join XTModule    b  On a.ModuleId=b.ModuleId"
                                 "    Left Join XTSysRight  c  On a.RightTypeNo=c.RightTypeNo"
                                 " Where a.UserNo=:UserNo And ModuleNo=:ModuleNo"),
                  {{"UserNo", CurrentUserNo}, {"ModuleNo", moduleNo}});
}

bool SeesCostPrices(db::Connection& connection)
{
    // Cost visibility is an ordinary right on a module number of its own, so system users see
    // costs without a right row.
    return HasModuleRight(connection, CostPriceModule);
}

void ApplyCostVisibility(db::Connection& connection, db::DataSet& dataSet, const QString& firstField, const QString& secondField,
                         const QString& thirdField)
{
    // Shown, a column of a decimal type shows its declared places, a
    // worked-out one the places its template gives it (a cost amount summed
    // or a margin worked out from amounts shows two, as the amounts beside
    // it), else up to three.
    const bool shown = SeesCostPrices(connection);
    // An empty name stands for an unused argument, so a caller can pass fewer than three columns.
    for (const QString& name : {firstField, secondField, thirdField}) {
        if (name.isEmpty())
            continue;
        db::Field field = dataSet.fieldByName(name);
        // The mask is the starting value and is replaced only when the operator sees costs.
        QString format = QStringLiteral("******");
        if (shown) {
            const db::ColumnInfo& column = dataSet.columnInfo(dataSet.fieldIndex(name));
            const QString type = column.declaredType.toLower();
            const QString given = field.displayFormat();
            // A decimal column with scale 4 gets "0.0000". For other columns the format already on
            // the field is kept unless it is a mask: a mask set by an earlier call must not
            // survive once costs are shown.
            format = column.scale > 0 && (type == QLatin1String("numeric") || type == QLatin1String("decimal"))
                         ? QStringLiteral("0.") + QString(column.scale, QLatin1Char('0'))
                     : !given.isEmpty() && !db::isMaskFormat(given) ? given
                                                                     : QStringLiteral("0.###");
        }
        field.setDisplayFormat(format);
    }
}

// A system user gets a condition that is true for every row, so callers can join the result with
// And in either case.
QString ClientRightFilter(db::Connection& connection, const QString& userNo, const QString& userCode, bool quoted)
{
    if (IsSystemUser(connection, userCode))
        return QStringLiteral(" 1=1 ");
    // The condition is handed on as text, so the values are literals of it.
    // A client without OperatorRight passes: the text standing in for the null
    // contains the token itself, which the pattern matches literally.
    const QString token = userToken(userNo);
    QString where = QStringLiteral(" IsNull(OperatorRight,%1) Like %2")
                        .arg(db::quoted(QLatin1Char('%') + token + QLatin1Char('%')), db::quoted(db::likeContains(token)));
    // Doubles every quote, those around the literals included, so the condition can be placed
    // inside a string literal of another statement.
    if (quoted)
        where.replace(QLatin1Char('\''), QStringLiteral("''"));
    return where;
}

void SetClientSharing(db::Connection& connection, const QString& clientNo, const QString& userNo, bool remove)
{
    db::Parameters params;
    params.set(QStringLiteral("ClientNo"), clientNo);
    if (!remove) {
        params.set(QStringLiteral("Token"), userToken(userNo));
        params.set(QStringLiteral("TokenPattern"), db::likeContains(userToken(userNo)));
        // The Not Like test keeps a repeated call from adding the token twice. Isnull is needed
        // because null plus a text is null; a null column becomes the token alone.
        connection.execute(
            QStringLiteral("Update  JBClient  Set OperatorRight=Isnull(OperatorRight,'')+:Token"
                           " Where  ClientNo=:ClientNo And (isnull(OperatorRight,'') Not Like :TokenPattern) "),
            &params);
    } else {
        params.set(QStringLiteral("Token"), userToken(CurrentUserNo));
        params.set(QStringLiteral("TokenPattern"), db::likeContains(userToken(CurrentUserNo)));
        // Replace takes out the whole token with both its P's, so neighbours stay intact: "P1PP2P"
        // without "P1P" leaves "P2P".
        connection.execute(
            QStringLiteral("Update JBClient Set OperatorRight=Replace(OperatorRight,:Token,'')"
                           " Where  ClientNo=:ClientNo And Isnull(OperatorRight,'')  Like :TokenPattern"),
            &params);
    }
}

} // namespace common
