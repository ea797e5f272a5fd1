// SQL Server's scalar and aggregate functions, CONVERT and CAST.

#include "platform/db/tsql/Rewriter.h"

namespace db::tsql {

using K = Token::Kind;

namespace {

// The lookup is on the lower-cased spelling, so YY, yy and Yy all give "year". An unlisted name
// gives the hash's default, an empty string, which Call::part() turns into an unsupported date
// part. The short forms are easy to confuse: m is month but mi and n are minute, y is dayofyear, w
// is weekday while wk and ww are week.
QString datePart(QStringView part)
{
    static const QHash<QString, QString> parts = {
        {QStringLiteral("year"), QStringLiteral("year")},        {QStringLiteral("yy"), QStringLiteral("year")},
        {QStringLiteral("yyyy"), QStringLiteral("year")},        {QStringLiteral("quarter"), QStringLiteral("quarter")},
        {QStringLiteral("qq"), QStringLiteral("quarter")},       {QStringLiteral("q"), QStringLiteral("quarter")},
        {QStringLiteral("month"), QStringLiteral("month")},      {QStringLiteral("mm"), QStringLiteral("month")},
        {QStringLiteral("m"), QStringLiteral("month")},          {QStringLiteral("dayofyear"), QStringLiteral("dayofyear")},
        {QStringLiteral("dy"), QStringLiteral("dayofyear")},     {QStringLiteral("y"), QStringLiteral("dayofyear")},
        {QStringLiteral("day"), QStringLiteral("day")},          {QStringLiteral("dd"), QStringLiteral("day")},
        {QStringLiteral("d"), QStringLiteral("day")},            {QStringLiteral("week"), QStringLiteral("week")},
        {QStringLiteral("wk"), QStringLiteral("week")},          {QStringLiteral("ww"), QStringLiteral("week")},
        {QStringLiteral("weekday"), QStringLiteral("weekday")},  {QStringLiteral("dw"), QStringLiteral("weekday")},
        {QStringLiteral("w"), QStringLiteral("weekday")},        {QStringLiteral("hour"), QStringLiteral("hour")},
        {QStringLiteral("hh"), QStringLiteral("hour")},          {QStringLiteral("minute"), QStringLiteral("minute")},
        {QStringLiteral("mi"), QStringLiteral("minute")},        {QStringLiteral("n"), QStringLiteral("minute")},
        {QStringLiteral("second"), QStringLiteral("second")},    {QStringLiteral("ss"), QStringLiteral("second")},
        {QStringLiteral("s"), QStringLiteral("second")},         {QStringLiteral("millisecond"), QStringLiteral("millisecond")},
        {QStringLiteral("ms"), QStringLiteral("millisecond")},   {QStringLiteral("microsecond"), QStringLiteral("microsecond")},
        {QStringLiteral("mcs"), QStringLiteral("microsecond")},  {QStringLiteral("nanosecond"), QStringLiteral("nanosecond")},
        {QStringLiteral("ns"), QStringLiteral("nanosecond")},    {QStringLiteral("iso_week"), QStringLiteral("iso_week")},
        {QStringLiteral("isowk"), QStringLiteral("iso_week")},   {QStringLiteral("isoww"), QStringLiteral("iso_week")},
    };
    return parts.value(part.toString().toLower());
}

// Whether a text function gives Unicode text.
enum class UnicodeResult : std::uint8_t { Never, FromArguments, Always };

// The decimal a numeric function gives: none, its argument's (Round), or
// its argument's whole digits (Ceiling, Floor).
enum class DecimalResult : std::uint8_t { None, OfArgument, Whole };

// Functions that map one to one onto a function of ours or of SQLite.
struct PlainFunction {
    // Points at a string literal in the table below, so it stays valid for the life of the
    // program.
    const char* target;
    // Both bounds are inclusive; function() passes them to Call::need() before any argument is
    // written.
    int minArgs, maxArgs;
    // The type is fixed for the function and does not follow the arguments, so Round of a whole
    // number is Numeric too.
    ExprType type;
    UnicodeResult unicode = UnicodeResult::Never;
    DecimalResult decimal = DecimalResult::None;
};

// Keys are lower case because function() looks up the lower-cased name. A name listed here is
// taken before the special cases in function() are tried, so a call that needs more than a new
// name and an argument count must stay out of this table.
const QHash<QString, PlainFunction>& plainFunctions()
{
    // Each row fills PlainFunction in member order. A row that sets the decimal has to spell out
    // the Unicode member before it, as round, ceiling and floor do.
    static const QHash<QString, PlainFunction> functions = {
        {QStringLiteral("getdate"), {"tsql_getdate", 0, 0, ExprType::DateTime}},
        {QStringLiteral("sysdatetime"), {"tsql_getdate", 0, 0, ExprType::DateTime}},
        {QStringLiteral("year"), {"tsql_year", 1, 1, ExprType::Integer}},
        {QStringLiteral("month"), {"tsql_month", 1, 1, ExprType::Integer}},
        {QStringLiteral("day"), {"tsql_day", 1, 1, ExprType::Integer}},
        {QStringLiteral("len"), {"tsql_len", 1, 1, ExprType::Integer}},
        {QStringLiteral("left"), {"tsql_left", 2, 2, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("right"), {"tsql_right", 2, 2, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("substring"), {"tsql_substring", 3, 3, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("replace"), {"tsql_replace", 3, 3, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("charindex"), {"tsql_charindex", 2, 3, ExprType::Integer}},
        {QStringLiteral("patindex"), {"tsql_patindex", 2, 2, ExprType::Integer}},
        {QStringLiteral("replicate"), {"tsql_replicate", 2, 2, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("space"), {"tsql_space", 1, 1, ExprType::Text}},
        {QStringLiteral("str"), {"tsql_str", 1, 3, ExprType::Text}},
        {QStringLiteral("stuff"), {"tsql_stuff", 4, 4, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("upper"), {"tsql_upper", 1, 1, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("lower"), {"tsql_lower", 1, 1, ExprType::Text, UnicodeResult::FromArguments}},
        {QStringLiteral("ascii"), {"unicode", 1, 1, ExprType::Integer}},
        {QStringLiteral("unicode"), {"unicode", 1, 1, ExprType::Integer}},
        {QStringLiteral("char"), {"char", 1, 1, ExprType::Text}},
        {QStringLiteral("nchar"), {"char", 1, 1, ExprType::Text, UnicodeResult::Always}},
        {QStringLiteral("round"), {"tsql_round", 2, 3, ExprType::Numeric, UnicodeResult::Never, DecimalResult::OfArgument}},
        {QStringLiteral("ceiling"), {"tsql_ceiling", 1, 1, ExprType::Numeric, UnicodeResult::Never, DecimalResult::Whole}},
        {QStringLiteral("floor"), {"tsql_floor", 1, 1, ExprType::Numeric, UnicodeResult::Never, DecimalResult::Whole}},
        {QStringLiteral("sign"), {"tsql_sign", 1, 1, ExprType::Numeric}},
        {QStringLiteral("sqrt"), {"tsql_sqrt", 1, 1, ExprType::Numeric}},
        {QStringLiteral("square"), {"tsql_square", 1, 1, ExprType::Numeric}},
        {QStringLiteral("power"), {"tsql_power", 2, 2, ExprType::Numeric}},
        {QStringLiteral("isnumeric"), {"tsql_isnumeric", 1, 1, ExprType::Integer}},
        {QStringLiteral("isdate"), {"tsql_isdate", 1, 1, ExprType::Integer}},
        {QStringLiteral("newid"), {"tsql_newid", 0, 0, ExprType::Text}},
    };
    return functions;
}

// x as a number rounded to that many decimals: a conversion to numeric or money.
QString roundedNumber(const QString& x, int scale)
{
    // The value becomes a float first, so text operands are rounded as numbers as well: x = a with
    // scale 2 gives tsql_round(tsql_convert('float',a),2).
    const QLatin1String head("tsql_round(tsql_convert('float',");
    QString sql;
    sql.reserve(head.size() + x.size() + 6);
    sql += head;
    sql += x;
    sql += QLatin1String("),");
    // A one-digit scale is appended as a character, which spares the temporary string that
    // QString::number would build.
    if (scale < 10)
        sql += QLatin1Char(static_cast<char>('0' + scale));
    else
        sql += QString::number(scale);
    sql += QLatin1Char(')');
    return sql;
}

// The day (Julian day number) of a date literal the translation and our
// datediff read alike, 'yyyy-MM-dd' or 'yyyy-MM-dd HH:mm:ss' from 1753 on;
// none for other text.
std::optional<qint64> canonicalLiteralDay(QStringView text)
{
    // Only the two exact lengths pass: 10 characters for a day, 19 for a day with a time to the
    // second. Fractions of a second, short forms such as '2024-3-1' and the undashed '20240301'
    // give none.
    if (text.size() != 10 && text.size() != 19)
        return std::nullopt;
    for (qsizetype k = 0; k < text.size(); ++k) {
        // Offsets of the separators in 'yyyy-MM-dd HH:mm:ss'. The 10 character form ends before
        // offset 10, so it meets only the two dashes.
        const bool separator = k == 4 || k == 7 || k == 10 || k == 13 || k == 16;
        const QChar c = text[k];
        // The expected separator is a space at 10, a colon after it and a dash before it.
        // Everywhere else only the ASCII digits 0 to 9 pass, so the toInt() calls below cannot
        // fail.
        if (separator ? c != QLatin1Char(k == 10 ? ' ' : k > 10 ? ':' : '-') : (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return std::nullopt;
    }
    // The shape alone is not enough: '2024-02-30' gets this far and is turned down as no valid
    // date.
    const QDate date(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
    if (!date.isValid() || date.year() < 1753)
        return std::nullopt;
    // The time is checked but does not count towards the result: '2024-03-01 23:59:59' gives the
    // same day as '2024-03-01', while an hour of 25 gives none.
    if (text.size() == 19 && !QTime(text.sliced(11, 2).toInt(), text.sliced(14, 2).toInt(), text.sliced(17, 2).toInt()).isValid())
        return std::nullopt;
    // 2024-03-01 gives 2460371, and the next day one more, so whole days can be compared and added
    // as integers.
    return date.toJulianDay();
}

} // namespace

// A call being written: its arguments, their types, and the result.
struct Rewriter::Call {
    Rewriter& rw;
    // Token indexes of the function's name and of its two parentheses. The arguments lie strictly
    // between open and close.
    int nameTok, open, close;
    const Scope* scope;
    QString name;                     // lower case
    // One range of tokens per argument, end exclusive. A range may be empty, which arg() rejects.
    std::vector<TokenRange> argRanges;
    // Sized to the argument count by function() before anything is written, since arg() hands out
    // pointers into it. An entry stays Unknown until its argument is written, and a date part
    // never gets a type.
    std::vector<ExprType> types;      // of the arguments written so far
    QString sql;
    ExprType result = ExprType::Unknown;
    bool caseSensitive = false;       // an argument written so far refers to a case-sensitive column
    std::uint64_t unicodeArgs = 0;    // bit k: argument k, written so far, gives Unicode text
    bool unicode = false;             // the result is Unicode text
    // Only two slots, so arg() stores nothing here for a third or later argument.
    Decimal argDecimals[2];           // of the first two arguments, when decimals
    Decimal decimal;                  // of a decimal result

    // Meaningful only after arg(k) has run. Arguments from the 65th on have no bit and report
    // false.
    bool unicodeArg(int k) const { return k < 64 && ((unicodeArgs >> k) & 1U); }
    bool anyUnicodeArg() const { return unicodeArgs != 0; }

    int argc() const { return static_cast<int>(argRanges.size()); }
    const TokenRange& range(int k) const { return argRanges[static_cast<std::size_t>(k)]; }
    // Blames the whole call, from its name to the closing parenthesis; the end is exclusive, hence
    // close + 1. It does not return, so callers need no return statement after it.
    [[noreturn]] void fail(const QString& what) const { rw.unsupported(nameTok, close + 1, what); }
    void need(int lo, int hi) const
    {
        // The message uses the name as the statement spells it, not the lower-cased copy in name.
        if (argc() < lo || argc() > hi)
            fail(QStringLiteral("wrong number of arguments to %1").arg(rw.t_.text(nameTok).toString()));
    }
    // Writes argument k and records its type, Unicode flag and decimal. Those come from the
    // rewriter's last... members, which the next expression written overwrites, so they are copied
    // here at once. Ask for types, unicodeArg() or argDecimals only after this has run for k.
    QString arg(int k)
    {
        if (range(k).empty())
            fail(QStringLiteral("empty argument"));
        // The counter is compared before and after, so a case-sensitive column counts however deep
        // it sits inside the argument. Once set, the flag stays set for the whole call.
        const int caseSensitiveBefore = rw.caseSensitiveRefs_;
        QString sql = rw.expr(range(k), scope, &types[static_cast<std::size_t>(k)]);
        caseSensitive = caseSensitive || rw.caseSensitiveRefs_ != caseSensitiveBefore;
        // Shifting a 64-bit value by 64 or more is undefined, hence the bound. Coalesce takes at
        // most 64 arguments, so its last one still has bit 63.
        if (rw.lastUnicode_ && k < 64)
            unicodeArgs |= std::uint64_t(1) << k;
        if (k < 2)
            argDecimals[k] = rw.lastDecimal_;
        return sql;
    }
    // Arguments from `from` on, written after `out` and separated by commas.
    void appendArgs(QString& out, int from)
    {
        for (int k = from; k < argc(); ++k) {
            if (k > from)
                out += QLatin1Char(',');
            out += arg(k);
        }
    }
    // A date part argument (day, mm, 'yyyy') as the literal our functions take.
    QString part(int k) const
    {
        const TokenRange r = range(k);
        const TokenList& t = rw.t_;
        // A date part must be a single token, a bare word or a string. Anything computed is
        // refused, as the name has to be known while translating.
        if (r.e != r.b + 1 || !(t[r.b].is(K::Word) || t[r.b].is(K::String)))
            rw.unsupported(r.b, r.e, QStringLiteral("date part"));
        // A string token is read by its value and a word by its source text, so day and 'day' end
        // up the same.
        const QString p = datePart(t[r.b].is(K::String) ? QStringView(t[r.b].value) : t.text(r.b));
        if (p.isEmpty())
            rw.unsupported(r.b, r.e, QStringLiteral("date part"));
        return rw.literal(p);
    }
    void write(const QString& target, int from = 0)
    {
        // Puts the arguments unchanged and in order between the parentheses: target tsql_left with
        // two arguments gives tsql_left(a,b). Afterwards all types and flags from `from` on are
        // filled in.
        QString out = target;
        out += QLatin1Char('(');
        appendArgs(out, from);
        out += QLatin1Char(')');
        sql = std::move(out);
    }
    // Argument k, just written, is a plain datetime or smalldatetime column
    // of the catalogue: the layer stores canonical text there ("2024-03-01",
    // "2024-03-01 08:30:00"), so that its first ten characters are its day.
    bool argIsStoredDateColumn(int k) const
    {
        const TokenRange r = range(k);
        // Names and dots must alternate, as in o.OrderDate: even offsets hold names, odd ones
        // dots. An operator, a call or a literal makes the argument something other than a plain
        // column.
        for (int j = r.b; j < r.e; ++j) {
            const bool name = (j - r.b) % 2 == 0;
            if (name ? !(rw.t_[j].is(K::Name) || rw.t_[j].is(K::Word)) : !rw.t_.isOp(j, "."))
                return false;
        }
        // An even token count is an empty range or a name ending in a dot. lastColumn_ describes
        // the latest expression written, so this has to be asked straight after argument k and
        // before the next one.
        if ((r.e - r.b) % 2 == 0 || !rw.lastColumn_ || !rw.lastFromCatalogue_)
            return false;
        // Only these two types qualify. A date or datetime2 column gives false, and its caller
        // falls back to the general conversion.
        const QString& type = rw.lastColumn_->type;
        return type.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String("smalldatetime"), Qt::CaseInsensitive) == 0;
    }
    // Argument k is a date literal canonicalLiteralDay() reads.
    std::optional<qint64> literalDay(int k) const
    {
        const TokenRange r = range(k);
        // The literal must be the whole argument; an expression around it gives none.
        if (r.e != r.b + 1 || !rw.t_[r.b].is(K::String))
            return std::nullopt;
        return canonicalLiteralDay(rw.t_[r.b].value);
    }
};

// Splits the call into arguments, then tries the table, the conversions and the groups of special
// functions in turn. Each writes call.sql and the facts about the result, which are published at
// the end through type, lastUnicode_ and lastDecimal_ for the expression around this call.
QString Rewriter::function(int nameTok, int open, int close, const Scope* scope, ExprType* type)
{
    // The braces fill the first ten members of Call by position, so its members must keep their
    // order. The two vectors come from spare stores and go back at the end; arguments may hold
    // calls of their own, so each call under way has its own pair.
    Call call{*this, nameTok, open, close, scope, lowerWord(t_.text(nameTok)), spareRanges_.take(), spareTypes_.take(), {},
              ExprType::Unknown};
    // With nothing between the parentheses, as in GetDate(), there are no ranges and argc() is 0.
    if (close > open + 1)
        commaItems({open + 1, close}, call.argRanges);
    call.types.assign(call.argRanges.size(), ExprType::Unknown);
    const auto plain = plainFunctions().constFind(call.name);
    if (plain != plainFunctions().constEnd()) {
        call.need(plain->minArgs, plain->maxArgs);
        call.write(QLatin1String(plain->target));
        call.result = plain->type;
        // The arguments are written by now, which anyUnicodeArg() depends on.
        call.unicode = plain->unicode == UnicodeResult::Always
                    || (plain->unicode == UnicodeResult::FromArguments && call.anyUnicodeArg());
        if (plain->decimal != DecimalResult::None) {
            call.decimal = call.argDecimals[0];
            // Ceiling and Floor drop the decimals: numeric(10,2) becomes precision 8, scale 0.
            // Where no whole digits are left, as in numeric(4,4), the precision is held at 1.
            if (plain->decimal == DecimalResult::Whole && call.decimal.known())
                call.decimal = {static_cast<std::uint8_t>(std::max(call.decimal.precision - call.decimal.scale, 1)), 0,
                                call.decimal.money};
        }
    } else if (call.name == QLatin1String("convert") || call.name == QLatin1String("cast")) {
        call.sql = castFunction(call);
    } else if (call.name == QLatin1String("object_id")) {
        call.sql = objectIdFunction(call);
    } else if (!nullFunction(call) && !dateFunction(call) && !textFunction(call) && !aggregateFunction(call)) {
        // Reached when no group knows the name. Each group returns false before it writes
        // anything, so the next one always starts with an untouched call.
        call.fail(QStringLiteral("function %1").arg(t_.text(nameTok).toString()));
    }
    if (type)
        *type = call.result;
    // Set last on purpose: writing the arguments left their own values in these members. Unicode
    // counts only for a text result, and a decimal only for a numeric one, so a flag that does not
    // fit the result is dropped here.
    lastUnicode_ = call.unicode && call.result == ExprType::Text;
    lastDecimal_ = call.result == ExprType::Numeric ? call.decimal : Decimal{};
    spareRanges_.give(std::move(call.argRanges));
    spareTypes_.give(std::move(call.types));
    return call.sql;
}

// Functions that deal with NULL. Their result takes its type from the arguments, so they cannot
// live in the table of plain functions.
bool Rewriter::nullFunction(Call& call)
{
    if (call.name == QLatin1String("isnull")) {
        call.need(2, 2);
        // The arguments go into separate statements so that the first is written before the
        // second; operands within one expression have no fixed order.
        const QString a = call.arg(0);
        QString b = call.arg(1);
        if (options_.target == Target::Postgres && call.types[0] == ExprType::Text && isNumericType(call.types[1])) {
            // The result has the first's type: IsNull(Flag, 0) of a text
            // column is text, its 0 the text '0' (PostgreSQL's coalesce
            // takes one type and will not convert).
            const TokenRange r = call.range(1);
            // A plain number is simply quoted, 0 becoming '0'; any other numeric expression gets a
            // cast around it.
            const bool literal = r.e == r.b + 1 && t_[r.b].is(K::Number);
            b = literal ? this->literal(t_.text(r.b).toString()) : QStringLiteral("CAST(") + b + QStringLiteral(" AS text)");
        }
        // The 9 is the length of what is added: seven characters of "ifnull(", the comma and the
        // closing parenthesis.
        call.sql.reserve(a.size() + b.size() + 9);
        call.sql += QLatin1String("ifnull(");
        call.sql += a;
        call.sql += QLatin1Char(',');
        call.sql += b;
        call.sql += QLatin1Char(')');
        // A first argument without a known type, such as a bare NULL, leaves the choice to the
        // second: IsNull(NULL, 5) takes the type of the 5. The Unicode flag and the decimal follow
        // the same argument, so the three agree.
        const int given = call.types[0] != ExprType::Unknown ? 0 : 1;   // the server gives the first's type
        call.result = call.types[given];
        call.unicode = call.unicodeArg(given);
        call.decimal = call.argDecimals[given];
    } else if (call.name == QLatin1String("coalesce")) {
        call.need(2, 64);
        call.write(QStringLiteral("coalesce"));
        // The first argument with a known type decides, so leading NULLs are passed over. If none
        // has one, the result stays Unknown.
        for (ExprType t : call.types) {
            if (t != ExprType::Unknown) {
                call.result = t;
                break;
            }
        }
        call.unicode = call.anyUnicodeArg();
        // The decimals are merged for two arguments only, as argDecimals holds no more. With three
        // or more the result has no known decimal.
        if (call.argc() == 2) {
            call.decimal = decimalUnion(call.types[0], call.argDecimals[0], call.types[1], call.argDecimals[1]);
            if (call.decimal.known())
                call.result = ExprType::Numeric;   // Coalesce(Amount, 0) keeps the amount's decimals
        }
    } else if (call.name == QLatin1String("nullif")) {
        call.need(2, 2);
        QString a = call.arg(0);
        const QString b = call.arg(1);
        // The two compare as the server's text does ('a' equals 'A '),
        // unless a case-sensitive column decides.
        if (!call.caseSensitive && !isNumericType(call.types[0]) && !isNumericType(call.types[1]))
            a = collated(a);
        call.sql = QStringLiteral("nullif(") + a + QLatin1Char(',') + b + QLatin1Char(')');
        // NullIf gives back its first argument or NULL, so type, Unicode flag and decimal are all
        // the first's.
        call.result = call.types[0];
        call.unicode = call.unicodeArg(0);
        call.decimal = call.argDecimals[0];
    } else {
        return false;
    }
    return true;
}

bool Rewriter::dateFunction(Call& call)
{
    if (call.name == QLatin1String("datediff")) {
        call.need(3, 3);
        // A date kept as text (a text column) is read as the server reads a
        // date text; PostgreSQL takes no text for a date by itself.
        const auto asDate = [&](int i) {
            // A quoted literal is left as it stands, and so is everything when the target is not
            // PostgreSQL; only other expressions of type Text get the tsql_datetime() around them.
            const QString x = call.arg(i);
            const bool literal = x.startsWith(QLatin1Char('\'')) && x.endsWith(QLatin1Char('\''));
            return options_.target == Target::Postgres && call.types[i] == ExprType::Text && !literal
                     ? QStringLiteral("tsql_datetime(") + x + QLatin1Char(')')
                     : x;
        };
        const QString part = call.part(0), from = asDate(1);
        // Must come before the second date is written, since that replaces the lastColumn_ this
        // looks at.
        const bool fromColumn = call.argIsStoredDateColumn(1);
        const QString to = asDate(2);
        const bool toColumn = call.argIsStoredDateColumn(2);
        // This form of arg() fills all three places in one pass, so a percent sign with a digit
        // inside an argument is not taken for another place.
        call.sql = QStringLiteral("tsql_datediff(%1,%2,%3)").arg(part, from, to);
        call.result = ExprType::Integer;
        // Noted only when exactly one side is a stored date column and the other a literal day, as
        // in DateDiff(day, OrderDate, '2024-03-01'). The entry holds the call's name token, the
        // column's SQL, the literal's Julian day and whether the column came first, which decides
        // the sign. The SQL written above stays as it is.
        if (part == QLatin1String("'day'") && fromColumn != toColumn) {
            if (const auto day = call.literalDay(fromColumn ? 2 : 1))
                dayDiff_ = {call.nameTok, fromColumn ? from : to, *day, fromColumn};
        }
    } else if (call.name == QLatin1String("dateadd")) {
        call.need(3, 3);
        // All three arguments are written within one expression, in no fixed order. That is
        // harmless because nothing here reads the rewriter's last... members afterwards.
        call.sql = QStringLiteral("tsql_dateadd(%1,%2,%3)").arg(call.part(0), call.arg(1), call.arg(2));
        call.result = ExprType::DateTime;
    } else if (call.name == QLatin1String("datepart")) {
        call.need(2, 2);
        call.sql = QStringLiteral("tsql_datepart(%1,%2)").arg(call.part(0), call.arg(1));
        call.result = ExprType::Integer;
    } else if (call.name == QLatin1String("datename")) {
        call.need(2, 2);
        call.sql = QStringLiteral("tsql_datename(%1,%2)").arg(call.part(0), call.arg(1));
        call.result = ExprType::Text;
        call.unicode = true;   // the server names parts in nvarchar
    } else {
        return false;
    }
    return true;
}

bool Rewriter::textFunction(Call& call)
{
    if (call.name == QLatin1String("ltrim") || call.name == QLatin1String("rtrim")) {
        call.need(1, 1);
        // The target has the same name as the server's function, so the lower-cased name is used
        // directly. The second argument names the space as the one character to strip.
        call.sql = call.name + QLatin1Char('(') + call.arg(0) + QStringLiteral(",' ')");
        call.result = ExprType::Text;
        call.unicode = call.unicodeArg(0);
    } else if (call.name == QLatin1String("datalength")) {
        // Unicode text takes two bytes a character; other text as many as
        // the server's code page gives it
        call.need(1, 1);
        // Written in a statement of its own because unicodeArg(0) below is known only once the
        // argument has been written.
        const QString x = call.arg(0);
        call.sql = QStringLiteral("tsql_datalength(") + x + (call.unicodeArg(0) ? QStringLiteral(",'nvarchar')") : QStringLiteral(")"));
        call.result = ExprType::Integer;
    } else if (call.name == QLatin1String("abs")) {
        call.need(1, 1);
        call.sql = QStringLiteral("abs(") + call.arg(0) + QLatin1Char(')');
        // A numeric argument keeps its type, so Abs of a whole number stays whole; this matters to
        // Avg, which treats Integer differently. Text or an unknown type becomes Numeric.
        call.result = isNumericType(call.types[0]) ? call.types[0] : ExprType::Numeric;
        call.decimal = call.argDecimals[0];
    } else {
        return false;
    }
    return true;
}

// Sum, Avg, Count, Max and Min. The argument's type and decimal choose the SQL, so it is always
// written before the aggregate around it.
bool Rewriter::aggregateFunction(Call& call)
{
    if (call.name == QLatin1String("sum") || call.name == QLatin1String("avg")) {
        call.need(1, 1);
        const TokenRange r = call.range(0);
        const bool distinct = t_.isWord(r.b, "distinct");
        // Sum(DISTINCT) with nothing behind the word would give expr() an empty range. Without
        // DISTINCT, call.arg() makes the same check.
        if (distinct && r.e == r.b + 1)
            call.fail(QStringLiteral("empty argument"));
        ExprType xt = ExprType::Unknown;
        // With DISTINCT the word is split off and the rest written through expr() directly, so
        // call.types[0] is not filled and the type arrives in xt. The prefix stays part of x and
        // so lands inside whatever aggregate is built below.
        const QString x = distinct ? QStringLiteral("DISTINCT ") + expr(r.b + 1, r.e, call.scope, &xt) : call.arg(0);
        // Copied right after the operand is written; on both paths above that is the latest
        // expression.
        const Decimal xd = lastDecimal_;
        if (!distinct)
            xt = call.types[0];
        const bool avg = call.name == QLatin1String("avg");
        if (avg && xt == ExprType::Integer) {
            // The server averages whole numbers in whole numbers: the sum
            // divided by the count, truncated (1, 2, 2 average to 1).
            call.sql = QStringLiteral("(CAST(sum(%1) AS INTEGER)/count(%1))").arg(x);
            call.result = ExprType::Integer;
            return true;
        }
        call.result = ExprType::Numeric; // the dataset reads sums and averages as numbers with decimals
        if (xt == ExprType::Numeric && xd.known()) {
            // Decimals add up exactly: Sum gives numeric(38,s), Avg
            // numeric(38,max(s,6)) cut off there; money stays money.
            if (!avg) {
                // Sum of a numeric(10,2) becomes numeric(38,2): the widest precision with the
                // scale unchanged.
                call.decimal = xd.money ? xd : Decimal{38, xd.scale, false};
                call.sql = QLatin1String("tsql_sum(") + x + QLatin1Char(')');
                return true;
            }
            // Avg of a numeric(10,2) gets scale 6, and one of scale 8 keeps 8.
            call.decimal = xd.money ? xd : Decimal{38, std::max<std::uint8_t>(xd.scale, 6), false};
            // one argument only with DISTINCT: the average then takes at least 6 decimals, or the values' own
            call.sql = distinct ? QLatin1String("tsql_avg(") + x + QLatin1Char(')')
                                : QStringLiteral("tsql_avg(%1,%2)").arg(x).arg(call.decimal.scale);
            return true;
        }
        // What is left is Sum of anything without a known decimal, and Avg of the same except
        // whole numbers. The function's name is kept as it is.
        call.sql = call.name + QLatin1Char('(') + x + QLatin1Char(')');
    } else if (call.name == QLatin1String("count") || call.name == QLatin1String("count_big")) {
        call.need(1, 1);
        const TokenRange r = call.range(0);
        // A lone star is no expression and must not reach call.arg().
        if (r.e == r.b + 1 && t_.isOp(r.b, "*"))
            call.sql = QStringLiteral("count(*)");
        else
            call.sql = QStringLiteral("count(") + call.arg(0) + QLatin1Char(')');
        call.result = ExprType::Integer;
    } else if (call.name == QLatin1String("max") || call.name == QLatin1String("min")) {
        call.need(1, 1);
        const TokenRange r = call.range(0);
        if (r.empty())
            call.fail(QStringLiteral("empty argument"));
        // A text expression compares as the server's text does; a plain
        // column keeps its own collation (and its index).
        std::vector<Unit> us;
        const int caseSensitiveBefore = caseSensitiveRefs_;
        // The argument is written in two steps, units() and combine(), instead of through
        // call.arg(), because the units show whether it is one plain column. call.types and
        // call.unicodeArgs therefore stay unset, and the result's facts are set by hand.
        units(r.b, r.e, call.scope, us);
        QString x = combine(us, &call.result);
        call.unicode = lastUnicode_;
        call.decimal = lastDecimal_;
        const bool column = us.size() == 1 && us.front().direct;
        // A case-sensitive column anywhere in the argument also keeps the wrapping away, so that
        // its values still compare by case.
        if (call.result == ExprType::Text && !column && caseSensitiveRefs_ == caseSensitiveBefore)
            x = collated(x);
        call.sql = call.name + QLatin1Char('(') + x + QLatin1Char(')');
    } else {
        return false;
    }
    return true;
}

// Convert(type, x [, style]) and Cast(x As type).
QString Rewriter::castFunction(Call& call)
{
    ExprType xt = ExprType::Unknown;
    if (call.name == QLatin1String("convert")) {
        call.need(2, 3);
        Decimal xd;
        // The value is written before the style, whatever style follows. castOperand() hands back
        // type and decimal directly, so call.types[1] stays Unknown.
        const QString x = castOperand(call.range(1), call.scope, &xt, &xd);
        // Asked before the style argument is written, which would replace lastColumn_.
        const bool storedDate = call.argIsStoredDateColumn(1);
        const QString style = call.argc() == 3 ? call.arg(2) : QString();
        call.unicode = isUnicodeType(t_.text(call.range(0).b));
        // A stored date cut to its day needs no date conversion: Convert(varchar(10), OrderDate,
        // 120) becomes substr(OrderDate,1,10), and varchar(7) gives the year and month. Other
        // lengths and styles go on to convert().
        if (storedDate) {
            if (const int n = dayTextLength(call.range(0), style); n > 0) {
                call.result = ExprType::Text;
                return QStringLiteral("substr(%1,1,%2)").arg(x).arg(n);
            }
        }
        return convert(x, xt, xd, call.range(0).b, call.range(0).e, style, &call.result, &call.decimal);
    }
    int as = -1;
    // Looks for the AS at the outermost level. Parentheses are skipped as a whole, so in
    // Cast(Cast(a As int) As bigint) the inner AS is not seen. This scans the tokens itself, as AS
    // is no comma and the argument ranges do not show it.
    for (int j = call.open + 1; j < call.close; ++j) {
        if (t_.isOp(j, "(")) {
            j = matching(j);
            continue;
        }
        if (t_.isWord(j, "as"))
            as = j;
    }
    // Also refuses an AS with no value before it or no type after it.
    if (as < 0 || as == call.open + 1 || as + 1 >= call.close)
        call.fail(QStringLiteral("CAST without AS"));
    Decimal xd;
    const QString x = castOperand({call.open + 1, as}, call.scope, &xt, &xd);
    call.unicode = isUnicodeType(t_.text(as + 1));
    return convert(x, xt, xd, as + 1, call.close, QString(), &call.result, &call.decimal);
}

// Convert(varchar(n), d, style) in a style that starts with the day
// ("2024-03-01 ...") keeps no more than the day: n, else 0. Of a column's
// canonical text that is its first n characters.
int Rewriter::dayTextLength(TokenRange type, const QString& style) const
{
    static const QStringList dayFirst = {QStringLiteral("20"), QStringLiteral("120"), QStringLiteral("21"),
                                         QStringLiteral("121"), QStringLiteral("23"), QStringLiteral("25")};
    // The style is compared as written SQL, so only a plain number such as 120 matches. A computed
    // style, or none at all, gives 0.
    if (type.empty() || !t_[type.b].is(K::Word) || !dayFirst.contains(style))
        return 0;
    const QStringView base = t_.text(type.b);
    if (base.compare(QLatin1String("varchar"), Qt::CaseInsensitive) != 0 && base.compare(QLatin1String("char"), Qt::CaseInsensitive) != 0
        && base.compare(QLatin1String("nvarchar"), Qt::CaseInsensitive) != 0 && base.compare(QLatin1String("nchar"), Qt::CaseInsensitive) != 0)
        return 0;
    int length = -1, scale = 0;
    typeSize(type.b, type.e, length, scale);
    // varchar(10) gives 10 and varchar(7) gives 7. A bare varchar leaves length at -1,
    // varchar(max) makes it 0 and varchar(19) reaches into the time, so all three give 0.
    return length >= 1 && length <= 10 ? length : 0;
}

// The value Convert or Cast converts, with its decimal when it is one.
QString Rewriter::castOperand(TokenRange r, const Scope* scope, ExprType* type, Decimal* decimal)
{
    if (r.empty())
        unsupported(r.b, r.e, QStringLiteral("empty argument"));
    // The decimal is read from lastDecimal_ directly afterwards, before another expression can
    // replace it.
    const QString sql = expr(r, scope, type);
    *decimal = lastDecimal_;
    return sql;
}

QString Rewriter::objectIdFunction(Call& call)
{
    call.need(1, 2);
    call.result = ExprType::Integer;
    const TokenRange r = call.range(0);
    // A name that is not a plain string is known only when the statement runs, so the lookup is
    // left to the one-argument form of tsql_object_id.
    if (r.e != r.b + 1 || !t_[r.b].is(K::String))
        return QStringLiteral("tsql_object_id(") + call.arg(0) + QLatin1Char(')');
    // Resolve the name now, with this connection's database mapping.
    TokenList inner(t_[r.b].value, false);
    int j = 0;
    // The text inside the literal has tokens of its own, so a second rewriter reads them. Errors
    // are still raised here on r.b, because positions in the inner list mean nothing in the outer
    // statement.
    Rewriter sub(inner, nullptr, options_, tempHints_);
    if (inner.size() == 0)
        unsupported(r.b, r.b + 1, QStringLiteral("object name"));
    const TableRef ref = sub.tableName(j, inner.size());
    // The name must use up the whole text; anything behind it makes the literal something other
    // than an object name.
    if (j != inner.size())
        unsupported(r.b, r.b + 1, QStringLiteral("object name"));
    // The resolved name is also noted for the caller when facts are being collected; facts_ may be
    // null.
    if (facts_)
        facts_->objectIds.push_back({ref.schema, ref.name});
    return QStringLiteral("tsql_object_id(%1,%2)").arg(literal(ref.schema), literal(ref.name));
}

// Shared by Convert and Cast: wraps x, already written, for the type named by the tokens from
// typeB up to typeE. xt and xd describe x. *decimal is set only for numeric, decimal and the money
// types, and must not be null; type may be.
QString Rewriter::convert(const QString& x, ExprType xt, Decimal xd, int typeB, int typeE, const QString& style, ExprType* type,
                          Decimal* decimal)
{
    if (typeB >= typeE || !t_[typeB].is(K::Word))
        unsupported(typeB, typeE, QStringLiteral("data type"));
    const QString base = lowerWord(t_.text(typeB));
    int length = -1, scale = 0;
    typeSize(typeB, typeE, length, scale);
    QString sql;
    ExprType result = ExprType::Unknown;
    if (base == QLatin1String("int") || base == QLatin1String("integer") || base == QLatin1String("smallint")
        || base == QLatin1String("tinyint") || base == QLatin1String("bigint")) {
        // money rounds to a whole number; other numbers truncate
        sql = xd.money ? QStringLiteral("tsql_convert('int',tsql_round(%1,0))").arg(x) : QStringLiteral("tsql_convert('int',%1)").arg(x);
        result = ExprType::Integer;
    } else if (base == QLatin1String("bit")) {
        // The literals 0 and 1 are valid bits already and stay bare, which keeps the SQL short.
        if (x == QLatin1String("0") || x == QLatin1String("1"))
            sql = x;
        else
            sql = QStringLiteral("tsql_convert('bit',%1)").arg(x);
        result = ExprType::Boolean;
    } else if (base == QLatin1String("numeric") || base == QLatin1String("decimal")) {
        *decimal = numericDecimal(length, scale);
        sql = inNumericRange(roundedNumber(x, decimal->scale), base, decimal->precision, decimal->scale);
        result = ExprType::Numeric;
    } else if (base == QLatin1String("money") || base == QLatin1String("smallmoney")) {
        *decimal = moneyDecimal(base.size() > 5);
        sql = inNumericRange(roundedNumber(x, decimal->scale), base, decimal->precision, decimal->scale);
        result = ExprType::Numeric;
    } else if (base == QLatin1String("float") || base == QLatin1String("real")) {
        sql = QStringLiteral("tsql_convert('float',%1)").arg(x);
        result = ExprType::Numeric;
    } else if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime")
               || base == QLatin1String("datetime2")) {
        // Undoes the usual way to cut off the time, Cast(Convert(varchar(11), D) As datetime): x
        // is then exactly the text convertToText() remembered, and the day is taken from D itself
        // without reading the text back. The emptiness test keeps an unset pair from matching.
        if (!dateText_.first.isEmpty() && x == dateText_.first)
            sql = QStringLiteral("tsql_convert('date',%1)").arg(dateText_.second); // the day of a date-time
        else if (base == QLatin1String("smalldatetime"))
            sql = QStringLiteral("tsql_convert('smalldatetime',%1)").arg(x);
        else
            sql = QStringLiteral("tsql_datetime(%1)").arg(x);
        result = ExprType::DateTime;
    } else if (base == QLatin1String("date")) {
        sql = QStringLiteral("tsql_convert('date',%1)").arg(x);
        result = ExprType::DateTime;
    } else if (base == QLatin1String("varchar") || base == QLatin1String("nvarchar") || base == QLatin1String("char")
               || base == QLatin1String("nchar") || base == QLatin1String("text") || base == QLatin1String("ntext")) {
        sql = convertToText(base, length, x, xt, xd, style);
        result = ExprType::Text;
    } else {
        unsupported(typeB, typeE, QStringLiteral("data type %1").arg(base));
    }
    if (type)
        *type = result;
    return sql;
}

// Writes tsql_convert with four arguments: char or varchar, the value, the style and the length.
// The national types share these two names; whether the result is Unicode is settled by the
// callers.
QString Rewriter::convertToText(const QString& base, int length, const QString& x, ExprType xt, Decimal xd, const QString& style)
{
    const bool fixed = base == QLatin1String("char") || base == QLatin1String("nchar");
    // Without a length, char and varchar types take 30, as the server does in Convert and Cast.
    // text and ntext get 0, the same as max.
    const int n = length < 0 ? (base.endsWith(QLatin1String("text")) ? 0 : 30) : length;
    // A style only formats dates; a text operand keeps its text. A
    // date-time without one takes style 0 ("Mar 15 2024 10:30AM").
    const bool dateStyleZero = xt == ExprType::DateTime
                            && (style.isEmpty() || style == QLatin1String("0") || style == QLatin1String("100"));
    // A decimal keeps its scale ('80.00'); money shows 2 decimals, or 4 in style 2.
    const bool decimal = xt == ExprType::Numeric && xd.known();
    // The order of the tests matters: text and known decimals ignore the style, then a date-time
    // without one gets 0, and only what is left passes its own style or NULL.
    const QString st = xt == ExprType::Text || decimal ? QStringLiteral("NULL")
                     : dateStyleZero                  ? QStringLiteral("0")
                     : style.isEmpty()                ? QStringLiteral("NULL") : style;
    // With x of type numeric(10,2) this is tsql_decimal_text(x,2), so 80 shows as 80.00. Money
    // ignores its stored scale here and goes by the style.
    const QString value = !decimal ? x
                        : QStringLiteral("tsql_decimal_text(%1,%2)")
                              .arg(x).arg(!xd.money ? int(xd.scale) : style == QLatin1String("2") ? 4 : 2);
    const QString sql = QStringLiteral("tsql_convert('%1',%2,%3,%4)")
                            .arg(fixed ? QStringLiteral("char") : QStringLiteral("varchar"), value, st).arg(n);
    // Cast back to datetime, the first 10 or 11 characters ("Mar 15 2024")
    // are meant as that day.
    if (dateStyleZero && n > 0 && n <= 11)
        dateText_ = {sql, x};
    return sql;
}

// The (length) or (precision, scale) after a type name: length 0 for max.
void Rewriter::typeSize(int typeB, int typeE, int& length, int& scale) const
{
    // No parentheses follow the type, so length and scale keep what the caller set, which is how a
    // missing length stays -1.
    if (typeB + 1 >= typeE)
        return;
    // The closing parenthesis must be the last token of the type, so anything after it is refused.
    if (!t_.isOp(typeB + 1, "(") || matching(typeB + 1) != typeE - 1)
        unsupported(typeB, typeE, QStringLiteral("data type"));
    const int inB = typeB + 2, inE = typeE - 1;
    if (inE == inB + 1 && t_.isWord(inB, "max")) {
        length = 0;
    } else if (inE == inB + 1 && t_[inB].is(K::Number)) {
        // One number is the length of a text type or the precision of a numeric one; scale keeps
        // the caller's 0.
        length = t_.text(inB).toInt();
    } else if (inE == inB + 3 && t_[inB].is(K::Number) && t_.isOp(inB + 1, ",") && t_[inB + 2].is(K::Number)) {
        // numeric(10,2) gives length 10 and scale 2. Signs, expressions and a third number fit
        // none of these forms and are refused.
        length = t_.text(inB).toInt();
        scale = t_.text(inB + 2).toInt();
    } else {
        unsupported(typeB, typeE, QStringLiteral("data type"));
    }
}

} // namespace db::tsql
