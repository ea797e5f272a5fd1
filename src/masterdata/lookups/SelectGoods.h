#pragma once
// TfrmSelectGoods: the goods picker of document lines and goods combinations.
// Its owner receives every marked goods as GoodsPicked (one line each).

#include "masterdata/lookups/SelectMarked.h"

namespace masterdata {

class TfrmSelectGoods : public TfrmSelectMarked {
    Q_OBJECT
public:
    // The owner receives the goods; it must handle GoodsPicked.
    explicit TfrmSelectGoods(QWidget* owner);
};

} // namespace masterdata
