/*
 * Collects goods in a temporary table and turns them into printed labels or files. InitForm
 * creates the table empty, AddGoods and btnDeleteClick change it by SQL, and openList reads it
 * back into the grid. Between these, typed counts live only in dtsList, so keepNumEdits must run
 * before each reread. Printing and the label export work from dtsList directly, and printing first
 * expands it into dtsPrint.
 */
#include "masterdata/labels/PrintBarcode.h"

#include "platform/db/Connection.h"
#include "common/Messages.h"
#include "forms/GridExport.h"
#include "masterdata/labels/LabelFiles.h"
#include "masterdata/goods/GoodsLookup.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace labels {

namespace {

const QString ListTable = QStringLiteral("#tmpBarCodeListA");

} // namespace

TfrmPrintBarcode::TfrmPrintBarcode(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmPrintBarcode"), parent)
{
    setWindowTitle(QStringLiteral("条码打印"));
    edtGoods = new QLineEdit(this);
    edtGoods->setObjectName(QStringLiteral("edtGoods"));
    edtGoods->setPlaceholderText(QStringLiteral("输入编号或名称按回车"));
    btnSelect = makeButton("btnSelect", "选商品");
    btnDelete = makeButton("btnDelete", "删除行");
    btnExport = makeButton("btnExport", "导出");
    btnExportPrint = makeButton("btnExportPrint", "导出打印");
    btnPrint = makeButton("btnPrint", "打印");
    btnQuit = makeButton("btnQuit", "退出");
    // The button gets the inherited print menu and no click handler; a chosen item arrives in
    // PrintMenuClick.
    btnPrint->setMenu(suiPrintMenu);

    dtsList = new db::DataSet(nullptr, this);
    dtsList->setObjectName(QStringLiteral("dtsList"));
    dtsPrint = new db::DataSet(nullptr, this);
    dtsPrint->setObjectName(QStringLiteral("dtsPrint"));
    // The print templates read their fields from this data set, so they see one record per label
    // instead of one per goods.
    frDBDataSet1 = dtsPrint;
    dbgList = new ui::DataGrid(this);
    dbgList->setObjectName(QStringLiteral("dbgList"));
    dbgList->setDataSet(dtsList);
    // The columns by their names; only the number of labels is typed in.
    std::vector<ui::GridColumn> columns;
    // The last argument is false for Num alone, which leaves it the one editable column.
    for (const char* name : {"GoodsCode", "GoodsName", "Model", "BaseUnit", "BRefPrice", "SRefPrice", "BarCode", "Num", "i"})
        columns.push_back(ui::GridColumn::fixed(QString::fromLatin1(name), QString::fromLatin1(name),
                                                qstrcmp(name, "BarCode") == 0 ? 120 : 0, qstrcmp(name, "Num") != 0));
    dbgList->setColumns(std::move(columns));

    auto* top = new QHBoxLayout;
    top->addWidget(edtGoods, 1);
    for (QPushButton* b : {btnSelect, btnDelete, btnExport, btnExportPrint, btnPrint, btnQuit})
        top->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(dbgList, 1);
    resize(820, 480);

    // Enter goes through the button, so typing a code and clicking 选商品 take the same path.
    connect(edtGoods, &QLineEdit::returnPressed, btnSelect, &QPushButton::click);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmPrintBarcode::btnSelectClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmPrintBarcode::btnDeleteClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmPrintBarcode::btnExportClick);
    connect(btnExportPrint, &QPushButton::clicked, this, &TfrmPrintBarcode::btnExportPrintClick);
    connect(btnQuit, &QPushButton::clicked, this, &TfrmRoot::Close);
}

TfrmPrintBarcode::~TfrmPrintBarcode()
{
    // The table belongs to the shared connection and would outlive the dialog, so it is dropped
    // here. An exception must not leave a destructor, hence the catch.
    try {
        connection().execute(QStringLiteral("If Object_Id('tempdb.dbo.#tmpBarCodeListA') Is Not Null "
                                                          "drop table #tmpBarCodeListA"));
    } catch (const std::exception&) {
        // The connection may have been reopened already, which dropped the table.
    }
}

void TfrmPrintBarcode::InitForm()
{
    TfrmRootDialog::InitForm();
    // AddGoods raises the counter before using it, so the first goods gets i = 2.
    pickCounter_ = 1;
    BuildPrintMenu();
    // A table left on the connection is dropped first, since select into fails when its target
    // exists. The condition 1=2 copies the column types of JBGoods without any row.
    connection().execute(QStringLiteral(
        "If exists (select * from tempdb.dbo.sysobjects            where id = object_id('tempdb.dbo.#tmpBarCodeListA')) "
        "drop table #tmpBarCodeListA "
        "select GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,SRefPrice,BarCode,1 as num,1 as i  into #tmpBarCodeListA "
        "from JBGoods where 1=2"));
    openList();
}

void TfrmPrintBarcode::openList()
{
    if (dtsList->isOpen())
        dtsList->close();
    dtsList->setConnection(&connection());
    // Posted edits stay in the data set's batch and do not reach the table by themselves;
    // keepNumEdits carries them over.
    dtsList->setLockType(db::LockType::BatchOptimistic);
    dtsList->setCommandText(QStringLiteral("select * from #tmpBarCodeListA"));
    dtsList->open();
}

void TfrmPrintBarcode::keepNumEdits()
{
    if (!dtsList->isOpen())
        return;
    // A count still being typed is posted first, or the walk below would miss it.
    if (dtsList->state() != db::DataSetState::Browse)
        dtsList->post();
    db::Connection& connection = this->connection();
    // The walk leaves the list at its end, so a caller that needs the current row must read it
    // beforehand.
    for (dtsList->first(); !dtsList->eof(); dtsList->next()) {
        db::Parameters params;
        params.set(QStringLiteral("Num"), dtsList->fieldByName(QStringLiteral("Num")).value());
        params.set(QStringLiteral("i"), dtsList->fieldByName(QStringLiteral("i")).value());
        // Rows are matched by i and not by goods code, because the same goods may be listed twice
        // with different counts.
        connection.execute(QStringLiteral("Update #tmpBarCodeListA Set Num=:Num Where i=:i"), &params);
    }
}

// ---- Goods ----------------------------------------------------------------------------------

void TfrmPrintBarcode::btnSelectClick()
{
    db::DataSet goods(&connection());
    goods::LookupGoods(connection(), QStringLiteral("GoodsCode"), edtGoods->text(), QStringLiteral("1=1"), goods);
    // Nothing was found or picked, so the list stays as it is.
    if (!goods.isOpen() || goods.isEmpty())
        return;
    AddGoods(goods.fieldByName(QStringLiteral("GoodsNo")).asString());
}

void TfrmPrintBarcode::AddGoods(const QString& goodsNo)
{
    // Every pick gets its own i, even for goods already listed: four picks after opening get 2, 3,
    // 4 and 5.
    ++pickCounter_;
    // Must come before the close, which discards the counts held in the data set.
    keepNumEdits();
    dtsList->close();
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    params.set(QStringLiteral("i"), pickCounter_);
    // The else branch builds the table from the goods when it does not exist, with i = 1. A
    // goodsNo that JBGoods does not hold adds no row.
    connection().execute(
        QStringLiteral("If exists (select * from tempdb.dbo.sysobjects            where id = object_id('tempdb.dbo.#tmpBarCodeListA')) "
                       "insert into #tmpBarCodeListA(GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,SRefPrice,BarCode,Num,i) "
                       "select GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,SRefPrice,BarCode,1,:i as i from JBGoods "
                       " where GoodsNo=:GoodsNo "
                       " else select GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,SRefPrice,BarCode,1 as Num,1 as i "
                       " into #tmpBarCodeListA from JBGoods  where GoodsNo=:GoodsNo"),
        &params);
    openList();
    // Goes to the end of the reread list, where the caller can set the Num of the goods just
    // added.
    dtsList->last();
}

void TfrmPrintBarcode::btnDeleteClick()
{
    if (!dtsList->isOpen() || dtsList->isEmpty())
        return;
    // Read before keepNumEdits, which moves the current row. Deleting by i removes this one pick
    // and leaves other rows of the same goods.
    const db::Value pick = dtsList->fieldByName(QStringLiteral("i")).value();
    keepNumEdits();
    db::Parameters params;
    params.set(QStringLiteral("i"), pick);
    connection().execute(QStringLiteral("Delete From #tmpBarCodeListA Where i=:i"), &params);
    openList();
}

// ---- Export ---------------------------------------------------------------------------------

void TfrmPrintBarcode::btnExportClick()
{
    const QString name = ui::chooseSaveFile(QStringLiteral("导出"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (name.isEmpty())
        return;
    const QString fileName = forms::ExportFileName(name);
    if (dtsList->isOpen() && dtsList->state() != db::DataSetState::Browse)
        dtsList->post();
    // An export that returns false on an empty list is passed over in silence; the message appears
    // only when there were rows to write.
    const bool empty = !dtsList->isOpen() || dtsList->isEmpty();
    if (!forms::ExportGridToXls(*dbgList, fileName) && !empty)
        common::ShowError(QStringLiteral("导出失败，文件无法写入：") + fileName);
}

void TfrmPrintBarcode::btnExportPrintClick()
{
    const QString name = ui::chooseSaveFile(QStringLiteral("导出打印"), QString());
    if (name.isEmpty())
        return;
    if (dtsList->state() != db::DataSetState::Browse)
        dtsList->post();
    int count = 0;
    try {
        // Only the folder of the chosen name counts, as the three files have fixed names. Choosing
        // D:/out/labels writes D:/out/Style.txt and the other two beside it.
        count = WriteLabelFiles(*dtsList, QFileInfo(name).absolutePath());
    } catch (const std::exception& error) {
        common::ShowError(QStringLiteral("导出失败：") + QString::fromStdString(error.what()));
        return;
    }
    common::ShowInfo(QStringLiteral("共导出") + QString::number(count) + QStringLiteral(" 个条码数据！"));
}

// ---- Printing -------------------------------------------------------------------------------

bool TfrmPrintBarcode::CanPrint()
{
    return true;
}

void TfrmPrintBarcode::PrintMenuClick(QAction* sender)
{
    if (dtsList->state() != db::DataSetState::Browse)
        dtsList->post();
    if (dtsPrint->isOpen())
        dtsPrint->close();
    dtsPrint->setConnection(&connection());
    dtsPrint->setLockType(db::LockType::BatchOptimistic);
    // Yields an empty data set with the list's columns. The label records appended to it are not
    // written back to the table.
    dtsPrint->setCommandText(QStringLiteral("select * from #tmpBarCodeListA where 1=2"));
    // Clears the BarCode order that FillPrintLabels set on the previous print, so the new records
    // are appended unsorted.
    dtsPrint->setSort(QString());
    dtsPrint->open();
    // With an empty list, or every Num at 0, the base class is not called and nothing is printed.
    if (FillPrintLabels(*dtsList, *dtsPrint) == 0)
        return;
    TfrmRootDialog::PrintMenuClick(sender);
}

} // namespace labels
