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

}  // namespace
