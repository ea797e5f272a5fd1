/*
 * Builds the window of an order document and ties it to a DocumentController, which keeps the data
 * and carries out the work. The constructor makes the menus, the layout and then the connections;
 * a triggered action reaches an Execute method, which for the most part passes it on to the
 * controller. The controller's signals come back to set buttons, stamps and grids. Grids, header
 * inputs and header choices are kept in the order of the setup and matched to it by index, and the
 * controller's activeDetail tells which lines printing and exporting use.
 */
#include "framework/documents/RootOrder.h"

#include "common/ColumnFormats.h"
#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "forms/GridExport.h"
#include "forms/PrintMenu.h"
#include "forms/SetColumns.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace framework {

namespace {

// The stamp starts hidden; syncStamps shows it when the controller's stamps say so.
QLabel* stamp(QWidget* parent, const char* objectName, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: rgb(200,0,0); border: 3px solid rgb(200,0,0); border-radius: 6px;"
                                        " font-size: 18px; font-weight: bold; padding: 2px 10px; }"));
    label->hide();
    return label;
}

ui::DBEdit* dataEdit(QWidget* parent, const char* objectName, db::DataSet* master, const char* field)
{
    auto* e = new ui::DBEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setDataField(master, QString::fromLatin1(field));
    return e;
}

// The inputs the modes switch: the data-aware inputs that are direct
// children of the panel (edits, check boxes, memos, combo boxes and date
// edits; those inside nested containers stay as they are).
void setPanelReadOnly(QWidget* panel, bool readOnly, bool dateEdits)
{
    // A check box has no read-only state, so it is made to ignore the mouse instead, which keeps
    // its normal look where disabling would grey it. With dateEdits false, a date edit matches no
    // branch and keeps the state it had.
    for (QObject* child : panel->children()) {
        if (auto* e = qobject_cast<ui::DBEdit*>(child))
            e->setReadOnly(readOnly);
        else if (auto* b = qobject_cast<ui::DBCheckBox*>(child))
            b->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
        else if (auto* m = qobject_cast<ui::DBMemo*>(child))
            m->setReadOnly(readOnly);
        else if (auto* c = qobject_cast<ui::DBLookupCombo*>(child))
            c->setReadOnly(readOnly);
        else if (auto* d = qobject_cast<ui::DBDateEdit*>(child); d && dateEdits)
            d->setReadOnly(readOnly);
    }
}

} // namespace

// The base class is built first, so it still reads the form name from setup before the setup is
// moved into the controller. From then on the parameter is spent: the later initialisers and the
// body read document->setup(). Those initialisers need document to exist already, so it has to be
// declared before their members in the class.
TfrmRootOrder::TfrmRootOrder(DocumentSetup setup, QWidget* parent)
    : TfrmRootMDI(setup.formName, parent), document(new DocumentController(std::move(setup), *this, this)),
      BillName(document->setup().billName), SumFields(document->setup().sumFields),
      GoodsFilter(document->setup().goodsFilter), MainSql(document->MainSql), DetailSql(document->DetailSql),
      MainKeyField(document->MainKeyField), DetailKeyField(document->DetailKeyField),
      CurrentOrderNo(document->CurrentOrderNo), EditMode(document->EditMode), dtsMain(document->dtsMain),
      dtsDetail(document->dtsDetail)
{
    const DocumentSetup& s = document->setup();
    DataNo = s.dataNo;
    DetailDataNo = s.detailDataNo;
    MainTable = s.mainTable;
    DetailTable = s.detailTable;
    if (!s.caption.isEmpty())
        setWindowTitle(s.caption);
    // The starting choice of lines for reports; PrintMenuClick points it at the active tab before
    // printing.
    frDBDataSet1 = dtsDetail;

    using A = DocumentAction;
    // The one table that joins the controller's actions to the form's own. syncActions enables by
    // it and InitForm passes the rights tags on by it, so an action missing here would get
    // neither.
    actions_ = {{A::Add, bAdd},           {A::Edit, bEdit},         {A::DeleteLine, bDeleteLine},
                {A::DeleteOrder, bDeleteOrder}, {A::Cancel, bCancel}, {A::Save, bSave},
                {A::Check, bCheck},       {A::UnCheck, bUnCheck},   {A::Red, bRed},
                {A::Copy, bCopy},         {A::Query, bQuery},       {A::Print, bPrint},
                {A::Excel, bExcel},       {A::Quit, bQuit},         {A::FirOrder, bFirOrder},
                {A::PreOrder, bPreOrder}, {A::NextOrder, bNextOrder}, {A::LastOrder, bLastOrder}};

    // The header menu's captions and the keys.
    const struct {
        QAction* action;
        const char* caption;
        // Cancel is Ctrl+C or Ctrl+B as the setup says. The audit keeps Ctrl+Alt+C, so the two do
        // not clash in either case.
        QKeySequence keys;
    } menuItems[] = {
        {bAdd, "新增", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {bEdit, "修改", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {bDeleteLine, "删除行", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {bDeleteOrder, "删除单", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {bCancel, "取消", QKeySequence(Qt::CTRL | (s.form.cancelOnCtrlC ? Qt::Key_C : Qt::Key_B))},
        {bSave, "保存", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {bCheck, "审核", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {bUnCheck, "反审核", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)},
        {bRed, "冲红", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)},
        {bQuery, "查询单", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {bFirOrder, "第一单", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {bPreOrder, "上一单", QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {bNextOrder, "下一单", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {bLastOrder, "最后单", QKeySequence(Qt::CTRL | Qt::Key_End)},
    };
    suiOrderMenu = new QMenu(this);
    suiOrderMenu->setObjectName(QStringLiteral("suiOrderMenu"));
    for (const auto& item : menuItems) {
        // Captions and keys have to be set before buildLayout runs, because the toolbar's tooltips
        // are put together from them.
        item.action->setText(QString::fromUtf8(item.caption));
        item.action->setShortcut(item.keys);
        if (item.action == bQuery)
            suiOrderMenu->addSeparator();
        suiOrderMenu->addAction(item.action);
        if (item.action == bQuery)
            suiOrderMenu->addSeparator();
    }
    suiOrderMenu->addSeparator();
    // These four get a caption but no place in the header menu and no key here.
    bCopy->setText(QStringLiteral("拷贝单"));
    bPrint->setText(QStringLiteral("打印"));
    bExcel->setText(QStringLiteral("导出"));
    bQuit->setText(QStringLiteral("退出"));

    btSaveDesk = suiDetailMenu->addAction(QStringLiteral("保存列界面"));
    btSaveDesk->setObjectName(QStringLiteral("btSaveDesk"));
    N15 = suiDetailMenu->addAction(QStringLiteral("修改模块列"));
    N15->setObjectName(QStringLiteral("N15"));

    // Comes before the connections and the first syncActions, since the slots work on buttons,
    // stamps and grids that are made here.
    buildLayout();

    // A document lost with its session is read again before any action.
    const auto onDocument = [this](QAction* action, void (TfrmRootOrder::*handler)()) {
        // When the document had to be read again, the handler is skipped for this click: the user
        // sees the fresh document first and has to choose the action once more. The handler is
        // called through a member pointer, so an override in a derived form is reached if the
        // method is virtual.
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!document->readAgainIfLost())
                (this->*handler)();
        });
    };
    onDocument(bAdd, &TfrmRootOrder::bAddExecute);
    onDocument(bEdit, &TfrmRootOrder::bEditExecute);
    onDocument(bDeleteLine, &TfrmRootOrder::bDeleteLineExecute);
    onDocument(bDeleteOrder, &TfrmRootOrder::bDeleteOrderExecute);
    onDocument(bSave, &TfrmRootOrder::bSaveExecute);
    onDocument(bCancel, &TfrmRootOrder::bCancelExecute);
    // Connected directly, so that a lost document is not read again merely to close the window.
    // The export and the two column commands go the same way.
    connect(bQuit, &QAction::triggered, this, [this] { bQuitExecute(); });
    onDocument(bPrint, &TfrmRootOrder::bPrintExecute);
    onDocument(bQuery, &TfrmRootOrder::bQueryExecute);
    onDocument(bCheck, &TfrmRootOrder::bCheckExecute);
    onDocument(bUnCheck, &TfrmRootOrder::bUnCheckExecute);
    onDocument(bRed, &TfrmRootOrder::bRedExecute);
    onDocument(bCopy, &TfrmRootOrder::bCopyExecute);
    onDocument(bFirOrder, &TfrmRootOrder::bFirOrderExecute);
    onDocument(bPreOrder, &TfrmRootOrder::bPreOrderExecute);
    onDocument(bNextOrder, &TfrmRootOrder::bNextOrderExecute);
    onDocument(bLastOrder, &TfrmRootOrder::bLastOrderExecute);
    connect(bExcel, &QAction::triggered, this, [this] { bExcelExecute(); });
    connect(btSaveDesk, &QAction::triggered, this, [this] { btSaveDeskClick(); });
    connect(N15, &QAction::triggered, this, [this] { N15Click(); });

    connect(document, &DocumentController::actionsChanged, this, &TfrmRootOrder::syncActions);
    connect(document, &DocumentController::stampsChanged, this, &TfrmRootOrder::syncStamps);
    connect(document, &DocumentController::detailReopened, this, &TfrmRootOrder::detailReopened);
    // Sets the buttons and the sorting once by hand, for the time before the controller's first
    // signal.
    syncActions();
}

TfrmRootOrder::~TfrmRootOrder() = default;

// Lays the window out from top to bottom: toolbar, header, the setup's inputs, lines, footer. It
// must run just once, because it appends to buttons_, headerInputs, headerChoices and grids_, and
// a second run would break their match with the setup by index.
void TfrmRootOrder::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    // Toolbar: the button captions, the spare buttons hidden.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    const struct {
        QAction* action;
        const char* caption;
        bool hidden;
    } toolItems[] = {
        {bAdd, "新  增", false},      {bEdit, "修   改", false},   {bDeleteLine, "删除行", false},
        {bDeleteOrder, "删  除", false}, {bCancel, "取消", false},    {bSave, "保  存", false},
        {bCheck, "审 核", false},     {bUnCheck, "反审核", false},  {bCopy, "拷贝单", true},
        {bRed, "冲 红", true},        {bQuery, "查询单", false},    {bPrint, "打   印", false},
        {bExcel, "导  出", false},
    };
    for (const auto& item : toolItems) {
        auto* button = new QPushButton(QString::fromUtf8(item.caption), this);
        // The first letter of the action's name is replaced: bSave gives tbSave.
        button->setObjectName(QStringLiteral("tb") + item.action->objectName().mid(1));
        // The tooltip is the action's caption followed by its key, such as 保存 Ctrl+S, or the
        // caption alone when there is no key, as for printing.
        button->setToolTip(item.action->text()
                           + (item.action->shortcut().isEmpty() ? QString()
                                                                 : QStringLiteral(" ") + item.action->shortcut().toString()));
        // A click leaves the keyboard focus in the input or grid being edited.
        button->setFocusPolicy(Qt::NoFocus);
        if (item.action == bPrint) {
            // The print button opens the menu of reports and does not trigger bPrint, whose
            // handler is empty.
            button->setMenu(suiPrintMenu);
        } else {
            QAction* action = item.action;
            // Going through the action gives the button, the menu entry and the key one common
            // path, with the check for a lost document on it.
            connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
        }
        // The copy and reverse buttons are made hidden but still entered in buttons_, so
        // toolButton finds them and syncActions keeps their state right.
        button->setVisible(!item.hidden);
        toolbar->addWidget(button);
        buttons_.emplace_back(item.action, button);
    }
    btAA = makeButton("btAA", "");
    btBB = makeButton("btBB", "");
    suitbCheck = makeButton("suitbCheck", "");
    // The spare buttons belong to no action and are not in buttons_, so syncActions leaves them
    // alone.
    for (QPushButton* spare : {btAA, btBB, suitbCheck}) {
        spare->hide();
        toolbar->addWidget(spare);
    }
    auto* quit = new QPushButton(QStringLiteral("退 出"), this);
    quit->setObjectName(QStringLiteral("tbQuit"));
    quit->setFocusPolicy(Qt::NoFocus);
    connect(quit, &QPushButton::clicked, bQuit, [this] { bQuit->trigger(); });
    toolbar->addWidget(quit);
    buttons_.emplace_back(bQuit, quit);
    toolbar->addStretch(1);
    layout->addLayout(toolbar);

    // Header.
    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setFrameShape(QFrame::StyledPanel);
    pnlMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnlMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { suiOrderMenu->popup(pnlMain->mapToGlobal(at)); });
    auto* header = new QGridLayout(pnlMain);
    const DocumentSetup& s = document->setup();
    lblOrderName = new QLabel(s.billTitle.isEmpty() ? QStringLiteral("单  据  名  称") : s.billTitle, pnlMain);
    lblOrderName->setObjectName(QStringLiteral("lblOrderName"));
    lblOrderName->setAlignment(Qt::AlignCenter);
    lblOrderName->setStyleSheet(QStringLiteral("QLabel { font-size: 20px; font-weight: bold; }"));
    imgCheck = stamp(pnlMain, "imgCheck", QStringLiteral("已审核"));
    // Hidden, the audit's stamp keeps its room in the header, so that an
    // audit showing it does not lay the window out anew.
    QSizePolicy checkRoom = imgCheck->sizePolicy();
    checkRoom.setRetainSizeWhenHidden(true);
    imgCheck->setSizePolicy(checkRoom);
    imgRed = stamp(pnlMain, "imgRed", QStringLiteral("红 单"));
    imgHasRed = stamp(pnlMain, "imgHasRed", QStringLiteral("已冲红"));
    auto* stamps = new QHBoxLayout;
    stamps->addStretch(1);
    stamps->addWidget(imgCheck);
    stamps->addWidget(imgRed);
    stamps->addWidget(imgHasRed);
    header->addWidget(lblOrderName, 0, 0, 1, 6);
    // Title and stamps share row 0 on purpose: the title spans columns 0 to 5 and stays centred
    // over the full width, while the stamps lie over its right end in columns 4 and 5.
    header->addLayout(stamps, 0, 4, 1, 2);
    dbOrderNo = dataEdit(pnlMain, "dbOrderNo", dtsMain, "OrderNo");
    // Disabled here, like the operator below. SetEditMode switches read-only and not enabled, so
    // changing the mode does not open these two for typing.
    dbOrderNo->setEnabled(false);
    dbOrderDate = new ui::DBDateEdit(pnlMain);
    dbOrderDate->setObjectName(QStringLiteral("dbOrderDate"));
    dbOrderDate->setDataField(dtsMain, QStringLiteral("OrderDate"));
    suidbOperator = dataEdit(pnlMain, "suidbOperator", dtsMain, "Operator");
    suidbOperator->setEnabled(false);
    const std::pair<const char*, QWidget*> headerFields[] = {
        {"单据编号", dbOrderNo}, {"单据日期", dbOrderDate}, {"制单人", suidbOperator}};
    int column = 0;
    for (const auto& [caption, input] : headerFields) {
        // Labels take columns 0, 2 and 4, inputs 1, 3 and 5. The column moves on with each widget,
        // so the stretch set between the two falls on the input's column.
        header->addWidget(new QLabel(QString::fromUtf8(caption), pnlMain), 1, column++, Qt::AlignRight);
        header->setColumnStretch(column, 1);   // the three input columns share the width alike
        header->addWidget(input, 1, column++);
    }
    layout->addWidget(pnlMain);
    // The setup's inputs, three to a row below them (or in their own panel).
    // The picker stays a name on the input and on its small button beside
    // it, for the line-editing base that opens it.
    QWidget* inputsPanel = pnlMain;
    QGridLayout* inputs = header;
    // In the shared panel rows 0 and 1 are taken by the title and the three fixed fields; a panel
    // of its own starts at row 0.
    int row = 2;
    if (s.form.separateHeaderPanel) {
        pnlMain2 = new QFrame(this);
        pnlMain2->setObjectName(QStringLiteral("pnlMain2"));
        pnlMain2->setFrameShape(QFrame::StyledPanel);
        pnlMain2->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pnlMain2, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { suiOrderMenu->popup(pnlMain2->mapToGlobal(at)); });
        inputsPanel = pnlMain2;
        inputs = new QGridLayout(pnlMain2);
        row = 0;
        pnlMain2->setVisible(!s.headerInputs.empty());
        layout->addWidget(pnlMain2);
    }
    column = 0;
    for (const HeaderInput& input : s.headerInputs) {
        auto* edit = new ui::DBEdit(inputsPanel);
        edit->setObjectName(QStringLiteral("dbHeader") + input.field);
        edit->setDataField(dtsMain, input.field);
        // The label shows the caption as written, while the edit's own caption loses its spaces:
        // "A B" becomes "AB".
        edit->setCaption(QString(input.caption).remove(QLatin1Char(' ')));
        inputs->addWidget(new QLabel(input.caption, inputsPanel), row, column++, Qt::AlignRight);
        if (input.picker.isEmpty()) {
            inputs->addWidget(edit, row, column++);
        } else {
            edit->setProperty("picker", input.picker);
            QPushButton* button = pickerButton(inputsPanel, QStringLiteral("btHeader") + input.field);
            button->setProperty("picker", input.picker);
            auto* cell = new QHBoxLayout;
            cell->setSpacing(0);
            cell->addWidget(edit, 1);
            cell->addWidget(button);
            inputs->addLayout(cell, row, column++);
        }
        // Added in the setup's order, since ReportDocumentParts takes the caption for an input
        // from the same index.
        headerInputs.push_back(edit);
        // An input uses two columns, so the third one brings the count to 6 and the fourth starts
        // the next row at column 0.
        if (column == 6) {
            column = 0;
            ++row;
        }
    }
    // The choices go on from the cell where the inputs ended. After four inputs the first choice
    // stands in columns 2 and 3 of the second input row.
    for (const HeaderChoice& choice : s.headerChoices) {
        auto* box = new QComboBox(inputsPanel);
        box->setObjectName(choice.objectName);
        box->addItems(choice.items);
        // A zero-based position, unlike the stored number, which starts at 1.
        box->setCurrentIndex(choice.onNew);
        // Stays disabled until SetEditMode reports a new or edited document.
        box->setEnabled(false);
        inputs->addWidget(new QLabel(choice.caption, inputsPanel), row, column++, Qt::AlignRight);
        inputs->addWidget(box, row, column++);
        headerChoices.push_back(box);
        if (column == 6) {
            column = 0;
            ++row;
        }
    }

    // Lines: one grid, or a tab of its own for each detail.
    pnlDetail = new QFrame(this);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto* detail = new QVBoxLayout(pnlDetail);
    detail->setContentsMargins(0, 0, 0, 0);
    const int detailCount = document->detailCount();
    if (detailCount > 1) {
        suiPageControl1 = new QTabWidget(pnlDetail);
        suiPageControl1->setObjectName(QStringLiteral("suiPageControl1"));
        detail->addWidget(suiPageControl1);
    }
    for (int i = 0; i < detailCount; ++i) {
        // The first detail has no number in its object names and the second has 2: dbgDetail,
        // dbgDetail2.
        const QString suffix = i == 0 ? QString() : QString::number(i + 1);
        QWidget* parent = pnlDetail;
        if (suiPageControl1) {
            auto* tab = new QWidget(suiPageControl1);
            tab->setObjectName(QStringLiteral("suitbDetail") + suffix);
            auto* tabLayout = new QVBoxLayout(tab);
            tabLayout->setContentsMargins(0, 0, 0, 0);
            // Used where the setup gives no caption. There are four, so details from index 3 on
            // share the last one.
            static const char* const baseCaptions[] = {"子件物料", "子件工序", "suitbOther", "suitbOther2"};
            // The first detail's caption comes from the form settings; moreDetails begins with the
            // second, so detail 1 reads its entry 0.
            QString caption = i == 0 ? s.form.firstDetailCaption : s.moreDetails[std::size_t(i - 1)].caption;
            if (caption.isEmpty())
                caption = QString::fromUtf8(baseCaptions[std::min(i, 3)]);
            suiPageControl1->addTab(tab, caption);
            suiPageControl1->setTabEnabled(i, !s.form.disabledDetails.contains(i));
            parent = tab;
        }
        auto* grid = new ui::DataGrid(parent);
        grid->setObjectName(QStringLiteral("dbgDetail") + suffix);
        grid->setDataSet(&document->detail(i));
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports the position in its viewport's coordinates, so the viewport maps
        // it to the screen. Mapping by the grid itself would be off by the header and the frame.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& at) { suiDetailMenu->popup(grid->viewport()->mapToGlobal(at)); });
        if (s.form.rowNumbers)
            DrawRowNumber(grid);
        else
            grid->setRowNumbersVisible(false);
        // Both possible parents, the panel and the tab, were given their layout above, so layout()
        // is not null here.
        parent->layout()->addWidget(grid);
        // The position in this list is the detail's index; detailOfGrid, syncActions and the
        // controller's detail numbers rely on that.
        grids_.push_back(grid);
    }
    // Needs at least one detail, even on a form without lines. The other names are null when the
    // document has fewer details, so they have to be tested before use.
    dbgDetail = grids_[0];
    dbgDetail2 = detailCount > 1 ? grids_[1] : nullptr;
    dbgDetail3 = detailCount > 2 ? grids_[2] : nullptr;
    dbgDetail4 = detailCount > 3 ? grids_[3] : nullptr;
    if (suiPageControl1) {
        // Connected after the tabs are added, because the first tab added becomes current and
        // would already write activeDetail. The index is -1 when no tab is current, and that must
        // not reach the controller.
        connect(suiPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
            if (index >= 0)
                document->activeDetail = index;
        });
        showDetail(s.form.startDetail);
    }
    layout->addWidget(pnlDetail, 1);
    // A form without lines still has its panel and grid, merely hidden, so code that uses
    // dbgDetail needs no test for null.
    pnlDetail->setVisible(s.hasLines);
    toolButton(bDeleteLine)->setVisible(s.hasLines);

    // Footer.
    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFrameShape(QFrame::StyledPanel);
    auto* footer = new QHBoxLayout(pnlBottom);
    dbCheckDate = dataEdit(pnlBottom, "dbCheckDate", dtsMain, "CheckDate");
    suidbCheckMan = dataEdit(pnlBottom, "suidbCheckMan", dtsMain, "CheckMan");
    lbleStatus = new QLineEdit(pnlBottom);
    lbleStatus->setObjectName(QStringLiteral("lbleStatus"));
    lbleStatus->setReadOnly(true);
    const std::pair<const char*, QLineEdit*> footerFields[] = {
        {"审核日期", dbCheckDate}, {"审核人", suidbCheckMan}, {"状态", lbleStatus}};
    for (const auto& [caption, input] : footerFields) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), pnlBottom));
        footer->addWidget(input);
    }
    footer->addStretch(1);
    layout->addWidget(pnlBottom);

    resize(900, 600);
}

void TfrmRootOrder::ShowFound(const QString& finder, const QString& condition)
{
    // An empty number means nothing was chosen, and the document on screen stays. Otherwise the
    // number is stored first, as ReloadDocument takes no argument.
    const QString number = SelectOrder(connection(), finder, condition, this);
    if (number.isEmpty())
        return;
    CurrentOrderNo = number;
    ReloadDocument();
}

QPushButton* TfrmRootOrder::pickerButton(QWidget* parent, const QString& objectName)
{
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(objectName);
    // The focus stays in the edit beside the button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(28);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    return button;
}

// Null for an action without a toolbar button, such as the four that walk through the orders.
QPushButton* TfrmRootOrder::toolButton(const QAction* action) const
{
    for (const auto& [a, button] : buttons_)
        if (a == action)
            return button;
    return nullptr;
}

// Null when the action is not in actions_, so a caller has to be ready for that.
QAction* TfrmRootOrder::actionOf(DocumentAction action) const
{
    for (const auto& [a, qaction] : actions_)
        if (a == action)
            return qaction;
    return nullptr;
}

// The actions are set first because the buttons copy their state from them. An enabled save action
// is taken as the sign that the document is being edited, which switches off sorting in the grids.
void TfrmRootOrder::syncActions()
{
    for (const auto& [a, action] : actions_)
        action->setEnabled(document->isEnabled(a));
    for (const auto& [action, button] : buttons_)
        if (action != bPrint)
            button->setEnabled(action->isEnabled());
        else
            button->setEnabled(bPrint->isEnabled());
    // Sorting by the grids' titles only while nothing is being edited.
    for (ui::DataGrid* grid : grids_)
        grid->setSortOnTitleClick(!bSave->isEnabled());
}

// Compares addresses alone, so another object or a null pointer may be passed and gives -1.
int TfrmRootOrder::detailOfGrid(const QObject* grid) const
{
    for (std::size_t i = 0; i < grids_.size(); ++i)
        if (grids_[i] == grid)
            return int(i);
    return -1;
}

// An index out of range changes nothing. activeDetail is set here as well as through the tab
// signal, since a form with one detail has no tabs, and choosing the tab that is already current
// sends no signal.
void TfrmRootOrder::showDetail(int index)
{
    if (index < 0 || index >= document->detailCount())
        return;
    document->activeDetail = index;
    if (suiPageControl1)
        suiPageControl1->setCurrentIndex(index);
}

void TfrmRootOrder::syncStamps()
{
    const DocumentController::Stamps& s = document->stamps();
    imgCheck->setVisible(s.check);
    imgRed->setVisible(s.red);
    imgHasRed->setVisible(s.hasRed);
}

db::Connection& TfrmRootOrder::documentConnection() const
{
    return connection();
}

QString TfrmRootOrder::documentCaption() const
{
    return ModuleCaption;
}

void TfrmRootOrder::WriteDocumentLog(const QString& content)
{
    WriteUserLog(common::CurrentUserName, content);
}

// ---- Creation, showing, closing ----------------------------------------------------------------------

void TfrmRootOrder::InitForm()
{
    TfrmRootMDI::InitForm();
    // The rights check leaves its result in the actions' tags.
    for (const auto& [a, action] : actions_)
        if (action->property("Tag").isValid())
            document->setTag(a, actionTag(action));
    document->hideStamps();
    // The order asked for has to be in place before OpenDocument, which takes no argument. The
    // rights tags were handed to the controller above for the same reason: they are there when the
    // document opens.
    CurrentOrderNo = request().orderNo;
    OpenDocument();
    if (setup().hasLines)
        LoadGridLayout(dbgDetail, setup().detailDataNo);
    // Starts at 1 because the first detail was done above with the setup's own data number. A
    // detail without a number has no stored layout to load.
    for (int i = 1; i < document->detailCount(); ++i)
        if (!document->detailDataNo(i).isEmpty())
            LoadGridLayout(detailGrid(i), document->detailDataNo(i));
    BuildPrintMenu();
}

void TfrmRootOrder::FormShow()
{
    TfrmRootMDI::FormShow();
    // Covers the first grid; the loop does the others and hides the footer of a detail with
    // nothing to sum.
    ShowFooterSums();
    for (int i = 1; i < document->detailCount(); ++i) {
        if (const QStringList sums = document->detailSumFields(i); !sums.isEmpty())
            ShowFooterSums(detailGrid(i), sums);
        else
            detailGrid(i)->setFooterVisible(false);
    }
}

bool TfrmRootOrder::FormCloseQuery()
{
    return document->closeQuery(NoRight);
}

// ---- Virtual operations ----------------------------------------------------------------------------------

void TfrmRootOrder::OpenDocument()
{
    document->openDocument();
}

void TfrmRootOrder::NewDocument()
{
    document->newDocument();
}

void TfrmRootOrder::EditDocument()
{
    // Without a master row there is nothing to edit, and the mode stays as it is.
    if (!document->hasMasterRow())
        return;
    document->editDocument();
    // SetEditMode makes the edits of pnlMain writable when there is no second panel, this one
    // included, so the line has to come after the change of mode.
    dbOrderNo->setReadOnly(true);
}

// Accepts the document as it is and leaves the error text untouched.
void TfrmRootOrder::ValidateDocument(db::DataSet&, db::DataSet&, QString&) {}

void TfrmRootOrder::SaveDocument(int, QString& errorText)
{
    // The choice boxes are not bound to fields, so what they show is carried into the master row
    // here, before the save frame runs. A choice of 0, nothing selected, is skipped and the field
    // keeps its value.
    if (document->hasMasterRow())
        for (const HeaderChoice& choice : setup().headerChoices)
            if (db::Field f = dtsMain->findField(choice.field); f.isValid() && chosenItem(choice.field) != 0) {
                // The row is put into editing before the field is set.
                ui::beginEditing(*dtsMain);
                f.setAsInteger(chosenItem(choice.field));
            }
    document->RunSaveFrame(errorText);
}

// Turns a choice into the number stored for it, counted from 1: with items A, B, C the choice B
// gives 2. No selection, an unknown field name and a text outside the list give 0; for the last,
// indexOf returns -1 and the added 1 makes it 0.
int TfrmRootOrder::chosenItem(const QString& field) const
{
    const std::vector<HeaderChoice>& choices = setup().headerChoices;
    for (std::size_t i = 0; i < choices.size() && i < headerChoices.size(); ++i)
        if (choices[i].field.compare(field, Qt::CaseInsensitive) == 0) {
            const QString text = headerChoices[i]->currentText().trimmed();
            const int index = int(choices[i].items.indexOf(text));
            return text.isEmpty() ? 0 : index + 1;
        }
    return 0;
}

// The way back from chosenItem: a stored 2 selects index 1. With three items, a stored 0 or 4 is
// out of range and clears the box. A missing or null field leaves the box as it was, as does a
// master without a row.
void TfrmRootOrder::dtsMainAfterOpen()
{
    if (!document->hasMasterRow())
        return;
    const std::vector<HeaderChoice>& choices = setup().headerChoices;
    for (std::size_t i = 0; i < choices.size() && i < headerChoices.size(); ++i) {
        const db::Field f = dtsMain->findField(choices[i].field);
        if (!f.isValid() || f.isNull())
            continue;
        const int number = f.asInteger();
        headerChoices[i]->setCurrentIndex(number >= 1 && number <= choices[i].items.size() ? number - 1 : -1);
    }
}

void TfrmRootOrder::BrowseDocument()
{
    SetEditMode(BrowseMode);
}

void TfrmRootOrder::DeleteDocument(const QString& orderNo, int)
{
    document->RunDeleteFrame(orderNo);
}

void TfrmRootOrder::ReloadDocument()
{
    document->reloadDocument();
}

void TfrmRootOrder::ShowFooterSums()
{
    ShowFooterSums(dbgDetail, SumFields);
}

// The first name in the list marks the column that carries the footer's caption, and the names
// after it are summed. {GoodsCode, Quantity, Amount} puts the caption under GoodsCode and sums
// under the other two. An empty list hides the footer.
void TfrmRootOrder::ShowFooterSums(ui::DataGrid* grid, const QStringList& sumFields)
{
    if (sumFields.isEmpty()) {
        grid->setFooterVisible(false);
        return;
    }
    // A copy in the order on screen, so that handing it back does not reorder the columns.
    std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    const QStringList summed = sumFields.mid(1);
    for (ui::GridColumn& c : columns) {
        c.footerCaption = c.fieldName.compare(sumFields.first(), Qt::CaseInsensitive) == 0;
        // Should the first name be listed again, the caption wins and the column gets no sum.
        c.footerSum = !c.footerCaption && summed.contains(c.fieldName, Qt::CaseInsensitive);
    }
    grid->setColumns(std::move(columns));
    grid->setFooterVisible(true);
}

void TfrmRootOrder::AuditDocument(db::DataSet&, db::DataSet&, QString& errorText)
{
    document->RunAuditFrame(errorText);
}

void TfrmRootOrder::ReverseDocument(db::DataSet&, db::DataSet&, QString& errorText)
{
    // A form without the red copy reverses nothing: 冲红 asks, logs and stamps.
    if (setup().form.redCopy)
        document->RunReverseFrame(errorText);
}

void TfrmRootOrder::UnauditDocument(db::DataSet&, db::DataSet&, QString& errorText)
{
    document->RunUnauditFrame(errorText);
}

// The controller takes the mode first, then the inputs follow. Read-only changes in three modes
// alone; in another mode the inputs and grids stay as they were, while the choice boxes are
// disabled.
void TfrmRootOrder::SetEditMode(int mode)
{
    document->applyEditMode(mode);
    if (mode == NewMode || mode == EditingMode || mode == BrowseMode) {
        const bool readOnly = mode == BrowseMode;
        // A form with its own header-input panel switches that one and the
        // footer, and leaves their date edits as they are.
        const bool dateEdits = !setup().form.separateHeaderPanel;
        // With a second panel, the fixed fields in pnlMain are not switched at all.
        setPanelReadOnly(pnlMain2 ? pnlMain2 : pnlMain, readOnly, dateEdits);
        // This also opens the two audit edits for typing, so they are locked again right after it.
        // The status edit is a plain line edit without a field and is passed over.
        setPanelReadOnly(pnlBottom, readOnly, dateEdits);
        // Who audited and when are the audit's to write.
        dbCheckDate->setReadOnly(true);
        suidbCheckMan->setReadOnly(true);
        for (ui::DataGrid* grid : grids_)
            grid->setReadOnly(readOnly);
    }
    // A header choice is made while the document is being written.
    for (QComboBox* box : headerChoices)
        box->setEnabled(mode == NewMode || mode == EditingMode);
}

// Collects what a report needs: captions with texts for the header, the line columns to print, and
// the column whose total is written in capitals. The texts come from the inputs, so they are the
// values as shown on screen.
forms::TfrmRoot::ReportDocument TfrmRootOrder::ReportDocumentParts() const
{
    ReportDocument document;
    const QDate date = dbOrderDate->dateOrNull();
    // Without a valid date the entry stays, with an empty text.
    document.header = {{QStringLiteral("单据编号"), dbOrderNo->text()},
                       {QStringLiteral("单据日期"), date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString()}};
    const DocumentSetup& s = setup();
    // Caption and input are paired by index; the double bound holds should the two lists differ in
    // length.
    for (std::size_t i = 0; i < headerInputs.size() && i < s.headerInputs.size(); ++i)
        document.header.push_back({s.headerInputs[i].caption, headerInputs[i]->text()});
    for (const auto& [caption, edit] : {std::pair{QStringLiteral("制单人"), suidbOperator},
                                        std::pair{QStringLiteral("审核人"), suidbCheckMan},
                                        std::pair{QStringLiteral("审核日期"), dbCheckDate}})
        document.header.push_back({caption, edit->text()});

    // A goods document prints the columns a clerk reads, the first of each
    // kind its grid shows; other documents print the grid as shown.
    const std::vector<ui::GridColumn> columns = dbgDetail->columnsInViewOrder();
    // True for a column that is in the grid and visible; case does not matter.
    auto shown = [&](const QString& field) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const ui::GridColumn& c) { return c.visible && c.fieldName.compare(field, Qt::CaseInsensitive) == 0; });
    };
    if (shown(QStringLiteral("GoodsCode"))) {
        // Each list is one kind of column in order of preference. A grid showing both UnitQuantity
        // and Quantity prints UnitQuantity; one showing BaseUnit without Unit prints BaseUnit.
        const QStringList kinds[] = {{"GoodsCode"}, {"GoodsName"}, {"Model"}, {"Unit", "BaseUnit"},
                                     {"UnitQuantity", "Quantity", "RealQuantity"}, {"UnitPrice", "Price", "CKPrice"},
                                     {"BuyAmount", "SaleAmount", "CKAmount"}, {"TaxAmount"}, {"Amount"}, {"Memo"}};
        for (const QStringList& kind : kinds)
            for (const QString& field : kind)
                if (shown(field)) {
                    document.lineFields << field;
                    // Leaves the current kind and goes on to the next.
                    break;
                }
    }
    // The amount in capitals: the total with tax where the lines have tax,
    // else the cost amount of a stock document, else the amount.
    const char* const amounts[] = {shown(QStringLiteral("TaxAmount")) ? "Amount" : "CKAmount", "Amount", "CKAmount"};
    // The first match stands, since a filled capitalsOf blocks the rest. The column must be
    // visible, summed in the footer and, where line columns were picked, among them. Say there is
    // no tax and SaleAmount, CKAmount and Amount are shown and summed: SaleAmount is printed for
    // its kind, so CKAmount is passed over and Amount is taken.
    for (const char* amount : amounts)
        for (const ui::GridColumn& c : columns)
            if (document.capitalsOf.isEmpty() && c.visible && c.footerSum
                && c.fieldName.compare(QLatin1String(amount), Qt::CaseInsensitive) == 0
                && (document.lineFields.isEmpty() || document.lineFields.contains(c.fieldName, Qt::CaseInsensitive)))
                document.capitalsOf = c.fieldName;
    return document;
}

// Gives decimal columns without a display format the one known for their name. The formats are
// looked up once for a table, or for the SQL text where no table is named, and kept for later
// openings. A closed data set or an empty key is left alone.
void TfrmRootOrder::giveTableScales(db::DataSet& lines, const QString& table, const QString& sql)
{
    const QString key = table.isEmpty() ? sql : table.toLower();
    if (key.isEmpty() || !lines.isOpen())
        return;
    auto known = tableFormats_.find(key);
    if (known == tableFormats_.end()) {
        // The line table's own columns first, then the template's results,
        // then the columns of the other tables it reads.
        QHash<QString, QString> formats = table.isEmpty() ? QHash<QString, QString>() : common::TableColumnFormats(connection(), table);
        // Filled by the call below with the formats of the columns read from other tables.
        QHash<QString, QString> read;
        const QHash<QString, QString> results = common::TemplateResultFormats(connection(), sql, &read);
        // A name already present is not replaced, so the order of the sources decides: a column
        // known to the line table keeps that format whatever the template says.
        for (const QHash<QString, QString>* more : std::initializer_list<const QHash<QString, QString>*>{&results, &read})
            for (auto it = more->constBegin(); it != more->constEnd(); ++it)
                if (!formats.contains(it.key()))
                    formats.insert(it.key(), it.value());
        // An empty result is kept too, so a table without formats is not looked up again at the
        // next opening.
        known = tableFormats_.insert(key, formats);
    }
    for (int i = 0; i < lines.fieldCount(); ++i) {
        db::Field f = lines.field(i);
        // Other field types are skipped, and a format set elsewhere stays.
        if (f.type() != db::FieldType::Float || !f.displayFormat().isEmpty())
            continue;
        // The lookup is by lower-case name, so the keys of the collected formats have to be in
        // lower case.
        if (const auto format = known->constFind(f.name().toLower()); format != known->constEnd())
            f.setDisplayFormat(*format);
    }
}

void TfrmRootOrder::linesReopened()
{
    giveTableScales(*dtsDetail, setup().detailTable, DetailSql);
    layoutLines(dbgDetail, *dtsDetail, setup().detailDataNo, SumFields);
}

void TfrmRootOrder::detailReopened(int index)
{
    // The first detail goes through linesReopened, so code there runs for its reopening however it
    // is reached.
    if (index == 0) {
        linesReopened();
        return;
    }
    giveTableScales(document->detail(index), document->detailTable(index), document->detailSql(index));
    layoutLines(detailGrid(index), document->detail(index), document->detailDataNo(index),
                document->detailSumFields(index));
}

// Prepares a grid after its lines were opened again, and loads the layout and footer afresh only
// if something they depend on has changed. Moving from order to order with the same columns
// therefore keeps the grid as it stands.
void TfrmRootOrder::layoutLines(ui::DataGrid* grid, db::DataSet& lines, const QString& dataNo,
                                const QStringList& sumFields)
{
    // Done before the early return, so a reopened grid is read-only even when its layout is kept.
    // Code that wants typing after a reopening has to lift this, as bCopyExecute does.
    grid->setReadOnly(true);
    // The key joins data number, field names and sum fields, parted by line breaks so that the end
    // of one part cannot be taken for the start of the next.
    const QString key = dataNo + QLatin1Char('\n') + lines.fieldNames().join(QLatin1Char(','))
                        + QLatin1Char('\n') + sumFields.join(QLatin1Char(','));
    // A grid not seen before gives an empty string, which cannot equal the key with its line
    // breaks, so the first call does the layout.
    if (laidOutFor_.value(grid) == key)
        return;
    LoadGridLayout(grid, dataNo);
    if (grid == dbgDetail)
        ShowFooterSums();
    else
        ShowFooterSums(grid, sumFields);
    // Noted last: should loading fail with an exception, the next reopening tries again.
    laidOutFor_.insert(grid, key);
}

// ---- Printing ------------------------------------------------------------------------------------------------------

bool TfrmRootOrder::CanPrint()
{
    if (!document->hasMasterRow()) {
        common::ShowInfo(QStringLiteral("没有可打印的数据！"));
        return false;
    }
    return true;
}

void TfrmRootOrder::PrintMenuClick(QAction* sender)
{
    // The active tab's lines are printed (detail 1's key column tells the
    // blank lines on every tab).
    db::DataSet& lines = document->activeDetailSet();
    // Set before the closed lines are handed to the base below, so the reports read the same tab
    // in both cases.
    frDBDataSet1 = &lines;
    if (!lines.isOpen()) {
        TfrmRootMDI::PrintMenuClick(sender);
        return;
    }
    // The blank lines are not printed; they come back afterwards.
    lines.disableControls();
    // The destructor puts the blank lines back and switches the controls on again even if printing
    // throws. It pads first, so the grid comes back to the finished rows and does not follow the
    // changes one by one.
    struct Repad {
        db::DataSet& lines;
        ~Repad()
        {
            common::PadRows(lines, PaddedLineCount);
            lines.enableControls();
        }
    } repad{lines};
    // Comes after the guard is made, so a failure while deleting is also followed by the padding.
    common::DeleteEmptyRows(lines, DetailKeyField);
    TfrmRootMDI::PrintMenuClick(sender);
}

// ---- Action handlers -------------------------------------------------------------------------------------------------

void TfrmRootOrder::disableSettlementControls()
{
    // The form makes neither control itself; where no child has the name, findChild gives null and
    // the name is passed over.
    for (const char* name : {"grbSelectType", "chkCollateMoney"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setEnabled(false);
}

void TfrmRootOrder::bAddExecute()
{
    NewDocument();
    document->hideStamps();
    // The boxes take the setup's starting choices after NewDocument, so these win over anything
    // set in them while the new document was opened.
    const std::vector<HeaderChoice>& choices = setup().headerChoices;
    for (std::size_t i = 0; i < choices.size() && i < headerChoices.size(); ++i)
        headerChoices[i]->setCurrentIndex(choices[i].onNew);
}

void TfrmRootOrder::bEditExecute()
{
    EditDocument();
}

void TfrmRootOrder::bDeleteLineExecute()
{
    document->deleteLine();
}

void TfrmRootOrder::bDeleteOrderExecute()
{
    document->deleteAction();
}

void TfrmRootOrder::bSaveExecute()
{
    // When the save does not go through, the controls stay as they are and the user can go on
    // working with them. Cancelling disables them without a condition.
    if (document->saveAction())
        disableSettlementControls();
}

void TfrmRootOrder::bCancelExecute()
{
    document->cancelDocument();
    disableSettlementControls();
}

void TfrmRootOrder::bQuitExecute()
{
    Close();
}

// Empty because the toolbar's print button opens the report menu, and the choice made there is
// handled by PrintMenuClick.
void TfrmRootOrder::bPrintExecute() {}

void TfrmRootOrder::bQueryExecute()
{
    // Without a finder in the setup the query does nothing.
    if (!setup().finder.isEmpty())
        ShowFound(setup().finder, setup().finderCondition);
}

void TfrmRootOrder::bCheckExecute()
{
    document->auditAction();
}

void TfrmRootOrder::bUnCheckExecute()
{
    document->unauditAction();
}

void TfrmRootOrder::bRedExecute()
{
    document->redAction();
}

void TfrmRootOrder::bCopyExecute()
{
    document->copyAction();
    // layoutLines locks a grid when its lines are opened again, so the first grid is unlocked
    // after the copy to let the user change the copied lines.
    dbgDetail->setReadOnly(false);
}

void TfrmRootOrder::bFirOrderExecute()
{
    document->firstAction();
}

void TfrmRootOrder::bPreOrderExecute()
{
    document->priorAction();
}

void TfrmRootOrder::bNextOrderExecute()
{
    document->nextAction();
}

void TfrmRootOrder::bLastOrderExecute()
{
    document->lastAction();
}

void TfrmRootOrder::bExcelExecute()
{
    // An empty name means the user closed the dialog without choosing a file.
    const QString fileName = ui::chooseSaveFile(QStringLiteral("导出"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (fileName.isEmpty())
        return;
    // The blank lines kept for typing are no lines of the document.
    forms::ExportGridToXls(*activeGrid(), forms::ExportFileName(fileName), document->detailLineKeyField(document->activeDetail));
}

void TfrmRootOrder::btSaveDeskClick()
{
    // Saves under the data number of the active tab, so the layout of one detail does not
    // overwrite that of another.
    SaveGridLayout(activeGrid(), document->detailDataNo(document->activeDetail));
}

void TfrmRootOrder::N15Click()
{
    // The dialog edits the columns of the first detail, whichever tab is active; without a data
    // number it has nothing to work on.
    if (setup().detailDataNo.isEmpty())
        return;
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("对不起，只有系统管理才有该权限！"));
        return;
    }
    forms::TfrmSetColumns dialog(this);
    // The dialog has to know the data number before it is shown.
    dialog.GivenDataNo = setup().detailDataNo;
    dialog.ShowModal();
    // The open grids are not changed here, so the message asks the user to open the form again.
    if (dialog.Saved)
        common::ShowInfo(QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！"));
}

} // namespace framework
