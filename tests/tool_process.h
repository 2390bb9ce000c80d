// tests/tool_process.h: running the built tool as a process on files in a
// temporary directory, as the host does.
#pragma once

#include <string>
#include <vector>

#include "tests/file_bytes.h"

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory as the tool's "/P" takes it: ending in its separator.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// A path of the build tree (the tool, the examples) as this platform opens it.
std::string build_path(const char* path);

bool file_exists(const std::string& path);

// A program a test runs beside the tool (strace, GNU time, setfacl, ...): ""
// when it is on PATH, else one line naming the Debian package that holds it.
std::string missing_program(const std::string& program);

// Fails the test at once, in that one line, when the program is missing, so
// that no row of a table runs without it.
#define REQUIRE_PROGRAM(program)                                          \
    do {                                                                  \
        const std::string fillet_missing_ = missing_program(program);     \
        if (!fillet_missing_.empty()) GTEST_FAIL() << fillet_missing_;    \
    } while (false)

struct ToolResult {
    int exitStatus;
    std::string output;  // what the tool printed on stdout and stderr together
    std::string guard = {};  // why the hang guard ended the run; empty when it ended by itself
};

// How a run is held, beyond its arguments and working directory.
struct RunOptions {
    // POSIX: when the tests run as root, the tool runs as the user nobody, so
    // that file permissions hold for it as they do for a user. It runs a copy
    // of the tool that nobody can reach, wherever the build folder is.
    bool unprivileged = false;
    long long fileSizeLimit = -1;      // POSIX: the child's RLIMIT_FSIZE in bytes; -1 for none
    int umask = -1;                    // POSIX: the child's umask; -1 keeps the tests'
    // POSIX: a command that runs the tool (strace ...), found on PATH; a test
    // that gives one calls REQUIRE_PROGRAM for it first.
    std::vector<std::string> wrapper;
    std::string executable;  // POSIX: a copy of the tool to run instead of the built one
    // The hang guard: the run is killed after 10 s, or (POSIX) once it holds
    // 1 GiB of memory, and the result says why. A fault guard, not a speed goal.
    bool guarded = false;
};

// A run started and not yet waited for.
struct StartedTool {
    long long process = -1;  // a pid, or a Windows process handle
    long long capture = -1;  // where the output goes: a descriptor or a handle
    std::string capturePath;
    bool guarded = false;
};

// Starts the tool without waiting for it, so that several run at once.
StartedTool start_tool(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options = {});
// Waits for a started run (killing it if the hang guard trips).
ToolResult wait_tool(StartedTool& tool);
// Runs the built fillet with the arguments given (argv[1] onwards) in the
// working directory dir, and waits for it.
ToolResult run_tool(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options = {});

// With the environment variable FILLET_RECORD_DIR set, keeps bytes that a run
// of the tool produced in that directory, under a name unique to the test
// and the call, so that the outcomes of the native and the Windows build can
// be compared file for file.
void record_outcome(const std::string& bytes);

// The bytes of the exchange file after a run of the tool on exchange with
// the arguments "/P<dir>" followed by extra.
std::string run_on_exchange(const std::string& exchange, const std::vector<std::string>& extra = {});
