#pragma once
// Cell tints of a data grid: a delegate that paints the colour a function
// gives a cell (none: an invalid colour) under what the grid's own delegate
// draws, the current row included, with readable text on dark tints.

#include <QColor>
#include <functional>

class QTableView;

namespace attendance {

using CellTint = std::function<QColor(int row, int column)>;

// Tints the cells of the view (once; a second call does nothing).
void TintCells(QTableView* view, CellTint tint);

} // namespace attendance
