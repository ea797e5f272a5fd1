#include "common/Passwords.h"

namespace common {

namespace {

// The 94 characters '!'..'~' are permuted by i -> (Step * i + Shift) mod 94;
// Step is coprime to 94, so the map is a bijection and InverseStep undoes it.
constexpr int First = 0x21;
constexpr int Count = 94;
constexpr int Step = 29;
constexpr int Shift = 41;
constexpr int InverseStep = 13;   // 29 * 13 = 377 = 4 * 94 + 1
static_assert((Step * InverseStep) % Count == 1);

QString substitute(const QString& text, bool forward)
{
    QString result = text;
    for (QChar& ch : result) {
        const int code = ch.unicode();
        if (code < First || code >= First + Count)
            continue;
        const int i = code - First;
        const int j = forward ? (Step * i + Shift) % Count : (InverseStep * ((i - Shift + Count) % Count)) % Count;
        ch = QChar(First + j);
    }
    return result;
}

} // namespace

QString ScramblePassword(const QString& text)
{
    return substitute(text, true);
}

QString UnscramblePassword(const QString& text)
{
    return substitute(text, false);
}

} // namespace common
