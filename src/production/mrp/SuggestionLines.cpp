/*
 * Copies picked MRP suggestion lines into a document's lines and skips those the document already
 * holds. The run number and serial number stored with each line identify its suggestion, which is
 * how a later call recognises it. Blank rows are removed first so that new lines follow the filled
 * ones, and the padding is put back at the end.
 */
#include "production/mrp/SuggestionLines.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "platform/db/DataSet.h"

namespace mrp {

void addSuggestionLines(db::DataSet& lines, db::DataSet& suggestions, const SuggestionLines& how, int& lastSerialNo)
{
    common::DeleteEmptyRows(lines, QStringLiteral("GoodsNo"));
    // Set before the loop so that how.fill can number new lines on from it; the loop itself does
    // not advance it.
    lastSerialNo = int(common::MaxIntInColumn(lines, QStringLiteral("SerialNo")));
    const int run = lines.fieldIndex(how.runColumn);
    const int runSerial = lines.fieldIndex(how.serialColumn);
    for (suggestions.first(); !suggestions.eof(); suggestions.next()) {
        const QString runNo = suggestions.fieldByName(QStringLiteral("OrderNo")).asString();
        const QString serial = suggestions.fieldByName(QStringLiteral("SerialNo")).asString();
        bool taken = false;
        // The row count is read anew for each suggestion, so a line appended earlier in this call
        // also counts as taken.
        for (int row = 0; row < lines.rowCount() && !taken; ++row)
            taken = lines.value(row, run).toString() == runNo && lines.value(row, runSerial).toString() == serial;
        if (taken) {
            common::ShowInfo(QStringLiteral("(") + suggestions.fieldByName(QStringLiteral("GoodsName")).asString()
                             + QStringLiteral(")已经选择，不能再选"));
            continue;
        }
        lines.append();
        QStringList fields = {QStringLiteral("GoodsNo"),      QStringLiteral("GoodsCode"),   QStringLiteral("GoodsName"),
                              QStringLiteral("BarCode"),      QStringLiteral("Model"),       QStringLiteral("BaseUnit"),
                              QStringLiteral("SmallUnit"),    QStringLiteral("SmallUnitQty"), QStringLiteral("BigUnit"),
                              QStringLiteral("BigUnitQty"),   QStringLiteral("ProduceArea"), QStringLiteral("ProduceName"),
                              QStringLiteral("UnitQuantity"), QStringLiteral("Quantity"),    QStringLiteral("QtyCheckOK")};
        fields << how.ownFields;
        // Fields the document's lines do not have are passed over.
        for (const QString& field : fields)
            if (db::Field target = lines.findField(field); target.isValid())
                target.setValue(suggestions.fieldByName(field).value());
        // The line is entered in the base unit, hence the rate of 1; for the unit kg, MixUnit
        // becomes 1kg.
        const QString unit = suggestions.fieldByName(QStringLiteral("BaseUnit")).asString();
        lines.fieldByName(QStringLiteral("Unit")).setAsString(unit);
        lines.fieldByName(QStringLiteral("UnitRate")).setAsFloat(1);
        lines.fieldByName(QStringLiteral("MixUnit")).setAsString(QStringLiteral("1") + unit);
        lines.fieldByName(how.runColumn).setValue(suggestions.fieldByName(QStringLiteral("OrderNo")).value());
        lines.fieldByName(how.serialColumn).setValue(suggestions.fieldByName(QStringLiteral("SerialNo")).value());
        // Runs after the defaults and before the post, so it can still overwrite them.
        if (how.fill)
            how.fill(lines, suggestions);
        lines.post();
    }
    common::PadRows(lines, 20);
}

} // namespace mrp
