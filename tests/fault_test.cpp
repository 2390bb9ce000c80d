// tests/fault_test.cpp: bad input and faults of the file system, through
// runs of the built tool. For each: exit status 0, nothing printed, the
// documented outcome, and no file of the directory touched but the one the
// outcome names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/expected_records.h"
#include "tests/tool_process.h"

namespace fs = std::filesystem;

namespace {

const std::string corner = "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n";
const std::string cornerArc =
    "ci 5.000000e+00 5.000000e+00 5.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";
// Radius 0: the centre is the crossing, which Cramer's rule gives as -0.
const std::string zeroArc =
    "ci -0.000000e+00 -0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00\r\nhr\r\n";

const std::string batch9 = "rem 1\r\nrem 2\r\nrem 3\r\nrem 4\r\nrem 5\r\nrem 6\r\nrem 7\r\nrem 8\r\nrem Radius (mm): 2.5     x\r\n";
const std::string sevenArc =
    "ci 7.000000e+00 7.000000e+00 7.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";
const std::string twoArc =
    "ci 2.500000e+00 2.500000e+00 2.500000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";

// Every file below the directory, with its bytes; directories as "<dir>".
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& root)
{
    Snapshot files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).generic_string();
        files[name] = e.is_directory() ? "<dir>" : read_file(e.path().string());
    }
    return files;
}

void set_mode(const std::string& path, fs::perms mode)
{
    fs::permissions(path, mode, fs::perm_options::replace);
}

struct FaultCase {
    const char* what;
    std::function<void(const TempDir&)> setup;           // files of the directory before the run
    std::function<std::vector<std::string>(const TempDir&)> args;
    Snapshot changes;                                     // names whose bytes change; "" to vanish
    bool unprivileged;                                    // runs as a user, not root
};

std::vector<std::string> exchange_args(const TempDir& d)
{
    return {"/P" + d.path()};
}
std::function<void(const TempDir&)> exchange_with(const std::string& bytes)
{
    return [bytes](const TempDir& d) { write_file(d.file("jwc_temp.txt"), bytes); };
}
std::function<std::vector<std::string>(const TempDir&)> with_args(std::vector<std::string> extra)
{
    return [extra](const TempDir& d) {
        std::vector<std::string> a = {"/P" + d.path()};
        for (const std::string& e : extra) a.push_back(e.compare(0, 2, "/B") == 0 ? "/B" + d.file(e.substr(2)) : e);
        return a;
    };
}
std::function<void(const TempDir&)> corner_and_batch(const std::string& batch)
{
    return [batch](const TempDir& d) {
        write_file(d.file("jwc_temp.txt"), corner);
        write_file(d.file("r.bat"), batch);
    };
}

std::string many_records(int n)
{
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 8);
    for (int i = 0; i < n; ++i) s += "1 1 2 2\n";
    return s;
}

const FaultCase faultCases[] = {
    // The exchange file and its directory.
    {"exchange file missing: the message is written", [](const TempDir&) {}, exchange_args,
     {{"jwc_temp.txt", cannotOpenRecord}}, false},
    {"a directory where the file should be: left alone",
     [](const TempDir& d) { fs::create_directory(d.file("jwc_temp.txt")); }, exchange_args, {}, false},
    {"/P names a file: the path is that name + jwc_temp.txt, the file itself untouched",
     [](const TempDir& d) { write_file(d.file("drawing.txt"), corner); },
     [](const TempDir& d) { return std::vector<std::string>{"/P" + d.file("drawing.txt")}; },
     {{"drawing.txtjwc_temp.txt", cannotOpenRecord}}, false},
    {"/P names a file and a separator: nothing written",
     [](const TempDir& d) { write_file(d.file("drawing.txt"), corner); },
     [](const TempDir& d) { return std::vector<std::string>{"/P" + d.file("drawing.txt") + "/"}; }, {}, false},
#ifndef _WIN32
    {"exchange file not readable but writable: the message replaces it",
     [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         set_mode(d.file("jwc_temp.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
     },
     exchange_args, {{"jwc_temp.txt", cannotOpenRecord}}, true},
    {"exchange file neither readable nor writable: left as it was",
     [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         set_mode(d.file("jwc_temp.txt"), fs::perms::none);
     },
     exchange_args, {}, true},
    {"directory not writable, file writable: rewritten in place",
     [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         set_mode(d.file("jwc_temp.txt"), fs::perms::all);
         set_mode(d.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
     },
     exchange_args, {{"jwc_temp.txt", cornerArc}}, true},
    {"directory not writable, file missing: nothing created",
     [](const TempDir& d) {
         set_mode(d.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
     },
     exchange_args, {}, true},
#endif
    // The exchange file's bytes.
    {"NUL bytes are ordinary characters", exchange_with(std::string("\0\0\n", 3) + "hn 0 0 3 4\n0 0 10 0\n0 0 0 10\n"),
     exchange_args, {{"jwc_temp.txt", cornerArc}}, false},
    {"NUL inside a number ends it", exchange_with(std::string("hn 0 0 3 4\n0 0 10\0x 0\n0 0 0 10\n", 29)),
     exchange_args, {{"jwc_temp.txt", cornerArc}}, false},
    {"a lone CR joins what it separates", exchange_with("hn 0 0 3 4\r0 0 10 0\n0 0 0 10\n"), exchange_args,
     {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"Ctrl-Z inside a line ends the file there", exchange_with("hn 0 0 3 4\n0 0 10\x1a 0\n0 0 0 10\n"),
     exchange_args, {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"a line of several megabytes", exchange_with("rem " + std::string(5 << 20, 'x') + "\r\n" + corner),
     exchange_args, {{"jwc_temp.txt", cornerArc}}, false},
    {"a million line records", exchange_with(many_records(1000000)), exchange_args,
     {{"jwc_temp.txt", notTwoElementsRecord}}, false},
    {"-0 and 1e-400 are numbers, 0x10 starts no line record, nan and inf read as 0",
     exchange_with("hn -0 1e-400 3 4\n0x10 0 10 0\n0 nan 10 inf\n0 0 0 10\n"), exchange_args,
     {{"jwc_temp.txt", cornerArc}}, false},
    {"nan and inf are no line records", exchange_with("hn 0 0 3 4\nnan 0 10 0\ninf 0 0 10\n0 0 0 10\n"),
     exchange_args, {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"1e999 as a coordinate", exchange_with("hn 1e999 0 3 4\n0 0 10 0\n0 0 0 10\n"), exchange_args,
     {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"1e999 as a scale", exchange_with("hs 1e999 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\n" + corner), exchange_args,
     {{"jwc_temp.txt", notTwoElementsRecord}}, false},  // every line is shorter than an infinite tolerance
    // "/R".
    {"/R garbage: not a radius", exchange_with(corner), with_args({"/Rgarbage"}),
     {{"jwc_temp.txt", radiusNotValidRecord}}, false},
    {"/R empty: not a radius", exchange_with(corner), with_args({"/R"}), {{"jwc_temp.txt", radiusNotValidRecord}},
     false},
    {"/R with a huge exponent", exchange_with(corner), with_args({"/R1e99999999999"}),
     {{"jwc_temp.txt", radiusTooLargeRecord}}, false},
    {"/R with a tiny exponent: radius 0", exchange_with(corner), with_args({"/R1e-99999"}),
     {{"jwc_temp.txt", zeroArc}}, false},
    // The batch file.
    {"batch file missing", exchange_with(corner), with_args({"/Bmissing.bat", "/R3"}),
     {{"jwc_temp.txt", batchNotFoundRecord}}, false},
    {"batch file is a directory", [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         fs::create_directory(d.file("r.bat"));
     },
     with_args({"/Br.bat"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false},
#ifndef _WIN32
    {"batch file read-only: not found, left as it was", [](const TempDir& d) {
         corner_and_batch(batch9)(d);
         set_mode(d.file("r.bat"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         set_mode(d.file("jwc_temp.txt"), fs::perms::all);
         set_mode(d.path(), fs::perms::all);
     },
     with_args({"/Br.bat", "/R7"}), {{"jwc_temp.txt", batchNotFoundRecord}}, true},
#endif
    {"batch file empty: radius kept, nothing written", corner_and_batch(""), with_args({"/Br.bat", "/R7"}),
     {{"jwc_temp.txt", sevenArc}}, false},
    {"batch file without a ninth line", corner_and_batch("rem 1\r\nrem 2\r\n"), with_args({"/Br.bat"}),
     {{"jwc_temp.txt", cornerArc}}, false},
    {"batch file with a short ninth line", corner_and_batch(batch9.substr(0, batch9.size() - 19) + "\r\n"),
     with_args({"/Br.bat", "/R7"}), {{"jwc_temp.txt", sevenArc}}, false},
    {"batch file read, then a run that fails keeps it", [](const TempDir& d) {
         write_file(d.file("r.bat"), batch9);
     },
     with_args({"/Br.bat"}), {{"jwc_temp.txt", cannotOpenRecord}}, false},
    {"batch field used", corner_and_batch(batch9), with_args({"/Br.bat"}), {{"jwc_temp.txt", twoArc}}, false},
};

TEST(Faults, EveryOutcomeAsDocumented)
{
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.setup(dir);
        Snapshot expected = snapshot(dir.path());
        for (const auto& change : c.changes) expected[change.first] = change.second;
        const ToolResult r = run_tool(c.args(dir), dir.path(), c.unprivileged);
        set_mode(dir.path(), fs::perms::all);  // lets the snapshot read what the case locked
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (!e.is_directory()) set_mode(e.path().string(), fs::perms::all);
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        const Snapshot after = snapshot(dir.path());
        EXPECT_EQ(expected.size(), after.size());
        for (const auto& file : expected) {
            const auto found = after.find(file.first);
            ASSERT_NE(after.end(), found) << file.first << " is gone";
            EXPECT_TRUE(file.second == found->second)
                << file.first << " holds " << testing::PrintToString(found->second.substr(0, 200));
        }
    }
}

}  // namespace
