// The goods editor on a real account: numbering, the input rules in their
// order, components saved with the goods in one transaction, the picture,
// the catalogue, inspection rates, cost masking and the save's failures.

#include "GoodsTestFixture.h"

#include "masterdata/goods/GoodsCatalogue.h"
#include "masterdata/goods/GoodsType.h"
#include "masterdata/lookups/SelectGoods.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>

using goods::TfrmGoodsEdit;
using goods_test::GoodsFixture;
using goods_test::typeInto;

namespace {

// Sends the press straight to the widget, whether it has the focus or not, and returns after it
// was handled. No release follows.
void pressKey(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

void pressEnter(QWidget* widget)
{
    // The focus comes first, as it would for a user, so that code reacting to the focused box sees
    // the right one.
    widget->setFocus();
    pressKey(widget, Qt::Key_Return);
}

void typeKeys(QWidget* widget, const QString& text)
{
    // Qt's key codes for Latin letters and digits equal their upper-case characters, so b is sent
    // as Key_B with the text b. Other characters may have no such match.
    for (const QChar c : text)
        pressKey(widget, c.toUpper().unicode(), QString(c));
}

// The point is in the widget's own coordinates. For a grid, pass its viewport, since that is where
// an item view receives its mouse events.
void doubleClick(QWidget* widget, QPoint at)
{
    QMouseEvent click(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &click);
}

} // namespace

// Follows the numbering over three goods: 00001 although a six-digit code exists, 00002 in
// continued entry, and 00010 once the highest five-digit code is 00009.
TEST_F(GoodsFixture, NewGoodsAreNumberedWithFiveDigitCodes)
{
    account.exec(QStringLiteral("Update JBGoods Set GoodsCode='123456' Where GoodsNo='1111000002'"));   // six digits: ignored
    auto* list = openList();
    addWith(list, [&](TfrmGoodsEdit& e) {
        EXPECT_TRUE(e.chkCombine->isChecked()) << "a new goods starts as one that may be assembled";
        EXPECT_TRUE(e.pgcGoods->isTabVisible(e.pgcGoods->indexOf(e.tsCombine)));
        for (const auto& area : e.inspection)
            EXPECT_EQ(area.mode->itemIndex(), 0) << "免检, as a new goods is stored: " << area.prefix.toStdString();
        typeInto(e.edtGoodsName, QStringLiteral("新商品甲"));
        typeInto(e.edtBarCode, QStringLiteral("6900000000509"));
        typeInto(box(e, "edtModel"), QStringLiteral("Φ20"));
        e.suichkContinue->setChecked(true);
        // The answer has to be queued before the click, because the message appears while click()
        // is still running.
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
        // Continued entry: a copy of the goods without its code and barcode.
        EXPECT_TRUE(e.edtGoodsCode->text().isEmpty());
        EXPECT_TRUE(e.edtBarCode->text().isEmpty());
        EXPECT_EQ(box(e, "edtModel")->text(), QStringLiteral("Φ20"));
        EXPECT_EQ(QApplication::focusWidget(), e.edtGoodsCode);
        typeInto(e.edtGoodsName, QStringLiteral("新商品乙"));
        // With continued entry off again, this save is the last one of the editor.
        e.suichkContinue->setChecked(false);
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    EXPECT_EQ(rows(QStringLiteral("Select GoodsCode+'|'+GoodsName From JBGoods Where GoodsName Like '新商品%' Order By GoodsCode")),
              (QStringList{"00001|新商品甲", "00002|新商品乙"}));
    // Leaves a gap from 00002 to 00008. The next goods gets 00010, so numbering goes on from the
    // highest code and does not fill gaps.
    account.exec(QStringLiteral("Update JBGoods Set GoodsCode='00009' Where GoodsCode='00002'"));
    addWith(list, [&](TfrmGoodsEdit& e) {
        typeInto(e.edtGoodsName, QStringLiteral("新商品丙"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    EXPECT_EQ(account.scalar(QStringLiteral("Select GoodsCode From JBGoods Where GoodsName='新商品丙'")).toString(),
              QStringLiteral("00010"));
}

// The rules of a save, in the order they are checked: each row sets up a goods
// and expects the first refusal (or the save).
TEST_F(GoodsFixture, UnitAndBarcodeRulesRefuseInOrder)
{
    // Barcode ...028 becomes an extra one of B002 and ...035 an extra one of B001 itself. B002
    // loses its main barcode, so the table holds an empty one when the rule for empty barcodes is
    // tried.
    account.exec(QStringLiteral("Insert Into JBGoodsBarCode(GoodsNo,BarCode,UnitType) Values('1111000002','6900000000028',1)"));
    account.exec(QStringLiteral("Insert Into JBGoodsBarCode(GoodsNo,BarCode,UnitType) Values('1111000001','6900000000035',2)"));
    account.exec(QStringLiteral("Update JBGoods Set BarCode='' Where GoodsNo='1111000002'"));
    // The texts are typed in the order given, and a box may occur twice: x and then an empty text
    // leaves a barcode that was typed and removed again.
    struct Case {
        const char* what;
        const char* editCode;   // edit this goods; null: a new goods
        std::vector<std::pair<const char*, const char*>> typed;
        const char* expected;   // the message; "保存成功" when saved
    };
    // The rows run one after another on the same data, so goods saved by one are there for the
    // next. Rows that break two rules show the order: a big unit alone lacks both base unit and
    // count, and the base unit is what gets reported.
    const std::vector<Case> cases = {
        {"no name", nullptr, {{"edtGoodsCode", "X1"}}, "商品名称不能为空"},
        {"small unit without base unit", nullptr,
         {{"edtGoodsName", "甲"}, {"edtSmallUnit", "包"}, {"edtSmallUnitQty", "10"}}, "大件或小件单位不为空时，请输入基本单位！"},
        {"big unit without base unit, before its missing count", nullptr,
         {{"edtGoodsName", "甲"}, {"edtBigUnit", "箱"}}, "大件或小件单位不为空时，请输入基本单位！"},
        {"small unit without its count", nullptr,
         {{"edtGoodsName", "甲"}, {"edtBaseUnit", "个"}, {"edtSmallUnit", "包"}}, "大件或小件单位应与内装数结合使用，请检查是否有空！"},
        {"big count without its unit", nullptr,
         {{"edtGoodsName", "甲"}, {"edtBaseUnit", "个"}, {"edtBigUnitQty", "12"}}, "大件或小件单位应与内装数结合使用，请检查是否有空！"},
        {"a zero count is no count", nullptr,
         {{"edtGoodsName", "甲"}, {"edtBaseUnit", "个"}, {"edtBigUnit", "箱"}, {"edtBigUnitQty", "0"}},
         "大件或小件单位应与内装数结合使用，请检查是否有空！"},
        {"another goods' barcode", nullptr, {{"edtGoodsName", "甲"}, {"edtBarCode", "6900000000011"}}, "输入的条码已存在！"},
        {"another goods' extra barcode", nullptr, {{"edtGoodsName", "甲"}, {"edtBarCode", "6900000000028"}}, "输入的条码已存在！"},
        {"the unit rules come before the barcode", nullptr,
         {{"edtGoodsName", "甲"}, {"edtSmallUnit", "包"}, {"edtBarCode", "6900000000011"}}, "大件或小件单位不为空时，请输入基本单位！"},
        {"editing keeps its own barcode", "B001", {{"edtModel", "M8"}}, "保存成功"},
        {"but not one of its own extra barcodes", "B001", {{"edtBarCode", "6900000000035"}}, "输入的条码已存在！"},
        {"an empty barcode never clashes", nullptr, {{"edtGoodsName", "丙"}, {"edtBarCode", "x"}, {"edtBarCode", ""}}, "保存成功"},
        {"units with their counts", nullptr,
         {{"edtGoodsName", "乙"}, {"edtBaseUnit", "个"}, {"edtSmallUnit", "包"}, {"edtSmallUnitQty", "10"},
          {"edtBigUnit", "箱"}, {"edtBigUnitQty", "20"}, {"edtBarCode", "6900000000042"}},
         "保存成功"},
    };
    auto* list = openList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each row, since the rows that save add goods.
        const int goodsBefore = account.scalar(QStringLiteral("Select Count(*) From JBGoods")).toInt();
        const bool adding = c.editCode == nullptr;
        if (!adding)
            ASSERT_TRUE(toRow(list, QString::fromLatin1(c.editCode)));
        runEditor(
            list,
            [&](TfrmGoodsEdit& e) {
                for (const auto& [name, text] : c.typed)
                    typeInto(box(e, name), QString::fromUtf8(text));
                // Refusals and the success message are both closed with OK, so one scripted answer
                // serves every row.
                script.answer(ui::Answer::Ok, QString::fromUtf8(c.expected));
                e.suibtSave->click();
                // A refused save leaves the editor open with a pending record; it is cancelled and
                // closed here so that the next row can start.
                if (QString::fromUtf8(c.expected) != QStringLiteral("保存成功")) {
                    e.dtsBaseInfo->cancel();
                    e.Close();
                }
            },
            [&] { adding ? list->bAddClick() : list->bEditClick(); });
        // The count grows by one only for a new goods that was saved; a saved change and every
        // refusal leave it as it was.
        const bool saved = QString::fromUtf8(c.expected) == QStringLiteral("保存成功");
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBGoods")).toInt(), goodsBefore + (saved && adding ? 1 : 0));
    }
    // B001 has the model M8 from the saved change but not the barcode ...035 that was refused, and
    // B002 is untouched.
    EXPECT_EQ(rows(QStringLiteral("Select GoodsCode+'|'+IsNull(Model,'')+'|'+IsNull(BarCode,'<null>') From JBGoods "
                                  "Where GoodsNo In ('1111000001','1111000002') Order By GoodsNo")),
              (QStringList{"B001|M8|6900000000011", "B002||"}));
    EXPECT_EQ(rows(QStringLiteral("Select BaseUnit+'|'+SmallUnit+'|'+Cast(SmallUnitQty As varchar)+'|'+BigUnit From JBGoods "
                                  "Where GoodsName='乙'")).size(),
              1);
}

// Fills the lines in three ways, by the picker, by the picker's message and by a typed code, then
// saves, opens the goods again and saves it without its components.
TEST_F(GoodsFixture, ComponentsAreSavedWithTheGoodsAndGoWhenItIsNoLongerAssembled)
{
    auto* list = openList();
    addWith(list, [&](TfrmGoodsEdit& e) {
        typeInto(e.edtGoodsName, QStringLiteral("螺栓组件"));
        // Part of a name is no goods: the goods picker opens with it and
        // sends one message per goods chosen.
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<masterdata::TfrmSelectGoods*>();
            // EXPECT with an if instead of ASSERT: a gtest ASSERT returns without a value, which a
            // callback that has to return the dialog's result cannot do.
            EXPECT_NE(picker, nullptr);
            if (picker) {
                EXPECT_EQ(picker->dtsSelect->recordCount(), 2) << "the bolt and the nut";
                // The Select flag adds to the selection, so both rows are chosen when the button
                // is clicked.
                for (int row = 0; row < picker->dtsSelect->recordCount(); ++row)
                    picker->dbgSelect->selectionModel()->select(picker->dbgSelect->model()->index(row, 0),
                                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
                picker->btnSelect->click();
            }
            return frame.result();
        });
        e.ResolveCombineGoods(QStringLiteral("六角"));
        EXPECT_EQ(e.dtsCombine->recordCount(), 3) << "an empty line waits after the last";
        script.answer(ui::Answer::Ok, QStringLiteral("商品六角螺栓 已存在！"));
        // Sends what the picker would send for the bolt, which is already on a line; the editor
        // must refuse it by name.
        ui::sendFormMessage(&e, ui::GoodsPicked, 1111000001, 1);
        int filled = 0;
        // Counts the lines that have a component, so blank lines left in the grid do not matter.
        for (int row = 0; row < e.dtsCombine->rowCount(); ++row)
            filled += e.dtsCombine->isNull(row, e.dtsCombine->fieldIndex(QStringLiteral("CGoodsNo"))) ? 0 : 1;
        EXPECT_EQ(filled, 2) << "the duplicate line is gone";
        // The first line is the bolt. It gets a quantity of 4 and a loss rate of 2.5, while the
        // other lines keep what they were filled with.
        e.dtsCombine->first();
        e.dtsCombine->fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("4"));
        e.dtsCombine->fieldByName(QStringLiteral("LoseRate")).setAsString(QStringLiteral("2.5"));
        EXPECT_EQ(e.dtsCombine->fieldByName(QStringLiteral("GoodsName")).asString(), QStringLiteral("六角螺栓"));
        // A name typed into the goods cell is looked up by name, then by code.
        e.dtsCombine->append();
        e.ResolveCombineGoods(QStringLiteral("P001"));
        EXPECT_EQ(e.dtsCombine->fieldByName(QStringLiteral("GoodsName")).asString(), QStringLiteral("支架总成"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    // The test never sees the goods number in the editor, so it is read back by the name.
    const QString key = account.scalar(QStringLiteral("Select GoodsNo From JBGoods Where GoodsName='螺栓组件'")).toString();
    ASSERT_FALSE(key.isEmpty());
    // The loss rate is multiplied by 10 to compare it as a whole number: 2.5 reads 25. The lines
    // nobody edited were saved with quantity 1 and rate 0.
    EXPECT_EQ(rows(QStringLiteral("Select CGoodsNo+'|'+Cast(Cast(Quantity As int) As varchar)+'|'+"
                                  "Cast(Cast(LoseRate*10 As int) As varchar) From JBGoodsCombine "
                                  "Where GoodsNo='%1' Order By CGoodsNo").arg(key)),
              (QStringList{"1111000001|4|25", "1111000002|1|0", "1111000003|1|0"}));

    // Editing shows the lines; unticking 可拆分/组装 and saving drops them all.
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("GoodsNo"), db::Value(key)));
    runEditor(
        list,
        [&](TfrmGoodsEdit& e) {
            // Three again: the lines with a component came back and no blank one was stored.
            EXPECT_EQ(e.dtsCombine->recordCount(), 3);
            // Hiding the page does not touch the database; the stored lines go when the goods is
            // saved.
            e.chkCombine->click();
            EXPECT_FALSE(e.pgcGoods->isTabVisible(e.pgcGoods->indexOf(e.tsCombine)));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
        },
        [&] { list->bEditClick(); });
    EXPECT_TRUE(rows(QStringLiteral("Select CGoodsNo From JBGoodsCombine Where GoodsNo='%1'").arg(key)).isEmpty());
}

// The component grid of a new goods starts empty: a double click on it takes
// the first line from the goods picker, a code typed into the blank line
// after it the second; ↓ on the last line appends one as in every line grid,
// but never a second blank one.
TEST_F(GoodsFixture, AnEmptyComponentGridTakesLinesFromTheUser)
{
    auto* list = openList();
    addWith(list, [&](TfrmGoodsEdit& e) {
        typeInto(e.edtGoodsName, QStringLiteral("螺母组件"));
        // The page has to be the current one, with its events handled, before the grid's columns
        // can be measured and clicked.
        e.pgcGoods->setCurrentWidget(e.tsCombine);
        goods_test::settle();
        ui::DataGrid* grid = e.dbgCombine;
        // Without rows the double click below meets no cell, which is the case to be tested.
        ASSERT_EQ(grid->model()->rowCount(), 0);

        script.modal([&](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<masterdata::TfrmSelectGoods*>();
            EXPECT_NE(picker, nullptr) << "a double click on the empty grid opens the goods picker";
            if (picker && picker->dtsSelect->locate(QStringLiteral("GoodsCode"), db::Value(QStringLiteral("B002")))) {
                // recNo counts from 1 and the grid's rows from 0, hence the minus 1.
                picker->dbgSelect->selectRow(picker->dtsSelect->recNo() - 1);
                picker->btnSelect->click();
            }
            return frame.result();
        });
        const int codeColumn = grid->columnOfField(QStringLiteral("GoodsCode"));
        // Ten pixels in from the left edge of the code column and ten down, in viewport
        // coordinates.
        doubleClick(grid->viewport(), QPoint(grid->columnViewportPosition(codeColumn) + 10, 10));
        goods_test::settle();
        ASSERT_EQ(e.dtsCombine->recordCount(), 2) << "the picked line and a blank one after it";
        EXPECT_EQ(e.dtsCombine->value(0, e.dtsCombine->fieldIndex(QStringLiteral("GoodsName"))).toString(),
                  QStringLiteral("六角螺母"));

        // ↓ on the blank last line adds no second blank one.
        grid->setFocus();
        // Row 1 is the blank line that followed the picked one.
        grid->setCurrentIndex(grid->model()->index(1, codeColumn));
        pressKey(grid, Qt::Key_Down);
        EXPECT_EQ(e.dtsCombine->recordCount(), 2);

        // A code typed into its goods cell fills it.
        typeKeys(grid, QStringLiteral("B"));
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "typing opens the cell editor";
        typeKeys(editor, QStringLiteral("001"));
        pressKey(editor, Qt::Key_Return);
        goods_test::settle();   // the cell is written, then the goods looked up
        goods_test::settle();
        EXPECT_EQ(e.dtsCombine->fieldByName(QStringLiteral("GoodsName")).asString(), QStringLiteral("六角螺栓"));
        // Goes back to the goods cell of the filled line, wherever Enter left the current cell;
        // the next ↓ has to start from the last line.
        grid->setCurrentIndex(grid->model()->index(1, codeColumn));
        testing_support::saveScreenshot(&e, QStringLiteral("frmGoodsEdit_商品组成_两行"));

        // ↓ on the filled last line appends one.
        pressKey(grid, Qt::Key_Down);
        EXPECT_EQ(e.dtsCombine->recordCount(), 3);
        // The current cell moves to the new line and stays in the goods column, ready for the next
        // code.
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(2, codeColumn));

        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    const QString key = account.scalar(QStringLiteral("Select GoodsNo From JBGoods Where GoodsName='螺母组件'")).toString();
    ASSERT_FALSE(key.isEmpty());
    // The third line was still blank at the save and is not among the stored ones. Both components
    // have quantity 1 though none was typed.
    EXPECT_EQ(rows(QStringLiteral("Select CGoodsNo+'|'+Cast(Cast(Quantity As int) As varchar) From JBGoodsCombine "
                                  "Where GoodsNo='%1' Order By CGoodsNo").arg(key)),
              (QStringList{"1111000001|1", "1111000002|1"}));
}

// A failure after the goods row was written rolls the whole save back and
// tells its own cause; the goods can be saved once the cause is gone.
TEST_F(GoodsFixture, AFailedSaveWritesNothingAndSaysWhy)
{
    auto* list = openList();
    addWith(list, [&](TfrmGoodsEdit& e) {
        // B001 is the bolt's code, so the first save fails on the duplicate code, and the focus
        // returns to the code box.
        typeInto(e.edtGoodsCode, QStringLiteral("B001"));
        typeInto(e.edtGoodsName, QStringLiteral("重复编号"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存失败，已存在相同编号"));
        e.suibtSave->click();
        EXPECT_EQ(script.shown().back().caption, QStringLiteral("错误！"));
        EXPECT_EQ(QApplication::focusWidget(), e.edtGoodsCode);

        typeInto(e.edtGoodsCode, QStringLiteral("C001"));
        // The nut is put on a line while it still exists; deleting it afterwards makes the save
        // fail at the lines, when the goods row has already been written.
        ui::sendFormMessage(&e, ui::GoodsPicked, 1111000002, 1);
        // The component goes before the save reaches its lines.
        account.exec(QStringLiteral("Delete From JBGoods Where GoodsNo='1111000002'"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存失败："));
        e.suibtSave->click();
        // The cause follows the colon in the message. This makes sure that the second failure is
        // not reported as another duplicate code.
        EXPECT_NE(script.shown().back().text, QStringLiteral("保存失败，已存在相同编号"));
        EXPECT_TRUE(rows(QStringLiteral("Select GoodsNo From JBGoods Where GoodsCode='C001'")).isEmpty())
            << "the goods row went back with its lines";
        // The log entry for a finished addition must not outlive the rollback either.
        EXPECT_TRUE(rows(QStringLiteral("Select ActionContent From XTUserLog Where ActionContent Like '新增完毕%'")).isEmpty());

        // Removing the line with the missing goods removes the cause. The same editor then saves
        // again without retyping, which works only if the new record became pending again.
        e.dtsCombine->first();
        e.dtsCombine->deleteRecord();
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    EXPECT_EQ(rows(QStringLiteral("Select GoodsName From JBGoods Where GoodsCode='C001'")), QStringList{"重复编号"});

    // The same for a change: what was typed is still to be saved after the rollback.
    ASSERT_TRUE(toRow(list, QStringLiteral("P001")));
    runEditor(
        list,
        [&](TfrmGoodsEdit& e) {
            // The model is changed before the failing save and not typed again afterwards, so the
            // last check shows whether the editor kept it.
            typeInto(box(e, "edtModel"), QStringLiteral("新型号"));
            ui::sendFormMessage(&e, ui::GoodsPicked, 1111000001, 1);
            account.exec(QStringLiteral("Delete From JBGoods Where GoodsNo='1111000001'"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存失败："));
            e.suibtSave->click();
            // P001 had no model before, so a null here means that the change was rolled back.
            EXPECT_TRUE(account.scalar(QStringLiteral("Select Model From JBGoods Where GoodsCode='P001'")).isNull());
            e.dtsCombine->first();
            e.dtsCombine->deleteRecord();
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
        },
        [&] { list->bEditClick(); });
    EXPECT_EQ(rows(QStringLiteral("Select Model From JBGoods Where GoodsCode='P001'")), QStringList{"新型号"});
}

// Goes through the life of a picture in two editor runs: chosen, kept when a bad file follows,
// saved, read back, then deleted.
TEST_F(GoodsFixture, PictureIsStoredAsJpegAndAFileThatIsNoPictureIsRefused)
{
    QTemporaryDir dir;
    // A BMP on purpose: finding a JPEG in the database later proves that the picture was converted
    // and not copied.
    const QString picture = dir.filePath(QStringLiteral("bolt.bmp"));
    QImage image(320, 160, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    ASSERT_TRUE(image.save(picture, "BMP"));
    // The name ends in .jpg but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    const QString notPicture = dir.filePath(QStringLiteral("notes.jpg"));
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("这不是图片");
    }
    auto* list = openList();
    ASSERT_TRUE(toRow(list, QStringLiteral("B001")));
    runEditor(
        list,
        [&](TfrmGoodsEdit& e) {
            e.pgcGoods->setCurrentWidget(e.tsOther);
            // The file is queued before the click, which asks for it at once.
            script.file(picture);
            e.btnAddPicture->click();
            ASSERT_FALSE(e.picture().isNull());
            // Only the displayed pixmap is scaled, from 320 to 200 wide; picture() keeps the full
            // 320 by 160, as the check after the bad file shows.
            EXPECT_EQ(e.imgPicture->pixmap().width(), 200) << "shown scaled into the box";
            script.file(notPicture).answer(ui::Answer::Ok, QStringLiteral("不是有效的图片"));
            e.btnAddPicture->click();
            EXPECT_EQ(e.picture().size(), QSize(320, 160)) << "the picture shown stays";
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
        },
        [&] { list->bEditClick(); });
    const QByteArray stored = account.scalar(QStringLiteral("Select Picture From JBGoods Where GoodsCode='B001'")).toBlob();
    // At least three bytes are needed for the comparison with the bytes FF D8 FF that open a JPEG.
    ASSERT_GE(stored.size(), 3);
    EXPECT_EQ(stored.left(3), QByteArray("\xFF\xD8\xFF")) << "stored as JPEG";

    ASSERT_TRUE(toRow(list, QStringLiteral("B001")));
    runEditor(
        list,
        [&](TfrmGoodsEdit& e) {
            EXPECT_EQ(e.picture().size(), QSize(320, 160)) << "read back when the editor opens";
            const QColor pixel = e.picture().pixelColor(100, 80);
            // JPEG does not keep colours exactly, so the blue of 200 may be off by up to 8.
            EXPECT_NEAR(pixel.blue(), 200, 8);
            e.btnDeletePicture->click();
            EXPECT_TRUE(e.picture().isNull());
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
        },
        [&] { list->bEditClick(); });
    // A deleted picture is stored as null, not as empty data.
    EXPECT_TRUE(account.scalar(QStringLiteral("Select Picture From JBGoods Where GoodsCode='B001'")).isNull());
}

// Looks up from the code box first, then from the barcode box, and ends with a barcode the
// catalogue does not know.
TEST_F(GoodsFixture, TheCatalogueFillsANewGoodsByBarcode)
{
    // Checked first and with ASSERT, so that an unreadable catalogue is not mistaken for a fault
    // of the editor.
    ASSERT_TRUE(goods::FindCatalogueGoods(QStringLiteral("6920000000039")).has_value()) << "the shipped catalogue is read";
    auto* list = openList();
    addWith(list, [&](TfrmGoodsEdit& e) {
        // A barcode entered as the goods code counts as both: it stays the code and is copied to
        // the barcode box.
        typeInto(e.edtGoodsCode, QStringLiteral("6920000000039"));
        pressEnter(e.edtGoodsCode);
        EXPECT_EQ(e.edtGoodsName->text(), QStringLiteral("A4复印纸"));
        EXPECT_EQ(e.edtBarCode->text(), QStringLiteral("6920000000039"));
        EXPECT_EQ(e.edtBaseUnit->text(), QStringLiteral("包"));
        EXPECT_EQ(box(e, "edtModel")->text(), QStringLiteral("70g 500张"));
        EXPECT_EQ(box(e, "edtProduceArea")->text(), QStringLiteral("山东"));
        // The barcode box looks its own text up; a code already typed stays.
        typeInto(e.edtBarCode, QStringLiteral("6920000000053"));
        pressEnter(e.edtBarCode);
        EXPECT_EQ(e.edtGoodsName->text(), QStringLiteral("中性笔"));
        EXPECT_EQ(e.edtGoodsCode->text(), QStringLiteral("6920000000039"));
        // An unknown barcode changes nothing.
        typeInto(e.edtBarCode, QStringLiteral("1234"));
        pressEnter(e.edtBarCode);
        EXPECT_EQ(e.edtGoodsName->text(), QStringLiteral("中性笔"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    // The saved row mixes the three steps: the code from the first lookup, name and unit from the
    // second, and 1234 as typed, since an unknown barcode is still kept.
    EXPECT_EQ(rows(QStringLiteral("Select GoodsCode+'|'+GoodsName+'|'+BarCode+'|'+BaseUnit From JBGoods Where GoodsName='中性笔'")),
              QStringList{"6920000000039|中性笔|1234|支"});

    // Without the catalogue file nothing happens and nothing is said.
    QFile::remove(goods::CatalogueFile());
    EXPECT_FALSE(goods::FindCatalogueGoods(QStringLiteral("6920000000039")).has_value());
}

TEST_F(GoodsFixture, InspectionRatesShowForSamplingOnlyAndAreClearedOtherwise)
{
    // Mode 2 is sampling and mode 1 full inspection. KC gets a rate of 90 although it is not
    // sampled, to see what becomes of such a leftover.
    account.exec(QStringLiteral("Update JBGoods Set CGQtyCheck=2,CGYSRate=95,CGJSRate=3,KCQtyCheck=1,KCYSRate=90 Where GoodsNo='1111000001'"));
    auto* list = openList();
    ASSERT_TRUE(toRow(list, QStringLiteral("B001")));
    runEditor(
        list,
        [&](TfrmGoodsEdit& e) {
            // isVisibleTo also looks at the parents below the editor, and a tab page that is not
            // current is hidden. Without this line the visible rates would be reported as hidden.
            e.pgcGoods->setCurrentWidget(e.tsCheck);
            // The indexes follow the order of the areas, CG, XS, SC, WW, KC, so 0 is purchase and
            // 4 is stock.
            const auto& cg = e.inspection[0];
            const auto& kc = e.inspection[4];
            EXPECT_TRUE(cg.rates->isVisibleTo(&e));
            EXPECT_FALSE(kc.rates->isVisibleTo(&e));
            testing_support::saveScreenshot(&e, QStringLiteral("frmGoodsEdit_质检信息_抽检"));
            cg.mode->button(1)->click();   // 全检
            EXPECT_FALSE(cg.rates->isVisibleTo(&e));
            kc.mode->button(2)->click();   // 抽检
            EXPECT_TRUE(kc.rates->isVisibleTo(&e));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            e.suibtSave->click();
        },
        [&] { list->bEditClick(); });
    // CG went from sampling to full inspection and lost its rates 95 and 3. KC ends as sampled,
    // but its leftover 90 is gone too, so the user starts with an empty rate.
    EXPECT_EQ(rows(QStringLiteral("Select Cast(CGQtyCheck As varchar)+'|'+IsNull(Cast(CGYSRate As varchar),'<null>')+'|'+"
                                  "IsNull(Cast(CGJSRate As varchar),'<null>')+'|'+Cast(KCQtyCheck As varchar)+'|'+"
                                  "IsNull(Cast(KCYSRate As varchar),'<null>') From JBGoods Where GoodsNo='1111000001'")),
              QStringList{"1|<null>|<null>|2|<null>"});
}

TEST_F(GoodsFixture, CategoryIsPickedInTheCategoryDialogAndBrandsListOnlyActiveOnes)
{
    auto* list = openList();
    // Clicked before the editor opens, because a new goods takes its category from the list's
    // tree.
    list->TypeTreeClick(list->tvType->topLevelItem(0)->child(1));   // 成品
    addWith(list, [&](TfrmGoodsEdit& e) {
        EXPECT_EQ(e.edtGoodsTypeName->text(), QStringLiteral("成品")) << "the category clicked last is the preset";
        EXPECT_EQ(e.cbxBrand->count(), 2) << "an empty choice and the one active brand";
        e.cbxBrand->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user,
        // so the test emits it itself.
        emit e.cbxBrand->activated(1);
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* dialog = frame.findChild<goods::TfrmGoodsType*>();
            EXPECT_NE(dialog, nullptr);
            // Returning 0 is the same as a rejected dialog: the test goes on and reports the
            // failure without using a null pointer.
            if (!dialog)
                return 0;
            QTreeWidgetItem* top = dialog->suitreeBase->topLevelItem(0);
            EXPECT_TRUE(top && top->childCount() == 2 && top->child(0)->childCount() == 1);
            // The same condition as the check above, which only records a failure; without this
            // the next line could follow a missing node.
            if (!top || top->childCount() != 2 || top->child(0)->childCount() != 1)
                return 0;
            QTreeWidgetItem* fasteners = top->child(0)->child(0);
            EXPECT_EQ(fasteners->text(0), QStringLiteral("紧固件"));
            // Stands for the user's double click, which picks the category and ends the dialog.
            dialog->TreeDblClick(fasteners);
            return frame.result();
        });
        e.btnGoodsType->click();
        EXPECT_EQ(e.edtGoodsTypeName->text(), QStringLiteral("紧固件"));
        typeInto(e.edtGoodsName, QStringLiteral("垫圈"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
    });
    // Holds the number of the category picked in the dialog, not of the one preset from the list,
    // and the brand that was chosen. Both flags are stored as 0 and not as null.
    EXPECT_EQ(rows(QStringLiteral("Select GoodsTypeNo+'|'+BrandNo+'|'+Cast(Cast(StopFlag As int) As varchar)+'|'+"
                                  "Cast(Cast(NewFlag As int) As varchar) From JBGoods Where GoodsName='垫圈'")),
              QStringList{"1111000002|1111000001|0|0"});
}

TEST_F(GoodsFixture, CostPriceIsMaskedWithoutTheCostRight)
{
    account.exec(QStringLiteral("Update JBGoods Set CostPrice=12.3456 Where GoodsNo='1111000001'"));
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    // The operator may open the goods list but gets no cost right, so a masked price cannot be
    // blamed on a list that did not open.
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) "
                                "Select '002',ModuleID,'001' From XTModule Where ModuleNo='frmGoodsInfo'"));
    // The administrator comes first because the login is not changed back: the second pass signs
    // in as op2 and the test ends with that operator.
    for (const bool administrator : {true, false}) {
        if (!administrator)
            account.login(QStringLiteral("op2"));
        auto* list = openList();
        ASSERT_TRUE(toRow(list, QStringLiteral("B001")));
        const QString expected = administrator ? QStringLiteral("12.3456") : QStringLiteral("******");
        // The price is checked in the list and again in the editor, as each has its own masking.
        EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("CostPrice")).displayText(), expected);
        runEditor(
            list,
            [&](TfrmGoodsEdit& e) {
                EXPECT_EQ(e.edtCostPrice->text(), expected);
                // A double click views the goods: nothing can be changed.
                for (QWidget* control : std::initializer_list<QWidget*>{e.edtGoodsName, e.cbxBrand, e.btnAddPicture,
                                                                        e.btnDeletePicture, e.chkCombine, e.suibtSave})
                    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
                EXPECT_TRUE(e.dbgCombine->isReadOnly());
                e.Close();
            },
            [&] { list->dbgBaseInfoDblClick(); });
        // The list is closed so that the next pass opens a new one: the masking is applied when
        // the rows are opened, under the operator of that moment.
        area.closeAllSubWindows();
        goods_test::settle();
    }
}

TEST_F(GoodsFixture, EditorPagesScreenshots)
{
    // Gives the goods values and components so that the pages have something to show; apart from
    // the row being found, this test checks nothing.
    account.exec(QStringLiteral("Update JBGoods Set Model='M8×30',ProduceArea='浙江',ProduceName='永固五金厂',SmallUnit='包',"
                                "SmallUnitQty=10,BigUnit='箱',BigUnitQty=20,BRefPrice=0.35,SRefPrice=0.6,Memo='常用件' "
                                "Where GoodsNo='1111000003'"));
    account.exec(QStringLiteral("Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity,LoseRate) Values('1111000003','1111000001',4,1)"));
    account.exec(QStringLiteral("Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity,LoseRate) Values('1111000003','1111000002',4,0)"));
    auto* list = openList();
    ASSERT_TRUE(toRow(list, QStringLiteral("P001")));
    runEditor(
        list,
        [&](TfrmGoodsEdit& e) {
            QImage image(240, 180, QImage::Format_RGB32);
            image.fill(QColor(200, 160, 60));
            // The folder and its file go when this callback ends, so the picture has to be loaded
            // before then.
            QTemporaryDir dir;
            image.save(dir.filePath(QStringLiteral("p.jpg")), "JPG");
            script.file(dir.filePath(QStringLiteral("p.jpg")));
            e.btnAddPicture->click();
            for (int page = 0; page < e.pgcGoods->count(); ++page) {
                // A hidden page, such as the components of a goods that is not assembled, gets no
                // screenshot.
                if (!e.pgcGoods->isTabVisible(page))
                    continue;
                e.pgcGoods->setCurrentIndex(page);
                goods_test::settle();
                // The tab's caption makes the file name, so each page gets its own picture as long
                // as the captions differ.
                testing_support::saveScreenshot(&e, QStringLiteral("frmGoodsEdit_") + e.pgcGoods->tabText(page));
            }
            // The added picture is dropped, and the editor closes with nothing left to save.
            e.dtsBaseInfo->cancel();
            e.Close();
        },
        [&] { list->bEditClick(); });
}
