#pragma once
// What the warehouse's own documents move: one postings part for all of
// them. The audit moves what the document's stock table declares
// (framework/posting's DeclaredStock.h): the lines, or the product of the
// header, in the store column and direction of each kind of line. What an
// unaudited document reserves is declared there too: the save posts it, the
// delete gives it back, the audit releases it and the un-audit makes it
// again (framework/posting's Reservations.h). The un-audit turns the audit
// round, the red reversal repeats it over the red copy.
//
//   StockSchedule transfer{.moduleNo = "frmCKMove", .mainTable = "CKMove", .detailTable = "CKMoveDetail",
//                          .linesWording = posting::RefusalWording::CommaAfterMark};
//
// Every step reads the stored rows on the connection it is given, inside
// the frame's transaction; a stock refusal raises posting::StockRefusal and
// the frame rolls back. A document its stock table does not declare refuses
// its audit.

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"

#include <QString>

namespace movement {

struct StockSchedule {
    QString moduleNo;      // frmXxx: the window's module, as the cost rule reads it
    QString mainTable;
    QString detailTable;
    // How the refusal of a line's stock is worded: the transfer's reads
    // "…！，该商品当前库存为…". A header's product is always worded so.
    posting::RefusalWording linesWording = posting::RefusalWording::Plain;
};

class StockPostings : public framework::DocumentPostings {
public:
    explicit StockPostings(StockSchedule schedule) : schedule_(std::move(schedule)) {}
    const StockSchedule& schedule() const { return schedule_; }

    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    enum class Which { Save, Delete, Audit, Reverse, Unaudit };
    void run(db::Connection& connection, const QString& orderNo, Which which);

    StockSchedule schedule_;
};

} // namespace movement
