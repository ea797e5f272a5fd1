/*
 * Builds T-SQL from the entries of all manifests: views that gather stock movements, documents and
 * used organisation marks over the modules' tables, and default print templates for the document
 * windows. The functions only return text and run nothing. A part with no entries behind it is
 * left out, because a view needs at least one branch.
 */
#include "ModuleViews.h"

#include "SourceError.h"

#include <QStringList>

namespace dbbuild {

namespace {

const QString kGo = QStringLiteral("\nGO\n");

QString allOrdersView(const std::vector<ModuleManifest>& modules, QStringList* indexes)
{
    QStringList branches;
    for (const ModuleManifest& m : modules)
        for (const DocumentEntry& d : m.documents) {
            // The three values go into one arg() call, which fills all places in a single pass, so
            // a '%' inside an order type expression is not taken for a placeholder.
            branches << QStringLiteral("Select OrderNo, OrderDate, CheckFlag, %1 As OrderType, '%2' As ModuleName\nFrom %3")
                            .arg(d.orderType, d.moduleName, d.table);
            *indexes << QStringLiteral("Create Index IX_%1_OrderDate On %1 (OrderDate)").arg(d.table);
        }
    if (branches.isEmpty())
        return {};
    return QStringLiteral("Create View V_JXCAllOrder As\n") + branches.join(QStringLiteral("\nUnion All\n"));
}

// A key carries the mark when it is the mark followed by at least four
// characters (the running number); a document number when it begins with it.
// The first branch names the column: a compound select's names are its first's.
QString usedFlagBranch(bool first, const QString& table, const QString& column, const QString& pattern)
{
    // Organisations with an empty code are left out, as the pattern would otherwise match every
    // key. In Like each '_' stands for one character: with code "A" and "____%", A0001 counts as
    // used and A01 does not.
    return QStringLiteral("Select '%1'%2 From JBOrgan o\n"
                          "Where IsNull(o.OrganCode,'')<>'' And Exists (Select 1 From %1 a Where a.%3 Like o.OrganCode+'%4')")
        .arg(table, first ? QStringLiteral(" As TableName") : QString(), column, pattern);
}

} // namespace

std::vector<posting::StockLines> stockLinesOf(const ModuleManifest& module)
{
    if (module.stock.isEmpty())
        return {};
    // The stock table is parsed from bare text, so its error knows only a line; the path is added
    // here.
    try {
        return posting::readStockTable(readSourceFile(module.stock));
    } catch (const posting::StockTableError& e) {
        throw SourceError(module.stock, e.line, e.message);
    }
}

QString moduleViewsScript(const std::vector<ModuleManifest>& modules)
{
    QStringList batches;
    std::vector<posting::StockLines> stock;
    for (const ModuleManifest& m : modules)
        for (posting::StockLines& s : stockLinesOf(m))
            stock.push_back(std::move(s));
    if (!stock.empty())
        batches << posting::stockInOutView(stock);
    QStringList indexes;
    const QString allOrders = allOrdersView(modules, &indexes);
    // Each statement is an element of its own and so gets its own batch, as Create View must stand
    // alone in one.
    if (!allOrders.isEmpty())
        batches << allOrders << indexes;

    QStringList used;
    for (const ModuleManifest& m : modules)
        for (const MarkEntry& mark : m.marks)
            used << usedFlagBranch(used.isEmpty(), mark.table, mark.column, QStringLiteral("____%"));
    // This branch reads V_JXCAllOrder, so it exists only if that view does, and its batch has to
    // come after the view's.
    if (!allOrders.isEmpty())
        used << usedFlagBranch(used.isEmpty(), QStringLiteral("V_JXCAllOrder"), QStringLiteral("OrderNo"), QStringLiteral("%"));
    if (!used.isEmpty())
        batches << QStringLiteral("Create View V_CheckUsedFlag As\n") + used.join(QStringLiteral("\nUnion All\n"));
    return batches.isEmpty() ? QString() : batches.join(kGo) + kGo;
}

QString defaultPrintTemplatesScript(const std::vector<ModuleManifest>& modules)
{
    // Several tables may open in the same window, so each module name is taken once.
    QStringList names;
    for (const ModuleManifest& m : modules)
        for (const DocumentEntry& d : m.documents)
            if (!names.contains(d.moduleName))
                names << d.moduleName;
    if (names.isEmpty())
        return {};
    // Quotes inside a name are doubled to keep the literal whole.
    for (QString& name : names)
        name = QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    // A module that already has a default template is skipped, so running the script again adds no
    // second one. It reads XTModule, whose rows must be there first; a name without a row adds
    // nothing. Min picks one name where several share a ModuleNo.
    return QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,IsDefault)\n"
                          "Select ModuleNo,Min(ModuleName),1 From XTModule m\n"
                          "Where ModuleName In (%1)\n"
                          "  And Not Exists (Select 1 From XTReport r Where r.ModuleNo=m.ModuleNo And IsNull(r.IsDefault,0)=1)\n"
                          "Group By ModuleNo")
        .arg(names.join(QLatin1Char(',')));
}

} // namespace dbbuild
