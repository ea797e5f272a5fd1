#pragma once
// TfrmGuidForm "导航窗体": the operator's start page. The bar on the left
// lists the module groups; a group shows the modules of it the operator may
// use, and a module opens as its main-menu item would. "我的工作台" shows the
// unaudited documents per type, the stock alarms and the notices of a date
// range, refreshed on demand or once a second; each line opens its report or
// notice, owned by this form. Operators see groups, notices and alarms only
// where they hold rights.

#include "forms/RootMDI.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace office {

class TfrmGuidForm : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmGuidForm(QWidget* parent = nullptr);

    static constexpr int KeyRole = Qt::UserRole;        // work-space entry key; module MenuName
    static constexpr int HintRole = Qt::UserRole + 1;   // bar entry's AutoCode prefix; module ModuleNo

    QTreeWidget* dxNavBar1;           // groups with their items
    QTreeWidgetItem* nbgWorkSpace;    // 我的工作台
    QComboBox* cmbInputMethod;        // 输入法：
    QToolButton* imgOASend;
    QToolButton* imgWebSite;
    QToolButton* imgSupport;
    QStackedWidget* pnlRight;
    QWidget* pnlModules;
    QListWidget* lstLeftModules;
    QListWidget* lstRightModules;
    QWidget* pnlWorkSpace;
    QDateEdit* dtpBegin;              // 开始日期：
    QDateEdit* dtpEnd;                // 结束日期：
    QToolButton* btnRefresh;          // 刷新
    QCheckBox* chkAutoRefresh;        // 自动刷新
    QListWidget* suiListWSPLeft;      // 待审核信息
    QListWidget* suiListWSPRight;     // 公告栏, alarms, notices
    QTimer* Timer1;

    QString PendingSql;

    void ACgropItemExecute(QTreeWidgetItem* entry);
    void ShowGroupModules(const QString& prefix);
    void HideEmptyNavGroups();
    void ShowPendingDocuments();
    void ShowNotices();
    void ShowStockAlarms();
    // Shortage (true) or overstock: the rows of its report template.
    int CountStockAlarm(bool shortage);
    void ModuleClick(QListWidgetItem* entry);
    void WorkSpaceLeftClick(QListWidgetItem* entry);
    void WorkSpaceRightClick(QListWidgetItem* entry);
    void btnRefreshClick();
    // One refresh of the work space; a tick that comes while one runs is
    // dropped, so refreshes never overlap.
    void Timer1Timer();
    void imgOASendClick();

    // Runs the click of the main-window component named menuName; a hidden
    // menu item opens its window too. False when there is none.
    static bool OpenModuleByMenuName(const QString& menuName);

protected:
    void FormShow() override;

private:
    // A new window of the class from the form registry (the built one or its
    // "not built yet" window), opened with the request, owned by this form
    // and shown in the main window.
    QWidget* openOwned(const QString& className, forms::FormRequest request);
    void refreshWorkSpace();
    bool refreshing_ = false;
};

} // namespace office
