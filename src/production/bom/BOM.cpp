/*
 * Runs the bill-of-materials window on the shared document base. bomSetup describes tables, tabs
 * and inputs; the constructor then moves the base's panels beside a tree. Picking a parent fills
 * the master row, saving passes through ValidateDocumentDetails, and approval repeats the cycle
 * test on the stored rows through BomPostings. Tree and bill meet in the order number a node
 * carries: a click puts it in CurrentOrderNo and reloads. The handler on the parent's code must be
 * unbound while code writes that field, and bound again afterwards.
 */
#include "production/bom/BOM.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "masterdata/goods/GoodsLookup.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "production/bom/BomTree.h"
#include "production/bom/StepNumbers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace bom {

namespace {

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

const QString GoodsCodeField = QStringLiteral("GoodsCode");

// Shared by the save's check and the approval's, so both refuse in the same words.
QString cycleText(const QString& name)
{
    return QStringLiteral("物料[") + name + QStringLiteral("] 与父件存在循环引用，请检查！");
}

// Used both when a line is filled and when the bill is saved.
QString duplicateComponentText(const QString& name)
{
    return QStringLiteral("子件物料：[") + name + QStringLiteral("]存在重复！");
}

// The node of a row of an explosion or of the bills.
QTreeWidgetItem* nodeOf(const BomNode& row)
{
    auto* node = new QTreeWidgetItem(QStringList{row.goodsName + QStringLiteral("(") + row.goodsCode + QStringLiteral(")")});
    node->setData(0, OrderNoRole, row.orderNo);
    node->setData(0, GoodsNoRole, row.goodsNo);
    node->setData(0, FGoodsNoRole, row.parentNo);
    node->setData(0, CVersionNoRole, row.versionNo);
    return node;
}

// Hangs the rows of an explosion under top (the tree's top level when null):
// a row of level L under the node added last at level L-1, a row whose level
// has no node one level up at the top.
void attachRows(QTreeWidget* tree, QTreeWidgetItem* top, const std::vector<BomNode>& rows, int firstLevel)
{
    // Holds the path from the first level down to the row added last. With firstLevel 2, rows of
    // levels 2, 3, 3, 2 have depths 0, 1, 1, 0: the second and third hang under the first, the
    // fourth under top again. The rows must therefore come with each parent ahead of its children.
    std::vector<QTreeWidgetItem*> lastAt;   // by level - firstLevel
    for (const BomNode& row : rows) {
        if (row.level < firstLevel)
            continue;
        const std::size_t depth = std::size_t(row.level - firstLevel);
        QTreeWidgetItem* node = nodeOf(row);
        // The size test keeps the index in range when a row skips levels: at depth 2 with only
        // depth 0 filled there is no parent, and the row falls back to top.
        QTreeWidgetItem* parent = depth == 0 ? top : (depth <= lastAt.size() ? lastAt[depth - 1] : nullptr);
        if (depth > 0 && parent == nullptr)
            parent = top;
        if (parent)
            parent->addChild(node);
        else
            tree->addTopLevelItem(node);
        // Skipped levels are filled with null, so a later row looking for its parent there also
        // falls back to top.
        if (lastAt.size() <= depth)
            lastAt.resize(depth + 1, nullptr);
        lastAt[depth] = node;
        // A deeper level's last node no longer follows this one.
        lastAt.resize(depth + 1);
    }
}

} // namespace

// A null flag counts as 0, so goods on which either flag was never set are not offered.
const char* const ParentGoodsCondition =
    "IsNull(CombineFlag,0)=1 And IsNull(IsSelfWork,0)=1 And GoodsNo Not In (Select GoodsNo From JBBom) ";

const framework::FinderSetup SelectBOMFinder{.name = "frmSelectBOM",
                                             .caption = "选择物料清单",
                                             .dataNo = "SQLSelectBOM",
                                             .detailDataNo = "SQLSelectBOMDetail",
                                             .mainCondition = " 1=1 "};

// Reads the stored rows, not the window's data sets, so it judges what is in the database at that
// moment. The components are gathered first and tested afterwards, which keeps the calls of
// BomContains out of the row callback.
QString BomCycleRefusal(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    QString parent;
    std::vector<std::pair<QString, QString>> components;
    db::forEachRow(
        connection, QStringLiteral("Select GoodsNo From JBBOM Where OrderNo=:OrderNo"),
        [&](const db::Row& row) { parent = row.toString(0); }, &params);
    // The left join keeps a component whose goods row is missing, so it is still tested. The order
    // by SerialNo makes the reported component the first one on the bill.
    db::forEachRow(
        connection,
        QStringLiteral("Select a.GoodsNo,b.GoodsName From JBBOMGoods a Left Join JBGoods b On a.GoodsNo=b.GoodsNo "
                       "Where a.OrderNo=:OrderNo Order By a.SerialNo"),
        [&](const db::Row& row) { components.emplace_back(row.toString(0), row.toString(1)); }, &params);
    for (const auto& [goodsNo, name] : components)
        if (BomContains(connection, goodsNo, parent))
            return cycleText(name);
    return {};
}

void BomPostings::audit(db::Connection& connection, const QString& orderNo)
{
    // A refusal leaves by exception; returning normally means the bill has passed.
    if (const QString refusal = BomCycleRefusal(connection, orderNo); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
}

framework::BillSetup bomSetup()
{
    framework::DocumentForm form = framework::fourDetailForm();
    form.firstDetailCaption = QStringLiteral("子件物料");
    form.startDetail = 0;
    form.disabledDetails = {};
    // The components are the first detail and the routing, under moreDetails, the second. The code
    // below relies on this order: routing() and ValidateDocumentDetails count them from 0,
    // detailAfterOpen from 1.
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmBOM"),
        .caption = QStringLiteral("物料清单"),
        .billTitle = QStringLiteral("物  料  清  单"),
        .dataNo = QStringLiteral("SQLJBBOM"),
        .detailDataNo = QStringLiteral("SQLJBBOMGoods"),
        .mainTable = QStringLiteral("JBBOM"),
        .detailTable = QStringLiteral("JBBOMGoods"),
        .billName = QStringLiteral("BOM"),
        .sumFields = {GoodsCodeField, QStringLiteral("Quantity")},
        // Written by the save and by a click, not typed: a blank line holding
        // them is still blank.
        .lineDefaultFields = {QStringLiteral("FGoodsNo"), StepField},
        .totalFields = {},
        .finder = QString::fromUtf8(SelectBOMFinder.name),
        .postings = std::make_shared<BomPostings>(),
        .moreDetails = {{.dataNo = QStringLiteral("SQLJBBOMProcess"),
                         .table = QStringLiteral("JBBOMProcess"),
                         .sumFields = {QStringLiteral("ProcessCode"), QStringLiteral("ReadyTime")},
                         .caption = QStringLiteral("工艺路线"),
                         .lineKeyField = QStringLiteral("ProcessNo")}},
        .form = form,
    };
    // The constructor and PickParentGoods use the GoodsCode input without testing for null, so it
    // has to stay declared here.
    document.addHeaderInput(QStringLiteral("父件编号"), GoodsCodeField, QStringLiteral("ParentGoods"))
        .addHeaderInput(QStringLiteral("父件名称"), QStringLiteral("GoodsName"))
        .addHeaderInput(QStringLiteral("型号规格"), QStringLiteral("Model"))
        .addHeaderInput(QStringLiteral("备   注"), QStringLiteral("Memo"));
    using Rule = framework::ValidationRule;
    // Only the date is checked by a shared rule; the remaining checks are written out in
    // ValidateDocumentDetails.
    document.validation = {Rule::orderDate()};
    // A component's quantity is the bill's business: the save refuses only what its rules say.
    return {.document = std::move(document), .goodsAndProcessLinesOnly = true, .keepsZeroQuantities = true};
}

// ---- the window

TfrmBOM::TfrmBOM() : TfrmRootOrderBill(bomSetup())
{
    setObjectName(QStringLiteral("frmBOM"));
    // The labels are found by their shown text, so a changed caption in the base would silently
    // leave them under the base's wording.
    for (auto* label : pnlMain->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("单据日期"))
            label->setText(QStringLiteral("制定日期"));
        else if (label->text() == QStringLiteral("制单人"))
            label->setText(QStringLiteral("制定人"));
    }
    headerInput(GoodsCodeField)->setWritesWhenFinished(true);
    // Lets eventFilter see Escape before the input does.
    headerInput(GoodsCodeField)->installEventFilter(this);
    if (auto* button = findChild<QPushButton*>(QStringLiteral("btHeaderGoodsCode"))) {
        button->setText(QStringLiteral("......."));
        button->setFixedWidth(48);
        connect(button, &QPushButton::clicked, this, [this] { PickParentGoods(); });
    }
    btBB->setText(QStringLiteral("BOM复制"));
    btBB->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    connect(dbgDetail2, &QAbstractItemView::clicked, this, [this] { ProcessRowClick(); });
    routing().setAfterPost([this](db::DataSet& set) { checkStepOnPost(set); });

    // The tree of bills on the left, the bill on the right.
    auto* top = static_cast<QVBoxLayout*>(layout());
    auto* bill = new QWidget(this);
    auto* billLayout = new QVBoxLayout(bill);
    billLayout->setContentsMargins(0, 0, 0, 0);
    // The base's panels are moved, not rebuilt, so the base's pointers to them stay valid. Only
    // the detail panel stretches and takes the spare height.
    for (QWidget* panel : {static_cast<QWidget*>(pnlMain), static_cast<QWidget*>(pnlMain2),
                           static_cast<QWidget*>(pnlDetail), static_cast<QWidget*>(pnlBottom)}) {
        top->removeWidget(panel);
        billLayout->addWidget(panel, panel == pnlDetail ? 1 : 0);
    }
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("pnlTree"));
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* search = new QHBoxLayout;
    edtGoodsCode = new QLineEdit(side);
    edtGoodsCode->setObjectName(QStringLiteral("edtGoodsCode"));
    edtGoodsCode->setPlaceholderText(QStringLiteral("物料编号"));
    SpeedButton1 = new QPushButton(QStringLiteral("查询"), side);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    search->addWidget(edtGoodsCode, 1);
    search->addWidget(SpeedButton1);
    sideLayout->addLayout(search);
    suitreeBase = new QTreeWidget(side);
    suitreeBase->setObjectName(QStringLiteral("suitreeBase"));
    suitreeBase->setHeaderHidden(true);
    sideLayout->addWidget(suitreeBase, 1);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(side);
    splitter->addWidget(bill);
    // Extra width goes to the bill; the tree keeps its own when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 780});
    top->addWidget(splitter, 1);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(edtGoodsCode, &QLineEdit::returnPressed, this, [this] { SpeedButton1Click(); });
    connect(suitreeBase, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { suitreeBaseClick(node); });
    resize(1000, 620);
}

// Details count from 0 here, so this is the set that detailAfterOpen receives as detail 2.
db::DataSet& TfrmBOM::routing() const
{
    return document->detail(1);
}

void TfrmBOM::FormShow()
{
    TfrmRootOrderBill::FormShow();
    LoadBomTree();
}

// Escape in the parent's code opens the picker. Returning true consumes the key, so neither the
// input nor a widget above it acts on it.
bool TfrmBOM::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == headerInput(GoodsCodeField) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        PickParentGoods();
        return true;
    }
    return TfrmRootOrderBill::eventFilter(watched, event);
}

void TfrmBOM::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    bindParentHandler();
}

// Called after each opening of the master set and after each pick. The handler leads back to
// PickParentGoods, so an edit of the code and the button take the same path.
void TfrmBOM::bindParentHandler()
{
    masterHandlers->bind(GoodsCodeField, QStringLiteral("PickParentGoods"), [this](db::Field) { PickParentGoods(); });
}

void TfrmBOM::detailAfterOpen(int detail, db::DataSet& lines)
{
    TfrmRootOrderBill::detailAfterOpen(detail, lines);
    // The counter restarts from the loaded bill: steps 1, 2 and 5 leave it at 5, and the next
    // number handed out must come after that.
    if (detail == 2)
        LastProcessSerial = int(common::MaxIntInColumn(lines, StepField));
}

void TfrmBOM::SetEditMode(int mode)
{
    TfrmRootOrderBill::SetEditMode(mode);
    if (mode == framework::NewMode && routing().isOpen())
        LastProcessSerial = int(common::MaxIntInColumn(routing(), StepField));
    // Done after the base call so that it overrides whatever the base set. Both fields are filled
    // from the chosen goods and must agree with GoodsNo, so they are not typed.
    for (const char* field : {"GoodsName", "Model"})
        if (ui::DBEdit* input = headerInput(QString::fromLatin1(field)))
            input->setReadOnly(true);
}

void TfrmBOM::SaveDocument(int flag, QString& errorText)
{
    TfrmRootOrderBill::SaveDocument(flag, errorText);
    // An empty text means the save succeeded. The reload also replaces an explosion, if the tree
    // was showing one.
    if (errorText.isEmpty())
        LoadBomTree();
}

void TfrmBOM::AuditDocumentDetails(db::DataSet& master, const framework::DetailSets& details, QString& errorText)
{
    TfrmRootOrderBill::AuditDocumentDetails(master, details, errorText);
    if (errorText.isEmpty())
        LoadBomTree();
}

// ---- the parent

void TfrmBOM::PickParentGoods()
{
    ui::DBEdit* input = headerInput(GoodsCodeField);
    // Outside editing, or with the input locked, nothing is looked up and the handler's binding
    // stays as it is.
    if ((EditMode != framework::NewMode && EditMode != framework::EditingMode) || input->isReadOnly()
        || !dtsMain->isOpen())
        return;
    // takeParentGoods writes GoodsCode itself; with the handler still bound, that write would
    // start the picker again from within.
    masterHandlers->unbind(GoodsCodeField);
    db::DataSet goods(&connection());
    goods::LookupGoods(connection(), GoodsCodeField, dtsMain->text(GoodsCodeField), qs(ParentGoodsCondition), goods);
    // A lookup that left the set closed or empty counts as nothing chosen, and the parent is then
    // emptied.
    takeParentGoods(goods.isOpen() && !goods.isEmpty() ? &goods : nullptr);
    // Also ends the unbound state that btBBClick leaves behind.
    bindParentHandler();
}

void TfrmBOM::takeParentGoods(db::DataSet* goods)
{
    ui::beginEditing(*dtsMain);
    if (!goods) {
        // The key becomes null and the texts empty, so no name stays on show without its goods.
        // The save then refuses the bill for its missing parent.
        dtsMain->fieldByName(QStringLiteral("GoodsNo")).setValue(db::Value());
        for (const char* name : {"GoodsCode", "GoodsName", "Model"})
            dtsMain->fieldByName(QString::fromLatin1(name)).setAsString(QString());
        return;
    }
    // The fields are copied under their own names, so the lookup's result must carry all four
    // columns.
    for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "Model"})
        dtsMain->fieldByName(QString::fromLatin1(name)).setValue(goods->fieldByName(QString::fromLatin1(name)).value());
}

// ---- lines

void TfrmBOM::AfterFillGoodsLine()
{
    db::DataSet& line = lines();
    // The base can fill lines of another detail too; the tests below concern components only.
    if (&line != dtsDetail)
        return;
    const QString goodsNo = line.text(QStringLiteral("GoodsNo"));
    if (goodsNo.isEmpty())
        return;
    if (common::IsDuplicated(line, QStringLiteral("GoodsNo"), goodsNo)) {
        common::ShowInfo(duplicateComponentText(line.text(QStringLiteral("GoodsName"))));
        line.deleteRecord();
        // The return matters: after the deletion another line may be current, and the test below
        // could delete that one as well.
        return;
    }
    // While no parent is chosen its number is empty and cannot equal goodsNo, so the line passes.
    if (goodsNo.compare(dtsMain->text(QStringLiteral("GoodsNo")), Qt::CaseInsensitive) == 0) {
        common::ShowInfo(QStringLiteral("子件物料不能与父件物料相同！"));
        line.deleteRecord();
    }
}

void TfrmBOM::ProcessRowClick()
{
    // A read-only grid means the routing is not being edited, and a mere click must not change it.
    if (!dbgDetail2->isReadOnly())
        giveNextStep(routing(), LastProcessSerial);
}

// Runs after the row is posted, so it can only inform. The refusal comes at the save, from
// duplicateStep and missingStepRefusal.
void TfrmBOM::checkStepOnPost(db::DataSet& steps)
{
    if (dbgDetail2->isReadOnly())
        return;
    if (const QString notice = postedStepNotice(steps); !notice.isEmpty())
        common::ShowInfo(notice);
}

// ---- validation

bool TfrmBOM::CheckBomCycles(db::DataSet& components, QString& nameField)
{
    // The parent comes from the window's master set, so an unsaved choice is tested too. Rows are
    // read by index, which leaves the grid's current line where it is.
    const QString parent = dtsMain->text(QStringLiteral("GoodsNo"));
    const int goodsColumn = components.fieldIndex(QStringLiteral("GoodsNo"));
    const int nameColumn = components.fieldIndex(QStringLiteral("GoodsName"));
    for (int row = 0; row < components.rowCount(); ++row) {
        db::StoredProc check(&connection());
        check.setProcedureName(QStringLiteral("P_CheckBom"));
        check.addParameter(QStringLiteral("@ParentGoodsNo"), db::FieldType::String, false, parent);
        check.addParameter(QStringLiteral("@ChildGoodsNo"), db::FieldType::String, false,
                           components.value(row, goodsColumn).toString());
        // An output parameter that starts at 0. Only the answer 2 means a cycle; any other value
        // lets the component pass.
        check.addParameter(QStringLiteral("@IsOK"), db::FieldType::Integer, true, db::Value(0));
        check.execute();
        if (check.value(QStringLiteral("@IsOK")).toInt() == 2) {
            nameField = components.value(row, nameColumn).toString();
            return false;
        }
    }
    return true;
}

// Stops at the first refusal, so the user gets one message at a time. The tests on the rows in
// memory come first; the cycle test is last because it calls the server once for each component.
void TfrmBOM::ValidateDocumentDetails(db::DataSet& master, const framework::DetailSets& details, QString& errorText)
{
    db::DataSet& components = *details[0];
    db::DataSet& steps = *details[1];
    errorText.clear();
    if (refuseByRules(master, components, errorText, framework::RuleGroup::OrderDate))
        return;
    if (master.text(QStringLiteral("GoodsNo")).isEmpty()) {
        refuseInput(errorText, QStringLiteral("父件不能为空！"), GoodsCodeField);
        return;
    }
    if (!anyLineWith(components, QStringLiteral("GoodsNo"))) {
        refuseInput(errorText, QStringLiteral("子件物料明细不能为空！"));
        return;
    }
    // The optional tells a duplicate with an empty name from no duplicate at all.
    if (const std::optional<QString> name = common::FindDuplicateRow(components, QStringLiteral("GoodsNo"), QStringLiteral("GoodsName"))) {
        refuseInput(errorText, duplicateComponentText(*name));
        return;
    }
    // A closed routing is skipped, so its steps are checked only once that set has been opened.
    if (steps.isOpen()) {
        if (const QString step = duplicateStep(steps); !step.isEmpty()) {
            refuseInput(errorText, duplicateStepText(step));
            return;
        }
        if (const QString refusal = missingStepRefusal(steps); !refusal.isEmpty()) {
            refuseInput(errorText, refusal);
            return;
        }
    }
    if (QString name; !CheckBomCycles(components, name)) {
        refuseInput(errorText, cycleText(name));
        return;
    }
    // Every row carries its parent (the number is stamped by the save).
    const db::Value parent = master.fieldByName(QStringLiteral("GoodsNo")).value();
    // Reached only when all tests have passed, so a refused save leaves the rows unstamped. Sets
    // that are closed or have no FGoodsNo column are passed over.
    for (db::DataSet* lines : details)
        if (lines->isOpen() && lines->fieldIndex(QStringLiteral("FGoodsNo")) >= 0)
            for (lines->first(); !lines->eof(); lines->next()) {
                lines->edit();
                lines->fieldByName(QStringLiteral("FGoodsNo")).setValue(parent);
                lines->post();
            }
}

// ---- copy

void TfrmBOM::btBBClick()
{
    if (!document->hasMasterRow())
        return;
    EditMode = framework::NewMode;
    // The shown bill's routing is still open here, so the step counter carries on from the copied
    // lines: with steps 1 to 4 it stands at 4.
    SetEditMode(framework::NewMode);
    document->hideStamps();
    // Emptying GoodsCode below would otherwise open the picker in the middle of the copy.
    masterHandlers->unbind(GoodsCodeField);   // bound again once a parent is chosen
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(QStringLiteral("OrderNo")).setAsString(common::NextDocumentNumber(connection(), BillName, 0));
    // The date comes from the server's clock, not the workstation's, with the time set to
    // midnight.
    dtsMain->fieldByName(QStringLiteral("OrderDate"))
        .setValue(QDateTime(common::GetServerTime(connection()).date(), QTime(0, 0)));
    dtsMain->fieldByName(QStringLiteral("Operator")).setAsString(common::CurrentUserName);
    // The parent goes with its code: a copy is for another parent.
    dtsMain->fieldByName(QStringLiteral("GoodsNo")).setValue(db::Value());
    for (const char* name : {"GoodsCode", "GoodsName", "Model", "CheckMan"})
        dtsMain->fieldByName(QString::fromLatin1(name)).setAsString(QString());
    // A copy of an approved bill starts unapproved: the flag, the checker and the check date are
    // all reset.
    dtsMain->fieldByName(QStringLiteral("CheckFlag")).setAsInteger(0);
    dtsMain->fieldByName(QStringLiteral("CheckDate")).setValue(db::Value());
    dtsMain->post();
}

// ---- trees

void TfrmBOM::LoadBomTree()
{
    suitreeBase->clear();
    db::DataSet bills(&connection());
    bills.setLockType(db::LockType::ReadOnly);
    // The left join keeps bills whose goods row is missing, so they still get a node that can be
    // clicked.
    bills.setCommandText(QStringLiteral("Select a.OrderNo,a.GoodsNo,b.GoodsCode,b.GoodsName From JBBOM a Left Join JBGoods b On "
                                        "a.GoodsNo=b.GoodsNo Order By b.GoodsCode"));
    bills.open();
    // The nodes start without children; suitreeBaseClick adds the components at the first click.
    for (bills.first(); !bills.eof(); bills.next())
        suitreeBase->addTopLevelItem(nodeOf({.goodsNo = bills.text(QStringLiteral("GoodsNo")),
                                             .goodsName = bills.text(QStringLiteral("GoodsName")),
                                             .goodsCode = bills.text(GoodsCodeField),
                                             .orderNo = bills.text(QStringLiteral("OrderNo"))}));
}

void TfrmBOM::AddComponentNodes(QTreeWidgetItem* node)
{
    const QString goodsNo = node->data(0, GoodsNoRole).toString();
    // Starting at level 2 drops the explosion's level 1 rows, and the level 2 rows hang directly
    // under the clicked node.
    attachRows(suitreeBase, node, ExplodeBom(connection(), goodsNo), 2);
}

void TfrmBOM::suitreeBaseClick(QTreeWidgetItem* node)
{
    // While saving is possible the bill is being edited, and loading another one would discard
    // that work.
    if (!node || bSave->isEnabled())
        return;
    // Only a top-level node is exploded, and only while it has no children, so further clicks do
    // not add them twice. A bill whose explosion gave no children is queried again at each click.
    if (!node->parent() && node->childCount() == 0) {
        AddComponentNodes(node);
        // A std::function, because a plain lambda cannot call itself by name.
        const std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* item) {
            item->setExpanded(true);
            for (int i = 0; i < item->childCount(); ++i)
                expand(item->child(i));
        };
        expand(node);
    }
    const QString orderNo = node->data(0, OrderNoRole).toString();
    // A node without an order number has no bill to open, so the one on show stays.
    if (orderNo.isEmpty())
        return;
    CurrentOrderNo = orderNo;
    ReloadDocument();
}

void TfrmBOM::SpeedButton1Click()
{
    // Stays empty when the code is unknown, and the explosion is then asked for an empty number.
    // If several goods share the code, the last row read wins.
    QString goodsNo;
    db::Parameters params;
    params.set(QStringLiteral("GoodsCode"), edtGoodsCode->text().trimmed());
    db::forEachRow(
        connection(), QStringLiteral("Select GoodsNo from JBGoods where GoodsCode=:GoodsCode"),
        [&](const db::Row& row) { goodsNo = row.toString(0); }, &params);
    LoadExplodedTree(goodsNo);
}

void TfrmBOM::LoadExplodedTree(const QString& goodsNo)
{
    suitreeBase->clear();
    db::DataSet rows(&connection());
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(QStringLiteral("Exec P_Addtree :GoodsNo"));
    rows.parameters().set(QStringLiteral("GoodsNo"), goodsNo);
    rows.open();
    std::vector<BomNode> nodes;
    // The rows are copied into BomNode so that attachRows can serve this tree and
    // AddComponentNodes alike. Their order is kept, because the nesting is worked out from it.
    for (rows.first(); !rows.eof(); rows.next())
        nodes.push_back({.goodsNo = rows.text(QStringLiteral("GoodsNo")),
                         .goodsName = rows.text(QStringLiteral("GoodsName")),
                         .goodsCode = rows.text(GoodsCodeField),
                         .level = int(rows.fieldByName(QStringLiteral("L")).asInteger()),
                         .parentNo = rows.text(QStringLiteral("FGoodsNo")),
                         .orderNo = rows.text(QStringLiteral("OrderNo")),
                         .versionNo = rows.text(QStringLiteral("CVersionNo"))});
    // With no top node, level 1 rows become the tree's roots. The bills' list comes back when
    // LoadBomTree next runs, such as after a save.
    attachRows(suitreeBase, nullptr, nodes, 1);
    suitreeBase->expandAll();
}

void registerBom()
{
    forms::registerForm<TfrmBOM>();
    framework::registerFinder(SelectBOMFinder);
    registerBomProcedures();
}

} // namespace bom
