#pragma once
// A document that takes MRP suggestions (the master plan the production
// ones, the outsourcing order the outsourcing ones) fills its lines from the
// suggestions picked in the suggestions' finder in one way: its empty rows
// go, each suggestion not taken yet becomes a line in the goods' base unit,
// one taken already (its run and line in the document's lines) is named and
// left out, and the lines are padded to twenty rows again.

#include <QString>
#include <QStringList>
#include <functional>

namespace db { class DataSet; }

namespace mrp {

struct SuggestionLines {
    QString runColumn;          // the line's column naming the suggestion's run (OrderBill, RelatedOrderNo)
    QString serialColumn;       // and its line (SerialBill, RelatedSerialNo)
    QStringList ownFields;      // fields beside the goods' the line takes under the suggestion's name
    // What else the line takes from the suggestion, once the shared fields
    // are set; the line is then posted.
    std::function<void(db::DataSet& line, db::DataSet& suggestion)> fill;
};

// Adds the picked suggestions to `lines` (the caller detaches its field
// handlers meanwhile). `lastSerialNo` becomes the lines' largest SerialNo
// once their empty rows went.
void addSuggestionLines(db::DataSet& lines, db::DataSet& suggestions, const SuggestionLines& how, int& lastSerialNo);

} // namespace mrp
