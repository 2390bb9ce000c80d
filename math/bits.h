// math/bits.h: a double's IEEE 754 bit pattern and back, for code that
// works on the representation itself (rounding decisions, ulp steps, tests
// that compare results bit for bit).
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint64_t bits_of(double x)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b)
{
    double x = 0;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
