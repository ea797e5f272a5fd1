#pragma once
// 客户基础数据: the CRM code tables (client levels, sources, statuses, kinds,
// industries, credit levels, contact means and kinds, opportunity levels,
// return-visit types), one page each, chosen in the drop-down
// "选择编辑的数据类型"; a page loads its rows the first time it is shown.

#include "crm/clients/RecordPages.h"
#include "forms/RootMDI.h"

class QAction;
class QComboBox;
class QMenu;
class QStackedWidget;

namespace clients {

class TfrmKHBaseData : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmKHBaseData(QWidget* parent = nullptr);

    QComboBox* suicmbDataType;      // 选择编辑的数据类型
    QStackedWidget* suiPageControl1;
    std::vector<RecordPage> Pages;
    QMenu* popPage;                 // 新增, 修改, 删除, 打开
    int PageOpenings = 0;           // how often a page was loaded

    int CurrentPage() const;
    void suicmbDataTypeChange(int index);
    // Loads the page's rows unless it holds rows already.
    void OpenPage(int index);

    void NAddClick();
    void NEditClick();
    void NOpenClick();
    void NDeleteClick();
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

protected:
    void InitForm() override;

private:
    RecordPageActions actions_;
};

} // namespace clients
