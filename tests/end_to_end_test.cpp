// tests/end_to_end_test.cpp: the built tool run as a process on exchange
// files, compared byte for byte afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/expected_records.h"
#include "tests/tool_process.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const std::string typicalInput =
    "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\nhn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n";


struct RunCase {
    const char* what;
    std::string input;
    std::vector<std::string> args;  // after "/P<dir>"
    std::string expected;
};

const RunCase runCases[] = {
    {"typical run", typicalInput, {}, typicalArc},
    {"LF line ends and Ctrl-Z", "hn 0 0 3 4\n0 0 10 0\n0 0 0 10\n\x1a" "1 1 1 1\n", {}, typicalArc},
    {"a corner away from the origin",
     "10 15 10 40\n0 25 30 25\nhn 10 25 14 29\n",
     {},
     "ci 1.500000e+01 3.000000e+01 5.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    {"/R sets the radius", typicalInput, {"/R2.5"},
     "ci 2.500000e+00 2.500000e+00 2.500000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    {"the last /R counts", typicalInput, {"/R1", "/R2.5"},
     "ci 2.500000e+00 2.500000e+00 2.500000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    {"/R without a number is no radius", typicalInput, {"/Rabc"}, radiusNotValidRecord},
    {"/R0 is a radius", typicalInput, {"/R0"},
     // The crossing comes out of Cramer's rule as -0, and "%e" keeps the sign.
     "ci -0.000000e+00 -0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    {"/r in small letters is ignored", typicalInput, {"/r2.5", "R3", "-R4"}, typicalArc},
    {"line and arc", "5 -20 5 20\nci 0 0 10\nhn 5 8.6602540 7 6\n", {"/R2"},
     "ci 7.000000e+00 3.872983e+00 2.000000e+00 2.895502e+01 1.800000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    {"two arcs", "ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 7.5 9\n", {"/R2"},
     "ci 7.500000e+00 9.367497e+00 2.000000e+00 2.313178e+02 3.086822e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    // The offset circles touch at 2.5, which does not pass; 2.499 gives the arc.
    {"radius too large", "ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 7.5 4\n", {"/R10"},
     radiusTooLargeRecord.substr(0, radiusTooLargeRecord.size() - 2) + " \xBA\xB0\xC5R\x81\x85" "2.499\r\n"},
    {"infinite radius", typicalInput, {"/R1e999"}, radiusTooLargeRecord},

    {"no corner on the elements", "hn 5 5 6 6\n0 0 10 0\n0 0 0 10\n", {}, notAtIntersectionRecord},
    {"parallel lines", "0 0 10 0\n20 0 5 0\nhn 5 0 6 1\n", {}, notAtIntersectionRecord},
    {"empty file", "", {}, notAtIntersectionRecord},
    {"three lines", typicalInput + "1 1 2 2\r\n", {}, notTwoElementsRecord},
    {"two lines and an arc", typicalInput + "ci 0 0 1\r\n", {}, notTwoElementsRecord},
    {"infinite indicated point", "hn 1e999 0 3 4\n0 0 10 0\n0 0 0 10\n", {}, notAtIntersectionRecord},
    {"infinite end point still gives a line", "hn 0 0 3 4\n0 0 1e999 0\n0 0 0 10\n", {}, typicalArc},
};

TEST(EndToEnd, RewritesTheExchangeFile)
{
    for (const RunCase& c : runCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, run_on_exchange(c.input, c.args));
    }
}

// A radius is valid when the text that last set it starts with a number and
// that number is not below zero; the check comes right before the
// construction, so every outcome reached earlier stays as it was.
TEST(EndToEnd, RadiusMustBeANumberNotBelowZero)
{
    const std::string twoAndAHalf =
        "ci 2.500000e+00 2.500000e+00 2.500000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";
    const struct {
        const char* what;
        std::string input;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"empty", typicalInput, {"/R"}, radiusNotValidRecord},
        {"a sign alone", typicalInput, {"/R-"}, radiusNotValidRecord},
        {"a point alone", typicalInput, {"/R."}, radiusNotValidRecord},
        {"inf is no number", typicalInput, {"/Rinf"}, radiusNotValidRecord},
        {"nan is no number", typicalInput, {"/Rnan"}, radiusNotValidRecord},
        {"spaces alone", typicalInput, {"/R   "}, radiusNotValidRecord},
        {"negative", typicalInput, {"/R-3"}, radiusNotValidRecord},
        {"negative beyond range", typicalInput, {"/R-1e999"}, radiusNotValidRecord},
        {"the smallest negative", typicalInput, {"/R-4.9e-324"}, radiusNotValidRecord},
        {"-0 is zero",
         typicalInput,
         {"/R-0"},
         "ci -0.000000e+00 -0.000000e+00 -0.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00\r\nhr\r\n"},
        {"a number with a unit keeps the number", typicalInput, {"/R2.5mm"}, twoAndAHalf},
        {"leading spaces", typicalInput, {"/R  2.5"}, twoAndAHalf},
        {"a later valid radius counts", typicalInput, {"/Rabc", "/R2.5"}, twoAndAHalf},
        {"a later invalid radius counts", typicalInput, {"/R2.5", "/Rabc"}, radiusNotValidRecord},
        {"no corner on the elements comes first", "hn 5 5 6 6\n0 0 10 0\n0 0 0 10\n", {"/R-3"},
         notAtIntersectionRecord},
        {"three lines come first", typicalInput + "1 1 2 2\r\n", {"/Rabc"}, notTwoElementsRecord},
        {"one element comes first", "0 0 10 0\n", {"/Rabc"}, notAtIntersectionRecord},
        {"a line and an arc", "5 -20 5 20\nci 0 0 10\nhn 5 8.6602540 7 6\n", {"/R-2"}, radiusNotValidRecord},
        {"two arcs", "ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 7.5 9\n", {"/R"}, radiusNotValidRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, run_on_exchange(c.input, c.args));
    }
}

// A line whose end points coincide within the coordinate tolerance has no
// direction and is no element: the count of two elements is not met.
TEST(EndToEnd, LineWithoutLengthIsNoElement)
{
    const struct {
        const char* what;
        std::string input;
        std::string expected;
    } cases[] = {
        {"two lines", "hn 0 0 3 4\n0 0 10 0\n0 0 0.0004 0.0004\n", notTwoElementsRecord},
        {"the first of two lines", "hn 0 0 3 4\n0 0 0.0008 0\n0 0 0 10\n", notTwoElementsRecord},
        {"a line and an arc", "hn 10 0 12 3\n14 0 14 0.0005\nci 0 0 10\n", notTwoElementsRecord},
        {"just long enough: the sum of |dx| and |dy| reaches the tolerance", "hn 0 0 3 4\n0 0 10 0\n0 0 0 0.0009\n",
         typicalArc},
        {"the tolerance in force when the line is read",
         "hs 10 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nhn 0 0 3 4\n0 0 10 0\n0 0 0 0.005\nlg0\n", typicalArc},
        {"read after the tolerance grew", "hs 10 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\nhn 0 0 3 4\n0 0 10 0\n0 0 0 0.005\n",
         notTwoElementsRecord},
        {"one line alone", "hn 0 0 3 4\n0 0 0 0\n", notAtIntersectionRecord},
        {"three elements", "hn 0 0 3 4\n0 0 10 0\n0 0 0 10\n5 5 5 5\n", notTwoElementsRecord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, run_on_exchange(c.input));
    }
}

std::string padding_lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "rem padding line\r\n";
    return s;
}

// Inputs right at a boundary of a tolerance or of the reader: each comes out
// differently from the input just across it.
const RunCase boundaryCases[] = {
    {"end points 0.0009 apart by |dx| + |dy| make a line", "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 0.0009\r\n", {},
     typicalArc},
    // 1 0 1.0005 1 is vertical by the fine tolerance of scale 1000, not of scale 1.
    {"the fine tolerance follows the layer group",
     "hs 1 1 1 1000 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg3\r\n1 0 1.0005 1\r\n0 0 10 0\r\nhn 1 0 4 4\r\n", {"/R2"},
     "ci 3.000000e+00 2.000000e+00 2.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    {"Ctrl-Z ends the file, not only the piece of it read at once",
     typicalInput + "\x1a" + padding_lines(6000) + "1 1 2 2\r\n", {}, typicalArc},
    {"a last line of one number and CR LF is no line record", typicalInput + "7\r\n", {}, typicalArc},
};

TEST(EndToEnd, BoundariesOfTheTolerancesAndTheReader)
{
    for (const RunCase& c : boundaryCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, run_on_exchange(c.input, c.args));
    }
}

// Two lines from the origin, up and (nearly) down, read at scale 0.1: their
// directions differ from a straight line by dx / 10 radians.
std::string nearly_straight(const char* dx, bool exchanged = false)
{
    const std::string up = "0 0 0 10\r\n";
    const std::string down = std::string("0 0 ") + dx + " -10\r\n";
    return "hs 0.1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\nhn 0 0 -3 -4\r\n" + (exchanged ? down + up : up + down);
}

// The line y = 0 and the circle below it that touches it at the origin, the
// side point above the line and outside the circle.
const std::string touchingFromBelow = "-20 0 20 0\r\nci 0 -10 10\r\nhn 0 0 3 4\r\n";

// Corners at the edge of having a fillet at all.
const RunCase edgeCorners[] = {
    // Lines 2e-7 radians from straight: both contact points lie straight right
    // of the centre, one angle prints as 3.600000e+02, the other as
    // 0.000000e+00. The same direction: the lines are as good as parallel.
    {"nearly straight: 360 and 0 print as one direction", nearly_straight("-2e-06"), {"/R1"},
     notAtIntersectionRecord},
    {"nearly straight, lines exchanged", nearly_straight("-2e-06", true), {"/R1"}, notAtIntersectionRecord},
    {"nearly straight, the default radius", nearly_straight("-2e-06"), {}, notAtIntersectionRecord},
    {"ten times as far from straight: an arc from 359.9999 to 0", nearly_straight("-2e-05"), {"/R1"},
     "ci -1.000000e+00 1.017008e-06 1.000000e+00 3.599999e+02 0.000000e+00 1.000000e+00 0.000000e+00\r\nhr\r\n"},
    // The line moved up by R always touches the circle grown by R, and
    // touching counts as missing: no radius fits, larger or smaller.
    {"a circle touching the line from the far side", touchingFromBelow, {}, radiusTooLargeRecord},
    {"the same, a small radius", touchingFromBelow, {"/R1"}, radiusTooLargeRecord},
    {"the same, a large radius", touchingFromBelow, {"/R50"}, radiusTooLargeRecord},
};

TEST(EndToEnd, CornersAtTheEdgeOfAFillet)
{
    for (const RunCase& c : edgeCorners) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, run_on_exchange(c.input, c.args));
    }
}

TEST(EndToEnd, WithoutArgumentsUsesTheWorkingDirectory)
{
    TempDir dir;
    write_file(dir.file("jwc_temp.txt"), typicalInput);
    const ToolResult r = run_tool({}, dir.path());
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ(typicalArc, read_file(dir.file("jwc_temp.txt")));

    // "/P" with its value as the next argument sets an empty directory: the
    // working directory again.
    write_file(dir.file("jwc_temp.txt"), typicalInput);
    EXPECT_EQ(0, run_tool({"/P", dir.path()}, dir.path()).exitStatus);
    EXPECT_EQ(typicalArc, read_file(dir.file("jwc_temp.txt")));
}

TEST(EndToEnd, DirectoryThatDoesNotExistIsLeftAlone)
{
    TempDir dir;
    const ToolResult r = run_tool({"/P" + dir.path() + "missing/"}, dir.path());
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("", r.output);
    EXPECT_FALSE(file_exists(dir.file("missing")));
}

// Directories as the host gives them: with spaces, and in the system's narrow
// code page, which on a Japanese system is CP932, whose trail bytes can be
// 0x5C, the backslash.
TEST(EndToEnd, DirectoryNamesAsTheHostGivesThem)
{
    struct {
        const char* what;
        std::string name;
    } const names[] = {
        {"spaces", "my drawings  2026"},
        {"CP932 with a 0x5C trail byte", "\x90\x7D\x96\xCA \x95\x5C"},  // 図面 表
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
#ifdef _WIN32
        if (n.name[0] & 0x80 && GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page 932";
        TempDir dir;
        const std::string sub = dir.path() + n.name + "\\";
        ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
#else
        TempDir dir;
        const std::string sub = dir.path() + n.name + "/";
        ASSERT_TRUE(std::filesystem::create_directory(sub));
#endif
        write_file(sub + "jwc_temp.txt", typicalInput);
        const ToolResult r = run_tool({"/P" + sub}, dir.path());
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ(typicalArc, read_file(sub + "jwc_temp.txt"));
    }
}

#ifdef _WIN32

std::wstring wide_acp(const std::string& text)
{
    std::wstring out(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) - 1 : 0);
    return out;
}

bool write_wide(const std::wstring& path, const std::string& bytes)
{
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    return CloseHandle(h) && ok;
}

std::string read_wide(const std::wstring& path)
{
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
    std::string bytes;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
    CloseHandle(h);
    return bytes;
}

// Folder names as the wide command line gives them, whatever the ANSI code
// page: Japanese, and a character outside the Basic Multilingual Plane (a
// surrogate pair), which not even code page 932 holds. The tool, started
// with a wide command line as cmd starts it, reads the radius from the
// batch file there and writes the arc there.
TEST(EndToEnd, WideDirectoryNamesUnderAnyCodePage)
{
    struct {
        const char* what;
        std::wstring name;
    } const names[] = {
        {"Japanese", L"\u56F3\u9762 \u8868"},                      // 図面 表
        {"outside the BMP", L"\U00020BB7\u91CE\u5BB6"},            // 𠮷野家
    };
    const std::string batch = "rem 1\r\nrem 2\r\nrem 3\r\nrem 4\r\nrem 5\r\nrem 6\r\nrem 7\r\nrem 8\r\n"
                              "rem Radius (mm): 2.5     x\r\n";
    const std::string arc =
        "ci 2.500000e+00 2.500000e+00 2.500000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";
    const std::wstring exe = wide_acp(build_path(FILLET_EXE));
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        TempDir dir;
        const std::wstring sub = wide_acp(dir.path()) + n.name + L"\\";
        ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr)) << GetLastError();
        ASSERT_TRUE(write_wide(sub + L"jwc_temp.txt", typicalInput));
        ASSERT_TRUE(write_wide(sub + L"r.bat", batch));
        // The folder's closing backslash doubled before the quote.
        std::wstring line = L"\"" + exe + L"\" \"/P" + sub + L"\\\" \"/B" + sub + L"r.bat\"";
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        CloseHandle(pi.hThread);
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD status = 1;
        GetExitCodeProcess(pi.hProcess, &status);
        CloseHandle(pi.hProcess);
        EXPECT_EQ(0u, status);
        EXPECT_EQ(arc, read_wide(sub + L"jwc_temp.txt"));
        EXPECT_EQ(batch, read_wide(sub + L"r.bat"));
    }
}

#endif

TEST(EndToEnd, LongDirectoryIsHeldWhole)
{
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 6; ++i) deep += std::string(40, static_cast<char>('a' + i)) + "/";
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    ASSERT_GT(deep.size(), 200u);
    write_file(deep + "jwc_temp.txt", typicalInput);
    EXPECT_EQ(0, run_tool({"/P" + deep}, dir.path()).exitStatus);
    EXPECT_EQ(typicalArc, read_file(deep + "jwc_temp.txt"));
}

}  // namespace

namespace {

// Every bundled example gives the bytes stored beside it.
TEST(EndToEnd, BundledExamples)
{
    std::vector<std::filesystem::path> examples;
    for (const auto& entry : std::filesystem::directory_iterator(build_path(FILLET_EXAMPLES)))
        if (entry.path().extension() == ".txt") examples.push_back(entry.path());
    std::sort(examples.begin(), examples.end());
    int seen = 0;
    for (const std::filesystem::path& example : examples) {
        SCOPED_TRACE(example.string());
        std::filesystem::path expected = example;
        expected.replace_extension(".expected");
        EXPECT_EQ(read_file(expected.string()), run_on_exchange(read_file(example.string())));
        ++seen;
    }
    EXPECT_EQ(3, seen);
}

}  // namespace
