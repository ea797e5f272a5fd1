#pragma once
// Wage items and their formulas, apart from any window. An item is a numeric
// column of GZWageOrderDetail and of the scratch table TextGX; a calculated
// item's formula is stored as "<column>=<expression>" over the item columns,
// which is at once a select-list item naming its result and a SET item of an
// UPDATE. Users write it with the items' names and the words of GZChange
// (如果 … 则 … 否则 … 结束, 并且, 或者); rewriteFormula turns one form into
// the other.
//
// Formulas are evaluated on TextGX in ascending CALCID, so that each sees the
// new values of the items of lower order: evaluateLine for one line (a
// scratch row, a SELECT and an UPDATE per calculated item), evaluateLines for
// many (all lines in the scratch table, one UPDATE per calculated item over
// all of them; when one fails, the lines go through evaluateLine one by one,
// so that the failing line stops at its failing item as it would alone). A
// division by zero raises. Each evaluation runs in a transaction of its own
// that is rolled back at its end (or in the caller's), so the scratch rows of
// two clients never meet.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace wages {

// The three sums the wage entry computes itself; no formula writes them.
inline const QString GrossPay = QStringLiteral("Payamt");
inline const QString Deductions = QStringLiteral("Minusamt");
inline const QString NetPay = QStringLiteral("Truepayamt");
bool isReservedItem(const QString& field);

struct WageItem {
    int id = 0;
    QString field;        // SFieldName
    QString code;
    QString name;         // WageName
    QString expr;         // stored form, "<field>=<expression>"; empty: not calculated
    int addFlag = 0;      // 0 adds to gross pay, otherwise a deduction
    bool isCalc = false;
    int calcId = 0;
    bool closed = false;
    bool isBase = false;
    bool calculated() const { return isCalc && !expr.trimmed().isEmpty(); }
};

// Every item, in table order.
std::vector<WageItem> allItems(db::Connection& connection);
// The active items but the three sums, typed items first, then calculated
// ones by ascending CALCID: the order a line is evaluated in.
std::vector<WageItem> evaluationOrder(db::Connection& connection);

// ---- Names, ids and the two forms of a formula ----------------------------------------

// "User" and one more than the highest n of the names "User<n>" (digits
// only) among the given column names; "User1" when there is none.
QString nextUserColumnName(const QStringList& fieldNames);
// The highest WageItemId plus one, but at least 100.
int nextWageItemId(db::Connection& connection);

// The rewriting pairs: GZChange's words in table order, then the items'
// (SFieldName, WageName) in the order given.
using FormulaWords = std::vector<std::pair<QString, QString>>;   // (stored text, display text)
FormulaWords formulaWords(db::Connection& connection, const FormulaWords& items);
// Every occurrence of one text replaced by the other, pair by pair in order:
// to display form the stored text by the display text, to stored form the
// other way. Case-sensitive; the scan goes on behind each inserted text.
QString rewriteFormula(bool toDisplay, const QString& text, const FormulaWords& words);

// "公式错误：请以 <field>= 开始" when a non-empty stored formula does not
// begin with its own column and "="; empty when it does.
QString formulaStartRefusal(const QString& storedFormula, const QString& field);

// Drops and creates TextGX with an ID column and a numeric(18,5) column per
// name. Throws the provider's error.
void rebuildScratchTable(db::Connection& connection, const QStringList& fieldNames);

// Runs "select <formula> from TextGX" as one read-only statement: a text that
// would make it more than one statement, or anything but a SELECT, is
// refused with the provider's kind of message. Throws.
void testFormula(db::Connection& connection, const QString& storedFormula);

// The CALCID a formula gets: 1 + the highest CALCID of the other active items
// (not the three sums) whose column occurs in it as a substring; the current
// one when it uses none.
int calcOrder(db::Connection& connection, const QString& storedFormula, int wageItemId, int currentCalcId);

// The WageName of the first other item whose formula contains the column
// (as a substring); empty when none.
QString formulaUsing(db::Connection& connection, const QString& field);

// ---- Columns of the items -------------------------------------------------------------

// Why the item may not be deleted: "固定工资项目,不能删除", "该工资项目已经引用,不能删除"
// (a non-zero value stored), "该工资项目已经被(<name>)公式引用,不能删除"; empty: it may.
QString itemDeleteRefusal(db::Connection& connection, const WageItem& item);
// Drops the item's columns of GZWageOrderDetail and TextGX and deletes its
// row, in the caller's transaction.
void deleteItem(db::Connection& connection, const WageItem& item);
// Adds the item's numeric(18,3) column to GZWageOrderDetail when missing, in
// the caller's transaction.
void addItemColumn(db::Connection& connection, const QString& field);

// ---- Evaluation -----------------------------------------------------------------------

// The figures of wage lines: a value per column, the columns being the
// items' fields and the three sums (a column missing from `columns` is
// neither read nor written).
struct WageFigures {
    QStringList columns;
    std::vector<std::vector<double>> lines;
    int column(const QString& field) const;
};

// Evaluates one line of the figures (its calculated items, then the three
// sums). On a failing formula the values written before it stay and the
// error is thrown.
void evaluateLine(db::Connection& connection, const std::vector<WageItem>& order, WageFigures& figures,
                  std::size_t line);
// Evaluates every line, with the same figures as evaluateLine line by line.
void evaluateLines(db::Connection& connection, const std::vector<WageItem>& order, WageFigures& figures);

} // namespace wages
