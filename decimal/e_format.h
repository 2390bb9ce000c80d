// decimal/e_format.h: the "%e" field of the records written back: an optional
// minus sign, one digit, the point, six digits, e, the exponent's sign and at
// least two exponent digits.
#pragma once

// Room for the longest field, "-1.797693e+308", and for "-nan".
constexpr int eFieldSize = 16;

// Writes value as "%e" with the default precision into out[0, eFieldSize)
// and returns the end of the field. The bytes are those of std::to_chars
// with std::chars_format::scientific and precision 6, on every platform and
// in every locale: the value correctly rounded to seven significant digits,
// an exact tie going to the even digit. (Some C runtimes' printf write three
// exponent digits, and printf follows the locale's decimal point.)
char* format_e(char* out, double value);
