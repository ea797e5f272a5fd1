/*
 * Holds one process-wide callback for editing an operator's rights; opening passes it the owner
 * and the operator, or shows a message naming him while the callback is empty.
 */
#include "admin/operators/OperatorRightsLink.h"

#include "common/Messages.h"

namespace operators {

namespace {

RightsEditorOpener& opener()
{
    static RightsEditorOpener registered;
    return registered;
}

} // namespace

void SetRightsEditorOpener(RightsEditorOpener editor)
{
    opener() = std::move(editor);
}

void OpenRightsEditor(QWidget* owner, const OperatorIdentity& user)
{
    if (opener()) {
        opener()(owner, user);
        return;
    }
    common::ShowInfo(QStringLiteral("当前编辑用户：") + user.userName + QStringLiteral("\n权限编辑器尚未安装。"));
}

} // namespace operators
