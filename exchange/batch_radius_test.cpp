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
    {"ninth line of 17 characters: the next line is not read", batch(prefix, "\n", "7\n"), {"/B@"}, "5",
     batch(prefix, "\n", "7\n")},
    {"ninth line of 17 characters: no write", batch(prefix), {"/B@", "/R"}, "", batch(prefix)},
    {"ninth line of 17 characters: a radius not written", batch(prefix), {"/B@", "/R6"}, "6", batch(prefix)},
    {"short ninth line keeps the radius", batch("rem"), {"/R3", "/B@"}, "3", batch("rem")},
    {"fewer than nine lines", "rem one\r\nrem two\r\n", {"/B@", "/R6"}, "6", "rem one\r\nrem two\r\n"},
    {"fewer than nine lines, no /R: the radius as it was", "rem one\r\nrem two\r\n", {"/B@"}, "5",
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
    {"a short file keeps an invalid radius", batch("rem"), {"/Rabc", "/B@"}, "", batch("rem")},
    {"a short file keeps a valid radius after an invalid field", batch("rem"), {"/Rabc", "/R3", "/B@"}, "3",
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
}

}  // namespace
