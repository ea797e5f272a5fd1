// The designer: placing bands and text objects against the data fields and
// handing the template back on save.

#include "ReportFixture.h"
#include "platform/print/PreparedReport.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportDesigner.h"
#include "platform/print/ReportExpression.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QCheckBox>
#include <gtest/gtest.h>

using namespace print;
using testing_support::ScriptedDialogs;

namespace {

// Finds the canvas item of one text object by the band and index stored in its data slots 0 and 1.
// Returns null when there is none. Unset slots read as 0, so the movable flag is tested too, or an
// item without these tags could pass for object 0 of the band numbered 0.
QGraphicsItem* objectItem(ReportDesigner& designer, BandType band, int index)
{
    for (QGraphicsItem* item : designer.findChild<QGraphicsView*>(QStringLiteral("viewPage"))->scene()->items())
        if (item->flags().testFlag(QGraphicsItem::ItemIsMovable) && item->data(0).toInt() == int(band)
            && item->data(1).toInt() == index)
            return item;
    return nullptr;
}

// Delivers one mouse event synchronously. The target has to be the view's viewport, as that is the
// widget through which a QGraphicsView receives mouse input. buttons is the state after the event:
// left while pressing and dragging, none on release.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// runModal() at the end of the set-up starts the script. The first callback gets the designer and
// does the editing; triggering actSaveAs inside it opens the name dialog, which the second
// callback fills in. The save handler then runs before control returns to the first callback. The
// checks afterwards work only on the bytes and name the handler stored.
TEST(ReportDesigner, BuildsATemplateAndHandsBytesAndNameBackOnSave)
{
    auto lines = report_test::goodsLines(3);
    ScriptedDialogs dialogs;
    QByteArray savedBytes;
    QString savedName;
    int saves = 0;
    dialogs
        .modal([&](QDialog& d) {
            auto& designer = dynamic_cast<ReportDesigner&>(d);
            designer.show();
            // A data line: two fields picked from the list.
            auto* fields = designer.findChild<QListWidget*>(QStringLiteral("lstFields"));
            // Emits the list's double-click signal directly, so the item need not be visible or
            // hit by a real click.
            auto pick = [&](const QString& name) {
                const auto found = fields->findItems(name, Qt::MatchExactly);
                EXPECT_EQ(found.size(), 1) << name.toStdString();
                if (!found.isEmpty())
                    emit fields->itemDoubleClicked(found.first());
            };
            // No band or object exists yet in the empty template. This pick alone has to create
            // the data band and the [Goods] object in it.
            pick(QStringLiteral("Goods"));
            // Property editors act on the selected object, here the one just created. The later
            // checks that the amount has no barcode show that the setting does not carry over.
            designer.findChild<QComboBox*>(QStringLiteral("cbBarcode"))->setCurrentIndex(1);   // Code 128
            // Adds and selects a second object, so that the next pick fills this one and leaves
            // [Goods] as it is.
            designer.addTextObject(BandType::MasterData);
            pick(QStringLiteral("Amount"));
            designer.findChild<QLineEdit*>(QStringLiteral("edtNumberFormat"))->setText(QStringLiteral("0.00"));
            designer.findChild<QComboBox*>(QStringLiteral("cbHAlign"))->setCurrentIndex(2);
            designer.findChild<QCheckBox*>(QStringLiteral("chkFrameBottom"))->setChecked(true);
            // The operator in the title, typed around an inserted variable.
            designer.addTextObject(BandType::Title);
            auto* text = designer.findChild<QPlainTextEdit*>(QStringLiteral("edtText"));
            text->setPlainText(QStringLiteral("制单："));
            // setPlainText() leaves the cursor at the start. The variable goes in at the cursor,
            // so without this move it would stand before the label.
            text->moveCursor(QTextCursor::End);
            emit fields->itemDoubleClicked(fields->findItems(QStringLiteral("变量: 操作员"), Qt::MatchExactly).first());
            designer.findChild<QDoubleSpinBox*>(QStringLiteral("spnWidth"))->setValue(80);
            // The total in capitals in the summary.
            designer.addTextObject(BandType::Summary, QStringLiteral("大写：[ChangeToCh(SUM(Amount))]"));
            designer.findChild<QDoubleSpinBox*>(QStringLiteral("spnWidth"))->setValue(120);
            // Drag the amount 20 mm to the right on the canvas.
            auto* view = designer.findChild<QGraphicsView*>(QStringLiteral("viewPage"));
            // Index 1 is the second object of the data band, the amount. The title and summary
            // objects added since are numbered within their own bands.
            QGraphicsItem* amount = objectItem(designer, BandType::MasterData, 1);
            // A fatal ASSERT contains a plain return and would not compile in a lambda that
            // returns int, so the check is paired with an if.
            EXPECT_NE(amount, nullptr);
            if (amount) {
                const QPoint from = view->mapFromScene(amount->sceneBoundingRect().center());
                // The shift is added in scene coordinates, where one unit is a millimetre, and
                // only then mapped to pixels. The distance dragged so does not depend on the zoom.
                const QPoint to = view->mapFromScene(amount->sceneBoundingRect().center() + QPointF(20, 0));
                sendMouse(view->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
                sendMouse(view->viewport(), QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
                sendMouse(view->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
                sendMouse(view->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
            }
            // Runs the name dialog's callback and the save handler before it returns, which is why
            // the modified flag can be checked on the next line.
            designer.findChild<QAction*>(QStringLiteral("actSaveAs"))->trigger();
            EXPECT_FALSE(designer.isModified());
            designer.findChild<QAction*>(QStringLiteral("actClose"))->trigger();   // saved: no question
            return int(QDialog::Rejected);
        })
        .modal([](QDialog& nameDialog) {
            // The blanks around the name are deliberate: the handler must receive it trimmed.
            nameDialog.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("  销售单(新)  "));
            return int(QDialog::Accepted);
        });

    ReportDesigner designer(ReportTemplate(), QStringLiteral("新报表"), lines->fieldNames(), {QStringLiteral("操作员")});
    // Must be set before the dialog runs, because the script saves from inside runModal().
    designer.setSaveHandler([&](const QByteArray& bytes, const QString& name) {
        savedBytes = bytes;
        savedName = name;
        ++saves;
    });
    ui::runModal(designer);

    // Exactly one save: closing afterwards must not call the handler again.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(savedName, QStringLiteral("销售单(新)"));
    const ReportTemplate saved = ReportTemplate::fromBytes(savedBytes);
    ASSERT_NE(saved.band(BandType::MasterData), nullptr);
    const auto& data = saved.band(BandType::MasterData)->objects;
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].text, QStringLiteral("[Goods]"));
    EXPECT_EQ(data[0].barcode, QStringLiteral("Code128"));
    EXPECT_EQ(data[1].text, QStringLiteral("[Amount]"));
    EXPECT_EQ(data[1].barcode, QString());
    EXPECT_EQ(data[1].numberFormat, QStringLiteral("0.00"));
    EXPECT_EQ(data[1].hAlign, HAlign::Right);
    EXPECT_TRUE(data[1].frame.bottom);
    // The amount is first placed right behind the goods object, then dragged by 20 mm. Mouse
    // positions are whole pixels, so the result is allowed to be about half a millimetre off.
    EXPECT_NEAR(data[1].x, data[0].x + data[0].width + 20, 0.51);
    EXPECT_EQ(saved.band(BandType::Title)->objects.at(0).text, QStringLiteral("制单：[操作员]"));

    // The saved template prints.
    DataSetSource source(*lines);
    ReportVariables variables;
    // A variable's value is itself an expression, so a plain text needs its own single quotes.
    variables.set(QStringLiteral("操作员"), QStringLiteral("'张三'"));
    // With three lines of 10.25, 20.50 and 30.75 the total is 61.50, the 陆拾壹元伍角 expected below.
    // The 20.50 also shows that the number format survived saving.
    const QString page = PreparedReport::prepare(saved, &source, variables, savedName).pageText(0);
    for (const char* expected : {"制单：张三", "商品2号", "20.50", "大写：陆拾壹元伍角"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();
}

// Deletes an object to make the template modified, then closes twice. Cancel must keep the window
// open and save nothing; Yes must save once and close.
TEST(ReportDesigner, ClosingWithChangesAsksToSave)
{
    ScriptedDialogs dialogs;
    int saves = 0;
    ReportDesigner designer(report_test::goodsTemplate(), QStringLiteral("出库单"), {}, {});
    designer.setSaveHandler([&](const QByteArray&, const QString&) { ++saves; });
    designer.show();
    designer.selectObject(BandType::MasterData, 0);
    designer.deleteSelected();
    // The fixture's data band starts with goods, quantity and amount; deleting the first leaves
    // two.
    EXPECT_EQ(designer.layout().band(BandType::MasterData)->objects.size(), 2u);
    ASSERT_TRUE(designer.isModified());

    dialogs.answer(ui::Answer::Cancel, QStringLiteral("报表已修改，是否保存？"));
    // QDialog routes Escape and the window's close button to reject(), so calling it covers those
    // ways of closing.
    designer.reject();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(saves, 0);

    dialogs.answer(ui::Answer::Yes);
    designer.reject();
    EXPECT_FALSE(designer.isVisible());
    EXPECT_EQ(saves, 1);
}

TEST(ReportDesigner, BandsAndPageSetUp)
{
    ReportDesigner designer(ReportTemplate(), QStringLiteral("x"), {}, {});
    // Added in the wrong order on purpose: the layout has to keep bands in printing order, title,
    // data, summary, whatever the order of the calls.
    designer.addBand(BandType::Summary);
    designer.addBand(BandType::Title);
    designer.addBand(BandType::MasterData);
    std::vector<BandType> kinds;
    for (const Band& b : designer.layout().bands)
        kinds.push_back(b.type);
    EXPECT_EQ(kinds, (std::vector<BandType>{BandType::Title, BandType::MasterData, BandType::Summary}));

    designer.selectBand(BandType::MasterData);
    designer.findChild<QDoubleSpinBox*>(QStringLiteral("spnBandHeight"))->setValue(12);
    EXPECT_EQ(designer.layout().band(BandType::MasterData)->height, 12);
    // The band is still selected after its height was edited, so it is the band itself that goes.
    designer.deleteSelected();
    EXPECT_EQ(designer.layout().band(BandType::MasterData), nullptr);

    // Page: paper and orientation.
    designer.findChild<QComboBox*>(QStringLiteral("cbPaper"))->setCurrentIndex(4);   // 241 x 140
    designer.findChild<QCheckBox*>(QStringLiteral("chkLandscape"))->setChecked(true);
    // Turning the page to landscape sets only the flag. Width and height stay those of the chosen
    // paper and must not be swapped.
    EXPECT_EQ(designer.layout().page.width, 241);
    EXPECT_EQ(designer.layout().page.height, 140);
    EXPECT_TRUE(designer.layout().page.landscape);
}
