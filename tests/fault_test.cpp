// tests/fault_test.cpp: bad input and faults of the file system, through
// runs of the built tool. For each: exit status 0, nothing printed, the
// documented outcome, and no file of the directory touched but the one the
// outcome names.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/expected_records.h"
#include "tests/tool_process.h"

namespace fs = std::filesystem;

namespace {

const std::string corner = "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n";
// Radius 0: the centre is the crossing, which Cramer's rule gives as -0.
const std::string zeroArc =
    "ci -0.000000e+00 -0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00 0.000000e+00\r\nhr\r\n";

const std::string batch9 = "rem 1\r\nrem 2\r\nrem 3\r\nrem 4\r\nrem 5\r\nrem 6\r\nrem 7\r\nrem 8\r\nrem Radius (mm): 2.5     x\r\n";

// The file's bytes, also when a case has made it unreadable: read with the
// owner's read permission added for the moment, its mode put back after.
std::string read_locked(const fs::path& path)
{
    const fs::perms mode = fs::status(path).permissions();
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    std::string bytes = read_file(path.string());
    fs::permissions(path, mode, fs::perm_options::replace);
    return bytes;
}

// Every file below the directory, with its bytes; directories, links, FIFOs
// and other special files by their kind (a FIFO or a device is never read).
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& root)
{
    Snapshot files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).generic_string();
        const fs::file_status status = e.symlink_status();
        if (fs::is_symlink(status)) {
            files[name] = "<link to " + fs::read_symlink(e.path()).generic_string() + ">";
        } else if (fs::is_directory(status)) {
            files[name] = "<dir>";
        } else if (fs::is_fifo(status)) {
            files[name] = "<fifo>";
        } else if (!fs::is_regular_file(status)) {
            files[name] = "<special>";
        } else {
            files[name] = read_locked(e.path());
        }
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
    long long fileSizeLimit = -1;                         // the run's file-size limit (POSIX); -1 for none
    bool guarded = false;                                 // the hang guard on (a FIFO or a device)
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
        for (const std::string& e : extra)
            a.push_back(e.size() > 2 && e.compare(0, 2, "/B") == 0 ? "/B" + d.file(e.substr(2)) : e);
        return a;
    };
}

#ifndef _WIN32
void make_fifo(const std::string& path)
{
    ASSERT_EQ(0, mkfifo(path.c_str(), 0666)) << path;
}
std::function<void(const TempDir&)> corner_and_batch(const std::string& batch)
{
    return [batch](const TempDir& d) {
        write_file(d.file("jwc_temp.txt"), corner);
        write_file(d.file("r.bat"), batch);
    };
}
#endif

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
    {"/P longer than any path the system opens, though it names the directory: nothing read or written",
     exchange_with(corner),
     [](const TempDir& d) {
         std::string dir = d.path();
         while (dir.size() < 5000) dir += "./";
         return std::vector<std::string>{"/P" + dir};
     },
     {}, false},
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
     exchange_args, {{"jwc_temp.txt", typicalArc}}, true},
    {"directory not writable, file missing: nothing created",
     [](const TempDir& d) {
         set_mode(d.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
     },
     exchange_args, {}, true},
    // Only a regular file is read or written: a FIFO or a device in its place
    // is neither waited for nor read without end, and stays what it was.
    {"a FIFO as the exchange file: left alone, nothing waited for",
     [](const TempDir& d) { make_fifo(d.file("jwc_temp.txt")); }, exchange_args, {}, false, -1, true},
    {"the exchange file a link to /dev/zero: not read, left alone",
     [](const TempDir& d) { fs::create_symlink("/dev/zero", d.file("jwc_temp.txt")); }, exchange_args, {}, false,
     -1, true},
    {"a FIFO as the batch file: not found, the FIFO left alone",
     [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         make_fifo(d.file("r.bat"));
     },
     with_args({"/Br.bat", "/R7"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false, -1, true},
    {"/dev/zero as the batch file: not found, not read", exchange_with(corner),
     [](const TempDir& d) { return std::vector<std::string>{"/P" + d.path(), "/B/dev/zero"}; },
     {{"jwc_temp.txt", batchNotFoundRecord}}, false, -1, true},
    // The exchange file through a link: its target is replaced, the link kept.
    {"the exchange file a link into another directory: the target replaced, the link kept",
     [](const TempDir& d) {
         fs::create_directory(d.file("real"));
         write_file(d.file("real/jwc_temp.txt"), corner);
         fs::create_symlink("real/jwc_temp.txt", d.file("jwc_temp.txt"));
     },
     exchange_args, {{"real/jwc_temp.txt", typicalArc}}, false},
    // A file-size limit fails the write and does not end the run; the
    // exchange file keeps the host's bytes rather than a cut record.
    {"a file-size limit below the outcome: left as it was", exchange_with(corner), exchange_args, {}, false, 50},
    {"a file-size limit of 0: left as it was", exchange_with(corner), exchange_args, {}, false, 0},
    {"a file-size limit of 0, file missing: nothing created", [](const TempDir&) {}, exchange_args, {}, false, 0},
    {"directory not writable, a file-size limit below the outcome: emptied in place, never cut",
     [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         set_mode(d.file("jwc_temp.txt"), fs::perms::all);
         set_mode(d.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
     },
     exchange_args, {{"jwc_temp.txt", ""}}, true, 50},
    // The batch field lies past the limit, the message record within it.
    {"a file-size limit before the batch field: not found, the batch file as it was", corner_and_batch(batch9),
     with_args({"/Br.bat", "/R7"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false, 60},
    {"a file-size limit inside the batch field: not found, the field not cut", corner_and_batch(batch9),
     with_args({"/Br.bat", "/R12.3456"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false, 76},
#else
    {"NUL as the batch file: a device, not found", exchange_with(corner),
     [](const TempDir& d) { return std::vector<std::string>{"/P" + d.path(), "/BNUL"}; },
     {{"jwc_temp.txt", batchNotFoundRecord}}, false, -1, true},
#endif
    // The exchange file's bytes.
    {"NUL bytes are ordinary characters", exchange_with(std::string("\0\0\n", 3) + "hn 0 0 3 4\n0 0 10 0\n0 0 0 10\n"),
     exchange_args, {{"jwc_temp.txt", typicalArc}}, false},
    {"NUL inside a number ends it", exchange_with(std::string("hn 0 0 3 4\n0 0 10\0x 0\n0 0 0 10\n", 29)),
     exchange_args, {{"jwc_temp.txt", typicalArc}}, false},
    {"a lone CR joins what it separates", exchange_with("hn 0 0 3 4\r0 0 10 0\n0 0 0 10\n"), exchange_args,
     {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"Ctrl-Z inside a line ends the file there", exchange_with("hn 0 0 3 4\n0 0 10\x1a 0\n0 0 0 10\n"),
     exchange_args, {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"a line of several megabytes", exchange_with("rem " + std::string(5 << 20, 'x') + "\r\n" + corner),
     exchange_args, {{"jwc_temp.txt", typicalArc}}, false},
    {"a million line records", exchange_with(many_records(1000000)), exchange_args,
     {{"jwc_temp.txt", notTwoElementsRecord}}, false},
    {"-0 and 1e-400 are numbers, 0x10 starts no line record, nan and inf read as 0",
     exchange_with("hn -0 1e-400 3 4\n0x10 0 10 0\n0 nan 10 inf\n0 0 0 10\n"), exchange_args,
     {{"jwc_temp.txt", typicalArc}}, false},
    {"nan and inf are no line records", exchange_with("hn 0 0 3 4\nnan 0 10 0\ninf 0 0 10\n0 0 0 10\n"),
     exchange_args, {{"jwc_temp.txt", notAtIntersectionRecord}}, false},
    {"1e999 as a scale", exchange_with("hs 1e999 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nlg0\n" + corner), exchange_args,
     {{"jwc_temp.txt", notTwoElementsRecord}}, false},  // every line is shorter than an infinite tolerance
    // "/R".
    {"/R empty: not a radius", exchange_with(corner), with_args({"/R"}), {{"jwc_temp.txt", radiusNotValidRecord}},
     false},
    {"/R with a huge exponent", exchange_with(corner), with_args({"/R1e99999999999"}),
     {{"jwc_temp.txt", radiusTooLargeRecord}}, false},
    {"/R with a tiny exponent: radius 0", exchange_with(corner), with_args({"/R1e-99999"}),
     {{"jwc_temp.txt", zeroArc}}, false},
    // The batch file.
    {"batch file missing", exchange_with(corner), with_args({"/Bmissing.bat"}),
     {{"jwc_temp.txt", batchNotFoundRecord}}, false},
    {"batch file missing, then /R: nothing created", exchange_with(corner), with_args({"/Bmissing.bat", "/R3"}),
     {{"jwc_temp.txt", batchNotFoundRecord}}, false},
    {"/B without a path", exchange_with(corner), with_args({"/B"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false},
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
    {"batch file read, then a run that fails keeps it", [](const TempDir& d) {
         write_file(d.file("r.bat"), batch9);
     },
     with_args({"/Br.bat"}), {{"jwc_temp.txt", cannotOpenRecord}}, false},
};

TEST(Faults, EveryOutcomeAsDocumented)
{
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.setup(dir);
        Snapshot expected = snapshot(dir.path());
        for (const auto& change : c.changes) expected[change.first] = change.second;
        RunOptions options;
        options.unprivileged = c.unprivileged;
        options.fileSizeLimit = c.fileSizeLimit;
        options.guarded = c.guarded;
        const ToolResult r = run_tool(c.args(dir), dir.path(), options);
        EXPECT_EQ("", r.guard) << "the run was killed";
        set_mode(dir.path(), fs::perms::all);  // lets the snapshot list what the case locked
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

namespace {

// The tool's new files start with this; one left by a killed run is allowed.
constexpr char tempPrefix[] = "fillet";

// The outcomes of the runs on corner below: the arc, the radius too large,
// the other run's outcome read as too few elements, or (a file being
// replaced at that moment on Windows) the file not opened.
bool is_whole_outcome(const std::string& bytes)
{
    for (const std::string* s : {&typicalArc, &radiusTooLargeRecord, &notAtIntersectionRecord, &cannotOpenRecord})
        if (bytes == *s) return true;
    return false;
}

}  // namespace

#ifndef _WIN32

// The run is killed (by strace, at the entry of one system call) at each of
// its opens, writes, closes and renames in turn. Each time the exchange file
// holds the host's bytes or one whole outcome, never an empty or cut file,
// and at most one file of the tool's own is left beside it.
TEST(Faults, KilledAtEveryOpenWriteCloseAndRename)
{
    const std::string traced = "openat,open,creat,write,close,rename,renameat,renameat2";
    // LeakSanitizer cannot run under ptrace: off for a sanitizer build's tool.
    const std::vector<std::string> strace = {"strace", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
    struct KillCase {
        const char* what;
        const char* exchange;  // nullptr: no exchange file
        std::string outcome;
    };
    const KillCase cases[] = {
        {"the arc over the host's file", corner.c_str(), typicalArc},
        {"the message where no file was", nullptr, cannotOpenRecord},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto setup = [&c](const TempDir& d) {
            if (c.exchange) write_file(d.file("jwc_temp.txt"), c.exchange);
        };
        // A traced run counts the calls of each kind.
        std::map<std::string, int> calls;
        {
            TempDir dir;
            setup(dir);
            const std::string log = dir.file("strace.log");
            RunOptions options;
            options.wrapper = strace;
            options.wrapper.insert(options.wrapper.end(), {"-o", log, "-e", "trace=" + traced, "--"});
            const ToolResult r = run_tool({"/P" + dir.path()}, dir.path(), options);
            ASSERT_EQ(0, r.exitStatus) << "strace could not run the tool: " << r.output;
            std::istringstream lines(read_file(log));
            for (std::string line; std::getline(lines, line);) {
                const std::size_t paren = line.find('(');
                if (paren != std::string::npos && line.compare(0, 3, "---") != 0) ++calls[line.substr(0, paren)];
            }
            ASSERT_EQ(c.outcome, read_file(dir.file("jwc_temp.txt")));
        }
        ASSERT_GT(calls["write"], 0);
        for (const auto& call : calls) {
            for (int when = 1; when <= call.second; ++when) {
                SCOPED_TRACE(call.first + " number " + std::to_string(when));
                TempDir dir;
                setup(dir);
                RunOptions options;
                options.wrapper = strace;
                options.wrapper.insert(options.wrapper.end(),
                                       {"-o", "/dev/null", "-e", "trace=" + call.first, "-e",
                                        "inject=" + call.first + ":signal=KILL:when=" + std::to_string(when), "--"});
                const ToolResult r = run_tool({"/P" + dir.path()}, dir.path(), options);
                EXPECT_NE(0, r.exitStatus) << "not killed";
                int leftovers = 0;
                for (const auto& e : fs::directory_iterator(dir.path())) {
                    const std::string name = e.path().filename().string();
                    if (name == "jwc_temp.txt") continue;
                    EXPECT_EQ(0u, name.find(tempPrefix)) << name << " left";
                    ++leftovers;
                }
                EXPECT_LE(leftovers, 1);
                if (c.exchange) {
                    const std::string after = read_file(dir.file("jwc_temp.txt"));
                    EXPECT_TRUE(after == c.exchange || after == c.outcome) << "holds " << testing::PrintToString(after);
                } else if (file_exists(dir.file("jwc_temp.txt"))) {
                    EXPECT_EQ(c.outcome, read_file(dir.file("jwc_temp.txt")));
                }
            }
        }
    }
}

// A file system without a free block: the new file cannot be written, so
// the exchange file stays as the host left it, and none is made where none
// was. Needs the right to mount a small tmpfs; skipped where it is refused.
TEST(Faults, FullFileSystem)
{
    TempDir dir;
    const std::string mountPoint = dir.file("full");
    fs::create_directory(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here (" << std::strerror(errno) << ")";
    struct Unmount {
        const std::string& path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string exchangeDir = mountPoint + "/";

    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "exchange file present" : "exchange file missing");
        for (const auto& e : fs::directory_iterator(mountPoint)) fs::remove(e.path());
        if (present) write_file(exchangeDir + "jwc_temp.txt", corner);
        // Filled to the last byte, as when other programs take the space.
        const int fd = open((exchangeDir + "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "x", 1) > 0) {
        }
        close(fd);
        const Snapshot before = snapshot(mountPoint);

        const ToolResult r = run_tool({"/P" + exchangeDir}, dir.path());
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        const Snapshot after = snapshot(mountPoint);
        EXPECT_EQ(before.size(), after.size()) << "a file was made or removed";
        for (const auto& file : before) {
            const auto found = after.find(file.first);
            ASSERT_NE(after.end(), found) << file.first << " is gone";
            EXPECT_TRUE(file.second == found->second) << file.first << " changed";
        }
        for (const auto& file : after)
            EXPECT_TRUE(before.count(file.first)) << file.first << " made: " << testing::PrintToString(file.second);
    }
}

#endif

#ifdef _WIN32

// A named pipe as the exchange file (the "/P" directory the pipe namespace)
// and as the batch file: refused as no disk file, never read, nothing waited
// for. The pipe's server writes nothing, so a read would wait for ever.
TEST(Faults, PipeIsNeitherReadNorWritten)
{
    const auto make_pipe = [](const std::string& name) {
        return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                4096, 4096, 0, nullptr);
    };
    RunOptions guarded;
    guarded.guarded = true;
    {
        SCOPED_TRACE("the exchange file");
        TempDir dir;
        const HANDLE pipe = make_pipe("\\\\.\\pipe\\jwc_temp.txt");
        ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
        const ToolResult r = run_tool({"/P\\\\.\\pipe\\"}, dir.path(), guarded);
        CloseHandle(pipe);
        EXPECT_EQ("", r.guard);
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_TRUE(fs::is_empty(dir.path())) << "a file was made in the working directory";
    }
    {
        SCOPED_TRACE("the batch file");
        TempDir dir;
        write_file(dir.file("jwc_temp.txt"), corner);
        const std::string name = "\\\\.\\pipe\\fillet-batch-" + std::to_string(GetCurrentProcessId());
        const HANDLE pipe = make_pipe(name);
        ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
        const ToolResult r = run_tool({"/P" + dir.path(), "/B" + name, "/R7"}, dir.path(), guarded);
        CloseHandle(pipe);
        EXPECT_EQ("", r.guard);
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ(batchNotFoundRecord, read_file(dir.file("jwc_temp.txt")));
    }
}

#endif

// Two runs at once on one directory, one constructing the arc and one with
// a radius too large, whose records differ in length: the exchange file ends
// holding one whole outcome (the last to finish wins; a run that read the
// other's outcome reports it as too few elements) and no new file is left.
// Natively every
// pair must hold; on Windows a file held open refuses the replacement for a
// moment, so there the figures are reported only.
TEST(Faults, ConcurrentRunsEachLeaveOneWholeOutcome)
{
    constexpr int pairs = 200;
    int cut = 0;
    int leftovers = 0;
    std::map<std::string, int> outcomes;
    for (int i = 0; i < pairs; ++i) {
        TempDir dir;
        write_file(dir.file("jwc_temp.txt"), corner);
        StartedTool arc = start_tool({"/P" + dir.path()}, dir.path());
        StartedTool message = start_tool({"/P" + dir.path(), "/R1e99999999999"}, dir.path());
        EXPECT_EQ(0, wait_tool(arc).exitStatus);
        EXPECT_EQ(0, wait_tool(message).exitStatus);
        const std::string after = read_file(dir.file("jwc_temp.txt"));
        if (is_whole_outcome(after)) {
            ++outcomes[after.substr(0, 6)];
        } else {
            ++cut;
            if (cut == 1) std::cout << "a cut outcome: " << testing::PrintToString(after) << "\n";
        }
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != "jwc_temp.txt") ++leftovers;
    }
    std::cout << pairs << " pairs: " << cut << " cut or mixed, " << leftovers << " files left;";
    for (const auto& o : outcomes) std::cout << " " << o.second << " x " << testing::PrintToString(o.first);
    std::cout << "\n";
#ifndef _WIN32
    EXPECT_EQ(0, cut);
    EXPECT_EQ(0, leftovers);
#endif
}

namespace {

// What a line of the exchange file holds beyond its first token and the
// numbers read, and how long a number is, must not make a run hold more
// memory: a line of 64 MiB, or a first number of 64 MiB of digits, is read
// as it comes. The rows give the outcome of the short file and of the long
// one alike.
struct LongInputCase {
    const char* what;
    std::string bytes;
    std::string outcome;
};

constexpr std::size_t longInput = std::size_t{64} << 20;

// The second line from (1, 0) to (0, 10): its x1 written as 0.000...01e<n>,
// the 1 after `zeros` zeros, the exponent putting the 1 back before the
// point. A count of the leading zeros off by one moves the line, and the
// corner at (1, 0) is then on no line.
std::string corner_with_long_x1(std::size_t zeros)
{
    return "hn 1 0 3 4\r\n0 0 10 0\r\n0." + std::string(zeros, '0') + "1e" + std::to_string(zeros + 1) +
           " 0 0 10\r\n";
}
const std::string slantedArc =
    "ci 5.524938e+00 5.000000e+00 5.000000e+00 1.857106e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";

#ifndef _WIN32
// The run's peak resident memory in KiB, as GNU time measures it: it waits
// for the tool as its own child, so the figure is the tool's alone (a child
// of this process would count the pages it was forked with).
long long peak_kib(const std::string& bytes, std::string& outcome)
{
    TempDir dir;
    write_file(dir.file("jwc_temp.txt"), bytes);
    RunOptions options;
    options.wrapper = {"time", "-f", "%M", "-o", dir.file("peak")};
    const ToolResult r = run_tool({"/P" + dir.path()}, dir.path(), options);
    EXPECT_EQ(0, r.exitStatus) << "GNU time (Debian's time) runs the tool";
    outcome = read_file(dir.file("jwc_temp.txt"));
    return std::atoll(read_file(dir.file("peak")).c_str());
}
#endif

TEST(Faults, LongLinesAndNumbersInBoundedMemory)
{
    const LongInputCase cases[] = {
        {"a line record with 64 MiB after its numbers and no line feed",
         "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10 " + std::string(longInput, 'x'), typicalArc},
        {"a line record whose first number has 64 MiB of digits", corner_with_long_x1(longInput), slantedArc},
        {"the same with a short first number", corner_with_long_x1(3), slantedArc},
    };
#ifndef _WIN32
    std::string typical;
    const long long typicalPeak = peak_kib(corner, typical);
    ASSERT_EQ(typicalArc, typical);
    ASSERT_GT(typicalPeak, 0);
#endif
    for (const LongInputCase& c : cases) {
        SCOPED_TRACE(c.what);
#ifndef _WIN32
        std::string outcome;
        const long long peak = peak_kib(c.bytes, outcome);
        record_outcome(outcome);  // beside the Windows runs' outcomes
        EXPECT_TRUE(c.outcome == outcome) << testing::PrintToString(outcome.substr(0, 200));
        // A bound, not a goal: the figure the benchmark prints is far below.
        EXPECT_LT(peak - typicalPeak, 4 * 1024) << peak << " KiB against " << typicalPeak << " KiB";
#else
        EXPECT_TRUE(c.outcome == run_on_exchange(c.bytes));
#endif
    }
}

}  // namespace
