// decimal/number.h: the decimal number rule shared by the exchange file, the
// batch file's radius field and the "/R" option.
#pragma once

#include <cstddef>
#include <cstdint>

// The white space of the C locale: space, \t, \n, \v, \f and \r. The number
// rule and the layer group's hexadecimal number skip it before reading.
inline bool is_c_space(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// A decimal number as its text gave it, not yet converted: its sign, its
// significant digits and its decimal exponent, with leading zeros counted in
// the exponent. The digits past the 800th are kept as one sticky digit: every
// halfway point between two adjacent doubles has at most 768 significant
// digits, so beyond the 800th they only tell whether the number lies exactly
// on such a point or just past it. So a number of any length takes a fixed
// size.
//
// One of static storage, zero-initialised, is the empty number (no digit,
// value 0), as is any after clear(); NumberScanner::start clears it.
class DecimalNumber {
public:
    void clear();
    // The double nearest the number (ties to even), the same bits on every
    // platform; beyond the range of double +-inf, below it +-0; 0 without a
    // digit.
    double value() const
    {
        if (!digit_) return 0.0;
        // Plain digits, no more than a double holds exactly: the integer itself.
        if (exponent_ == 0 && written_ == 0 && mantissa_ <= exactMantissa && !truncated_) {
            const double m = static_cast<double>(static_cast<std::int64_t>(mantissa_));
            return negative_ ? -m : m;
        }
        return scaled_value();
    }
    // Reads the plain decimal at p (an optional sign, digits, an optional
    // point and digits, at least one digit, no exponent) as NumberScanner
    // reads it, when the mantissa holds all its significant digits (at most
    // 19): returns the first character after it, which lies before end.
    // nullptr, the number left unspecified, for any other text, and for one
    // that runs on to end, where the next piece could go on with it. The
    // common numbers of a drawing, read with no scanner state.
    const char* read_plain(const char* p, const char* const end)
    {
        if (p == end) return nullptr;
        const bool negative = *p == '-';
        if (negative || *p == '+') ++p;
        const char* const integer = p;
        std::uint64_t m = 0;
        int taken = 0;  // counted from the first digit that is not 0: leading zeros are not significant
        for (; p < end; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p - '0');
            if (digit > 9 || taken == mantissaDigits) break;
            m = m * 10 + digit;
            taken += m != 0;
        }
        const bool digit = p != integer;
        if (p == end) return nullptr;
        if (*p == '.') return read_plain_fraction(p + 1, end, negative, m, taken, digit);
        // A 20th significant digit or an exponent: the scanner's.
        if (!digit || static_cast<unsigned char>(*p - '0') <= 9 || *p == 'e' || *p == 'E') return nullptr;
        plain(negative, m, 0, taken);
        return p;
    }

private:
    friend class NumberScanner;
public:
    static constexpr int mantissaDigits = 19;  // below 10^19 < 2^64
    static constexpr int significantDigits = 800;
    static constexpr std::uint64_t exactMantissa = std::uint64_t{1} << 53;  // every integer up to it is a double

private:
    // The digits after the point, p past it, and the end of the number.
    const char* read_plain_fraction(const char* p, const char* end, bool negative, std::uint64_t m, int taken,
                                    bool digit);
    // Sets the number to +-m x 10^exponent with taken significant digits.
    void plain(bool negative, std::uint64_t m, std::int64_t exponent, int taken)
    {
        mantissa_ = m;
        exponent_ = exponent;
        written_ = 0;
        taken_ = taken;
        kept_ = 0;
        digit_ = true;
        negative_ = negative;
        writtenNegative_ = false;
        truncated_ = false;
        sticky_ = false;
    }
    double scaled_value() const;
    double magnitude() const;
    // The steps past the single exact operation, q the decimal exponent:
    // kept apart so that the common number pays for none of their frame.
    double rounded_magnitude(std::int64_t q) const;
    double compared_magnitude(std::int64_t q) const;

    std::uint64_t mantissa_;  // the first significant digits, at most 19
    std::int64_t exponent_;   // the number is mantissa_ x 10^exponent_, digits_ below it
    std::int64_t written_;    // the exponent written after e or E, without its sign
    int taken_;               // significant digits in mantissa_
    int kept_;                // significant digits after those, in digits_
    bool digit_;          // a digit at all: "-" and "." are no number
    bool negative_;
    bool writtenNegative_;
    bool truncated_;      // a non-zero digit after mantissa_'s
    bool sticky_;         // a non-zero digit after the 800th
    char digits_[significantDigits - mantissaDigits];
};

// The number rule: leading white space, an optional sign, digits with an
// optional point, an optional exponent (e or E, optional sign, digits). The
// same in every C locale; "inf", "nan" and hexadecimal are not numbers. Reads
// the text in pieces of any size: what a piece leaves open, the next goes on
// with.
class NumberScanner {
public:
    // Begins a number into `into`, which it clears. The white space skipped
    // here is that which can stand inside a token: tab, \v and \f.
    void start(DecimalNumber& into)
    {
        into.clear();
        number_ = &into;
        state_ = Start;
    }
    // Takes the characters at the start of [p, end) that continue the number
    // and returns the first that does not (end when all do).
    const char* scan(const char* p, const char* end)
    {
        // A number that begins with a digit, or a sign and a digit, the most
        // common, has its sign and integer digits taken here; what follows them, and every other
        // start, is scan_from_state's.
        if (state_ == Start && p < end) {
            const char* q = p;
            const bool negative = *q == '-';
            if (negative || *q == '+') ++q;
            if (q == end || static_cast<unsigned char>(*q - '0') > 9) return scan_from_state(p, end);
            number_->negative_ = negative;
            while (q < end && *q == '0') ++q;  // leading zeros are not significant
            const char* const digits = q;
            std::uint64_t m = 0;
            while (q < end && static_cast<unsigned char>(*q - '0') <= 9 && q - digits < DecimalNumber::mantissaDigits)
                m = m * 10 + static_cast<unsigned char>(*q++ - '0');
            number_->mantissa_ = m;
            number_->taken_ = static_cast<int>(q - digits);
            number_->digit_ = true;
            state_ = Integer;
            if (q == end) return q;
            p = q;
            if (*q == '.') {
                state_ = Fraction;
                ++p;
            } else if (*q == 'e' || *q == 'E') {
                state_ = ExponentMark;
                ++p;
            } else if (static_cast<unsigned char>(*q - '0') > 9) {
                return q;
            }
        }
        return scan_from_state(p, end);
    }
    // Every character taken belongs to the number: false before its first
    // digit, and after an e, or an e and a sign, with no digit yet ("1e" is
    // the number 1 and an e).
    bool complete() const { return state_ == Integer || state_ == Fraction || state_ == Exponent; }
    // A digit was taken: there is a number.
    bool found() const { return state_ == Integer || state_ >= Fraction; }
    // Characters taken at the end that are not part of the number: that e,
    // or that e and its sign.
    int unused() const { return state_ == ExponentMark ? 1 : state_ == ExponentSign ? 2 : 0; }

private:
    enum State : unsigned char { Start, Sign, Integer, LeadingPoint, Fraction, ExponentMark, ExponentSign, Exponent };

    const char* scan_from_state(const char* p, const char* end);
    const char* kept_digits(const char* p, const char* end);

    DecimalNumber* number_ = nullptr;
    State state_ = Start;
};

// Reads the number at the start of [begin, end), all white space skipped
// first. Without a number it gives 0 and *stop = begin; otherwise *stop is
// the first character after the number. The value is DecimalNumber::value's.
double read_number(const char* begin, const char* end, const char** stop);
// The number at the start of [begin, end), 0 when there is none.
inline double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}
// Whether a number can begin with c inside a token, where no space stands:
// a digit, a sign, a point, or the white space tab, \v and \f ("\t3" is a
// number).
inline bool may_begin_number(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9 || c == '+' || c == '-' || c == '.' || c == '\t' || c == '\v' ||
           c == '\f';
}
// Where a plain decimal at p ends (an optional sign, digits, an optional
// point and digits, at least one digit, no exponent): a number by the rule
// above, found without setting the scanner up. nullptr when p holds none.
inline const char* plain_decimal_end(const char* p, const char* end)
{
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* const digits = p;
    while (p < end && static_cast<unsigned char>(*p - '0') <= 9) ++p;
    std::ptrdiff_t count = p - digits;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') <= 9) ++p;
        count += p - fraction;
    }
    if (count == 0 || (p < end && (*p == 'e' || *p == 'E'))) return nullptr;
    return p;
}
// True when [begin, end) holds a number and nothing after it.
bool is_entire_number(const char* begin, const char* end);
