/*
 * Builds, checks and runs the client search, and changes which operators hold a client.
 * ClientSearchCondition makes the condition and MoveShareClientSql wraps it as the string literal
 * of an Exec. The handler registered for that procedure tests the condition with isPlainCondition
 * before putting it into ClientQuery. ChangeClientOperators stands apart: it swaps the current
 * operator for the owner while one transaction writes the sharing and its history rows.
 */
#include "crm/clients/ClientSharing.h"

#include "common/RecordKeys.h"
#include "common/Rights.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/SqlQuote.h"

namespace clients {

namespace {

// The words that would turn a condition into more than one.
bool isStatementWord(const QString& word)
{
    // Compared as whole words, so SelectFlag passes while select in any letter case does not.
    static const QStringList words = {"select", "insert", "update", "delete", "exec", "execute", "drop", "create",
                                      "alter", "union", "into", "go", "truncate", "declare", "use"};
    return words.contains(word, Qt::CaseInsensitive);
}

// A single condition: quotes closed, parentheses balanced, and outside the
// literals no statement separator, comment or statement word.
bool isPlainCondition(const QString& text)
{
    int depth = 0;
    QString word;
    auto wordEnds = [&] {
        const bool bad = isStatementWord(word);
        word.clear();
        return !bad;
    };
    // One pass: word grows over letters, digits, _, @ and #, and is tested when another character
    // ends it, so a.ClientCode is tested as a and as ClientCode.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            if (!wordEnds())
                return false;
            // A literal runs to the next single quote; a doubled one stays inside.
            for (++i;; ++i) {
                if (i >= text.size())
                    return false;
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\''))
                        ++i;
                    else
                        break;
                }
            }
            continue;
        }
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')) {
            word += c;
            continue;
        }
        if (!wordEnds())
            return false;
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        // Double quotes and [ are refused as well, since either can open a name holding characters
        // this scan would misread, such as a single quote.
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('[')
            || (c == QLatin1Char('-') && next == QLatin1Char('-'))
            || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return false;
        // The depth may not fall below zero on the way, not just end at zero: ") Or (1=1" is
        // balanced in count but would close the bracket ClientQuery puts round the condition.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return false;
    }
    // A word at the very end has no character after it to set off the test, so it is tested here.
    return wordEnds() && depth == 0;
}

// ClientSearchCondition writes these aliases, so the two change together. The left joins keep a
// client whose type or level is not set, until a filter on that name asks for a match.
const char* const ClientQuery =
    "Select Cast(0 As bit) As SelectFlag,a.ClientNo,a.ClientCode,a.ClientName,b.TypeName,d.LevelName,"
    "k.ClientKindName,e.KHSoureceName,f.KHStatusNAme,c.CreaditNAme,i.IndustryName,a.Demand"
    " From JBClient a"
    " Left Join JBClientType b On a.TypeNo=b.TypeNo"
    " Left Join JBClientLevel d On a.ClientLevelNo=d.ClientLevelNo"
    " Left Join KHBSourece e On a.KHSoureceNo=e.KHSoureceNo"
    " Left Join KHBStatus f On a.KHStatusNo=f.KHStatusNo"
    " Left Join KHBCreditLevel c On a.CreditNo=c.CreditNo"
    " Left Join KHBClientKind k On a.ClientKindNo=k.ClientKindNo"
    " Left Join KHBIndustry i On a.IndustryNo=i.IndustryNo"
    " Where (%1)"
    " Order By a.ClientCode";

} // namespace

QString ClientSearchCondition(const ClientSearch& search, const QString& operatorCondition)
{
    // The 1=1 lets each filter start with And. operatorCondition must not be empty, as it follows
    // the last And: with no filter the result is " 1=1 And " plus that condition.
    QString where = QStringLiteral(" 1=1");
    if (!search.code.isEmpty())
        where += QStringLiteral(" And  a.ClientCode Like ") + db::quoted(db::likeContains(search.code));
    if (!search.name.isEmpty())
        where += QStringLiteral(" And  a.ClientName Like ") + db::quoted(db::likeContains(search.name));
    if (!search.type.isEmpty())
        where += QStringLiteral(" And  b.TypeName=") + db::quoted(search.type);
    if (!search.level.isEmpty())
        where += QStringLiteral(" And   d.LevelName=") + db::quoted(search.level);
    if (!search.source.isEmpty())
        where += QStringLiteral(" And   e.KHSoureceName=") + db::quoted(search.source);
    if (!search.status.isEmpty())
        where += QStringLiteral(" And   f.KHStatusNAme=") + db::quoted(search.status);
    return where + QStringLiteral(" And ") + operatorCondition;
}

QString MoveShareClientSql(const QString& condition)
{
    // Values in the condition already carry quotes of their own, and these are doubled once more:
    // b.TypeName='VIP' goes out as 'b.TypeName=''VIP'''.
    QString literal = condition;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("Exec P_MoveShareClient '") + literal + QStringLiteral("' ");
}

void registerMoveShareClient()
{
    db::ProcedureRegistry::add(
        QStringLiteral("P_MoveShareClient"), {{QStringLiteral("Where")}},
        [](db::ProcedureCall& call) {
            const QString condition = call.in("Where").toString();
            if (condition.trimmed().isEmpty() || !isPlainCondition(condition))
                throw db::Error(db::ErrorCode::BadArgument,
                                QStringLiteral("P_MoveShareClient: the condition is not a single condition"));
            // arg fills %1 once and does not look into the inserted text, so a Like pattern such
            // as '%12%' stays whole.
            call.returnQueryRows(QString::fromLatin1(ClientQuery).arg(condition));
        },
        db::ProcedureWrites::AtMostOne);
}

void ChangeClientOperators(db::Connection& connection, ClientChange change, const QStringList& clientNos,
                           const std::vector<TargetOperator>& targets, const QString& reasons,
                           const TargetOperator& owner)
{
    // The owner stands in for the logged-in operator, whose token a transfer takes away.
    struct Restore {
        // Copied when restore is built, before the assignments below; the destructor puts both
        // back on return and on a throw alike.
        QString userNo = common::CurrentUserNo, userName = common::CurrentUserName;
        ~Restore()
        {
            common::CurrentUserNo = userNo;
            common::CurrentUserName = userName;
        }
    } restore;
    common::CurrentUserNo = owner.userNo;
    common::CurrentUserName = owner.userName;

    const QString changeType = change == ClientChange::Share ? QStringLiteral("共享") : QStringLiteral("转移");
    connection.beginTrans();
    try {
        const QString now = common::GetServerTime(connection).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Read once, inside the transaction; each new key then becomes the highest in memory, and
        // the next key is worked out from it without asking the table again.
        db::Value highest = common::HighestCode(connection, QStringLiteral("KHOPChange"), QStringLiteral("KHOPChangeNo"));
        db::Parameters row;
        row.set(QStringLiteral("ChangeDate"), now);
        row.set(QStringLiteral("OldOpName"), owner.userName);
        row.set(QStringLiteral("Reasons"), reasons);
        row.set(QStringLiteral("ChangeType"), changeType);
        // The values set above are the same in every row. Two targets and three clients write six
        // rows; an empty list on either side writes none.
        for (const TargetOperator& target : targets) {
            row.set(QStringLiteral("NewOpName"), target.userName);
            for (const QString& clientNo : clientNos) {
                if (change == ClientChange::Transfer)
                    common::SetClientSharing(connection, clientNo, QString(), true);
                common::SetClientSharing(connection, clientNo, target.userNo, false);
                const QString key = common::NextCodeAfter(highest, 4);
                highest = db::Value(static_cast<std::int64_t>(key.toLongLong()));
                row.set(QStringLiteral("KHOPChangeNo"), key);
                row.set(QStringLiteral("ClientNo"), clientNo);
                connection.execute(
                    QStringLiteral("Insert Into KHOPChange(KHOPChangeNo,ChangeDate,ClientNo,OldOpName,NewOpName,Reasons,"
                                   "ChangeType) Values                      (:KHOPChangeNo,:ChangeDate,:ClientNo,"
                                   ":OldOpName,:NewOpName,:Reasons,:ChangeType)"),
                    &row);
            }
        }
        connection.commitTrans();
    } catch (...) {
        // Any exception, database error or not, undoes the tokens and the history rows together
        // and goes on to the caller.
        connection.rollbackTrans();
        throw;
    }
}

} // namespace clients
