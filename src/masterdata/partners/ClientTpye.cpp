/*
 * Sets up the client category tree on JBClientType and the form that edits one category. Both
 * constructors only supply titles and field names to their bases; the tree creates the edit form
 * with itself as owner.
 */
#include "masterdata/partners/ClientTpye.h"

namespace partners {

TfrmClientTypEdit::TfrmClientTypEdit(QWidget* owner) : TfrmTypeEdit(QStringLiteral("frmClientTypEdit"), owner)
{
    setWindowTitle(QStringLiteral("客户类别编辑"));
    BindFields(QStringLiteral("TypeCode"), QStringLiteral("TypeName"));
}

TfrmClientTpye::TfrmClientTpye(QWidget* owner) : TfrmTypeBase(QStringLiteral("frmClientTpye"), owner)
{
    setWindowTitle(QStringLiteral("客户类别"));
    TypeTable = QStringLiteral("JBClientType");
    TypeIdField = QStringLiteral("TypeNo");
    TypeNameField = QStringLiteral("TypeName");
    TypeTreeCaption = QStringLiteral("客户类别");
    EditForm = new TfrmClientTypEdit(this);
}

} // namespace partners
