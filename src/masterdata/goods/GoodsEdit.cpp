/*
 * Runs the editing form for one goods record: tabbed pages bound to dtsBaseInfo, a grid of
 * component lines, inspection modes and a picture. InitForm lets the base form open the record and
 * then loads everything that hangs on it. From then on the bound boxes work on dtsBaseInfo, while
 * component lines stay in a local-only data set and the picture in picture_. SaveRecord brings the
 * three together in one transaction, and a failure after the record was written rebuilds the
 * unsaved edit. EditMode decides throughout whether the user may change anything.
 */
#include "masterdata/goods/GoodsEdit.h"

#include "platform/db/Connection.h"
#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/RecordKeys.h"
#include "common/Rights.h"
#include "masterdata/goods/GoodsCatalogue.h"
#include "masterdata/goods/GoodsType.h"
#include "masterdata/lookups/SelectGoods.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormMessages.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace goods {

namespace {

// The whole goods record with its category's name.
const QString kRecordSql = QStringLiteral(
    "Select a.*,c.GoodsTypeName From JBGoods a Left Join JBGoodsType c On a.GoodsTypeNo=c.GoodsTypeNo Where 1=1");

// The alias c is the component, which supplies the code, name, unit and model shown in the grid.
// The left join keeps a line whose component record is missing; those columns are then null.
const QString kCombineSql = QStringLiteral(
    "Select a.*,c.GoodsCode,c.GoodsName,c.BaseUnit,c.Model From JBGoodsCombine a "
    "  Left Join JBGoods b On a.GoodsNo=b.GoodsNo   Left Join JBGoods c On a.CGoodsNo=c.GoodsNo "
    "Where a.GoodsNo=:GoodsNo ");

// Covers both states in which the current row holds changes that are not posted yet, so callers
// can post before they read rows or move on.
bool isEditing(const db::DataSet& dataSet)
{
    return dataSet.state() == db::DataSetState::Edit || dataSet.state() == db::DataSetState::Insert;
}

// A count is given when it is a number other than 0.
bool countGiven(const db::Field& field)
{
    // The order of the tests matters: validity and null are settled before the number is read.
    // Null and 0 both count as not given, while 12 or 0.5 counts as given.
    return field.isValid() && !field.isNull() && field.asFloat() != 0.0;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Builds and connects the widgets but reads no data; that waits for InitForm.
TfrmGoodsEdit::TfrmGoodsEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmGoodsEdit"), owner)
{
    setWindowTitle(QStringLiteral("商品资料编辑"));
    ModuleCaption = QStringLiteral("商品资料");

    // These sets start without a connection. Each loading method assigns the form's connection
    // just before it opens its set.
    dtsCombine = new db::DataSet(nullptr, this);
    dtsCombine->setObjectName(QStringLiteral("dtsCombine"));
    dtsBarCode = new db::DataSet(nullptr, this);
    dtsBarCode->setObjectName(QStringLiteral("dtsBarCode"));
    dtsBrand = new db::DataSet(nullptr, this);
    dtsBrand->setObjectName(QStringLiteral("dtsBrand"));

    // Top: code and name.
    auto* top = new QWidget(pnlBody);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    // boundEdit creates the boxes under pnlBody; adding them to this layout moves them into the
    // top row.
    edtGoodsCode = boundEdit(QStringLiteral("GoodsCode"), QStringLiteral("edtGoodsCode"));
    edtGoodsName = boundEdit(QStringLiteral("GoodsName"), QStringLiteral("edtGoodsName"));
    topLayout->addWidget(new QLabel(QStringLiteral("商品编号"), top));
    topLayout->addWidget(edtGoodsCode, 1);
    topLayout->addSpacing(12);
    topLayout->addWidget(new QLabel(QStringLiteral("商品名称"), top));
    topLayout->addWidget(edtGoodsName, 2);

    pgcGoods = new QTabWidget(pnlBody);
    pgcGoods->setObjectName(QStringLiteral("pgcGoods"));
    tsBase = buildBasePage();
    tsPrice = buildPricePage();
    tsOther = buildOtherPage();
    tsCombine = buildCombinePage();
    tsCheck = buildCheckPage();
    pgcGoods->addTab(tsBase, QStringLiteral("基本信息"));
    pgcGoods->addTab(tsPrice, QStringLiteral("其它价格"));
    pgcGoods->addTab(tsOther, QStringLiteral("其他信息"));
    pgcGoods->addTab(tsCombine, QStringLiteral("商品组成"));
    pgcGoods->addTab(tsCheck, QStringLiteral("质检信息"));

    // Bottom row: the goods' flags.
    auto* flags = new QWidget(pnlBody);
    auto* flagsLayout = new QHBoxLayout(flags);
    flagsLayout->setContentsMargins(0, 0, 0, 0);
    // Makes a check box tied to one field of the record. The pointer returned is kept for the
    // combine flag alone, because clicking that box also switches a page.
    auto flag = [&](const QString& text, const QString& field, const char* name) {
        auto* box = new ui::DBCheckBox(text, flags);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataField(dtsBaseInfo, field);
        flagsLayout->addWidget(box);
        return box;
    };
    flag(QStringLiteral("停止"), QStringLiteral("StopFlag"), "chkStop");
    flag(QStringLiteral("新商品"), QStringLiteral("NewFlag"), "chkNew");
    flag(QStringLiteral("非存库商品"), QStringLiteral("StoreFlag"), "chkStore");
    flag(QStringLiteral("非折扣商品"), QStringLiteral("DiscountFlag"), "chkDiscount");
    chkCombine = flag(QStringLiteral("可拆分/组装"), QStringLiteral("CombineFlag"), "chkCombine");
    flag(QStringLiteral("批号管理"), QStringLiteral("IsLotLotNo"), "chkLotNo");
    flagsLayout->addStretch(1);
    // Ticking shows the component page when hidden and hides it when shown.
    connect(chkCombine, &QCheckBox::clicked, this,
            [this] { ShowCombinePage(!pgcGoods->isTabVisible(pgcGoods->indexOf(tsCombine))); });

    bodyLayout->addWidget(top, 0, 0, 1, 2);
    bodyLayout->addWidget(pgcGoods, 1, 0, 1, 2);
    bodyLayout->addWidget(flags, 2, 0, 1, 2);
    FirstInput = edtGoodsCode;

    // A new goods takes the category the opener preset.
    dtsBaseInfo->setAfterInsert([this](db::DataSet& record) {
        // Number and name are set together. The name comes from the join in the record query, so
        // with the number alone the category box would stay blank until the record is read again.
        // An empty preset leaves both fields untouched.
        if (!DefaultTypeNo.isEmpty()) {
            record.fieldByName(QStringLiteral("GoodsTypeNo")).setAsString(DefaultTypeNo);
            record.fieldByName(QStringLiteral("GoodsTypeName")).setAsString(DefaultTypeName);
        }
    });
    // The cost box is bound to no field, so these three signals are what keeps its text in step
    // with the record.
    connect(dtsBaseInfo, &db::DataSet::reset, this, &TfrmGoodsEdit::refreshCostPrice);
    connect(dtsBaseInfo, &db::DataSet::stateChanged, this, &TfrmGoodsEdit::refreshCostPrice);
    connect(dtsBaseInfo, &db::DataSet::rowChanged, this, &TfrmGoodsEdit::refreshCostPrice);

    // Enter in the barcode box looks its text up in the catalogue; Enter in
    // the code box and the rate boxes looks the code up. Seen before the
    // form's keys move the focus on.
    qApp->installEventFilter(this);
    resize(760, 560);
}

TfrmGoodsEdit::~TfrmGoodsEdit() = default;

// The text boxes tied to the record are made here. They begin as children of pnlBody, and the page
// builders move them to their page by setParent or through a layout.
ui::DBEdit* TfrmGoodsEdit::boundEdit(const QString& field, const QString& objectName)
{
    auto* edit = new ui::DBEdit(pnlBody);
    edit->setObjectName(objectName);
    edit->setDataField(dtsBaseInfo, field);
    return edit;
}

// ---- Pages -------------------------------------------------------------------------------

QWidget* TfrmGoodsEdit::buildBasePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    // The lambda sees row by reference, so each ++row between calls moves the following pairs
    // down. A pair takes two grid columns: column 1 puts its caption in 1*2 = 2 and its input in
    // 3.
    auto pair = [&](int column, const QString& text, QWidget* input) {
        input->setParent(page);
        grid->addWidget(caption(text, page), row, column * 2);
        grid->addWidget(input, row, column * 2 + 1);
    };
    auto edit = [&](const QString& field, const char* name) { return boundEdit(field, QString::fromLatin1(name)); };

    auto* type = new QWidget;
    auto* typeLayout = new QHBoxLayout(type);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    edtGoodsTypeName = edit(QStringLiteral("GoodsTypeName"), "edtGoodsTypeName");
    // The category is stored by number and shown by name. A typed name would leave GoodsTypeNo as
    // it was, so the box is read-only and changes go through PickGoodsType.
    edtGoodsTypeName->setReadOnly(true);
    btnGoodsType = new QToolButton(type);
    btnGoodsType->setObjectName(QStringLiteral("btnGoodsType"));
    btnGoodsType->setText(QStringLiteral("…"));
    typeLayout->addWidget(edtGoodsTypeName, 1);
    typeLayout->addWidget(btnGoodsType);
    connect(btnGoodsType, &QToolButton::clicked, this, &TfrmGoodsEdit::PickGoodsType);
    cbxBrand = new ui::DBLookupCombo;
    cbxBrand->setObjectName(QStringLiteral("cbxBrand"));
    // The combo writes the brand's number into the record; openBrands supplies the pairs of number
    // and name it offers.
    cbxBrand->setDataField(dtsBaseInfo, QStringLiteral("BrandNo"));
    pair(0, QStringLiteral("商品类别"), type);
    pair(1, QStringLiteral("品牌名称"), cbxBrand);
    ++row;
    edtBarCode = edit(QStringLiteral("BarCode"), "edtBarCode");
    pair(0, QStringLiteral("条码编号"), edtBarCode);
    pair(1, QStringLiteral("型号规格"), edit(QStringLiteral("Model"), "edtModel"));
    ++row;
    pair(0, QStringLiteral("产    地"), edit(QStringLiteral("ProduceArea"), "edtProduceArea"));
    pair(1, QStringLiteral("厂    家"), edit(QStringLiteral("ProduceName"), "edtProduceName"));
    ++row;
    pair(0, QStringLiteral("颜    色"), edit(QStringLiteral("Clolor"), "edtColor"));
    pair(1, QStringLiteral("重    量"), edit(QStringLiteral("Weight"), "edtWeight"));
    ++row;
    edtBaseUnit = edit(QStringLiteral("BaseUnit"), "edtBaseUnit");
    pair(0, QStringLiteral("基本单位"), edtBaseUnit);
    ++row;
    // The two counts run in opposite directions from the base unit. With a box as base unit, a
    // small count of 12 means 12 pieces in one box, and a big count of 10 means 10 boxes in one
    // big unit. CheckInputs refuses a unit without its count and a count without its unit.
    edtSmallUnit = edit(QStringLiteral("SmallUnit"), "edtSmallUnit");
    edtSmallUnitQty = edit(QStringLiteral("SmallUnitQty"), "edtSmallUnitQty");
    edtSmallUnitQty->setToolTip(QStringLiteral("输入基本单位内装小件的数量"));
    pair(0, QStringLiteral("小件单位"), edtSmallUnit);
    pair(1, QStringLiteral("小件内装数"), edtSmallUnitQty);
    ++row;
    edtBigUnit = edit(QStringLiteral("BigUnit"), "edtBigUnit");
    edtBigUnitQty = edit(QStringLiteral("BigUnitQty"), "edtBigUnitQty");
    edtBigUnitQty->setToolTip(QStringLiteral("输入大件单位内装基本单位数量"));
    pair(0, QStringLiteral("大件单位"), edtBigUnit);
    pair(1, QStringLiteral("大件内装数"), edtBigUnitQty);
    ++row;
    pair(0, QStringLiteral("参考进价"), edit(QStringLiteral("BRefPrice"), "edtBRefPrice"));
    pair(1, QStringLiteral("参考销价"), edit(QStringLiteral("SRefPrice"), "edtSRefPrice"));
    ++row;
    auto* source = new QGroupBox(QStringLiteral("产品来源"), page);
    auto* sourceLayout = new QHBoxLayout(source);
    // These are three separate flags and not one choice, so a goods can be bought, made in house
    // and made outside at the same time.
    for (const auto& [text, field, name] : {std::tuple{"外购", "IsBuy", "chkIsBuy"}, std::tuple{"自制", "IsSelfWork", "chkIsSelfWork"},
                                            std::tuple{"委外", "IsOutWork", "chkIsOutWork"}}) {
        auto* box = new ui::DBCheckBox(QString::fromUtf8(text), source);
        box->setObjectName(QString::fromLatin1(name));
        box->setDataField(dtsBaseInfo, QString::fromLatin1(field));
        sourceLayout->addWidget(box);
    }
    sourceLayout->addStretch(1);
    grid->addWidget(source, row, 0, 1, 4);
    ++row;
    auto* memo = edit(QStringLiteral("Memo"), "edtMemo");
    memo->setParent(page);
    grid->addWidget(caption(QStringLiteral("备    注"), page), row, 0);
    grid->addWidget(memo, row, 1, 1, 3);
    // The row below the memo takes the spare height, which keeps the input rows packed at the top.
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* TfrmGoodsEdit::buildPricePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto place = [&](int row, int column, const QString& text, QWidget* input) {
        input->setParent(page);
        grid->addWidget(caption(text, page), row, column * 2);
        grid->addWidget(input, row, column * 2 + 1);
    };
    place(0, 0, QStringLiteral("最高进价"), boundEdit(QStringLiteral("MaxBPrice"), QStringLiteral("edtMaxBPrice")));
    place(0, 1, QStringLiteral("最低销价"), boundEdit(QStringLiteral("MinSPrice"), QStringLiteral("edtMinSPrice")));
    const char* const buyLevels[] = {"进价级别一", "进价级别二", "进价级别三", "进价级别四"};
    const char* const saleLevels[] = {"销价一级别", "销价二级别", "销价三级别", "销价四级别"};
    // The index runs from 0 to 3 while field names and grid rows count from 1. For i = 2 the
    // fields BPriceLevel3 and SPriceLevel3 land side by side in row 3, below the two limits in row
    // 0.
    for (int i = 0; i < 4; ++i) {
        place(1 + i, 0, QString::fromUtf8(buyLevels[i]),
              boundEdit(QStringLiteral("BPriceLevel%1").arg(i + 1), QStringLiteral("edtBPriceLevel%1").arg(i + 1)));
        place(1 + i, 1, QString::fromUtf8(saleLevels[i]),
              boundEdit(QStringLiteral("SPriceLevel%1").arg(i + 1), QStringLiteral("edtSPriceLevel%1").arg(i + 1)));
    }
    // A plain line edit and not a bound one: refreshCostPrice writes its text, and nothing in it
    // flows back to the record.
    edtCostPrice = new QLineEdit;
    edtCostPrice->setObjectName(QStringLiteral("edtCostPrice"));
    edtCostPrice->setReadOnly(true);
    place(5, 0, QStringLiteral("成 本 价"), edtCostPrice);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* TfrmGoodsEdit::buildOtherPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* grid = new QGridLayout(left);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Grid and parent are passed in because the same helper fills both the page's own grid and the
    // grids inside the group boxes.
    auto place = [&](QGridLayout* into, QWidget* parent, int r, int column, const QString& text, const QString& field,
                     const QString& name) {
        ui::DBEdit* input = boundEdit(field, name);
        input->setParent(parent);
        into->addWidget(caption(text, parent), r, column * 2);
        into->addWidget(input, r, column * 2 + 1);
        return input;
    };
    place(grid, left, row, 0, QStringLiteral("最高库存"), QStringLiteral("MaxStorage"), QStringLiteral("edtMaxStorage"));
    // The postfix increment uses the current row and then moves down. Both stock limits therefore
    // share row 0, the validity days take row 1, and the groups follow from row 2.
    place(grid, left, row++, 1, QStringLiteral("最低库存"), QStringLiteral("MinStorage"), QStringLiteral("edtMinStorage"));
    place(grid, left, row++, 0, QStringLiteral("有效期(天)"), QStringLiteral("ValiDay"), QStringLiteral("edtValiDay"));
    auto group = [&](const QString& title, const std::vector<std::tuple<QString, QString, QString>>& boxes) {
        auto* box = new QGroupBox(title, left);
        auto* boxGrid = new QGridLayout(box);
        int column = 0;
        for (const auto& [text, field, name] : boxes) {
            // Two boxes go on a line. Of three boxes, the first and second take row 0, since 0/2
            // and 1/2 are 0, and the third takes row 1 on the left.
            place(boxGrid, box, column / 2, column % 2, text, field, name);
            ++column;
        }
        grid->addWidget(box, row++, 0, 1, 4);
    };
    group(QStringLiteral("小单位价格"), {{QStringLiteral("参考进价"), QStringLiteral("SUBRefPrice"), QStringLiteral("edtSUBRefPrice")},
                                    {QStringLiteral("参考销价"), QStringLiteral("SUSRefPrice"), QStringLiteral("edtSUSRefPrice")}});
    group(QStringLiteral("大单位价格"), {{QStringLiteral("参考进价"), QStringLiteral("BUBRefPrice"), QStringLiteral("edtBUBRefPrice")},
                                    {QStringLiteral("参考销价"), QStringLiteral("BUSRefPrice"), QStringLiteral("edtBUSRefPrice")}});
    group(QStringLiteral("MRP信息"), {{QStringLiteral("生产提前期"), QStringLiteral("SCLateDate"), QStringLiteral("edtSCLateDate")},
                                     {QStringLiteral("采购提前期"), QStringLiteral("CGLateDate"), QStringLiteral("edtCGLateDate")},
                                     {QStringLiteral("委外提前期"), QStringLiteral("WWLateDate"), QStringLiteral("edtWWLateDate")}});
    grid->setRowStretch(row, 1);

    auto* pictureBox = new QGroupBox(QStringLiteral("图片"), page);
    auto* pictureLayout = new QVBoxLayout(pictureBox);
    imgPicture = new QLabel(pictureBox);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    // The fixed size is also the frame that showPicture scales to, so a large picture cannot
    // stretch the page.
    imgPicture->setFixedSize(200, 200);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    btnAddPicture = new QPushButton(QStringLiteral("新增图片"), pictureBox);
    btnAddPicture->setObjectName(QStringLiteral("btnAddPicture"));
    btnDeletePicture = new QPushButton(QStringLiteral("删除图片"), pictureBox);
    btnDeletePicture->setObjectName(QStringLiteral("btnDeletePicture"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAddPicture);
    buttons->addWidget(btnDeletePicture);
    pictureLayout->addWidget(imgPicture, 0, Qt::AlignHCenter);
    pictureLayout->addLayout(buttons);
    pictureLayout->addStretch(1);
    connect(btnAddPicture, &QPushButton::clicked, this, [this] {
        // The button is disabled in view mode as well; this test makes sure a click changes
        // nothing there.
        if (EditMode == ViewMode)
            return;
        const QString file = ui::chooseOpenFile(
            QString(), QStringLiteral("All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
                                      "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp"));
        // An empty file name leaves the present picture as it is.
        if (!file.isEmpty())
            LoadPictureFile(file);
    });
    connect(btnDeletePicture, &QPushButton::clicked, this, [this] {
        if (EditMode != ViewMode)
            ClearPicture();
    });

    layout->addWidget(left, 1);
    layout->addWidget(pictureBox);
    return page;
}

QWidget* TfrmGoodsEdit::buildCombinePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    dbgCombine = new ui::DataGrid(page);
    dbgCombine->setObjectName(QStringLiteral("dbgCombine"));
    dbgCombine->setDataSet(dtsCombine);
    dbgCombine->setAppendsRows(true);
    // The name, model and unit columns are filled from the goods record by FillCombineLine, not
    // stored with the line.
    dbgCombine->setColumns({ui::GridColumn::fixed(QStringLiteral("GoodsCode"), QStringLiteral("商品代码"), 100, false),
                            ui::GridColumn::fixed(QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 160, true),
                            ui::GridColumn::fixed(QStringLiteral("Model"), QStringLiteral("规格"), 100, true),
                            ui::GridColumn::fixed(QStringLiteral("BaseUnit"), QStringLiteral("基本单位"), 70, true),
                            ui::GridColumn::fixed(QStringLiteral("Quantity"), QStringLiteral("数量"), 80, false),
                            ui::GridColumn::fixed(QStringLiteral("LoseRate"), QStringLiteral("损耗率(%)"), 80, false)});
    layout->addWidget(dbgCombine);
    popCombine = new QMenu(dbgCombine);
    popCombine->setObjectName(QStringLiteral("popCombine"));
    QAction* deleteLine = popCombine->addAction(QStringLiteral("删除行"));
    deleteLine->setObjectName(QStringLiteral("mnuDeleteLine"));
    connect(deleteLine, &QAction::triggered, this, &TfrmGoodsEdit::DeleteCombineLine);
    dbgCombine->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view reports the requested position relative to its viewport, so the viewport does
    // the mapping to screen coordinates. Mapping from the grid itself would shift the menu by the
    // headers.
    connect(dbgCombine, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popCombine->popup(dbgCombine->viewport()->mapToGlobal(at)); });
    // A double click searches with an empty text, which matches no goods that has a name and a
    // code, so the picker opens. The column is found by its field name, so the test holds if the
    // columns are rearranged.
    connect(dbgCombine, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!dbgCombine->isReadOnly() && index.column() == dbgCombine->columnOfField(QStringLiteral("GoodsCode")))
            ResolveCombineGoods(QString());
    });
    // A code or name typed into the goods cell is looked up as a double click does.
    dtsCombine->setOnFieldChange([this](db::Field field) {
        // fillingLine_ is set while FillCombineLine writes the same field; without the test its
        // own write would start another lookup. The call is queued so that the field change can
        // finish before the lookup rewrites the row or opens a modal dialog. The text is captured
        // by value because the lambda runs later.
        if (!fillingLine_ && field.name().compare(QLatin1String("GoodsCode"), Qt::CaseInsensitive) == 0
            && !field.asString().trimmed().isEmpty())
            QMetaObject::invokeMethod(this, [this, text = field.asString().trimmed()] { ResolveCombineGoods(text); },
                                      Qt::QueuedConnection);
    });
    return page;
}

QWidget* TfrmGoodsEdit::buildCheckPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const QStringList modes = {QStringLiteral("免检"), QStringLiteral("全检"), QStringLiteral("抽检")};
    // Captions and values match by position: 0 is no inspection, 1 full inspection and 2 sampling.
    // ApplyInspectionModes relies on 2 being sampling.
    const QStringList values = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    // The prefix builds the field names of an area. CG gives CGQtyCheck for the mode, CGYSRate for
    // the acceptance rate and CGJSRate for the rejection rate.
    const std::vector<std::pair<QString, QString>> areas = {{QStringLiteral("CG"), QStringLiteral("采购")},
                                                            {QStringLiteral("XS"), QStringLiteral("销售")},
                                                            {QStringLiteral("SC"), QStringLiteral("生产")},
                                                            {QStringLiteral("WW"), QStringLiteral("委外")},
                                                            {QStringLiteral("KC"), QStringLiteral("库存")}};
    for (const auto& [prefix, title] : areas) {
        InspectionArea area;
        area.prefix = prefix;
        auto* row = new QWidget(page);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        area.mode = new ui::DBRadioGroup(title, modes, values, row);
        area.mode->setObjectName(QStringLiteral("rg%1QtyCheck").arg(prefix));
        area.mode->setDataField(dtsBaseInfo, prefix + QStringLiteral("QtyCheck"));
        // Both rates and their labels sit in one container, so that they can be shown or hidden
        // with a single call.
        area.rates = new QWidget(row);
        auto* rates = new QHBoxLayout(area.rates);
        area.acceptRate = boundEdit(prefix + QStringLiteral("YSRate"), QStringLiteral("edt%1YSRate").arg(prefix));
        area.rejectRate = boundEdit(prefix + QStringLiteral("JSRate"), QStringLiteral("edt%1JSRate").arg(prefix));
        for (ui::DBEdit* rate : {area.acceptRate, area.rejectRate}) {
            rate->setParent(area.rates);
            rate->setFixedWidth(70);
        }
        rates->addWidget(new QLabel(QStringLiteral("允收率"), area.rates));
        rates->addWidget(area.acceptRate);
        rates->addWidget(new QLabel(QStringLiteral("%"), area.rates));
        rates->addSpacing(10);
        rates->addWidget(new QLabel(QStringLiteral("拒收率"), area.rates));
        rates->addWidget(area.rejectRate);
        rates->addWidget(new QLabel(QStringLiteral("%"), area.rates));
        rowLayout->addWidget(area.mode, 1);
        rowLayout->addWidget(area.rates);
        layout->addWidget(row);
        // Sales inspection is kept but not shown.
        row->setVisible(prefix != QLatin1String("XS"));
        // Rates are cleared only after a click. InitForm applies the modes with false, so merely
        // opening a record does not change it.
        connect(area.mode, &ui::DBRadioGroup::clicked, this, [this] {
            if (EditMode != ViewMode)
                ApplyInspectionModes(true);
        });
        // The stored struct holds pointers to the widgets. Later loops over this list enable the
        // modes, show the rates, set the defaults of a new goods and recognise the rate boxes in
        // eventFilter.
        inspection.push_back(area);
    }
    layout->addStretch(1);
    return page;
}

// ---- Opening -------------------------------------------------------------------------------

void TfrmGoodsEdit::InitForm()
{
    // The editor reads the whole record, whatever list or picker opened it.
    RecordTable = QStringLiteral("JBGoods");
    KeyField = QStringLiteral("GoodsNo");
    RecordSql = kRecordSql;
    // The form object can be opened more than once, so a picture left from the previous record is
    // dropped first.
    picture_ = QImage();
    pictureChanged_ = false;
    // The record settings above have to be in place before this call, and everything below reads
    // dtsBaseInfo, which has to be open by then.
    TfrmRootSet::InitForm();
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        // A new goods starts as one that can be taken apart or assembled, so the component page is
        // visible from the start.
        dtsBaseInfo->fieldByName(QStringLiteral("CombineFlag")).setAsInteger(1);
        // A new goods is stored without inspection (0, 免检), and shows it so.
        for (const InspectionArea& area : inspection)
            if (db::Field mode = dtsBaseInfo->fieldByName(area.mode->dataField()); mode.isNull())
                mode.setAsInteger(0);
    }
    openBrands();
    LoadCombineLines();
    loadPictureFromRecord();
    loadBarCodes();
    ApplyInspectionModes(false);
    // On opening, the page follows the stored flag; afterwards the clicks on the check box switch
    // it.
    ShowCombinePage(dtsBaseInfo->fieldByName(QStringLiteral("CombineFlag")).asInteger() != 0);
    pgcGoods->setCurrentIndex(0);
    // The cost rule is applied to the field first and the box is refilled after it, because the
    // box holds a copy of the field's display text and would otherwise keep the earlier one.
    common::ApplyCostVisibility(connection(), *dtsBaseInfo, QStringLiteral("CostPrice"));
    refreshCostPrice();
    enableOwnControls();
}

// Brings the controls that need special handling in line with EditMode. InitForm calls it last, so
// these settings stand over those made while the form was being opened.
void TfrmGoodsEdit::enableOwnControls()
{
    const bool editable = EditMode != ViewMode;
    cbxBrand->setEnabled(editable);
    btnGoodsType->setEnabled(editable);
    btnAddPicture->setEnabled(editable);
    btnDeletePicture->setEnabled(editable);
    for (const InspectionArea& area : inspection)
        area.mode->setEnabled(editable);
    // The category box stays enabled but read-only in every mode. It can then take the focus,
    // which eventFilter needs before Enter can open the category picker.
    edtGoodsTypeName->setEnabled(true);
    edtGoodsTypeName->setReadOnly(true);
    dbgCombine->setReadOnly(!editable);
    // Double click is left out of the triggers because on the code cell it starts the goods
    // search. A cell is opened for editing by typing or by the edit key.
    if (editable)
        dbgCombine->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

// Reads the brands that are not stopped and passes them to the combo. A null StopFlag counts as 0,
// so such a brand is offered. A brand with StopFlag 1 is missing from the list even when the
// record still holds its number.
void TfrmGoodsEdit::openBrands()
{
    if (dtsBrand->isOpen())
        dtsBrand->close();
    dtsBrand->setConnection(&connection());
    dtsBrand->setLockType(db::LockType::ReadOnly);
    dtsBrand->setCommandText(QStringLiteral("Select* From JBBrand Where IsNull(StopFlag,0)<>1"));
    dtsBrand->open();
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < dtsBrand->rowCount(); ++r)
        rows.emplace_back(dtsBrand->value(r, dtsBrand->fieldIndex(QStringLiteral("BrandNo"))).toString(),
                          dtsBrand->value(r, dtsBrand->fieldIndex(QStringLiteral("BrandName"))).toString());
    cbxBrand->setRows(rows);
}

// Read from the record on each call and not cached, so the queries and the component save use
// whatever key the record holds at that moment.
QString TfrmGoodsEdit::goodsKey() const
{
    return fieldText(QStringLiteral("GoodsNo"));
}

// Reads the lines of the current goods afresh. The set is closed first, so lines entered since the
// last save are dropped.
void TfrmGoodsEdit::LoadCombineLines()
{
    if (dtsCombine->isOpen())
        dtsCombine->close();
    dtsCombine->setConnection(&connection());
    dtsCombine->setLockType(db::LockType::BatchOptimistic);
    // The lines are written by the save itself, never by the data set.
    dtsCombine->setLocalOnly(true);
    dtsCombine->setCommandText(kCombineSql);
    dtsCombine->parameters().set(QStringLiteral("GoodsNo"), goodsKey());
    dtsCombine->open();
}

// Opens the additional barcodes of this goods, which live in a table apart from the record's own
// BarCode field. IsBarCodeUsed runs its own query on that table and does not use this set.
void TfrmGoodsEdit::loadBarCodes()
{
    if (dtsBarCode->isOpen())
        dtsBarCode->close();
    dtsBarCode->setConnection(&connection());
    dtsBarCode->setLockType(db::LockType::BatchOptimistic);
    dtsBarCode->setCommandText(QStringLiteral("Select * From JBGoodsBarCode Where GoodsNo=:GoodsNo"));
    dtsBarCode->parameters().set(QStringLiteral("GoodsNo"), goodsKey());
    dtsBarCode->open();
}

// The signals can arrive while the record is closed or empty, and the column may be absent; in
// those cases the box is blanked. The display text is copied, not the raw value, so it looks as
// the field itself would show it.
void TfrmGoodsEdit::refreshCostPrice()
{
    const db::Field cost = dtsBaseInfo->isOpen() && !dtsBaseInfo->isEmpty() ? dtsBaseInfo->findField(QStringLiteral("CostPrice"))
                                                                             : db::Field();
    edtCostPrice->setText(cost.isValid() ? cost.displayText() : QString());
}

void TfrmGoodsEdit::FormClose()
{
    // The image is released on closing instead of being held until the form is next opened.
    picture_ = QImage();
    imgPicture->clear();
    TfrmRootSet::FormClose();
}

// ---- Pages shown -----------------------------------------------------------------------------

void TfrmGoodsEdit::ShowCombinePage(bool shown)
{
    const int index = pgcGoods->indexOf(tsCombine);
    // The tab is hidden and not removed, so its index stays valid for the visibility test in the
    // check box handler.
    pgcGoods->setTabVisible(index, shown);
    // Showing the page reads the lines from the database again. Hiding it leaves the set open:
    // whether lines are saved depends on CombineFlag, not on the page being visible.
    if (shown)
        LoadCombineLines();
}

// Shows the two rates of an area when its mode is 2 and hides them for 0, 1 or null. With
// clearRates the hidden rates are emptied too, so none remain for an area that is not sampled.
// Changing purchasing from 2 to 1, for instance, hides its boxes and clears CGYSRate and CGJSRate.
void TfrmGoodsEdit::ApplyInspectionModes(bool clearRates)
{
    for (const InspectionArea& area : inspection) {
        // A closed record gives an invalid field, which counts as not sampled.
        const db::Field mode = dtsBaseInfo->isOpen() ? dtsBaseInfo->findField(area.prefix + QStringLiteral("QtyCheck")) : db::Field();
        const bool sampled = mode.isValid() && !mode.isNull() && mode.asInteger() == 2;
        area.rates->setVisible(sampled);
        if (!sampled && clearRates) {
            ui::beginEditing(*dtsBaseInfo);
            dtsBaseInfo->fieldByName(area.prefix + QStringLiteral("YSRate")).clear();
            dtsBaseInfo->fieldByName(area.prefix + QStringLiteral("JSRate")).clear();
        }
    }
}

// ---- Category ------------------------------------------------------------------------------------

void TfrmGoodsEdit::PickGoodsType()
{
    if (EditMode == ViewMode)
        return;
    TfrmGoodsType dialog(this);
    dialog.ShowModal();
    // An empty number means that no category was picked, and the record keeps the one it has.
    if (dialog.PickedNo.isEmpty())
        return;
    // The record must be in an editing state before its fields are written. Number and name are
    // then changed together, since the joined name does not follow the number until the record is
    // read again.
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("GoodsTypeNo")).setAsString(dialog.PickedNo);
    dtsBaseInfo->fieldByName(QStringLiteral("GoodsTypeName")).setAsString(dialog.PickedName);
}

// ---- Catalogue ------------------------------------------------------------------------------------

bool TfrmGoodsEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the whole application, so events of other windows pass through
    // here too. The cheap tests on event type and key come first, and nearly everything leaves at
    // once.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    auto* edit = qobject_cast<ui::DBEdit*>(watched);
    // isAncestorOf is true only within one window, so Enter in a dialog opened over this form is
    // left alone even if the form is its parent.
    if (!edit || !edit->hasFocus() || !isAncestorOf(edit))
        return false;
    // Enter in the category box is used up here by returning true. The other boxes reach the false
    // at the end, so their Enter still moves the focus after the lookup.
    if (edit == edtGoodsTypeName) {
        PickGoodsType();
        return true;
    }
    // The lookup overwrites fields, so it is skipped in view mode. The category box needs no such
    // test because PickGoodsType makes its own.
    if (EditMode == ViewMode)
        return false;
    const bool rateBox = std::any_of(inspection.begin(), inspection.end(), [edit](const InspectionArea& area) {
        return edit == area.acceptRate || edit == area.rejectRate;
    });
    // The text is taken from the box and not from the field, so the lookup does not depend on
    // whether the typed text has reached the record yet.
    if (edit == edtBarCode)
        PrefillFromCatalogue(edtBarCode->text().trimmed());
    else if (edit == edtGoodsCode || rateBox)
        PrefillFromCatalogue(edtGoodsCode->text().trimmed());
    return false;
}

// Fills the record from the catalogue row with this barcode. Name, barcode, model, unit and area
// are overwritten, also by blank values, while without a match nothing changes.
void TfrmGoodsEdit::PrefillFromCatalogue(const QString& barCode)
{
    std::optional<CatalogueGoods> found;
    // The error is shown here and goes no further, because this runs inside an event filter and Qt
    // does not support exceptions passing through its event handling. The record has not been
    // touched at this point.
    try {
        found = FindCatalogueGoods(barCode);
    } catch (const std::exception& error) {
        common::ShowError(QStringLiteral("读取商品目录失败：") + QString::fromStdString(error.what()));
        return;
    }
    if (!found)
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("GoodsName")).setAsString(found->goodsName);
    dtsBaseInfo->fieldByName(QStringLiteral("BarCode")).setAsString(found->barcode);
    // A code already entered wins: A1 stays A1, while an empty or blank code becomes the barcode.
    if (dtsBaseInfo->fieldByName(QStringLiteral("GoodsCode")).asString().trimmed().isEmpty())
        dtsBaseInfo->fieldByName(QStringLiteral("GoodsCode")).setAsString(found->barcode);
    dtsBaseInfo->fieldByName(QStringLiteral("Model")).setAsString(found->model);
    dtsBaseInfo->fieldByName(QStringLiteral("BaseUnit")).setAsString(found->unit);
    dtsBaseInfo->fieldByName(QStringLiteral("ProduceArea")).setAsString(found->produceArea);
}

// ---- Picture -------------------------------------------------------------------------------------

void TfrmGoodsEdit::loadPictureFromRecord()
{
    // Starting from a null image means that a missing field, a null, empty bytes and data that
    // cannot be decoded all end as no picture.
    picture_ = QImage();
    const db::Field field = dtsBaseInfo->isOpen() ? dtsBaseInfo->findField(QStringLiteral("Picture")) : db::Field();
    const QByteArray bytes = field.isValid() && !field.isNull() ? field.asBlob() : QByteArray();
    // StorePicture writes JPEG, so the same format is named for reading.
    if (!bytes.isEmpty())
        picture_.loadFromData(bytes, "JPG");
    showPicture();
}

void TfrmGoodsEdit::showPicture()
{
    if (picture_.isNull()) {
        imgPicture->clear();
        return;
    }
    // Only the shown copy is scaled; picture_ keeps its full size for saving. In the 200 by 200
    // frame an 800 by 400 image becomes 200 by 100, and a smaller one is enlarged in the same way.
    imgPicture->setPixmap(QPixmap::fromImage(
        picture_.scaled(imgPicture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TfrmGoodsEdit::LoadPictureFile(const QString& fileName)
{
    QImageReader reader(fileName);
    QImage image = reader.read();
    // The file is decoded completely before any member changes, so an unreadable file leaves the
    // present picture and the record alone.
    if (image.isNull()) {
        common::ShowError(QStringLiteral("所选文件不是有效的图片，请选择 JPG 或 BMP 图片！"));
        return false;
    }
    picture_ = image;
    pictureChanged_ = true;
    // This puts the record into editing so that there is a change to save. The Picture field
    // itself is filled later by StorePicture.
    ui::beginEditing(*dtsBaseInfo);
    showPicture();
    return true;
}

void TfrmGoodsEdit::ClearPicture()
{
    picture_ = QImage();
    // The field is emptied right here, so nothing is left for StorePicture to do and the flag goes
    // back to false, even if a new picture had been loaded before.
    pictureChanged_ = false;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("Picture")).clear();
    showPicture();
}

// Runs before the base form writes the record, so that the bytes are saved with the other fields.
// Whatever format the chosen file had, the record receives JPEG. A failed conversion throws, and
// SaveRecord then rolls back.
void TfrmGoodsEdit::StorePicture()
{
    // An unchanged picture keeps its stored bytes rather than being
    // compressed again on every save.
    if (picture_.isNull() || !pictureChanged_)
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture_.save(&buffer, "JPG"))
        throw std::runtime_error("the picture cannot be stored as JPEG");
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("Picture")).setValue(db::Value(bytes));
}

// ---- Component lines ----------------------------------------------------------------------------

void TfrmGoodsEdit::ResolveCombineGoods(const QString& text)
{
    // The text is tried as an exact name first and then as an exact code, so a goods named 100 is
    // taken before one whose code is 100. A query parameter cannot stand for a column, so the
    // column name is put in from this fixed list while the text stays a parameter.
    for (const char* column : {"GoodsName", "GoodsCode"}) {
        db::DataSet query(&connection());
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(QStringLiteral("Select GoodsNo From JBGoods  Where StopFlag=0 And CombineFlag=1 And %1=:Text")
                                 .arg(QString::fromLatin1(column)));
        query.parameters().set(QStringLiteral("Text"), text);
        query.open();
        if (!query.isEmpty()) {
            // If several goods match, the first row returned is taken.
            const QString key = query.field(0).asString();
            // FillCombineLine writes into the current line, so an empty set needs a line first.
            if (dtsCombine->isEmpty())
                dtsCombine->append();
            FillCombineLine(key);
            return;
        }
    }
    // Not found: the goods picker, offering active goods that may be
    // assembled; it sends the goods chosen back as GoodsPicked messages.
    masterdata::TfrmSelectGoods picker(this);
    picker.CodeText = text;
    picker.NameText = text;
    picker.ExtraWhere = QStringLiteral(" CombineFlag=1 ");
    // Nothing is read from the picker after it closes; the chosen goods have reached the grid
    // through handleMessage.
    picker.ShowModal();
}

// Puts a goods into the current component line, starting with quantity 1 even if the line held
// another goods and quantity before. An unknown number leaves the line as it was. The line is not
// posted here; handleMessage and SaveCombineLines do that.
void TfrmGoodsEdit::FillCombineLine(const QString& goodsNo)
{
    db::DataSet goods(&connection());
    goods.setLockType(db::LockType::ReadOnly);
    goods.setCommandText(QStringLiteral("Select* From JBGoods Where GoodsNo=:goodsNo"));
    goods.parameters().set(QStringLiteral("goodsNo"), goodsNo);
    goods.open();
    if (goods.isEmpty())
        return;
    // Keeps the field change handler from looking up the code written below. Both ways out reset
    // it, since a flag left on would stop typed codes from being looked up.
    fillingLine_ = true;
    try {
        ui::beginEditing(*dtsCombine);
        // These four fields are for display. What SaveCombineLines stores of a line is CGoodsNo,
        // Quantity and LoseRate, together with the key of the edited goods.
        for (const char* name : {"GoodsCode", "GoodsName", "Model", "BaseUnit"})
            dtsCombine->fieldByName(QString::fromLatin1(name)).setValue(goods.fieldByName(QString::fromLatin1(name)).value());
        dtsCombine->fieldByName(QStringLiteral("CGoodsNo")).setAsString(goodsNo);
        dtsCombine->fieldByName(QStringLiteral("Quantity")).setAsInteger(1);
    } catch (...) {
        fillingLine_ = false;
        throw;
    }
    fillingLine_ = false;
    // The check comes after the fill, when the line already carries the component number. A goods
    // that is already listed costs the user this line and not the earlier one.
    if (common::IsDuplicated(*dtsCombine, QStringLiteral("CGoodsNo"), goodsNo)) {
        common::ShowInfo(QStringLiteral("商品") + goods.fieldByName(QStringLiteral("GoodsName")).asString()
                         + QStringLiteral(" 已存在！"));
        dtsCombine->deleteRecord();
    }
}

// Receives the goods chosen in the picker, one number in wParam per message. When lParam is 1 the
// cursor moves on, so that the next message fills another line; with other values it returns to
// the same line.
bool TfrmGoodsEdit::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::GoodsPicked)
        return TfrmRootSet::handleMessage(message, wParam, lParam);
    if (!dtsCombine->isOpen())
        LoadCombineLines();
    // The current line (an empty one appended after the last included) takes the goods.
    if (dtsCombine->isEmpty())
        dtsCombine->append();
    // The position is noted now because the fill may delete the line as a duplicate and the append
    // below moves the cursor.
    const int line = dtsCombine->recNo();
    FillCombineLine(QString::number(wParam));
    // The state is tested because a duplicate has been deleted by now and may leave nothing to
    // post.
    if (isEditing(*dtsCombine))
        dtsCombine->post();
    if (lParam == 1) {
        if (dtsCombine->isEmpty() || dtsCombine->recNo() >= dtsCombine->recordCount())
            dtsCombine->append();
        else
            dtsCombine->next();
    } else {
        dtsCombine->append();
        dtsCombine->setRecNo(std::max(1, std::min(line, dtsCombine->recordCount())));
        dtsCombine->edit();
    }
    return true;
}

void TfrmGoodsEdit::DeleteCombineLine()
{
    // The data set can have a current row while no cell is selected in the grid, so the grid is
    // asked too before a line is deleted.
    if (EditMode == ViewMode || !dtsCombine->isOpen() || dtsCombine->isEmpty() || !dbgCombine->currentIndex().isValid())
        return;
    dtsCombine->deleteRecord();
}

// Replaces the stored lines by deleting them all and inserting what the grid holds. It depends on
// SaveRecord's transaction: a failure between the delete and the last insert would otherwise lose
// lines. It also runs after the base save, so that the lines refer to a record already written.
void TfrmGoodsEdit::SaveCombineLines()
{
    db::Connection& connection = this->connection();
    db::Parameters key;
    key.set(QStringLiteral("GoodsNo"), goodsKey());
    connection.execute(QStringLiteral("Delete From JBGoodsCombine Where GoodsNo=:GoodsNo"), &key);
    // The delete has already run here, so saving with the combine flag off also removes the lines
    // stored earlier.
    if (dtsBaseInfo->fieldByName(QStringLiteral("CombineFlag")).asInteger() == 0 || !dtsCombine->isOpen())
        return;
    // A line still being edited is posted first, so that the loop reads its final values.
    if (isEditing(*dtsCombine))
        dtsCombine->post();
    const int component = dtsCombine->fieldIndex(QStringLiteral("CGoodsNo"));
    const int quantity = dtsCombine->fieldIndex(QStringLiteral("Quantity"));
    const int loseRate = dtsCombine->fieldIndex(QStringLiteral("LoseRate"));
    for (int row = 0; row < dtsCombine->rowCount(); ++row) {
        const QString componentNo = dtsCombine->value(row, component).toString();
        // Blank lines, such as the one appended while picking goods, have no component number and
        // are not stored.
        if (componentNo.isEmpty())
            continue;
        db::Parameters line;
        line.set(QStringLiteral("GoodsNo"), goodsKey());
        line.set(QStringLiteral("CGoodsNo"), componentNo);
        // An empty quantity is stored as null, which keeps it distinct from an entered 0. The loss
        // rate is passed as a number in either case.
        line.set(QStringLiteral("Quantity"), dtsCombine->isNull(row, quantity) ? db::Value() : db::Value(dtsCombine->value(row, quantity).toDouble()));
        line.set(QStringLiteral("LoseRate"), dtsCombine->value(row, loseRate).toDouble());
        connection.execute(QStringLiteral("Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity,LoseRate) "
                                          "Values(:GoodsNo,:CGoodsNo,:Quantity,:LoseRate)"),
                           &line);
    }
}

// ---- Saving ---------------------------------------------------------------------------------------

bool TfrmGoodsEdit::refuse(const QString& message, QWidget* focus)
{
    common::ShowInfo(message);
    // The focus may be null when no single box can be named as the cause. The result is false, so
    // a check can report and leave in one statement.
    if (focus)
        focus->setFocus();
    return false;
}

// Looks for the barcode among the main barcodes and then in the table of additional ones. In
// change mode the first query leaves out the goods being edited, or every save with an unchanged
// barcode would be refused: goods 7 may keep its own barcode, while goods 8 may not take it. In
// add mode there is no stored record to leave out.
bool TfrmGoodsEdit::IsBarCodeUsed(const QString& barCode)
{
    db::DataSet query(&connection());
    query.setLockType(db::LockType::ReadOnly);
    QString sql = QStringLiteral("Select GoodsNo From JBGoods Where BarCode=:BarCode ");
    query.parameters().set(QStringLiteral("BarCode"), barCode);
    if (EditMode == ChangeMode) {
        sql += QStringLiteral(" And GoodsNo<>:GoodsNo");
        query.parameters().set(QStringLiteral("GoodsNo"), goodsKey());
    }
    query.setCommandText(sql);
    query.open();
    if (!query.isEmpty())
        return true;
    db::DataSet extra(&connection());
    extra.setLockType(db::LockType::ReadOnly);
    extra.setCommandText(QStringLiteral("Select GoodsNo  From JBGoodsBarCode Where BarCode=:BarCode"));
    extra.parameters().set(QStringLiteral("BarCode"), barCode);
    extra.open();
    return !extra.isEmpty();
}

// The checks run in order and the first one that fails ends the method with its message, so the
// user sees one problem at a time. The generated code is written into the record even if a later
// check fails.
bool TfrmGoodsEdit::CheckInputs()
{
    if (!dtsBaseInfo->isOpen())
        return false;
    // An empty or blank code is replaced by the next numeric one. The same test follows again to
    // catch the case where no code could be produced.
    if (fieldText(QStringLiteral("GoodsCode")).trimmed().isEmpty()) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("GoodsCode"))
            .setAsString(common::NextNumericCode(connection(), QStringLiteral("JBGoods"), QStringLiteral("GoodsCode"), 5));
    }
    if (fieldText(QStringLiteral("GoodsCode")).trimmed().isEmpty())
        return refuse(QStringLiteral("商品编号不能为空"), edtGoodsCode);
    if (fieldText(QStringLiteral("GoodsName")).trimmed().isEmpty())
        return refuse(QStringLiteral("商品名称不能为空"), edtGoodsName);
    const bool smallUnit = !fieldText(QStringLiteral("SmallUnit")).trimmed().isEmpty();
    const bool bigUnit = !fieldText(QStringLiteral("BigUnit")).trimmed().isEmpty();
    // Small and big counts are both expressed against the base unit, so neither has a meaning
    // without it.
    if ((smallUnit || bigUnit) && fieldText(QStringLiteral("BaseUnit")).trimmed().isEmpty())
        return refuse(QStringLiteral("大件或小件单位不为空时，请输入基本单位！"), edtSmallUnit);
    const bool smallCount = countGiven(dtsBaseInfo->findField(QStringLiteral("SmallUnitQty")));
    const bool bigCount = countGiven(dtsBaseInfo->findField(QStringLiteral("BigUnitQty")));
    // For each size, unit and count must both be given or both be missing. A small unit with count
    // 0 compares true with false and is refused, and so is a count of 12 without a unit; leaving
    // both empty passes. The gap may be in one of four boxes, so no focus is set.
    if (smallUnit != smallCount || bigUnit != bigCount)
        return refuse(QStringLiteral("大件或小件单位应与内装数结合使用，请检查是否有空！"), nullptr);
    // An empty barcode is no barcode: goods without one never clash.
    const QString barCode = fieldText(QStringLiteral("BarCode")).trimmed();
    if (!barCode.isEmpty() && IsBarCodeUsed(barCode))
        return refuse(QStringLiteral("输入的条码已存在！"), edtBarCode);
    return true;
}

// Replaces values that later queries would not match as intended. A blank category number becomes
// null, meaning no category. Null flags become 0, because conditions such as StopFlag=0 in
// ResolveCombineGoods do not match null. Flags that are already set stay as they are.
void TfrmGoodsEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    db::Field type = dtsBaseInfo->fieldByName(QStringLiteral("GoodsTypeNo"));
    if (!type.isNull() && type.asString().trimmed().isEmpty())
        type.clear();
    for (const char* name : {"StopFlag", "NewFlag", "DiscountFlag", "StoreFlag"}) {
        db::Field flag = dtsBaseInfo->fieldByName(QString::fromLatin1(name));
        if (flag.isNull())
            flag.setAsInteger(0);
    }
}

// Writes the record, its picture and its component lines as one unit. The picture goes into its
// field before the base form saves the record, and the lines follow once the record is written. On
// failure the transaction is rolled back and the exception goes on to the caller.
void TfrmGoodsEdit::SaveRecord()
{
    db::Connection& connection = this->connection();
    // The mode is noted before the save, because restorePendingRecord sets EditMode again from
    // this value.
    const bool adding = EditMode == AddMode;
    // Tells the two kinds of failure apart. Once the base save has finished, the rollback undoes
    // in the database what the data set takes as saved, so the edit has to be rebuilt; before that
    // point no rebuild is made.
    bool recordWritten = false;
    connection.beginTrans();
    try {
        StorePicture();
        TfrmRootSet::SaveRecord();
        recordWritten = true;
        SaveCombineLines();
        connection.commitTrans();
        // The flag is cleared only after the commit, so after a failed save the next attempt
        // stores the picture again.
        pictureChanged_ = false;
    } catch (...) {
        // The transaction may already have ended, for instance by a failing commit, and a rollback
        // without one could hide the original error.
        if (connection.inTransaction())
            connection.rollbackTrans();
        if (recordWritten)
            restorePendingRecord(adding);
        throw;
    }
}

// Brings the user's input back as an unsaved edit after a rollback. The values are parked in a
// scratch row of dts, dtsBaseInfo is reopened to match the database, and the values are copied
// back over it. Reopening without the scratch row would lose the input.
void TfrmGoodsEdit::restorePendingRecord(bool adding)
{
    // The scratch row is built from JBGoods alone and has no column for the joined category name,
    // so the name is carried separately.
    const QString typeName = fieldText(QStringLiteral("GoodsTypeName"));
    if (dts->isOpen())
        dts->close();
    dts->setConnection(&connection());
    dts->setLockType(db::LockType::BatchOptimistic);
    dts->setLocalOnly(true);
    // The condition 1=2 matches no row: just the column layout is wanted, and the local-only mode
    // keeps the appended row out of the database.
    dts->setCommandText(QStringLiteral("Select * from JBGoods Where 1=2"));
    dts->open();
    dts->append();
    common::CopyFieldValues(*dtsBaseInfo, *dts);
    dts->post();
    dtsBaseInfo->close();
    dtsBaseInfo->open();   // the record as the database holds it (nothing for a new goods)
    EditMode = adding ? AddMode : ChangeMode;
    // For a new goods the reopened set is empty, so editing has to begin with a fresh row. The
    // copy comes after this, so the user's values replace what the insert handler presets, the
    // category included.
    ui::beginEditing(*dtsBaseInfo);
    common::CopyFieldValues(*dts, *dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("GoodsTypeName")).setAsString(typeName);
    dts->close();
    // The local-only mode was meant for the scratch row, so it is switched off again before dts is
    // used for anything else.
    dts->setLocalOnly(false);
}

// Code and barcode identify one goods, so both are emptied, while this method leaves the other
// fields alone. If they stay empty, CheckInputs supplies a code and skips the barcode test.
void TfrmGoodsEdit::AfterNewRecord()
{
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("GoodsCode")).clear();
    dtsBaseInfo->fieldByName(QStringLiteral("BarCode")).clear();
    edtGoodsCode->setFocus();
}

} // namespace goods
