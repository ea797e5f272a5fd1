#include "masterdata/partners/ClientInfo.h"

#include "masterdata/partners/ClientEdit.h"

#include <QTreeWidget>

namespace partners {

TfrmClientInfo::TfrmClientInfo(QWidget* parent)
    : TfrmPartnerInfo(QStringLiteral("frmClientInfo"), QStringLiteral("ClientCode"), QStringLiteral("ClientName"),
                      QStringLiteral("客户编号："), QStringLiteral("客户名称："), parent)
{
    setWindowTitle(QStringLiteral("客户资料"));
    DataNo = QStringLiteral("SQLClient");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("JBClient");
    TypeTable = QStringLiteral("JBClientType");
    TypeIdField = QStringLiteral("TypeNo");
    TypeCodeField = QStringLiteral("TypeCode");
    TypeNameField = QStringLiteral("TypeName");
    TypeParentField = QStringLiteral("ParentNo");
    TypeTreeCaption = QStringLiteral("客户类别");
    tvType->setObjectName(QStringLiteral("suitreeClientType"));
    EditForm = new TfrmClientEdit(this);
}

} // namespace partners
