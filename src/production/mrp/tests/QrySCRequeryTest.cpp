// The projected stock of the bicycle from balances written by hand (kind
// 1), plan date 2024-01-15, 50 in stock:
//   01-10 order 8 (overdue)   01-15 order 20     01-16 receipt 5
//   02-01 other issue 3       02-10 order 60 and suggested 30
//   04-01 order 1             04-02 order 2 (after the last period)
// By month: overdue 42, 01-15 22, 02-01 24, 03-01 -6, 04-01 -7.
#include "production/bom/tests/BomFixture.h"
#include "production/mrp/QrySCRequery.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace bomfixture;
using mrp::TfrmQrySCRequery;

// The projection's rows as "label stock".
QStringList projection(TfrmQrySCRequery& form)
{
    QStringList list;
    db::DataSet& set = *form.dtsProjection;
    for (set.first(); !set.eof(); set.next())
        list << set.fieldByName("WorkDate").asString() + " " + QString::number(set.fieldByName("TuiSuanQty").asFloat());
    return list;
}

class QrySCRequery : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.login();
        addGoods(account);
        account.exec(QStringLiteral("Update JBGoods Set MinStorage=12 Where GoodsNo='%1'").arg(Bicycle));
        const auto row = [&](const char* name, const char* no, const char* date, double qty, int inOut, int safe = 0) {
            account.exec(QStringLiteral("Insert Into SCMrpPlanBala(GoodsNo,OrderName,OrderNo,WorkDate,Quantity,InOutFlag,IsZhengHe,IsSafe) "
                                        "Values('%1','%2','%3','%4',%5,%6,1,%7)")
                             .arg(Bicycle, QString::fromUtf8(name), QLatin1String(no), QLatin1String(date))
                             .arg(qty).arg(inOut).arg(safe));
        };
        row("当前库存", "", "2024-01-15", 50, 0, 1);
        row("销售订单", "XS1", "2024-01-10", 8, 1);
        row("销售订单", "XS2", "2024-01-15", 20, 1);
        row("采购订单", "JH1", "2024-01-16", 5, 0);
        row("未审核其他出库", "QT1", "2024-02-01", 3, 1);
        row("建议生产", "", "2024-02-10", 30, 0);
        row("销售订单", "XS3", "2024-02-10", 60, 1);
        row("销售订单", "XS4", "2024-04-01", 1, 1);
        row("销售订单", "XS5", "2024-04-02", 2, 1);
    }
    std::unique_ptr<TfrmQrySCRequery> open()
    {
        std::unique_ptr<TfrmQrySCRequery> form(dynamic_cast<TfrmQrySCRequery*>(forms::createForm(QStringLiteral("TfrmQrySCRequery"))));
        form->show();
        return form;
    }
    testing_support::AccountFixture account;
};

TEST_F(QrySCRequery, ProjectsTheStockByDayAndByMonth)
{
    auto form = open();
    form->edtGoodsCode->setText(QStringLiteral("CP01"));
    form->suiBtQuery->click();
    // By day: the overdue row, the plan date, then 16 January to 31 March.
    const QStringList days = projection(*form);
    ASSERT_EQ(days.size(), 2 + 16 + 29 + 31);
    EXPECT_EQ(days.mid(0, 4), (QStringList{QString::fromUtf8("已经超期 42"), "2024-01-15 22", "2024-01-16 27", "2024-01-17 27"}));
    EXPECT_EQ(days.last(), "2024-03-31 -6");
    EXPECT_EQ(form->lblPlanDate->text(), "2024-01-15");
    EXPECT_EQ(form->lblOpening->text(), "50.00");
    EXPECT_EQ(form->lblSafe->text(), "12.00");
    EXPECT_TRUE(form->chkSafe->isChecked());
    // Every balance row but the opening stock's in the detail tab, by date.
    EXPECT_EQ(form->dtsDetail->recordCount(), 9);

    // Changing the calendar recomputes at once; the months end on their 1st.
    form->suiComboBox1->setCurrentText(QString::fromUtf8("月"));
    EXPECT_EQ(projection(*form), (QStringList{QString::fromUtf8("已经超期 42"), "2024-01-15 22", "2024-02-01 24", "2024-03-01 -6",
                                              "2024-04-01 -7"}));
    form->dtsProjection->first();
    testing_support::saveScreenshot(form.get(), QStringLiteral("frmQrySCRequery"));
}

TEST_F(QrySCRequery, PeriodsRunToTheMonthThreeMonthsAhead)
{
    const auto periods = [](const char* calendar) {
        QStringList list;
        for (const auto& p : mrp::projectionPeriods(QDate(2024, 1, 15), QString::fromUtf8(calendar)))
            list << p.label + " " + p.begin.toString(Qt::ISODate) + " " + p.end.toString(Qt::ISODate);
        return list;
    };
    EXPECT_EQ(periods("月"), (QStringList{"2024-02-01 2024-01-16 2024-02-01", "2024-03-01 2024-02-02 2024-03-01",
                                         "2024-04-01 2024-03-02 2024-04-01"}));
    const QStringList weeks = periods("周");
    ASSERT_FALSE(weeks.isEmpty());
    EXPECT_EQ(weeks.first(), "2024-01-21 2024-01-16 2024-01-21");
    EXPECT_EQ(weeks.last(), "2024-04-07 2024-04-01 2024-04-07");
    EXPECT_TRUE(periods("季").isEmpty());
}

TEST_F(QrySCRequery, AsksForAGoodsItFinds)
{
    auto form = open();
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("请选择您要查询的商品！"));
    form->suiBtQuery->click();

    form->edtGoodsCode->setText(QStringLiteral("CP01"));
    form->suiComboBox1->setCurrentText(QString::fromUtf8("月"));
    ASSERT_EQ(form->dtsProjection->recordCount(), 5);
    // Name and code must both match; the grid keeps what it showed.
    form->edtGoodsName->setText(QString::fromUtf8("车架"));
    dialogs.answer(ui::Answer::Ok, QStringLiteral("没有找到该商品！"));
    form->suiBtQuery->click();
    EXPECT_EQ(form->dtsProjection->recordCount(), 5);

    // A goods without an opening row of the kind starts from the zero date and nothing.
    form->BalanceKind = 0;
    form->edtGoodsName->clear();
    form->suiBtQuery->click();
    EXPECT_EQ(projection(*form), (QStringList{QString::fromUtf8("已经超期 0"), "1899-12-30 0", "1900-01-01 0", "1900-02-01 0",
                                              "1900-03-01 0"}));
    EXPECT_TRUE(form->lblPlanDate->text().isEmpty());
}

} // namespace
