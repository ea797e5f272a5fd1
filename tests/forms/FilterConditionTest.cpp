// The advanced filter dialog driven through its controls on a real account:
// rows entered -> (condition, explanation), each condition run on a table of
// goods; the dialog's refusals; rows kept between calls; cancel versus an
// empty filter.

#include "support/Text.h"
#include "forms/FilterCondition.h"
#include "forms/FilterPickers.h"
#include "forms/RootForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using forms::TfrmFilterCondition;
using Entry = forms::TfrmFilterCondition::ValueEntry;

namespace {

using testing_support::u;

// One row as the operator enters it. The value is the edit's text, the shown
// text of a list entry, or "first|last" for a date range; picked values come
// from the registered pickers.
struct RowInput {
    // The caption shown in the field list (CFieldName), not the column name.
    const char* field;
    // Must be one of the comparisons the dialog offers for that field, or choose() fails.
    const char* op;
    // Left empty for picker fields, where enter() does not use it.
    const char* value;
    // Joins this row to the one before it: "或者" on the second row gives "first Or second".
    const char* andOr = "并且";
};

// The tests queue a handler with script.modal() and then call AskFilterCondition(), which opens
// the dialog and hands it to that handler. The handler has to be queued first, because the call
// returns only once the dialog is done.
class FilterDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec(u("Create Table FilterGoods (GoodsNo varchar(20) Not Null Primary Key, GoodsName varchar(50) Null, "
                       "Quantity numeric(18,2) Null, BillDate datetime Null, TypeCode varchar(40) Null, "
                       "SupplierNo varchar(20) Null, InOutType varchar(2) Null)"));
        // The rows are chosen so that close conditions differ in result. G03 falls late on the
        // last day of March, G04 has a quote in its name, and the type codes of G02 and G05 extend
        // that of G01 while those of G03 and G04 do not.
        const char* goods[] = {
            "'G01','螺丝钉',5,'2024-02-28','11110001','S001','1'",
            "'G02','六角螺丝',12,'2024-03-01','111100010002','S002','2'",
            "'G03','螺母',30,'2024-03-31 17:30:00','11110002','S002','1'",
            "'G04','O''Brien垫片',12.5,'2024-04-01','11110002','S003','2'",
            "'G05','垫圈螺丝',8,'2024-03-15','111100010003','S001','1'",
        };
        for (const char* row : goods)
            account.exec(u("Insert Into FilterGoods Values(") + u(row) + u(")"));

        // The second column ties a field to the opener's form name, so the two sets never mix.
        // Only GoodsName of frmFilterDemand has DemandFlag 1. SupplierNo and InOutType share a
        // DataType and differ in TypeValue, yet one is entered through a picker and the other from
        // a list.
        const char* fields[] = {
            "'T1','frmFilterDemo','GoodsName','商品名称',1,1,0",
            "'T2','frmFilterDemo','Quantity','数量',2,1,0",
            "'T3','frmFilterDemo','BillDate','单据日期',3,2,0",
            "'T4','frmFilterDemo','TypeCode','商品类别',4,21,0",
            "'T5','frmFilterDemo','SupplierNo','供应商',5,12,0",
            "'T6','frmFilterDemo','InOutType','出入类型',5,35,0",
            "'T7','frmFilterDemo','GoodsNo','商品编号',1,1,0",
            "'T8','frmFilterDemand','GoodsName','商品名称',1,1,1",
            "'T9','frmFilterDemand','Quantity','数量',2,1,0",
        };
        for (const char* row : fields)
            account.exec(u("Insert Into XTFCondition(FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue,DemandFlag) "
                           "Values(") + u(row) + u(")"));

        // Answers at once with a key and a shown text, without opening a window.
        forms::FilterPickerRegistry::add(forms::FilterPickerRegistry::Supplier, [](QWidget*) {
            return std::optional<forms::PickedValue>({QStringLiteral("S002"), u("华东五金")});
        });
        forms::FilterPickerRegistry::add(forms::FilterPickerRegistry::GoodsType, [](QWidget*) {
            return std::optional<forms::PickedValue>({QStringLiteral("11110001"), u("标准件")});
        });
    }

    // The registry is static and outlives the fixture, so pickers left in it would reach later
    // tests. Some tests remove Supplier themselves; it is then removed a second time here.
    void TearDown() override
    {
        forms::FilterPickerRegistry::remove(forms::FilterPickerRegistry::Supplier);
        forms::FilterPickerRegistry::remove(forms::FilterPickerRegistry::GoodsType);
    }

    // Shows the frame, since a form inside a hidden window never counts as visible and one test
    // asks isVisible(). EXPECT is used because ASSERT works only in functions that return void.
    static TfrmFilterCondition* dialogForm(QDialog& frame)
    {
        frame.show();
        auto* form = frame.findChild<TfrmFilterCondition*>();
        EXPECT_NE(form, nullptr);
        return form;
    }

    // findText matches the whole text by default, so "大于" does not find "大于等于". A missing text
    // must stop here, as index -1 would silently clear the selection. The ASSERT leaves only this
    // helper; the caller goes on.
    static void choose(QComboBox* combo, const QString& shown)
    {
        const int i = combo->findText(shown);
        ASSERT_GE(i, 0) << shown.toStdString();
        combo->setCurrentIndex(i);
    }

    // The field must come first: choosing it refills the comparisons and decides how the value is
    // entered. The click on add comes last and takes over what the controls hold by then.
    static void enter(TfrmFilterCondition& form, const RowInput& row)
    {
        choose(form.cmbFieldName, u(row.field));
        choose(form.cmbOperator, u(row.op));
        const QString value = u(row.value);
        // The form is asked which entry it shows, so a row is typed the way an operator would have
        // to.
        switch (form.valueEntry()) {
        case Entry::Edit:
            form.edtValue->setText(value);
            break;
        case Entry::PickerEdit:
            // The picker runs inside click(), so key and text are in place before the row is
            // added.
            form.btnPick->click();
            break;
        case Entry::List:
            choose(form.cmbValue, value);
            break;
        case Entry::DatePanel:
            // "2024-03-01|2024-03-31" splits into the begin date and the end date.
            form.dtpBegin->setDate(QDate::fromString(value.section(QLatin1Char('|'), 0, 0), Qt::ISODate));
            form.dtpEnd->setDate(QDate::fromString(value.section(QLatin1Char('|'), 1, 1), Qt::ISODate));
            break;
        }
        choose(form.cmbAndOr, u(row.andOr));
        form.suitbAdd->click();
    }

    // The goods the condition selects, run through the translator.
    QStringList goodsWhere(const QString& where)
    {
        // The condition is put in exactly as the dialog built it, which also proves its syntax. It
        // must not be empty, or nothing would follow Where. The fixed order lets results be
        // compared as lists.
        return account.column(u("Select GoodsNo From FilterGoods Where ") + where + u(" Order By GoodsNo"));
    }

    // Built anew for each test before SetUp and destroyed after TearDown.
    testing_support::AccountFixture account;
};

struct FilterCase {
    const char* name;
    std::vector<RowInput> rows;
    // Compared to the letter, so leading, doubled and trailing spaces count, here and in explain.
    const char* where;
    const char* explain;
    // In ascending GoodsNo order, as goodsWhere() returns them.
    QStringList goods;
};

TEST_F(FilterDialog, RowsEnteredGiveConditionAndExplanationThatRun)
{
    // 左包含 puts the wildcard on the left and so finds names that end with the text; 右包含 finds those
    // that begin with it. DateDiff counts day boundaries, so G03 at 17:30 on 2024-03-31 is 0 days
    // from the end date and stays in, where a plain <= '2024-03-31' would drop it. A leading "Or"
    // is cut off because there is no row before it to join. The category matches by prefix:
    // 11110001 also takes 111100010002 and 111100010003.
    const FilterCase cases[] = {
        {"text and number",
         {{"商品名称", "包含", "螺丝"}, {"数量", "大于", "10"}},
         " GoodsName like '%螺丝%' and Quantity>10",
         "【商品名称 包含 螺丝】 并且【数量 大于 10】 ",
         {"G02"}},
        {"ends with", {{"商品名称", "左包含", "螺丝"}}, " GoodsName  like '%螺丝'", "【商品名称 左包含 螺丝】 ", {"G02", "G05"}},
        {"begins with", {{"商品名称", "右包含", "螺丝"}}, " GoodsName  like '螺丝%'", "【商品名称 右包含 螺丝】 ", {"G01"}},
        {"does not contain", {{"商品名称", "不包含", "螺"}}, " GoodsName Not like '%螺%'", "【商品名称 不包含 螺】 ", {"G04"}},
        {"date range, times inside the last day count",
         {{"单据日期", "属于", "2024-03-01|2024-03-31"}},
         " DateDiff(day,BillDate,'2024-03-01')<=0 and DateDiff(day,BillDate,'2024-03-31')>=0 ",
         "【时间段：2024-03-01至2024-03-31】 ",
         {"G02", "G03", "G05"}},
        {"or between rows",
         {{"商品编号", "等于", "G01"}, {"商品编号", "等于", "G03", "或者"}},
         " GoodsNo='G01' Or GoodsNo='G03'",
         "【商品编号 等于 G01】 或者【商品编号 等于 G03】 ",
         {"G01", "G03"}},
        {"leading or is stripped", {{"数量", "等于", "12.5", "或者"}}, "Quantity=12.5", "【数量 等于 12.5】 ", {"G04"}},
        {"list stores its value, shows its text",
         {{"出入类型", "等于", "销售退回"}},
         " InOutType='2'",
         "【出入类型：销售退回】 ",
         {"G02", "G04"}},
        {"picked key, shown name", {{"供应商", "等于", ""}}, " SupplierNo='S002'", "【供应商：华东五金】 ", {"G02", "G03"}},
        {"category prefix",
         {{"商品类别", "等于", ""}},
         " TypeCode like '11110001%'",
         "【商品类别 属于 标准件】 ",
         {"G01", "G02", "G05"}},
        {"quote in a typed value", {{"商品名称", "等于", "O'Brien垫片"}}, " GoodsName='O''Brien垫片'",
         "【商品名称 等于 O'Brien垫片】 ", {"G04"}},
    };

    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new opener for each case, because the entered rows stay with the opener and would
        // otherwise add to the next condition.
        forms::TfrmRoot opener(QStringLiteral("frmFilterDemo"));
        testing_support::ScriptedDialogs script;
        script.modal([&](QDialog& frame) {
            TfrmFilterCondition* form = dialogForm(frame);
            for (const RowInput& row : c.rows)
                enter(*form, row);
            // A refused row would show here as a count too small, before the condition is even
            // built.
            EXPECT_EQ(form->grdCondition->model()->rowCount(), int(c.rows.size()));
            form->suitbSave->click();
            // Passes on the result that the save button gave the dialog.
            return frame.result();
        });
        const std::optional<common::FilterWhere> filter = forms::AskFilterCondition(opener);
        // Any message box during entry means that a row or the save was refused.
        EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(u" / ").toStdString();
        ASSERT_TRUE(filter.has_value());
        EXPECT_EQ(filter->where, u(c.where));
        EXPECT_EQ(filter->explain, u(c.explain));
        EXPECT_EQ(goodsWhere(filter->where), c.goods);
    }
}

TEST_F(FilterDialog, RefusesIncompleteRowsWithItsMessages)
{
    forms::FilterPickerRegistry::remove(forms::FilterPickerRegistry::Supplier);
    testing_support::ScriptedDialogs script;
    struct Refusal {
        const char* name;
        std::function<void(TfrmFilterCondition&)> setUp;
        const char* message;
    };
    // The cases run in turn on one open form, so each sets the field it needs and does not rely on
    // the one before. Two blanks count as no value, and "12a" is refused as a whole, not read as
    // 12.
    const Refusal refusals[] = {
        {"no field", [](TfrmFilterCondition& f) { f.cmbFieldName->setCurrentIndex(-1); }, "请选择条件项目！ "},
        {"no value",
         [](TfrmFilterCondition& f) {
             choose(f.cmbFieldName, u("商品名称"));
             f.edtValue->setText(QStringLiteral("  "));
         },
         "请输入条件值！ "},
        {"number field, 12a",
         [](TfrmFilterCondition& f) {
             choose(f.cmbFieldName, u("数量"));
             f.edtValue->setText(QStringLiteral("12a"));
         },
         "你输入的不是数字类型,请输入数字！ "},
        {"list without a choice", [](TfrmFilterCondition& f) { choose(f.cmbFieldName, u("出入类型")); }, "请输入条件值！ "},
        {"date cleared",
         [](TfrmFilterCondition& f) {
             choose(f.cmbFieldName, u("单据日期"));
             f.dtpEnd->clear();
         },
         "请输入起止日期！ "},
        {"picker left without a choice",
         [&script](TfrmFilterCondition& f) {
             choose(f.cmbFieldName, u("供应商"));
             // Queued while the outer dialog's handler is still running, and before the click that
             // opens the inner dialog.
             script.modal([](QDialog& picker) {
                 EXPECT_EQ(picker.objectName(), QStringLiteral("frmFilterPickerStub"));
                 return int(QDialog::Rejected);
             });
             f.btnPick->click();
             EXPECT_TRUE(f.edtValue->text().isEmpty());
             // The edit stays read-only, so a key cannot be typed past the picker.
             EXPECT_TRUE(f.edtValue->isReadOnly());
         },
         "请输入条件值！ "},
    };

    forms::TfrmRoot opener(QStringLiteral("frmFilterDemo"));
    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.name);
            r.setUp(*form);
            // The message box opens inside click(), so its answer must be waiting beforehand.
            script.answer(ui::Answer::Ok, u(r.message));
            form->suitbAdd->click();
            // Fails if the expected message never came up.
            EXPECT_TRUE(script.allUsed());
            // The dialog keeps its rows in the opener's dtsQuery; a refusal must leave no
            // half-made row there.
            EXPECT_EQ(opener.dtsQuery->recordCount(), 0);
        }
        // The number field takes 12.5.
        enter(*form, {"数量", "大于等于", "12.5"});
        EXPECT_EQ(opener.dtsQuery->recordCount(), 1);
        form->suitbSave->click();
        return frame.result();
    });
    const auto filter = forms::AskFilterCondition(opener);
    ASSERT_TRUE(filter.has_value());
    // Only the accepted row is in the condition; the refused ones left no trace.
    EXPECT_EQ(filter->where, QStringLiteral(" Quantity>=12.5"));
}

TEST_F(FilterDialog, APickerNotBuiltYetAsksForTheKeyAndTheShownText)
{
    forms::FilterPickerRegistry::remove(forms::FilterPickerRegistry::Supplier);
    forms::TfrmRoot opener(QStringLiteral("frmFilterDemo"));
    testing_support::ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        // The inner handler must be in place before enter() clicks the picker button.
        script.modal([](QDialog& picker) {
            EXPECT_EQ(picker.windowTitle(), u("供应商"));
            picker.findChild<QLineEdit*>(QStringLiteral("edtKey"))->setText(QStringLiteral("S003"));
            picker.findChild<QLineEdit*>(QStringLiteral("edtShown"))->setText(u("西南五金"));
            return int(QDialog::Accepted);
        });
        enter(*form, {"供应商", "等于", ""});
        form->suitbSave->click();
        return frame.result();
    });
    const auto filter = forms::AskFilterCondition(opener);
    ASSERT_TRUE(filter.has_value());
    // The key goes into the condition, the shown text only into the explanation below.
    EXPECT_EQ(filter->where, u(" SupplierNo='S003'"));
    EXPECT_EQ(filter->explain, u("【供应商：西南五金】 "));
    // S003 supplies G04 alone.
    EXPECT_EQ(goodsWhere(filter->where), QStringList({"G04"}));
}

TEST_F(FilterDialog, MandatoryFieldBlocksConfirmUntilAdded)
{
    forms::TfrmRoot opener(QStringLiteral("frmFilterDemand"));
    testing_support::ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        enter(*form, {"数量", "小于", "10"});
        // The message names the column, GoodsName, and not its caption 商品名称.
        script.answer(ui::Answer::Ok, u("查询条件 [GoodsName] 为必须添加的条件！\r请将它添加到查询条件中。"));
        form->suitbSave->click();
        EXPECT_TRUE(script.allUsed());
        // The refused save must leave both the flag and the window as they were, so that the
        // missing row can still be added.
        EXPECT_FALSE(form->Confirmed);
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open";

        enter(*form, {"商品名称", "包含", "螺丝"});
        form->suitbSave->click();
        EXPECT_TRUE(form->Confirmed);
        return frame.result();
    });
    const auto filter = forms::AskFilterCondition(opener);
    ASSERT_TRUE(filter.has_value());
    // The rows keep the order of entry, the mandatory one second. Quantity<10 leaves G01 (5) and
    // G05 (8), and both names contain 螺丝.
    EXPECT_EQ(filter->where, u(" Quantity<10 and GoodsName like '%螺丝%'"));
    EXPECT_EQ(goodsWhere(filter->where), QStringList({"G01", "G05"}));
}

TEST_F(FilterDialog, RowsStayForTheNextCallAndCancelIsNotAnEmptyFilter)
{
    // One opener serves all the calls of this test, since the rows are kept in its dtsQuery.
    forms::TfrmRoot opener(QStringLiteral("frmFilterDemo"));
    testing_support::ScriptedDialogs script;

    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        enter(*form, {"商品名称", "包含", "螺丝"});
        enter(*form, {"数量", "大于", "10"});
        enter(*form, {"商品编号", "等于", "G05", "或者"});
        form->suitbSave->click();
        return frame.result();
    });
    ASSERT_TRUE(forms::AskFilterCondition(opener).has_value());

    // Reopened: the rows are shown again; deleting the current one and
    // cancelling keeps what is left for the next time, and reports no filter.
    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        EXPECT_EQ(form->grdCondition->model()->rowCount(), 3);
        EXPECT_EQ(form->grdCondition->model()->index(0, 0).data().toString(), u("商品名称"));
        // Delete acts on the current record, so moving to the last one removes the "Or G05" row
        // and leaves the two joined by "and".
        opener.dtsQuery->last();
        form->suitbDeleteClick();
        EXPECT_EQ(form->grdCondition->model()->rowCount(), 2);
        form->suitbCancel->click();
        return frame.result();
    });
    EXPECT_FALSE(forms::AskFilterCondition(opener).has_value()) << "cancel is not a filter";
    // Cancel gives up the filter but does not bring the deleted row back.
    EXPECT_EQ(opener.dtsQuery->recordCount(), 2);

    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        form->suitbSave->click();
        return frame.result();
    });
    const auto kept = forms::AskFilterCondition(opener);
    ASSERT_TRUE(kept.has_value());
    // No row was entered this time; the condition comes wholly from the two kept rows.
    EXPECT_EQ(kept->where, u(" GoodsName like '%螺丝%' and Quantity>10"));

    // Cleared and confirmed: an empty filter, which is a filter.
    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        form->suitbClear->click();
        EXPECT_EQ(form->grdCondition->model()->rowCount(), 0);
        form->suitbSave->click();
        return frame.result();
    });
    const auto empty = forms::AskFilterCondition(opener);
    // An optional holding an empty condition means no restriction, while an empty optional means
    // the user backed out. Callers must test has_value() and not the text.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->where.isEmpty());
    EXPECT_TRUE(empty->explain.isEmpty());

    // Closing the dialog any other way is a cancel as well.
    script.modal([&](QDialog&) { return 0; });
    EXPECT_FALSE(forms::AskFilterCondition(opener).has_value());
}

TEST_F(FilterDialog, ValueEntryFollowsTheField)
{
    forms::TfrmRoot opener(QStringLiteral("frmFilterDemo"));
    testing_support::ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        TfrmFilterCondition* form = dialogForm(frame);
        EXPECT_EQ(frame.windowTitle(), u("查找条件设置"));
        struct Expect {
            const char* field;
            Entry entry;
            // In the order the list shows them.
            QStringList comparisons;
            // The comparison preselected on choosing the field: "包含" for the text field, "等于" for
            // the number.
            const char* chosen;
        };
        const Expect expected[] = {
            {"商品名称", Entry::Edit, {u("等于"), u("包含"), u("不等于"), u("不包含"), u("左包含"), u("右包含")}, "包含"},
            {"数量", Entry::Edit, {u("等于"), u("大于"), u("大于等于"), u("小于"), u("小于等于"), u("不等于")}, "等于"},
            {"单据日期", Entry::DatePanel, {u("属于")}, "属于"},
            {"商品类别", Entry::PickerEdit, {u("等于")}, "等于"},
            {"出入类型", Entry::List, {u("等于")}, "等于"},
        };
        // One form goes through the fields in turn, so comparisons left over from the previous
        // field would make the lists differ.
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.field);
            choose(form->cmbFieldName, u(e.field));
            EXPECT_EQ(form->valueEntry(), e.entry);
            QStringList shown;
            for (int i = 0; i < form->cmbOperator->count(); ++i)
                shown << form->cmbOperator->itemText(i);
            EXPECT_EQ(shown, e.comparisons);
            EXPECT_EQ(form->cmbOperator->currentText(), u(e.chosen));
        }
        // A key picked for one field is not carried to another picker field.
        choose(form->cmbFieldName, u("供应商"));
        // The stub registered in SetUp supplies S002. Without the reset checked below, a supplier
        // key would end up in a condition on TypeCode.
        form->btnPick->click();
        EXPECT_EQ(form->SelectedKey, QStringLiteral("S002"));
        choose(form->cmbFieldName, u("商品类别"));
        EXPECT_TRUE(form->SelectedKey.isEmpty());
        EXPECT_TRUE(form->edtValue->text().isEmpty());
        // The default period ends today and begins 15 days earlier.
        EXPECT_EQ(form->dtpEnd->date(), QDate::currentDate());
        EXPECT_EQ(form->dtpBegin->date(), QDate::currentDate().addDays(-15));
        return 0;
    });
    // Emptied after the opener is built and just before the call, so the log then holds only what
    // this one dialog writes.
    account.exec(QStringLiteral("Delete From XTUserLog"));
    EXPECT_FALSE(forms::AskFilterCondition(opener).has_value());

    // The dialog's entry and leave lines name it by its caption.
    EXPECT_EQ(account.column(QStringLiteral("Select ActionContent From XTUserLog Order By LogID")),
              QStringList({u(" 进入查找条件设置 模块"), u(" 退出查找条件设置 模块")}));
}

} // namespace
