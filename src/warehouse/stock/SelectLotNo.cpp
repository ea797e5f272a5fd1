/*
 * Shows the stock lots in a read-only grid and hands the chosen one back through public fields.
 * InitForm opens the first list from the caller's presets, the query button rebuilds it from the
 * edit fields, and both go through openLots, which adds the preset store and goods each time.
 * Choosing by button, double click or Enter on the grid ends in btnOkClick, which fills the result
 * fields before the window closes. The connection has to be set before the window is shown, and
 * the result fields mean something only while Selected is true.
 */
#include "warehouse/stock/SelectLotNo.h"

#include "platform/db/Connection.h"
#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/GridColumn.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stock {

namespace {

// The Where 1=1 lets each condition be appended as a fragment that starts with And. A lot whose
// store is not in JBStore still shows, without a store name.
const QString LotSql = QStringLiteral(
    "Select LotNo,InDate,ValiDay,Quantity,b.StoreName   From CKCurrStoreDetail a"
    "                                        Left Join JBStore   b On a.StoreNo=b.StoreNo                Where 1=1");

} // namespace

// Builds the widgets and wires them but reads no data: the data set gets its connection and query
// later, in openLots. The base is given no parent; the owner is set separately by ui::setOwner.
TfrmSelectLotNo::TfrmSelectLotNo(QWidget* owner) : TfrmRootDialog(QStringLiteral("frmSelectLotNo"), nullptr)
{
    ui::setOwner(this, owner);
    setWindowTitle(QStringLiteral("批号选择"));
    auto* query = new QWidget(this);
    query->setObjectName(QStringLiteral("pnlQuery"));
    edtLotNo = new QLineEdit(query);
    edtLotNo->setObjectName(QStringLiteral("edtLotNo"));
    edtValiDay = new QLineEdit(query);
    edtValiDay->setObjectName(QStringLiteral("edtValiDay"));
    // Limits typing to whole numbers from 0 to 999999, which btnQueryClick converts with toInt.
    edtValiDay->setValidator(new QIntValidator(0, 999999, edtValiDay));
    edtDateFrom = new ui::DateEdit(query);
    edtDateFrom->setObjectName(QStringLiteral("edtDateFrom"));
    // Both dates start out null, which btnQueryClick takes as no bound on that side.
    edtDateFrom->setNull();
    edtDateTo = new ui::DateEdit(query);
    edtDateTo->setObjectName(QStringLiteral("edtDateTo"));
    edtDateTo->setNull();
    btnQuery = new QPushButton(QStringLiteral("查询"), query);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    auto* queryLayout = new QGridLayout(query);
    queryLayout->addWidget(new QLabel(QStringLiteral("批号"), query), 0, 0);
    queryLayout->addWidget(edtLotNo, 0, 1);
    queryLayout->addWidget(new QLabel(QStringLiteral("有效期"), query), 0, 2);
    queryLayout->addWidget(edtValiDay, 0, 3);
    queryLayout->addWidget(new QLabel(QStringLiteral("生产/采购日期"), query), 1, 0);
    queryLayout->addWidget(edtDateFrom, 1, 1);
    queryLayout->addWidget(new QLabel(QStringLiteral("至"), query), 1, 2);
    queryLayout->addWidget(edtDateTo, 1, 3);
    queryLayout->addWidget(btnQuery, 1, 4);

    dtsLotNo = new db::DataSet(nullptr, this);
    dtsLotNo->setObjectName(QStringLiteral("dtsLotNo"));
    dbgLotNo = new ui::DataGrid(this);
    dbgLotNo->setObjectName(QStringLiteral("dbgLotNo"));
    dbgLotNo->setReadOnly(true);
    dbgLotNo->setRowSelect(true);
    dbgLotNo->setDataSet(dtsLotNo);
    // The field names must match the columns that LotSql selects.
    dbgLotNo->setColumns({ui::GridColumn::fixed(QStringLiteral("LotNo"), QStringLiteral("批号"), 120, true),
                          ui::GridColumn::fixed(QStringLiteral("InDate"), QStringLiteral("生产/采购日期"), 110, true),
                          ui::GridColumn::fixed(QStringLiteral("ValiDay"), QStringLiteral("有效期"), 70, true),
                          ui::GridColumn::fixed(QStringLiteral("Quantity"), QStringLiteral("数量"), 90, true),
                          ui::GridColumn::fixed(QStringLiteral("StoreName"), QStringLiteral("仓库"), 120, true)});

    auto* bottom = new QWidget(this);
    btnOk = new QPushButton(QStringLiteral("确定[Enter]"), bottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消[Esc]"), bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel}) {
        // Neither button becomes a dialog's automatic default for Enter; on the grid, Enter is
        // handled by eventFilter.
        b->setAutoDefault(false);
        bottomLayout->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(query);
    layout->addWidget(dbgLotNo, 1);
    layout->addWidget(bottom);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmSelectLotNo::btnQueryClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelectLotNo::btnOkClick);
    // Cancel leaves the result fields alone. They were cleared when the list was opened, so
    // Selected stays false.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRoot::Close);
    connect(dbgLotNo, &QAbstractItemView::doubleClicked, this, &TfrmSelectLotNo::btnOkClick);
    // Routes the grid's key presses through eventFilter first, so that Enter can choose the row.
    dbgLotNo->installEventFilter(this);
    resize(560, 400);
}

// Run before each new list, so that a choice from an earlier showing cannot be read as the result
// of this one. The in-date becomes an invalid QDateTime, not the zero date lookupLot uses.
void TfrmSelectLotNo::clearSelection()
{
    Selected = false;
    SelectedLotNo.clear();
    SelectedInDate = QDateTime();
    SelectedValiDay = 0;
}

// The condition is empty or a run of fragments each starting with " And", and the parameters hold
// the values those fragments name. Both are taken by value because the preset store and goods are
// added to them here. An empty preset adds nothing, so the lots of all stores or all goods are
// listed.
void TfrmSelectLotNo::openLots(QString condition, db::Parameters parameters)
{
    if (!StoreNo.isEmpty()) {
        condition += QStringLiteral(" And a.StoreNo=:StoreNo");
        parameters.set(QStringLiteral("StoreNo"), StoreNo);
    }
    if (!GoodsNo.isEmpty()) {
        condition += QStringLiteral(" And a.GoodsNo=:GoodsNo");
        parameters.set(QStringLiteral("GoodsNo"), GoodsNo);
    }
    // An open data set is closed before it gets its new query, as this runs again for each press
    // of the query button.
    if (dtsLotNo->isOpen())
        dtsLotNo->close();
    dtsLotNo->setConnection(&connection());
    // The rows are shown for choosing and are not edited here.
    dtsLotNo->setLockType(db::LockType::ReadOnly);
    dtsLotNo->setCommandText(LotSql + QStringLiteral(" And 1=1") + condition);
    dtsLotNo->parameters() = std::move(parameters);
    dtsLotNo->open();
}

// Opens the first list. The caller's lot number is matched with like, where lookupLot asks for
// equality, so a number without an exact match can still bring up similar lots. An empty one lists
// the lots of the preset store and goods.
void TfrmSelectLotNo::InitForm()
{
    TfrmRootDialog::InitForm();
    clearSelection();
    edtLotNo->setText(LotNoText);
    QString condition;
    db::Parameters parameters;
    if (!LotNoText.isEmpty()) {
        condition += QStringLiteral(" And a.LotNo like :LotNo");
        parameters.set(QStringLiteral("LotNo"), db::likeContains(LotNoText));
    }
    openLots(condition, std::move(parameters));
    // With the focus on the grid, Enter takes the current row at once.
    dbgLotNo->setFocus();
}

// Rebuilds the list from the edit fields alone. LotNoText is not consulted again, so clearing the
// lot field widens the list. Each filled field narrows it further, since the fragments are joined
// by And.
void TfrmSelectLotNo::btnQueryClick()
{
    clearSelection();
    QString condition;
    db::Parameters parameters;
    const QString lot = edtLotNo->text();
    if (!lot.isEmpty()) {
        condition += QStringLiteral(" And a.LotNo like :LotNo");
        parameters.set(QStringLiteral("LotNo"), db::likeContains(lot));
    }
    const QString days = edtValiDay->text().trimmed();
    // An empty field means any validity, whereas a typed 0 asks for lots with ValiDay 0.
    if (!days.isEmpty()) {
        condition += QStringLiteral(" And a.ValiDay=:ValiDay");
        parameters.set(QStringLiteral("ValiDay"), days.toInt());
    }
    // Either date bounds the range on its own side.
    if (edtDateFrom->dateOrNull().isValid()) {
        // DateDiff counts days from InDate to the bound, so the time of day does not matter and
        // the bound itself is included. For a lot of 5 March, a from date of 5 March gives 0 and
        // keeps it, while 6 March gives 1 and drops it.
        condition += QStringLiteral(" And DateDiff(day,InDate,:DateFrom)<=0");
        parameters.set(QStringLiteral("DateFrom"), edtDateFrom->dateOrNull());
    }
    if (edtDateTo->dateOrNull().isValid()) {
        // The mirror case: for a lot of 5 March, a to date of 5 March gives 0 and keeps it, while
        // 4 March gives -1 and drops it.
        condition += QStringLiteral(" And DateDiff(day,InDate,:DateTo)>=0");
        parameters.set(QStringLiteral("DateTo"), edtDateTo->dateOrNull());
    }
    openLots(condition, std::move(parameters));
}

// Takes the grid's current row as the result. With no list, an empty list or a row without a lot
// number it shows a message and leaves the window open with the result fields unchanged.
void TfrmSelectLotNo::btnOkClick()
{
    const bool hasRow = dtsLotNo->isOpen() && !dtsLotNo->isEmpty();
    const QString lot = hasRow ? dtsLotNo->fieldByName(QStringLiteral("LotNo")).asString() : QString();
    if (lot.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择批号！"));
        return;
    }
    // The fields are copied out before the window closes, because the caller reads them once
    // ShowModal has returned.
    SelectedLotNo = lot;
    SelectedInDate = dtsLotNo->fieldByName(QStringLiteral("InDate")).asDateTime();
    SelectedValiDay = static_cast<int>(dtsLotNo->fieldByName(QStringLiteral("ValiDay")).asInteger());
    Selected = true;
    setModalResult(1);
    // When the window is not showing, the result is set without a close.
    if (isVisible())
        Close();
}

// Return on the main keys and Enter on the keypad both act as the OK button. The key is then
// consumed, even when btnOkClick refused the row, so the grid does not handle it as well. Other
// events go on to the base class.
bool TfrmSelectLotNo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgLotNo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOkClick();
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

} // namespace stock
