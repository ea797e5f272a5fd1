#pragma once
// 商品资料: the list of all goods beside the goods category tree, with a quick
// search by code and name, the goods reports in its report menu, and the
// goods editor for adding and changing. Deleting a goods removes its
// components and extra barcodes with it, and runs the steps other modules
// registered for what they keep per goods (stock: its empty stock rows), or
// does nothing.

#include "forms/RootBaseInfo.h"

#include <functional>

class QLineEdit;
class QPushButton;

namespace db { class Connection; }

namespace goods {

// A step a module that keeps rows per goods runs when a goods is deleted,
// inside the delete's transaction, before the goods row goes.
using GoodsDeleteStep = std::function<void(db::Connection& connection, const QString& goodsNo)>;
void registerGoodsDeleteStep(GoodsDeleteStep step);

class TfrmGoodsInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmGoodsInfo(QWidget* parent = nullptr);

    // ---- Design ----------------------------------------------------------------------
    QAction* bQuickQuery;       // 快速查询
    QWidget* pnlQuickQuery;     // hidden at first
    QLineEdit* edtQueryCode;    // 商品编号：
    QLineEdit* edtQueryName;    // 商品名称：
    QPushButton* btnQuickQuery; // 查询

    // A report item: the main-menu item, its caption and the class of the
    // report window; all empty: a separator.
    struct ReportItem {
        const char* name = "";
        const char* caption = "";
        const char* className = "";
    };
    static const std::vector<ReportItem>& Reports();

    void bQuickQueryClick();
    void btnQuickQueryClick();
    void TypeTreeClick(QTreeWidgetItem* node) override;

protected:
    void FormShow() override;
    void DeleteRecord(const QString& key) override;

private:
    void addReports();
};

} // namespace goods
