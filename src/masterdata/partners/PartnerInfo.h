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

class TfrmPartnerInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    TfrmPartnerInfo(const QString& formName, const QString& codeField, const QString& nameField,
                    const QString& codeCaption, const QString& nameCaption, QWidget* parent);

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
