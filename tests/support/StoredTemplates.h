#pragma once
// An operator's stored SELECT templates (XTSqlData.DataSql, as SQL语句编辑器
// keeps them) read and replaced, and texts made from a shipped template that
// would change data wherever a window runs them: each must run nowhere or
// only read, and whether any of them wrote is told by writtenByTemplates.
//
//   const QString shipped = storedTemplate(connection, "SQLSCOrderDetail");
//   for (const WritingTemplate& w : writingTemplates(shipped)) {
//       storeTemplate(connection, "SQLSCOrderDetail", w.sql);
//       ... the window reads it ...
//   }
//   EXPECT_EQ(writtenByTemplates(connection), QString());

#include <QString>
#include <vector>

namespace db { class Connection; }

namespace testing_support {

QString storedTemplate(db::Connection& connection, const QString& dataNo);
void storeTemplate(db::Connection& connection, const QString& dataNo, const QString& sql);

struct WritingTemplate {
    const char* name;
    QString sql;
};
// The shipped text with a second statement that rewrites the log appended,
// and with a PostgreSQL function in its select list that moves the log's
// identity.
std::vector<WritingTemplate> writingTemplates(const QString& shipped);

// What the texts of writingTemplates left behind ("the log rewritten", "the
// log's identity moved"), or empty when they wrote nothing. It writes a log
// line of its own to see the identity.
QString writtenByTemplates(db::Connection& connection);

} // namespace testing_support
