// exchange/number.h: the decimal number rule shared by the exchange file, the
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
// character after the number. Beyond the range of double: +-inf or +-0.
double read_number(const char* begin, const char* end, const char** stop);
// The number at the start of [begin, end), 0 when there is none.
inline double read_number(const char* begin, const char* end)
{
    const char* stop = nullptr;
    return read_number(begin, end, &stop);
}
// True when [begin, end) holds a number and nothing after it.
bool is_entire_number(const char* begin, const char* end);
