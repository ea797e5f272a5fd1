#pragma once
// A document window's lines as the grid shows and writes them: a cell typed
// as the grid's editor writes it, and a cell read back. Rows are 0-based.

#include "platform/db/DataSet.h"

#include <QString>

namespace testing_support {

// Types text into a cell of the line, as the grid's editor writes it, and
// posts the line when asked (as leaving the row does).
inline void typeIntoLine(db::DataSet& lines, int row, const char* field, const QString& text, bool post = false)
{
    lines.setRecNo(row + 1);
    lines.fieldByName(QString::fromLatin1(field)).setAsString(text);
    if (post)
        lines.post();
}

// A cell of a line, as the data set holds it (the edit buffer of the row
// being edited).
inline db::Value lineValue(const db::DataSet& lines, int row, const char* field)
{
    return lines.value(row, lines.fieldIndex(QString::fromLatin1(field)));
}

} // namespace testing_support
