// Printing the line-editing base: the lines in the order the template asks
// for while it prints, then in their own again.

#include "framework/documents/RootOrderBill.h"

#include "platform/db/DataSet.h"
#include "platform/print/ReportExpression.h"

namespace framework {

// ---- Printing ---------------------------------------------------------------------------------------------

void TfrmRootOrderBill::SetReportVariables(print::ReportVariables& variables)
{
    // The base goes first, as the sort text is read from the variables after it has run.
    TfrmRootOrder::SetReportVariables(variables);
    if (!variables.contains(QStringLiteral("StortStr")) || !lines().isOpen())
        return;
    QString sort = variables.expression(QStringLiteral("StortStr")).trimmed();
    // The template may give the sort as a quoted literal: 'It''s' becomes It's. The length test
    // keeps a lone quote from counting as both ends.
    if (sort.size() >= 2 && sort.startsWith(QLatin1Char('\'')) && sort.endsWith(QLatin1Char('\'')))
        sort = sort.mid(1, sort.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (sort.trimmed().isEmpty())
        return;
    // A filled printSort_ tells PrintMenuClick that the lines were re-sorted and must be put back.
    printSort_ = sort;
    lines().setSort(sort);
}

void TfrmRootOrderBill::PrintMenuClick(QAction* sender)
{
    printSort_.clear();
    // A destructor restores the order, so it also happens if printing throws. Lines without
    // SerialNo get an empty sort.
    struct SortBack {
        TfrmRootOrderBill& form;
        ~SortBack()
        {
            if (!form.printSort_.isEmpty() && form.lines().isOpen())
                form.lines().setSort(form.lines().fieldIndex(QStringLiteral("SerialNo")) >= 0 ? QStringLiteral("SerialNo")
                                                                                                     : QString());
            form.printSort_.clear();
        }
    } sortBack{*this};
    TfrmRootOrder::PrintMenuClick(sender);
}

} // namespace framework
