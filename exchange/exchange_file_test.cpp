// exchange/exchange_file_test.cpp: the line syntax and the records read.
#include "exchange/exchange_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "geom/elements.h"
#include "tests/tool_process.h"

namespace {

class ExchangeReader : public ::testing::Test {
protected:
    void SetUp() override { reset_elements(); }

    static void lines(const std::string& text) { read_exchange_text(text); }

    // The bytes handed to the reader in pieces of the size given, as a file
    // is read in blocks.
    static void lines_in_pieces(const std::string& text, std::size_t piece)
    {
        std::string bytes = text;
        read_exchange_pieces(&bytes[0], bytes.size(), piece);
    }
};

const char allScales100[] = "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\n";

struct ToleranceCase {
    const char* what;
    std::string text;
    double coord, fine;  // coordTolerance and fineTolerance afterwards
};
const ToleranceCase toleranceCases[] = {
    {"scales, then the layer group", std::string(allScales100) + "lg0\n", 100 * 0.0009, 100 * 1e-6},
    {"repeated \"lg\" records do not compound", std::string(allScales100) + "lg0\nlg0\n", 100 * 0.0009,
     100 * 1e-6},
    {"layer group before the scales: scale 0", std::string("lg0\n") + allScales100, 0.0, 0.0},
    {"no layer group record: the base tolerances", allScales100, 0.0009, 1e-6},
    {"the scales after the last layer group change nothing", std::string(allScales100) + "lg0\n" +
     "hs 1000 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", 100 * 0.0009, 100 * 1e-6},
    {"each layer group from the scales before it", "hs 2 3\nlg1\nhs 5 7\nlg0\nhs 9\n", 5 * 0.0009, 5 * 1e-6},
    {"a shorter record after a longer: a group it does not give is 0",
     "hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nhs 5 6\nlg3\n", 0.0, 0.0},
    {"the last group, its token carrying the line feed",
     "hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0.333333333333333\nlgf\n", 0.333333333333333 * 0.0009,
     0.333333333333333 * 1e-6},
    {"a scale of 17 digits after a long run of spaces",
     "hs 1 2 3 4 5 6 7 8 9" + std::string(37, ' ') + "0.016666666666666666 11\nlg9\n", 0.016666666666666666 * 0.0009,
     0.016666666666666666 * 1e-6},
    {"a token of a tab alone is no number, the next token is not read for it", "hs \t 7\nlg0\n", 0.0, 0.0},
    {"the token after it", "hs \t 7\nlg1\n", 7 * 0.0009, 7 * 1e-6},
};

TEST_F(ExchangeReader, TolerancesFollowTheLayerGroupRecord)
{
    for (const ToleranceCase& c : toleranceCases) {
        SCOPED_TRACE(c.what);
        reset_elements();
        lines(c.text);
        EXPECT_DOUBLE_EQ(c.coord, coordTolerance);
        EXPECT_DOUBLE_EQ(c.fine, fineTolerance);
    }
}

TEST_F(ExchangeReader, TolerancesTakeTheScalesInForceAtTheLayerGroupRecord)
{
    // Of several "hs" records, the one before "lg" sets the tolerances and
    // the last one stays in scaleTable; read whole and byte by byte.
    const std::string text = "hs 3 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nhs 2 1 1 1 1 1 1 1 1 1 1 1 1 1 1 4\r\nlg0\r\n"
                             "hs 7 1 1 1 1 1 1 1 1 1 1 1 1 1 1 8\r\n0 0 1 1\r\n";
    for (std::size_t piece : {text.size(), std::size_t{1}}) {
        SCOPED_TRACE(piece);
        reset_elements();
        lines_in_pieces(text, piece);
        EXPECT_DOUBLE_EQ(2 * 0.0009, coordTolerance);
        EXPECT_DOUBLE_EQ(2 * 1e-6, fineTolerance);
        EXPECT_EQ(7.0, layer_scale(0));
        EXPECT_EQ(8.0, layer_scale(15));
    }
}

TEST_F(ExchangeReader, ScalesAreReadTokenByToken)
{
    // Repeated, changing and missing scales; the last token carries the line feed.
    lines("hs 1 1 2 2 1 10 1.0 1.0 -3 -3 1e1 1e1 5 5 5\n");
    const double expected[layerGroupCount] = {1, 1, 2, 2, 1, 10, 1, 1, -3, -3, 10, 10, 5, 5, 5, 0};
    for (int g = 0; g < layerGroupCount; ++g) EXPECT_EQ(expected[g], layer_scale(g)) << "group " << g;
}

// A scale read from the stored text, as the first word, closed by the space
// after it, and as the last, which ends where the text ends.
TEST_F(ExchangeReader, ScaleWordsClosedAndAtTheTextsEnd)
{
    struct Case {
        const char* word;
        double value;
    };
    const Case cases[] = {
        {"0.333333333333333", 0.333333333333333}, {"0.0333333333333333", 0.0333333333333333},
        {"12.75", 12.75}, {"-0.5", -0.5}, {"+2.", 2.0}, {".25", 0.25}, {"1e-3", 1e-3}, {"1e", 1.0},
        {"7x", 7.0}, {"x", 0.0}, {"-", 0.0}, {"123456789012345678901", 123456789012345678901.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::string ones;
        for (int g = 1; g < layerGroupCount; ++g) ones += " 1";
        reset_elements();
        lines(std::string("hs ") + c.word + ones + "\r\n");
        EXPECT_EQ(c.value, layer_scale(0)) << "first";
        reset_elements();
        lines("hs" + ones + " " + c.word + "\r\n");
        EXPECT_EQ(c.value, layer_scale(layerGroupCount - 1)) << "last";
    }
}

// The last "hs" record is kept as text while it fits, and read scale by
// scale when it does not: records on either side of that limit, with
// carriage returns inside and before the line feed, give the scales their
// tokens hold, read whole and byte by byte.
TEST_F(ExchangeReader, ScalesOfAnyLengthOfRecord)
{
    struct Case {
        const char* what;
        std::size_t spaces;  // before each scale
        const char* crs;     // after each scale
    };
    const Case cases[] = {
        {"short", 1, ""},
        {"just within the text kept", 14, ""},  // 16 x (14 + 2) = 256 characters
        {"one over it", 14, " "},
        {"within it once the CRs are gone", 14, "\r"},
        {"far over it, CRs inside", 40, "\r"},
    };
    for (const Case& c : cases) {
        std::string text = "hs";
        for (int g = 0; g < layerGroupCount; ++g)
            text += std::string(c.spaces, ' ') + std::to_string(g % 10) + (g < 10 ? "" : "\r") + "." + c.crs;
        text += "\r\nlg7\r\n";
        for (std::size_t piece : {text.size(), std::size_t{1}}) {
            SCOPED_TRACE(testing::Message() << c.what << ", pieces of " << piece);
            reset_elements();
            lines_in_pieces(text, piece);
            for (int g = 0; g < layerGroupCount; ++g) EXPECT_EQ(g % 10, layer_scale(g)) << "group " << g;
            EXPECT_DOUBLE_EQ(7 * 0.0009, coordTolerance);
        }
    }
}

struct GroupCase {
    const char* record;
    int group;     // layerGroup afterwards (it starts at 3 here)
    double factor; // coordTolerance / 0.0009 and fineTolerance / 1e-6 afterwards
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
        for (std::size_t piece : {std::size_t{64}, std::size_t{1}}) {  // whole, and byte by byte
            reset_elements();
            lines("hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nlg3\n");
            coordTolerance = baseCoordTolerance;  // marks "left as it was"
            fineTolerance = baseFineTolerance;
            lines_in_pieces(c.record, piece);
            EXPECT_EQ(c.group, layerGroup) << "pieces of " << piece;
            EXPECT_DOUBLE_EQ(c.factor * baseCoordTolerance, coordTolerance);
            EXPECT_DOUBLE_EQ(c.factor * baseFineTolerance, fineTolerance);
        }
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
    EXPECT_EQ(1.57079635, arcTable[1].startAngle);  // half the stored pi, to the last bit
    EXPECT_EQ(3.1415927, arcTable[1].endAngle);

    // The line feed is a fourth token: both angles 0. With CR LF the line is
    // handed on in place, the line feed moved back over the CR.
    for (const char* record : {"ci 10 20 5 \n", "ci 10 20 5 \r\n"}) {
        reset_elements();
        lines(record);
        EXPECT_EQ(0.0, arcTable[0].startAngle) << record;
        EXPECT_EQ(0.0, arcTable[0].endAngle) << record;
    }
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

// The text with each line feed as the CAD program writes it: CR LF.
std::string with_crlf(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Feeds the bytes to the reader in pieces of the given size, as it reads a file.
void read_in_pieces(std::string bytes, std::size_t piece)
{
    read_exchange_pieces(&bytes[0], bytes.size(), piece);
}

constexpr std::size_t readerPiece = exchangeChunkSize;

// Every row with LF and with CR LF line ends, each in one piece, in pieces of
// one byte, and in pieces of 64 KiB behind a line of spaces that puts a piece
// end in the middle of the row. CR LF and LF lines take different paths
// through the reader, and a line inside a piece another path than one that
// runs on into the next.
TEST_F(ExchangeReader, LineRecordSyntax)
{
    for (const LineSyntaxCase& c : lineSyntaxCases) {
        for (const bool crlf : {false, true}) {
            const std::string eol = crlf ? "\r\n" : "\n";
            const std::string text = crlf ? with_crlf(c.text) : std::string(c.text);
            const std::string padded = std::string(readerPiece - text.size() / 2 - eol.size(), ' ') + eol + text;
            const struct {
                const char* name;
                std::string bytes;
                std::size_t piece;
            } splits[] = {
                {"one piece", text, text.size() + 1},
                {"pieces of 1 byte", text, 1},
                {"pieces of 64 KiB", padded, readerPiece},
            };
            for (const auto& split : splits) {
                SCOPED_TRACE(testing::Message() << testing::PrintToString(text) << ", " << split.name);
                reset_elements();
                read_in_pieces(split.bytes, split.piece);
                EXPECT_EQ(c.lines, lineCount);
                EXPECT_EQ(c.x1, lineTable[0].x1);
                EXPECT_EQ(c.y1, lineTable[0].y1);
                EXPECT_EQ(c.x2, lineTable[0].x2);
                EXPECT_EQ(c.y2, lineTable[0].y2);
            }
        }
    }
}

TEST_F(ExchangeReader, KeywordsAreExactTokens)
{
    lines("hs\nhs 7\nHS 9\nhn 1 2 3 4\nhn 5 6 7 8\nhnx 9 9 9 9\nci\nCI 1 2 3\n");
    EXPECT_EQ(7.0, layer_scale(0));  // "hs\n" alone is not the keyword
    EXPECT_EQ(0.0, layer_scale(1));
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

struct BeyondCase {
    const char* text;  // after two lines and two arcs, which are stored
    int lines, arcs;   // lineCount and arcCount afterwards
    int group;         // layerGroup afterwards
};
const BeyondCase beyondCases[] = {
    {"1 2 3 4\r\n", 3, 2, 0},
    {"  -1.5e2 2 3 4\r\n", 3, 2, 0},
    {"ci 1 1 1\r\n", 2, 3, 0},
    {"1\r2 3\r4\r\n", 3, 2, 0},     // a CR inside the first token is dropped: "12"
    {" \r 1 2\r\n", 3, 2, 0},        // and inside the leading spaces
    {"c\ri 1 1 1\r\n", 2, 3, 0},     // "ci" once the CR is gone
    {"l\rg5\r\n", 2, 2, 5},          // "lg5"
    {"lg7\r\n", 2, 2, 7},
    {"1.5 2\r5 3.25 4\r\n", 3, 2, 0},  // a CR after the first token changes nothing here
    {"5\r\n", 2, 2, 0},              // one number and the line feed: no line record
    {"ci\r\n", 2, 2, 0},             // a keyword alone carries the line feed
    {"1x 2 3 4\r\n", 2, 2, 0},
    {"ci1 1 1\r\n", 2, 2, 0},
    {"\r\n", 2, 2, 0},
    {"   \r\n", 2, 2, 0},
    {"\r", 2, 2, 0},
    {"1 2 3 4", 3, 2, 0},              // the last line, without its line feed
};

// Lines beyond the stored ones are decided by their first token; each row
// in one piece and byte by byte, with CR LF and with LF line ends.
TEST_F(ExchangeReader, LinesBeyondTheStoredAreCountedByTheirFirstToken)
{
    const std::string stored = "0 0 1 0\r\n0 0 0 1\r\nci 0 0 1\r\nci 5 5 1\r\n";
    for (const BeyondCase& c : beyondCases) {
        for (bool crlf : {true, false}) {
            std::string text = stored + c.text + "\r\n" + c.text;
            if (!crlf) {
                for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
            }
            for (std::size_t piece : {text.size(), std::size_t{1}}) {
                SCOPED_TRACE(testing::Message() << '"' << c.text << "\" crlf " << crlf << " piece " << piece);
                reset_elements();
                lines_in_pieces(text, piece);
                // Twice the row: the counts rise twice over the stored two.
                EXPECT_EQ(2 + 2 * (c.lines - 2), lineCount);
                EXPECT_EQ(2 + 2 * (c.arcs - 2), arcCount);
                EXPECT_EQ(c.group, layerGroup);
                EXPECT_EQ(1.0, lineTable[1].y2);
                EXPECT_EQ(5.0, arcTable[1].cx);
            }
        }
    }
}

class ExchangeFile : public ExchangeReader {
protected:
    TempDir dir;
    StatusCode read(const std::string& bytes)
    {
        write_file(dir.file("jwc_temp.txt"), bytes);
        return read_exchange_file(dir.path().c_str());
    }
};

TEST_F(ExchangeFile, CarriageReturnsAreDroppedAndCtrlZEndsTheFile)
{
    ASSERT_EQ(Ok, read("1 2 3 4\r\n5 6\r7 8\r\n\x1a" "9 9 9 9\r\n"));
    EXPECT_EQ(2, lineCount);  // nothing after the Ctrl-Z
    EXPECT_EQ(67.0, lineTable[1].y1);  // "6\r7": the CR is not a separator, it is dropped
    EXPECT_EQ(8.0, lineTable[1].x2);
}

TEST_F(ExchangeFile, CtrlZEndsTheWholeFileNotOnlyItsPiece)
{
    // The padding puts the last line record in a later piece of the read.
    std::string bytes = "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n\x1a";
    for (int i = 0; i < 6000; ++i) bytes += "rem padding line\r\n";
    ASSERT_GT(bytes.size(), 64 * 1024u);
    ASSERT_EQ(Ok, read(bytes + "1 1 2 2\r\n"));
    EXPECT_EQ(2, lineCount);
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
    EXPECT_EQ(2.0, layer_scale(15));
    EXPECT_DOUBLE_EQ(2 * 0.0009, coordTolerance);
    EXPECT_EQ(4.0, lineTable[0].y2);
    EXPECT_EQ(5.0, lineTable[1].x1);
}

TEST_F(ExchangeFile, MissingFileChangesNothing)
{
    EXPECT_EQ(CannotOpenExchangeFile, read_exchange_file(dir.path().c_str()));
    EXPECT_EQ(0, lineCount);
    EXPECT_EQ(0.0009, coordTolerance);
}

}  // namespace
