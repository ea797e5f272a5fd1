#pragma once
// An account with what the purchase documents move, and their windows driven
// as a clerk drives them: goods G1 "螺钉" (cost 10, 10 in store S1) and G2
// "螺母" (no stock), both purchasable; stores S1 and S2; supplier SP1 owed 100
// with an advance of 20; settlement account AC1 holding 1000.

#include "support/Text.h"
#include "trade/purchase/BuyOrder.h"
#include "trade/purchase/CKJHOrder.h"

#include "common/ProcessValues.h"
#include "framework/documents/FieldHandlers.h"
#include "platform/db/DataSet.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"

#include <QPointer>
#include <QComboBox>
#include <gtest/gtest.h>
#include <vector>

namespace purchasetest {

using testing_support::u;

// One typed line: goods code, quantity, price.
struct TypedLine {
    const char* goods;
    double quantity;
    double price;
};

struct PurchaseFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        const char* statements[] = {
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,BRefPrice,IsBuy,CGQtyCheck,StopFlag) "
            "Values('G1','G1','螺钉','个',10,10,1,0,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,BRefPrice,IsBuy,CGQtyCheck,StopFlag) "
            "Values('G2','G2','螺母','个',0,4,1,0,0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','S1','一号仓',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S2','S2','二号仓',0)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',10)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','无','1999-01-01',10)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,NeedPay,AdvanceAmount,StopFlag) "
            "Values('SP1','SP1','华东钢材',100,20,0)",
            "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('AC1','现金',1000)",
        };
        account.exec(statements);
        common::PurchasePriceSource = 0;
        common::AllowNegativeStock = false;
    }

    // Writes master fields without their pickers.
    static void setMaster(framework::TfrmRootOrderBill* form, const std::vector<std::pair<const char*, db::Value>>& values)
    {
        db::DataSet& master = *form->dtsMain;
        QStringList names;
        for (const auto& [name, value] : values)
            names << QString::fromLatin1(name);
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, names);
        for (const auto& [name, value] : values)
            master.fieldByName(QString::fromLatin1(name)).setValue(value);
    }

    // Types the lines as the grid's editor writes them: goods, quantity, price.
    static void typeLines(framework::TfrmRootOrderBill* form, const std::vector<TypedLine>& lines)
    {
        db::DataSet& detail = *form->dtsDetail;
        int row = 0;
        for (const TypedLine& line : lines) {
            detail.setRecNo(++row);
            detail.fieldByName(QStringLiteral("GoodsCode")).setAsString(QString::fromLatin1(line.goods));
            detail.fieldByName(QStringLiteral("Quantity")).setAsString(QString::number(line.quantity));
            detail.fieldByName(QStringLiteral("Price")).setAsString(QString::number(line.price));
            detail.post();
        }
    }

    // A new purchase order or return of SP1 into store (empty: none) with the settlement type.
    template <class Form>
    Form* added(int settleType, const std::vector<TypedLine>& lines, const QString& store = QStringLiteral("S1"),
                double preAmount = 0)
    {
        Form* form = open<Form>();
        form->bAdd->trigger();
        std::vector<std::pair<const char*, db::Value>> values = {
            {"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"SettleTypeFlag", settleType}};
        if (!store.isEmpty()) {
            values.push_back({"StoreNo", store});
            values.push_back({"StoreName", store});
        }
        if (form->dtsMain->findField(QStringLiteral("DeliveryDate")).isValid())
            values.push_back({"DeliveryDate", db::Value(QDateTime(QDate(2024, 3, 10), QTime(0, 0)))});
        if (settleType == 2 || settleType == 3) {
            values.push_back({"RePayType", "AC1"});
            values.push_back({"RePayName", u("现金")});
        }
        if (settleType == 2)
            values.push_back({"PreAmount", preAmount});
        setMaster(form, values);
        typeLines(form, lines);
        return form;
    }

    // A new stock-in of the kind (1 进货收货, 2 进货退回) of SP1 into S1.
    purchase::TfrmCKJHOrder* addedStockIn(int kind, const std::vector<TypedLine>& lines, bool collate = false)
    {
        auto* form = open<purchase::TfrmCKJHOrder>();
        form->bAdd->trigger();
        form->suiCmbInStoreType->setCurrentIndex(kind - 1);
        std::vector<std::pair<const char*, db::Value>> values = {
            {"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"StoreNo", "S1"}, {"StoreName", u("一号仓")}};
        if (collate) {
            values.push_back({"CollateType", 1});
            values.push_back({"RePayType", "AC1"});
            values.push_back({"RePayName", u("现金")});
        }
        setMaster(form, values);
        typeLines(form, lines);
        return form;
    }

    // The steps of a document's ledger test on its window.
    static testing_support::LedgerSteps steps(framework::TfrmRootOrderBill* form, testing_support::ScriptedDialogs& script)
    {
        testing_support::LedgerSteps s;
        s.save = [form] { form->bSave->trigger(); };
        s.audit = [form] { form->bCheck->trigger(); };
        s.unaudit = [form] { form->bUnCheck->trigger(); };
        s.reverse = [form, &script] {
            script.answer(ui::Answer::Yes, u("确认要冲红该单吗"));
            form->bRed->trigger();
        };
        return s;
    }
};

} // namespace purchasetest
