// The skin: Qt's own texts in Chinese, the program's icon on its windows, the
// default button told apart from the others.

#include "platform/ui/Dialogs.h"
#include "platform/ui/Skin.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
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
