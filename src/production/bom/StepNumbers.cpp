/*
 * Reads, gives and checks the step numbers of a routing. stepAt reduces a cell to text, empty for
 * no number, and the checks over all rows compare that text. giveNextStep and postedStepNotice
 * work on the current row, so the caller must have made it current first.
 */
#include "production/bom/StepNumbers.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QStringList>

namespace bom {

QString stepAt(db::DataSet& routing, int row)
{
    const int column = routing.fieldIndex(StepField);
    // A routing without the field counts as having no numbers.
    if (column < 0)
        return {};
    const db::Value v = routing.value(row, column);
    if (v.isNull() || v.toString().trimmed().isEmpty() || v.toDouble() == 0)
        return {};
    // Through an integer, so that equal numbers give equal text to compare.
    return QString::number(v.toInt());
}

QString duplicateStepText(const QString& step)
{
    return QStringLiteral("工序顺序：[") + step + QStringLiteral("]存在重复！");
}

QString duplicateStep(db::DataSet& routing)
{
    QStringList seen;
    for (int row = 0; row < routing.rowCount(); ++row) {
        const QString step = stepAt(routing, row);
        if (step.isEmpty())
            continue;
        if (seen.contains(step))
            return step;
        seen << step;
    }
    return {};
}

QString missingStepRefusal(db::DataSet& routing)
{
    const int process = routing.fieldIndex(QStringLiteral("ProcessNo"));
    const int name = routing.fieldIndex(QStringLiteral("ProcessName"));
    // Without a ProcessNo field the loop never runs and nothing is refused.
    for (int row = 0; process >= 0 && row < routing.rowCount(); ++row)
        if (!routing.value(row, process).toString().trimmed().isEmpty() && stepAt(routing, row).isEmpty()) {
            // Record numbers start at 1, rows at 0.
            routing.setRecNo(row + 1);
            return QStringLiteral("工序[") + (name >= 0 ? routing.value(row, name).toString() : QString())
                   + QStringLiteral("] 的工序顺序号不能为空！");
        }
    return {};
}

bool giveNextStep(db::DataSet& routing, int& last)
{
    if (!routing.isOpen() || routing.isEmpty())
        return false;
    const db::Field step = routing.fieldByName(StepField);
    if (!step.isNull() && step.asInteger() != 0)
        return false;
    ui::beginEditing(routing);
    // last goes up only here: with last at 20 the row gets 21, and a row that had a number uses
    // none up.
    routing.fieldByName(StepField).setAsInteger(++last);
    routing.post();
    return true;
}

QString postedStepNotice(db::DataSet& routing)
{
    const db::Field step = routing.fieldByName(StepField);
    if (step.isNull() || step.asInteger() == 0)
        return {};
    const QString value = QString::number(step.asInteger());
    // The current row is left out, or it would always match itself.
    for (int row = 0; row < routing.rowCount(); ++row)
        if (row != routing.recNo() - 1 && stepAt(routing, row) == value)
            return duplicateStepText(value);
    return {};
}

} // namespace bom
