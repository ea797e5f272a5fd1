// The step patterns the dispatch and the process transfer fill per typed
// step are an operator's stored templates: one that would write is refused
// where the window reads it, fills nothing and writes nothing, and the
// shipped one fills the step again, on either server.
#include "ShopfloorFixture.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "production/shopfloor/ProcessTransfer.h"
#include "production/shopfloor/ShopfloorDocuments.h"
#include "support/StoredTemplates.h"

#include <QComboBox>
#include <QDialog>
#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using testing_support::WritingTemplate;

TEST_F(ShopfloorFixture, AStepPatternThatWouldWriteFillsNothingAndWritesNothing)
{
    const QString notReading = u("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！");
    order(QStringLiteral("SC1"), {{10, 3}});
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=8 Where AutoOrderNo='SC1-1-1'"));
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=5 Where AutoOrderNo='SC1-1-3'"));
    account.exec(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent) Values('Admin','before')"));
    const struct {
        const char* window;
        int moveType;         // the transfer's type; 0: the dispatch
        const char* dataNo;   // the pattern the typed step is read through
        const char* field;    // the step typed
        const char* step;
        const char* filled;   // the header fields the shipped pattern fills (the step's name first), and their values
        const char* values;
    } cases[] = {
        {"TfrmSCProcess", 0, "SQLSelectSCOrderProcessDetail", "AutoOrderNo", "SC1-1-1", "ProcessName|Quantity", "下料|10"},
        {"TfrmSCMove", 1, "SQLSelectSCOrderProcessDetail2", "InAutoOrderNo", "SC1-1-1", "InProcessName|Quantity", "下料|10"},
        {"TfrmSCMove", 2, "SQLSelectSCOrderProcessDetail", "OutAutoOrderNo", "SC1-1-1",
         "OutProcessName|InAutoOrderNo|InProcessName|Quantity", "下料|SC1-1-2|焊接|8"},
        {"TfrmSCMove", 3, "SQLSelectSCOrderProcessDetail3", "OutAutoOrderNo", "SC1-1-3", "OutProcessName|Quantity", "装配|5"},
    };
    const auto header = [](framework::TfrmRootOrderBill* form, const QString& fields) {
        QStringList values;
        for (const QString& field : fields.split(QLatin1Char('|')))
            values << form->dtsMain->fieldByName(field).asString();
        return values.join(QLatin1Char('|'));
    };
    for (const auto& k : cases) {
        const QString dataNo = QString::fromLatin1(k.dataNo);
        const QString shipped = testing_support::storedTemplate(c(), dataNo);
        const auto typeStep = [&](const QString& window) {
            auto* form = openByName<framework::TfrmRootOrderBill>(window);
            form->bAdd->trigger();
            if (auto* transfer = dynamic_cast<shopfloor::TfrmSCMove*>(form))
                transfer->suicmbMoveType->setCurrentIndex(k.moveType - 1);
            ui::beginEditing(*form->dtsMain);
            form->dtsMain->fieldByName(QString::fromLatin1(k.field)).setAsString(QString::fromLatin1(k.step));
            return form;
        };
        for (const WritingTemplate& w : testing_support::writingTemplates(shipped)) {
            SCOPED_TRACE(std::string(k.window) + " " + std::to_string(k.moveType) + ", " + w.name);
            testing_support::storeTemplate(c(), dataNo, w.sql);
            script.answer(ui::Answer::Ok, notReading);
            script.modal([](QDialog& frame) {
                frame.reject();   // the picker of steps the window opens then: none chosen
                return 0;
            });
            auto* form = typeStep(QString::fromLatin1(k.window));
            EXPECT_TRUE(script.allUsed()) << script.messageTexts().join('|').toStdString();
            const QString name = QString::fromLatin1(k.filled).section(QLatin1Char('|'), 0, 0);
            EXPECT_EQ(header(form, name), QString()) << "no step filled";
            form->bCancel->trigger();
        }
        testing_support::storeTemplate(c(), dataNo, shipped);
        auto* form = typeStep(QString::fromLatin1(k.window));
        EXPECT_EQ(header(form, QString::fromLatin1(k.filled)), u(k.values)) << k.window << ' ' << k.moveType;
        form->bCancel->trigger();
    }
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(testing_support::writtenByTemplates(c()), QString());
}

} // namespace
} // namespace shopfloortest
