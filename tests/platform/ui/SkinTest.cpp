// The skin: Qt's own texts in Chinese, the program's icon on its windows, the
// default button told apart from the others.

#include "platform/ui/Dialogs.h"
#include "platform/ui/Skin.h"
#include "support/Screenshots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct SkinFixture : ::testing::Test {
    void SetUp() override { ui::applySkin(*qApp); }
    // The other tests of this program run without the style sheet.
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

} // namespace

TEST_F(SkinFixture, MessageBoxButtonsReadInChinese)
{
    const struct {
        ui::MessageButtons buttons;
        std::vector<std::pair<QMessageBox::StandardButton, const char*>> texts;
    } cases[] = {
        {ui::MessageButtons::YesNoCancel, {{QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}}},
        {ui::MessageButtons::OkCancel, {{QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}}},
    };
    for (const auto& c : cases) {
        const auto box = ui::makeMessageBox({QStringLiteral("提示"), QStringLiteral("是否保存？"),
                                             ui::MessageIcon::Question, c.buttons, ui::Answer::Cancel});
        for (const auto& [button, text] : c.texts) {
            ASSERT_NE(box->button(button), nullptr);
            EXPECT_TRUE(box->button(button)->text().startsWith(QString::fromUtf8(text)))
                << box->button(button)->text().toStdString();
        }
    }
}

TEST_F(SkinFixture, WindowsCarryTheProgramsIconAndTheDefaultButtonStandsOut)
{
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32).toImage().pixelColor(16, 16).alpha() == 0);

    QWidget dialog;
    auto* plain = new QPushButton(QStringLiteral("取  消"), &dialog);
    auto* chosen = new QPushButton(QStringLiteral("确  定"), &dialog);
    chosen->setDefault(true);
    plain->move(0, 0);
    chosen->move(0, 60);
    dialog.resize(200, 120);
    dialog.show();
    QApplication::processEvents();
    const QImage plainShot = plain->grab().toImage();
    const QImage chosenShot = chosen->grab().toImage();
    EXPECT_NE(plainShot.pixelColor(1, plainShot.height() / 2), chosenShot.pixelColor(1, chosenShot.height() / 2))
        << "the default button's frame differs";
}

// The open list of a drop-down shows its current item's text, not a blank row.
TEST_F(SkinFixture, ADropDownListShowsItsCurrentItem)
{
    QWidget window;
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
    box->setCurrentIndex(1);
    window.resize(300, 200);
    window.show();
    box->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = box->view();
    const QRect row = list->visualRect(list->model()->index(1, 0));
    ASSERT_TRUE(row.isValid());
    const QImage picture = list->viewport()->grab(row).toImage();
    testing_support::saveScreenshot(list, QStringLiteral("drop-down-open"));
    // The row's text is drawn in a colour of its own on the row's background.
    const QColor background = picture.pixelColor(1, picture.height() / 2);
    int textPixels = 0;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.lightness() - background.lightness()) > 100)
                ++textPixels;
        }
    EXPECT_GT(textPixels, 20) << "the current item reads";
    box->hidePopup();
}

// A small message box is wide enough for its caption.
TEST_F(SkinFixture, ASmallMessageBoxShowsItsWholeCaption)
{
    const auto box = ui::makeMessageBox({QStringLiteral("提示！"), QStringLiteral("保存成功"), ui::MessageIcon::Information,
                                         ui::MessageButtons::Ok, ui::Answer::Ok});
    box->show();
    QApplication::processEvents();
    // The title bar holds the icon, the caption and the close button.
    const int needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 3 * 32;
    EXPECT_GE(box->width(), needed);
    box->hide();
}
