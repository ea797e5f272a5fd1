/*
 * Builds the setups of the opening stock, the transfer and the other receipts and issues, and runs
 * the extra header of the last. That header has two boxes that depend on each other: choosing a
 * direction while editing enables the type box and reloads its list for that direction, and
 * choosing a type writes its number to the master at once. The direction itself reaches the master
 * only in SaveDocument, just before the base saves. Code that sets the boxes to show a document
 * blocks their signals, so that showing is not taken for choosing.
 */
#include "warehouse/movement/StockDocuments.h"

#include "framework/documents/lines/LineArithmetic.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace movement {

namespace {

const QString InStore = QStringLiteral("InStoreNo");
const QString OutStore = QStringLiteral("OutStoreNo");

} // namespace

// ---- Opening stock ------------------------------------------------------------------------

StockDocumentSetup initStoreSetup()
{
    framework::DocumentSetup document = withCostFooter(framework::documentOfTable(
        QStringLiteral("frmInitStoreGoods"), QStringLiteral("初始化库存商品录入"), QStringLiteral("初始化库存商品"),
        QStringLiteral("CKInitStore")));
    document.addHeaderInput(QStringLiteral("仓   库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部    门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备    注"), QStringLiteral("Memo"));
    document.validation = {{.field = QStringLiteral("StoreName"), .message = QStringLiteral("仓库不能为空！ ")}};
    // The un-audit takes the cost price back with the stock, at the price
    // the audit brought in.
    return stockDocument({.document = std::move(document)}, {}, QStringLiteral("frmSelectCKInitStore"));
}

// ---- Transfer -------------------------------------------------------------------------------

StockDocumentSetup transferSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(QStringLiteral("frmCKMove"), QStringLiteral("仓库调拨单"),
                                                        QStringLiteral("仓  库 调 拨 单"), QStringLiteral("CKMove"));
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount"),
                          QStringLiteral("Amount")};
    document.totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                            {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    // Amount is negated along with the cost amount, as the transfer's lines carry both;
    // withCostFooter covers only the cost.
    document.copyColumns = {.masterNegated = {QStringLiteral("CKAmount"), QStringLiteral("Amount")},
                            .masterProgress = {},
                            .lineNegated = {QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("Amount")},
                            .lineProgress = {}};
    document.addHeaderInput(QStringLiteral("调出仓库"), QStringLiteral("OutStoreName"), QStringLiteral("OutStore"))
        .addHeaderInput(QStringLiteral("调入仓库"), QStringLiteral("InStoreName"), QStringLiteral("InStore"))
        .addHeaderInput(QStringLiteral("部    门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备    注"), QStringLiteral("Memo"));
    using Test = framework::ValidationRule::Test;
    // The rules test the store numbers, while the focus goes to the inputs that show the names.
    // Out store 01 with in store 01 passes the first two rules and breaks the third.
    document.validation = {
        {.field = OutStore, .message = QStringLiteral("调出仓库不能为空！ "), .focus = QStringLiteral("OutStoreName")},
        {.field = InStore, .message = QStringLiteral("调入仓库不能为空！ "), .focus = QStringLiteral("InStoreName")},
        {.field = InStore, .test = Test::DiffersFrom, .message = QStringLiteral("调入仓库与调出仓库不能相同！ "),
         .focus = QStringLiteral("InStoreName"), .other = OutStore},
    };
    // Only the wording is given for the schedule; stockDocument fills in the module and the
    // tables.
    return stockDocument({.document = std::move(document), .lineRules = {.costPriceSource = framework::CostPriceSource::SalesReference}},
                         {.linesWording = posting::RefusalWording::CommaAfterMark},
                         QStringLiteral("frmSelectCKMove"));
}

// ---- Other receipts and issues -------------------------------------------------------------

namespace {
// These texts are both the items of the direction box and what its current text is compared with,
// so a changed wording has to be changed here, for both uses.
const QString ReceiptKind = QStringLiteral("入库类");
const QString IssueKind = QStringLiteral("出库类");
}

// No validation rows are set here: the direction and the type are chosen in boxes of the window,
// so TfrmCKOtherInOut::headerRefusal checks them, and the store with them.
StockDocumentSetup otherInOutSetup()
{
    framework::DocumentSetup document = withCostFooter(framework::documentOfTable(
        QStringLiteral("frmCKOtherInOut"), QStringLiteral("其他收发货单"), QStringLiteral("其 他 收 发 货 单"),
        QStringLiteral("CKOtherInOut")));
    document.addHeaderInput(QStringLiteral("仓     库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部    门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备     注"), QStringLiteral("Memo"));
    return stockDocument({.document = std::move(document)},
                         {},
                         QStringLiteral("frmSelecCKOtherInOut"));
}

TfrmCKOtherInOut::TfrmCKOtherInOut()
    : TfrmStockDocument(otherInOutSetup()),
      suiCmbStoreType(new QComboBox(pnlMain)),
      suidblkbInOutType(new QComboBox(pnlMain)),
      dtsListType(new db::DataSet(nullptr, this))
{
    suiCmbStoreType->setObjectName(QStringLiteral("suiCmbStoreType"));
    suiCmbStoreType->addItems({ReceiptKind, IssueKind});
    // Adding items to an empty combo box selects the first one; -1 takes that back, so no
    // direction is preselected.
    suiCmbStoreType->setCurrentIndex(-1);
    suidblkbInOutType->setObjectName(QStringLiteral("suidblkbInOutType"));
    // The cast relies on the panel's layout being a grid. The boxes take a new row below the
    // inputs that the setup added.
    auto* header = static_cast<QGridLayout*>(pnlMain->layout());
    const int row = header->rowCount();
    header->addWidget(new QLabel(QStringLiteral("出入库类型"), pnlMain), row, 0, Qt::AlignRight);
    header->addWidget(suiCmbStoreType, row, 1);
    header->addWidget(new QLabel(QStringLiteral("收发货类型"), pnlMain), row, 2, Qt::AlignRight);
    header->addWidget(suidblkbInOutType, row, 3);
    connect(suiCmbStoreType, &QComboBox::currentTextChanged, this, [this] { suiCmbStoreTypeChange(); });
    // QComboBox emits activated only for a choice made by the user, so filling the list or showing
    // a document's type never writes to the master.
    connect(suidblkbInOutType, &QComboBox::activated, this, [this](int index) { typeChosen(index); });
    disableBoxes();
    // Until a direction is chosen the list holds the types of both, so a stored document's type
    // can be found in it.
    openTypes(QStringLiteral("1=1"));
}

TfrmCKOtherInOut::~TfrmCKOtherInOut() = default;

// Reloads the type list. The condition goes into the Where clause as it stands, so it must be a
// complete SQL condition; 1=1 lists every type. Each item shows the type's name and carries its
// number as data, by which showType finds it and typeChosen stores it.
void TfrmCKOtherInOut::openTypes(const QString& condition)
{
    dtsListType->close();
    dtsListType->setConnection(&connection());
    dtsListType->setLockType(db::LockType::ReadOnly);
    dtsListType->setCommandText(QStringLiteral("Select* From JBSTInOutType Where %1").arg(condition));
    dtsListType->open();
    // Adding the first item would select it by itself; showType below then sets the selection by
    // the master's number.
    const QSignalBlocker quiet(suidblkbInOutType);
    suidblkbInOutType->clear();
    for (dtsListType->first(); !dtsListType->eof(); dtsListType->next())
        suidblkbInOutType->addItem(dtsListType->fieldByName(QStringLiteral("Name")).asString(),
                                   dtsListType->fieldByName(QStringLiteral("STInOutTypeNo")).asString());
    showType();
}

// The name of the master's type when it is in the list, else nothing.
void TfrmCKOtherInOut::showType()
{
    const QSignalBlocker quiet(suidblkbInOutType);
    // findData gives -1 for a number not in the list, which empties the box but leaves the
    // master's InOutTypeNo as it was. headerRefusal refuses the empty box, so a type of the other
    // direction has to be chosen anew.
    suidblkbInOutType->setCurrentIndex(suidblkbInOutType->findData(masterText(QStringLiteral("InOutTypeNo"))));
}

void TfrmCKOtherInOut::typeChosen(int index)
{
    if (!dtsMain->isOpen() || index < 0)
        return;
    // Without a row there is nothing to hold the number, so the first choice on an empty master
    // adds one.
    if (dtsMain->isEmpty())
        dtsMain->append();
    dtsMain->fieldByName(QStringLiteral("InOutTypeNo")).setAsString(suidblkbInOutType->itemData(index).toString());
}

void TfrmCKOtherInOut::disableBoxes()
{
    suiCmbStoreType->setEnabled(false);
    suidblkbInOutType->setEnabled(false);
}

void TfrmCKOtherInOut::dtsMainAfterOpen()
{
    TfrmStockDocument::dtsMainAfterOpen();
    const QString flag = masterText(QStringLiteral("InOutFlag"));
    const QSignalBlocker quiet(suiCmbStoreType);
    // The index equals the flag: 0 is 入库类 and 1 is 出库类. A document without a flag shows as 入库类,
    // and an unknown value leaves the box empty.
    suiCmbStoreType->setCurrentIndex(flag.isEmpty() || flag == QLatin1String("0") ? 0
                                     : flag == QLatin1String("1")                 ? 1
                                                                                  : -1);
    showType();
}

// The base comes first, because an opening of the master during it would show 入库类 for the empty
// flag; the reset to -1 afterwards makes the operator choose. The type box is enabled only by that
// choice, in suiCmbStoreTypeChange.
void TfrmCKOtherInOut::bAddExecute()
{
    TfrmStockDocument::bAddExecute();
    suiCmbStoreType->setEnabled(true);
    const QSignalBlocker quiet(suiCmbStoreType);
    suiCmbStoreType->setCurrentIndex(-1);
    showType();   // the new document has none
}

void TfrmCKOtherInOut::bEditExecute()
{
    TfrmStockDocument::bEditExecute();
    suiCmbStoreType->setEnabled(true);
    // The type box stays off until the direction is changed, which also reloads its list.
    suidblkbInOutType->setEnabled(false);
}

void TfrmCKOtherInOut::bCancelExecute()
{
    // The direction is emptied after the base's cancel, so that whatever the base shows again does
    // not put it back.
    TfrmStockDocument::bCancelExecute();
    disableBoxes();
    const QSignalBlocker quiet(suiCmbStoreType);
    suiCmbStoreType->setCurrentIndex(-1);
}

void TfrmCKOtherInOut::suiCmbStoreTypeChange()
{
    // Outside editing the boxes only display, so a change of text must neither enable the type box
    // nor narrow the list.
    if (!editing())
        return;
    const QString kind = suiCmbStoreType->currentText().trimmed();
    // An emptied box comes here too, with no text, and leaves the list as it is.
    if (kind != ReceiptKind && kind != IssueKind)
        return;
    suidblkbInOutType->setEnabled(true);
    // The chosen type stays; one of the other direction shows empty.
    openTypes(kind == ReceiptKind ? QStringLiteral("InOutFlag=0") : QStringLiteral("InOutFlag=1"));
}

void TfrmCKOtherInOut::SaveDocument(int flag, QString& errorText)
{
    const QString kind = suiCmbStoreType->currentText().trimmed();
    // With no direction chosen the flag is left alone, and headerRefusal then has the empty box to
    // refuse. The row must be in edit or insert state before the flag is written, and the write
    // has to precede the base's save to be stored with it: 出库类 stores 1, which dtsMainAfterOpen
    // reads back as index 1.
    if ((kind == ReceiptKind || kind == IssueKind) && dtsMain->isOpen()) {
        if (dtsMain->isEmpty())
            dtsMain->append();
        else
            dtsMain->edit();
        dtsMain->fieldByName(QStringLiteral("InOutFlag")).setAsInteger(kind == ReceiptKind ? 0 : 1);
    }
    TfrmStockDocument::SaveDocument(flag, errorText);
    // After a refusal the boxes stay as they are, so the operator can correct the choice and save
    // again.
    if (errorText.isEmpty())
        disableBoxes();
}

void TfrmCKOtherInOut::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    TfrmStockDocument::AuditDocument(master, lines, errorText);
    // A refused audit leaves the boxes in the state they had.
    if (errorText.isEmpty())
        disableBoxes();
}

void TfrmCKOtherInOut::UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    TfrmStockDocument::UnauditDocument(master, lines, errorText);
    if (errorText.isEmpty())
        disableBoxes();
}

// Replaces the base's check by validation rows. The focus is set before each test, so a refusal
// returns with the control it concerns; after the last test it still points at the store input,
// which ValidateDocument ignores when the text is empty.
QString TfrmCKOtherInOut::headerRefusal(QWidget*& focus)
{
    focus = suiCmbStoreType;
    if (suiCmbStoreType->currentText().trimmed().isEmpty())
        return QStringLiteral("出入库类型不能为空！ ");
    focus = suidblkbInOutType;
    if (suidblkbInOutType->currentText().trimmed().isEmpty())
        return QStringLiteral("收发货类型不能为空！ ");
    focus = headerInput(QStringLiteral("StoreName"));
    if (headerText(QStringLiteral("StoreName")).isEmpty())
        return QStringLiteral("仓库不能为空！ ");
    return {};
}

} // namespace movement
