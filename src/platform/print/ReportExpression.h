#pragma once
// Expressions inside the brackets of a text object, and the texts they make.
//
//   [GoodsName]                  a data field of the current row
//   [操作员]                      a variable; its value is itself an expression,
//                                so a text is given in quotes: "'张三'"
//   [Quantity*Price]             + - * / and parentheses; + joins texts
//   [SUM(Amount)]                the sum over the rows in scope (all rows, or the
//                                rows of the page in the page footer)
//   [ChangeToCh(SUM(Amount))]    an amount in Chinese capitals
//   [PAGE#] [TOTALPAGES] [DATE] [TIME] [TITLE] [LINE#]
//
// Names compare without regard to letter case; a name with blanks may be
// written in double quotes. A whole bracket that is exactly a variable or field
// name is taken as that name.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace print {

class ReportDataSource;

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }
private:
    QString message_;
};

// Variables by name (letter case ignored), each an expression text.
class ReportVariables {
public:
    void set(const QString& name, const QString& expression);
    bool contains(const QString& name) const;
    QString expression(const QString& name) const;
    QStringList names() const;   // as given, in the order first set
    void clear();
private:
    QHash<QString, QString> values_;   // by lower-case name
    QStringList names_;
};

// What an expression can see while one band is printed.
struct ReportContext {
    const ReportDataSource* source = nullptr;
    const ReportVariables* variables = nullptr;
    QString title;
    int row = -1;                    // current data row, -1 outside the data
    int sumFirst = 0, sumEnd = 0;    // rows SUM() adds up: [sumFirst, sumEnd)
    int page = 0, totalPages = 0;    // 1-based page number
    QDateTime printedAt;
    int depth = 0;                   // variable nesting, against loops
};

// The value of an expression; throws ReportError.
QVariant evaluateExpression(const QString& expression, const ReportContext& context);

// The text with each [expression] replaced by its value formatted with the
// number format ("", "0.00", "0.###", "#,##0.00", a mask such as "******"),
// as the grid formats a display format. "[[" is a literal "[".
QString expandText(const QString& text, const ReportContext& context, const QString& numberFormat = {});

// A value as a text object shows it: numbers as the grid shows them (the
// general decimal form without a format), dates as yyyy-MM-dd, Booleans 是/否.
QString formatValue(const QVariant& value, const QString& numberFormat = {});

// The bracketed expressions of a text, in order (for checks in the designer).
QStringList expressionsOf(const QString& text);

} // namespace print
