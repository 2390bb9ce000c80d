// exchange/exchange_file_test.cpp: the line syntax and the records read.
#include "exchange/exchange_file.h"

#include <gtest/gtest.h>

#include <string>

#include "geom/elements.h"
#include "tests/tool_process.h"

namespace {

class ExchangeReader : public ::testing::Test {
protected:
    void SetUp() override { reset_elements(); }

    static void lines(const std::string& text) { read_exchange_text(text); }
};

const char allScales100[] = "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\n";

TEST_F(ExchangeReader, ToleranceFollowsTheLayerGroupRecord)
{
    lines(std::string(allScales100) + "lg0\n");
    EXPECT_DOUBLE_EQ(100 * 0.0009, coordTolerance);
    EXPECT_DOUBLE_EQ(100 * 1e-6, fineTolerance);

    // Repeated "lg" records do not compound.
    lines("lg0\n");
    EXPECT_DOUBLE_EQ(100 * 0.0009, coordTolerance);
}

TEST_F(ExchangeReader, LayerGroupBeforeScalesGivesZeroTolerance)
{
    lines(std::string("lg0\n") + allScales100);
    EXPECT_EQ(0.0, coordTolerance);
    EXPECT_EQ(0.0, fineTolerance);
}

TEST_F(ExchangeReader, NoLayerGroupRecordKeepsTheBaseTolerances)
{
    lines(allScales100);
    EXPECT_EQ(0.0009, coordTolerance);
    EXPECT_EQ(1e-6, fineTolerance);
}

struct GroupCase {
    const char* record;
    int group;           // layerGroup afterwards (it starts at 3 here)
    double coordFactor;  // coordTolerance / 0.0009 afterwards
};
// Scale of group g is g + 1; group 3 is selected first.
const GroupCase groupCases[] = {
    {"lgA\n", 10, 11},
    {"lga\n", 10, 11},
    {"lg0x5\n", 5, 6},
    {"lg\n", 3, 4},      // no digit: the group stays, the tolerances are recomputed
    {"lgz\n", 3, 4},
    {"lg 7\n", 3, 4},    // the number belongs in the same token
    {"LG5\n", 3, 1},     // capitals are no "lg" record: nothing happens
    {"lg10\n", 16, 1},   // outside the table: the tolerances stay as they were
    {"lg-1\n", -1, 1},
    {"lg10005\n", 5, 6}, // kept to 16 bits, like "%hx"
    {"lgffffffffffffffffffff\n", -1, 1},
};

TEST_F(ExchangeReader, LayerGroupReadsLikeHexInto16Bits)
{
    for (const GroupCase& c : groupCases) {
        SCOPED_TRACE(c.record);
        reset_elements();
        lines("hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nlg3\n");
        coordTolerance = baseCoordTolerance;  // marks "left as it was"
        lines(c.record);
        EXPECT_EQ(c.group, layerGroup);
        EXPECT_DOUBLE_EQ(c.coordFactor * baseCoordTolerance, coordTolerance);
    }
}

TEST_F(ExchangeReader, ArcRecordsAndTheirAngles)
{
    lines("ci 10 20 5\n");
    EXPECT_EQ(10.0, arcTable[0].cx);
    EXPECT_EQ(20.0, arcTable[0].cy);
    EXPECT_EQ(5.0, arcTable[0].r);
    EXPECT_EQ(0.0, arcTable[0].startAngle);
    EXPECT_EQ(6.2831854, arcTable[0].endAngle);

    lines("ci 10 20 5 90 180\n");
    EXPECT_EQ(1.57079635, arcTable[1].startAngle);  // half the stored pi, not pi / 2
    EXPECT_EQ(3.1415927, arcTable[1].endAngle);

    reset_elements();
    lines("ci 10 20 5 \n");  // the line feed is a fourth token: both angles 0
    EXPECT_EQ(0.0, arcTable[0].startAngle);
    EXPECT_EQ(0.0, arcTable[0].endAngle);
    lines("ci 1 2 3 45");  // a fourth token without a fifth: end angle 0
    EXPECT_EQ(0.785398175, arcTable[1].startAngle);
    EXPECT_EQ(0.0, arcTable[1].endAngle);
}

struct LineSyntaxCase {
    const char* text;
    int lines;  // lineCount afterwards
    double x1, y1, x2, y2;
};
const LineSyntaxCase lineSyntaxCases[] = {
    {"1 2 3 4\n", 1, 1, 2, 3, 4},
    {"   1    2  3 4\n", 1, 1, 2, 3, 4},  // runs of spaces are one separator
    {"1 2 3 4", 1, 1, 2, 3, 4},           // a last line without a line feed
    {"1 2\n", 1, 1, 2, 0, 0},             // missing numbers read as 0
    {"1 abc 3x 4\n", 1, 1, 0, 3, 4},      // malformed numbers read as 0 or as far as they go
    {"5\n", 0, 0, 0, 0, 0},               // its only token carries the line feed
    {"1,2 3 4\n", 0, 0, 0, 0, 0},         // not entirely a number
    {"1\t2 3 4\n", 0, 0, 0, 0, 0},        // a tab is no separator
    {"\n", 0, 0, 0, 0, 0},
    {"    \n", 0, 0, 0, 0, 0},
    {"", 0, 0, 0, 0, 0},
};

TEST_F(ExchangeReader, LineRecordSyntax)
{
    for (const LineSyntaxCase& c : lineSyntaxCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        reset_elements();
        lines(c.text);
        EXPECT_EQ(c.lines, lineCount);
        EXPECT_EQ(c.x1, lineTable[0].x1);
        EXPECT_EQ(c.y1, lineTable[0].y1);
        EXPECT_EQ(c.x2, lineTable[0].x2);
        EXPECT_EQ(c.y2, lineTable[0].y2);
    }
}

TEST_F(ExchangeReader, KeywordsAreExactTokens)
{
    lines("hs\nhs 7\nHS 9\nhn 1 2 3 4\nhn 5 6 7 8\nhnx 9 9 9 9\nci\nCI 1 2 3\n");
    EXPECT_EQ(7.0, scaleTable[0]);  // "hs\n" alone is not the keyword
    EXPECT_EQ(0.0, scaleTable[1]);
    EXPECT_EQ(5.0, hnPoint1.x);  // the second "hn" replaces the first
    EXPECT_EQ(6.0, hnPoint1.y);
    EXPECT_EQ(7.0, hnPoint2.x);
    EXPECT_EQ(8.0, hnPoint2.y);
    EXPECT_EQ(0, arcCount);
}

TEST_F(ExchangeReader, ElementsBeyondTwoAreCountedOnly)
{
    lines("hs 1000 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n1 0 1.0005 1\nlg0\n0 0 1 1\n9 9 9 9\n");
    for (int i = 0; i < 5; ++i) lines("ci 1 1 1\n");
    EXPECT_EQ(3, lineCount);
    EXPECT_EQ(5, arcCount);
    EXPECT_EQ(0.0, lineTable[1].x1);
    EXPECT_EQ(1.0, lineTable[1].x2);
    // The first line was normalised with the fineTolerance in force before "lg".
    EXPECT_NE(0.0, lineTable[0].ny);
}

class ExchangeFile : public ExchangeReader {
protected:
    TempDir dir;
    StatusCode read(const std::string& bytes)
    {
        write_file(dir.file("jwc_temp.txt"), bytes);
        return read_exchange_file(dir.path());
    }
};

TEST_F(ExchangeFile, CarriageReturnsAreDroppedAndCtrlZEndsTheFile)
{
    ASSERT_EQ(Ok, read("1 2 3 4\r\n5 6\r7 8\r\n\x1a" "9 9 9 9\r\n"));
    EXPECT_EQ(2, lineCount);  // nothing after the Ctrl-Z
    EXPECT_EQ(67.0, lineTable[1].y1);  // "6\r7": the CR is not a separator, it is dropped
    EXPECT_EQ(8.0, lineTable[1].x2);
}

TEST_F(ExchangeFile, CtrlZInsideALineEndsItThere)
{
    ASSERT_EQ(Ok, read("1 2 3 4\n5 6 7 8\x1a 9\n"));
    EXPECT_EQ(2, lineCount);
    EXPECT_EQ(8.0, lineTable[1].y2);
}

TEST_F(ExchangeFile, LongLinesAreReadWhole)
{
    // A long "hs" line whose tail would look like a line record if the line
    // were cut into pieces; and lines spanning the reader's buffer.
    std::string hs = "hs";
    for (int i = 0; i < 16; ++i) hs += "            2.000000000000";
    std::string bytes = hs + "\r\nlg0\r\n" + std::string(100000, ' ') + "1 2 3 4\r\n" + "5 6 7 8\r\n";
    ASSERT_EQ(Ok, read(bytes));
    EXPECT_EQ(2, lineCount);
    EXPECT_EQ(2.0, scaleTable[15]);
    EXPECT_DOUBLE_EQ(2 * 0.0009, coordTolerance);
    EXPECT_EQ(4.0, lineTable[0].y2);
    EXPECT_EQ(5.0, lineTable[1].x1);
}

TEST_F(ExchangeFile, MissingFileChangesNothing)
{
    EXPECT_EQ(CannotOpenExchangeFile, read_exchange_file(dir.path()));
    EXPECT_EQ(0, lineCount);
    EXPECT_EQ(0.0009, coordTolerance);
}

}  // namespace
