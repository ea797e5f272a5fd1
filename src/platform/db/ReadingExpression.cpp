/*
 * Decides whether a text is a single reading expression by checking its tokens against what is
 * allowed, and refuses the rest. The text passes three checks: nothing but blanks between tokens,
 * each token of a permitted kind, and parentheses and CASE blocks that balance. An error from the
 * tokenizer counts as a refusal, so callers get a plain yes or no.
 */
#include "platform/db/ReadingExpression.h"

#include "platform/db/Connection.h"
#include "platform/db/tsql/Tokenizer.h"

namespace db {

namespace {

// The words of conditions an expression may hold besides names.
bool expressionConditionWord(const tsql::TokenList& t, int i)
{
    // Consulted for words the tokenizer flags; a flagged word missing here must be handled in the
    // switch below or the text is refused.
    for (const char* word : {"and", "or", "not", "is", "null", "like", "in", "between", "escape"})
        if (t.isWord(i, word))
            return true;
    return false;
}

// An operator missing from this list, such as a semicolon, refuses the whole text.
bool expressionOperator(const tsql::TokenList& t, int i)
{
    for (const char* op : {"(", ")", ",", ".", "+", "-", "*", "/", "%", "=", "<", ">", "<=", ">=", "<>", "!=", "&", "|", "^", "~"})
        if (t.isOp(i, op))
            return true;
    return false;
}

} // namespace

bool isOneReadingExpression(const QString& text)
{
    try {
        using tsql::Token;
        const tsql::TokenList t(text, true);
        if (t.size() == 0)
            return false;
        // Nothing between the tokens but blanks: no comment hides text.
        int end = 0;
        for (const Token& token : t.tokens()) {
            for (int k = end; k < token.pos; ++k)
                if (!text[k].isSpace())
                    return false;
            end = token.pos + token.len;
        }
        // The same check for what follows the last token, such as a trailing comment.
        for (int k = end; k < text.size(); ++k)
            if (!text[k].isSpace())
                return false;

        int depth = 0;       // parentheses open
        int cases = 0;       // CASE … END open
        for (int i = 0; i < t.size(); ++i) {
            const Token& token = t[i];
            switch (token.kind) {
            case Token::Kind::String:
            case Token::Kind::Number:
                break;
            case Token::Kind::Name:
                // In T-SQL a leading # names a temporary table and @ a variable, neither of which
                // is a column.
                if (token.value.startsWith(QLatin1Char('#')) || token.value.startsWith(QLatin1Char('@')))
                    return false;
                break;
            case Token::Kind::Parameter:
            case Token::Kind::Variable:
                return false;
            case Token::Kind::Op:
                if (!expressionOperator(t, i))
                    return false;
                // Checked at each step, not just at the end: "a) or (b" has equal counts, but its
                // first parenthesis brings depth to -1. Pasted between parentheses, it would close
                // the surrounding one.
                if (t.isOp(i, "("))
                    ++depth;
                else if (t.isOp(i, ")") && --depth < 0)
                    return false;
                break;
            case Token::Kind::Word:
                if (token.first == u'#' || token.first == u'@')
                    return false;
                // A word without flags passes as an ordinary name, of a column or a function.
                if (token.flags == 0 || expressionConditionWord(t, i))
                    break;
                if (t.isWord(i, "case")) {
                    ++cases;
                } else if (t.isWord(i, "when") || t.isWord(i, "then") || t.isWord(i, "else")) {
                    if (cases == 0)
                        return false;
                } else if (t.isWord(i, "end")) {
                    if (--cases < 0)
                        return false;
                } else if (t.isWord(i, "as")) {
                    if (depth == 0)   // Cast(x As varchar(10)), never an alias
                        return false;
                } else if ((t.isWord(i, "left") || t.isWord(i, "right")) && t.isOp(i + 1, "(")) {
                    // the text functions, not joins
                } else {
                    // Any other flagged word refuses the text, so a keyword the tokenizer newly
                    // flags stays refused until it is allowed here.
                    return false;
                }
                break;
            }
        }
        // Catches what was opened and not closed: "(a" ends with depth 1.
        return depth == 0 && cases == 0;
    } catch (const Error&) {
        return false;   // an unclosed literal or name
    }
}

} // namespace db
