#pragma once
// What the loss, the two stocktakes and the cost price adjustment move, on
// a connection without a window (the document frames call them inside
// their transaction), and the reads the windows make of the stock, the
// inspections and the count sheets.
//
//   loss         save: WillOutQty reserved in the header store; audit: the
//                quantity out with its lot, the reservation released, the
//                store's LoseQty raised and, when it came from an
//                inspection, the inspection lines' LoseQty (UpZJCheck);
//                red copy: stock and LoseQty back, the inspection lines
//                stay written off.
//   stocktakes   audit: every line's difference (counted − book) into the
//                header store with its lot, EndTime stamped; un-audit back.
//   cost price   audit: the new price into the goods and every stock row of
//                it (Amount revalued); un-audit: the line's old price.

#include "framework/documents/DocumentPostings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace db { class Connection; }

namespace stocktake {

// The inspection master and line tables of a kind ("采购质检单" …); none for
// any other text.
std::optional<std::pair<QString, QString>> inspectionTables(const QString& kindName);
// The kinds the loss offers, in the list's order.
QStringList inspectionKinds();

inline const QString AlreadyLostText = QStringLiteral("该单引用了已报损的数据，不能再次报损");

class LossPostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

    // The stored loss refers to an inspection written off completely
    // (LoseFlag 1) or to an inspection line whose LoseQty reached its
    // Quantity.
    static bool isAlreadyLost(db::Connection& connection, const QString& orderNo);

private:
    // The loss's reservation made (Receipt) or given back (Issue).
    static void reserve(db::Connection& connection, const QString& orderNo, int inOutFlag);
};

// Both stocktakes: the differences of mainTable's lines move the stock, as
// its stock table declares.
class CountPostings : public framework::DocumentPostings {
public:
    CountPostings(QString moduleNo, QString mainTable) : moduleNo_(std::move(moduleNo)), mainTable_(std::move(mainTable)) {}
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;

private:
    void post(db::Connection& connection, const QString& orderNo, bool forward) const;
    QString moduleNo_, mainTable_;
};

class CostPricePostings : public framework::DocumentPostings {
public:
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    // Every line in order: the new (or old) price into every CKCurrStore row
    // of the goods, with Amount := Quantity × price, and into JBGoods.
    static void applyCostPrice(db::Connection& connection, const QString& orderNo, bool useNew);
};

// ---- reads of the windows

// A master column of a stored document (empty when none).
QString storedHeader(db::Connection& connection, const QString& table, const QString& column, const QString& orderNo);

// Counts summed per goods, a goods by its number as the server compares it
// (letter case and trailing blanks aside). The goods' keys stand one after
// the other in one text and are found through a table of their places, so
// that tens of thousands of counts take a few blocks of memory.
class SheetCounts {
public:
    void add(QStringView goodsNo, double quantity);
    // The count of a goods; none when it was not counted. It stays where it
    // is until the next add.
    const double* find(QStringView goodsNo) const;
    // The place of a goods' count (0 up to size()), -1 when not counted.
    int indexOf(QStringView goodsNo) const;
    const double* countAt(int index) const { return &entries_[std::size_t(index)].count; }
    int size() const { return int(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    // The goods counted (a blank goods number names none).
    std::size_t goodsCount() const { return entries_.size() - (indexOf(QStringView()) >= 0 ? 1 : 0); }

private:
    struct Entry {
        qsizetype at = 0;   // in keys_
        qsizetype size = 0;
        double count = 0;
    };
    int slotOf(QStringView key, std::size_t hash) const;
    void grow();
    QString keys_;
    std::vector<Entry> entries_;
    std::vector<int> slots_;   // entries_'s places by hash, -1 free; a power of two long
};
// The approved (or not yet approved) counts of the count sheets of a
// whole-store stocktake.
SheetCounts sheetCounts(db::Connection& connection, const QString& wholeOrderNo, bool approved);
// The counts looked up by the goods of a stocktake's lines, which learn
// whether every goods counted has a line.
class CountedGoods {
public:
    explicit CountedGoods(const SheetCounts& counts)
        : counts_(counts), blank_(counts.indexOf(QStringView())), named_(counts.goodsCount()),
          found_(std::size_t(counts.size()), false)
    {
    }
    // The count of a line's goods; none when it was not counted.
    const double* ofLine(QStringView goodsNo);
    // Whether a goods counted has no line among those looked up.
    bool anyWithoutLine() const { return foundCount_ < named_; }

private:
    const SheetCounts& counts_;
    int blank_;   // the count of a blank goods number, which names no goods
    std::size_t named_;
    std::vector<bool> found_;   // by the counts' places
    std::size_t foundCount_ = 0;
};
// Whether a count sheet of the stocktake not yet approved holds a count
// (sheetCounts(…, false) would not be empty).
bool hasUnapprovedCounts(db::Connection& connection, const QString& wholeOrderNo);

// Approved counts of goods that have no stored line of the stocktake, with
// the goods' display columns, in goods order.
struct ExcessCount {
    QString goodsNo, goodsCode, goodsName, barCode, model, baseUnit, smallUnit, bigUnit, produceArea, produceName;
    double bigUnitQty = 0;
    double quantity = 0;
};
std::vector<ExcessCount> excessCounts(db::Connection& connection, const QString& wholeOrderNo);

} // namespace stocktake
