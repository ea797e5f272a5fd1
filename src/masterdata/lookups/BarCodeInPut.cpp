/*
 * Moves one barcode and its unit between the public fields and the widgets. InitForm copies the
 * fields into the widgets, btnOkClick checks the text and copies it back with modal result 1, and
 * FormClose empties BarCode under any other result. UnitType is written back only by a successful
 * OK, so after a cancel it still holds what the caller set.
 */
#include "masterdata/lookups/BarCodeInPut.h"

#include "common/Messages.h"
#include "platform/ui/FormHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace masterdata {

TfrmBarCodeInPut::TfrmBarCodeInPut(QWidget* owner) : TfrmRootDialog(QStringLiteral("frmBarCodeInPut"), nullptr)
{
    ui::setOwner(this, owner);
    setWindowTitle(QString());
    edtBarCode = new QLineEdit(this);
    edtBarCode->setObjectName(QStringLiteral("edtBarCode"));
    rbBaseUnit = new QRadioButton(QStringLiteral("基本单位"), this);
    rbBaseUnit->setObjectName(QStringLiteral("rbBaseUnit"));
    rbSmallUnit = new QRadioButton(QStringLiteral("小件单位"), this);
    rbSmallUnit->setObjectName(QStringLiteral("rbSmallUnit"));
    rbBigUnit = new QRadioButton(QStringLiteral("大件单位"), this);
    rbBigUnit->setObjectName(QStringLiteral("rbBigUnit"));
    btnOk = new QPushButton(QStringLiteral("确定[F5]"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消[Esc]"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("条形码"), this), 0, 0);
    layout->addWidget(edtBarCode, 0, 1, 1, 3);
    layout->addWidget(rbBaseUnit, 1, 1);
    layout->addWidget(rbSmallUnit, 1, 2);
    layout->addWidget(rbBigUnit, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel}) {
        // Qt makes push buttons auto-default inside a QDialog, where Enter would press one; with
        // this off, Enter in the barcode field does not confirm by that route.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons, 2, 0, 1, 4);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBarCodeInPut::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBarCodeInPut::btnCancelClick);
    resize(340, 130);
}

void TfrmBarCodeInPut::InitForm()
{
    TfrmRootDialog::InitForm();
    edtBarCode->setText(BarCode);
    edtBarCode->setReadOnly(!Editable);
    for (QWidget* w : std::initializer_list<QWidget*>{btnOk, rbBaseUnit, rbSmallUnit, rbBigUnit})
        w->setEnabled(Editable);
    // Values other than 1 and 2 fall back to the base unit: 7 checks rbBaseUnit, and OK then
    // writes back 0.
    QRadioButton* unit = UnitType == 1 ? rbSmallUnit : UnitType == 2 ? rbBigUnit : rbBaseUnit;
    unit->setChecked(true);
    edtBarCode->setFocus();
}

void TfrmBarCodeInPut::btnOkClick()
{
    if (!btnOk->isEnabled())
        return;
    if (edtBarCode->text().isEmpty()) {
        common::ShowError(QStringLiteral("条形码不能为空！"));
        edtBarCode->setFocus();
        return;
    }
    UnitType = rbSmallUnit->isChecked() ? 1 : rbBigUnit->isChecked() ? 2 : 0;
    BarCode = edtBarCode->text();
    // Must come before Close, because FormClose clears BarCode unless the result is already 1.
    setModalResult(1);
    if (isVisible())
        Close();
}

void TfrmBarCodeInPut::btnCancelClick()
{
    // Cleared here as well as in FormClose, so the barcode is gone even when the dialog is not
    // visible and Close is skipped.
    BarCode.clear();
    if (isVisible())
        Close();
}

void TfrmBarCodeInPut::FormClose()
{
    if (modalResult() != 1)
        BarCode.clear();
    TfrmRootDialog::FormClose();
}

void TfrmBarCodeInPut::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        if (btnOk->isEnabled())
            btnOkClick();
        // F5 is consumed even while btnOk is disabled, so the base class does not see it.
        event->accept();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

} // namespace masterdata
