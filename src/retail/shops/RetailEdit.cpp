#include "retail/shops/RetailEdit.h"

#include "common/Messages.h"
#include "platform/ui/Dialogs.h"

namespace shops {

bool TfrmRetailEdit::Refuse(const QString& text, QWidget* input)
{
    common::ShowInfo(text);
    input->setFocus();
    return false;
}

bool TfrmRetailEdit::RefuseInBox(const QString& text, QWidget* input)
{
    ui::ask(QStringLiteral("提示"), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok);
    input->setFocus();
    return false;
}

void TfrmRetailEdit::ShowSaveError(const std::exception&)
{
    common::ShowError(QStringLiteral("保存失败，已存在相同编号"));
}

} // namespace shops
