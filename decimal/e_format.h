// decimal/e_format.h: the "%e" field of the records written back: an optional
// minus sign, one digit, the point, six digits, e, the exponent's sign and at
// least two exponent digits.
#pragma once

// The digits after the point in every "%e" field of the records: printf's
// default precision, which the host reads back.
constexpr int recordPrecision = 6;

// Room for the longest field, "-1.797693e+308", and for "-nan".
constexpr int eFieldSize = 16;

// Writes value as "%e" with the record precision into out[0, eFieldSize)
// and returns the end of the field. The bytes are those of std::to_chars
// with std::chars_format::scientific and precision 6, on every platform and
// in every locale: the value correctly rounded to seven significant digits,
// an exact tie going to the even digit; "inf", "nan" with the value's sign.
// (Some C runtimes' printf write three exponent digits, and printf follows
// the locale's decimal point.)
char* format_e(char* out, double value);
// The same field, every value taken the general way, which the common
// values of format_e skip: the reference that its shorter way is held to.
char* format_e_exactly(char* out, double value);

// The double nearest the number that value's "%e" field shows (ties to
// even): what a reader of the record gets back. Infinities and NaN come
// back as they are.
double printed_value(double value);
