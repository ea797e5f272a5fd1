#pragma once
// TfrmPartnerInfo: the list design suppliers and clients share: the category
// tree and the quick search ("快速查询" shows or hides a panel with a code
// and a name box and "查询"). The quick search lists the records whose code
// and name contain the typed texts, bound as parameters; it replaces the
// category's condition. A click on the tree's top node lists every record
// and keeps the category preset for the next new record.

#include "forms/RootBaseInfo.h"

class QLineEdit;
class QPushButton;

namespace partners {

// The names that set one kind of partner's list apart.
struct PartnerListNames {
    QString formName;
    QString title;
    QString dataNo;
    QString mainTable;
    QString codeField;      // searched by the quick search's code box
    QString nameField;      // searched by its name box
    QString codeCaption;    // the quick search's labels
    QString nameCaption;
    QString typeTable;      // the category tree
    QString typeIdField;
    QString typeCodeField;
    QString typeNameField;
    QString typeTreeCaption;
    QString typeTreeName;   // the tree widget's object name
    QString reportItems;    // the main-window report items, space separated
};

class TfrmPartnerInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    TfrmPartnerInfo(const PartnerListNames& names, QWidget* parent);

    // The main-window report items copied into "报表" ("-" a separator).
    QStringList ReportItems;

    QAction* btBB;              // 快速查询
    QWidget* pnlQuick;          // hidden at first
    QLineEdit* edtQuickCode;
    QLineEdit* edtQuickName;
    QPushButton* SpeedButton1;  // 查询

    void btBBClick();
    void SpeedButton1Click();
    void TypeTreeClick(QTreeWidgetItem* node) override;

protected:
    void FormShow() override;

private:
    QString codeField_;
    QString nameField_;
};

} // namespace partners
