// The fields 高级查询 offers, walked over every report and list of the form
// catalogue on the demonstration account (a new account holds the same
// fields, tests/db): each window
// that shows 高级查询 offers every column its grid shows, captioned as the
// grid captions it (a column its template totals over the lines excepted:
// no condition on the lines names a total), and every field it offers runs
// in its template as the filter dialog writes the condition.
#include "common/FilterWhere.h"
#include "common/SqlTemplates.h"
#include "forms/RootBaseInfo.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "framework/reports/TemplateColumns.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace {

// Whatever a window says as it opens (a setting it misses on a new account)
// is acknowledged: the walk is about the fields, not the openings.
struct Acknowledge : ui::DialogProvider {
    ui::DialogProvider* previous = ui::setDialogProvider(this);
    ~Acknowledge() override { ui::setDialogProvider(previous); }
    ui::Answer message(const ui::MessageRequest& request) override { return request.defaultAnswer; }
    int runModal(QDialog&) override { return 0; }
    QString chooseFile(const ui::FileRequest&) override { return {}; }
    bool openExternal(const QString&) override { return false; }
};

struct Offered {
    QString moduleNo;
    QString sql;
    std::vector<ui::GridColumn> columns;
};

// The windows that show 高级查询, with their template and the columns their grid shows.
std::vector<Offered> windowsWithAdvancedQuery(QMdiArea& area, db::Connection& connection)
{
    std::vector<Offered> windows;
    for (const forms::FormClass& formClass : forms::formClasses()) {
        if (!formClass.create
            || (formClass.kind != forms::FormKind::Report && formClass.kind != forms::FormKind::List
                && formClass.kind != forms::FormKind::Window))
            continue;
        QWidget* form = forms::createForm(formClass.className);
        auto* report = qobject_cast<framework::TfrmRootReport*>(form);
        auto* list = qobject_cast<forms::TfrmRootBaseInfo*>(form);
        if (!report && !list) {
            delete form;
            continue;
        }
        ui::showMdi(form);
        testing_support::settle();
        const QAction* query = report ? report->bQuery : list->bQuery;
        if (query->isVisible() && query->text() == QStringLiteral("高级查询")) {
            const QString sql = report ? report->SqlTemplate
                                       : common::GetModuleSql(connection, list->DataNo).value_or(QString());
            // A report that builds its own grid has no template: its own tests check its fields.
            if (sql.contains(QStringLiteral("%s")))
                windows.push_back({form->objectName(), sql, (report ? report->dbgReport : list->dbgBaseInfo)->columnsInViewOrder()});
        }
        testing_support::deleteWindows(area, ui::subWindowOf(form));
    }
    return windows;
}

void checkTheFieldsOffered(const QString& backup)
{
    testing_support::AccountFixture account{{.backup = backup}};
    QMdiArea area;
    area.resize(1100, 700);
    area.show();
    ui::setMdiArea(&area);
    Acknowledge acknowledge;
    shell::registerModules();

    const std::vector<Offered> windows = windowsWithAdvancedQuery(area, account.connection());
    ui::setMdiArea(nullptr);
    EXPECT_GT(windows.size(), 150u) << "the reports of the modules' tables";
    QStringList missing, failing;
    for (const Offered& w : windows) {
        QStringList captions;
        auto rows = testing_support::openReadOnly(
            account.connection(),
            QStringLiteral("Select FieldsName,CFieldName,DataType,TypeValue From XTFCondition Where ModuleNo='%1'").arg(w.moduleNo));
        for (rows->first(); !rows->eof(); rows->next())
            captions << rows->fieldByName(QStringLiteral("CFieldName")).asString();
        for (const ui::GridColumn& c : w.columns) {
            if (!c.visible || captions.contains(c.title))
                continue;
            const auto from = framework::templateColumn(w.sql, c.fieldName);
            if (!from || from->kind != framework::TemplateColumn::Total)
                missing << QStringLiteral("%1: %2 (%3)").arg(w.moduleNo, c.title, c.fieldName);
        }

        // Every field at once, joined by 或者, as the dialog adds them.
        db::DataSet filter(&account.connection());
        filter.setCommandText(QStringLiteral("select * from XTFilterTemp where 1=2"));
        filter.open();
        for (rows->first(); !rows->eof(); rows->next()) {
            const int dataType = rows->fieldByName(QStringLiteral("DataType")).asInteger();
            filter.append();
            for (const char* name : {"FieldsName", "CFieldName", "DataType", "TypeValue"})
                filter.fieldByName(QString::fromLatin1(name)).setValue(rows->fieldByName(QString::fromLatin1(name)).value());
            filter.fieldByName(QStringLiteral("AndOr")).setAsString(QStringLiteral("或者"));
            const char* op = dataType == 2 ? "大于等于" : dataType == 3 ? "属于" : "包含";
            filter.fieldByName(QStringLiteral("Operator")).setAsString(QString::fromUtf8(op));
            filter.fieldByName(QStringLiteral("CValue1")).setAsString(dataType == 2 ? QStringLiteral("0")
                                                                      : dataType == 3 ? QStringLiteral("2024-03-01")
                                                                                      : QStringLiteral("1"));
            filter.fieldByName(QStringLiteral("CValue2")).setAsString(QStringLiteral("2024-03-31"));
            filter.post();
        }
        if (filter.recordCount() == 0)
            continue;
        const common::FilterWhere where = common::BuildFilterWhere(filter);
        try {
            testing_support::openReadOnly(account.connection(),
                                          QString(w.sql).replace(QStringLiteral("%s"), QStringLiteral(" 1=2 ") + where.where));
        } catch (const db::Error& e) {
            failing << w.moduleNo + QStringLiteral(": ") + e.message();
        }
    }
    EXPECT_EQ(missing, QStringList());
    EXPECT_EQ(failing, QStringList());
}

} // namespace

TEST(AdvancedQueryFields, EveryWindowWithAdvancedQueryOffersTheColumnsItShows)
{
    checkTheFieldsOffered(QStringLiteral("Data/yszt.dat"));
}
