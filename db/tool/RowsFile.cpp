/*
 * Turns the text of a rows file into table rows and templates. Three kinds of section exist: a
 * single record of "Field: value" lines, a table of rows between bars, and a template, which
 * becomes one XTSqlData row, one XTSqlField row per column and an entry in the template list. The
 * section parsers share one cursor and each leaves it at the next "== " line or the end of the
 * text. Errors leave as SourceError, so a caller gets the whole file's rows or none.
 */
#include "RowsFile.h"
#include "SourceError.h"

#include <QRegularExpression>
#include <QStringList>

namespace dbbuild {

namespace {

// Exactly four blanks mark a line of a multi-line value; a tab does not count as indentation.
const QString kIndent = QStringLiteral("    ");

bool isIdentifier(const QString& s)
{
    // ASCII letters, digits and underscore only, with no digit in front, so a Chinese caption put
    // where a field name belongs is refused.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// A single value as written: '~' is NULL, "..." is taken as it stands.
std::optional<QString> cellValue(const QString& raw)
{
    const QString v = raw.trimmed();
    if (v == QLatin1String("~"))
        return std::nullopt;
    // Quotes keep what trimming or "~" would change: "~" in quotes is a tilde and "" is an empty
    // string. There are no escapes inside, and the length test keeps a lone quote mark as it is.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    // An empty cell without quotes is an empty string, not NULL.
    return v;
}

QStringList splitCells(const QString& line)
{
    // "| a | b | c" -> a, b, c
    QString body = line.trimmed();
    if (body.startsWith(QLatin1Char('|')))
        body = body.mid(1);
    // The closing bar is optional, so an empty last cell needs one after it: "| a | |" gives two
    // cells, "| a |" only one. Quotes do not protect a bar, so no value in a table can contain
    // one.
    if (body.endsWith(QLatin1Char('|')))
        body.chop(1);
    return body.split(QLatin1Char('|'));
}

// Good for one run: the cursor is not set back and the result is moved out at the end.
class Parser {
public:
    Parser(const QString& file, const QString& text) : file_(file)
    {
        lines_ = text.split(QLatin1Char('\n'));
        // Files with CRLF line ends then read like those with LF, and no carriage return gets into
        // a value or a section name.
        for (QString& l : lines_)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
    }

    RowsFile run()
    {
        while (pos_ < lines_.size()) {
            const QString& line = lines_[pos_];
            if (skippable(line)) {
                ++pos_;
                continue;
            }
            if (!line.startsWith(QLatin1String("== ")))
                fail(QStringLiteral("expected a '== <Table>', '== rows <Table>' or '== template <DataNo>' line"));
            const QStringList words = line.mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Kept before the cursor moves on, because fail without a line names the line under
            // the cursor.
            const int headerLine = pos_ + 1;
            ++pos_;
            if (words.size() == 1 && isIdentifier(words[0]))
                parseRecord(words[0], headerLine);
            else if (words.size() == 2 && words[0] == QLatin1String("rows") && isIdentifier(words[1]))
                parseTable(words[1], headerLine);
            else if (words.size() == 2 && words[0] == QLatin1String("template") && isIdentifier(words[1]))
                parseTemplate(words[1], headerLine);
            else
                fail(QStringLiteral("malformed section line"), headerLine);
        }
        return std::move(out_);
    }

private:
    static bool skippable(const QString& line)
    {
        // A '#' counts only in the first column. An indented one belongs to the value around it,
        // while one in the first column ends a multi-line value, and an indented line after it is
        // then refused.
        return line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'));
    }
    bool atSectionEnd() const { return pos_ >= lines_.size() || lines_[pos_].startsWith(QLatin1String("== ")); }

    // The cursor counts from 0 and messages from 1. Callers that have already stepped past the
    // faulty line must pass its number.
    [[noreturn]] void fail(const QString& message, int line = 0) const
    {
        throw SourceError(file_, line > 0 ? line : pos_ + 1, message);
    }

    struct Field {
        QString name;
        std::optional<QString> value;
        // The line of the field's name, counted from 1; a multi-line value begins on the line
        // after it.
        int line = 0;
    };

    // "Field: value" lines up to the next section; multi-line values follow
    // an empty value and are the lines indented by four blanks.
    std::vector<Field> parseFields()
    {
        std::vector<Field> fields;
        while (!atSectionEnd()) {
            const QString line = lines_[pos_];
            if (skippable(line)) {
                ++pos_;
                continue;
            }
            if (line.startsWith(QLatin1Char(' ')))
                fail(QStringLiteral("indented line without a field that takes several lines"));
            // Only the first colon divides, so "Note: a:b" gives the value a:b. A line without a
            // colon, or with one in front, yields an empty name, which the next test refuses.
            const int colon = line.indexOf(QLatin1Char(':'));
            const QString name = colon > 0 ? line.left(colon).trimmed() : QString();
            if (!isIdentifier(name))
                fail(QStringLiteral("expected 'Field: value'"));
            // Names that differ only in case count as the same field.
            for (const Field& f : fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                    fail(QStringLiteral("field '%1' given twice").arg(name));
            Field field{name, {}, pos_ + 1};
            const QString rest = line.mid(colon + 1);
            ++pos_;
            if (!rest.trimmed().isEmpty()) {
                // Only a value on the field's own line knows "~" and quotes; in a multi-line value
                // both are plain text.
                field.value = cellValue(rest);
            } else {
                QStringList block;
                while (pos_ < lines_.size()
                       && (lines_[pos_].startsWith(kIndent) || (lines_[pos_].trimmed().isEmpty() && continuesBlock()))) {
                    // Just the four blanks are cut, so deeper indentation survives. A blank line
                    // with less than that becomes an empty line, which keeps the line numbers of
                    // the value in step with the file.
                    block << (lines_[pos_].startsWith(kIndent) ? lines_[pos_].mid(kIndent.size()) : QString());
                    ++pos_;
                }
                if (block.isEmpty())
                    fail(QStringLiteral("field '%1' has no value (write ~ for NULL)").arg(name), field.line);
                field.value = block.join(QLatin1Char('\n'));
            }
            fields.push_back(field);
        }
        return fields;
    }

    // A blank line inside a multi-line value: more indented lines follow.
    bool continuesBlock() const
    {
        // Looks ahead without moving the cursor. Blank lines before the next field or section are
        // thus left out of the value, unless they themselves begin with four blanks.
        for (int i = pos_; i < lines_.size(); ++i) {
            if (lines_[i].startsWith(kIndent))
                return true;
            if (!lines_[i].trimmed().isEmpty())
                return false;
        }
        return false;
    }

    void parseRecord(const QString& table, int headerLine)
    {
        // The row carries the section's line, so a later error about any of its fields points to
        // the header.
        Row row{table, file_, headerLine, {}};
        for (const Field& f : parseFields())
            row.fields.push_back({f.name, f.value});
        if (row.fields.empty())
            fail(QStringLiteral("a row of %1 without fields").arg(table), headerLine);
        out_.rows.push_back(row);
    }

    void parseTable(const QString& table, int headerLine)
    {
        QStringList header;
        while (!atSectionEnd()) {
            const QString line = lines_[pos_];
            if (skippable(line)) {
                ++pos_;
                continue;
            }
            if (!line.startsWith(QLatin1Char('|')))
                fail(QStringLiteral("expected a line starting with '|'"));
            const QStringList cells = splitCells(line);
            // The first line that is neither blank nor a comment names the columns; those after it
            // are rows.
            if (header.isEmpty()) {
                for (const QString& c : cells) {
                    if (!isIdentifier(c.trimmed()))
                        fail(QStringLiteral("bad column name '%1' in the header").arg(c.trimmed()));
                    header << c.trimmed();
                }
            } else {
                // Must come before the loop below, which reads a cell for each header name.
                if (cells.size() != header.size())
                    fail(QStringLiteral("%1 values for %2 columns").arg(cells.size()).arg(header.size()));
                // Unlike a single record, each row here carries its own line.
                Row row{table, file_, pos_ + 1, {}};
                for (int i = 0; i < header.size(); ++i)
                    row.fields.push_back({header[i], cellValue(cells[i])});
                out_.rows.push_back(row);
            }
            ++pos_;
        }
        // A header without rows below it is accepted and adds nothing.
        if (header.isEmpty())
            fail(QStringLiteral("table section without a header line"), headerLine);
    }

    void parseTemplate(const QString& dataNo, int headerLine)
    {
        const std::vector<Field> fields = parseFields();
        // Gives a pointer into fields, which stays unchanged until the function ends.
        auto find = [&](const char* name) -> const Field* {
            for (const Field& f : fields)
                if (f.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return &f;
            return nullptr;
        };
        static const QStringList known = {QStringLiteral("Name"), QStringLiteral("DataType"), QStringLiteral("DataSql"),
                                          QStringLiteral("ClientUseFlag"), QStringLiteral("ModuleId"),
                                          QStringLiteral("StopFlag"), QStringLiteral("Columns")};
        // Refusing unknown names keeps a misspelt field from being dropped without notice.
        for (const Field& f : fields)
            if (!known.contains(f.name, Qt::CaseInsensitive))
                fail(QStringLiteral("unknown template field '%1'").arg(f.name), f.line);
        const Field* type = find("DataType");
        const Field* sql = find("DataSql");
        const Field* columns = find("Columns");
        // For these three fields a written "~" counts as missing.
        if (!type || !type->value)
            fail(QStringLiteral("template %1 has no DataType").arg(dataNo), headerLine);
        if (!sql || !sql->value)
            fail(QStringLiteral("template %1 has no DataSql").arg(dataNo), headerLine);
        if (!columns || !columns->value)
            fail(QStringLiteral("template %1 has no Columns").arg(dataNo), headerLine);

        static const QStringList types = {QStringLiteral("单据"), QStringLiteral("基本资料"), QStringLiteral("资料选择"),
                                          QStringLiteral("报表"), QStringLiteral("参数报表"), QStringLiteral("自定义报表")};
        if (!types.contains(*type->value))
            fail(QStringLiteral("DataType must be one of %1").arg(types.join(QStringLiteral(", "))), type->line);
        // Runs after the type test, since the type decides how many marks the SQL must hold.
        checkConditionMarks(*sql, *type->value);

        Row data{QStringLiteral("XTSqlData"), file_, headerLine, {}};
        data.fields.push_back({QStringLiteral("DataNo"), dataNo});
        const Field* name = find("Name");
        // The default is for a missing field only; a written "~" puts NULL in the row. The two
        // flags below work the same way.
        data.fields.push_back({QStringLiteral("Name"), name ? name->value : std::optional<QString>(dataNo)});
        data.fields.push_back({QStringLiteral("DataType"), type->value});
        data.fields.push_back({QStringLiteral("DataSql"), sql->value});
        const Field* clientUse = find("ClientUseFlag");
        data.fields.push_back({QStringLiteral("ClientUseFlag"), clientUse ? clientUse->value : std::optional<QString>(QStringLiteral("1"))});
        // The row has no ModuleId field at all when the template gives none.
        if (const Field* f = find("ModuleId"))
            data.fields.push_back({QStringLiteral("ModuleId"), f->value});
        const Field* stop = find("StopFlag");
        data.fields.push_back({QStringLiteral("StopFlag"), stop ? stop->value : std::optional<QString>(QStringLiteral("0"))});
        // The template's own row goes in ahead of its column rows.
        out_.rows.push_back(data);
        out_.templates.push_back({dataNo, *type->value, *sql->value, file_, headerLine, sql->line});

        parseColumns(dataNo, *columns);
    }

    void checkConditionMarks(const Field& sql, const QString& dataType) const
    {
        // Line of a character of the multi-line value (it starts below "DataSql:").
        const QString& text = *sql.value;
        auto lineAt = [&](int i) { return sql.line + 1 + int(text.left(i).count(QLatin1Char('\n'))); };
        if (templateTakesParameters(dataType))
            return;   // run as it stands, never formatted: a '%' is a '%'
        const int wanted = templateTakesCondition(dataType) ? 1 : 0;
        int marks = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('%'))
                continue;
            // "%s" is the only use of '%' allowed here; Like 'A%' and "%%" are refused as well.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('s')) {
                if (++marks > wanted)
                    fail(wanted == 0 ? QStringLiteral("a %1 template holds no \"%s\"").arg(dataType)
                                     : QStringLiteral("a second \"%s\": a %1 template holds one").arg(dataType),
                         lineAt(i));
                // Steps over the 's' that belongs to the mark.
                ++i;
            } else {
                fail(QStringLiteral("a '%' that is not the condition's \"%s\" (the text is formatted)"), lineAt(i));
            }
        }
        // Too many marks have failed in the loop already, so this catches only a missing one,
        // which has no place of its own and is reported at the field.
        if (marks != wanted)
            fail(QStringLiteral("a %1 template holds one \"%s\" where the condition goes").arg(dataType), sql.line);
    }

    void parseColumns(const QString& dataNo, const Field& columns)
    {
        const QStringList lines = columns.value->split(QLatin1Char('\n'));
        int serial = 0;
        int keys = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const int lineNo = columns.line + 1 + i;
            if (lines[i].trimmed().isEmpty())
                continue;
            // These lines have no outer bars, so a bar in front would make the field name empty
            // and fail.
            const QStringList cells = lines[i].split(QLatin1Char('|'));
            if (cells.size() < 2 || cells.size() > 4)
                fail(QStringLiteral("expected 'Field | caption | width | flags'"), lineNo);
            const QString field = cells[0].trimmed();
            if (!isIdentifier(field))
                fail(QStringLiteral("bad field name '%1'").arg(field), lineNo);
            // An empty caption falls back to the field name.
            const QString caption = cells[1].trimmed().isEmpty() ? field : cells[1].trimmed();
            QString width = QStringLiteral("90");
            if (cells.size() > 2 && !cells[2].trimmed().isEmpty()) {
                bool ok = false;
                // The number itself is not used; the conversion only proves the text, which is
                // stored as written.
                cells[2].trimmed().toInt(&ok);
                if (!ok)
                    fail(QStringLiteral("the width '%1' is not a number").arg(cells[2].trimmed()), lineNo);
                width = cells[2].trimmed();
            }
            bool key = false, hidden = false, edit = false, fix = false;
            if (cells.size() > 3) {
                for (const QString& flag : cells[3].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (flag == QLatin1String("key")) key = true;
                    else if (flag == QLatin1String("hidden")) hidden = true;
                    else if (flag == QLatin1String("edit")) edit = true;
                    else if (flag == QLatin1String("fix")) fix = true;
                    else fail(QStringLiteral("unknown column flag '%1'").arg(flag), lineNo);
                }
            }
            keys += key ? 1 : 0;
            const QString one = QStringLiteral("1"), zero = QStringLiteral("0");
            Row row{QStringLiteral("XTSqlField"), file_, lineNo, {}};
            // Caption and width each go into two fields. ReadFlag is the reverse of "edit", so a
            // column is read-only unless flagged. "OrderNo | 单号 | | key" gives width 90 and 1 for
            // ReadFlag, both visible flags and KeyFlag. "hidden" sets ClientVisibleFlag to 0,
            // which also keeps the column out of the advanced query's fields.
            row.fields = {{QStringLiteral("DataNo"), dataNo},
                          {QStringLiteral("SerialNo"), QString::number(++serial)},
                          {QStringLiteral("SqFieldName"), field},
                          {QStringLiteral("SqCFieldName"), caption},
                          {QStringLiteral("FieldWidth"), width},
                          {QStringLiteral("ReadFlag"), edit ? zero : one},
                          {QStringLiteral("VisibleFlag"), hidden ? zero : one},
                          {QStringLiteral("FixFlag"), fix ? one : zero},
                          {QStringLiteral("KeyFlag"), key ? one : zero},
                          {QStringLiteral("CClientName"), caption},
                          {QStringLiteral("ClientWidth"), width},
                          {QStringLiteral("ClientVisibleFlag"), hidden ? zero : one}};
            out_.rows.push_back(row);
        }
        // Can only be judged once all lines are read; the rows already added are lost with the
        // exception.
        if (keys != 1)
            fail(QStringLiteral("template %1 has %2 key columns, it needs exactly one").arg(dataNo).arg(keys), columns.line);
    }

    QString file_;
    QStringList lines_;
    // Index of the next line to read, from 0.
    int pos_ = 0;
    RowsFile out_;
};

} // namespace

bool templateTakesCondition(const QString& dataType)
{
    // Any other text counts as taking a condition, so the type has to be checked against the known
    // ones first, as parseTemplate does.
    return dataType != QStringLiteral("单据") && !templateTakesParameters(dataType);
}

bool templateTakesParameters(const QString& dataType)
{
    return dataType == QStringLiteral("参数报表");
}

RowsFile parseRowsFile(const QString& fileName, const QString& text)
{
    // The name is only carried into the rows and messages; no file is opened here.
    return Parser(fileName, text).run();
}

} // namespace dbbuild
