#pragma once
// The statements a program sends, written down when asked: with
// KORVEX_STATEMENT_LOG naming a folder, every distinct T-SQL text the
// connections of this process ran without error is written once to
// <folder>/<program>.jsonl, one JSON object a line ({"tsql": text}, with
// "parameters": false when its ':' marks are not parameters). The file is
// begun anew by the first statement of each run of the program. The test run
// records this way, and the translator's corpus reads the recordings
// (readRecordings), so the corpus is what the code sends.

#include <QString>
#include <vector>

namespace db {

struct RecordedStatement {
    QString tsql;
    bool parseParameters = true;
};

namespace StatementLog {

// Records a text once per process; nothing when the variable is not set or
// while a Pause lives.
void record(const QString& tsql, bool parseParameters);

// Statements sent while one lives are not the program's own (a test's
// set-up and look-ups) and are not recorded.
class Pause {
public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
};
// Every distinct statement of the recordings in a folder, in file and line order.
std::vector<RecordedStatement> readRecordings(const QString& folder);

} // namespace StatementLog
} // namespace db
