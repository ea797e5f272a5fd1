// What a window is opened with, on a real account: a drill-down condition
// narrows the first 查询 only, a window opened without a request starts empty
// whatever the one before it was opened with, and the window's data sets work
// on the request's connection.

#include "forms/RootMDI.h"
#include "forms/registry/FormRegistry.h"
#include "forms/registry/NotBuiltForm.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/UnbuiltWindow.h"

#include <QLabel>
#include <QMdiArea>
#include <gtest/gtest.h>
#include <memory>

using testing_support::settle;

namespace {

// A report as the report base runs it: 查询 takes the drill-down condition
// when there is one, else its own.
class TfrmDrillDemo : public forms::TfrmRootMDI {
public:
    // The registered factory calls this constructor without arguments, so the request is not known
    // yet while it runs. The data set therefore starts on whatever connection() gives at that
    // moment, and has to follow when createForm applies a request that names another connection.
    TfrmDrillDemo() : TfrmRootMDI(QStringLiteral("frmDrillDemo"))
    {
        dtsReport = new db::DataSet(&connection(), this);
        dtsReport->setLockType(db::LockType::ReadOnly);
    }

    db::DataSet* dtsReport;
    QString ConditionText;

    // Runs the report once and returns its row count. The condition is rebuilt from scratch on
    // each call, so nothing but an untaken drill-down condition can narrow the result.
    int Query()
    {
        // The condition is glued directly onto "Where", so it needs its leading blank, and so does
        // every drillCondition the tests pass.
        QString condition = QStringLiteral(" 1=1 ");
        ConditionText = QStringLiteral("全部");
        // Taking the condition uses it up: the first call gets it, a later call gets nothing and
        // keeps 1=1 and 全部.
        if (const auto drill = takeDrillCondition()) {
            condition = drill->condition;
            ConditionText = drill->text;
        }
        dtsReport->close();
        dtsReport->setCommandText(QStringLiteral("Select UserNo From JBUser Where") + condition);
        dtsReport->open();
        return dtsReport->recordCount();
    }
};

struct FormRequestFixture : ::testing::Test {
    testing_support::AccountFixture account;
    QMdiArea area;
    // Owns every window create() makes; the raw pointers it returns stay valid until TearDown
    // clears this list.
    std::vector<std::unique_ptr<QWidget>> forms;

    void SetUp() override
    {
        ui::setMdiArea(&area);
        forms::registerFormFactory(QStringLiteral("TfrmDrillDemo"), [] { return new TfrmDrillDemo; });
        // A second user beside the one the account comes with, so an unconditional query counts 2
        // and UserCode='op2' counts 1.
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                    "Values('002','op2','张三','',0,0)"));
    }
    void TearDown() override
    {
        // The windows go first, while the area, the account and the factory they were made with
        // still exist.
        forms.clear();
        settle();
        ui::setMdiArea(nullptr);
        forms::registerFormFactory(QStringLiteral("TfrmDrillDemo"), {});
    }

    template <class F>
    F* create(const QString& className, const forms::FormRequest& request = {})
    {
        // The widget is stored before the cast, so it is owned even when it has another class. The
        // caller then gets null after a non-fatal failure and must assert before using the
        // pointer.
        forms.emplace_back(forms::createForm(className, request));
        auto* form = dynamic_cast<F*>(forms.back().get());
        EXPECT_NE(form, nullptr) << className.toStdString();
        return form;
    }
};

} // namespace

TEST_F(FormRequestFixture, ADrillConditionNarrowsTheFirstQueryOnly)
{
    forms::FormRequest request;
    request.drillCondition = QStringLiteral(" UserCode='op2'");
    request.drillConditionText = QStringLiteral("操作员：张三");
    auto* detail = create<TfrmDrillDemo>(QStringLiteral("TfrmDrillDemo"), request);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Query(), 1);
    EXPECT_EQ(detail->ConditionText, QStringLiteral("操作员：张三"));
    EXPECT_EQ(detail->Query(), 2) << "the second 查询 builds its own condition";
    EXPECT_EQ(detail->ConditionText, QStringLiteral("全部"));
    EXPECT_EQ(detail->request().drillCondition, request.drillCondition) << "the request itself is kept";
}

TEST_F(FormRequestFixture, AWindowOpenedWithoutARequestTakesNothingFromTheOneBefore)
{
    forms::FormRequest request;
    request.orderNo = QStringLiteral("JH20240305-0001");
    request.drillCondition = QStringLiteral(" UserCode='op2'");
    // This window stays open with its condition untaken. Had the condition been kept in a shared
    // place, the next window would pick it up and count 1 row, not 2.
    create<TfrmDrillDemo>(QStringLiteral("TfrmDrillDemo"), request);
    auto* fromMenu = create<TfrmDrillDemo>(QStringLiteral("TfrmDrillDemo"));
    ASSERT_NE(fromMenu, nullptr);
    EXPECT_EQ(fromMenu->Query(), 2);

    // While this object is in scope the class name is expected to open as TfrmNotBuilt, which
    // shows the order number it was asked for.
    const testing_support::UnbuiltWindow unbuilt(QStringLiteral("TfrmCBCalcOrder"));
    auto* drilled = create<forms::TfrmNotBuilt>(QStringLiteral("TfrmCBCalcOrder"), request);
    auto* plain = create<forms::TfrmNotBuilt>(QStringLiteral("TfrmCBCalcOrder"));
    ASSERT_TRUE(drilled && plain);
    drilled->show();
    plain->show();
    settle();
    EXPECT_EQ(drilled->lblOrderNo->text(), QStringLiteral("要打开的单据号：JH20240305-0001"));
    EXPECT_EQ(plain->lblOrderNo->text(), QStringLiteral("要打开的单据号：（无）"));
}

TEST_F(FormRequestFixture, TheWindowsDataSetsWorkOnTheRequestsConnection)
{
    db::Connection other;
    // The same connection string reaches the same account, so the query still finds both users;
    // only the address of the connection object tells the two apart.
    other.setConnectionString(account.connection().connectionString());
    other.open();
    forms::FormRequest request;
    request.connection = &other;
    auto* report = create<TfrmDrillDemo>(QStringLiteral("TfrmDrillDemo"), request);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(&report->connection(), &other);
    EXPECT_EQ(report->dtsReport->connection(), &other) << "made in the constructor, moved with the request";
    EXPECT_EQ(report->Query(), 2);

    // With no connection in its request a window falls back to the account's own, even right after
    // one that was given another.
    auto* shared = create<TfrmDrillDemo>(QStringLiteral("TfrmDrillDemo"));
    EXPECT_EQ(&shared->connection(), &account.connection());
    EXPECT_EQ(shared->dtsReport->connection(), &account.connection());
}
