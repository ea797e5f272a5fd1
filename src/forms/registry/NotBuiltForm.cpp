/*
 * Builds a small window of three labels in place of a form that does not exist yet. The
 * constructor sets the texts that depend on the class alone, and InitForm later fills in the
 * document number from the request.
 */
#include "forms/registry/NotBuiltForm.h"

#include "forms/registry/FormRegistry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace forms {

// The base gets the real form's object name: for "TfrmBuyOrder" that is "frmBuyOrder".
TfrmNotBuilt::TfrmNotBuilt(const FormClass& formClass, QWidget* parent)
    : TfrmRoot(formNameOf(formClass.className), parent), ClassName(formClass.className)
{
    setWindowTitle(formClass.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(14);

    lblMessage = new QLabel(QStringLiteral("“%1”窗口尚未完成，暂时不能使用。").arg(formClass.title), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    QFont font = lblMessage->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    lblMessage->setFont(font);
    layout->addWidget(lblMessage);

    auto* lblForm = new QLabel(QStringLiteral("窗体：%1").arg(ClassName), this);
    lblForm->setObjectName(QStringLiteral("lblForm"));
    layout->addWidget(lblForm);

    // Stays empty until InitForm runs, since the constructor is given no request.
    lblOrderNo = new QLabel(this);
    lblOrderNo->setObjectName(QStringLiteral("lblOrderNo"));
    lblOrderNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblOrderNo);
    layout->addStretch();
    setMinimumSize(460, 200);
}

void TfrmNotBuilt::InitForm()
{
    // The base's own initialisation runs before the label is filled.
    TfrmRoot::InitForm();
    const QString& orderNo = request().orderNo;
    lblOrderNo->setText(orderNo.isEmpty() ? QStringLiteral("要打开的单据号：（无）")
                                          : QStringLiteral("要打开的单据号：%1").arg(orderNo));
}

} // namespace forms
