// app/output_test.cpp: the bytes of the records written back.
#include "app/output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/outcome_text.h"

namespace {

TEST(Output, ArcRecordFieldsAndLineEnds)
{
    EXPECT_EQ("ci 1.000000e+01 2.000000e+01 5.000000e+00 9.000000e+01 1.800000e+02 1.000000e+00 "
              "0.000000e+00\r\nhr\r\n",
              format_arc_records({10, 20, 5, 90, 180}));
    // Two exponent digits at least, three when needed, the sign always; rounding to six digits.
    EXPECT_EQ("ci -1.234568e-05 1.000000e+100 0.000000e+00 1.799999e+02 2.700000e+02 1.000000e+00 "
              "0.000000e+00\r\nhr\r\n",
              format_arc_records({-1.2345678e-5, 1e100, 0, 179.9999, 269.9999956}));
}

TEST(Output, MessageRecordsAreShiftJisBytes)
{
    EXPECT_EQ("heJWC_TEMP.TXT can't open\r\n", format_message_record(CannotOpenExchangeFile));
    // 指示交線数が２線ではありません。 with the space before the line end.
    EXPECT_EQ(std::string("he\x8Ew\x8E\xA6\x8C\xF0\x90\xFC\x90\x94\x82\xAA\x82Q\x90\xFC\x82\xC5\x82\xCD"
                          "\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B \r\n"),
              format_message_record(NotTwoElements));
    for (int s = RadiusTooLarge; s <= RadiusNotValid; ++s) {
        const std::string record = format_message_record(static_cast<StatusCode>(s));
        SCOPED_TRACE(record);
        EXPECT_EQ(0u, record.find("he"));
        EXPECT_EQ(record.size() - 2, record.find("\r\n"));  // one line, CR LF once, at its end
    }
}

RadiusHint hint_of(const std::string& text)
{
    RadiusHint hint = {};
    text.copy(hint.text, sizeof hint.text);
    hint.size = static_cast<int>(text.size());
    return hint;
}

std::string message_with(StatusCode status, const std::string& text)
{
    const OutcomeRecords records = message_record(status, hint_of(text));
    return std::string(records.bytes, records.size);
}

TEST(Output, MessagesWithTheRadiusThatFits)
{
    // 内接に対し ｺｰﾅR が大きすぎます。 ｺｰﾅR≦2.499
    EXPECT_EQ(std::string("he\x93\xE0\x90\xDA\x82\xC9\x91\xCE\x82\xB5 \xBA\xB0\xC5R \x82\xAA\x91\xE5\x82\xAB"
                          "\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81" "B \xBA\xB0\xC5R\x81\x85" "2.499\r\n"),
              message_with(RadiusTooLarge, "2.499"));
    // ｺｰﾅR が小さすぎて２要素に接しません。 ｺｰﾅR≧0.00123
    EXPECT_EQ(std::string("he\xBA\xB0\xC5R \x82\xAA\x8F\xAC\x82\xB3\x82\xB7\x82\xAC\x82\xC4\x82Q\x97v"
                          "\x91\x66\x82\xC9\x90\xDA\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81" "B \xBA\xB0\xC5R\x81\x86"
                          "0.00123\r\n"),
              message_with(RadiusTooSmall, "0.00123"));
    // The longest record, a seven-character hint on status 6, stays under 64 bytes.
    EXPECT_EQ(55u, message_with(RadiusTooSmall, "1234000").size());
    EXPECT_GT(64u, message_with(RadiusTooLarge, "1234000").size());
    // No hint, or a status that takes none: today's record.
    for (int s = RadiusTooLarge; s <= RadiusNotValid; ++s) {
        const StatusCode status = static_cast<StatusCode>(s);
        EXPECT_EQ(format_message_record(status), message_with(status, ""));
        if (status != RadiusTooLarge && status != RadiusTooSmall) {
            EXPECT_EQ(format_message_record(status), message_with(status, "2.5"));
        }
    }
}

}  // namespace
