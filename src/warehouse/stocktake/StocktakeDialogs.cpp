/*
 * Collects a user's answers in three dialogs and leaves them in public members for the caller to
 * read. The method choice and the check box store one value, set the modal result and close. The
 * count entry keeps its record in an in-memory data set bound to the edits; a changed goods code
 * or lot number there starts a lookup that fills further fields, and resolving_ keeps those writes
 * from starting another. Accepting checks the record, copies it into Counted and messages the
 * owner, which has to take the line while handling that message, because the next blank record
 * resets Counted.
 */
#include "warehouse/stocktake/StocktakeDialogs.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "masterdata/goods/GoodsLookup.h"
#include "warehouse/stock/LotLookup.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"
#include "warehouse/stocktake/StocktakeText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace stocktake {

namespace {

// A button the dialog's Enter key presses when it is the default one.
QPushButton* dialogButton(QWidget* parent, const char* name, const QString& caption)
{
    // The parent owns the button, so no dialog here deletes it.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(qs(name));
    return b;
}

} // namespace

// ---- the method choice

TfrmCheckMethod::TfrmCheckMethod(QWidget* owner) : TfrmRootDialog(qs("frmCheckMethod"), nullptr)
{
    // The base class gets nullptr as its second argument, so the owner is made known by this
    // separate call.
    ui::setOwner(this, owner);
    setWindowTitle(QStringLiteral("选择盘点方法"));
    auto* group = new QGroupBox(QStringLiteral("盘点方式选择"), this);
    auto* radios = new QVBoxLayout(group);
    // Both radio buttons have the group box as parent, which makes them exclude each other without
    // a QButtonGroup.
    rbPartial = new QRadioButton(QStringLiteral("商品部分盘点（没有盘到的商品库存保持不变）"), group);
    rbPartial->setObjectName(qs("rbPartial"));
    rbFull = new QRadioButton(QStringLiteral("商品全部盘点（没有盘到的商品库存清为零）"), group);
    rbFull->setObjectName(qs("rbFull"));
    // Partial is preset, so pressing 确定 untouched gives 0, the choice whose caption leaves
    // uncounted goods at their stock.
    rbPartial->setChecked(true);
    radios->addWidget(rbPartial);
    radios->addWidget(rbFull);
    btOK = dialogButton(this, "btOK", QStringLiteral("确定"));
    btCancel = dialogButton(this, "btCancel", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    // Cancelling leaves MethodChoice alone; on a new dialog that is −1, which a caller can tell
    // from the partial count's 0.
    connect(btCancel, &QPushButton::clicked, this, [this] { Close(); });
    resize(380, 150);
}

// Stores the choice and the modal result before Close, so whoever gets control back after closing
// finds both in place.
void TfrmCheckMethod::btOKClick()
{
    MethodChoice = rbFull->isChecked() ? 1 : 0;
    setModalResult(1);
    Close();
}

// ---- the count entry

TfrmInpuCheckGoods::TfrmInpuCheckGoods(QWidget* owner) : TfrmRootDialog(qs("frmInpuCheckGoods"), nullptr)
{
    // suibtSaveClick finds this owner again through ui::ownerOf to send it CountReady.
    ui::setOwner(this, owner);
    setWindowTitle(QStringLiteral("添加盘点数量"));
    // Built without a connection and marked local: the record lives in memory, and posting it in
    // suibtSaveClick only ends the editing.
    dtsEntry = new db::DataSet(nullptr, this);
    dtsEntry->setObjectName(qs("dtsEntry"));
    dtsEntry->setLockType(db::LockType::BatchOptimistic);
    dtsEntry->setLocalOnly(true);
    // The shape of the entry record #TLotNo.
    dtsEntry->addLocalField(qs("GoodsNo"), db::FieldType::String, 20);
    dtsEntry->addLocalField(qs("Goodscode"), db::FieldType::String, 50);
    dtsEntry->addLocalField(qs("GoodsName"), db::FieldType::String, 50);
    // Like GoodsNo, this flag has no edit of its own. ResolveCountGoods fills both from the goods
    // lookup, and suibtSaveClick uses them to decide whether the line may be accepted.
    dtsEntry->addLocalField(qs("IsLotLotNo"), db::FieldType::Integer);
    dtsEntry->addLocalField(qs("Model"), db::FieldType::String, 30);
    dtsEntry->addLocalField(qs("BaseUnit"), db::FieldType::String, 50);
    dtsEntry->addLocalField(qs("LotNo"), db::FieldType::String, 50);
    dtsEntry->addLocalField(qs("InDate"), db::FieldType::DateTime);
    dtsEntry->addLocalField(qs("ValiDay"), db::FieldType::Integer);
    dtsEntry->addLocalField(qs("Quantity"), db::FieldType::Float);
    dtsEntry->open();

    const auto edit = [this](const char* name, const char* field) {
        auto* e = new ui::DBEdit(this);
        e->setObjectName(qs(name));
        e->setDataField(dtsEntry, qs(field));
        return e;
    };
    edtGoodsCode = edit("edtGoodsCode", "Goodscode");
    // A write to this field starts a goods lookup through the field-change handler below, so the
    // edit writes once the input is finished and not for a half-typed code. The lot edit does the
    // same for its own lookup.
    edtGoodsCode->setWritesWhenFinished(true);
    edtGoodsName = edit("edtGoodsName", "GoodsName");
    edtModel = edit("edtModel", "Model");
    edtBaseUnit = edit("edtBaseUnit", "BaseUnit");
    // These three show what the lookup found. The accepted line is identified by GoodsNo, so
    // typing here could not change the goods.
    for (ui::DBEdit* shown : {edtGoodsName, edtModel, edtBaseUnit})
        shown->setReadOnly(true);
    edtLotNo = edit("edtLotNo", "LotNo");
    edtLotNo->setWritesWhenFinished(true);
    edtInDate = new ui::DBDateEdit(this);
    edtInDate->setObjectName(qs("edtInDate"));
    edtInDate->setDataField(dtsEntry, qs("InDate"));
    edtValiDay = edit("edtValiDay", "ValiDay");
    edtQuantity = edit("edtQuantity", "Quantity");
    btGoods = dialogButton(this, "btGoods", qs("..."));
    btLotNo = dialogButton(this, "btLotNo", qs("..."));
    chkKeep = new QCheckBox(QStringLiteral("保留当前数据继续录入"), this);
    chkKeep->setObjectName(qs("chkKeep"));
    suibtSave = dialogButton(this, "suibtSave", QStringLiteral("确定[F5]"));
    suibtCancel = dialogButton(this, "suibtCancel", QStringLiteral("取消[Esc]"));

    auto* grid = new QGridLayout;
    int row = 0;
    // Fills one grid row and moves on to the next; row is captured by reference, so the order of
    // the calls below is the order on the screen.
    const auto place = [&](const QString& caption, QWidget* input, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        grid->addWidget(input, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    place(QStringLiteral("商品编号"), edtGoodsCode, btGoods);
    place(QStringLiteral("商品名称"), edtGoodsName);
    place(QStringLiteral("规格型号"), edtModel);
    place(QStringLiteral("单位"), edtBaseUnit);
    place(QStringLiteral("批号"), edtLotNo, btLotNo);
    place(QStringLiteral("采购/生产日期"), edtInDate);
    place(QStringLiteral("有效期"), edtValiDay);
    place(QStringLiteral("盘点数量"), edtQuantity);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkKeep);
    buttons->addStretch(1);
    buttons->addWidget(suibtSave);
    buttons->addWidget(suibtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Starts the matching lookup when the code or the lot number changes. Without the resolving_
    // test, writing Goodscode in ResolveCountGoods or LotNo in takeLot would call the same lookup
    // again from inside itself.
    dtsEntry->setOnFieldChange([this](db::Field field) {
        if (resolving_)
            return;
        if (field.name() == QLatin1String("Goodscode"))
            ResolveCountGoods(field.asString());
        else if (field.name() == QLatin1String("LotNo"))
            ResolveCountLot();
    });
    connect(btGoods, &QPushButton::clicked, this, [this] {
        if (!edtGoodsCode->isReadOnly())
            ResolveCountGoods(dtsEntry->fieldByName(qs("GoodsName")).asString());
    });
    // The button asks for the picking lookup, while a typed lot number goes through
    // ResolveCountLot.
    connect(btLotNo, &QPushButton::clicked, this, [this] { PickCountLot(); });
    edtLotNo->installEventFilter(this);
    connect(suibtSave, &QPushButton::clicked, this, [this] { suibtSaveClick(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] { suibtSaveClick(); });
    connect(suibtCancel, &QPushButton::clicked, this, [this] { Close(); });
    // Gives the bound edits a record from the start; FormShow replaces it with a fresh one.
    newEntry();
    resize(420, 330);
}

// Empties the data set and appends one blank record. The controls are disabled meanwhile so that
// the edits don't follow each deletion. Counted is reset too, so a line the owner hasn't taken by
// then is gone.
void TfrmInpuCheckGoods::newEntry()
{
    dtsEntry->disableControls();
    while (!dtsEntry->isEmpty())
        dtsEntry->deleteRecord();
    dtsEntry->append();
    dtsEntry->enableControls();
    Counted = {};
}

// Each showing starts with a blank record, so values left from an earlier closing don't reappear.
void TfrmInpuCheckGoods::FormShow()
{
    TfrmRootDialog::FormShow();
    newEntry();
}

// Makes a double-click in the lot edit open the lot picking. Returning true consumes the event, so
// the edit doesn't also select the word under the mouse; other events go on to the base class.
bool TfrmInpuCheckGoods::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtLotNo && event->type() == QEvent::MouseButtonDblClick) {
        PickCountLot();
        return true;
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

// Turns a typed code into the goods' fields or, when nothing is found, blanks them. The condition
// handed to the lookup treats a null StopFlag as 0.
void TfrmInpuCheckGoods::ResolveCountGoods(const QString& code)
{
    resolving_ = true;
    // Clears resolving_ on each way out, including the early return below and an exception. Were
    // the flag left set, later changes of code or lot would be ignored.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{resolving_};
    db::DataSet goods(&connection());
    goods::LookupGoods(connection(), qs("GoodsCode"), code, qs("IsNull(a.StopFlag,0)=0"), goods);
    // A refused save has already posted the record, so it may have to be put back into editing
    // before fields are written.
    ui::beginEditing(*dtsEntry);
    if (goods.isOpen() && !goods.isEmpty()) {
        // Copies just the fields the lookup returned; one it lacks keeps its value in the record.
        for (const char* name : {"IsLotLotNo", "ValiDay", "GoodsNo", "GoodsName", "BaseUnit", "Model"})
            if (const db::Field f = goods.findField(qs(name)); f.isValid())
                dtsEntry->fieldByName(qs(name)).setValue(f.value());
        // The code as stored replaces what was typed.
        dtsEntry->fieldByName(qs("Goodscode")).setValue(goods.fieldByName(qs("GoodsCode")).value());
        // Presets a count of 1. Choosing other goods therefore overwrites a quantity entered
        // before: 12 typed first becomes 1.
        dtsEntry->fieldByName(qs("Quantity")).setAsFloat(1);
        return;
    }
    // With GoodsNo cleared, suibtSaveClick refuses the line until a lookup succeeds. The typed
    // code is emptied as well.
    dtsEntry->fieldByName(qs("GoodsNo")).clear();
    for (const char* name : {"LotNo", "Goodscode", "GoodsName", "BaseUnit", "Model"})
        dtsEntry->fieldByName(qs(name)).setAsString(QString());
}

// Takes over a found lot for both ResolveCountLot and PickCountLot. If no lot came back the record
// stays as it is, so a lot number unknown to the lookup remains and can still be saved.
void TfrmInpuCheckGoods::takeLot(db::DataSet& lot)
{
    if (!lot.isOpen() || lot.isEmpty() || lot.fieldByName(qs("LotNo")).asString().isEmpty())
        return;
    resolving_ = true;
    ui::beginEditing(*dtsEntry);
    // The lot's own ValiDay replaces the one that came with the goods.
    for (const char* name : {"LotNo", "InDate", "ValiDay"})
        if (const db::Field f = lot.findField(qs(name)); f.isValid())
            dtsEntry->fieldByName(qs(name)).setValue(f.value());
    resolving_ = false;
}

// Looks the typed lot number up within StoreNo and the record's goods. Nothing in the class
// assigns StoreNo, so the opener has to set it first.
void TfrmInpuCheckGoods::ResolveCountLot()
{
    db::DataSet lot(&connection());
    stock::LookupLotNo(connection(), dtsEntry->fieldByName(qs("LotNo")).asString(), StoreNo,
                            dtsEntry->fieldByName(qs("GoodsNo")).asString(), lot);
    takeLot(lot);
}

// Differs from ResolveCountLot in the lookup called; the lot button and the double-click both come
// here.
void TfrmInpuCheckGoods::PickCountLot()
{
    db::DataSet lot(&connection());
    stock::LookupLotNoOrPick(connection(), dtsEntry->fieldByName(qs("LotNo")).asString(), StoreNo,
                                  dtsEntry->fieldByName(qs("GoodsNo")).asString(), lot);
    takeLot(lot);
}

void TfrmInpuCheckGoods::suibtSaveClick()
{
    // Ends a pending edit first, so the checks below read the finished record. After a refusal the
    // values stay for correction.
    if (dtsEntry->state() != db::DataSetState::Browse)
        dtsEntry->post();
    const auto field = [this](const char* name) { return dtsEntry->fieldByName(qs(name)); };
    if (field("GoodsNo").asString().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("商品不能为空！"));
        return;
    }
    // A lot number is demanded only where the goods lookup set the flag to 1; other goods pass
    // with an empty one.
    if (field("IsLotLotNo").asInteger() == 1 && field("LotNo").asString().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("批号不能为空！"));
        return;
    }
    // Only a missing quantity is refused. Zero is a valid result: the goods were looked for and
    // none were there.
    if (field("Quantity").isNull()) {
        common::ShowInfo(QStringLiteral("盘点数量不能为空！"));
        return;
    }
    const QString lot = field("LotNo").asString().trimmed();
    const QDateTime inDate = field("InDate").asDateTime();
    Counted.goodsNo = field("GoodsNo").asString();
    Counted.lotNo = lot.isEmpty() ? QStringLiteral("无") : lot;
    // The comparison is strict, so the compared day itself counts as no date and gets the default,
    // just as an invalid date does.
    Counted.inDate = inDate.isValid() && inDate.date() > QDate(1899, 12, 30) ? inDate : QDateTime(QDate(1999, 1, 1), QTime(0, 0));
    Counted.valiDay = int(field("ValiDay").asInteger());
    Counted.quantity = field("Quantity").asFloat();
    // Sent after Counted is completely filled and before newEntry can reset it; this order must
    // stay.
    ui::sendFormMessage(ui::ownerOf(this), ui::CountReady);
    // With the box checked the dialog stays open on a blank record, ready for the next goods code.
    if (chkKeep->isChecked()) {
        newEntry();
        edtGoodsCode->setFocus();
        return;
    }
    Close();
}

// ---- the whole-store stocktake's check

QString checkListEntry(int recordNo, const QString& goodsName)
{
    // Record 12 gives five blanks, "12", four blanks and the name. A seven-digit number would need
    // −1 blanks; qMax makes that 0, and the name follows the number directly.
    const QString number = QString::number(recordNo);
    return QStringLiteral("     ") + number + QString(qMax(0, 6 - int(number.size())), QLatin1Char(' ')) + goodsName
           + QLatin1Char('\n');
}

TfrmAllCheckMsg::TfrmAllCheckMsg(QWidget* owner) : TfrmRootDialog(qs("frmAllCheckMsg"), nullptr)
{
    ui::setOwner(this, owner);
    setWindowTitle(QStringLiteral("盘点单检查信息框"));
    lblStoreName = new QLabel(this);
    lblStoreName->setObjectName(qs("lblStoreName"));
    const auto list = [this](const char* name) {
        auto* memo = new QPlainTextEdit(this);
        memo->setObjectName(qs(name));
        memo->setReadOnly(true);
        // checkListEntry pads with blanks, so the names line up only in a fixed-width font.
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        return memo;
    };
    memMissed = list("memMissed");
    memExcess = list("memExcess");
    lblConfirm1 = new QLabel(QStringLiteral("请确认商品是否漏盘、多盘。"), this);
    lblConfirm2 = new QLabel(QStringLiteral("若确认本次盘点无误请点击‘确定’，否则单击‘取消’"), this);
    btOK = dialogButton(this, "btOK", QStringLiteral("确 定"));
    btCancel = dialogButton(this, "btCancel", QStringLiteral("取 消 "));

    auto* store = new QHBoxLayout;
    store->addWidget(new QLabel(QStringLiteral("仓库："), this));
    store->addWidget(lblStoreName, 1);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("以下商品可能漏盘："), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("以下商品可能多盘："), this), 0, 1);
    lists->addWidget(new QLabel(QStringLiteral(" 行号        商品名称"), this), 1, 0);
    lists->addWidget(new QLabel(QStringLiteral(" 行号        商品名称"), this), 1, 1);
    lists->addWidget(memMissed, 2, 0);
    lists->addWidget(memExcess, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(store);
    layout->addLayout(lists, 1);
    layout->addWidget(lblConfirm1);
    layout->addWidget(lblConfirm2);
    layout->addLayout(buttons);
    // Confirmed and the modal result are set before Close, so the caller finds them once the
    // dialog is gone.
    connect(btOK, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        setModalResult(1);
        Close();
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { Close(); });
    resize(560, 380);
}

// Expects finished texts, such as entries of checkListEntry joined together. Without confirming
// just the two request labels are hidden; both buttons remain.
void TfrmAllCheckMsg::setLists(const QString& storeName, const QString& missed, const QString& excess, bool confirming)
{
    lblStoreName->setText(storeName);
    memMissed->setPlainText(missed);
    memExcess->setPlainText(excess);
    lblConfirm1->setVisible(confirming);
    lblConfirm2->setVisible(confirming);
}

} // namespace stocktake
