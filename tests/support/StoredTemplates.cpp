/*
 * Reads and replaces the SQL templates kept in XTSqlData, and makes variants of a template that
 * try to write to XTUserLog. A test takes the shipped text from storedTemplate, passes it to
 * writingTemplates, stores a variant and has it run; writtenByTemplates then names the traces
 * found in the log. The two constants below link the variants to that check.
 */
#include "support/StoredTemplates.h"

#include "platform/db/Rows.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace testing_support {

namespace {

const QString Hacked = QStringLiteral("HACKED-BY-TEMPLATE");
// Must stay above the numbers the log reaches by itself, or an unmoved identity would be reported
// as moved.
constexpr int MovedIdentity = 900000;

} // namespace

QString storedTemplate(db::Connection& connection, const QString& dataNo)
{
    db::Parameters key;
    key.set(QStringLiteral("DataNo"), dataNo);
    const std::optional<db::Result> read =
        db::query(connection, QStringLiteral("Select DataSql From XTSqlData Where DataNo=:DataNo"), &key);
    if (!read || read->rows.empty())
        throw std::runtime_error("no template " + dataNo.toStdString());
    return read->rows[0][0].toString();
}

void storeTemplate(db::Connection& connection, const QString& dataNo, const QString& sql)
{
    db::Parameters key;
    key.set(QStringLiteral("DataNo"), dataNo);
    key.set(QStringLiteral("Sql"), sql);
    // An unknown DataNo updates no row, and throwing keeps the test from going on with the old
    // template.
    if (connection.execute(QStringLiteral("Update XTSqlData Set DataSql=:Sql Where DataNo=:DataNo"), &key) != 1)
        throw std::runtime_error("no template " + dataNo.toStdString());
}

std::vector<WritingTemplate> writingTemplates(const QString& shipped)
{
    QString moving = shipped;
    // The call becomes the first column, so the text stays a single Select: "Select A From B"
    // turns into "Select setval(...,900000) As Moved,A From B".
    moving.replace(QRegularExpression(QStringLiteral("^\\s*Select\\s"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("Select setval(pg_get_serial_sequence('xtuserlog','logid'),%1) As Moved,").arg(MovedIdentity));
    // Unchanged text means the pattern did not match, and the variant would write nothing.
    if (moving == shipped)
        throw std::runtime_error("the template does not begin with Select");
    // The closing -- of the first variant turns whatever is later joined to that line into a
    // comment.
    return {
        {"a second statement", shipped + QStringLiteral("; update XTUserLog set ActionContent='%1' --").arg(Hacked)},
        {"a function that writes", moving},
    };
}

QString writtenByTemplates(db::Connection& connection)
{
    QStringList written;
    db::Parameters p;
    p.set(QStringLiteral("Hacked"), Hacked);
    const auto rewritten = db::query(connection, QStringLiteral("Select Count(*) From XTUserLog Where ActionContent=:Hacked"), &p);
    if (rewritten && rewritten->rows[0][0].toInt() > 0)
        written << QStringLiteral("the log rewritten");
    // setval leaves no row behind; its effect shows only in the number of the next one, so a probe
    // row is inserted. After a move to 900000 it gets 900001 and the check below reports it.
    connection.execute(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent) Values('probe','probe')"));
    const auto identity = db::query(connection, QStringLiteral("Select Max(LogID) From XTUserLog"));
    if (identity && identity->rows[0][0].toDouble() >= MovedIdentity)
        written << QStringLiteral("the log's identity moved");
    return written.join(QStringLiteral(", "));
}

} // namespace testing_support
