#pragma once
// The editors of the client process window's pages and of the CRM code
// tables, as rows of ClientSetSetup (FollowUpEditors.cpp), and the two
// editors that write more than their record: the opportunity with its goods
// lines and the end of cooperation, which retires the client.

#include "crm/clients/RootClientSet.h"

#include <QString>

class QMenu;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace clients {

// The setup of the editor of that form name ("frmContactEdit"); throws when none.
const ClientSetSetup& ClientSetSetupOf(const QString& formName);

// TfrmKHSaleChance: the opportunity and, in the grid "销售机会商品", its goods
// lines with the quoted prices on both sides. The lines are written with the
// record in one transaction: the stored lines are replaced by the grid's.
class TfrmKHSaleChance : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHSaleChance(QWidget* owner = nullptr);

    db::DataSet* dtsDetail;
    ui::DataGrid* dbgDetail;
    QMenu* popDetail;        // 新增, 删除行

    // A line of the goods with its cost price and quantity 0, in the empty
    // line the grid ends with, which follows it again; a goods that has a
    // line already is refused with "已存在该商品！". False when refused or
    // in view mode.
    bool AddGoods(const QString& goodsNo, const QString& goodsCode, const QString& goodsName, double costPrice);
    // The goods picker, then AddGoods with the chosen goods.
    void PickGoods();
    // 删除行: the current line.
    void DeleteLine();

protected:
    void InitForm() override;
    void FillDefaults() override;
    bool SavesFurther() const override { return true; }
    void SaveFurther() override;

private:
    void lineChanged(const QString& field);
    // Unless viewing, the grid ends with an empty line: the cell that
    // double click and 新增 take goods into.
    void appendEmptyLine();
    bool emptyLine(int row) const;
};

// TfrmKHStop: the end of the cooperation; its save retires the client
// (JBClient.StopFlag 1) in the same transaction.
class TfrmKHStop : public TfrmRootClientSet {
    Q_OBJECT
public:
    explicit TfrmKHStop(QWidget* owner = nullptr);

protected:
    bool SavesFurther() const override { return true; }
    void SaveFurther() override;
};

// The editor of the setup's form: the opportunity and the end of cooperation
// as their classes, the others as the base.
TfrmRootClientSet* CreateClientEditor(const QString& formName, QWidget* owner);

} // namespace clients
