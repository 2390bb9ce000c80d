// app/usage_test.cpp: the usage and the version a person asks for, through
// runs of the built tool in a folder without an exchange file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/expected_records.h"
#include "tests/tool_process.h"

namespace {

#ifdef _WIN32
const std::string eol = "\r\n";  // standard output in text mode
#else
const std::string eol = "\n";
#endif

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

TEST(Usage, QueriesPrintAndTouchNothing)
{
    const std::string usageArgs[] = {"/?", "-h", "--help"};
    std::string firstUsage;
    for (const std::string& arg : usageArgs) {
        SCOPED_TRACE(arg);
        TempDir dir;
        const ToolResult r = run_tool({arg}, dir.path());
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_TRUE(entries(dir.path()).empty()) << "a file was left in the working folder";
        // What a newcomer needs: the options, the exchange file, the version.
        for (const char* text : {"/P<folder>", "/R<radius>", "/B<batch file>", "jwc_temp.txt",
                                 "fillet " FILLET_VERSION ":", "--version"})
            EXPECT_NE(std::string::npos, r.output.find(text)) << text << " not in:\n" << r.output;
        EXPECT_EQ(eol, r.output.substr(r.output.size() - eol.size()));
        if (firstUsage.empty()) firstUsage = r.output;
        EXPECT_EQ(firstUsage, r.output) << "the three give different usages";
    }

    TempDir dir;
    const ToolResult r = run_tool({"--version"}, dir.path());
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("fillet " FILLET_VERSION + eol, r.output);
    EXPECT_TRUE(entries(dir.path()).empty()) << "a file was left in the working folder";
}

// Only those four, alone and spelled exactly so, are queries: every other
// command line is a run, which finds no exchange file here and says so in
// the one it writes, printing nothing.
TEST(Usage, OtherCommandLinesAreRuns)
{
    const std::vector<std::string> runs[] = {
        {"-H"}, {"--HELP"}, {"/?x"}, {"--versionx"}, {"-help"}, {"/H"}, {"?"}, {"--"},
        {"--help", "--help"}, {"/?", "/P./"}, {"--version", "/R3"}, {"/R3", "-h"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        TempDir dir;
        const ToolResult r = run_tool(args, dir.path());
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        EXPECT_EQ(cannotOpenRecord, read_file(dir.file("jwc_temp.txt")));
    }
}

}  // namespace
