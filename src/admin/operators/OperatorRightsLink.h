#pragma once
// How the operator list opens the rights editor of one operator. The rights
// editor registers itself here; until it does, the "权限" button only says
// which operator was chosen and that the editor is not installed.

#include <QString>
#include <functional>

class QWidget;

namespace operators {

struct OperatorIdentity {
    QString userNo;
    QString userCode;
    QString userName;
};

// Opens the rights editor modally for the operator and releases it.
using RightsEditorOpener = std::function<void(QWidget* owner, const OperatorIdentity& user)>;

// An empty function goes back to the placeholder.
void SetRightsEditorOpener(RightsEditorOpener opener);
void OpenRightsEditor(QWidget* owner, const OperatorIdentity& user);

} // namespace operators
