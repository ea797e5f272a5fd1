/*
 * Lets the user edit a report template as a tree of bands, a page canvas in millimetres and a
 * property panel. layout_ holds the template and selection_ the chosen band or object; tree,
 * canvas and panel are refilled from these two. Edits go the other way through the apply methods,
 * objectMoved and the add and delete methods, which change layout_, call setModified and refresh
 * the views that show the change. While views are being filled, updating_ is set so that their
 * signals are not taken for edits by the user.
 */
#include "platform/print/ReportDesigner.h"

#include "platform/print/Barcode.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace print {

namespace {

// Shared by bandTop, which leaves this room above a band, and rebuildCanvas, which puts the
// caption into it.
constexpr double kCaptionGap = 5.5; // millimetres above a band for its caption
constexpr double kSnap = 0.5;       // positions snap to half millimetres
// Data roles of the tree items. The reference list uses Qt::UserRole too, for the name it inserts;
// the two widgets do not mix.
constexpr int kRoleKind = Qt::UserRole;
constexpr int kRoleBand = Qt::UserRole + 1;
constexpr int kRoleObject = Qt::UserRole + 2;
constexpr int kRoleIsField = Qt::UserRole + 3;   // a field of the list (not a variable)
enum ItemKind { KindPage = 0, KindBand = 1, KindObject = 2 };

// Millimetres before any turning; landscape is kept apart as a flag of the page setup.
struct Paper {
    const char* caption;
    double width, height;
};
// Offered in this order. showProperties finds the page's size among these within half a millimetre
// and adds a custom entry when none fits.
const Paper kPapers[] = {
    {"A4 (210×297)", 210, 297},
    {"A5 (148×210)", 148, 210},
    {"B5 (176×250)", 176, 250},
    {"Letter (216×279)", 215.9, 279.4},
    {"二等分 (241×140)", 241, 140},
    {"三等分 (241×93)", 241, 93},
};

// Rounds to the nearest step: 12.3 is 24.6 steps, rounded to 25, which gives 12.5.
double snap(double v)
{
    return std::round(v / kSnap) * kSnap;
}

// A text object on the canvas: dragged with the mouse, kept inside its band.
class ObjectItem : public QGraphicsRectItem {
public:
    using Moved = std::function<void(QPointF)>;
    // The rectangle starts at the item's own origin and pos() places it on the page, so a drag
    // changes pos() and not the rectangle.
    ObjectItem(const TextObject& o, const QRectF& bandArea, Moved moved)
        : QGraphicsRectItem(0, 0, o.width, o.height), bandArea_(bandArea), moved_(std::move(moved)), text_(o.text)
    {
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        // A pen of width 0 is cosmetic: one pixel wide at whatever scale the view has.
        setPen(QPen(QColor(90, 120, 200), 0));
        setBrush(QColor(235, 242, 255));
        // The geometry flag is already set, so this call passes through itemChange below and the
        // object is clamped and snapped from the start. bandArea_ has to be initialised by then.
        setPos(bandArea.left() + o.x, bandArea.top() + o.y);
        font_ = QFont(o.font.family);
        // One scene unit is a millimetre, so 10 points become 10 × 25.4 / 72, about 3.53 units.
        fontMm_ = (o.font.pointSize > 0 ? o.font.pointSize : 10) * 25.4 / 72;   // points on a millimetre canvas
        font_.setBold(o.font.bold);
        font_.setItalic(o.font.italic);
        align_ = (o.hAlign == HAlign::Left ? Qt::AlignLeft : o.hAlign == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight)
                 | (o.vAlign == VAlign::Top ? Qt::AlignTop : o.vAlign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom);
        frame_ = o.frame;
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(isSelected() ? QColor(200, 220, 255) : brush().color());
        painter->drawRect(rect());
        QPen dashed(QColor(150, 150, 150), 0, Qt::DotLine);
        painter->setPen(dashed);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect());
        QPen solid(Qt::black, 0);
        painter->setPen(solid);
        const QRectF r = rect();
        if (frame_.left) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (frame_.top) painter->drawLine(r.topLeft(), r.topRight());
        if (frame_.right) painter->drawLine(r.topRight(), r.bottomRight());
        if (frame_.bottom) painter->drawLine(r.bottomLeft(), r.bottomRight());
        // The text is laid out in screen pixels at the size the canvas shows
        // it, not at a millimetre size scaled up, so it stays sharp.
        const QTransform toScreen = painter->worldTransform();
        // Mapped while the scaling transform is still in force; after resetTransform below,
        // coordinates are device pixels and this rectangle is already in them.
        const QRectF onScreen = toScreen.mapRect(r.adjusted(0.5, 0, -0.5, 0));
        QFont font = font_;
        // m22 is the vertical scale in pixels per millimetre. At 96 dpi that is about 3.78, so 10
        // points give 3.53 × 3.78, rounded to 13 pixels. The minimum of 1 is there because a pixel
        // size must be above zero.
        font.setPixelSize(std::max(1, qRound(fontMm_ * toScreen.m22())));
        painter->resetTransform();
        painter->setFont(font);
        painter->setClipRect(onScreen.adjusted(-1, -1, 1, 1));
        painter->drawText(onScreen, int(align_), text_);
        painter->restore();
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemPositionChange) {
            QPointF p = value.toPointF();
            // The furthest left edge that keeps the right edge in the band: a band from 10 to 200
            // and an object 30 wide give 170. An object wider than its band would give a limit
            // below the left edge, which std::clamp does not allow, so the limit is raised to that
            // edge.
            const double maxX = std::max(bandArea_.left(), bandArea_.right() - rect().width());
            const double maxY = std::max(bandArea_.top(), bandArea_.bottom() - rect().height());
            // The grid is counted from the band's edge, not from the page's: in a band starting at
            // 10.3 an object can stand at 10.3, 10.8 and so on, giving offsets of whole half
            // millimetres in the template.
            p.setX(snap(std::clamp(p.x(), bandArea_.left(), maxX) - bandArea_.left()) + bandArea_.left());
            p.setY(snap(std::clamp(p.y(), bandArea_.top(), maxY) - bandArea_.top()) + bandArea_.top());
            return p;
        }
        return QGraphicsRectItem::itemChange(change, value);
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override
    {
        // The base class ends the drag first, so pos() below is the final place.
        QGraphicsRectItem::mouseReleaseEvent(event);
        if (moved_)
            moved_(pos() - bandArea_.topLeft());
    }

private:
    QRectF bandArea_;
    Moved moved_;
    QString text_;
    QFont font_;
    double fontMm_ = 0;
    Qt::Alignment align_;
    Frame frame_;
};

// Asks for a template name.
class NameDialog : public QDialog {
public:
    // Only collects the name. saveAs reads the box after the dialog was accepted, and does the
    // trimming and the test for an empty name.
    NameDialog(const QString& name, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ReportNameDialog"));
        setWindowTitle(QStringLiteral("另存为"));
        auto* layout = new QFormLayout(this);
        edit = new QLineEdit(name, this);
        edit->setObjectName(QStringLiteral("edtName"));
        layout->addRow(QStringLiteral("报表名称"), edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QLineEdit* edit = nullptr;
};

// A field for millimetres from 0 to max with one decimal; negative positions and sizes cannot be
// entered.
QDoubleSpinBox* spin(QWidget* parent, const char* objectName, double max, double step = 0.5)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(objectName));
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(step);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

QCheckBox* check(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(objectName));
    return c;
}

} // namespace

ReportDesigner::ReportDesigner(const ReportTemplate& layout, const QString& name, const QStringList& fields,
                               const QStringList& variables, QWidget* parent)
    : QDialog(parent), layout_(layout), name_(name)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计器 - ") + name_);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 720);
    // The order matters: rebuild and showProperties fill widgets that buildUi creates. The
    // designer works on its own copy of the template, and save() hands out the result as bytes.
    buildUi(fields, variables);
    rebuild();
    showProperties();
}

ReportDesigner::~ReportDesigner() = default;

// Changes what the list shows, not what it inserts: the field's name stays in the item's data and
// moves to the tooltip. A blank caption leaves the name visible.
void ReportDesigner::setFieldCaptions(const QStringList& captions)
{
    // The fields come first in the list, in their order.
    for (int i = 0; i < captions.size() && i < references_->count(); ++i) {
        QListWidgetItem* item = references_->item(i);
        // The field mark stops a caption list longer than the fields from renaming the variables
        // that follow them.
        if (!captions[i].trimmed().isEmpty() && item->data(kRoleIsField).toBool()) {
            item->setText(captions[i]);
            item->setToolTip(item->data(Qt::UserRole).toString());
        }
    }
}

// Only the pointers are kept, so both objects must live as long as previews can be opened. Either
// may be null.
void ReportDesigner::setPreviewData(const ReportDataSource* source, const ReportVariables* variables)
{
    previewSource_ = source;
    previewVariables_ = variables;
}

void ReportDesigner::buildUi(const QStringList& fields, const QStringList& variables)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbDesigner"));
    root->addWidget(toolbar);
    // Adds one toolbar action whose slot runs with the designer as context, and returns it so that
    // the caller can add a shortcut.
    auto addAction = [&](const char* objectName, const QString& caption, auto slot) {
        QAction* a = toolbar->addAction(caption);
        a->setObjectName(QString::fromLatin1(objectName));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAction("actSave", QStringLiteral("保存"), [this] { save(); })->setShortcut(QKeySequence::Save);
    addAction("actSaveAs", QStringLiteral("另存为"), [this] { saveAs(); });
    toolbar->addSeparator();
    auto* bandMenu = new QMenu(this);
    bandMenu->setObjectName(QStringLiteral("mnuAddBand"));
    // Lists every band type, also those the template already has; choosing one of these just
    // selects its band.
    for (BandType type : allBandTypes()) {
        QAction* a = bandMenu->addAction(bandTypeCaption(type));
        a->setObjectName(QStringLiteral("actBand") + bandTypeName(type));
        connect(a, &QAction::triggered, this, [this, type] { addBand(type); });
    }
    auto* bandButton = new QToolButton(toolbar);
    bandButton->setText(QStringLiteral("添加栏"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bandButton->setMenu(bandMenu);
    toolbar->addWidget(bandButton);
    addAction("actAddText", QStringLiteral("添加文本"), [this] {
        // New text goes into the band selected now, also when one of its objects is selected, and
        // into the data band when nothing is.
        addTextObject(selection_.valid ? selection_.band : BandType::MasterData);
    });
    addAction("actDelete", QStringLiteral("删除"), [this] { deleteSelected(); });
    toolbar->addSeparator();
    addAction("actPreview", QStringLiteral("预览"), [this] { preview(); });
    addAction("actClose", QStringLiteral("退出"), [this] { close(); });

    auto* splitter = new QSplitter(this);
    root->addWidget(splitter, 1);

    // Left: bands and objects, and the names texts may refer to.
    auto* left = new QSplitter(Qt::Vertical, splitter);
    tree_ = new QTreeWidget(left);
    tree_->setObjectName(QStringLiteral("treeBands"));
    tree_->setHeaderLabels({QStringLiteral("栏目与对象")});
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { treeSelectionChanged(); });
    references_ = new QListWidget(left);
    references_->setObjectName(QStringLiteral("lstFields"));
    for (const QString& f : fields) {
        auto* item = new QListWidgetItem(f, references_);
        // The item's data holds the bare name; the square brackets are added on insertion.
        // Variables and system names below do the same, so the prefix in front of a caption never
        // reaches the template.
        item->setData(Qt::UserRole, f);
        item->setData(kRoleIsField, true);
    }
    for (const QString& v : variables) {
        auto* item = new QListWidgetItem(QStringLiteral("变量: ") + v, references_);
        item->setData(Qt::UserRole, v);
    }
    const std::pair<const char*, const char*> systemNames[] = {{"PAGE#", "页码"},  {"TOTALPAGES", "总页数"},
                                                               {"DATE", "打印日期"}, {"TIME", "打印时间"},
                                                               {"TITLE", "报表标题"}, {"LINE#", "行号"}};
    for (const auto& [system, caption] : systemNames) {
        auto* item = new QListWidgetItem(QStringLiteral("系统: ") + QString::fromUtf8(caption), references_);
        item->setData(Qt::UserRole, QString::fromLatin1(system));
        item->setToolTip(QLatin1Char('[') + QString::fromLatin1(system) + QLatin1Char(']'));
    }
    references_->setToolTip(QStringLiteral("双击插入到选中的文本，或拖到页面上"));
    references_->setDragEnabled(true);
    references_->setDragDropMode(QAbstractItemView::DragOnly);
    // Double-click and drag differ: a double-click writes into the selected text, a drop creates a
    // new object where it lands.
    connect(references_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertReference(item->data(Qt::UserRole).toString()); });

    // Centre: the page.
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, splitter);
    view_->setObjectName(QStringLiteral("viewPage"));
    // The page at its real size on the screen.
    const double pixelsPerMm = view_->logicalDpiX() / 25.4;
    // Makes one scene unit a millimetre on the screen: at 96 dpi the factor is about 3.78. The
    // rest of the canvas code can then use the template's own numbers.
    view_->scale(pixelsPerMm, pixelsPerMm);
    view_->setRenderHint(QPainter::TextAntialiasing);
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setBackgroundBrush(QColor(200, 200, 200));
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] { sceneSelectionChanged(); });
    view_->setAcceptDrops(true);
    view_->viewport()->setAcceptDrops(true);
    // The viewport is the widget that receives drag events, so they are caught there, before the
    // view offers them to the scene.
    view_->viewport()->installEventFilter(this);

    // Right: properties of the page, a band or an object.
    propertyPages_ = new QStackedWidget(splitter);
    propertyPages_->setObjectName(QStringLiteral("properties"));

    auto* pagePage = new QWidget(propertyPages_);
    auto* pageForm = new QFormLayout(pagePage);
    paper_ = new QComboBox(pagePage);
    paper_->setObjectName(QStringLiteral("cbPaper"));
    // Filled before its signal is connected below. The first entry makes itself current, and
    // applyPageProperties would then read controls that do not exist yet.
    for (const Paper& p : kPapers)
        paper_->addItem(QString::fromUtf8(p.caption), QSizeF(p.width, p.height));
    landscape_ = check(pagePage, "chkLandscape", QStringLiteral("横向"));
    marginLeft_ = spin(pagePage, "spnMarginLeft", 100);
    marginTop_ = spin(pagePage, "spnMarginTop", 100);
    marginRight_ = spin(pagePage, "spnMarginRight", 100);
    marginBottom_ = spin(pagePage, "spnMarginBottom", 100);
    pageForm->addRow(QStringLiteral("纸张"), paper_);
    pageForm->addRow(QString(), landscape_);
    pageForm->addRow(QStringLiteral("左边距"), marginLeft_);
    pageForm->addRow(QStringLiteral("上边距"), marginTop_);
    pageForm->addRow(QStringLiteral("右边距"), marginRight_);
    pageForm->addRow(QStringLiteral("下边距"), marginBottom_);
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] { applyPageProperties(); });
    connect(landscape_, &QCheckBox::toggled, this, [this] { applyPageProperties(); });
    for (QDoubleSpinBox* s : {marginLeft_, marginTop_, marginRight_, marginBottom_})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { applyPageProperties(); });
    propertyPages_->addWidget(pagePage);

    auto* bandPage = new QWidget(propertyPages_);
    auto* bandForm = new QFormLayout(bandPage);
    bandHeight_ = spin(bandPage, "spnBandHeight", 300);
    bandForm->addRow(QStringLiteral("高度"), bandHeight_);
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this] { applyBandProperties(); });
    propertyPages_->addWidget(bandPage);

    auto* objectPage = new QWidget(propertyPages_);
    auto* objectForm = new QFormLayout(objectPage);
    text_ = new QPlainTextEdit(objectPage);
    text_->setObjectName(QStringLiteral("edtText"));
    text_->setMaximumHeight(90);
    x_ = spin(objectPage, "spnLeft", 1000);
    y_ = spin(objectPage, "spnTop", 1000);
    width_ = spin(objectPage, "spnWidth", 1000);
    height_ = spin(objectPage, "spnHeight", 1000);
    fontFamily_ = new QLineEdit(objectPage);
    fontFamily_->setObjectName(QStringLiteral("edtFont"));
    fontSize_ = new QDoubleSpinBox(objectPage);
    fontSize_->setObjectName(QStringLiteral("spnFontSize"));
    fontSize_->setRange(4, 72);
    fontSize_->setDecimals(1);
    bold_ = check(objectPage, "chkBold", QStringLiteral("粗体"));
    italic_ = check(objectPage, "chkItalic", QStringLiteral("斜体"));
    underline_ = check(objectPage, "chkUnderline", QStringLiteral("下划线"));
    wordWrap_ = check(objectPage, "chkWordWrap", QStringLiteral("自动换行"));
    hAlign_ = new QComboBox(objectPage);
    hAlign_->setObjectName(QStringLiteral("cbHAlign"));
    // The order must match the HAlign enumerators, because the index is cast to the enum and back.
    // The same holds for the vertical list and VAlign.
    hAlign_->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    vAlign_ = new QComboBox(objectPage);
    vAlign_->setObjectName(QStringLiteral("cbVAlign"));
    vAlign_->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    frameLeft_ = check(objectPage, "chkFrameLeft", QStringLiteral("左"));
    frameTop_ = check(objectPage, "chkFrameTop", QStringLiteral("上"));
    frameRight_ = check(objectPage, "chkFrameRight", QStringLiteral("右"));
    frameBottom_ = check(objectPage, "chkFrameBottom", QStringLiteral("下"));
    numberFormat_ = new QLineEdit(objectPage);
    numberFormat_->setObjectName(QStringLiteral("edtNumberFormat"));
    numberFormat_->setPlaceholderText(QStringLiteral("0.00 或 #,##0.00"));
    barcode_ = new QComboBox(objectPage);
    barcode_->setObjectName(QStringLiteral("cbBarcode"));
    // The data, not the caption, goes into the object's barcode field; the empty string means
    // ordinary text.
    barcode_->addItem(QStringLiteral("文本"), QString());
    barcode_->addItem(QStringLiteral("Code 128 条码"), Code128);
    barcode_->addItem(QStringLiteral("EAN-13 条码"), Ean13);
    auto* styles = new QHBoxLayout;
    styles->addWidget(bold_);
    styles->addWidget(italic_);
    styles->addWidget(underline_);
    auto* frames = new QHBoxLayout;
    for (QCheckBox* c : {frameLeft_, frameTop_, frameRight_, frameBottom_})
        frames->addWidget(c);
    objectForm->addRow(QStringLiteral("内容"), text_);
    objectForm->addRow(QStringLiteral("左"), x_);
    objectForm->addRow(QStringLiteral("上"), y_);
    objectForm->addRow(QStringLiteral("宽"), width_);
    objectForm->addRow(QStringLiteral("高"), height_);
    objectForm->addRow(QStringLiteral("字体"), fontFamily_);
    objectForm->addRow(QStringLiteral("字号"), fontSize_);
    objectForm->addRow(QString(), styles);
    objectForm->addRow(QStringLiteral("水平"), hAlign_);
    objectForm->addRow(QStringLiteral("垂直"), vAlign_);
    objectForm->addRow(QStringLiteral("边框"), frames);
    objectForm->addRow(QString(), wordWrap_);
    objectForm->addRow(QStringLiteral("数字格式"), numberFormat_);
    objectForm->addRow(QStringLiteral("显示为"), barcode_);
    // Every object control leads to the same method, which reads them all again, so a new control
    // needs a connection here, a line in showProperties and a line in applyObjectProperties.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { applyObjectProperties(); });
    for (QDoubleSpinBox* s : {x_, y_, width_, height_, fontSize_})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { applyObjectProperties(); });
    for (QLineEdit* e : {fontFamily_, numberFormat_})
        connect(e, &QLineEdit::textChanged, this, [this] { applyObjectProperties(); });
    for (QCheckBox* c : {bold_, italic_, underline_, wordWrap_, frameLeft_, frameTop_, frameRight_, frameBottom_})
        connect(c, &QCheckBox::toggled, this, [this] { applyObjectProperties(); });
    for (QComboBox* c : {hAlign_, vAlign_, barcode_})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { applyObjectProperties(); });
    propertyPages_->addWidget(objectPage);

    splitter->setStretchFactor(0, 0);
    // Only the canvas in the middle takes up extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({220, 620, 280});
}

// ---- Model operations ---------------------------------------------------------

void ReportDesigner::setModified()
{
    modified_ = true;
    setWindowTitle(QStringLiteral("报表设计器 - ") + name_ + QStringLiteral(" *"));
}

void ReportDesigner::addBand(BandType type)
{
    // A band type is present once at most; asking for an existing one selects it and does not mark
    // the report as changed.
    if (!layout_.band(type)) {
        layout_.ensureBand(type);
        setModified();
    }
    selection_ = {type, -1, true};
    rebuild();
    showProperties();
}

// Removes the band together with its objects. The selection is cleared because it may point into
// what was removed, and the page's properties are shown instead.
void ReportDesigner::removeBand(BandType type)
{
    if (!layout_.band(type))
        return;
    layout_.removeBand(type);
    selection_ = {};
    setModified();
    rebuild();
    showProperties();
}

int ReportDesigner::addTextObject(BandType type, const QString& text)
{
    // Creates the band if it is missing, so a reference can be inserted into a template that has
    // no data band yet.
    Band& band = layout_.ensureBand(type);
    TextObject o;
    o.name = layout_.newObjectName();
    // A new object without text shows its own name. insertReference recognises it by this and
    // replaces the name instead of adding to it.
    o.text = text.isEmpty() ? o.name : text;
    // Fits the object to a low band but lets the limit fall no further than 2 mm: in a band of 5
    // mm it gets at most 5, in a band of 1 mm at most 2.
    o.height = std::min(o.height, std::max(2.0, band.height));
    // Right of the last object, wrapping to the band's start when the page is full.
    double x = 0;
    for (const TextObject& other : band.objects)
        x = std::max(x, other.x + other.width);
    const double printable = layout_.page.layoutWidth() - layout_.page.marginLeft - layout_.page.marginRight;
    // With objects ending at 40 and 75 and 190 mm printable, a new one 30 wide starts at 75. If
    // the last ended at 170 it would reach 200, so it starts at 0 again, where it may cover
    // others.
    if (x + o.width > printable)
        x = 0;
    o.x = x;
    // May move the band's objects in memory, so pointers from selectedObject() must not be kept
    // across this call.
    band.objects.push_back(o);
    const int index = static_cast<int>(band.objects.size()) - 1;
    setModified();
    selection_ = {type, index, true};
    rebuild();
    showProperties();
    return index;
}

void ReportDesigner::selectObject(BandType type, int index)
{
    const Band* band = layout_.band(type);
    // An index that does not exist leaves the selection and the views as they are.
    if (!band || index < 0 || index >= static_cast<int>(band->objects.size()))
        return;
    selection_ = {type, index, true};
    rebuild();
    showProperties();
}

void ReportDesigner::selectBand(BandType type)
{
    if (!layout_.band(type))
        return;
    selection_ = {type, -1, true};
    rebuild();
    showProperties();
}

void ReportDesigner::deleteSelected()
{
    if (!selection_.valid)
        return;
    // No object selected means the band itself is meant, and it goes with everything in it.
    if (selection_.object < 0) {
        removeBand(selection_.band);
        return;
    }
    Band* band = layout_.band(selection_.band);
    if (band && selection_.object < static_cast<int>(band->objects.size())) {
        band->objects.erase(band->objects.begin() + selection_.object);
        setModified();
    }
    // The band stays selected after one of its objects is deleted, so deleting once more removes
    // the band.
    selection_.object = -1;
    rebuild();
    showProperties();
}

// Looks the object up anew on each call and checks it against the template, returning null for a
// page or band selection or an index that no longer exists. The pointer holds until objects are
// added to or removed from the band.
TextObject* ReportDesigner::selectedObject()
{
    if (!selection_.valid || selection_.object < 0)
        return nullptr;
    Band* band = layout_.band(selection_.band);
    if (!band || selection_.object >= static_cast<int>(band->objects.size()))
        return nullptr;
    return &band->objects[static_cast<std::size_t>(selection_.object)];
}

void ReportDesigner::insertReference(const QString& name)
{
    const QString reference = QLatin1Char('[') + name + QLatin1Char(']');
    // Without a selected object the reference becomes a new one in the data band.
    if (!selectedObject()) {
        addTextObject(BandType::MasterData, reference);
        return;
    }
    // Through the text box, so the cursor position counts.
    if (selectedObject()->text == selectedObject()->name)
        text_->setPlainText(reference);
    else
        text_->insertPlainText(reference);
}

void ReportDesigner::dropReference(const QString& name, QPointF pagePoint)
{
    // Used when the point lies in no band, for instance on a caption between two: the object then
    // goes to the top of the data band.
    BandType type = BandType::MasterData;
    double y = 0;
    for (const Band& b : layout_.bands) {
        const double top = bandTop(b.type);
        // The lower edge is excluded. With a band at 30 that is 20 high, a drop at 42 falls inside
        // it and gives y = 12.
        if (pagePoint.y() >= top && pagePoint.y() < top + b.height) {
            type = b.type;
            y = pagePoint.y() - top;
            break;
        }
    }
    // addTextObject picks a place of its own and draws it; the position is replaced below, which
    // is why the views are rebuilt once more.
    const int index = addTextObject(type, QLatin1Char('[') + name + QLatin1Char(']'));
    // Fetched after the call above, which may have added a band or moved the band's objects.
    Band& band = layout_.ensureBand(type);
    TextObject& o = band.objects[static_cast<std::size_t>(index)];
    const double printable = layout_.page.layoutWidth() - layout_.page.marginLeft - layout_.page.marginRight;
    // Page coordinates become band coordinates by taking off the left margin. The inner max keeps
    // the upper limit from falling below 0 when the object is wider than the printable area.
    o.x = std::clamp(pagePoint.x() - layout_.page.marginLeft, 0.0, std::max(0.0, printable - o.width));
    o.y = std::clamp(y, 0.0, std::max(0.0, band.height - o.height));
    rebuild();
    showProperties();
}

bool ReportDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events derive from QDropEvent, so one cast serves for both.
        auto* drag = static_cast<QDropEvent*>(event);
        // Only drags from the designer's own list are accepted; for others the event goes on to
        // the view.
        if (drag->source() == references_ && references_->currentItem()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() != references_ || !references_->currentItem())
            return false;
        // mapToScene undoes scaling and scrolling, so dropReference gets millimetres from the
        // paper's corner.
        dropReference(references_->currentItem()->data(Qt::UserRole).toString(),
                      view_->mapToScene(drop->position().toPoint()));
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QDialog::eventFilter(watched, event);
    }
}

// Called from the dragged item's own mouse release. The canvas is not rebuilt here: that would
// delete the item while its event handler is still running. It already stands in the right place,
// and the tree shows no positions.
void ReportDesigner::objectMoved(BandType type, int index, QPointF topLeft)
{
    Band* band = layout_.band(type);
    if (!band || index >= static_cast<int>(band->objects.size()))
        return;
    TextObject& o = band->objects[static_cast<std::size_t>(index)];
    // Each release of the mouse gets here, so a mere click must not mark the report as changed.
    if (o.x == topLeft.x() && o.y == topLeft.y())
        return;
    o.x = topLeft.x();
    o.y = topLeft.y();
    setModified();
    selection_ = {type, index, true};
    showProperties();
}

// ---- Saving, preview, closing ---------------------------------------------------

void ReportDesigner::save()
{
    if (saveHandler_)
        saveHandler_(layout_.toBytes(), name_);
    // Cleared after the handler has returned: if it throws, the report still counts as changed.
    modified_ = false;
    setWindowTitle(QStringLiteral("报表设计器 - ") + name_);
}

void ReportDesigner::saveAs()
{
    NameDialog dialog(name_, this);
    if (ui::runModal(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.edit->text().trimmed();
    if (name.isEmpty())
        return;
    // Set before save(), so the handler and the window title get the new name. Cancelling or a
    // blank name has returned earlier with the old one in place.
    name_ = name;
    save();
}

void ReportDesigner::preview()
{
    Report report;
    // Previews the template as it stands, with unsaved changes, through a separate Report.
    report.setLayout(layout_);
    report.setDataSource(previewSource_);
    if (previewVariables_)
        report.variables() = *previewVariables_;
    report.setTitle(name_);
    try {
        report.showPreview();
    } catch (const ReportError& e) {
        // An expression that cannot be worked out is shown as a message, and the designer stays
        // open so that it can be corrected.
        ui::dialogs().message({QStringLiteral("提示"), e.message(), ui::MessageIcon::Information});
    }
}

// True when the window may close: nothing was changed, or the user chose to save or to drop the
// changes. Cancel gives false.
bool ReportDesigner::confirmClose()
{
    if (!modified_)
        return true;
    const ui::Answer answer = ui::ask(QStringLiteral("提示"), QStringLiteral("报表已修改，是否保存？"),
                                      ui::MessageIcon::Question, ui::MessageButtons::YesNoCancel, ui::Answer::Yes);
    if (answer == ui::Answer::Cancel)
        return false;
    if (answer == ui::Answer::Yes)
        save();
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent* event)
{
    if (confirmClose()) {
        event->accept();
        // The base class is called directly: the designer's own reject() would ask a second time,
        // since modified_ is still set after the answer No.
        QDialog::reject();
    } else {
        event->ignore();
    }
}

// The Escape key ends a dialog through here and not through closeEvent, so the question has to be
// asked here too.
void ReportDesigner::reject()
{
    if (confirmClose())
        QDialog::reject();
}

// ---- Views ------------------------------------------------------------------------

double ReportDesigner::bandTop(BandType type) const
{
    constexpr double gap = kCaptionGap;   // room for the band's caption
    double y = layout_.page.marginTop;
    for (const Band& b : layout_.bands) {
        // On the canvas bands are separated by captions, unlike on paper. With a top margin of 10,
        // a first band 20 high stands at 15.5 and the second at 15.5 + 20 + 5.5 = 41.
        y += gap;
        if (b.type == type)
            return y;
        y += b.height;
    }
    // A type the template lacks gives the end of the last band.
    return y;
}

void ReportDesigner::rebuild()
{
    // The flag is a plain bool that is false again on return, so rebuild() and showProperties()
    // must not be called from inside another section that still relies on it.
    updating_ = true;
    rebuildTree();
    rebuildCanvas();
    updating_ = false;
}

void ReportDesigner::rebuildTree()
{
    tree_->clear();
    auto* page = new QTreeWidgetItem(tree_, {QStringLiteral("页面")});
    page->setData(0, kRoleKind, KindPage);
    QTreeWidgetItem* selected = nullptr;
    for (const Band& b : layout_.bands) {
        auto* bandItem = new QTreeWidgetItem(tree_, {bandTypeCaption(b.type)});
        bandItem->setData(0, kRoleKind, KindBand);
        // Band type and object index are stored on the items; treeSelectionChanged builds the
        // selection from them.
        bandItem->setData(0, kRoleBand, int(b.type));
        if (selection_.valid && selection_.band == b.type && selection_.object < 0)
            selected = bandItem;
        for (std::size_t i = 0; i < b.objects.size(); ++i) {
            const TextObject& o = b.objects[i];
            auto* objectItem = new QTreeWidgetItem(bandItem, {o.name + QStringLiteral(": ") + o.text.left(40)});
            objectItem->setData(0, kRoleKind, KindObject);
            objectItem->setData(0, kRoleBand, int(b.type));
            objectItem->setData(0, kRoleObject, int(i));
            if (selection_.valid && selection_.band == b.type && selection_.object == int(i))
                selected = objectItem;
        }
    }
    tree_->expandAll();
    // Falls back to the page when the selection matches no item. The signal this sends is ignored,
    // since callers have set updating_.
    tree_->setCurrentItem(selected ? selected : page);
}

void ReportDesigner::rebuildCanvas()
{
    // Deletes the items of the scene, so no pointer to one may be kept across a rebuild, and an
    // item's own event handler must not lead here.
    scene_->clear();
    const PageSetup& p = layout_.page;
    const double width = p.layoutWidth();
    const double printable = width - p.marginLeft - p.marginRight;
    // Without a summary band this is the end of the last band; the loop below then makes sure that
    // the lowest band is covered. The canvas is at least 60 mm high, even for an empty template.
    double height = bandTop(BandType::Summary);
    for (const Band& b : layout_.bands)
        height = std::max(height, bandTop(b.type) + b.height);
    height = std::max(height + p.marginBottom, 60.0);
    scene_->addRect(0, 0, width, height, QPen(Qt::NoPen), QBrush(Qt::white));
    scene_->setSceneRect(-5, -5, width + 10, height + 10);

    // Band captions keep the screen font's size whatever the canvas scale.
    QFont captionFont = font();
    captionFont.setPointSizeF(std::max(8.0, captionFont.pointSizeF() - 1));
    for (const Band& b : layout_.bands) {
        const double top = bandTop(b.type);
        auto* caption = scene_->addSimpleText(bandTypeCaption(b.type) + QStringLiteral("  (%1 mm)").arg(b.height),
                                              captionFont);
        caption->setBrush(QColor(60, 80, 120));
        // Without this flag the font size would be taken as millimetres and scaled up with the
        // page.
        caption->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        caption->setPos(p.marginLeft, top - kCaptionGap);
        const bool bandSelected = selection_.valid && selection_.band == b.type && selection_.object < 0;
        // Added before the band's objects, because items without a z value stack in the order they
        // were added, and later ones lie on top.
        scene_->addRect(p.marginLeft, top, printable, b.height,
                        QPen(bandSelected ? QColor(40, 90, 200) : QColor(170, 170, 170), 0, Qt::DashLine),
                        QBrush(QColor(250, 250, 250)));
        const QRectF area(p.marginLeft, top, printable, b.height);
        for (std::size_t i = 0; i < b.objects.size(); ++i) {
            const BandType type = b.type;
            const int index = static_cast<int>(i);
            auto* item = new ObjectItem(b.objects[i], area,
                                        [this, type, index](QPointF topLeft) { objectMoved(type, index, topLeft); });
            // Keys 0 and 1 are read back by sceneSelectionChanged.
            item->setData(0, int(type));
            item->setData(1, index);
            scene_->addItem(item);
            if (selection_.valid && selection_.band == type && selection_.object == index)
                item->setSelected(true);
        }
    }
}

void ReportDesigner::treeSelectionChanged()
{
    if (updating_)
        return;
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    const int kind = item->data(0, kRoleKind).toInt();
    // The page has no band, so it is represented by an invalid selection.
    if (kind == KindPage)
        selection_ = {};
    else
        selection_ = {BandType(item->data(0, kRoleBand).toInt()),
                      kind == KindObject ? item->data(0, kRoleObject).toInt() : -1, true};
    updating_ = true;
    // Only the canvas is redrawn: rebuilding the tree would delete its items while it is still
    // reporting the selection.
    rebuildCanvas();
    updating_ = false;
    showProperties();
}

void ReportDesigner::sceneSelectionChanged()
{
    if (updating_)
        return;
    const QList<QGraphicsItem*> items = scene_->selectedItems();
    // A click beside the objects leaves the last selection in place, so the property panel does
    // not change.
    if (items.isEmpty())
        return;
    selection_ = {BandType(items.first()->data(0).toInt()), items.first()->data(1).toInt(), true};
    updating_ = true;
    // The tree alone is rebuilt, for the opposite reason: the canvas item just clicked must
    // survive, as a drag may begin with this press.
    rebuildTree();
    updating_ = false;
    showProperties();
}

// Fills the property page for the selection: an object, else a band, else the page. The widgets
// signal while they are being set, and updating_ keeps half-filled panels from being written into
// the template.
void ReportDesigner::showProperties()
{
    updating_ = true;
    if (TextObject* o = selectedObject()) {
        propertyPages_->setCurrentIndex(2);
        // Setting the same text again would move the cursor to the start of the box.
        if (text_->toPlainText() != o->text)
            text_->setPlainText(o->text);
        x_->setValue(o->x);
        y_->setValue(o->y);
        width_->setValue(o->width);
        height_->setValue(o->height);
        fontFamily_->setText(o->font.family);
        fontSize_->setValue(o->font.pointSize);
        bold_->setChecked(o->font.bold);
        italic_->setChecked(o->font.italic);
        underline_->setChecked(o->font.underline);
        wordWrap_->setChecked(o->wordWrap);
        hAlign_->setCurrentIndex(int(o->hAlign));
        vAlign_->setCurrentIndex(int(o->vAlign));
        frameLeft_->setChecked(o->frame.left);
        frameTop_->setChecked(o->frame.top);
        frameRight_->setChecked(o->frame.right);
        frameBottom_->setChecked(o->frame.bottom);
        numberFormat_->setText(o->numberFormat);
        // findData gives -1 for a kind the list does not have; the first entry is shown then.
        barcode_->setCurrentIndex(std::max(0, barcode_->findData(o->barcode)));
    } else if (selection_.valid && layout_.band(selection_.band)) {
        propertyPages_->setCurrentIndex(1);
        bandHeight_->setValue(layout_.band(selection_.band)->height);
    } else {
        propertyPages_->setCurrentIndex(0);
        const PageSetup& p = layout_.page;
        int paperIndex = -1;
        for (int i = 0; i < paper_->count(); ++i) {
            const QSizeF s = paper_->itemData(i).toSizeF();
            // The tolerance lets a template with 216 × 279 match the Letter entry of 215.9 ×
            // 279.4.
            if (std::abs(s.width() - p.width) < 0.5 && std::abs(s.height() - p.height) < 0.5)
                paperIndex = i;
        }
        if (paperIndex < 0) {
            // A size not in the list becomes an entry of its own. Otherwise the box would show a
            // wrong paper, and the next change of a margin would store it.
            paper_->addItem(QStringLiteral("自定义 (%1×%2)").arg(p.width).arg(p.height), QSizeF(p.width, p.height));
            paperIndex = paper_->count() - 1;
        }
        paper_->setCurrentIndex(paperIndex);
        landscape_->setChecked(p.landscape);
        marginLeft_->setValue(p.marginLeft);
        marginTop_->setValue(p.marginTop);
        marginRight_->setValue(p.marginRight);
        marginBottom_->setValue(p.marginBottom);
    }
    updating_ = false;
}

void ReportDesigner::applyObjectProperties()
{
    if (updating_)
        return;
    TextObject* o = selectedObject();
    if (!o)
        return;
    // The changes are made on a copy so that it can be compared with the object: signals that
    // alter nothing neither mark the report as changed nor redraw.
    TextObject changed = *o;
    changed.text = text_->toPlainText();
    changed.x = x_->value();
    changed.y = y_->value();
    // At least 1 mm, though the box allows 0, so that the object stays visible on the canvas.
    changed.width = std::max(1.0, width_->value());
    changed.height = std::max(1.0, height_->value());
    // An empty font box, as while a new name is being typed, keeps the font the object had.
    changed.font.family = fontFamily_->text().trimmed().isEmpty() ? o->font.family : fontFamily_->text().trimmed();
    changed.font.pointSize = fontSize_->value();
    changed.font.bold = bold_->isChecked();
    changed.font.italic = italic_->isChecked();
    changed.font.underline = underline_->isChecked();
    changed.wordWrap = wordWrap_->isChecked();
    changed.hAlign = HAlign(hAlign_->currentIndex());
    changed.vAlign = VAlign(vAlign_->currentIndex());
    changed.frame.left = frameLeft_->isChecked();
    changed.frame.top = frameTop_->isChecked();
    changed.frame.right = frameRight_->isChecked();
    changed.frame.bottom = frameBottom_->isChecked();
    changed.numberFormat = numberFormat_->text().trimmed();
    changed.barcode = barcode_->currentData().toString();
    if (changed == *o)
        return;
    *o = changed;
    setModified();
    updating_ = true;
    rebuildCanvas();
    // The tree shows the text; refresh that line only, keeping the focus in the box.
    if (QTreeWidgetItem* item = tree_->currentItem())
        item->setText(0, o->name + QStringLiteral(": ") + o->text.left(40));
    updating_ = false;
}

void ReportDesigner::applyBandProperties()
{
    if (updating_ || !selection_.valid)
        return;
    Band* band = layout_.band(selection_.band);
    // Compared first, so that showing a band's height does not count as changing it. Objects keep
    // their place and size when the band's height changes.
    if (!band || band->height == bandHeight_->value())
        return;
    band->height = bandHeight_->value();
    setModified();
    updating_ = true;
    // Bands further down move with the new height; the tree shows no heights and stays as it is.
    rebuildCanvas();
    updating_ = false;
}

void ReportDesigner::applyPageProperties()
{
    if (updating_)
        return;
    PageSetup p = layout_.page;
    const QSizeF size = paper_->currentData().toSizeF();
    // Without a current entry the data gives an invalid size, and the page keeps the one it has.
    if (size.isValid()) {
        p.width = size.width();
        p.height = size.height();
    }
    p.landscape = landscape_->isChecked();
    p.marginLeft = marginLeft_->value();
    p.marginTop = marginTop_->value();
    p.marginRight = marginRight_->value();
    p.marginBottom = marginBottom_->value();
    // The controls are read together, so one that reports a value already in the template ends
    // here.
    if (p == layout_.page)
        return;
    layout_.page = p;
    setModified();
    updating_ = true;
    // Margins and paper decide the printable width and the position of the bands, so the whole
    // canvas is drawn again; the tree does not depend on them.
    rebuildCanvas();
    updating_ = false;
}

} // namespace print
