#pragma once
// 商品类别编辑: the node editor of the goods categories (JBGoodsType).

#include "forms/TypeEdit.h"

namespace goods {

class TfrmGoodsTypEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmGoodsTypEdit(QWidget* owner);
};

} // namespace goods
