#pragma once
// Stored text that the program pastes into a condition (an advanced-query
// field's name, a condition made of such names and quoted values) must be
// one expression that reads, never a statement of its own.

#include <QString>

namespace db {

// Whether T-SQL text is one expression that only reads, as the layer's
// tokenizer reads it: column names (dotted, bracketed), literals, operators,
// parentheses that close what they opened and nothing more, calls of
// functions, CASE … END, and the words of conditions (And, Or, Not, Is,
// Null, Like, In, Between, Escape; As inside a call, for Cast). A comment,
// a semicolon, a variable or parameter, a word that starts a statement or a
// clause (Select, Update, From, Where, Union, Order, …) or an unclosed
// literal is not. Which functions exist is the translator's business: it
// refuses a function it does not know when the text runs.
bool isOneReadingExpression(const QString& tsql);

} // namespace db
