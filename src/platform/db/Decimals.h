#pragma once
// Rounding of a double the way a decimal column stores it: on the decimal
// value the double stands for, half away from zero. The server's round()
// and everything that must match what it stored use these.

#include <cmath>
#include <iterator>

namespace db {

inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kMaxPlaces = static_cast<int>(std::size(kPowersOfTen)) - 1;

inline double powerOfTen(int places)
{
    return places >= 0 && places <= kMaxPlaces ? kPowersOfTen[places] : std::pow(10.0, places);
}

// The decimal value a double stands for, x * 10^places, moved a few units
// in the last place away from zero: a half or a whole that lies just below
// (2.675 is 2.67499999..., 0.7/0.1 is 6.99999...) reaches it, and nothing
// further off moves. False when x has no digit there (too large).
inline bool scaledDecimal(double x, int places, double* scaled)
{
    const double s = x * powerOfTen(places);
    if (!(std::fabs(s) < 0x1p52))
        return false;
    *scaled = s + std::copysign(std::fabs(s) * 0x1p-50, s);
    return true;
}

// Rounds half away from zero on the decimal value a double stands for.
inline double roundDecimal(double x, int places)
{
    double s = 0;
    return scaledDecimal(x, places, &s) ? std::round(s) / powerOfTen(places) : x;
}

// Cuts off toward zero on the decimal value a double stands for.
inline double truncateDecimal(double x, int places)
{
    double s = 0;
    return scaledDecimal(x, places, &s) ? std::trunc(s) / powerOfTen(places) : x;
}

// SQLite's round(x, places) gives x itself: x is the double nearest to a
// decimal of at most `places` places (and small enough for that to be told
// exactly). Beyond four places only whole numbers: round() reads back the
// text it formats in long double, and from six places on that lands a unit
// of the last place off the nearest double now and then
// (round(-349631.766936, 6)), but never for a whole number.
inline bool isRoundedTo(double x, int places)
{
    if (!std::isfinite(x) || places < 0)
        return false;
    if (places > 4)
        return std::fabs(x) < 0x1p52 && x == std::trunc(x);
    const double power = kPowersOfTen[places];
    const double scaled = x * power;
    constexpr double exactIntegers = 0x1p52;
    return std::fabs(scaled) < exactIntegers && scaled == std::nearbyint(scaled) && scaled / power == x;
}

} // namespace db
