/*
 * Builds the program's look in code: a style sheet, a drawn icon, a font chosen among the
 * installed ones and Qt's own texts in Chinese. The applySkin for the application runs these steps
 * in turn, while the one for an MDI area sets only its background brush. gridTitleStyleSheet
 * changes nothing itself; its caller has to set the returned text. The one state kept between
 * calls is the pointer to the installed translator.
 */
#include "platform/ui/Skin.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QMdiArea>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTranslator>

namespace ui {

namespace {
// Spin boxes and date editors keep the platform's frame and arrows: a border
// rule on them would remove their buttons.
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
QPrintPreviewDialog QToolBar { background: #dfe8f6; border-bottom: 1px solid #9fb4da; }
QPrintPreviewDialog QToolBar QToolButton { color: #1f3c73; }
QPrintPreviewDialog QToolBar QToolButton:hover, QPrintPreviewDialog QToolBar QToolButton:checked { background: #c6d5ee; }
QStatusBar { background: #1f3c73; color: white; }
QStatusBar QLabel { color: white; padding: 0 4px; }
QPushButton { background: #2b4f91; color: white; border: 1px solid #1f3c73; padding: 3px 12px; border-radius: 2px; min-height: 20px; }
QPushButton:default { background: #1d6fd6; border: 2px solid #f0a830; font-weight: bold; }
QPushButton:hover { background: #3a64b0; }
QPushButton:disabled { background: #9aaacb; }
QHeaderView::section { background: #c6d5ee; border: 1px solid #9fb4da; padding: 2px; }
QTableCornerButton::section { background: #c6d5ee; border: 1px solid #9fb4da; }
QTableView { gridline-color: #b7c7e4; selection-background-color: #3a64b0; alternate-background-color: #f0f4fb; }
QLineEdit, QComboBox, QPlainTextEdit, QTextEdit { border: 1px solid #7f98c8; background: white; }
QComboBox { padding: 1px 18px 1px 3px; combobox-popup: 0; }
QComboBox QAbstractItemView { background: white; color: black; selection-background-color: #3a64b0; selection-color: white; }
QTabBar::tab:selected { background: #2b4f91; color: white; }
)";

QPixmap iconPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's pixels are undefined, so they are cleared first; the corners outside the
    // rounded box stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the edge on pixel centres: at size 16 the box runs from 0.5 to
    // 15.5, and a pen one pixel wide fills the outermost pixels sharply.
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    QPainterPath rounded;
    rounded.addRoundedRect(box, size * 0.18, size * 0.18);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0x3a, 0x64, 0xb0));
    fill.setColorAt(1, QColor(0x1f, 0x3c, 0x73));
    painter.fillPath(rounded, fill);
    painter.setPen(QPen(QColor(0xf0, 0xa8, 0x30), std::max(1.0, size / 16.0)));
    painter.drawPath(rounded);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setBold(true);
    // Integer division: size 16 gives 11 pixels, 24 gives 16 and 128 gives 88. The floor of 8
    // takes effect only below size 12.
    font.setPixelSize(std::max(8, size * 11 / 16));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("K"));
    return pixmap;
}
} // namespace

bool installChineseTranslation(QApplication& app)
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The static pointer is still null here, so a later call tries to load again.
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    installed = translator;
    // The translator is a child of the application and dies with it. Clearing the pointer lets a
    // later QApplication in the same process install its own.
    QObject::connect(translator, &QObject::destroyed, [] { installed = nullptr; });
    return true;
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

QString gridTitleStyleSheet(const QColor& background)
{
    const QString fill = background.name();
    const QString line = background.darker(130).name();
    // Lightness runs from 0 to 255: #1f3c73 has about 73 and gets white text, #c6d5ee has 218 and
    // gets black.
    const QString text = background.lightness() < 150 ? QStringLiteral("white") : QStringLiteral("black");
    // The markers are filled by number, not by position: %1 is the fill, %2 the border and %3 the
    // text.
    return QStringLiteral("QHeaderView::section { background: %1; color: %3; border: 1px solid %2; padding: 2px; }"
                          "QTableCornerButton::section { background: %1; color: %3; border: 1px solid %2; }")
        .arg(fill, line, text);
}

void applySkin(QApplication& app)
{
    installChineseTranslation(app);
    QApplication::setWindowIcon(applicationIcon());
    app.setStyleSheet(QString::fromLatin1(kDeepBlue));
    QFont font = app.font();
    const QStringList families = QFontDatabase::families();
    // The order is the preference: the first installed family wins. With none installed the family
    // stays as it was and only the size changes.
    for (const char* name : {"Noto Sans CJK SC", "Noto Sans CJK", "WenQuanYi Micro Hei"}) {
        if (families.contains(QString::fromLatin1(name))) {
            font.setFamily(QString::fromLatin1(name));
            break;
        }
    }
    font.setPointSize(10);
    app.setFont(font);
}

// The frame's background: deep blue at the top left fading to light blue,
// stretched over the whole area.
void applySkin(QMdiArea& area)
{
    // The end points are in units of the painted area, 1 being its full width or height. Without
    // the stretch mode the whole gradient would span a single pixel.
    QLinearGradient background(0, 0, 1, 1);
    background.setCoordinateMode(QGradient::StretchToDeviceMode);
    background.setColorAt(0.0, QColor(0x1f, 0x3c, 0x73));
    background.setColorAt(0.5, QColor(0x4a, 0x78, 0xc0));
    background.setColorAt(1.0, QColor(0xc6, 0xd5, 0xee));
    area.setBackground(background);
}

} // namespace ui
