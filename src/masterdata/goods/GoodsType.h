#pragma once
// 商品类别: the goods categories (JBGoodsType) as a tree. Opened by another
// window it is also the goods category picker.

#include "forms/TypeBase.h"

namespace goods {

class TfrmGoodsType : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmGoodsType(QWidget* owner = nullptr);
};

} // namespace goods
