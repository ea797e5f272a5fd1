#pragma once
// Where a report template's column comes from, as the template's condition
// ("%s") can name it: the select list of the SELECT whose WHERE holds the
// "%s" is read item by item, and a column is found by its name there
// ("x.Col", "Expr As Col", "Col = Expr", "Expr Col"). A column read from a
// group's Max or Min is its value on the lines; a column that adds up, counts
// or averages the lines (or ranks them, Over) is a total, which a condition
// on the lines cannot name. The account builder makes the advanced-query fields of the reports
// from it (db/tool), so it needs nothing but QtCore and stays in this header.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace framework {

struct TemplateColumn {
    enum Kind { Expression, Total };
    Kind kind = Expression;
    QString expression;   // what a condition names: the column's expression on the lines
};

namespace templatecolumns {

// The text with the insides of its string literals blanked out (same length).
inline QString withoutLiterals(const QString& sql)
{
    QString out = sql;
    bool inside = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == QLatin1Char('\'')) {
            inside = !inside;
            continue;
        }
        if (inside)
            out[i] = QLatin1Char('_');
    }
    return out;
}

// The bracket depth before each character of the text.
inline std::vector<int> depths(const QString& text)
{
    std::vector<int> at(std::size_t(text.size()) + 1, 0);
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        at[std::size_t(i)] = depth;
        if (text[i] == QLatin1Char('('))
            ++depth;
        else if (text[i] == QLatin1Char(')'))
            --depth;
    }
    at[std::size_t(text.size())] = depth;
    return at;
}

// The items of the select list of the SELECT whose WHERE holds "%s".
inline QStringList selectItems(const QString& sql)
{
    const QString plain = withoutLiterals(sql);
    const qsizetype condition = plain.indexOf(QStringLiteral("%s"));
    if (condition < 0)
        return {};
    const std::vector<int> depth = depths(plain);
    const int level = depth[std::size_t(condition)];
    static const QRegularExpression selectWord(QStringLiteral("\\bselect\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fromWord(QStringLiteral("\\bfrom\\b"), QRegularExpression::CaseInsensitiveOption);
    qsizetype listStart = -1;
    for (auto it = selectWord.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() >= condition)
            break;
        if (depth[std::size_t(m.capturedStart())] == level)
            listStart = m.capturedEnd();
    }
    if (listStart < 0)
        return {};
    static const QRegularExpression lead(QStringLiteral("^\\s*(?:distinct\\s+)?(?:top\\s+\\d+\\s+)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    listStart += lead.match(plain.mid(listStart)).capturedLength();
    qsizetype listEnd = -1;
    for (auto it = fromWord.globalMatch(plain, listStart); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (depth[std::size_t(m.capturedStart())] == level) {
            listEnd = m.capturedStart();
            break;
        }
    }
    if (listEnd < 0)
        return {};
    QStringList items;
    qsizetype start = listStart;
    for (qsizetype i = listStart; i < listEnd; ++i)
        if (plain[i] == QLatin1Char(',') && depth[std::size_t(i)] == level) {
            items << sql.mid(start, i - start).trimmed();
            start = i + 1;
        }
    items << sql.mid(start, listEnd - start).trimmed();
    return items;
}

// The name and the expression of a select item; an empty name when it has none.
inline std::pair<QString, QString> nameAndExpression(const QString& item)
{
    static const QRegularExpression asName(QStringLiteral("^(.*\\S)\\s+as\\s+\\[?([^\\s\\[\\]]+)\\]?$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression assigned(QStringLiteral("^\\[?(\\w+)\\]?\\s*=(?!=)\\s*(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^(?:\\w+\\.)?\\[?(\\w+)\\]?$"));
    static const QRegularExpression trailing(QStringLiteral("^(.*[\\)\\w\\]'])\\s+([A-Za-z_]\\w*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = asName.match(item); m.hasMatch())
        return {m.captured(2), m.captured(1).trimmed()};
    if (const auto m = column.match(item); m.hasMatch())
        return {m.captured(1), item};
    if (const auto m = assigned.match(item); m.hasMatch())
        return {m.captured(1), m.captured(2).trimmed()};
    if (const auto m = trailing.match(item); m.hasMatch())
        return {m.captured(2), m.captured(1).trimmed()};
    return {QString(), item};
}

} // namespace templatecolumns

// The source of `column` in a report template holding one "%s"; nothing when
// the SELECT of the condition gives no column of that name. A column no item
// names comes from the list's one star ("a.*": a.Column; "*": Column), if it
// has one; whether the star's table has it is for the caller to try.
inline std::optional<TemplateColumn> templateColumn(const QString& sql, const QString& column)
{
    const QStringList items = templatecolumns::selectItems(sql);
    static const QRegularExpression star(QStringLiteral("^(?:(\\w+)\\s*\\.\\s*)?\\*$"));
    QStringList stars;
    for (const QString& item : items)
        if (const auto m = star.match(item); m.hasMatch())
            stars << m.captured(1);
    for (const QString& item : items) {
        const auto [name, expression] = templatecolumns::nameAndExpression(item);
        if (name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        static const QRegularExpression lineValue(QStringLiteral("^(?:max|min)\\s*\\((.*)\\)$"),
                                                  QRegularExpression::CaseInsensitiveOption
                                                      | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression aggregate(QStringLiteral("\\b(?:sum|count|avg|max|min|over)\\s*\\("),
                                                  QRegularExpression::CaseInsensitiveOption);
        const QString plain = templatecolumns::withoutLiterals(expression);
        if (const auto m = lineValue.match(plain); m.hasMatch()) {
            // Max(x) or Min(x) of one bracket pair: the lines' x.
            const std::vector<int> depth = templatecolumns::depths(plain);
            const qsizetype open = plain.indexOf(QLatin1Char('('));
            bool onePair = true;
            for (qsizetype i = open + 1; i < plain.size() - 1; ++i)
                if (depth[std::size_t(i)] == 0)
                    onePair = false;
            const QString inner = expression.mid(open + 1, expression.size() - open - 2).trimmed();
            if (onePair && !aggregate.match(templatecolumns::withoutLiterals(inner)).hasMatch())
                return TemplateColumn{TemplateColumn::Expression, inner};
            return TemplateColumn{TemplateColumn::Total, expression};
        }
        if (aggregate.match(plain).hasMatch())
            return TemplateColumn{TemplateColumn::Total, expression};
        return TemplateColumn{TemplateColumn::Expression, expression};
    }
    if (stars.size() == 1 && !column.isEmpty())
        return TemplateColumn{TemplateColumn::Expression,
                              stars.front().isEmpty() ? column : stars.front() + QLatin1Char('.') + column};
    return std::nullopt;
}

} // namespace framework
