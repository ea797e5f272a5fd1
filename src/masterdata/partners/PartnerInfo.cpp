/*
 * Builds the quick search panel into the base list and decides what a click on the category tree
 * lists. Both handlers narrow the list the same way: they replace the parameters of dtsBaseData
 * and then call OpenList with a condition. The parameters must go in first, because the condition
 * refers to them by name, and replacing the whole set drops what the other handler bound.
 */
#include "masterdata/partners/PartnerInfo.h"

#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace partners {

TfrmPartnerInfo::TfrmPartnerInfo(const PartnerListNames& names, QWidget* parent)
    : TfrmRootBaseInfo(names.list, parent), codeField_(names.codeField), nameField_(names.nameField)
{
    bQuery->setText(QStringLiteral("高级查询"));
    btBB = new QAction(QStringLiteral("快速查询"), this);
    btBB->setObjectName(QStringLiteral("btBB"));
    tlbMain->insertAction(bQuery, btBB);

    pnlQuick = new QWidget(this);
    pnlQuick->setObjectName(QStringLiteral("pnlQuick"));
    edtQuickCode = new QLineEdit(pnlQuick);
    edtQuickCode->setObjectName(QStringLiteral("edtQuickCode"));
    edtQuickName = new QLineEdit(pnlQuick);
    edtQuickName->setObjectName(QStringLiteral("edtQuickName"));
    SpeedButton1 = new QPushButton(QStringLiteral("查询"), pnlQuick);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    auto* quick = new QHBoxLayout(pnlQuick);
    quick->addWidget(new QLabel(names.codeCaption, pnlQuick));
    quick->addWidget(edtQuickCode);
    quick->addWidget(new QLabel(names.nameCaption, pnlQuick));
    quick->addWidget(edtQuickName);
    quick->addWidget(SpeedButton1);
    quick->addStretch(1);
    pnlQuick->setVisible(false);
    // The cast is unchecked, so the base form's layout has to be a QVBoxLayout. Index 1 puts the
    // panel after the layout's first item.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, pnlQuick);

    connect(btBB, &QAction::triggered, this, &TfrmPartnerInfo::btBBClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmPartnerInfo::SpeedButton1Click);
    connect(edtQuickCode, &QLineEdit::returnPressed, SpeedButton1, &QPushButton::click);
    connect(edtQuickName, &QLineEdit::returnPressed, SpeedButton1, &QPushButton::click);

    tvType->setObjectName(names.typeTreeName);
}

void TfrmPartnerInfo::btBBClick()
{
    // isHidden tells the panel's own state, so the toggle also works while the list itself is not
    // on screen.
    pnlQuick->setVisible(pnlQuick->isHidden());
}

void TfrmPartnerInfo::SpeedButton1Click()
{
    // Always true, so each filled box can append its own And, and two empty boxes restrict
    // nothing.
    QString condition = QStringLiteral(" 1=1 ");
    db::Parameters params;
    if (!edtQuickCode->text().isEmpty()) {
        condition += QStringLiteral(" And %1 like :QuickCode ").arg(codeField_);
        params.set(QStringLiteral("QuickCode"), db::likeContains(edtQuickCode->text()));
    }
    if (!edtQuickName->text().isEmpty()) {
        condition += QStringLiteral(" And %1 like :QuickName ").arg(nameField_);
        params.set(QStringLiteral("QuickName"), db::likeContains(edtQuickName->text()));
    }
    dtsBaseData->parameters() = params;
    OpenList(condition);
    dtsBaseData->first();
}

void TfrmPartnerInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    dtsBaseData->parameters() = db::Parameters();
    // The top node has no parent and skips the base handler, which leaves SelectedTypeNo as it
    // was.
    if (node->parent() && forms::hasNodeData(node)) {
        TfrmRootBaseInfo::TypeTreeClick(node);
        return;
    }
    OpenList(forms::CategoryCondition(node));
}

} // namespace partners
