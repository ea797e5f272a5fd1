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

// What sets one kind of partner's list apart: the list's setup and the
// quick search.
struct PartnerListNames {
    forms::BaseListSetup list;
    QString codeField;      // searched by the quick search's code box
    QString nameField;      // searched by its name box
    QString codeCaption;    // the quick search's labels
    QString nameCaption;
    QString typeTreeName;   // the tree widget's object name
};

class TfrmPartnerInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    TfrmPartnerInfo(const PartnerListNames& names, QWidget* parent);

    QAction* btBB;              // 快速查询
    QWidget* pnlQuick;          // hidden at first
    QLineEdit* edtQuickCode;
    QLineEdit* edtQuickName;
    QPushButton* SpeedButton1;  // 查询

    void btBBClick();
    void SpeedButton1Click();
    void TypeTreeClick(QTreeWidgetItem* node) override;

private:
    QString codeField_;
    QString nameField_;
};

} // namespace partners
