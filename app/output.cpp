// app/output.cpp: the outcome records, written as bytes with explicit CR LF
// line ends so that the file is the same on every platform.
#include "app/output.h"

#include <cstdio>
#include <cstring>

#include "decimal/e_format.h"
#include "exchange/exchange_file.h"
#include "exchange/file_io.h"

// Kept as byte escapes so that no source or compiler encoding can alter them.
const char* const statusMessages[] = {
    nullptr,
    // 内接に対し ｺｰﾅR が大きすぎます。 (the corner radius is too large for the fillet)
    "\223\340\220\332\202\311\221\316\202\265 \272\260\305R "
    "\202\252\221\345\202\253\202\267\202\254\202\334\202\267\201B\n",
    // JWC_TEMP.TXT can't open
    "JWC_TEMP.TXT can't open\n",
    // 基準点が交点にありません。 (the base point is not at an intersection)
    "\212\356\217\200\223_\202\252\214\360\223_\202\311\202\240\202\350\202\334\202\271\202\361\201B\n",
    // 指示交線数が２線ではありません。 (the picked elements are not two; note the space before the line end)
    "\216w\216\246\214\360\220\374\220\224\202\252\202Q\220\374\202\305\202\315"
    "\202\240\202\350\202\334\202\271\202\361\201B \n",
    // /B ｵﾌﾟｼｮﾝ 記載された ?.bat が見つかりません。 (the batch file named with /B is not found)
    "/B \265\314\337\274\256\335 \213L\215\332\202\263\202\352\202\275 \077.bat "
    "\202\252\214\251\202\302\202\251\202\350\202\334\202\271\202\361\201B\n",
    // ｺｰﾅR が小さすぎて２要素に接しません。 (the corner radius is too small to touch both elements)
    "\272\260\305R \202\252\217\254\202\263\202\267\202\254\202\304\202Q\227v\221f\202\311"
    "\220\332\202\265\202\334\202\271\202\361\201B\n",
    // ｺｰﾅR の値が正しくありません。 (the corner radius is not a valid value)
    "\272\260\305R \202\314\222l\202\252\220\263\202\265\202\255\202\240\202\350\202\334"
    "\202\271\202\361\201B\n",
};

namespace {

// What a hint follows: a space, ｺｰﾅR in half-width katakana as in the
// messages, then ≦ (at most, status 1) or ≧ (at least, status 6).
const char radiusAtMost[] = " \272\260\305R\201\205";
const char radiusAtLeast[] = " \272\260\305R\201\206";

bool names_radius(StatusCode status, const RadiusHint& hint)
{
    return hint.size > 0 && (status == RadiusTooLarge || status == RadiusTooSmall);
}

// Messages 1 and 6 with the radius that fits: the text without its line
// feed (theirs is their only one), then the hint, then CR LF.
OutcomeRecords message_with_radius(StatusCode status, const RadiusHint& hint)
{
    OutcomeRecords out;
    char* p = out.bytes;
    char* const end = out.bytes + OutcomeRecords::capacity - 2;  // room for CR LF
    *p++ = 'h';
    *p++ = 'e';
    for (const char* m = statusMessages[status]; *m && *m != '\n' && p < end; ++m) *p++ = *m;
    for (const char* t = status == RadiusTooLarge ? radiusAtMost : radiusAtLeast; *t && p < end; ++t) *p++ = *t;
    for (int i = 0; i < hint.size && p < end; ++i) *p++ = hint.text[i];
    *p++ = '\r';
    *p++ = '\n';
    out.size = static_cast<std::size_t>(p - out.bytes);
    return out;
}

}  // namespace

OutcomeRecords arc_records(const FilletArc& arc)
{
    // Centre, radius, start and end angle in degrees, then the constants 1
    // and 0, whose fields never change and are written as text.
    const double fields[] = {arc.cx, arc.cy, arc.r, arc.startAngle, arc.endAngle};
    static const char tail[] = " 1.000000e+00 0.000000e+00\r\nhr\r\n";  // then the closing record
    static_assert(sizeof "ci" + sizeof fields / sizeof fields[0] * (1 + eFieldSize) + sizeof tail <=
                      OutcomeRecords::capacity,
                  "room for the longest fields");
    OutcomeRecords out;
    char* p = out.bytes;
    *p++ = 'c';
    *p++ = 'i';
    for (double field : fields) {
        *p++ = ' ';
        p = format_e(p, field);
    }
    std::memcpy(p, tail, sizeof tail - 1);
    out.size = static_cast<std::size_t>(p + sizeof tail - 1 - out.bytes);
    return out;
}

// "he" and the message, its line feeds made CR LF. The messages are this
// file's own and all fit, with the longest hint too (status 6 with seven
// characters: 55 bytes with its CR LF); the bound only keeps the buffer safe.
OutcomeRecords message_record(StatusCode status)
{
    OutcomeRecords out;
    char* p = out.bytes;
    char* const end = out.bytes + OutcomeRecords::capacity;
    *p++ = 'h';
    *p++ = 'e';
    for (const char* m = statusMessages[status]; *m && end - p >= 2; ++m) {
        if (*m == '\n') *p++ = '\r';
        *p++ = *m;
    }
    out.size = static_cast<std::size_t>(p - out.bytes);
    return out;
}

OutcomeRecords message_record(StatusCode status, const RadiusHint& hint)
{
    return names_radius(status, hint) ? message_with_radius(status, hint) : message_record(status);
}

StatusCode write_exchange_result(const char* exchangeDir, StatusCode status, const FilletArc& arc,
                                 const RadiusHint& hint)
{
    return write_exchange_result(PathBuffer(exchangeDir, exchangeFileName), status, arc, hint);
}

StatusCode write_exchange_result(const PathBuffer& path, StatusCode status, const FilletArc& arc,
                                 const RadiusHint& hint)
{
    const OutcomeRecords records = status == Ok                  ? arc_records(arc)
                                   : names_radius(status, hint) ? message_with_radius(status, hint)
                                                                : message_record(status);
    // A path too long for any file is one that cannot be opened.
    if (!path.fits() || !replace_file(path.c_str(), records.bytes, records.size)) return CannotOpenExchangeFile;
    return status;
}
