#pragma once
// The tables and views of a database as text, in the order of names, case
// ignored: two databases of the same tables and views give the same entries
// whichever back end holds them and in whatever order their columns were
// added. An entry is a line, a view's is several:
//
//   CKCheckDetail Quantity numeric(18,4) null       a column, as T-SQL declares it
//   JBGoods StopFlag default 0                      a column's default
//   CKCheckDetail (OrderNo, SerialNo) primary key   the primary key
//   JBGoods (GoodsCode) unique                      a unique key or index
//   JBGoods (GoodsName) index                       another index
//   JBGoods (KindNo) references JBGoodsKind (KindNo) a foreign key ("… on delete cascade")
//   V_CKInOutLine view                              a view, then its T-SQL a line each,
//       Select ...                                  indented by four blanks
//
// and what a table enforces beyond its columns' types, which no account the
// system makes shows (PostgreSQL keeps a bounded text column's length by a
// check the layer adds; the embedded server holds text to its type):
//
//   CKLose StockMoved length unchecked              a bounded text column without its check
//   CKLose StockMoved length checked at 20          a check of another length than its type's
//   CKLose check CHECK (...)                        any other check
//
// Names are spelled as the columns' entries spell them. The account build
// keeps each version's outline, and an account brought up to date by its
// upgrade must show the outline of a new one.

#include <QStringList>

namespace db {

class Connection;

QStringList schemaOutline(Connection& connection);

// Whether an entry is a column's ("T C type null" or "… not null").
bool isColumnEntry(const QString& entry);

} // namespace db
