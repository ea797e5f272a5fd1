#pragma once
// What the sales windows share on the line-editing base: the client's credit
// figures under the header (客户欠款, 信用天数, 信用额度; shown for
// information only) and the fill of a new document from a stored source
// document.

#include "framework/documents/RootOrderBill.h"

#include "platform/db/Value.h"

#include <QStringList>
#include <functional>
#include <initializer_list>

class QLabel;

namespace db {
struct Result;
}

namespace sales {

// Column names from Latin-1 literals, for a setup.
QStringList fieldNames(std::initializer_list<const char*> list);
// The master field is missing, null or blank.
bool isBlank(db::DataSet& set, const char* name);

// The setup of an order settled by its settlement type (the sales order, its
// return) around its names, postings and header: the sale, tax and amount
// columns summed, totalled and negated by a copy, which starts the order's
// finish flag and the lines' progress columns again.
framework::BillSetup settledOrderSetup(framework::DocumentSetup document, QStringList lineProgress);

class TfrmSalesBill : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmSalesBill(framework::BillSetup setup, QWidget* parent = nullptr);

    // The credit figures (null on a window without them).
    QLabel* lblNeedRecive = nullptr;
    QLabel* lblMaxDay = nullptr;
    QLabel* lblMaxAmount = nullptr;

    // The figures of the master's client; only the debt when debtOnly.
    void ShowClientCredit(bool debtOnly = false);

    // One line of a source document as a fill reads it: its values by column name.
    struct SourceLine {
        const db::Result& rows;
        std::size_t row;
        db::Value value(const QString& field) const;
    };
    struct SourceFill {
        QString dataNo;             // the source's master template
        QString detailDataNo;       // its lines' template
        QString number;
        QString lineCondition;      // appended to " Where OrderNo=:OrderNo"
        QStringList headerFields;   // copied from the source's master
        QString linkField;          // the header field that names the source
        QString memo;
        QStringList lineFields;     // copied from each source line
        // The line's own figures, written after the copied ones.
        std::function<void(const SourceLine&, db::DataSet& line)> fillLine;
        int padTo = 20;
    };
    // A figure at the scale its column stores (4 decimals for quantities and
    // prices, 2 for amounts), so that what a fill shows is what the save stores.
    static double stored(double value, int decimals);
    // Every line deleted, then the header and the lines from the source
    // (no lookup or arithmetic runs meanwhile); false when there is no such
    // source. The line counter continues above the highest line filled; a
    // changed unit then converts the filled quantity (ConvertUnit).
    bool FillFromSource(const SourceFill& fill, int* linesFilled = nullptr);

protected:
    // The three labels in a row below the header inputs.
    void addCreditDisplay();
    void dtsMainAfterOpen() override;
    void PickClient() override;
    void bAddExecute() override;
    // The stored document is shown once saved: figures the lines computed
    // with more decimals than their columns keep read as stored, so that an
    // audit right after the save posts what it sees.
    void SaveDocument(int flag, QString& errorText) override;

private:
    bool fillLines(const SourceFill& fill, int* linesFilled);
};

} // namespace sales
