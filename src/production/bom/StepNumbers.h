#pragma once
// The step numbers (PrcessSerial) of a routing's rows, as the bill of
// materials and the production order's process list keep them: a click on
// a row without one gives it the next, a number two rows share is pointed
// out when a row is posted and refused at the save, and so is a process
// without one.

#include <QString>

namespace db {
class DataSet;
}

namespace bom {

inline const QString StepField = QStringLiteral("PrcessSerial");

// The step number of a row as shown: empty for none or 0.
QString stepAt(db::DataSet& routing, int row);
// "工序顺序：[" + step + "]存在重复！"
QString duplicateStepText(const QString& step);
// The first step number two rows share (empty: none).
QString duplicateStep(db::DataSet& routing);
// The first row with a process and no step number becomes current; the
// refusal naming its process (empty: every process has one).
QString missingStepRefusal(db::DataSet& routing);
// The current row, when it has no step number, takes last + 1 (and last
// goes up); false when it had one.
bool giveNextStep(db::DataSet& routing, int& last);
// The notice for the current row, just posted, when another row has its
// number (empty: none); the row stays as posted.
QString postedStepNotice(db::DataSet& routing);

} // namespace bom
