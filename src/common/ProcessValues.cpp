/*
 * Reads the SCMrpSys options and returns the process-wide values to their defaults.
 * LoadProductionSettings writes into the shared option variables, while ReadMrpSwitches leaves
 * those alone and gives its caller a snapshot of the whole row.
 */
#include "common/ProcessValues.h"

#include "common/AccountUpgrade.h"
#include "platform/db/DataSet.h"

#include <QHash>

namespace common {

void LoadProductionSettings(db::Connection& connection)
{
    db::DataSet settings(&connection);
    settings.setCommandText(QStringLiteral("Select * from SCMrpSys"));
    settings.open();
    // An empty table reads every field as false.
    auto flag = [&](const char* column) { return settings.fieldByName(QString::fromLatin1(column)).asBoolean(); };
    AllowOverIssue = flag("OverTakeQty");
    AllowOverOrderReceipt = flag("OverSCOrderQty");
    ReceiptAfterHandIn = flag("BGInStore");
    ReceiptByReportedQty = flag("HGInStore");
    ReceiptByInspectedQty = flag("ZJHGInStore");
    DispatchOverOrderQty = flag("PGOverScQty");
    DispatchOverReceivedQty = flag("PGOverRecQty");
    ReportOverDispatchQty = flag("HBOverPGQty");
    ReportOverReceivedQty = flag("HBOverRecQty");
    SkipProcessHandover = flag("NoSCMove");
    AutoDispatchOnHandover = flag("YJCreatePG");
    AutoReceiptOnCompletion = flag("WGCreateInStore");
    AutoReportOnDispatch = flag("PGCreateHB");
    AutoHandoverOnReport = flag("HBCreateYJ");
}

std::function<bool(const QString&)> ReadMrpSwitches(db::Connection& connection)
{
    db::DataSet settings(&connection);
    settings.setCommandText(QStringLiteral("Select * from SCMrpSys"));
    settings.open();
    QHash<QString, bool> values;
    if (!settings.isEmpty())
        for (int i = 0; i < settings.fieldCount(); ++i)
            values.insert(settings.field(i).name().toLower(), settings.field(i).asBoolean());
    // The returned function owns a copy of the values, so it outlives the data set and does not
    // follow later changes to the table. Names are lowered on both sides, so case does not matter.
    return [values](const QString& column) { return values.value(column.toLower(), false); };
}

void ResetProcessValues()
{
    // Assigning whole groups keeps references such as CurrentUserNo valid, as they are bound to
    // members of these objects.
    Program = {};
    LoginSession = {};
    OpenAccount = {};
    SetAccountAwaitsUpgrade(false);
}

} // namespace common
