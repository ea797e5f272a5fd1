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
    // 销售订单汇总表 … 客户催款统计
    ReportItems = QStringLiteral("N97 N98 N100 N101 - N119 N120 - N184 N185 N211 - N208 N209 N252").split(QLatin1Char(' '));
    EditForm = new TfrmClientEdit(this);
}

} // namespace partners
