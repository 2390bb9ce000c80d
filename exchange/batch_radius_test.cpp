// exchange/batch_radius_test.cpp: the radius kept in the batch file, through
// runs of the built tool: the radius used (seen in the arc written) and the
// batch file's bytes afterwards.
#include "exchange/batch_radius.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/expected_records.h"
#include "tests/tool_process.h"

namespace {

// A corner whose arc has centre (R, R) and radius R.
const std::string corner = "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n";

// Eight lines, then a ninth holding the 17 characters before the field.
std::string batch(const std::string& ninth, const std::string& eol = "\r\n", const std::string& tail = "")
{
    std::string text = "@echo off" + eol + "rem radius for the corner tool" + eol;
    for (int i = 3; i <= 8; ++i) text += "rem line " + std::to_string(i) + eol;
    return text + ninth + eol + tail;
}
const std::string prefix = "fillet.exe /P. /R";  // 17 characters

// What the tool writes for the corner when "/R" alone sets this radius text;
// for "" the message that the radius is not valid.
std::string arc_for(const std::string& radiusText)
{
    if (radiusText.empty()) return radiusNotValidRecord;
    return run_on_exchange(corner, {"/R" + radiusText});
}

struct BatchCase {
    const char* what;
    std::string before;
    std::vector<std::string> args;  // "@" stands for the batch file's path
    std::string radiusText;         // the radius the run must use; "" for none valid
    std::string after;              // the batch file afterwards
};

const std::string longLine(3000, 'x');
const std::string sjis = "rem \x8A\xEE\x8F\x80\x93_";  // Shift-JIS text, a 0x5C-free sample
const BatchCase batchCases[] = {
    {"field 5.0 read", batch(prefix + "5.0     rem"), {"/B@"}, "5.0", batch(prefix + "5.0     rem")},
    {"leading spaces", batch(prefix + "  12.5  rem"), {"/B@"}, "12.5", batch(prefix + "  12.5  rem")},
    {"/B then /R writes back", batch(prefix + "5.0     rem"), {"/B@", "/R7.5"}, "7.5",
     batch(prefix + "7.5     rem")},
    {"value cut to 7 characters", batch(prefix + "5.0     rem"), {"/B@", "/R12.345678"}, "12.345678",
     batch(prefix + "12.3456 rem")},
    {"empty /R: no radius, nothing written", batch(prefix + "5.0     rem"), {"/B@", "/R"}, "",
     batch(prefix + "5.0     rem")},
    {"/R before /B writes nothing", batch(prefix + "3.5     rem"), {"/R7.5", "/B@"}, "3.5",
     batch(prefix + "3.5     rem")},
    {"digit in character 25 is read", batch(prefix + "12345678rem"), {"/B@"}, "12345678",
     batch(prefix + "12345678rem")},
    {"LF line ends", batch(prefix + "5.0     rem", "\n"), {"/B@", "/R2.5"}, "2.5",
     batch(prefix + "2.5     rem", "\n")},
    {"a long earlier line is one line", "rem " + longLine + "\r\n" + batch(prefix + "4.0     rem").substr(11),
     {"/B@", "/R2.5"}, "2.5", "rem " + longLine + "\r\n" + batch(prefix + "2.5     rem").substr(11)},
    {"Shift-JIS text and a tail without line end", batch(prefix + "5.0     rem", "\r\n", sjis),
     {"/B@", "/R6"}, "6", batch(prefix + "6       rem", "\r\n", sjis)},
    {"last line without line end", batch(prefix + "5.0     ").substr(0, batch(prefix + "5.0     ").size() - 2),
     {"/B@", "/R6"}, "6", batch(prefix + "6       ").substr(0, batch(prefix + "6       ").size() - 2)},
    {"ninth line of exactly 24 characters", batch(prefix + "5.0    "), {"/B@", "/R6"}, "6",
     batch(prefix + "6      ")},
    {"ninth line of 23 characters: no write", batch(prefix + "5.0   "), {"/B@", "/R6"}, "6",
     batch(prefix + "5.0   ")},
    {"ninth line of 20 characters: read to its end", batch(prefix + "2.5"), {"/B@"}, "2.5", batch(prefix + "2.5")},
    {"ninth line of 17 characters: no number, the next line is not read", batch(prefix, "\n", "7\n"), {"/B@"}, "",
     batch(prefix, "\n", "7\n")},
    {"ninth line of 17 characters: no write", batch(prefix), {"/B@", "/R"}, "", batch(prefix)},
    {"ninth line of 17 characters: a radius not written", batch(prefix), {"/B@", "/R6"}, "6", batch(prefix)},
    {"short ninth line: no radius, not even an earlier /R's", batch("rem"), {"/R3", "/B@"}, "", batch("rem")},
    {"fewer than nine lines", "rem one\r\nrem two\r\n", {"/B@", "/R6"}, "6", "rem one\r\nrem two\r\n"},
    {"fewer than nine lines, no /R: no radius, not the default", "rem one\r\nrem two\r\n", {"/B@"}, "",
     "rem one\r\nrem two\r\n"},
    {"empty file", "", {"/R4", "/B@", "/R6"}, "6", ""},
    {"repeated /B and /R", batch(prefix + "5.0     rem"), {"/B@", "/R1", "/B@", "/R8"}, "8",
     batch(prefix + "8       rem")},
    // Only a radius the construction can use is kept for later runs; a
    // field without one makes the run report it.
    {"blank field", batch(prefix + "        rem"), {"/B@"}, "", batch(prefix + "        rem")},
    {"field without a number", batch(prefix + "abc     rem"), {"/B@"}, "", batch(prefix + "abc     rem")},
    {"negative field", batch(prefix + "-3      rem"), {"/B@"}, "", batch(prefix + "-3      rem")},
    {"blank field, then /R", batch(prefix + "        rem"), {"/B@", "/R2.5"}, "2.5", batch(prefix + "2.5     rem")},
    {"negative /R not written", batch(prefix + "5.0     rem"), {"/B@", "/R-3"}, "", batch(prefix + "5.0     rem")},
    {"/R without a number not written", batch(prefix + "5.0     rem"), {"/B@", "/Rabc"}, "",
     batch(prefix + "5.0     rem")},
    {"/R-0 is zero and written", batch(prefix + "5.0     rem"), {"/B@", "/R-0"}, "-0", batch(prefix + "-0      rem")},
    {"a number with a unit is written as given", batch(prefix + "5.0     rem"), {"/B@", "/R2mm"}, "2",
     batch(prefix + "2mm     rem")},
    {"a short file after an invalid /R: no radius", batch("rem"), {"/Rabc", "/B@"}, "", batch("rem")},
    {"a short file after an invalid and a valid /R: no radius", batch("rem"), {"/Rabc", "/R3", "/B@"}, "",
     batch("rem")},
};

TEST(BatchRadius, FieldReadAndWrittenInPlace)
{
    for (const BatchCase& c : batchCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("r.bat");
        write_file(path, c.before);
        write_file(dir.file("jwc_temp.txt"), corner);
        std::vector<std::string> args = {"/P" + dir.path()};
        for (const std::string& a : c.args) args.push_back(a == "/B@" ? "/B" + path : a);
        const ToolResult r = run_tool(args, dir.path());
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        const std::string exchange = read_file(dir.file("jwc_temp.txt"));
        const std::string batchAfter = read_file(path);
        record_outcome(exchange + batchAfter);
        EXPECT_EQ(arc_for(c.radiusText), exchange);
        EXPECT_EQ(c.after, batchAfter);
    }
}

TEST(BatchRadius, NextRunReadsWhatWasWritten)
{
    TempDir dir;
    const std::string path = dir.file("r.bat");
    write_file(path, batch(prefix + "5.0     rem"));
    write_file(dir.file("jwc_temp.txt"), corner);
    run_tool({"/P" + dir.path(), "/B" + path, "/R12.345678"}, dir.path());
    write_file(dir.file("jwc_temp.txt"), corner);
    run_tool({"/P" + dir.path(), "/B" + path}, dir.path());
    EXPECT_EQ(arc_for("12.3456"), read_file(dir.file("jwc_temp.txt")));

    // A typo leaves the stored radius for the next run.
    write_file(dir.file("jwc_temp.txt"), corner);
    run_tool({"/P" + dir.path(), "/B" + path, "/R-7"}, dir.path());
    EXPECT_EQ(radiusNotValidRecord, read_file(dir.file("jwc_temp.txt")));
    write_file(dir.file("jwc_temp.txt"), corner);
    run_tool({"/P" + dir.path(), "/B" + path}, dir.path());
    EXPECT_EQ(arc_for("12.3456"), read_file(dir.file("jwc_temp.txt")));
}

TEST(BatchRadius, LongBatchPathIsHeldWhole)
{
    TempDir dir;
    const std::string deep = dir.path() + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
    std::filesystem::create_directories(deep);
    const std::string path = deep + "radius.bat";
    write_file(path, batch(prefix + "2.0     rem"));
    EXPECT_EQ(arc_for("2.0"), run_on_exchange(corner, {"/B" + path}));
}

// The batch file shipped for the host: its field reads as 5.0, and a new
// radius changes nothing but the field.
TEST(BatchRadius, SampleBatchFile)
{
    const std::string sample = read_file(build_path(FILLET_SAMPLE_BATCH));
    ASSERT_FALSE(sample.empty());
    TempDir dir;
    const std::string path = dir.file("fillet.bat");
    write_file(path, sample);
    EXPECT_EQ(arc_for("5.0"), run_on_exchange(corner, {"/B" + path}));

    EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path, "/R7.5"}));
    std::string expected = sample;
    std::size_t ninth = 0;
    for (int i = 0; i < 8; ++i) ninth = expected.find('\n', ninth) + 1;
    expected.replace(ninth + 17, 7, "7.5    ");
    EXPECT_EQ(expected, read_file(path));
    EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path}));
    // Its radius line carries the label that marks the line as the one
    // to write into, whatever the field holds.
    EXPECT_EQ(batchRadiusLabel, sample.substr(ninth, 17));
}

// "/R" writes only into a radius line: a ninth line of at least 24
// characters that begins with the label of the shipped batch file, or whose
// characters 18 to 25 hold a number or only spaces. Into any other ninth
// line, a comment that an added or a deleted line moved there, nothing is
// written, and the run uses the "/R" all the same.
struct RadiusLineCase {
    const char* what;
    std::string ninth;
    bool radiusLine;
    std::string before;  // the radius a run without "/R" uses beforehand; "" for none valid
};

const std::string label = "rem Corner R:    ";
const std::string fullWidth = "\x82\x50\x82\x51\x81\x44\x82\x54";  // １２．５ in Shift-JIS
const RadiusLineCase radiusLineCases[] = {
    {"the label and a field", label + "5.0     <- the radius", true, "5.0"},
    {"the label and full-width digits", label + fullWidth + "     <- the radius", true, ""},
    {"the label and a letter l for a 1", label + "l2.5    <- the radius", true, ""},
    {"the label and a blank field, 24 characters", label + "       ", true, ""},
    {"the label, the line too short for the field", label + "abc", false, ""},
    {"another label with a number", "rem Radius (mm): 2.5     x", true, "2.5"},
    {"another label with leading spaces", "rem Radius (mm):   12.5  x", true, "12.5"},
    {"another label with a blank field", "rem Radius (mm):         x", true, ""},
    {"a number in character 25 alone", "rem Radius (mm):        4", true, "4"},
    {"a shifted-in comment", "rem Save this file as ANSI (Shift-JIS) in Notepad", false, ""},
    {"a shifted-in Japanese comment", "rem \x94\xBC\x8C\x61\x82\xF0\x95\xCF\x82\xA6\x82\xE9\x82\xC6\x82\xAB\x82\xCD"
                                      "\x81\x41\x88\xEA\x93\x78\x82\xBE\x82\xAF",
     false, ""},
    {"the label in small letters", "rem corner r:    abc     x", false, ""},
    {"seven spaces, then a letter in character 25", "rem Radius (mm):        x", false, ""},
    {"a sign alone is no number", "rem Radius (mm): -       x", false, ""},
};

TEST(BatchRadius, WrittenOnlyIntoTheRadiusLine)
{
    for (const RadiusLineCase& c : radiusLineCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("r.bat");
        const std::string before = batch(c.ninth);
        write_file(path, before);
        EXPECT_EQ(arc_for(c.before), run_on_exchange(corner, {"/B" + path}));
        EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path, "/R7.5"}));
        std::string after = before;
        if (c.radiusLine) after.replace(before.find(c.ninth) + 17, 7, "7.5    ");
        const std::string batchAfter = read_file(path);
        record_outcome(batchAfter);
        EXPECT_EQ(after, batchAfter);
        // The next run reads what the line holds now.
        EXPECT_EQ(arc_for(c.radiusLine ? "7.5" : c.before), run_on_exchange(corner, {"/B" + path}));
    }
}

// The shipped batch file after the edits a drafter makes by mistake. A line
// added above the radius line or one deleted there leaves a comment in the
// ninth place: every run reports that the radius is not valid, "/R" is used
// for its run and changes no byte, and once the line is repaired "/R"
// stores the radius again. A field typed in full-width digits holds no
// number either; there "/R" stores the radius at once.
TEST(BatchRadius, SampleBatchFileAfterADraftersEdit)
{
    const std::string sample = read_file(build_path(FILLET_SAMPLE_BATCH));
    ASSERT_FALSE(sample.empty());
    // The sample's lines, each with its CR LF.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < sample.size();) {
        const std::size_t end = sample.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "every line of the sample ends with CR LF";
        lines.push_back(sample.substr(at, end + 2 - at));
        at = end + 2;
    }
    ASSERT_GE(lines.size(), 10u);
    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) text += part;
        return text;
    };
    auto with_line = [&](std::size_t after, const std::string& line) {
        std::vector<std::string> edited = lines;
        edited.insert(edited.begin() + static_cast<std::ptrdiff_t>(after), line + "\r\n");
        return join(edited);
    };
    std::vector<std::string> withoutThird = lines;
    withoutThird.erase(withoutThird.begin() + 2);
    std::string fullWidthField = sample;
    const std::size_t field = join(std::vector<std::string>(lines.begin(), lines.begin() + 8)).size() + 17;
    ASSERT_EQ("5.0", fullWidthField.substr(field, 3));
    fullWidthField.replace(field, 3, fullWidth);

    struct {
        const char* what;
        std::string edited;
    } const edits[] = {
        {"line 3 deleted", join(withoutThird)},
        {"a 30-character comment added after line 1", with_line(1, "rem note added by the drafter.")},
        {"a short comment added after line 8", with_line(8, "rem note")},
    };
    std::string repaired = sample;
    repaired.replace(field, 7, "7.5    ");
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        TempDir dir;
        const std::string path = dir.file("fillet.bat");
        write_file(path, e.edited);
        EXPECT_EQ(radiusNotValidRecord, run_on_exchange(corner, {"/B" + path}));
        EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path, "/R7.5"}));
        EXPECT_EQ(e.edited, read_file(path)) << "/R7.5 changed the edited batch file";
        EXPECT_EQ(radiusNotValidRecord, run_on_exchange(corner, {"/B" + path}));
        // The repair: the added line removed, or the deleted one put back.
        write_file(path, sample);
        EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path, "/R7.5"}));
        EXPECT_EQ(repaired, read_file(path));
        EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path}));
    }

    SCOPED_TRACE("the field typed in full-width digits");
    TempDir dir;
    const std::string path = dir.file("fillet.bat");
    write_file(path, fullWidthField);
    EXPECT_EQ(radiusNotValidRecord, run_on_exchange(corner, {"/B" + path}));
    EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path, "/R7.5"}));
    std::string stored = fullWidthField;
    stored.replace(field, 7, "7.5    ");  // the last byte of ５ stays in character 25
    EXPECT_EQ(stored, read_file(path));
    EXPECT_EQ(arc_for("7.5"), run_on_exchange(corner, {"/B" + path}));
}

}  // namespace
