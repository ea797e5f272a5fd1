/*
 * Holds the table of suggestion kinds and the database work done on a stored run for one of them.
 * Each kind has its own line table, while all three share the SCMrp header and keep their approval
 * in separate columns of it. The functions run on the caller's connection and open no transaction
 * themselves, so a caller that needs several steps to succeed together must open one.
 */
#include "production/mrp/MrpSuggestions.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/posting/UnauditGuards.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace mrp {

const std::vector<SuggestionKind>& suggestionKinds()
{
    // Built once and never changed, so references and pointers to its elements stay valid for the
    // life of the program. The order matters to code that pairs the kinds with other lists by
    // index.
    static const std::vector<SuggestionKind> kinds = {
        {QStringLiteral("TfrmMrpSC"), QStringLiteral("MRP生产计划单"), QStringLiteral("SCMrpManufacture"),
         QStringLiteral("MrpSCCheckFlag"), QStringLiteral("frmSelectMrpSC"),
         QStringLiteral("的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！")},
        {QStringLiteral("TfrmMrpCG"), QStringLiteral("MRP采购计划单"), QStringLiteral("SCMrpBuy"),
         QStringLiteral("MrpCGCheckFlag"), QStringLiteral("frmSelectMrpCG"),
         {}},
        {QStringLiteral("TfrmMrpWW"), QStringLiteral("MRP委外计划单"), QStringLiteral("SCMrpWW"),
         QStringLiteral("MrpWWCheckFlag"), QStringLiteral("frmSelectMrpWW"),
         QStringLiteral("的计划开始日期和计划结束日期不能为空，并且确认计划结束日期大于开工日期！")},
    };
    return kinds;
}

// Ignores case, so "tfrmmrpcg" finds the purchase kind. An unknown form gives nullptr.
const SuggestionKind* suggestionKindOfForm(const QString& form)
{
    for (const SuggestionKind& k : suggestionKinds())
        if (k.form.compare(form, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString badDatesText(const SuggestionKind& kind, const QString& goodsName)
{
    return QStringLiteral("产品：[") + goodsName + QStringLiteral("]") + kind.badDates;
}

void deleteSuggestions(db::Connection& connection, const SuggestionKind& kind, const QString& runNo, bool keepHeader)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), runNo);
    // A table name cannot be a bound parameter, so it is inserted as text from the fixed kinds
    // table; the run number is bound.
    connection.execute(QStringLiteral("Delete From %1 Where OrderNo=:OrderNo").arg(kind.lines), &p);
    if (keepHeader)
        return;
    // Looks in all three line tables, because the header is shared: deleting the purchase lines of
    // a run that still has outsourcing lines must leave it in place.
    const auto left = db::query(connection,
                                QStringLiteral("select OrderNo from SCMrpBuy where OrderNo=:OrderNo union all "
                                               "select OrderNo from SCMrpWW where OrderNo=:OrderNo union all "
                                               "select OrderNo from SCMrpManufacture where OrderNo=:OrderNo "),
                                &p);
    if (!left || left->rows.empty()) {
        // The run's log goes together with its header, once no suggestion refers to the run.
        connection.execute(QStringLiteral("Delete From SCMrpAccount Where OrderNo=:OrderNo"), &p);
        connection.execute(QStringLiteral("Delete From SCMrp Where OrderNo=:OrderNo"), &p);
    }
}

QString approveSuggestions(db::Connection& connection, const SuggestionKind& kind, const QString& runNo)
{
    if (runNo.trimmed().isEmpty())
        return QStringLiteral("空单不能审核！");
    if (framework::IsDocumentFlagSet(connection, QStringLiteral("SCMrp"), kind.flag, runNo))
        return QStringLiteral("该单已审核，不能再次审核。");
    // The last argument gives the direction: false here sets the flag, true in
    // unapproveSuggestions clears it.
    framework::SetFlagField(connection, QStringLiteral("SCMrp"), runNo, kind.flag, false);
    return {};
}

QString unapproveSuggestions(db::Connection& connection, const SuggestionKind& kind, const QString& runNo)
{
    if (!framework::IsDocumentFlagSet(connection, QStringLiteral("SCMrp"), kind.flag, runNo))
        return QStringLiteral("该单未审核，不能反审核。");
    // The plans that took a run's production suggestions refuse (registered by them).
    if (const QString refusal = posting::unauditGuardRefusal(connection, kind.lines, runNo); !refusal.isEmpty())
        return refusal;
    framework::SetFlagField(connection, QStringLiteral("SCMrp"), runNo, kind.flag, true);
    return {};
}

// IsNull counts a flag that was never written as not approved. For the purchase kind, status 1
// gives " IsNull(MrpCGCheckFlag,0)=0 "; any status other than 1 or 2 gives a condition that is
// true for every row.
QString finderStatusCondition(const SuggestionKind& kind, int status)
{
    if (status == 1)
        return QStringLiteral(" IsNull(%1,0)=0 ").arg(kind.flag);
    if (status == 2)
        return QStringLiteral(" IsNull(%1,0)=1 ").arg(kind.flag);
    return QStringLiteral(" 1=1 ");
}

} // namespace mrp
