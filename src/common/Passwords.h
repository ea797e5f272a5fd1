#pragma once
// The stored form of the server administrator's password in
// ConfigServer.ini: a reversible character-for-character substitution.
// Printable ASCII characters other than the blank are permuted among
// themselves; every other character is kept. Unscramble(Scramble(x)) == x.

#include <QString>

namespace common {

QString ScramblePassword(const QString& text);
QString UnscramblePassword(const QString& text);

} // namespace common
