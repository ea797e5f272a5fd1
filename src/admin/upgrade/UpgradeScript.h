#pragma once
// A version's script as the upgrade runs it. Stored procedures are functions
// of the program, which brings its own with it, so a batch that creates,
// alters or drops a procedure is left out and named in the upgrade's log;
// every other batch (tables, columns, views, rows) runs as written.

#include <QString>
#include <QStringList>

namespace upgrade {

struct UpgradeScript {
    QString text;           // the batches that run, separated by GO lines
    QStringList skipped;    // one log line per batch left out
};

UpgradeScript PrepareUpgradeScript(const QString& script, const QString& versionText);

// Appends the lines, with the time, to <program folder>/Temp/Upgrade.log.
void WriteUpgradeLog(const QStringList& lines);

} // namespace upgrade
