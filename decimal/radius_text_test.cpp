// decimal/radius_text_test.cpp: the short decimal texts of a radius, rounded
// down or up.
#include "decimal/radius_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "decimal/number.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

// The text on one side of value, or "" where there is none.
std::string toward(double value, bool up)
{
    ShortDecimal d = {};
    if (!short_decimal_toward(value, up, d)) return "";
    char text[radiusFieldSize];
    return std::string(text, static_cast<std::size_t>(write_short_decimal(d, text)));
}

struct TowardCase {
    double value;
    const char* down;
    const char* up;
};
// The doubles of decimal literals lie just above or below them: 0.1, 1e-5,
// 0.001234, 0.99995 and 999.95 above; 0.3, 0.00123, 4.35, 9.9995, 0.00015
// and 0.0001234 below (checked in exact rational arithmetic).
const TowardCase towardCases[] = {
    {2.5, "2.5", "2.5"},  // exact: the same either way, trailing zeros dropped
    {std::nextafter(2.5, 0.0), "2.499", "2.5"},
    {std::nextafter(2.5, inf), "2.5", "2.501"},
    {0.1, "0.1", "0.1001"},
    {0.3, "0.2999", "0.3"},
    {4.35, "4.349", "4.35"},
    {12.5, "12.5", "12.5"},
    {1.0, "1", "1"},
    {0.5, "0.5", "0.5"},
    {100.0, "100", "100"},
    {1000.0, "1000", "1000"},
    {std::nextafter(1000.0, 0.0), "999.9", "1000"},  // up into the next decade
    {999.95, "999.9", "1000"},
    {9.9995, "9.999", "10"},
    {0.99995, "0.9999", "1"},
    {123456.7, "123400", "123500"},
    {1234567.0, "1234000", "1235000"},
    {9999999.0, "9999000", ""},  // up is 10^7: eight characters
    {std::nextafter(1e7, 0.0), "9999000", ""},
    {1e7, "", ""},
    {1e300, "", ""},
    // Fewer digits where four would not fit in seven characters.
    {0.001234, "0.00123", "0.00124"},
    {0.00123, "0.00122", "0.00123"},
    {0.0001234, "0.00012", "0.00013"},
    {0.00015, "0.00014", "0.00015"},
    {1e-5, "0.00001", "0.00002"},
    {std::nextafter(1e-5, 0.0), "", "0.00001"},  // below 0.00001 no text rounds down
    {0x1p-17, "", "0.00001"},
    {std::numeric_limits<double>::denorm_min(), "", "0.00001"},
    // No radius.
    {0.0, "", ""},
    {-2.5, "", ""},
    {inf, "", ""},
    {std::numeric_limits<double>::quiet_NaN(), "", ""},
};

TEST(RadiusText, RoundedDownAndUp)
{
    for (const TowardCase& c : towardCases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.value);
        EXPECT_EQ(c.down, toward(c.value, false));
        EXPECT_EQ(c.up, toward(c.value, true));
    }
}

struct StepCase {
    ShortDecimal from;
    bool up;
    bool stepped;
    const char* text;  // after the step
};
const StepCase stepCases[] = {
    {{2500, -3}, false, true, "2.499"},
    {{2499, -3}, true, true, "2.5"},
    {{1000, -3}, false, true, "0.999"},  // the unit stays that of the rounding
    {{9999, -3}, true, true, "10"},      // 10.000 has five digits: 10.00
    {{1, -5}, false, false, "0.00001"},  // nothing below: 0 is no radius
    {{9999, 3}, true, false, "9999000"}, // 10^7 does not fit
    {{9998, 3}, true, true, "9999000"},
    {{12, -5}, true, true, "0.00013"},
};

TEST(RadiusText, StepsOfTheLastDigit)
{
    for (const StepCase& c : stepCases) {
        ShortDecimal d = c.from;
        SCOPED_TRACE(testing::Message() << c.from.digits << "e" << c.from.exponent << (c.up ? " up" : " down"));
        EXPECT_EQ(c.stepped, step_short_decimal(d, c.up));
        char text[radiusFieldSize];
        EXPECT_EQ(c.text, std::string(text, static_cast<std::size_t>(write_short_decimal(d, text))));
    }
}

// The same rounding from the exact decimal expansion of the double, as text:
// to_chars with 80 decimals writes every double from 1e-6 up exactly.
std::string reference(double value, bool up)
{
    char buf[200];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 80);
    const std::string text(buf, r.ptr);
    const std::size_t point = text.find('.');
    const std::string all = text.substr(0, point) + text.substr(point + 1);
    const int integerDigits = static_cast<int>(point);
    const std::size_t first = all.find_first_not_of('0');
    const int e = integerDigits - 1 - static_cast<int>(first);  // the decade of the leading digit
    if (e >= 7) return "";
    int q = std::max(e - 3, -5);
    const int last = integerDigits - 1 - q;  // where the digit of 10^q stands
    long long n = std::stoll(all.substr(0, static_cast<std::size_t>(last) + 1));
    const bool rest = all.find_first_not_of('0', static_cast<std::size_t>(last) + 1) != std::string::npos;
    if (up && rest) ++n;
    if (n == 10000) {
        n = 1000;
        ++q;
    }
    if (n == 0 || q > 3) return "";
    if (q >= 0) return std::to_string(n) + std::string(static_cast<std::size_t>(q), '0');
    std::string digits = std::to_string(n);
    const std::size_t width = static_cast<std::size_t>(1 - q);  // at least one digit before the point
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    const std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(-q));
    std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(-q));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fraction.empty() ? whole : whole + "." + fraction;
}

// Random doubles from 1e-6 to 2e7, and the doubles nearest short decimals
// and a few ulps either side of them, where the direction is hardest: the
// texts agree with the exact expansion's, never exceed seven characters,
// and read back on their side of the value.
TEST(RadiusText, AgreesWithTheExactExpansion)
{
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> logarithm(std::log(1e-6), std::log(2e7));
    for (int i = 0; i < 200000; ++i) {
        double value = std::exp(logarithm(random));
        if (i % 2) {
            // n x 10^q as the number rule reads it, then moved by up to 3 ulps.
            const std::string text = std::to_string(random() % 10000 + 1) + "e" +
                                     std::to_string(static_cast<int>(random() % 11) - 8);
            value = read_number(text.data(), text.data() + text.size());
            for (int k = static_cast<int>(random() % 7) - 3; k != 0; k += k < 0 ? 1 : -1)
                value = std::nextafter(value, k < 0 ? 0.0 : inf);
        }
        for (bool up : {false, true}) {
            const std::string got = toward(value, up);
            if (got != reference(value, up)) {
                ADD_FAILURE() << std::hexfloat << value << (up ? " up: " : " down: ") << got << " instead of "
                              << reference(value, up);
                return;
            }
            if (got.empty()) continue;
            const double back = read_back_short_decimal(got.data(), static_cast<int>(got.size()));
            if (got.size() > radiusFieldSize || (up ? back < value : back > value)) {
                ADD_FAILURE() << std::hexfloat << value << (up ? " up: " : " down: ") << got << " reads back as "
                              << back;
                return;
            }
        }
    }
}

}  // namespace
