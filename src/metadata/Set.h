#pragma once

// A small set of enumeration values held as bits, bit n standing for value n,
// in the way the stored record formats and the options component expect
// (one byte for the burned items, seven bytes for the device models).

#include <cstddef>
#include <cstdint>
#include <initializer_list>

template <typename T, int Lo, int Hi>
class Set
{
    static_assert(Lo >= 0 && Hi >= Lo && Hi < 256, "Set range out of bounds");

public:
    static constexpr int kByteCount = Hi / 8 + 1;

    constexpr Set() = default;
    constexpr Set(std::initializer_list<T> values)
    {
        for (T v : values)
            Include(v);
    }

    // Adds the value; a value outside Lo..Hi is ignored.
    constexpr Set& Include(T value)
    {
        const int n = static_cast<int>(value);
        if (n >= Lo && n <= Hi)
            m_bits[n / 8] = static_cast<std::uint8_t>(m_bits[n / 8] | (1u << (n % 8)));
        return *this;
    }
    constexpr Set& Exclude(T value)
    {
        const int n = static_cast<int>(value);
        if (n >= Lo && n <= Hi)
            m_bits[n / 8] = static_cast<std::uint8_t>(m_bits[n / 8] & ~(1u << (n % 8)));
        return *this;
    }
    constexpr bool Contains(T value) const
    {
        const int n = static_cast<int>(value);
        return n >= Lo && n <= Hi && (m_bits[n / 8] & (1u << (n % 8))) != 0;
    }
    constexpr bool Empty() const
    {
        for (auto b : m_bits)
            if (b != 0)
                return false;
        return true;
    }
    constexpr void Clear()
    {
        for (auto& b : m_bits)
            b = 0;
    }
    constexpr Set& operator<<(T value) { return Include(value); }
    constexpr Set& operator>>(T value) { return Exclude(value); }
    constexpr bool operator==(const Set&) const = default;

    // Raw byte access in the stored layout (bit n of the whole = value n).
    constexpr std::uint8_t Byte(int index) const { return m_bits[index]; }
    constexpr void SetByte(int index, std::uint8_t value) { m_bits[index] = value; }

private:
    std::uint8_t m_bits[kByteCount] = {};
};
