#pragma once
// TfrmStockBill: what the documents of this module share on the
// warehouse's document window (its masked cost columns): the red-reversal entry hidden where a document has none, the
// validation's first failing rule shown as an error, and the stocktakes'
// BeginTime stamped at every save (BeginTime and EndTime shown, never typed).

#include "warehouse/stock/WarehouseBill.h"

#include <QString>
#include <functional>
#include <initializer_list>

namespace stocktake {

// One validation rule: the text shown when `fails` holds, and the widget then focused.
struct Rule {
    std::function<bool()> fails;
    QString text;
    QWidget* focus = nullptr;
};

// What sets one stocktake document apart from the other (by lots, or the
// whole store counted on count sheets): its form, caption, printed title,
// templates and tables.
struct CountNames {
    QString formName, caption, billTitle, dataNo, detailDataNo, mainTable, detailTable;
    QString finder;   // the finder 查询单 opens
};
// A stocktake document: the count columns summed and CKAmount its total,
// the counts posted by CountPostings, the store, the count's times, the
// department, salesman and memo in its header.
framework::BillSetup countSetup(CountNames names);

class TfrmStockBill : public stock::TfrmWarehouseBill {
    Q_OBJECT
public:
    struct Options {
        bool reversible = false;        // the document menu offers 冲红
        QStringList costColumns;        // line columns masked without the cost right
        bool timed = false;             // BeginTime stamped at every save; BeginTime, EndTime read-only
    };
    TfrmStockBill(framework::BillSetup setup, Options options, QWidget* parent = nullptr);

    void SaveDocument(int flag, QString& errorText) override;
    void SetEditMode(int mode) override;

protected:
    // The first rule that fails: its text shown as an error and returned.
    void checkRules(std::initializer_list<Rule> rules, QString& errorText);
    // An audit of no document or of an audited one: refused with its text.
    bool auditRefused(QString& errorText);

    Options options_;
};

} // namespace stocktake
