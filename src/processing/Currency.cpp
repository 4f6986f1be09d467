/*
 * Calculates with integers that hold a value times 10000. Products and scaled dividends go through
 * 128 bits because they can outgrow 64, and results out of range stop at the nearest limit instead
 * of wrapping.
 */
#include "processing/Currency.h"

#include <cmath>
#include <limits>

Currency CurrencyFromDouble(double value)
{
    // NaN would pass both limit tests below, and casting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    const double scaled = std::nearbyint(value * static_cast<double>(kCurrencyScale));
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (scaled >= limit)
        return std::numeric_limits<Currency>::max();
    if (scaled < -limit)
        return std::numeric_limits<Currency>::min();
    return static_cast<Currency>(scaled);
}

Currency CurrencyMultiply(Currency a, Currency b)
{
    // The exact product has eight decimals; round it back to four, ties to even.
    const __int128 product = static_cast<__int128>(a) * b;
    const __int128 scale = kCurrencyScale;
    // Division truncates toward zero and the remainder takes the product's sign, so rounding moves
    // the quotient away from zero. Raw 15 x 1000 = 15000 gives 1 with remainder 5000, a tie on an
    // odd quotient, hence 2; 5 x 1000 stays 0.
    __int128 quotient = product / scale;
    __int128 remainder = product % scale;
    if (remainder < 0) {
        remainder = -remainder;
        const __int128 twice = remainder * 2;
        if (twice > scale || (twice == scale && (quotient & 1) != 0))
            --quotient;
    } else {
        const __int128 twice = remainder * 2;
        if (twice > scale || (twice == scale && (quotient & 1) != 0))
            ++quotient;
    }
    if (quotient > std::numeric_limits<Currency>::max())
        return std::numeric_limits<Currency>::max();
    if (quotient < std::numeric_limits<Currency>::min())
        return std::numeric_limits<Currency>::min();
    return static_cast<Currency>(quotient);
}

Currency CurrencyDivide(Currency a, Currency b)
{
    if (b == 0)
        return 0;
    // Scaling before dividing keeps the four decimals: 1 / 3 is 10000 * 10000 / 30000 = 3333.
    const __int128 quotient = static_cast<__int128>(a) * kCurrencyScale / b;
    if (quotient > std::numeric_limits<Currency>::max())
        return std::numeric_limits<Currency>::max();
    if (quotient < std::numeric_limits<Currency>::min())
        return std::numeric_limits<Currency>::min();
    return static_cast<Currency>(quotient);
}
