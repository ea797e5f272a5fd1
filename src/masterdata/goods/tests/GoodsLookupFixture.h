#pragma once
// The lookups' account (masterdata/lookups/tests/LookupFixture.h) with goods,
// for the tests of the goods lookup and of lookups that read goods (the lots).

#include "masterdata/lookups/tests/LookupFixture.h"

namespace goods_test {

// The lookups' account with four goods, one of a key past 32 bits.
struct GoodsLookupFixture : lookups_test::LookupFixture {
    void SetUp() override
    {
        LookupFixture::SetUp();
        execAll({
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('1111000001','G01','螺钉',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('1111000002','G02','螺母',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('1111000003','G03','垫圈',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag) Values('19999999999999','G04','长键商品',0)",
        });
    }
};

} // namespace goods_test
