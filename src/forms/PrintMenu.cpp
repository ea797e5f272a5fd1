#include "forms/PrintMenu.h"

#include "platform/db/Connection.h"
#include "common/ProcessValues.h"
#include "forms/ReportTemplates.h"
#include "forms/RootForm.h"
#include "platform/db/DataSet.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDataSource.h"
#include "platform/ui/FormKeys.h"

#include <QAction>
#include <QMenu>
#include <memory>

namespace forms {

namespace {

const char* const DesignerItemName = "Designer";
const char* const TemplateItemPrefix = "Pm";

ReportDesignOpener& designOpener()
{
    static ReportDesignOpener opener;
    return opener;
}

DirectPrintTarget& directPrintTarget()
{
    static DirectPrintTarget target;
    return target;
}

// Without a printer the report previews, as with the preview ticked: the
// preview writes a PDF or prints once a printer is there.
void printToDefaultPrinter(const print::Report& report)
{
    if (!report.printDirect())
        report.showPreview();
}

// Removes the menu's items. An item may be the one whose click is being
// handled, so the menu's own items are deleted once control returns to the
// event loop.
void clearMenu(QMenu* menu)
{
    const QList<QAction*> items = menu->actions();
    for (QAction* item : items) {
        menu->removeAction(item);
        if (item->parent() == menu)
            item->deleteLater();
    }
}

} // namespace

void FillPrintMenu(db::Connection& connection, const QString& moduleNo, QMenu* menu)
{
    if (!menu)
        return;
    clearMenu(menu);

    db::DataSet templates(&connection);
    templates.setLockType(db::LockType::ReadOnly);
    templates.setCommandText(QStringLiteral("Select * From XTReport Where  ModuleNo=:ModuleNo"));
    templates.parameters().set(QStringLiteral("ModuleNo"), moduleNo);
    templates.open();
    for (templates.first(); !templates.eof(); templates.next()) {
        auto* item = new QAction(templates.fieldByName(QStringLiteral("ReportName")).asString(), menu);
        item->setObjectName(QString::fromLatin1(TemplateItemPrefix)
                            + QString::number(templates.fieldByName(QStringLiteral("ReportNo")).asInteger()));
        menu->addAction(item);
    }

    // A plain separator: one with a text is drawn by the skin as a blank
    // item, which a menu without templates would show first.
    menu->setSeparatorsCollapsible(true);
    menu->addSeparator();
    auto* designer = new QAction(QString::fromUtf8("报表设计器"), menu);
    designer->setObjectName(QString::fromLatin1(DesignerItemName));
    menu->addAction(designer);
}

void BuildFormPrintMenu(TfrmRoot& form)
{
    FillPrintMenu(form.connection(), form.ModuleNo, form.suiPrintMenu);
    for (QAction* item : form.suiPrintMenu->actions()) {
        if (item->isSeparator())
            continue;
        QObject::connect(item, &QAction::triggered, &form, [&form, item] {
            // What is printed is what is typed, as by the print action.
            ui::finishTyping(&form);
            form.PrintMenuClick(item);
        });
    }
}

void RunPrintMenuItem(TfrmRoot& form, QAction* item, const db::DataSet* rows)
{
    if (!form.CanPrint() || !item)
        return;

    if (item->objectName() == QLatin1String(DesignerItemName)) {
        if (designOpener())
            designOpener()(form, rows);
        else
            DesignNewReportTemplate(form, rows);
        form.BuildPrintMenu();
        return;
    }

    const QString name = item->objectName();
    if (!name.startsWith(QLatin1String(TemplateItemPrefix)))
        return;
    bool numeric = false;
    const qint64 reportNo = name.mid(2).toLongLong(&numeric);
    if (!numeric)
        return;

    db::DataSet stored(&form.connection());
    stored.setLockType(db::LockType::ReadOnly);
    stored.setCommandText(QStringLiteral("Select * From XTReport Where ReportNo=:ReportNo"));
    stored.parameters().set(QStringLiteral("ReportNo"), db::Value(std::int64_t(reportNo)));
    stored.open();
    // A template deleted since the menu was filled must not print as an empty page.
    if (stored.isEmpty())
        throw print::ReportError(QString::fromUtf8("报表模板“%1”已不存在！").arg(item->text()));

    print::Report report;
    const QByteArray layout = stored.fieldByName(QStringLiteral("Report")).asBlob();
    if (layout.isEmpty())
        report.setLayout(DefaultReportLayout(form, rows));   // made, never designed
    else
        report.load(layout);
    std::unique_ptr<print::DataSetSource> source;
    if (rows) {
        source = std::make_unique<print::DataSetSource>(*rows);
        report.setDataSource(source.get());
    }
    form.SetReportVariables(report.variables());
    report.setTitle(stored.fieldByName(QStringLiteral("ReportName")).asString());

    if (common::PreviewBeforePrint)
        report.showPreview();
    else if (directPrintTarget())
        directPrintTarget()(report);
    else
        printToDefaultPrinter(report);
}

void SetReportDesignOpener(ReportDesignOpener opener)
{
    designOpener() = std::move(opener);
}

DirectPrintTarget SetDirectPrintTarget(DirectPrintTarget target)
{
    DirectPrintTarget previous = std::move(directPrintTarget());
    directPrintTarget() = std::move(target);
    return previous;
}

} // namespace forms
