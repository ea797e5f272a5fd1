/*
 * Registers the rights procedures and an opener that copies the chosen operator into a local
 * editor and runs it modally; the editor is destroyed once ShowModal returns.
 */
#include "admin/rights/RightsModule.h"

#include "admin/operators/OperatorRightsLink.h"
#include "admin/rights/RightsProcedures.h"
#include "admin/rights/UserRightEdit.h"

namespace rights {

void registerModule()
{
    registerRightsProcedures();
    operators::SetRightsEditorOpener([](QWidget* owner, const operators::OperatorIdentity& user) {
        TfrmUserRightEdit editor(owner);
        editor.EditUserNo = user.userNo;
        editor.EditUserCode = user.userCode;
        editor.EditUserName = user.userName;
        editor.ShowModal();
    });
}

} // namespace rights
