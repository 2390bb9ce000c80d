// decimal/number.h: the decimal number rule shared by the exchange file, the
// batch file's radius field and the "/R" option.
#pragma once

// The white space of the C locale: space, \t, \n, \v, \f and \r. The number
// rule and the layer group's hexadecimal number skip it before reading.
inline bool is_c_space(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Reads the number at the start of [begin, end): leading white space, an
// optional sign, digits with an optional point, an optional exponent. The
// same in every C locale; "inf", "nan" and hexadecimal are not numbers.
// Without a number it gives 0 and *stop = begin; otherwise *stop is the first
// character after the number. The value is the double nearest the number
// (ties to even), the same bits on every platform; beyond the range of
// double +-inf, below it +-0.
double read_number(const char* begin, const char* end, const char** stop);
// The number at the start of [begin, end), 0 when there is none.
inline double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}
// The double nearest the unsigned number [digits, stop) (digits, optional
// point, optional exponent, as read_number takes it after the sign), found
// exactly from any estimate; read_number's own for numbers too long for its
// exact path. Far from the value the search is slow: for tests.
double nearest_double(const char* digits, const char* stop, double estimate);
// True when [begin, end) holds a number and nothing after it.
bool is_entire_number(const char* begin, const char* end);
