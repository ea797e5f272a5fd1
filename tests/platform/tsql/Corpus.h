#pragma once
// The texts the translator's tests share: the cases with the rows SQL Server
// gives, the statements of the corpus files, and the templates the build wrote
// into the account files.

#include "platform/db/StatementLog.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace tsqltest {

// A statement run on the small fixture account and the rows it must give.
struct Case {
    const char* tsql;
    const char* expected;         // rows of the first result, or of `check` when given
    const char* check = nullptr;  // a query run after the statement
    const char* params = nullptr; // "Name=value;Name=value" (digits bind as integers)
};
std::span<const Case> corpusCases();

// The files of statements the program's later subsystems will send (paths
// below the source folder),
// and a line of them: its text, the rows it must give when stated, its line number.
inline constexpr const char* kStatementFiles[] = {"tests/platform/tsql/statements.txt"};
struct Sent {
    QString tsql;
    std::optional<QString> expected;
    int line = 0;
};
// The groups of a statement file (format at the top of statements.txt): each
// group is sent to a fresh account, its lines one after the other.
std::vector<std::vector<Sent>> readStatementGroups(const char* file);

// The XTSqlData templates the build wrote into the account files beside the
// program (real-data and demo), with their condition mark.
struct Template {
    QString file;   // "Data/Korv.dat"
    QString dataNo, sql;
    QString dataType;   // "报表", "参数报表" (run with named parameters), ...
};
inline constexpr const char* kAccountFiles[] = {"Data/Korv.dat", "Data/yszt.dat"};
std::vector<Template> builtTemplates();
// The text a template runs as when nothing narrows it.
QString withNeutralCondition(QString sql);

// The statements the code sent while the test programs that record ran
// (KORVEX_STATEMENT_LOG_DIR, see platform/db/StatementLog.h); none when no
// test run recorded.
std::vector<db::RecordedStatement> recordedStatements();

// Every text above: the cases, the lines of the statement files, the
// templates (with the neutral condition) and the recorded statements.
QStringList corpusTexts();

} // namespace tsqltest
