#pragma once
// The wizards that share clients with other operators (共享客户资料) and hand
// them over (转移客户资料): page 1 finds and ticks clients, page 2 takes the
// target operators and the reason; 完  成 changes the clients in one
// transaction (ClientSharing.h). Both are one window, TfrmClientWizard,
// set up by the change it makes.

#include "crm/clients/ClientSharing.h"
#include "forms/RootMDI.h"
#include "platform/ui/FormHost.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace clients {

class TfrmClientWizard : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    TfrmClientWizard(const QString& formName, ClientChange change, QWidget* parent = nullptr);

    const ClientChange Change;
    QString OperatorCondition;   // the operator's visibility condition

    QStackedWidget* pgcWizard;   // 查询客户, 确定目的用户 (no tabs)
    // Page 1.
    QLineEdit* edtClientCode;
    QLineEdit* edtClientName;
    QLineEdit* edtClientType;    // read-only; ....... and a double click choose
    QPushButton* btClientType;
    QComboBox* cmbLevel;
    QComboBox* cmbSource;
    QComboBox* cmbStatus;
    QPushButton* suiButton1;     // 查   询
    QPushButton* btSelectAll;    // 全选
    QPushButton* btClearAll;     // 全清
    QGroupBox* grpOwner;         // 选择所属用户 (an administrator's transfer)
    QComboBox* cmbOwner;
    db::DataSet* dtsClient;
    ui::DataGrid* dbgClient;
    QPushButton* suibtNext;      // 下一步
    // Page 2.
    db::DataSet* dtsUser;
    db::DataSet* dtsChosen;
    ui::DataGrid* dbgUser;
    ui::DataGrid* dbgChosen;
    QPushButton* btMoveOne;      // >
    QPushButton* btBackOne;      // <
    QPushButton* btMoveAll;      // >>
    QPushButton* btBackAll;      // <<
    QPlainTextEdit* memReason;
    QPushButton* suibtPrior;     // 上一步
    QPushButton* suiButton2;     // 完  成

    // Opens the wizard of class F owned by the opener, or brings the open one forward.
    template <class F>
    static F* OpenWith(QWidget* opener)
    {
        if (QWidget* open = ui::findMdiForm(F::staticMetaObject)) {
            ui::activateForm(open);
            return static_cast<F*>(open);
        }
        auto* wizard = new F();
        ui::setOwner(wizard, opener);
        wizard->Open();
        return wizard;
    }
    // The client code filter set to the code, then 查   询.
    void SearchForClient(const QString& clientCode);

    void suiButton1Click();     // 查   询
    void btClientTypeClick();
    void suibtNextClick();
    void suibtPriorClick();
    void MoveOperator(bool toChosen);
    void MoveAllOperators(bool toChosen);
    void suiButton2Click();     // 完  成

protected:
    void InitForm() override;

private:
    QString ownerNo(int index) const;
    QStringList ownerNos_;
};

class TfrmShareClient : public TfrmClientWizard {
    Q_OBJECT
public:
    explicit TfrmShareClient(QWidget* parent = nullptr);
};

class TfrmMoveClient : public TfrmClientWizard {
    Q_OBJECT
public:
    explicit TfrmMoveClient(QWidget* parent = nullptr);
};

} // namespace clients
