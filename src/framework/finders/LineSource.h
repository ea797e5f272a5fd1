#pragma once
// A finder whose chosen document hands lines to the document that opened it
// by name: the document learns nothing of the finder's module but this.
// A module registers such a finder as a maker of its class
// (FinderRegistry.h); the opener reaches it by a cast and does without it
// when the name is not registered.
//
//   const framework::PickedLines picked = framework::pickLines(this, connection(), QStringLiteral("frmSelectCGOrder"));
//   if (picked.lines) ...   // nothing when the finder is not built or nothing was chosen

#include <QDate>
#include <QString>

#include <memory>

class QWidget;

namespace db {
class Connection;
class DataSet;
}

namespace framework {

class LineSource {
public:
    virtual ~LineSource() = default;
    // Only the lines meant for that date are offered; a null date: every line.
    virtual void SetLineDate(const QDate& date) = 0;
    // The ticked lines of the chosen document once 选择 closed the finder;
    // null when nothing was chosen.
    virtual db::DataSet* PickedLines() = 0;
};

// What a line finder handed back: the chosen document's number and a copy of
// its ticked lines (null when the finder is not registered or nothing was
// chosen).
struct PickedLines {
    QString orderNo;
    std::unique_ptr<db::DataSet> lines;
};

// Shows the line finder registered under `name` on `connection`, narrowed by
// `mainCondition` when one is given and to the lines meant for `lineDate`
// when it is valid.
PickedLines pickLines(QWidget* owner, db::Connection& connection, const QString& name,
                      const QString& mainCondition = {}, const QDate& lineDate = {});

} // namespace framework
