// The fields 高级查询 offers, walked over every report and list of the form
// catalogue and every document finder of the finder registry on the
// demonstration account (a new account holds the same fields, tests/db):
// each window that shows 高级查询 offers every column its grid shows,
// captioned as the grid captions it (a column its template totals over the
// lines excepted: no condition on the lines names a total), and every field
// it offers runs in its template as the filter dialog writes the condition
// (a finder's behind its fixed condition). A finder's 高级查询 narrows the
// documents its caller allows and never reaches past them.
#include "common/FilterWhere.h"
#include "common/SqlTemplates.h"
#include "forms/RootBaseInfo.h"
#include "forms/FilterCondition.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "framework/reports/RootReport.h"
#include "framework/reports/TemplateColumns.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormHost.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"
#include "support/FilterDialog.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ScriptedDialogs.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace {

// Whatever a window says as it opens (a setting it misses on a new account)
// is acknowledged: the walk is about the fields, not the openings.
// A modal run goes to onModal once, when it is set.
struct Acknowledge : ui::DialogProvider {
    ui::DialogProvider* previous = ui::setDialogProvider(this);
    std::function<int(QDialog&)> onModal;
    ~Acknowledge() override { ui::setDialogProvider(previous); }
    ui::Answer message(const ui::MessageRequest& request) override { return request.defaultAnswer; }
    int runModal(QDialog& frame) override { return onModal ? std::exchange(onModal, {})(frame) : 0; }
    QString chooseFile(const ui::FileRequest&) override { return {}; }
    bool openExternal(const QString&) override { return false; }
};

struct Offered {
    QString moduleNo;
    QString sql;   // one "%s" where the condition goes
    std::vector<ui::GridColumn> columns;
    QString fixed;   // a finder's fixed condition, before the filter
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

// The finders, each made through the registry and shown on the account,
// with their documents' template and the columns their document grid shows.
std::vector<Offered> findersWithAdvancedQuery(db::Connection& connection, Acknowledge& acknowledge)
{
    std::vector<Offered> finders;
    for (const QString& name : framework::finderNames()) {
        std::unique_ptr<framework::TfrmRootSelectOrder> finder = framework::createFinder(name, nullptr);
        finder->WorkOn(connection);
        acknowledge.onModal = [&](QDialog& frame) {
            frame.show();
            testing_support::settle();
            EXPECT_EQ(finder->ModuleNo, name) << "the account build keys a finder's fields by its name";
            // A finder whose template is chosen by its caller has none here.
            if (finder->btAdvanced->isVisible() && !finder->MainSql.isEmpty())
                finders.push_back({finder->ModuleNo, finder->MainSql + QStringLiteral("\n where %s"),
                                   finder->dbgMain->columnsInViewOrder(),
                                   finder->MainCondition.isEmpty() ? QStringLiteral(" 1=1 ") : finder->MainCondition});
            return 0;
        };
        finder->ShowModal();
        acknowledge.onModal = {};
    }
    return finders;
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

    std::vector<Offered> windows = windowsWithAdvancedQuery(area, account.connection());
    ui::setMdiArea(nullptr);
    EXPECT_GT(windows.size(), 150u) << "the reports of the modules' tables";
    const std::vector<Offered> finders = findersWithAdvancedQuery(account.connection(), acknowledge);
    EXPECT_GT(finders.size(), 50u) << "the finders of the modules";
    windows.insert(windows.end(), finders.begin(), finders.end());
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
        const QString condition = w.fixed.isEmpty() ? QStringLiteral(" 1=2 ") + where.where
                                                    : w.fixed + QStringLiteral(" And ( 1=2 ") + where.where + QStringLiteral(")");
        try {
            testing_support::openReadOnly(account.connection(), QString(w.sql).replace(QStringLiteral("%s"), condition));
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

TEST(AdvancedQueryFields, AFindersAdvancedQueryNarrowsTheDocumentsItsCallerAllows)
{
    testing_support::AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    shell::registerModules();
    for (const char* supplier : {"AQS1", "AQS2"})
        account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('%1','%1','%1')")
                         .arg(QLatin1String(supplier)));
    for (const auto& [no, supplier, memo] : {std::tuple{"AQ-01", "AQS1", "甲"}, std::tuple{"AQ-02", "AQS2", "甲"},
                                             std::tuple{"AQ-03", "AQS1", "乙"}, std::tuple{"AQ-04", "AQS1", "丙"}})
        account.exec(QStringLiteral("Insert Into JHOrder(OrderNo,OrderDate,SupplierNo,SupplierName,Memo,CheckFlag) "
                                    "Values('%1','2023-06-01','%2','%2','%3',0)")
                         .arg(QLatin1String(no), QLatin1String(supplier), QString::fromUtf8(memo)));
    const auto orders = [](framework::TfrmRootSelectOrder& f) {
        QStringList numbers;
        for (f.dtsMain->first(); !f.dtsMain->eof(); f.dtsMain->next())
            numbers << f.dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
        numbers.sort();
        return numbers;
    };
    const struct {
        std::vector<testing_support::FilterRow> rows;
        QStringList found;
    } cases[] = {
        {{{"备注", "包含", "甲"}}, {"AQ-01"}},
        {{{"单据编号", "包含", "AQ-0"}, {"备注", "包含", "乙"}}, {"AQ-03"}},
        // Joined by 或者, the rows still stay within the caller's supplier.
        {{{"单据编号", "包含", "AQ-03"}, {"备注", "包含", "甲", true}}, {"AQ-01", "AQ-03"}},
    };
    for (const auto& c : cases) {
        testing_support::ScriptedDialogs script;
        std::unique_ptr<framework::TfrmRootSelectOrder> finder =
            framework::createFinder(QStringLiteral("frmSelectBOrder"), nullptr);
        finder->WorkOn(account.connection());
        finder->MainCondition = QStringLiteral(" a.SupplierNo='AQS1' ");
        QStringList found;
        script.modal([&](QDialog& frame) {
            frame.show();
            testing_support::settle();
            EXPECT_EQ(orders(*finder), QStringList()) << "the orders lie before the finder's sixteen days";
            testing_support::answerFilter(script, c.rows);
            finder->btAdvanced->click();
            found = orders(*finder);
            EXPECT_TRUE(finder->dbtBeginDate->isNull()) << "the date range no longer applies";
            return 0;
        });
        finder->ShowModal();
        EXPECT_EQ(found, c.found) << c.rows.front().field << " " << c.rows.back().value;
        EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    }
}
