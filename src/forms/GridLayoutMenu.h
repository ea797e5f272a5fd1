#pragma once
// The context menu of the grid of a list or a picker: saving the grid's
// column layout as the template's column rows, and the column settings
// dialog for the template (administrators only).

#include <QString>
#include <functional>

class QMenu;

namespace ui { class DataGrid; }

namespace forms {

class TfrmRoot;

// Gives the grid a context menu with saveCaption ("保存列界面" or "保存界面",
// object name "pmSaveColumns") and "修改模块列" ("pmModuleColumns"), acting on
// the template that dataNo names when chosen. Returns the menu (owned by the grid).
QMenu* AddGridLayoutMenu(TfrmRoot& form, ui::DataGrid* grid, const QString& saveCaption,
                         std::function<QString()> dataNo);

// "修改模块列": an administrator gets the column settings dialog for the
// template and, after a save there, "模块列已保存，重新打开此窗体可改变列设置！";
// anyone else "对不起，只有系统管理才有该权限！". Nothing without a template.
void ChangeModuleColumns(TfrmRoot& form, const QString& dataNo);

} // namespace forms
