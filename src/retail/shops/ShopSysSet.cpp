/*
 * Edits the till's receipt and points settings in one data set that the inputs are bound to. The
 * constructor builds and binds the inputs while the data set is still closed; FormShow gives it
 * the connection and opens it. The receipt layout is a plain combo box, so this code carries its
 * text to and from the PrintContent field by hand. Changes stay in the data set until the save
 * button posts them and sends the batch.
 */
#include "retail/shops/ShopSysSet.h"

#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace shops {

namespace {

// These texts are themselves the stored values: PrintContent holds the chosen text and FormShow
// looks it up again by findText. Rewording one means that a row saved with the old wording no
// longer finds its entry.
const QStringList receiptLayouts = {QStringLiteral("品名+数量+单价+金额"), QStringLiteral("代码+数量+单价+金额"),
                                    QStringLiteral("条码+数量+单价+金额")};

} // namespace

TfrmSHOPSysSet::TfrmSHOPSysSet(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmSHOPSysSet"), parent)
{
    setWindowTitle(QStringLiteral("零售店设置"));
    dtsSysSet = new db::DataSet(nullptr, this);
    dtsSysSet->setObjectName(QStringLiteral("dtsSysSet"));

    // The helpers create widgets without a parent; the layouts they are added to give them one,
    // and with it their owner.
    auto edit = [this](const QString& field, const char* name) {
        auto* e = new ui::DBEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setDataField(dtsSysSet, field);
        return e;
    };
    auto check = [this](const QString& caption, const QString& field, const char* name) {
        auto* c = new ui::DBCheckBox(caption);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataField(dtsSysSet, field);
        return c;
    };

    auto* content = new QGroupBox(QStringLiteral("打印内容"));
    auto* contentLayout = new QFormLayout(content);
    contentLayout->addRow(QStringLiteral("报表标题"), edtHeader = edit(QStringLiteral("Header"), "edtHeader"));
    contentLayout->addRow(QStringLiteral("附属说明"), edtHeaderExplain = edit(QStringLiteral("HeaderExplain"), "edtHeaderExplain"));
    contentLayout->addRow(QStringLiteral("附属脚注"), edtFooterExplain = edit(QStringLiteral("FooterExplain"), "edtFooterExplain"));
    contentLayout->addRow(QStringLiteral("报表脚注"), edtFooter = edit(QStringLiteral("Footer"), "edtFooter"));
    cbxPrintContent = new QComboBox;
    cbxPrintContent->setObjectName(QStringLiteral("cbxPrintContent"));
    // Filling the empty box selects index 0. The change handler is connected further down, so this
    // selection does not reach the data set.
    cbxPrintContent->addItems(receiptLayouts);
    contentLayout->addRow(QStringLiteral("小票内容"), cbxPrintContent);

    auto* options = new QGroupBox(QStringLiteral("打印选项"));
    auto* optionsLayout = new QVBoxLayout(options);
    // The order here is the order on screen, and the braces guarantee that the boxes are created
    // in it.
    printOptions = {check(QStringLiteral("打印折扣"), QStringLiteral("PrintDiscount"), "chkPrintDiscount"),
                    check(QStringLiteral("打印会员卡号"), QStringLiteral("PrintCardNo"), "chkPrintCardNo"),
                    check(QStringLiteral("打印流水号"), QStringLiteral("PrintOrderNo"), "chkPrintOrderNo"),
                    check(QStringLiteral("打印优惠金额"), QStringLiteral("PrintDisAmount"), "chkPrintDisAmount"),
                    check(QStringLiteral("打印导购员"), QStringLiteral("PrintPOSEmployee"), "chkPrintPOSEmployee")};
    for (ui::DBCheckBox* box : printOptions)
        optionsLayout->addWidget(box);

    auto* other = new QGroupBox(QStringLiteral("其他设置"));
    auto* otherLayout = new QFormLayout(other);
    otherLayout->addRow(QStringLiteral("金额小数位数"), edtAmountPoint = edit(QStringLiteral("AmountPoint"), "edtAmountPoint"));
    otherLayout->addRow(QStringLiteral("每一积分金额"), edtPerJFAmount = edit(QStringLiteral("PerJFAmount"), "edtPerJFAmount"));
    otherLayout->addRow(chkSPNotDiscount = check(QStringLiteral("促销商品不积分"), QStringLiteral("SPNotDiscount"), "chkSPNotDiscount"));
    otherLayout->addRow(chkVIPNotDiscount = check(QStringLiteral("会员价销售不积分"), QStringLiteral("VIPNotDiscount"), "chkVIPNotDiscount"));

    suibtSave = new QPushButton(QStringLiteral("保存"));
    suibtSave->setObjectName(QStringLiteral("suibtSave"));
    suibtCancel = new QPushButton(QStringLiteral("取消"));
    suibtCancel->setObjectName(QStringLiteral("suibtCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suibtSave);
    buttons->addWidget(suibtCancel);

    auto* sides = new QHBoxLayout;
    auto* right = new QVBoxLayout;
    right->addWidget(options);
    right->addWidget(other);
    sides->addWidget(content, 1);
    sides->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addLayout(buttons);

    connect(cbxPrintContent, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means that no layout is selected, and before FormShow there is no open data set
        // to write to; both cases leave the record alone.
        if (index < 0 || !dtsSysSet->isOpen())
            return;
        ui::beginEditing(*dtsSysSet);
        dtsSysSet->fieldByName(QStringLiteral("PrintContent")).setAsString(cbxPrintContent->currentText());
    });
    connect(suibtSave, &QPushButton::clicked, this, &TfrmSHOPSysSet::suibtSaveClick);
    // Cancel just closes: it goes past updateBatch, so the edits are not sent from here.
    connect(suibtCancel, &QPushButton::clicked, this, &TfrmRoot::Close);
    resize(620, 330);
}

void TfrmSHOPSysSet::FormShow()
{
    TfrmRootDialog::FormShow();
    // Connection, lock type and command have to be set before open. Batch locking keeps a posted
    // change local until updateBatch.
    dtsSysSet->setConnection(&connection());
    dtsSysSet->setLockType(db::LockType::BatchOptimistic);
    dtsSysSet->setCommandText(QStringLiteral("Select * From QTSysSet"));
    dtsSysSet->open();
    const QString stored = dtsSysSet->isEmpty() ? QString() : dtsSysSet->fieldByName(QStringLiteral("PrintContent")).asString();
    // Without the blocker, setting the index would run the change handler and put the record into
    // editing before the user has touched anything.
    const QSignalBlocker quiet(cbxPrintContent);
    // With no row yet, the first layout is preselected. A stored text that is not in the list
    // gives -1, which leaves the box blank, and the save then asks for a choice.
    cbxPrintContent->setCurrentIndex(dtsSysSet->isEmpty() ? 0 : cbxPrintContent->findText(stored));
}

void TfrmSHOPSysSet::suibtSaveClick()
{
    if (cbxPrintContent->currentText().isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择打印内容！"));
        return;
    }
    try {
        ui::beginEditing(*dtsSysSet);
        // Written again although the change handler writes it too: the handler does not run for a
        // layout preselected under the blocker, so a first save with the default layout would
        // otherwise lack it.
        dtsSysSet->fieldByName(QStringLiteral("PrintContent")).setAsString(cbxPrintContent->currentText());
        dtsSysSet->post();
        dtsSysSet->updateBatch();
    } catch (const std::exception& error) {
        // On failure the message carries the error's own text and the dialog stays open with what
        // was typed, so the save can be tried again.
        common::ShowError(QStringLiteral("保存失败：") + QString::fromUtf8(error.what()));
        return;
    }
    Close();
}

} // namespace shops
