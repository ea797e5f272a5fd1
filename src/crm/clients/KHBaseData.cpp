/*
 * Maintains ten code tables in one window, with a combo box choosing which table's grid is shown.
 * The constructor turns each row of codePages() into a combo entry, a stacked grid and an entry in
 * Pages, all in the same order, so one index serves all three. Choosing an entry goes through
 * OpenPage, which queries a table when it is first needed, and the buttons and menu pass Pages
 * with the current index to actions_. A saved record comes back as a message that requeries the
 * pages.
 */
#include "crm/clients/KHBaseData.h"

#include "common/ProcessValues.h"
#include "forms/RootSet.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace clients {

namespace {

// One code table as plain data. The item text serves as combo entry, page caption and page name,
// and the first letter of editor decides how the editor is opened.
struct CodePage {
    const char* item;
    const char* table;
    const char* keyField;
    const char* editor;       // the module's editor, or a registered class ("T…")
    // The grid's columns: field and title, code first where there is one.
    std::vector<std::pair<const char*, const char*>> columns;
};

// The order of the rows is the order in the combo box. Adding a table needs a row here and, for an
// editor name that does not start with T, a matching setup in FollowUpEditors.cpp.
const std::vector<CodePage>& codePages()
{
    static const std::vector<CodePage> pages = {
        {"客户等级", "JBClientlevel", "ClientLevelNo", "TfrmClientLevelEdit", {{"LevelCode", "级别编号"}, {"LevelName", "级别名称"}}},
        {"客户来源", "KHBSourece", "KHSoureceNo", "frmClientSoureEdit",
         {{"KHSoureceCode", "来源编号"}, {"KHSoureceName", "来源名称"}, {"Memo", "备注"}}},
        {"客户状态", "KHBStatus", "KHStatusNo", "frmClientStatusEdit",
         {{"KHStatusCode", "状态编号"}, {"KHStatusNAme", "状态名称"}, {"Memo", "备注"}}},
        {"客户类型", "KHBClientKind", "ClientKindNo", "frmCllientKindEdit", {{"ClientKindName", "客户类型名称"}, {"Memo", "备注"}}},
        {"行业类型", "KHBIndustry", "IndustryNo", "frmIndustryEdit", {{"IndustryName", "行业类型名称"}, {"Memo", "备注"}}},
        {"信用等级", "KHBCreditLevel", "CreditNo", "frmCreditLevelEdit", {{"CreaditNAme", "信用等级名称"}, {"Memo", "备注"}}},
        {"联系方式", "KHContactMeans", "CMeansNo", "frmContactMeansEdit", {{"CMeansName", "联系方式名称"}, {"Memo", "备注"}}},
        {"联系性质", "KHContactKind", "CKindNo", "frmContactKindEdit", {{"CKindNAme", "联系性质名称"}, {"Memo", "备注"}}},
        {"机会等级", "KHBChanceLevel", "ChanceLevelNo", "frmSaleChanceLevelEdit",
         {{"ChanceLeveName", "机会等级名称"}, {"Memo", "备注"}}},
        {"回访类型", "KHBInterviewType", "InteviewTypeNo", "frmInterviewType",
         {{"InteviewTypeName", "回访类型名称"}, {"Memo", "备注"}}},
    };
    return pages;
}

} // namespace

TfrmKHBaseData::TfrmKHBaseData(QWidget* parent) : forms::TfrmRootMDI(QStringLiteral("frmKHBaseData"), parent), actions_(*this)
{
    setWindowTitle(QStringLiteral("客户基础数据"));
    suicmbDataType = new QComboBox(this);
    suicmbDataType->setObjectName(QStringLiteral("suicmbDataType"));
    suiPageControl1 = new QStackedWidget(this);
    suiPageControl1->setObjectName(QStringLiteral("suiPageControl1"));
    popPage = new QMenu(this);
    popPage->setObjectName(QStringLiteral("popPage"));
    QAction* add = popPage->addAction(QStringLiteral("新增"));
    QAction* edit = popPage->addAction(QStringLiteral("修改"));
    QAction* remove = popPage->addAction(QStringLiteral("删除"));
    QAction* view = popPage->addAction(QStringLiteral("打开"));
    connect(add, &QAction::triggered, this, &TfrmKHBaseData::NAddClick);
    connect(edit, &QAction::triggered, this, &TfrmKHBaseData::NEditClick);
    connect(remove, &QAction::triggered, this, &TfrmKHBaseData::NDeleteClick);
    connect(view, &QAction::triggered, this, &TfrmKHBaseData::NOpenClick);

    for (const CodePage& code : codePages()) {
        const QString editor = QString::fromLatin1(code.editor);
        // Only %1 is filled in here, giving for example "Select* From KHBStatus Where %s"; the %s
        // stays in the text as the place for the condition that OpenPage passes as 1=1. The
        // conditional below it picks the member to assign: TfrmClientLevelEdit goes to
        // editorClass, frmIndustryEdit to editorForm.
        RecordPage page{.caption = QString::fromUtf8(code.item),
                        .templateText = QStringLiteral("Select* From %1 Where %s").arg(QString::fromLatin1(code.table)),
                        .table = QString::fromLatin1(code.table),
                        .keyField = QString::fromLatin1(code.keyField),
                        .name = QString::fromUtf8(code.item)};
        (editor.startsWith(QLatin1Char('T')) ? page.editorClass : page.editorForm) = editor;
        // Data set and grid are set before the page is copied into Pages, so the copy holds the
        // same pointers. The form owns the data set; the stacked widget owns the grid.
        page.data = new db::DataSet(nullptr, this);
        page.grid = new ui::DataGrid(suiPageControl1);
        page.grid->setObjectName(QStringLiteral("dbg") + page.table);
        page.grid->setReadOnly(true);
        page.grid->setRowSelect(true);
        page.grid->setDataSet(page.data);
        std::vector<ui::GridColumn> columns;
        for (const auto& [field, title] : code.columns)
            columns.push_back(ui::GridColumn::fixed(QString::fromLatin1(field), QString::fromUtf8(title),
                                                    QLatin1String(field) == QLatin1String("Memo") ? 260 : 140, true));
        page.grid->setColumns(columns);
        DrawRowNumber(page.grid);
        page.grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // Captures the grid pointer by value because page is gone after this pass of the loop. One
        // menu serves every grid and acts on the current page.
        connect(page.grid, &QWidget::customContextMenuRequested, this,
                [this, grid = page.grid](const QPoint& at) { popPage->popup(grid->viewport()->mapToGlobal(at)); });
        // A double click opens the record for viewing; changing it takes the button or the menu.
        connect(page.grid, &QAbstractItemView::doubleClicked, this, &TfrmKHBaseData::NOpenClick);
        suiPageControl1->addWidget(page.grid);
        suicmbDataType->addItem(page.caption);
        Pages.push_back(page);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择编辑的数据类型")));
    top->addWidget(suicmbDataType);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto [name, caption, slot] :
         {std::tuple{"btAdd", "新 增", &TfrmKHBaseData::NAddClick}, {"btEdit", "修 改", &TfrmKHBaseData::NEditClick},
          {"btDelete", "删 除", &TfrmKHBaseData::NDeleteClick}}) {
        QPushButton* b = makeButton(name, caption);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    QPushButton* quit = makeButton("btQuit", "退 出");
    connect(quit, &QPushButton::clicked, this, &forms::TfrmRoot::Close);
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(suiPageControl1, 1);
    layout->addLayout(buttons);
    resize(640, 460);

    // Connected after the combo box is filled: adding the first item already changes the index
    // from -1 to 0, which would otherwise open a page while the form is still being built.
    connect(suicmbDataType, &QComboBox::currentIndexChanged, this, &TfrmKHBaseData::suicmbDataTypeChange);
}

// Setting index 0 raises no signal when the combo box already stands there, as it does after
// construction, so the first page is opened explicitly.
void TfrmKHBaseData::InitForm()
{
    forms::TfrmRootMDI::InitForm();
    suicmbDataType->setCurrentIndex(0);
    suiPageControl1->setCurrentIndex(0);
    OpenPage(0);
}

// Read from the stacked widget, not the combo box, so actions apply to the grid that is visible.
int TfrmKHBaseData::CurrentPage() const
{
    return suiPageControl1->currentIndex();
}

// An index below 0 means no selection, and OpenPage would use it unchecked as a position in Pages.
void TfrmKHBaseData::suicmbDataTypeChange(int index)
{
    if (index < 0 || suicmbDataType->currentText().isEmpty())
        return;
    suiPageControl1->setCurrentIndex(index);
    OpenPage(index);
}

// A page that has rows is kept as loaded when the user returns to it; a closed or empty one is
// queried again. The condition 1=1 selects the whole table, and PageOpenings counts the queries
// made here, not the visits.
void TfrmKHBaseData::OpenPage(int index)
{
    RecordPage& page = Pages[std::size_t(index)];
    if (page.data->isOpen() && !page.data->isEmpty())
        return;
    actions_.open(page, QStringLiteral("1=1"));
    ++PageOpenings;
}

void TfrmKHBaseData::NAddClick()
{
    actions_.add(Pages, CurrentPage(), QString());
}

// Differs from NOpenClick only in the mode: ChangeMode here, ViewMode there, with the same page
// and editor.
void TfrmKHBaseData::NEditClick()
{
    actions_.edit(Pages, CurrentPage(), forms::TfrmRootSet::ChangeMode, QString());
}

void TfrmKHBaseData::NOpenClick()
{
    actions_.edit(Pages, CurrentPage(), forms::TfrmRootSet::ViewMode, QString());
}

void TfrmKHBaseData::NDeleteClick()
{
    actions_.remove(Pages, CurrentPage(), QStringLiteral("删除") + ModuleCaption + QStringLiteral("删除"));
}

// Handles RecordSaved alone and passes other messages to the base. All of Pages is handed over,
// not just the current page, so the refresh does not depend on which grid is showing when the
// message arrives.
bool TfrmKHBaseData::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::RecordSaved)
        return forms::TfrmRootMDI::handleMessage(message, wParam, lParam);
    actions_.requeryPrepared(Pages);
    return true;
}

} // namespace clients
