/*
 * Parses a filter text into a tree of conditions once, then tests records against it. The text is
 * first cut into tokens, and a recursive descent parser turns them into nodes stored in one
 * vector, where children are referred to by index and the root is kept in root_. Field names are
 * resolved to column numbers and literals are converted to cells during parsing, so matching a
 * record only walks the nodes and compares cells. Bad filters throw while parsing; matching itself
 * yields just true or false.
 */
#include "platform/db/FilterExpression.h"

namespace db {

struct FilterExpression::Node {
    enum Kind : std::uint8_t { And, Or, Not, Compare };
    enum Op : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge, Like };
    Kind kind = Compare;
    Op op = Eq;
    // Indexes into nodes_ rather than pointers, because the vector may move its nodes as the
    // parser adds more. Not uses only left; -1 means no child.
    int left = -1;    // child nodes (And, Or, Not)
    int right = -1;
    // Compare: each side a column or a literal
    int leftColumn = -1;
    int rightColumn = -1;
    bool leftNullWord = false;   // the keyword Null, not a null value
    bool rightNullWord = false;
    // Read only when the column on the same side is -1. Long text in it points into the
    // expression's texts_, so the cell is valid only as long as the expression lives.
    DataSetCell leftLiteral;
    DataSetCell rightLiteral;
};

namespace {

Error filterError(const QString& filter, const QString& what)
{
    return Error(ErrorCode::BadArgument, QStringLiteral("筛选条件有误：%1（%2）").arg(what, filter));
}

struct FilterToken {
    enum Kind { End, Name, Number, Text, Date, Op, LParen, RParen } kind = End;
    QString text;
    int position = 0;
};

// The list always finishes with an End token, which lets the parser look at the current token
// without a bounds check. Signs belong to numbers, as there is no arithmetic: Price>=-5 gives the
// name Price, the operator >= and the number -5.
std::vector<FilterToken> tokenize(const QString& s)
{
    std::vector<FilterToken> tokens;
    int i = 0;
    const int n = static_cast<int>(s.size());
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        FilterToken t;
        t.position = i;
        if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? FilterToken::LParen : FilterToken::RParen;
            t.text = c;
            ++i;
        } else if (c == u'\'') {
            t.kind = FilterToken::Text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'O''Neil' yields
                    // O'Neil.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        t.text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += s[i++];
            }
            if (!closed)
                throw filterError(s, QStringLiteral("文本缺少结束的单引号"));
        } else if (c == u'#') {
            t.kind = FilterToken::Date;
            const int end = static_cast<int>(s.indexOf(u'#', i + 1));
            if (end < 0)
                throw filterError(s, QStringLiteral("日期缺少结束的 #"));
            t.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == u'[') {
            // Brackets allow names with blanks or other signs in them; the name runs to the first
            // ], with no way to escape one.
            t.kind = FilterToken::Name;
            const int end = static_cast<int>(s.indexOf(u']', i + 1));
            if (end < 0)
                throw filterError(s, QStringLiteral("字段名缺少 ]"));
            t.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.'))) {
            t.kind = FilterToken::Number;
            int j = i + 1;
            // Takes digits and points loosely: 1.2.3 passes as one token here and is refused when
            // literalCell() converts it.
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                // The exponent is taken only when a digit follows the e and its optional sign. In
                // 1e5 it joins the number; in 1e+ it stays behind, and the check below then
                // throws.
                int k = j + 1;
                if (k < n && (s[k] == u'-' || s[k] == u'+'))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            t.text = s.mid(i, j - i);
            i = j;
            // A number running straight into a name is an error rather than two tokens. For 12abc
            // the message quotes 12a, from the token's start to the first bad character.
            if (i < n && isNameChar(s[i]))
                throw filterError(s, QStringLiteral("无法识别的内容“%1”").arg(s.mid(t.position, i - t.position + 1)));
        } else if (isNameChar(c)) {
            t.kind = FilterToken::Name;
            int j = i;
            while (j < n && isNameChar(s[j]))
                ++j;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == u'=' ) {
            t.kind = FilterToken::Op;
            t.text = QStringLiteral("=");
            ++i;
        } else if (c == u'<' || c == u'>' || c == u'!') {
            t.kind = FilterToken::Op;
            t.text = c;
            ++i;
            // Joins <=, >=, != and <>. Other pairs stay apart, so == becomes two operator tokens
            // and fails in the parser, where a value is expected.
            if (i < n && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) {
                t.text += s[i];
                ++i;
            }
            if (t.text == QLatin1String("!"))
                throw filterError(s, QStringLiteral("无法识别的运算符“!”"));
        } else {
            throw filterError(s, QStringLiteral("无法识别的字符“%1”").arg(c));
        }
        tokens.push_back(std::move(t));
    }
    FilterToken end;
    end.position = n;
    tokens.push_back(end);
    return tokens;
}

bool isWord(const FilterToken& t, const char* word)
{
    return t.kind == FilterToken::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// Recursive descent with one method per level of precedence: or binds loosest, then and, then not.
// Each method returns the index of the node it made, and children are added before their parent.
// It keeps references to the text and the resolver, so both must outlive it.
class FilterExpression::Parser {
public:
    Parser(FilterExpression& out, const QString& text, const FieldResolver& resolve)
        : out_(out), text_(text), resolve_(resolve), tokens_(tokenize(text)) {}

    int parseAll()
    {
        // Anything left after a complete condition is an error, for example a stray closing
        // parenthesis.
        const int root = parseOr();
        if (peek().kind != FilterToken::End)
            throw filterError(text_, QStringLiteral("“%1”处无法识别").arg(peek().text));
        return root;
    }

private:
    const FilterToken& peek() const { return tokens_[pos_]; }
    // Never moves past the final End token, so peek() stays in range however often this is called.
    const FilterToken& take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

    int add(Node node)
    {
        out_.nodes_.push_back(std::move(node));
        return static_cast<int>(out_.nodes_.size() - 1);
    }

    int parseOr()
    {
        int left = parseAnd();
        // The loop makes chains group to the left, and parseAnd() on both sides gives and
        // precedence: a=1 or b=2 and c=3 becomes Or(a=1, And(b=2, c=3)).
        while (isWord(peek(), "or")) {
            take();
            Node n;
            n.kind = Node::Or;
            n.left = left;
            n.right = parseAnd();
            left = add(n);
        }
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (isWord(peek(), "and")) {
            take();
            Node n;
            n.kind = Node::And;
            n.left = left;
            n.right = parseNot();
            left = add(n);
        }
        return left;
    }

    int parseNot()
    {
        if (isWord(peek(), "not")) {
            take();
            Node n;
            n.kind = Node::Not;
            // Calls itself, so repeated nots nest. As it takes just one condition or parenthesis,
            // not a=1 and b=2 means And(Not(a=1), b=2).
            n.left = parseNot();
            return add(n);
        }
        // Parentheses enclose whole conditions, not single operands: (a)=1 is refused because a
        // comparison operator is expected after a. They add no node, since the tree's shape
        // already holds the grouping.
        if (peek().kind == FilterToken::LParen) {
            take();
            const int inner = parseOr();
            if (peek().kind != FilterToken::RParen)
                throw filterError(text_, QStringLiteral("缺少右括号"));
            take();
            return inner;
        }
        return parseComparison();
    }

    // One side of a comparison before its literal is converted. Conversion has to wait until both
    // sides are read, because the type of the field on the other side decides how a text is
    // understood.
    struct Operand {
        int column = -1;
        FieldType type = FieldType::Unknown;
        bool nullWord = false;
        bool boolWord = false;
        FilterToken token;
    };

    Operand parseOperand()
    {
        Operand o;
        const FilterToken t = take();
        o.token = t;
        switch (t.kind) {
        case FilterToken::Name:
            if (t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
                o.nullWord = true;
            } else if (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                       || t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                o.boolWord = true;
            } else {
                const FieldRef ref = resolve_(t.text);
                // A negative column from the resolver means there is no such field. Stopping here
                // keeps -1 free to mean a literal in the nodes.
                if (ref.column < 0)
                    throw Error(ErrorCode::BadArgument,
                                QStringLiteral("筛选条件中的字段 '%1' 不存在（%2）").arg(t.text, text_));
                o.column = ref.column;
                o.type = ref.type;
            }
            return o;
        case FilterToken::Number:
        case FilterToken::Text:
        case FilterToken::Date:
            return o;
        case FilterToken::End:
            throw filterError(text_, QStringLiteral("条件不完整"));
        default:
            throw filterError(text_, QStringLiteral("“%1”处需要字段名或值").arg(t.text));
        }
    }

    // The literal as a cell, read in the light of the field it is compared with.
    DataSetCell literalCell(const Operand& o, FieldType other)
    {
        DataSetCell cell;
        // The untouched cell serves as null; compare() goes by the null word flag instead of this
        // value.
        if (o.nullWord)
            return cell;
        if (o.boolWord) {
            cell.setInteger(o.token.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0);
            return cell;
        }
        QString text = o.token.text;
        if (o.token.kind == FilterToken::Number) {
            bool ok = false;
            // Whole numbers that fit 64 bits stay integers. Others, such as 1.5 or a whole number
            // too large for that, become reals.
            const qlonglong i = text.toLongLong(&ok);
            if (ok) {
                cell.setInteger(i);
                return cell;
            }
            const double d = text.toDouble(&ok);
            if (!ok)
                throw filterError(text_, QStringLiteral("“%1”不是有效的数值").arg(text));
            cell.setReal(d);
            return cell;
        }
        // A #...# literal must be a valid date. A quoted text is tried as one only against a date
        // field, and is kept as written when it does not parse. Valid dates are rewritten in
        // canonical form, so different spellings of the same moment give the same text.
        if (o.token.kind == FilterToken::Date || other == FieldType::DateTime) {
            const QDateTime dt = parseDateTime(text);
            if (dt.isValid())
                text = canonicalDateTime(dt);
            else if (o.token.kind == FilterToken::Date)
                throw filterError(text_, QStringLiteral("“%1”不是有效的日期").arg(text));
        } else if (other == FieldType::Boolean) {
            // Against a Boolean field, the quoted words 'true' and 'false' become 1 and 0, like
            // the unquoted keywords. Other texts fall through and are kept as text.
            const QString t = text.trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                cell.setInteger(1);
                return cell;
            }
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                cell.setInteger(0);
                return cell;
            }
        }
        // The cell points at the string's characters, which stay put when the
        // vector moves its QStrings.
        out_.texts_.push_back(text);
        const QString& kept = out_.texts_.back();
        // Up to inlineCapacity characters go in as short text. Longer ones are handed over as a
        // pointer and a length, which is why texts_ has to hold the string.
        if (kept.size() <= DataSetCell::inlineCapacity)
            cell.setShortText(reinterpret_cast<const char16_t*>(kept.utf16()), static_cast<int>(kept.size()));
        else
            cell.setExternal(DataSetCell::LongText, kept.utf16(), static_cast<std::uint32_t>(kept.size()));
        return cell;
    }

    int parseComparison()
    {
        const Operand left = parseOperand();
        Node n;
        n.kind = Node::Compare;
        const FilterToken opToken = take();
        if (opToken.kind == FilterToken::Op) {
            const QString& o = opToken.text;
            if (o == QLatin1String("=")) n.op = Node::Eq;
            else if (o == QLatin1String("<>") || o == QLatin1String("!=")) n.op = Node::Ne;
            else if (o == QLatin1String("<")) n.op = Node::Lt;
            else if (o == QLatin1String("<=")) n.op = Node::Le;
            else if (o == QLatin1String(">")) n.op = Node::Gt;
            else n.op = Node::Ge;
        } else if (isWord(opToken, "like")) {
            n.op = Node::Like;
        } else {
            throw filterError(text_, opToken.kind == FilterToken::End ? QStringLiteral("条件不完整")
                                                                : QStringLiteral("“%1”处需要比较运算符").arg(opToken.text));
        }
        const Operand right = parseOperand();
        // At least one side must be a field, which also gives literalCell() a field type to go by.
        // It also means the null word can stand on one side at most.
        if (left.column < 0 && right.column < 0)
            throw filterError(text_, QStringLiteral("比较的两边都不是字段"));
        // Order and patterns have no meaning for Null. compare() relies on this check, as it tells
        // just Eq from the rest when a null word is present.
        if ((left.nullWord || right.nullWord) && n.op != Node::Eq && n.op != Node::Ne)
            throw filterError(text_, QStringLiteral("Null 只能用 = 或 <> 比较"));
        if (n.op == Node::Like && right.column >= 0)
            throw filterError(text_, QStringLiteral("Like 的右边必须是文本"));
        n.leftColumn = left.column;
        n.rightColumn = right.column;
        n.leftNullWord = left.nullWord;
        n.rightNullWord = right.nullWord;
        // Each literal is converted with the type of the opposite side, so 'true' = Flag and Flag
        // = 'true' are read alike.
        if (left.column < 0)
            n.leftLiteral = literalCell(left, right.type);
        if (right.column < 0)
            n.rightLiteral = literalCell(right, left.type);
        return add(n);
    }

    FilterExpression& out_;
    const QString& text_;
    const FieldResolver& resolve_;
    std::vector<FilterToken> tokens_;
    std::size_t pos_ = 0;
};

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text, const FieldResolver& resolve)
{
    // The parser fills this object directly. If it throws, the half-built expression is freed with
    // the pointer. An empty or blank text is an error too, because parseOperand() then meets End
    // at once.
    std::unique_ptr<FilterExpression> e(new FilterExpression);
    Parser parser(*e, text, resolve);
    e->root_ = parser.parseAll();
    return e;
}

bool FilterExpression::matches(const DataSetCell* record) const
{
    // A negative root means there is no condition, and every record passes.
    return root_ < 0 || evaluate(root_, record);
}

bool FilterExpression::evaluate(int index, const DataSetCell* record) const
{
    const Node& n = nodes_[static_cast<std::size_t>(index)];
    switch (n.kind) {
    // The right side is evaluated only when the left has not settled the result. Recursion goes as
    // deep as the tree is nested.
    case Node::And: return evaluate(n.left, record) && evaluate(n.right, record);
    case Node::Or: return evaluate(n.left, record) || evaluate(n.right, record);
    case Node::Not: return !evaluate(n.left, record);
    default: return compare(n, record);
    }
}

bool FilterExpression::compare(const Node& n, const DataSetCell* record) const
{
    // The record is indexed by the column numbers the resolver gave during parsing, so it must
    // have the same column layout.
    const DataSetCell& a = n.leftColumn >= 0 ? record[n.leftColumn] : n.leftLiteral;
    const DataSetCell& b = n.rightColumn >= 0 ? record[n.rightColumn] : n.rightLiteral;
    if (n.leftNullWord || n.rightNullWord) {
        const DataSetCell& other = n.leftNullWord ? b : a;
        // For x = Null this is true exactly when x is null; for x <> Null the left part is false,
        // so it is true exactly when x is not null.
        return (n.op == Node::Eq) == other.isNull();
    }
    // A null value fails every comparison without the Null keyword, <> included. The result is
    // plain false, not unknown, so not (x = 5) accepts a record whose x is null while x <> 5
    // rejects it.
    if (a.isNull() || b.isNull())
        return false;
    if (n.op == Node::Like) {
        // A number is matched by its text, so 1* finds 1, 12 and 150. The string is a local of its
        // own because the view passed below points into it.
        const QString number = a.isNumber() ? a.toValue().toString() : QString();
        return matchesLike(a.isNumber() ? QStringView(number) : a.text(), b.text());
    }
    const int c = compareCells(a, b);
    switch (n.op) {
    case Node::Eq: return c == 0;
    case Node::Ne: return c != 0;
    case Node::Lt: return c < 0;
    case Node::Le: return c <= 0;
    case Node::Gt: return c > 0;
    default: return c >= 0;
    }
}

// Matches the whole text against a pattern in which * and % both stand for any run of characters,
// even an empty one; letter case is ignored. It runs without recursion, remembering just the last
// wildcard: an earlier one never needs another try once a later one has been reached.
bool matchesLike(QStringView text, QStringView pattern)
{
    // Trailing blanks do not count, as in comparisons.
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    auto same = [](QChar x, QChar y) { return x == y || x.toCaseFolded() == y.toCaseFolded(); };
    auto isWild = [](QChar c) { return c == u'*' || c == u'%'; };
    while (t < text.size()) {
        if (p < pattern.size() && isWild(pattern[p])) {
            // Starts by letting the wildcard cover nothing; star and mark record where to resume
            // if that proves too short.
            star = p++;
            mark = t;
        } else if (p < pattern.size() && same(text[t], pattern[p])) {
            ++t;
            ++p;
        } else if (star >= 0) {
            // On a mismatch the last wildcard takes one more character and matching restarts after
            // it. With abab and *ab, the first ab uses up the pattern too early, so the wildcard
            // grows to cover ab and the second ab then matches to the end.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be wildcards matching nothing,
    // followed by trailing blanks, which are ignored as they are in the text.
    while (p < pattern.size() && isWild(pattern[p]))
        ++p;
    while (p < pattern.size() && pattern[p] == u' ')
        ++p;
    return p == pattern.size();
}

} // namespace db
