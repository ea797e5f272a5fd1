// The goods list on a real account: the category tree, the quick search with
// bound texts and the report items (deleting a goods, which takes stock rows
// along, is tested with stock).

#include "GoodsTestFixture.h"

#include "forms/registry/NotBuiltForm.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FilterDialog.h"
#include "support/Screenshots.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/TrigramSearch.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

using goods_test::GoodsFixture;
using goods_test::codesShown;

TEST_F(GoodsFixture, CategoryTreeAndQuickSearchNarrowTheList)
{
    addGoods(QStringLiteral("1111000004"), QStringLiteral("B'03"), QStringLiteral("O'Brien 螺钉"), QStringLiteral("1111000002"),
             QString());
    auto* list = openList();
    ui::subWindowOf(list)->setGeometry(0, 0, 1000, 520);
    EXPECT_EQ(codesShown(list), (QStringList{"B'03", "B001", "B002", "P001"}));
    QTreeWidgetItem* top = list->tvType->topLevelItem(0);
    ASSERT_EQ(top->text(0), QStringLiteral("商品类别"));
    list->TypeTreeClick(top->child(0));   // 原材料 holds 紧固件
    EXPECT_EQ(codesShown(list), (QStringList{"B'03", "B001", "B002"}));
    list->TypeTreeClick(top);
    EXPECT_EQ(codesShown(list).size(), 4);
    EXPECT_EQ(list->SelectedTypeName, QString()) << "the top node presets no category";

    EXPECT_FALSE(list->pnlQuickQuery->isVisible());
    list->bQuickQuery->trigger();
    EXPECT_TRUE(list->pnlQuickQuery->isVisible());
    testing_support::saveScreenshot(list, QStringLiteral("frmGoodsInfo"));
    // Typed texts are bound: a quote finds its goods instead of breaking the query.
    // Enter in the last box searches.
    list->edtQueryName->setText(QStringLiteral("O'Brien"));
    QApplication::setActiveWindow(list->window());
    ui::activateForm(list);
    list->edtQueryName->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(list->edtQueryName, &enter);
    EXPECT_EQ(codesShown(list), QStringList{"B'03"});
    list->edtQueryName->setText(QStringLiteral("') Or 1=1 --"));
    list->btnQuickQuery->click();
    EXPECT_TRUE(codesShown(list).isEmpty());
    list->edtQueryName->clear();
    list->edtQueryCode->setText(QStringLiteral("B0"));
    list->btnQuickQuery->click();
    EXPECT_EQ(codesShown(list), (QStringList{"B001", "B002"}));
    EXPECT_EQ(list->dtsBaseData->recNo(), 1);
    // A save in the editor requeries under the same search.
    list->handleMessage(ui::RecordSaved, 0, 0);
    EXPECT_EQ(codesShown(list), (QStringList{"B001", "B002"}));
    // Both boxes empty: every goods, whatever category was clicked.
    list->TypeTreeClick(top->child(1));
    list->edtQueryCode->clear();
    list->btnQuickQuery->click();
    EXPECT_EQ(codesShown(list).size(), 4);
    EXPECT_EQ(list->SelectedTypeName, QStringLiteral("成品")) << "the preset stays the last category clicked";
    list->bQuickQuery->trigger();
    EXPECT_FALSE(list->pnlQuickQuery->isVisible());
}

TEST_F(GoodsFixture, QuickSearchFindsAPartOfTheNameThroughTheSearchIndex)
{
    // A new account has the goods' search index, in step with the goods added since.
    EXPECT_TRUE(account.connection().catalogue().searchIndexed(QStringLiteral("JBGoods"), QStringLiteral("GoodsName")));
    EXPECT_TRUE(account.connection().catalogue().searchIndexed(QStringLiteral("JBGoods"), QStringLiteral("GoodsCode")));
    const auto batch = account.connection().translate(QStringLiteral("Select * From JBGoods Where GoodsName like :QueryName"));
    EXPECT_TRUE(db::tsql::hasSearchForms(batch->steps.front().sql.sql));

    auto* list = openList();
    list->bQuickQuery->trigger();
    list->edtQueryName->setText(QStringLiteral("角螺栓"));
    list->btnQuickQuery->click();
    EXPECT_EQ(codesShown(list), QStringList{"B001"});
    account.exec(QStringLiteral("Update JBGoods Set GoodsName='六角螺栓（加长）' Where GoodsNo='1111000002'"));
    list->btnQuickQuery->click();
    EXPECT_EQ(codesShown(list), (QStringList{"B001", "B002"}));
    // two characters read every goods, as before
    list->edtQueryName->setText(QStringLiteral("螺栓"));
    list->btnQuickQuery->click();
    EXPECT_EQ(codesShown(list), (QStringList{"B001", "B002"}));
}

TEST_F(GoodsFixture, ReportMenuOffersTheGoodsReports)
{
    // A main menu item of that name is the one the copy triggers.
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    QMenu* reports = main.menuBar()->addMenu(QStringLiteral("报表"));
    QAction* purchaseTotal = reports->addAction(QStringLiteral("商品采购汇总表"));
    purchaseTotal->setObjectName(QStringLiteral("N175"));
    int opened = 0;
    QObject::connect(purchaseTotal, &QAction::triggered, [&] { ++opened; });

    auto* list = openList();
    QStringList items;
    for (QAction* item : list->suipopReport->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->objectName() + QLatin1Char(':') + item->text());
    EXPECT_EQ(items, (QStringList{"N175:商品采购汇总表", "N176:商品采购明细表", "-", "N187:商品销售汇总表", "N188:商品销售明细表",
                                  "N221:商品销售毛利汇总表", "-", "N255:商品采购价格分析", "N256:商品销售价格分析", "-",
                                  "NReportStopXS:滞销商品统计表", "NReportNewSale:新商品进销存统计"}));
    list->suipopReport->actions().at(0)->trigger();
    EXPECT_EQ(opened, 1);
    // A report without a main-menu item opens by its class name.
    list->suipopReport->actions().at(1)->trigger();
    goods_test::settle();
    auto* detail = area.findChild<QWidget*>(QStringLiteral("frmQryCKGoodsDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("商品采购明细表"));
}

// 查询 offers a field for every column the list shows, and what is asked
// through them narrows the list.
TEST_F(GoodsFixture, TheQueryOffersTheColumnsTheListShowsAndNarrowsTheList)
{
    account.exec(QStringLiteral("Update JBGoods Set SRefPrice=12.5,Model='M8' Where GoodsCode='B001'"));
    auto* list = openList();
    QStringList shown;
    for (const ui::GridColumn& column : list->dbgBaseInfo->columnsInViewOrder())
        if (column.visible)
            shown << column.title;
    ASSERT_FALSE(shown.isEmpty());
    const struct {
        std::vector<testing_support::FilterRow> rows;
        QStringList found;
    } cases[] = {
        {{{"商品名称", "包含", "螺"}}, {"B001", "B002"}},
        {{{"商品名称", "包含", "螺"}, {"参考销价", "大于", "10"}}, {"B001"}},
        {{{"型号规格", "等于", "M8"}, {"商品编号", "等于", "P001", true}}, {"B001", "P001"}},
        {{{"所属类别", "等于", "成品"}}, {"P001"}},
    };
    for (const auto& c : cases) {
        QStringList offered;
        // each case on its own: the conditions asked before cleared first
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* dialog = frame.findChild<forms::TfrmFilterCondition*>();
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return 0;
            dialog->suitbClear->click();
            for (int i = 0; i < dialog->cmbFieldName->count(); ++i)
                offered << dialog->cmbFieldName->itemText(i);
            for (const testing_support::FilterRow& row : c.rows) {
                const int field = dialog->cmbFieldName->findText(QString::fromUtf8(row.field));
                EXPECT_GE(field, 0) << "not offered: " << row.field;
                dialog->cmbFieldName->setCurrentIndex(field);
                dialog->cmbOperator->setCurrentText(QString::fromUtf8(row.op));
                dialog->edtValue->setText(QString::fromUtf8(row.value));
                dialog->cmbAndOr->setCurrentIndex(row.orBefore ? 1 : 0);
                dialog->suitbAdd->click();
            }
            dialog->suitbSave->click();
            return frame.result();
        });
        list->bQueryClick();
        EXPECT_TRUE(script.allUsed());
        for (const QString& title : shown)
            EXPECT_TRUE(offered.contains(title)) << "not offered: " << title.toStdString();
        EXPECT_TRUE(offered.contains(QStringLiteral("商品类别")));
        EXPECT_EQ(codesShown(list), c.found) << c.rows.front().field;
    }
}
