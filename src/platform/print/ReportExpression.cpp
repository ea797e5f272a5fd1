/*
 * Evaluates the bracketed expressions of report texts and turns their values into printable text.
 * expandText has scanText split a text into literals and expressions, evaluates each expression
 * and joins the formatted results. evaluateExpression first tries the whole text as one name, then
 * lets Parser build a tree of Node objects that evaluateNode walks. Names resolve through
 * nameValue, and a variable's own expression goes back into evaluateExpression with a greater
 * depth in the context. Syntax errors, unknown names and bad calls leave as ReportError, while a
 * missing value travels as an invalid QVariant that counts as 0 in arithmetic and prints as
 * nothing.
 */
#include "platform/print/ReportExpression.h"

#include "platform/db/DataSetDisplayFormat.h"
#include "platform/print/ChineseNumerals.h"
#include "platform/print/ReportDataSource.h"
#include "platform/ui/Formats.h"

#include <cmath>
#include <memory>
#include <vector>

namespace print {

// ---- Variables --------------------------------------------------------------

void ReportVariables::set(const QString& name, const QString& expression)
{
    const QString key = name.trimmed().toLower();
    // Must run before the insert, which would make the key look known. Setting "Operator" and then
    // "operator" keeps one entry in names_, spelled "Operator", with the second expression.
    if (!values_.contains(key))
        names_ << name.trimmed();
    values_.insert(key, expression);
}

bool ReportVariables::contains(const QString& name) const
{
    return values_.contains(name.trimmed().toLower());
}

QString ReportVariables::expression(const QString& name) const
{
    // An unknown name gives an empty text, just like a variable set to an empty expression;
    // contains() tells the two apart.
    return values_.value(name.trimmed().toLower());
}

QStringList ReportVariables::names() const
{
    return names_;
}

void ReportVariables::clear()
{
    // Both containers are emptied together: a key left in values_ would keep set() from listing
    // that name again.
    values_.clear();
    names_.clear();
}

namespace {

// ---- Syntax tree --------------------------------------------------------------

struct Node {
    enum Kind { Number, Text, Name, Call, Negate, Binary } kind = Number;
    double number = 0;
    QString text;                    // text literal, name, function name
    QChar op;                        // + - * /
    // Operands in source order: one for Negate, left then right for Binary, one per argument for
    // Call. evaluateNode indexes them without checking, so the parser must fill them this way.
    std::vector<std::unique_ptr<Node>> args;
};
using NodePtr = std::unique_ptr<Node>;

// Recursive descent with one method per precedence level, from additive() down to primary(). Each
// method starts at pos_ and leaves it behind what it consumed. 1+2*3 becomes a + node over 1 and
// (2*3), which evaluates to 7.
class Parser {
public:
    explicit Parser(const QString& s) : s_(s) {}

    NodePtr parse()
    {
        NodePtr n = additive();
        skipBlanks();
        // additive() stops at the first character it cannot use, so without this check "1 2" would
        // pass as 1.
        if (pos_ < s_.size())
            fail(QStringLiteral("多余的字符"));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("表达式错误 [%1]: %2").arg(s_, what));
    }

    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    bool accept(QChar c)
    {
        // Blanks are skipped even when the character then does not match, so callers can try one
        // operator after another from the same place.
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    NodePtr binary(QChar op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Binary;
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    NodePtr additive()
    {
        NodePtr left = multiplicative();
        // Folding each result into left groups operators from the left: 8-3-2 becomes (8-3)-2,
        // which is 3.
        for (;;) {
            if (accept(QLatin1Char('+')))
                left = binary(QLatin1Char('+'), std::move(left), multiplicative());
            else if (accept(QLatin1Char('-')))
                left = binary(QLatin1Char('-'), std::move(left), multiplicative());
            else
                return left;
        }
    }

    NodePtr multiplicative()
    {
        NodePtr left = unary();
        for (;;) {
            if (accept(QLatin1Char('*')))
                left = binary(QLatin1Char('*'), std::move(left), unary());
            else if (accept(QLatin1Char('/')))
                left = binary(QLatin1Char('/'), std::move(left), unary());
            else
                return left;
        }
    }

    NodePtr unary()
    {
        // The sign binds tighter than * and /, so -2*3 is (-2)*3. The recursion also accepts
        // repeated signs such as --2.
        if (accept(QLatin1Char('-'))) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Negate;
            n->args.push_back(unary());
            return n;
        }
        // A single leading plus is optional and leaves no node, so the result of accept() does not
        // matter.
        accept(QLatin1Char('+'));
        return primary();
    }

    static bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

    NodePtr primary()
    {
        skipBlanks();
        if (pos_ >= s_.size())
            fail(QStringLiteral("表达式不完整"));
        const QChar c = s_[pos_];
        auto n = std::make_unique<Node>();
        if (accept(QLatin1Char('('))) {
            // The inner tree replaces the fresh node; parentheses only shape the tree and have no
            // node of their own.
            n = additive();
            if (!accept(QLatin1Char(')')))
                fail(QStringLiteral("缺少 )"));
            return n;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            const int start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.')))
                ++pos_;
            bool ok = false;
            n->kind = Node::Number;
            n->number = QStringView(s_).mid(start, pos_ - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字格式不对"));
            return n;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // 'text' with '' for a quote; "name" for a name with blanks.
            const QChar quote = c;
            ++pos_;
            QString text;
            for (;;) {
                if (pos_ >= s_.size())
                    fail(QStringLiteral("缺少引号"));
                if (s_[pos_] == quote) {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == quote) {
                        text += quote;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                text += s_[pos_++];
            }
            // No parenthesis is looked for after a quoted name, so a name in double quotes is
            // never a call.
            n->kind = quote == QLatin1Char('\'') ? Node::Text : Node::Name;
            n->text = text;
            return n;
        }
        if (isNameStart(c)) {
            const int start = pos_;
            while (pos_ < s_.size() && isNamePart(s_[pos_]))
                ++pos_;
            n->text = s_.mid(start, pos_ - start);
            // accept() skips blanks, so "SUM (Amount)" is a call too. An empty argument list
            // parses here and is refused by callFunction.
            if (accept(QLatin1Char('('))) {
                n->kind = Node::Call;
                if (!accept(QLatin1Char(')'))) {
                    do {
                        n->args.push_back(additive());
                    } while (accept(QLatin1Char(',')));
                    if (!accept(QLatin1Char(')')))
                        fail(QStringLiteral("缺少 )"));
                }
            } else {
                n->kind = Node::Name;
            }
            return n;
        }
        fail(QStringLiteral("不认识的字符 %1").arg(c));
    }

    // Only a reference, so the text must outlive the parser. The nodes hold their own copies of
    // names and literals, so the tree does not depend on it.
    const QString& s_;
    int pos_ = 0;
};

// ---- Evaluation ----------------------------------------------------------------

bool isNumber(const QVariant& v)
{
    // Bool counts as a number, so true adds 1 in arithmetic. formatValue therefore handles Bool
    // before it asks this function.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant& v)
{
    if (!v.isValid())
        return 0;
    if (isNumber(v))
        return v.toDouble();
    bool ok = false;
    // Text takes part in arithmetic when it reads as a number: " 12.5 " gives 12.5, while "abc"
    // gives 0.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QVariant evaluateNode(const Node& n, const ReportContext& ctx);

QVariant fieldValue(int field, const ReportContext& ctx)
{
    // Outside the data, as with row -1, a field is still a known name without a value, so it
    // prints as nothing instead of raising the unknown name error.
    if (ctx.row < 0 || ctx.row >= ctx.source->rowCount())
        return {};
    return ctx.source->value(ctx.row, field);
}

QVariant variableValue(const QString& name, const ReportContext& ctx)
{
    // Stops loops before they exhaust the stack. A variable whose expression is its own name is
    // looked up again at depth 1, 2 and so on, and throws at 17.
    if (ctx.depth > 16)
        throw ReportError(QStringLiteral("变量 %1 引用自身").arg(name));
    // Working on a copy leaves the caller's depth alone, so in A+B the nesting inside A does not
    // count against B.
    ReportContext inner = ctx;
    ++inner.depth;
    return evaluateExpression(ctx.variables->expression(name), inner);
}

std::optional<QVariant> systemValue(const QString& name, const ReportContext& ctx)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("PAGE#"))
        return QVariant::fromValue<qint64>(ctx.page);
    if (n == QLatin1String("TOTALPAGES"))
        return QVariant::fromValue<qint64>(ctx.totalPages);
    // Outside the data this is a filled optional holding an invalid value: the name is known, but
    // prints as nothing.
    if (n == QLatin1String("LINE#"))
        return ctx.row >= 0 ? QVariant::fromValue<qint64>(ctx.row + 1) : QVariant();
    if (n == QLatin1String("DATE"))
        return QVariant(ctx.printedAt.date());
    if (n == QLatin1String("TIME"))
        return QVariant(ctx.printedAt.time());
    if (n == QLatin1String("TITLE"))
        return QVariant(ctx.title);
    return std::nullopt;
}

std::optional<QVariant> nameValue(const QString& name, const ReportContext& ctx)
{
    // The order decides which meaning wins: a variable hides a field of the same name, and a field
    // hides a system name such as TITLE.
    if (ctx.variables && ctx.variables->contains(name))
        return variableValue(name, ctx);
    if (ctx.source) {
        const int field = ctx.source->fieldIndex(name);
        if (field >= 0)
            return fieldValue(field, ctx);
    }
    return systemValue(name, ctx);
}

QVariant callFunction(const Node& n, const ReportContext& ctx)
{
    const QString name = n.text.toUpper();
    if (n.args.size() != 1)
        throw ReportError(QStringLiteral("函数 %1 需要一个参数").arg(n.text));
    if (name == QLatin1String("SUM")) {
        double sum = 0;
        if (ctx.source) {
            // The argument is evaluated once per row on a copy of the context, so fields and
            // variables inside it follow that row. With sumFirst 2 and sumEnd 5 the rows 2, 3 and
            // 4 are added; an empty range or no source gives 0.
            ReportContext rowCtx = ctx;
            for (int r = ctx.sumFirst; r < ctx.sumEnd; ++r) {
                rowCtx.row = r;
                sum += toNumber(evaluateNode(*n.args[0], rowCtx));
            }
        }
        return sum;
    }
    if (name == QLatin1String("CHANGETOCH"))
        return AmountInChinese(toNumber(evaluateNode(*n.args[0], ctx)));
    throw ReportError(QStringLiteral("未知的函数 %1").arg(n.text));
}

QVariant evaluateNode(const Node& n, const ReportContext& ctx)
{
    switch (n.kind) {
    case Node::Number:
        return n.number;
    case Node::Text:
        return n.text;
    case Node::Name: {
        if (auto v = nameValue(n.text, ctx))
            return *v;
        throw ReportError(QStringLiteral("未知的变量或字段 %1").arg(n.text));
    }
    case Node::Call:
        return callFunction(n, ctx);
    case Node::Negate:
        return -toNumber(evaluateNode(*n.args[0], ctx));
    case Node::Binary: {
        const QVariant a = evaluateNode(*n.args[0], ctx);
        const QVariant b = evaluateNode(*n.args[1], ctx);
        const char op = n.op.toLatin1();
        if (op == '+') {
            // One text operand turns + into joining, even if the text looks like a number: '3'+4
            // gives "34", while '3'*4 gives 12. A missing value is not text, so missing+5 is 5.
            const bool textA = a.isValid() && !isNumber(a);
            const bool textB = b.isValid() && !isNumber(b);
            if (textA || textB)
                return formatValue(a) + formatValue(b);
            return toNumber(a) + toNumber(b);
        }
        const double x = toNumber(a), y = toNumber(b);
        if (op == '-')
            return x - y;
        if (op == '*')
            return x * y;
        // Division by zero yields no value rather than an error, so a report with an empty
        // quantity still prints, with nothing in that place.
        if (y == 0)
            return {};
        return x / y;
    }
    }
    return {};
}

} // namespace

QVariant evaluateExpression(const QString& expression, const ReportContext& context)
{
    const QString trimmed = expression.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A bare variable or field name, whatever characters it holds.
    if (auto v = nameValue(trimmed, context))
        return *v;
    // Reached only when the whole text is no known name. Because of that earlier lookup a field
    // called "Unit-Price" is read as the field, not as a subtraction.
    const NodePtr tree = Parser(trimmed).parse();
    return evaluateNode(*tree, context);
}

QString formatValue(const QVariant& value, const QString& numberFormat)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as a plain date and left out.
        return dt.time() == QTime(0, 0) ? dt.toString(QLatin1String(ui::DateFormat))
                                        : dt.toString(QLatin1String(ui::DateTimeFormat));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QLatin1String(ui::DateFormat));
    case QMetaType::QTime:
        return value.toTime().toString(QLatin1String(ui::TimeFormat));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        break;
    }
    if (!isNumber(value))
        return value.toString();
    // Whole numbers of these two types skip the conversion to double, which would lose digits
    // beyond 2^53.
    if (numberFormat.isEmpty() && (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int))
        return QString::number(value.toLongLong());
    // Numbers print as the grid shows them.
    return db::formatWithDisplayFormat(value.toDouble(), numberFormat);
}

namespace {

// Splits a text into literal runs and bracketed expressions.
template <typename OnLiteral, typename OnExpression>
void scanText(const QString& text, OnLiteral onLiteral, OnExpression onExpression)
{
    // "共[PAGE#]页" gives the literal "共", the expression "PAGE#" and the literal "页". Literals
    // collect here until an expression or the end, so the callbacks run in text order and
    // onLiteral may get an empty text.
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('[') && i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket outside quotes.
        int j = i + 1;
        QChar quote;
        while (j < text.size()) {
            const QChar d = text[j];
            // While a quote is open only the same quote character ends it, so the bracket in
            // [Name+']'] does not close the expression. A doubled quote closes and reopens at
            // once, which leaves the state right.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char(']')) {
                break;
            }
            ++j;
        }
        if (j >= text.size()) {   // no closing bracket: plain text
            // Takes the rest of the text as it stands, including later brackets, since an open
            // quote may have swallowed their ends.
            literal += text.mid(i);
            break;
        }
        onLiteral(literal);
        literal.clear();
        onExpression(text.mid(i + 1, j - i - 1));
        i = j + 1;
    }
    onLiteral(literal);
}

} // namespace

QString expandText(const QString& text, const ReportContext& context, const QString& numberFormat)
{
    QString out;
    scanText(
        text, [&](const QString& literal) { out += literal; },
        [&](const QString& expression) {
            // A field printed without a format of its own prints as its column shows it.
            QString format = numberFormat;
            if (format.isEmpty() && context.source) {
                // Only a bracket that is just a field name matches here; [Amount*2] normally
                // matches no field and prints in the general form. A format given by the caller
                // takes precedence.
                const int field = context.source->fieldIndex(expression.trimmed());
                if (field >= 0)
                    format = context.source->displayFormat(field);
            }
            // A ReportError from here passes to the caller, and the text built so far is dropped.
            out += formatValue(evaluateExpression(expression, context), format);
        });
    return out;
}

QStringList expressionsOf(const QString& text)
{
    QStringList out;
    // Expressions are collected as written, untrimmed and with repeats, and are neither parsed nor
    // evaluated, so this does not throw for a bad one.
    scanText(text, [](const QString&) {}, [&](const QString& e) { out << e; });
    return out;
}

} // namespace print
