/*
 * Runs a registered line finder modally and returns the chosen number with a copy of its lines, or
 * an empty result when any step yields nothing.
 */
#include "framework/finders/LineSource.h"

#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/DataSet.h"

namespace framework {

PickedLines pickLines(QWidget* owner, db::Connection& connection, const QString& name, const QString& mainCondition,
                      const QDate& lineDate)
{
    PickedLines out;
    std::unique_ptr<TfrmRootSelectOrder> finder = createFinder(name, owner);
    // Null for an unknown name as well as for a finder that is no LineSource.
    auto* source = dynamic_cast<LineSource*>(finder.get());
    if (!source)
        return out;
    finder->WorkOn(connection);
    if (!mainCondition.isEmpty())
        finder->MainCondition = mainCondition;
    if (lineDate.isValid())
        source->SetLineDate(lineDate);
    finder->ShowModal();
    db::DataSet* picked = source->PickedLines();
    if (!picked || !picked->isOpen() || picked->isEmpty())
        return out;
    out.orderNo = finder->SelectedOrderNo;
    // The finder is destroyed on return, so the lines leave as a copy.
    out.lines = picked->clone();
    return out;
}

} // namespace framework
