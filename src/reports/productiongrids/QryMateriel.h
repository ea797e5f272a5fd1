#pragma once
// 产品结构全阶展开: the explosion of one product's bill of materials at every
// level, forward (正向全阶展开: its components) or in reverse (反向全阶展开: the
// goods that use it), as the grid of the template SQLQryBOMZExpend or
// SQLQryBOMFExpend and as a fully expanded tree beside it. Nothing runs
// before 查 询; the direction applies at the next one. A product not found,
// not unique, or without rows in the direction keeps the tree of the query
// before.

#include "reports/productiongrids/BuiltGridReport.h"

class QLineEdit;
class QRadioButton;
class QSplitter;
class QTreeWidget;

namespace productiongrids {

framework::ReportSetup materielSetup();

class TfrmQryMateriel : public TfrmBuiltGridReport {
    Q_OBJECT
public:
    TfrmQryMateriel();

    QLineEdit* suiEdtGoodsCode;
    QLineEdit* suiGoodsName;
    QRadioButton* RdbZ;   // 正向全阶展开
    QRadioButton* RdbF;   // 反向全阶展开
    QTreeWidget* suitreeBase;
    QSplitter* splitter;

    void suiBtQueryClick() override;
    void Refresh() override;

protected:
    void ShowGrid() override;

private:
    void buildTree();
    QString goodsNo_;   // the product of the last query
};

} // namespace productiongrids
