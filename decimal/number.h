// decimal/number.h: the decimal number rule shared by the exchange file, the
// batch file's radius field and the "/R" option.
//
// The rule: leading white space, an optional sign, digits with an optional
// point, an optional exponent (e or E, optional sign, digits). The same in
// every C locale; "inf", "nan" and hexadecimal are not numbers. The value is
// the double nearest the number (ties to even), the same bits on every
// platform; beyond the range of double +-inf, below it +-0.
#pragma once

#include <cstddef>
#include <cstdint>

// The white space of the C locale: space, \t, \n, \v, \f and \r. The number
// rule and the layer group's hexadecimal number skip it before reading.
inline bool is_c_space(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Where the reading of a number stands: one state per place in the rule.
enum class NumberState : unsigned char { Start, Sign, Integer, LeadingPoint, Fraction, ExponentMark, ExponentSign, Exponent };

// A decimal number read in pieces, kept in a fixed size whatever its length:
// its sign, its significant digits up to the 800th, a sticky digit for the
// rest, and its decimal exponent. Every halfway point between two adjacent
// doubles has at most 768 significant digits, so beyond the 800th the digits
// only tell whether the number lies exactly on such a point or just past it,
// which the sticky digit (1 when any of them is not 0) still tells.
//
// One of static storage, zero-initialised, is the empty number (no digit,
// value 0), as is any after clear(); NumberScanner::start clears it.
class DecimalNumber {
public:
    void clear()
    {
        exponent_ = 0;
        written_ = 0;
        kept_ = 0;
        digit_ = false;
        negative_ = false;
        writtenNegative_ = false;
        sticky_ = false;
    }
    // The number's double; 0 without a digit.
    double value() const;

    static constexpr int significantDigits = 800;

    // What the reading reports, a run of characters at a time.
    void sign(bool negative) { negative_ = negative; }
    bool begin(const char*) { return false; }  // read on: the digits are kept
    void integer_digits(const char* p, const char* q) { digits(p, q, false); }
    void fraction_digits(const char* p, const char* q) { digits(p, q, true); }
    void exponent_sign(bool negative) { writtenNegative_ = negative; }
    void exponent_digits(const char* p, const char* q);

private:
    void digits(const char* p, const char* q, bool fraction);

    std::int64_t exponent_;  // the number is digits_ x 10^(exponent_ +- written_)
    std::int64_t written_;   // the exponent written after e or E, without its sign
    int kept_;               // significant digits in digits_
    bool digit_;             // a digit at all: "-" and "." are no number
    bool negative_;
    bool writtenNegative_;
    bool sticky_;  // a digit after the 800th significant one is not 0
    // The digits, then room for the sticky digit and an exponent, which
    // value() writes after them to hand the whole over as one text.
    mutable char digits_[significantDigits + 32];
};

// Reads a number in pieces of any size: what a piece leaves open, the next
// goes on with.
class NumberScanner {
public:
    // Begins a number into `into`, which it clears. The white space skipped
    // here is that which can stand inside a token: tab, \v and \f.
    void start(DecimalNumber& into)
    {
        into.clear();
        number_ = &into;
        state_ = NumberState::Start;
    }
    // Takes the characters at the start of [p, end) that continue the number
    // and returns the first that does not (end when all do).
    const char* scan(const char* p, const char* end);
    // Every character taken belongs to the number: false before its first
    // digit, and after an e, or an e and a sign, with no digit yet ("1e" is
    // the number 1 and an e).
    bool complete() const
    {
        return state_ == NumberState::Integer || state_ == NumberState::Fraction || state_ == NumberState::Exponent;
    }
    // A digit was taken: there is a number.
    bool found() const { return state_ == NumberState::Integer || state_ >= NumberState::Fraction; }
    // Characters taken at the end that are not part of the number: that e,
    // or that e and its sign.
    int unused() const
    {
        return state_ == NumberState::ExponentMark ? 1 : state_ == NumberState::ExponentSign ? 2 : 0;
    }

private:
    DecimalNumber* number_ = nullptr;
    NumberState state_ = NumberState::Start;
};

// Reads the number at the start of [begin, end), all white space skipped
// first. Without a number it gives 0 and *stop = begin; otherwise *stop is
// the first character after the number.
double read_number(const char* begin, const char* end, const char** stop);
// The number at the start of [begin, end), 0 when there is none.
inline double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}
// The number at p, as the scanner reads it from its start, when a character
// that cannot go on with it follows it before end: sets *value and returns
// that character. nullptr when p holds no number, and for one that runs on
// to end, where the next piece could go on with it. The common numbers of a
// drawing, read with no scanner state.
const char* read_closed_number(const char* p, const char* end, double* value);
// Where the number at p ends, when it is complete (see NumberScanner) and a
// character follows it before end; nullptr otherwise. Only found, not read.
const char* closed_number_end(const char* p, const char* end);
// Whether a number can begin with c inside a token, where no space stands:
// a digit, a sign, a point, or the white space tab, \v and \f ("\t3" is a
// number).
inline bool may_begin_number(char c)
{
    return static_cast<unsigned char>(c - '0') <= 9 || c == '+' || c == '-' || c == '.' || c == '\t' || c == '\v' ||
           c == '\f';
}
// True when [begin, end) holds a number and nothing after it.
bool is_entire_number(const char* begin, const char* end);
