#pragma once
// The base-data import without its window: the eight targets, the captions
// a target offers for mapping, the automatic mapping by caption, and the
// import itself, which checks that code and name are mapped, turns category,
// department and brand names into their numbers (creating missing
// categories and departments; brands are only looked up), gives every row
// its key (and DownLogNo where the table has one) and inserts the rows one
// by one in one transaction, each standing alone (a row that fails leaves
// the others in), telling each row's outcome as a line.
//
// Sources are tables of text (files::SourceTable): a sheet of a workbook, a
// table of an Access file, or a table of another account (ReadAccountTable).
// Every value is a bound parameter.

#include "platform/files/TableSource.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace db { class Connection; }

namespace baseimport {

enum class TargetKind { Goods, Client, Supplier, Employee, Category, Cards };

struct ImportTarget {
    const char* caption;        // 商品资料 ...
    const char* dataNo;         // SQLGoods ...
    const char* table;
    const char* keyField;
    int keyWidth;
    const char* codeField;
    const char* codeCaption;
    const char* nameField;
    const char* nameCaption;
    TargetKind kind;
    // The name column turned into a number (GoodsTypeName -> GoodsTypeNo of
    // JBGoodsType), created when missing; "" none.
    const char* typeNameField = "";
    const char* typeNoField = "";
    const char* typeTable = "";
    const char* typeCodeField = "";
};

// The targets in the order the wizard offers them; 商品资料 first.
const std::vector<ImportTarget>& ImportTargets();
const ImportTarget* FindImportTarget(const QString& caption);

// A column the target offers: its caption and its column name.
struct TargetColumn {
    QString caption;
    QString field;
};
// The target template's visible grid columns, in their order.
std::vector<TargetColumn> TargetColumns(db::Connection& connection, const ImportTarget& target);

// For each source column, the target column whose caption equals its name
// (letter case ignored), or the code or name column when it bears the
// target's code or name caption (商品代码 maps GoodsCode although the goods
// list shows it as 商品编号); empty where none does.
QStringList AutoMapImportFields(const ImportTarget& target, const QStringList& sourceColumns,
                                const std::vector<TargetColumn>& targetColumns);

// The tables of another account and one of them read as text.
QStringList AccountTables(db::Connection& source);
files::SourceTable ReadAccountTable(db::Connection& source, const QString& table);

// What the import tells its result box.
struct ImportReport {
    std::function<void()> clear;
    std::function<void(const QString&)> line;
};

struct ImportOutcome {
    bool started = false;        // the mapping passed its checks
    int imported = 0;
    int failed = 0;
    QString error;               // why the import stopped before its rows, if it did
};

// mapping: (source column, target column) pairs in mapping order; pairs with
// an empty side are left out. Fills the member-card defaults after cards.
ImportOutcome ImportRows(db::Connection& connection, const ImportTarget& target, const files::SourceTable& source,
                         const std::vector<std::pair<QString, QString>>& mapping, const ImportReport& report);

// Every member card lacking them gets the default card type 普通会员卡,
// sales type 固定折扣 and discount 100.
void ApplyMemberCardDefaults(db::Connection& connection);

} // namespace baseimport
