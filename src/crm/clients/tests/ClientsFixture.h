#pragma once
// An account with three operators besides the administrator (甲 002, 乙 003,
// 丙 004), two client categories (上海 under 华东) and five clients: K01 and
// K05 (O'Brien) of 甲, K02 of nobody (null), K03 of no one but the
// administrators (empty), K04 of 乙; a goods G1 with cost price 5; the
// windows open in the fixture's MDI area.

#include "support/FormFixture.h"
#include "support/Text.h"

#include "common/ProcessValues.h"

namespace clients_test {

using testing_support::u;

struct ClientsFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        account.exec({
            "Insert Into JBUser(UserNo,UserCode,UserName,StopFlag,SystemFlag) Values('002','A','甲操作员',0,0)",
            "Insert Into JBUser(UserNo,UserCode,UserName,StopFlag,SystemFlag) Values('003','B','乙操作员',0,0)",
            "Insert Into JBUser(UserNo,UserCode,UserName,StopFlag,SystemFlag) Values('004','C','丙操作员',0,0)",
            "Insert Into JBClientType(TypeNo,TypeCode,TypeName,ParentNo,AutoCode) Values('T1','01','华东','0','T1')",
            "Insert Into JBClientType(TypeNo,TypeCode,TypeName,ParentNo,AutoCode) Values('T2','0101','上海','T1','T1T2')",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,TypeNo,OperatorRight,StopFlag) Values('K1','K01','东方公司','T2','P002P',0)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,TypeNo,OperatorRight,StopFlag) Values('K2','K02','南方公司','T2',Null,0)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,TypeNo,OperatorRight,StopFlag) Values('K3','K03','西方公司','T2','',0)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,TypeNo,OperatorRight,StopFlag) Values('K4','K04','北方公司','T2','P003P',0)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,TypeNo,OperatorRight,StopFlag) Values('K5','K05','O''Brien','T2','P002P',0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,StopFlag) Values('G1','G01','螺丝',5,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,StopFlag) Values('G2','G02','螺母',2,0)",
        });
        // 甲 may open every window of the module.
        for (const char* module : {"1111000173", "1111000174", "1111000175", "1111000176"})
            account.exec(u("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Select '002','") + u(module)
                         + u("',RightTypeNo From XTSysRight"));
    }

    // The first column of a query as a list.
    QStringList column(const char* sql) { return account.column(u(sql)); }
};

} // namespace clients_test
