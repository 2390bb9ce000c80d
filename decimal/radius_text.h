// decimal/radius_text.h: a radius written so that a drafter can type it
// after "/R" and the batch file's 7-character field holds it whole: plain
// decimal notation, four significant digits at most, rounded in a chosen
// direction, the same bytes on every platform.
#pragma once

#include <cstdint>

// The width of the batch file's radius field, which "/R" fills.
constexpr int radiusFieldSize = 7;
// Significant digits of a radius text, where they fit.
constexpr int radiusTextDigits = 4;

// A decimal digits x 10^exponent, digits below 10^4. The exponent is that of
// the last digit the rounding kept (the fourth significant one, or the
// fifth decimal where four would make the text longer than the field), so
// one unit of it is one step of that rounding; trailing zeros stay in
// digits and are dropped only from the text.
struct ShortDecimal {
    std::uint32_t digits;
    int exponent;  // -5 to 3
};

// The short decimal next to value on one side: the largest not above value
// (up false) or the smallest not below it (up true), with four significant
// digits, or fewer where the fifth decimal is the last that fits ("0.00123",
// not "0.001234"). The direction is exact for every double. False where no
// text of at most 7 characters lies on that side: value not finite or not
// positive, below 0.00001 rounding down, or a result of 10^7 and above.
bool short_decimal_toward(double value, bool up, ShortDecimal& out);

// One unit of the last kept digit further down (up false) or up. False,
// d unchanged, where the result would be 0 or 10^7 and above.
bool step_short_decimal(ShortDecimal& d, bool up);

// The text of d, trailing zeros after the point dropped (and the point with
// them), into out, which has room for radiusFieldSize characters; returns
// the number of characters written (1 to 7). No terminating NUL.
int write_short_decimal(const ShortDecimal& d, char* out);

// The radius that the text reads back as by the number rule of "/R" and the
// batch file's field (decimal/number.h): the double nearest it.
double read_back_short_decimal(const char* text, int size);
