#pragma once
// The progress window of long reads of a dataset (every row of a large list
// for Ctrl+End, a filter, a sort or an export) and of an imported file: the
// rows read so far and a button that stops the read.

#include "platform/db/DataSetFetcher.h"
#include "platform/db/SearchIndex.h"
#include "platform/files/TableSource.h"

namespace ui {

// A handler for db::DataSet::setFetchProgress that shows the window.
db::FetchProgress fetchProgressWindow();

// A handler for db::SearchIndex::setBuildProgress: the rows indexed so far
// while an account opened for the first time since its search index was
// declared gets it.
db::SearchIndex::Progress searchIndexProgressWindow();

// A handler for files::setTableReaderProgress: while the reader program
// reads a workbook or an Access file, the file's name and the rows taken;
// 取消 ends the reader.
files::ReaderProgress tableReaderProgressWindow();

} // namespace ui
