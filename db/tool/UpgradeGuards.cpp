/*
 * Checks that each statement in the scripts of the XTUpgrade rows says when it applies, so that a
 * version can run on an account that already holds part of it. checkAll takes the two script
 * fields of each row, splits them into batches, blanks the comments and passes each batch to
 * firstUnguarded. That collects the batch's If [Not] Exists conditions once, then runs one pattern
 * per kind of statement and asks whether an earlier condition fits. The checks work on text and
 * positions, not on parsed SQL. The first batch with a fault ends the run with a SourceError at
 * its earliest faulty statement.
 */
#include "UpgradeGuards.h"

#include "GoScript.h"
#include "SourceError.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

namespace dbbuild {

// Named apart from the other files of the tool, which a unity build joins.
namespace upgradeguards {

constexpr auto Insensitive = QRegularExpression::CaseInsensitiveOption;

// An If [Not] Exists(…) of a batch: whether it is negated, its condition,
// and where it ends.
struct Guard {
    // True for If Not Exists, the form that making something calls for; dropping calls for the
    // plain one.
    bool negated = false;
    QString condition;
    // Offset just past the closing parenthesis. Only statements that start here or later can be
    // covered.
    qsizetype end = 0;
};

// The batch with its comments blanked, every character where it was.
QString withoutComments(const QString& text)
{
    QString out = text;
    // Tracks whether the scan is inside a SQL string, where "--" is plain text. A doubled quote,
    // as in 'it''s', flips the flag twice and so leaves it as it was.
    bool quoted = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && out[i] == QLatin1Char('-') && i + 1 < out.size() && out[i + 1] == QLatin1Char('-'))
            while (i < out.size() && out[i] != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
    }
    return out;
}

// The text inside the parenthesis that opens at `open`, and the position past
// its close.
std::pair<QString, qsizetype> parenthesised(const QString& text, qsizetype open)
{
    // Counts nesting, so that the parentheses of Object_Id('T') inside a condition do not end it.
    // Those within quotes are not counted.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')') && --depth == 0)
            return {text.mid(open + 1, i - open - 1), i + 1};
    }
    // With no closing parenthesis the end is the end of the text, so such a guard covers no
    // statement.
    return {text.mid(open + 1), text.size()};
}

// The guards come in the order of the text. The pattern ends with the opening parenthesis, hence
// the minus one that hands its position to parenthesised.
std::vector<Guard> guardsOf(const QString& batch)
{
    static const QRegularExpression guard(QStringLiteral(R"(\bif\s+(not\s+)?exists\s*\()"), Insensitive);
    std::vector<Guard> guards;
    for (auto match = guard.globalMatch(batch); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const auto [condition, end] = parenthesised(batch, m.capturedEnd() - 1);
        guards.push_back({m.capturedLength(1) > 0, condition, end});
    }
    return guards;
}

// The bare name of an object as a statement writes it ("dbo.[T]" -> "T").
QString bareName(QString name)
{
    // Brackets go first, then everything up to the last dot, so JBGoods.[IX_A] gives IX_A.
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return name.section(QLatin1Char('.'), -1);
}

// The quotes belong to the pattern, so PK_A is not found in 'PK_AB'. The name is escaped because
// it comes from the script and may hold characters that a pattern treats as special.
bool names(const QString& condition, const QString& name)
{
    return QRegularExpression(QStringLiteral("'%1'").arg(QRegularExpression::escape(name)), Insensitive).match(condition).hasMatch();
}

// All three parts must stand in the same condition: the catalog table, the table inside Object_Id
// and the column compared with name. A condition on the same column of another table therefore
// does not count.
bool namesColumn(const QString& condition, const QString& table, const QString& column)
{
    return condition.contains(QLatin1String("SysColumns"), Qt::CaseInsensitive)
        && QRegularExpression(QStringLiteral(R"(object_id\s*\(\s*'%1'\s*\))").arg(QRegularExpression::escape(table)), Insensitive)
               .match(condition)
               .hasMatch()
        && QRegularExpression(QStringLiteral(R"(\bname\s*=\s*'%1')").arg(QRegularExpression::escape(column)), Insensitive)
               .match(condition)
               .hasMatch();
}

// Which form of guard a statement accepts: Not for If Not Exists, Plain for If Exists, Either for
// both.
enum class Negation { Not, Plain, Either };

// Whether a guard before `at` holds `test`.
template <typename Test>
bool guarded(const std::vector<Guard>& guards, qsizetype at, Negation negation, Test test)
{
    // Any guard that closes before the statement counts, not just the nearest, so one If with
    // Begin … End can cover several statements. `test` sees only the condition's text.
    for (const Guard& g : guards)
        if (g.end <= at && (negation == Negation::Either || g.negated == (negation == Negation::Not)) && test(g.condition))
            return true;
    return false;
}

// The column names of "Add C1 type, C2 type…" up to the batch's end.
QStringList addedColumns(const QString& definitions)
{
    QStringList columns;
    int depth = 0;
    qsizetype start = 0;
    // Runs one step past the end, where a comma is supplied, so that the last column is closed
    // like the others. In "A varchar(20), B numeric(18,4)" the comma within the parentheses is at
    // depth 1 and does not split, which gives A and B.
    for (qsizetype i = 0; i <= definitions.size(); ++i) {
        const QChar c = i < definitions.size() ? definitions[i] : QLatin1Char(',');
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            const QString name = definitions.mid(start, i - start).trimmed().section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
            if (!name.isEmpty())
                columns << bareName(name);
            start = i + 1;
        }
    }
    return columns;
}

// `at` is an offset into the batch with its comments blanked. `what` starts with a verb because
// checkAll puts it after "the step".
struct Unguarded {
    qsizetype at;
    QString what;
};

// The first statement of a batch without its guard.
std::optional<Unguarded> firstUnguarded(const QString& batch)
{
    const std::vector<Guard> guards = guardsOf(batch);
    // Takes a name with its schema, brackets and a leading # in one group, and stops at a blank or
    // parenthesis: "dbo.[T](" gives dbo.[T]. Each pattern that includes it gains a capture group,
    // which shifts the numbers used below.
    const QString name = QStringLiteral(R"(([\w#.\[\]]+))");
    std::vector<Unguarded> faults;
    // Runs one rule over the whole batch. The check returns an empty string for a statement in
    // order and otherwise the text of the fault, which is stored with the start of the match.
    const auto each = [&](const QString& pattern, const auto& check) {
        const QRegularExpression re(pattern, Insensitive);
        for (auto match = re.globalMatch(batch); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            if (const QString fault = check(m); !fault.isEmpty())
                faults.push_back({m.capturedStart(), fault});
        }
    };
    const QString alter = QStringLiteral(R"(\balter\s+table\s+)") + name;

    each(alter + QStringLiteral(R"(\s+add\s+(?!constraint\b))"), [&](const QRegularExpressionMatch& m) {
        const QString table = bareName(m.captured(1));
        // The columns it adds run to the next statement: a guard or the batch's end.
        static const QRegularExpression nextIf(QStringLiteral(R"(\bif\b)"), Insensitive);
        const QRegularExpressionMatch next = nextIf.match(batch, m.capturedEnd());
        const qsizetype end = next.hasMatch() ? next.capturedStart() : batch.size();
        // One Alter Table can add several columns, and each needs a guard naming it. With guards
        // for A only, "Add A int, B int" is reported for B.
        for (const QString& column : addedColumns(batch.mid(m.capturedEnd(), end - m.capturedEnd())))
            if (!guarded(guards, m.capturedStart(), Negation::Not,
                         [&](const QString& c) { return namesColumn(c, table, column); }))
                return QStringLiteral("adds %1.%2 without If Not Exists(Select * From SysColumns Where id=Object_Id('%1') "
                                      "And name='%2')")
                    .arg(table, column);
        return QString();
    });
    each(alter + QStringLiteral(R"(\s+(alter|drop)\s+column\s+)") + name, [&](const QRegularExpressionMatch& m) {
        const QString table = bareName(m.captured(1)), column = bareName(m.captured(3));
        // A drop needs the plain form, since the column has to be there. A change of type accepts
        // both, as the condition may ask for the old type with Exists or for the new one with Not
        // Exists.
        const bool drop = m.captured(2).compare(QLatin1String("drop"), Qt::CaseInsensitive) == 0;
        if (guarded(guards, m.capturedStart(), drop ? Negation::Plain : Negation::Either,
                    [&](const QString& c) { return namesColumn(c, table, column); }))
            return QString();
        return drop ? QStringLiteral("drops %1.%2 without If Exists(Select * From SysColumns Where id=Object_Id('%1') And "
                                     "name='%2')")
                          .arg(table, column)
                    : QStringLiteral("changes %1.%2 without If Exists(Select * From SysColumns Where id=Object_Id('%1') "
                                     "And name='%2' And <its type differs>)")
                          .arg(table, column);
    });
    // Adding and dropping are held to the same rule, with either form of guard, so one condition
    // on a key can cover dropping it and making it anew. The name is group 2, because add|drop is
    // not captured.
    each(alter + QStringLiteral(R"(\s+(?:add|drop)\s+constraint\s+)") + name, [&](const QRegularExpressionMatch& m) {
        const QString key = bareName(m.captured(2));
        return guarded(guards, m.capturedStart(), Negation::Either, [&](const QString& c) { return names(c, key); })
                   ? QString()
                   : QStringLiteral("changes the key %1 without an If Exists(…) naming it").arg(key);
    });
    each(QStringLiteral(R"(\bcreate\s+table\s+)") + name, [&](const QRegularExpressionMatch& m) {
        const QString table = bareName(m.captured(1));
        // Temp tables are exempt here and in the rules for drops, inserts and changes below, as
        // they are no part of the account's lasting tables. For others the condition has to
        // mention SysObjects as well as the quoted name.
        return table.startsWith(QLatin1Char('#'))
                       || guarded(guards, m.capturedStart(), Negation::Not,
                                  [&](const QString& c) { return c.contains(QLatin1String("SysObjects"), Qt::CaseInsensitive) && names(c, table); })
                   ? QString()
                   : QStringLiteral("makes %1 without If Not Exists(Select * From SysObjects Where Name='%1')").arg(table);
    });
    each(QStringLiteral(R"(\bcreate\s+(?:unique\s+)?(?:(?:non)?clustered\s+)?index\s+)") + name + QStringLiteral(R"(\s+on\s+)") + name,
         [&](const QRegularExpressionMatch& m) {
             // Guarded by its own name, or made with its table where the table is missing.
             const QString index = bareName(m.captured(1)), table = bareName(m.captured(2));
             // The name may follow a schema and stand in brackets, and the opening parenthesis
             // must come after it, so creating JBGoodsType does not pass for creating JBGoods.
             const QRegularExpression created(QStringLiteral(R"(\bcreate\s+table\s+(?:[\w\[\]]+\.)*\[?%1\]?\s*\()")
                                                  .arg(QRegularExpression::escape(table)),
                                              Insensitive);
             const bool withItsTable = created.match(batch).hasMatch();
             // A table made in this batch under Not Exists has no index yet, so the table's guard
             // is enough for its index. If the batch does not create the table, only the index's
             // own name counts.
             return guarded(guards, m.capturedStart(), Negation::Not,
                            [&](const QString& c) { return names(c, index) || (withItsTable && names(c, table)); })
                        ? QString()
                        : QStringLiteral("makes the index %1 without an If Not Exists(…) naming it, nor with its table %2")
                              .arg(index, table);
         });
    each(QStringLiteral(R"(\bdrop\s+(?:table|view|index|procedure|proc)\s+)") + name, [&](const QRegularExpressionMatch& m) {
        // An index may be written with its table, as in Drop Index JBGoods.IX_A; the condition is
        // then searched for 'IX_A'.
        const QString object = bareName(m.captured(1));
        return object.startsWith(QLatin1Char('#'))
                       || guarded(guards, m.capturedStart(), Negation::Plain, [&](const QString& c) { return names(c, object); })
                   ? QString()
                   : QStringLiteral("drops %1 without an If Exists(…) naming it").arg(object);
    });
    each(QStringLiteral(R"(\binsert\s+(?:into\s+)?)") + name, [&](const QRegularExpressionMatch& m) {
        static const QRegularExpression missing(QStringLiteral(R"(\bnot\s+exists\s*\()"), Insensitive);
        // The test is looked for in the whole batch and not among the guards, because Not Exists
        // may also stand in the Where of an Insert … Select, after the Insert itself.
        return bareName(m.captured(1)).startsWith(QLatin1Char('#')) || missing.match(batch).hasMatch()
                   ? QString()
                   : QStringLiteral("inserts into %1 without Not Exists(…) for the row it adds").arg(bareName(m.captured(1)));
    });
    // The lookbehind keeps out the On Delete and On Update clauses of a foreign key; "On Delete
    // Cascade" would otherwise read as deleting from a table named Cascade. The pattern is pieced
    // together from raw and ordinary literals, so the backslashes are doubled in some pieces only.
    each(QStringLiteral(R"((?<!\bon\s)\b(update\s+)" "([\\w#.\\[\\]]+)" R"(\s+set\b|delete\s+(?:from\s+)?)" "([\\w#.\\[\\]]+)" ")"),
         [&](const QRegularExpressionMatch& m) {
             // Group 2 holds the table of an Update and group 3 that of a Delete; only one of them
             // is filled in a match.
             const QString table = bareName(m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
             static const QRegularExpression where(QStringLiteral(R"(\bwhere\b)"), Insensitive);
             return table.startsWith(QLatin1Char('#')) || where.match(batch, m.capturedEnd()).hasMatch()
                        ? QString()
                        : QStringLiteral("changes every row of %1: a Where names the rows not yet converted").arg(table);
         });
    // What a procedure does cannot be read from the call, so any earlier guard is accepted,
    // whatever its condition tests.
    each(QStringLiteral(R"(\bexec(?:ute)?\s+)") + name, [&](const QRegularExpressionMatch& m) {
        return guarded(guards, m.capturedStart(), Negation::Either, [](const QString&) { return true; })
                   ? QString()
                   : QStringLiteral("runs %1 without an If Exists(…) saying where it is needed").arg(bareName(m.captured(1)));
    });
    // Faults were gathered rule by rule, not in the order of the text, so the smallest offset is
    // picked here. Nothing is returned when the list is empty.
    std::optional<Unguarded> first;
    for (const Unguarded& f : faults)
        if (!first || f.at < first->at)
            first = f;
    return first;
}

// The pointer leads into row.fields and is valid only while that vector is unchanged; null means
// the row has no such field.
RowField* fieldOf(Row& row, const QString& name)
{
    for (RowField& f : row.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The line of `text` in the file, looked for from the field's name on.
int lineInFile(const QStringList& fileLines, int fromLine, const QString& text)
{
    const QString wanted = text.trimmed();
    // Lines count from 1, hence the lower bound and the index i - 1. The endsWith test finds a
    // statement that follows the field's name on the same line, as in "TableSQL: Drop Table T".
    for (int i = std::max(fromLine, 1); i <= fileLines.size(); ++i)
        if (fileLines[i - 1].trimmed() == wanted || fileLines[i - 1].trimmed().endsWith(wanted))
            return i;
    // Without a match the line the search began at is reported.
    return fromLine;
}

void checkAll(const AccountSource& source)
{
    for (const Row& constRow : source.meta.rows) {
        if (constRow.table.compare(QStringLiteral("XTUpgrade"), Qt::CaseInsensitive) != 0)
            continue;
        // The cast is needed only because fieldOf takes a Row that can be changed; the fields are
        // just read here, and must stay so, as the source is const.
        Row& row = const_cast<Row&>(constRow);
        // May be null, or hold NULL; the message then carries an empty version.
        const RowField* version = fieldOf(row, QStringLiteral("CurrVersion"));
        for (const QString& fieldName : {QStringLiteral("TableSQL"), QStringLiteral("ProceViewSQL")}) {
            const RowField* field = fieldOf(row, fieldName);
            // A version need not have both scripts: a field that is missing or NULL has nothing to
            // check.
            if (!field || !field->value)
                continue;
            for (const ScriptBatch& batch : splitGoScript(*field->value)) {
                // Each batch is judged alone, since an If does not reach past the Go that ends its
                // batch.
                const QString text = withoutComments(batch.text);
                const std::optional<Unguarded> fault = firstUnguarded(text);
                if (!fault)
                    continue;
                // The file is read again because the parsed row keeps only the line it starts on,
                // not those of its fields. This happens only once a fault is found.
                const QStringList fileLines = readSourceFile(row.file).split(QLatin1Char('\n'));
                int fieldLine = row.line;
                // Looks for the field's name at the start of a line, from the row's first line on.
                // row.line has to be at least 1, as the list is indexed with i - 1.
                for (int i = row.line; i <= fileLines.size(); ++i)
                    if (fileLines[i - 1].startsWith(fieldName + QLatin1Char(':'))) {
                        fieldLine = i;
                        break;
                    }
                // Cuts out the whole line around the fault, to be looked up in the file. On the
                // first line lastIndexOf gives -1, which makes the start 0; on the last line the
                // length -1 takes the rest.
                const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), fault->at) + 1;
                const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), fault->at);
                const QString line = text.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart);
                throw SourceError(row.file, lineInFile(fileLines, fieldLine, line),
                                  QStringLiteral("version %1: the step %2; an account that declares an earlier version may "
                                                 "hold it already, so each statement says where it holds")
                                      .arg(version && version->value ? *version->value : QString(), fault->what));
            }
        }
    }
}

} // namespace upgradeguards

// Returns without a result when no fault is found, and otherwise lets the SourceError from
// checkAll through to the caller.
void checkUpgradeGuards(const AccountSource& source)
{
    upgradeguards::checkAll(source);
}

} // namespace dbbuild
