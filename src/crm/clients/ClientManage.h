#pragma once
// 客户进程管理: the clients the operator may see (UserClientFilter) beside
// the client categories, and below them the eight pages of the current
// client's follow-up records (contacts, persons, opportunities, service,
// visits, contracts, the end of cooperation, the history of its operators).
// From the client list the operator shares or hands clients to others.

#include "crm/clients/RecordPages.h"
#include "forms/RootBaseInfo.h"

class QAction;
class QMenu;
class QTabWidget;

namespace clients {

class TfrmClientManage : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmClientManage(QWidget* parent = nullptr);

    QTabWidget* suiPageControl1;
    std::vector<RecordPage> Pages;
    QMenu* popPage;            // 新增…, 修改…, 删除…, 打开
    QAction* NAdd;
    QAction* NEdit;
    QAction* NDelete;
    QAction* NOpen;
    QAction* NShareClient;     // 共享客户
    QAction* NMoveClient;      // 移交客户

    // The current client; empty when the list is empty.
    QString CurrentClientNo() const;
    // Reopens the active page for the current client.
    void OpenTab();

    void NAddClick();
    void NEditClick();
    void NOpenClick();
    void NDeleteClick();
    void NShareClientClick();
    void NMoveClientClick();
    void bAddClick() override;
    void TypeTreeClick(QTreeWidgetItem* node) override;
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

protected:
    void InitForm() override;

private:
    RecordPageActions actions_;
    bool templatesLoaded_ = false;
    void LoadTabTemplates();
};

} // namespace clients
