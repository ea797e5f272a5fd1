#include "platform/ui/Skin.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMdiArea>

namespace ui {

namespace {
const char* const kDeepBlue = R"(
QMainWindow, QDialog, QWidget#formBody { background: #dfe8f6; }
QMenuBar { background: #1f3c73; color: white; }
QMenuBar::item:selected { background: #3a64b0; }
QMenu { background: #f4f7fc; border: 1px solid #1f3c73; }
QMenu::item:selected { background: #3a64b0; color: white; }
QToolBar { background: #2b4f91; border: none; spacing: 2px; }
QToolBar QToolButton { color: white; padding: 3px 6px; }
QToolBar QToolButton:hover { background: #3a64b0; }
QToolBar QToolButton:disabled { color: #8ea3c7; }
QStatusBar { background: #1f3c73; color: white; }
QPushButton { background: #2b4f91; color: white; border: 1px solid #1f3c73; padding: 3px 12px; border-radius: 2px; }
QPushButton:hover { background: #3a64b0; }
QPushButton:disabled { background: #9aaacb; }
QHeaderView::section { background: #c6d5ee; border: 1px solid #9fb4da; padding: 2px; }
QTableView { gridline-color: #b7c7e4; selection-background-color: #3a64b0; alternate-background-color: #f0f4fb; }
QLineEdit, QComboBox, QDateEdit, QDateTimeEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit, QTextEdit { border: 1px solid #7f98c8; background: white; }
QTabBar::tab:selected { background: #2b4f91; color: white; }
)";
} // namespace

void applySkin(QApplication& app)
{
    app.setStyleSheet(QString::fromLatin1(kDeepBlue));
    QFont font = app.font();
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"Noto Sans CJK SC", "Noto Sans CJK", "WenQuanYi Micro Hei"}) {
        if (families.contains(QString::fromLatin1(name))) {
            font.setFamily(QString::fromLatin1(name));
            break;
        }
    }
    font.setPointSize(10);
    app.setFont(font);
}

void applySkin(QMdiArea& area)
{
    area.setBackground(QColor(0x7f, 0x98, 0xc8));
}

} // namespace ui
