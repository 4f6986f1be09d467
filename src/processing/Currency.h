// Fixed-point values with four decimals (value x 10000) in a signed 64-bit
// integer: zoom percentages, gamma, squeeze and window width and offset travel
// in this form, and the grey-value arithmetic depends on its exact rounding.
#pragma once

#include <cstdint>

using Currency = std::int64_t;

constexpr Currency kCurrencyScale = 10000;

// A double becomes a currency value by rounding value x 10000 to the nearest
// integer, ties to even. Values beyond the 64-bit range saturate.
Currency CurrencyFromDouble(double value);

// An integer n becomes n x 10000.
constexpr Currency CurrencyFromInt(std::int64_t n) { return n * kCurrencyScale; }

// A currency value becomes a double as raw value x 0.0001.
constexpr double CurrencyToDouble(Currency value) { return static_cast<double>(value) * 0.0001; }

// Conversion to an integer truncates toward zero.
constexpr std::int64_t CurrencyToInt(Currency value) { return value / kCurrencyScale; }

// Product of two currency values, rounded to four decimals (ties to even).
Currency CurrencyMultiply(Currency a, Currency b);

// Quotient of two currency values, truncated to four decimals. A zero divisor
// gives 0 rather than a trap.
Currency CurrencyDivide(Currency a, Currency b);
