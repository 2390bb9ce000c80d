// tests/fault_test.cpp: bad input and faults of the file system, through
// runs of the built tool. For each: exit status 0, nothing printed, the
// documented outcome, and no file of the directory touched but the one the
// outcome names.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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
// The same field after longer lines, so that a file-size limit at the
// field's end leaves room for the exchange file's outcome: the field written
// by /R7, and where it ends.
std::string long_lines_batch(const std::string& field)
{
    std::string s;
    for (int i = 1; i <= 8; ++i) s += "rem a longer line of the batch file, " + std::to_string(i) + "\r\n";
    return s + "rem Radius (mm): " + field + "x\r\n";
}
const std::string batch9Long = long_lines_batch("2.5     ");
const long long batch9LongFieldEnd = static_cast<long long>(batch9Long.find("2.5") + 7);
const std::string radius7Arc =
    "ci 7.000000e+00 7.000000e+00 7.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";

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
        // Lexically: fs::relative would follow a link to its target's name.
        const std::string name = e.path().lexically_relative(root).generic_string();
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
    {"directory not writable, a file-size limit below the outcome: left as it was, not cut in place",
     [](const TempDir& d) {
         write_file(d.file("jwc_temp.txt"), corner);
         set_mode(d.file("jwc_temp.txt"), fs::perms::all);
         set_mode(d.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
     },
     exchange_args, {}, true, 50},
    // The batch field lies past the limit, the message record within it.
    {"a file-size limit before the batch field: not found, the batch file as it was", corner_and_batch(batch9),
     with_args({"/Br.bat", "/R7"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false, 60},
    {"a file-size limit inside the batch field: not found, the field not cut", corner_and_batch(batch9),
     with_args({"/Br.bat", "/R12.3456"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false, 76},
    {"a file-size limit at the end of the batch field: the field written", corner_and_batch(batch9Long),
     with_args({"/Br.bat", "/R7"}), {{"r.bat", long_lines_batch("7       ")}, {"jwc_temp.txt", radius7Arc}}, false,
     batch9LongFieldEnd},
    {"a file-size limit one byte before the end of the batch field: not found, the field not cut",
     corner_and_batch(batch9Long), with_args({"/Br.bat", "/R7"}), {{"jwc_temp.txt", batchNotFoundRecord}}, false,
     batch9LongFieldEnd - 1},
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

// The directory's files after a run against those expected: none gone,
// none made, each holding its bytes.
void expect_files(const Snapshot& expected, const Snapshot& after)
{
    EXPECT_EQ(expected.size(), after.size());
    for (const auto& file : expected) {
        const auto found = after.find(file.first);
        ASSERT_NE(after.end(), found) << file.first << " is gone";
        EXPECT_TRUE(file.second == found->second)
            << file.first << " holds " << testing::PrintToString(found->second.substr(0, 200));
    }
    for (const auto& file : after) EXPECT_TRUE(expected.count(file.first)) << file.first << " made";
}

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
        expect_files(expected, snapshot(dir.path()));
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
    REQUIRE_PROGRAM("strace");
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

// A small tmpfs mounted at path while the object lives; mounted() is false
// where mounting is refused, and error() says why.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, const char* options) : path_(path)
    {
        fs::create_directory(path);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallFileSystem()
    {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const char* error() const { return std::strerror(error_); }

private:
    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
};

// Fills the file system of dir to the last byte with the file "filler", as
// when other programs take the space.
void fill_to_the_last_byte(const std::string& dir)
{
    const int fd = open((dir + "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "x", 1) > 0) {
    }
    close(fd);
}

// A file system without a free block: the new file cannot be written, so
// the exchange file stays as the host left it, and none is made where none
// was. Needs the right to mount a small tmpfs; skipped where it is refused.
TEST(Faults, FullFileSystem)
{
    TempDir dir;
    const std::string mountPoint = dir.file("full");
    const SmallFileSystem full(mountPoint, "size=64k");
    if (!full.mounted()) GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here (" << full.error() << ")";
    const std::string exchangeDir = mountPoint + "/";

    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "exchange file present" : "exchange file missing");
        for (const auto& e : fs::directory_iterator(mountPoint)) fs::remove(e.path());
        if (present) write_file(exchangeDir + "jwc_temp.txt", corner);
        fill_to_the_last_byte(exchangeDir);
        const Snapshot before = snapshot(mountPoint);

        const ToolResult r = run_tool({"/P" + exchangeDir}, dir.path());
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        expect_files(before, snapshot(mountPoint));
    }
}

#endif

#ifndef _WIN32

// The rewrite in place, links, owners and modes, and the signals that end a
// run. Each row: exit status 0, nothing printed, the directory's files as
// the row says (so no new file left beside them), and what the row says of
// the exchange file's owner, group, mode and inode.
namespace {

// Users and groups of no account on the machine: files are given to them by
// number. The unprivileged runs are the user nobody's.
constexpr uid_t otherUser = 4321;
constexpr gid_t otherGroup = 4321;
constexpr gid_t sharedGroup = 5000;
constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;

struct FileId {
    uid_t uid;
    gid_t gid;
    mode_t mode;  // the permission bits, setuid, setgid and sticky included
    ino_t inode;
};

FileId file_id(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_ino};
}

void expect_owner_and_mode(uid_t uid, gid_t gid, mode_t mode, const FileId& found)
{
    EXPECT_EQ(uid, found.uid) << "owner";
    EXPECT_EQ(gid, found.gid) << "group";
    EXPECT_EQ(mode, found.mode) << "mode " << std::oct << found.mode;
}

// strace running the tool with the faults given ("rename:error=EPERM"
// injects that error at every rename).
// LeakSanitizer cannot run under ptrace: off for a sanitizer build's tool.
const std::vector<std::string> straceQuiet = {"strace", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};

RunOptions injecting(std::initializer_list<const char*> faults)
{
    RunOptions options;
    options.wrapper = straceQuiet;
    options.wrapper.insert(options.wrapper.end(), {"-o", "/dev/null"});
    for (const char* fault : faults)
        options.wrapper.insert(options.wrapper.end(), {"-e", std::string("inject=") + fault});
    options.wrapper.push_back("--");
    return options;
}
constexpr const char* renameRefused = "rename,renameat,renameat2:error=EPERM";

RunOptions as_user(long long fileSizeLimit = -1)
{
    RunOptions options;
    options.unprivileged = true;
    options.fileSizeLimit = fileSizeLimit;
    return options;
}
RunOptions with_umask(int mask)
{
    RunOptions options;
    options.umask = mask;
    return options;
}

struct KeptCase {
    const char* what;
    // Sets up the directory; returns why the case cannot be set up here
    // (it is then skipped), or "".
    std::function<std::string(const TempDir&)> setup;
    Snapshot changes;  // names whose bytes change
    RunOptions options;
    // What else must hold afterwards, given what jwc_temp.txt was before.
    std::function<void(const TempDir&, const FileId& before)> check;
    bool elsewhere = false;  // run from another working directory
};

std::string the_corner(const TempDir& d)
{
    write_file(d.file("jwc_temp.txt"), corner);
    return "";
}

// A file writable by all in a directory that the tool's user cannot write:
// it can change the file only in place.
std::string in_locked_directory(const TempDir& d)
{
    the_corner(d);
    set_mode(d.file("jwc_temp.txt"), fs::perms::all);
    set_mode(d.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                           fs::perms::others_exec);
    return "";
}

// Owner, group and mode given by number: what fs::permissions cannot give
// away, and the setuid, setgid and sticky bits.
void own(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    ASSERT_EQ(0, chown(path.c_str(), uid, gid)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;  // after: chown clears setuid and setgid
}
std::string with_mode(const TempDir& d, mode_t mode)
{
    the_corner(d);
    own(d.file("jwc_temp.txt"), geteuid(), getegid(), mode);
    return "";
}
// Giving files away, the rows about other users need root (and then run the
// tool as nobody).
constexpr char needsRoot[] = "only root can give a file to another user";

// The same file, rewritten where it is: its inode, owner, group and mode.
void same_file(const TempDir& d, const FileId& before)
{
    const FileId after = file_id(d.file("jwc_temp.txt"));
    EXPECT_EQ(before.inode, after.inode) << "replaced by another file";
    expect_owner_and_mode(before.uid, before.gid, before.mode, after);
}

std::function<void(const TempDir&, const FileId&)> owned(uid_t uid, gid_t gid, mode_t mode)
{
    return [=](const TempDir& d, const FileId&) {
        expect_owner_and_mode(uid, gid, mode, file_id(d.file("jwc_temp.txt")));
    };
}

// An extended attribute set on the exchange file, or why it cannot be.
std::function<std::string(const TempDir&)> with_attribute(const char* name)
{
    return [name](const TempDir& d) {
        the_corner(d);
        if (setxattr(d.file("jwc_temp.txt").c_str(), name, "host", 4, 0) == 0) return std::string();
        return std::string("the file system refuses ") + name + ": " + std::strerror(errno);
    };
}
std::function<void(const TempDir&, const FileId&)> attribute_kept(const char* name)
{
    return [name](const TempDir& d, const FileId& before) {
        same_file(d, before);
        char value[16] = {};
        EXPECT_EQ(4, getxattr(d.file("jwc_temp.txt").c_str(), name, value, sizeof value)) << name << " lost";
        EXPECT_STREQ("host", value);
    };
}

// The closes of a run that are not the tool's own (a dynamic loader's, a
// sanitizer's, made before the exchange file is opened) fail the run when
// they fail: a close fault is injected from the first of the tool's own on,
// as strace counted them in a run of its own.
std::string every_close_of_the_tool(const char* fault)
{
    TempDir dir;
    the_corner(dir);
    const std::string log = dir.file("strace.log");
    RunOptions options;
    options.wrapper = straceQuiet;
    options.wrapper.insert(options.wrapper.end(), {"-o", log, "-e", "trace=open,openat,close", "--"});
    run_tool(exchange_args(dir), dir.path(), options);
    std::istringstream lines(read_file(log));
    int before = 0;
    for (std::string line; std::getline(lines, line) && line.find("jwc_temp.txt") == std::string::npos;)
        if (line.compare(0, 6, "close(") == 0) ++before;
    return std::string("close:") + fault + ":when=" + std::to_string(before + 1) + "+";
}

// jwc_temp.txt the first of n links in a chain, each naming the next, the
// last naming real.txt, which holds the corner.
std::function<std::string(const TempDir&)> link_chain(int n)
{
    return [n](const TempDir& d) {
        write_file(d.file("real.txt"), corner);
        for (int i = 1; i <= n; ++i) {
            const std::string name = i == 1 ? "jwc_temp.txt" : "link" + std::to_string(i) + ".txt";
            const std::string next = i == n ? "real.txt" : "link" + std::to_string(i + 1) + ".txt";
            fs::create_symlink(next, d.file(name));
        }
        return std::string();
    };
}

// The write in place after a refused rename, as strace counted the writes
// of such a run of its own: a sanitizer's own writes (its checks of memory,
// made where the tool calls a virtual function) come before it. The renames
// are traced too: strace refuses only a call that it traces.
std::string the_write_in_place(const char* fault)
{
    TempDir dir;
    the_corner(dir);
    const std::string log = dir.file("strace.log");
    RunOptions options;
    options.wrapper = straceQuiet;
    options.wrapper.insert(options.wrapper.end(), {"-o", log, "-y", "-e", "trace=write,rename,renameat,renameat2", "-e",
                                                   std::string("inject=") + renameRefused, "--"});
    run_tool(exchange_args(dir), dir.path(), options);
    std::istringstream lines(read_file(log));
    int before = 0;
    for (std::string line; std::getline(lines, line) && line.find("jwc_temp.txt>") == std::string::npos;)
        if (line.compare(0, 6, "write(") == 0) ++before;
    return std::string("write:") + fault + ":when=" + std::to_string(before + 1);
}

// Built at the test's start: four rows need a traced run first.
std::vector<KeptCase> kept_cases()
{
    static const std::string closesInterrupted = every_close_of_the_tool("error=EINTR");
    static const std::string writeInPlaceFails = the_write_in_place("error=EIO");
    static const std::string writeInPlaceFull = the_write_in_place("error=ENOSPC");
    return {
        // In place: what can be seen beforehand changes nothing.
        {"in place, a file-size limit of 0: left as it was", in_locked_directory, {}, as_user(0), same_file},
        {"in place, a file-size limit one byte short of the arc: left as it was", in_locked_directory, {}, as_user(98),
         same_file},
        {"in place, a file-size limit the arc's size: the arc", in_locked_directory, {{"jwc_temp.txt", typicalArc}},
         as_user(99), same_file},
        // What cannot be seen beforehand leaves at worst an empty file.
        {"the rename refused, the write in place failing (EIO): empty, never cut", the_corner, {{"jwc_temp.txt", ""}},
         injecting({renameRefused, writeInPlaceFails.c_str()}), same_file},
        {"the rename refused, the write in place failing (ENOSPC): empty, never cut", the_corner,
         {{"jwc_temp.txt", ""}}, injecting({renameRefused, writeInPlaceFull.c_str()}), same_file},
        // Linux has closed the file and written the data.
        {"the rename refused, every close failing with EINTR: the arc in place", the_corner,
         {{"jwc_temp.txt", typicalArc}}, injecting({renameRefused, closesInterrupted.c_str()}), same_file},
        {"every close failing with EINTR: the arc", the_corner, {{"jwc_temp.txt", typicalArc}},
         injecting({closesInterrupted.c_str()}), nullptr},
        // Links, owners and modes kept as an editor keeps them.
        {"a hard link: both names hold the arc, one file",
         [](const TempDir& d) {
             the_corner(d);
             fs::create_hard_link(d.file("jwc_temp.txt"), d.file("alias.txt"));
             return std::string();
         },
         {{"jwc_temp.txt", typicalArc}, {"alias.txt", typicalArc}}, {},
         [](const TempDir& d, const FileId& before) {
             same_file(d, before);
             EXPECT_EQ(before.inode, file_id(d.file("alias.txt")).inode) << "alias.txt is another file now";
         }},
        {"another user's file 0666 in a directory the user may write: its owner and group kept",
         [](const TempDir& d) {
             if (geteuid() != 0) return std::string(needsRoot);
             the_corner(d);
             own(d.file("jwc_temp.txt"), otherUser, otherGroup, 0666);
             set_mode(d.path(), fs::perms::all);
             return std::string();
         },
         {{"jwc_temp.txt", typicalArc}}, as_user(), owned(otherUser, otherGroup, 0666)},
        {"a file 02664 in a setgid directory: its group and setgid bit kept",
         [](const TempDir& d) {
             if (geteuid() != 0) return std::string(needsRoot);
             the_corner(d);
             own(d.file("jwc_temp.txt"), nobodyUser, nobodyGroup, 02664);
             own(d.path(), 0, sharedGroup, 02777);
             return std::string();
         },
         {{"jwc_temp.txt", typicalArc}}, as_user(), owned(nobodyUser, nobodyGroup, 02664)},
        {"setuid, setgid and sticky bits: kept", [](const TempDir& d) { return with_mode(d, 07755); },
         {{"jwc_temp.txt", typicalArc}}, {}, owned(geteuid(), getegid(), 07755)},
        {"the new file's mode refused: the arc in place, the mode kept",
         [](const TempDir& d) { return with_mode(d, 0644); }, {{"jwc_temp.txt", typicalArc}},
         injecting({"fchmod:error=EPERM"}), same_file},
        {"a POSIX access ACL: kept, the arc in place",
         [](const TempDir& d) {
             the_corner(d);
             const std::string setfacl =
                 "setfacl -m u:" + std::to_string(otherUser) + ":rw " + d.file("jwc_temp.txt") + " 2>/dev/null";
             if (std::system(setfacl.c_str()) == 0)
                 return std::string();
             return std::string("setfacl cannot give the file an ACL here");
         },
         {{"jwc_temp.txt", typicalArc}}, {},
         [](const TempDir& d, const FileId& before) {
             same_file(d, before);
             // A 4-byte header and 8 bytes for each entry: the user's beside the mode's three, and the mask.
             EXPECT_EQ(4 + 5 * 8, getxattr(d.file("jwc_temp.txt").c_str(), "system.posix_acl_access", nullptr, 0))
                 << "the ACL is lost";
         }},
        {"a user.* extended attribute: kept, the arc in place", with_attribute("user.origin"),
         {{"jwc_temp.txt", typicalArc}}, {}, attribute_kept("user.origin")},
        {"a trusted.* extended attribute: kept, the arc in place", with_attribute("trusted.origin"),
         {{"jwc_temp.txt", typicalArc}}, {}, attribute_kept("trusted.origin")},
        // A link's target is relative to the link's directory, not to the
        // working directory.
        {"a chain of relative links, run from another directory: the target replaced, the links kept",
         [](const TempDir& d) {
             fs::create_directory(d.file("real"));
             fs::create_directory(d.file("sub"));
             write_file(d.file("real/jwc_temp.txt"), corner);
             fs::create_symlink("../real/jwc_temp.txt", d.file("sub/link"));
             fs::create_symlink("sub/link", d.file("jwc_temp.txt"));
             return std::string();
         },
         {{"real/jwc_temp.txt", typicalArc}}, {}, nullptr, true},
        // Links followed as far as the system follows them, and no further:
        // where the walk ends on a link there is no file to write.
        {"a chain of 40 links: the file at its end replaced, the links kept", link_chain(40),
         {{"real.txt", typicalArc}}, {}, nullptr},
        {"a chain of 41 links, one more than the system follows: nothing written, no link replaced",
         link_chain(41), {}, {}, nullptr},
        {"two links naming each other: nothing written",
         [](const TempDir& d) {
             fs::create_symlink("loop.txt", d.file("jwc_temp.txt"));
             fs::create_symlink("jwc_temp.txt", d.file("loop.txt"));
             return std::string();
         },
         {}, {}, nullptr},
        {"no exchange file, the rename refused: the message made in place",
         [](const TempDir&) { return std::string(); }, {{"jwc_temp.txt", cannotOpenRecord}},
         injecting({renameRefused}), nullptr},
        // A file made where none was: 0666 less the umask, as any program makes it.
        {"no exchange file, umask 022: the message in a file 0644", [](const TempDir&) { return std::string(); },
         {{"jwc_temp.txt", cannotOpenRecord}}, with_umask(022), owned(geteuid(), getegid(), 0644)},
        {"no exchange file, umask 077: the message in a file 0600", [](const TempDir&) { return std::string(); },
         {{"jwc_temp.txt", cannotOpenRecord}}, with_umask(077), owned(geteuid(), getegid(), 0600)},
    };
}

}  // namespace

TEST(Faults, InPlaceLinksOwnersAndModes)
{
    REQUIRE_PROGRAM("strace");
    REQUIRE_PROGRAM("setfacl");
    for (const KeptCase& c : kept_cases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string refused = c.setup(dir);
        if (!refused.empty()) {
            std::cout << "skipped \"" << c.what << "\": " << refused << "\n";
            continue;
        }
        Snapshot expected = snapshot(dir.path());
        for (const auto& change : c.changes) expected[change.first] = change.second;
        const FileId before = file_exists(dir.file("jwc_temp.txt")) ? file_id(dir.file("jwc_temp.txt")) : FileId{};
        const TempDir elsewhere;
        const ToolResult r = run_tool(exchange_args(dir), c.elsewhere ? elsewhere.path() : dir.path(), c.options);
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        if (c.check) c.check(dir, before);
        set_mode(dir.path(), fs::perms::all);  // lets the snapshot list what the case locked
        expect_files(expected, snapshot(dir.path()));
    }
}

// In place on a full file system: the outcome is longer than the file and
// needs a block that is not there, so the file is left as it was instead
// of being cut to nothing. The file holds no block of its own (a hole here,
// as a file system that keeps small files inside the inode also gives).
TEST(Faults, FullFileSystemInPlace)
{
    TempDir dir;
    set_mode(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string mountPoint = dir.file("full");
    const SmallFileSystem full(mountPoint, "size=64k,mode=0755");
    if (!full.mounted()) GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here (" << full.error() << ")";
    const std::string exchangeDir = mountPoint + "/";
    const int fd = open((exchangeDir + "jwc_temp.txt").c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, 16));  // shorter than the message the run writes
    close(fd);
    own(exchangeDir + "jwc_temp.txt", geteuid(), getegid(), 0666);
    fill_to_the_last_byte(exchangeDir);
    const Snapshot before = snapshot(mountPoint);

    const ToolResult r = run_tool({"/P" + exchangeDir}, dir.path(), as_user());
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("", r.output);
    expect_files(before, snapshot(mountPoint));
}

namespace {

// The process a wrapper (strace) started: its one child.
pid_t child_of(long long process)
{
    const std::string pid = std::to_string(process);
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// Polls what until it holds or 5 s pass.
bool wait_until(const std::function<bool()>& what)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!what()) {
        if (std::chrono::steady_clock::now() > end) return false;
        usleep(500);
    }
    return true;
}

}  // namespace

// SIGTERM, SIGHUP, SIGINT and SIGQUIT while the outcome is being written,
// strace holding the run there: to a new file (held at its write), the
// new file is removed and the run ends by the signal, the host's bytes
// untouched; in place (held once the file is cut, whichever call cuts it),
// the signal waits until the outcome is whole and the file closed. A run
// started with the signal ignored (as nohup starts one with SIGHUP) ignores
// it and writes its outcome.
TEST(Faults, EndingSignalsLeaveNoNewFile)
{
    REQUIRE_PROGRAM("strace");
    struct Way {
        const char* what;
        bool inPlace;
        bool ignored;
        const char* hold;
        int runs;
    };
    const Way ways[] = {{"a new file renamed over it", false, false, "write:delay_enter=100000", 20},
                        {"in place", true, false, "openat,ftruncate:delay_exit=50000", 5},
                        {"a new file, the run started with the signal ignored", false, true,
                         "write:delay_enter=100000", 3}};
    const std::pair<int, const char*> signals[] = {
        {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}, {SIGQUIT, "QUIT"}};
    for (const Way& way : ways) {
        for (const auto& [signalNumber, signalName] : signals) {
            for (int run = 0; run < way.runs; ++run) {
                SCOPED_TRACE(std::string(way.what) + ", " + strsignal(signalNumber) + ", run " + std::to_string(run));
                TempDir dir;
                if (way.inPlace) {
                    in_locked_directory(dir);
                } else {
                    the_corner(dir);
                }
                RunOptions options = injecting({way.hold});
                options.unprivileged = way.inPlace;
                if (way.ignored)
                    options.wrapper.insert(options.wrapper.begin(),
                                           {"env", std::string("--ignore-signal=") + signalName});
                const TempDir elsewhere;  // where a core dump of SIGQUIT would go
                StartedTool tool = start_tool(exchange_args(dir), elsewhere.path(), options);
                // The moment: the new file made, or the exchange file cut.
                const bool reached = wait_until([&] {
                    if (way.inPlace) return fs::file_size(dir.file("jwc_temp.txt")) == 0;
                    for (const auto& e : fs::directory_iterator(dir.path()))
                        if (e.path().filename().string().compare(0, sizeof tempPrefix - 1, tempPrefix) == 0)
                            return true;
                    return false;
                });
                const pid_t child = child_of(tool.process);
                if (reached && child > 0) kill(child, signalNumber);
                const ToolResult r = wait_tool(tool);
                ASSERT_TRUE(reached) << "the run never reached the write: " << r.output;
                if (way.ignored) {
                    EXPECT_EQ(0, r.exitStatus) << "ended by an ignored signal";
                } else {
                    EXPECT_EQ(128 + signalNumber, r.exitStatus) << "not ended by the signal";
                }
                set_mode(dir.path(), fs::perms::all);
                Snapshot expected = {{"jwc_temp.txt", way.inPlace || way.ignored ? typicalArc : corner}};
                expect_files(expected, snapshot(dir.path()));
            }
        }
    }
}

// Two runs writing one file in place at once (its directory takes no new
// file), strace holding each for a moment once it has cut the file, the
// second started once the first has cut it: the second waits for the
// first's lock and writes its whole outcome after the first's, instead of
// writing over the first one's start and leaving its tail.
TEST(Faults, InPlaceRunsTakeTurns)
{
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempDir dir;
        in_locked_directory(dir);
        RunOptions held = injecting({"ftruncate:delay_exit=300000"});
        held.unprivileged = true;
        StartedTool arc = start_tool(exchange_args(dir), dir.path(), held);
        const bool cut = wait_until([&] { return fs::file_size(dir.file("jwc_temp.txt")) == 0; });
        StartedTool message = start_tool(with_args({"/R"})(dir), dir.path(), held);
        EXPECT_EQ(0, wait_tool(arc).exitStatus);
        EXPECT_EQ(0, wait_tool(message).exitStatus);
        ASSERT_TRUE(cut) << "the first run never cut the file";
        set_mode(dir.path(), fs::perms::all);
        // The second run's message, whole: it read the cut file (too few
        // elements) or, started late, the arc (no radius).
        const Snapshot after = snapshot(dir.path());
        const std::string outcome = read_file(dir.file("jwc_temp.txt"));
        EXPECT_TRUE(outcome == notAtIntersectionRecord || outcome == radiusNotValidRecord)
            << "holds " << testing::PrintToString(outcome);
        EXPECT_EQ(1u, after.size()) << "a file left beside it";
    }
}

// The file locked by another process as a run writing it in place locks it:
// waited for (every 10 ms) up to half a second; locked longer, the file is
// left as it was.
TEST(Faults, InPlaceWaitsForALock)
{
    struct Hold {
        const char* what;
        int milliseconds;
        const std::string* outcome;  // nullptr: left as it was
    };
    const Hold holds[] = {{"locked for 0.2 s: the arc", 200, &typicalArc},
                          {"locked for 1.5 s: left as it was", 1500, nullptr}};
    for (const Hold& h : holds) {
        SCOPED_TRACE(h.what);
        TempDir dir;
        in_locked_directory(dir);
        // Not inherited by the tool: the lock goes with the description's last descriptor.
        const int fd = open(dir.file("jwc_temp.txt").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(0, fcntl(fd, F_OFD_SETLK, &whole)) << std::strerror(errno);
        StartedTool tool = start_tool(exchange_args(dir), dir.path(), as_user());
        usleep(static_cast<useconds_t>(h.milliseconds) * 1000);
        close(fd);
        const ToolResult r = wait_tool(tool);
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        set_mode(dir.path(), fs::perms::all);
        expect_files({{"jwc_temp.txt", h.outcome ? *h.outcome : corner}}, snapshot(dir.path()));
    }
}

namespace {

// A folder in the system's temporary directory or beside the tool whose
// mount honours the setuid bit, open to every user; "" when both mounts are
// nosuid, and then why.
std::string setuid_folder(std::string& why)
{
    const std::string tool = build_path(FILLET_EXE);
    const std::string candidates[] = {fs::temp_directory_path().string(), fs::path(tool).parent_path().string()};
    for (const std::string& parent : candidates) {
        struct statvfs mountFlags {};
        if (statvfs(parent.c_str(), &mountFlags) != 0) continue;
        if (mountFlags.f_flag & ST_NOSUID) {
            why += (why.empty() ? "" : ", ") + parent + " is on a nosuid mount";
            continue;
        }
        std::string folder = parent + "/fillet-setuid-XXXXXX";
        if (!mkdtemp(folder.data())) continue;
        chmod(folder.c_str(), 0755);
        return folder;
    }
    return "";
}

}  // namespace

// A setuid-root copy of the tool started by a user runs with rights that
// user lacks, on paths the user chose: a batch file only root may write,
// named with "/B" and a radius to write back, and the exchange file a link
// to root's private file. It changes neither, and makes no file.
TEST(Faults, SetuidCopyChangesNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a setuid-root copy of the tool";
    std::string why;
    const std::string folder = setuid_folder(why);
    if (folder.empty()) GTEST_SKIP() << "no folder for a setuid copy: " << why;
    const std::string copy = folder + "/fillet";
    fs::copy_file(build_path(FILLET_EXE), copy);
    own(copy, 0, 0, 04755);

    TempDir dir;
    write_file(dir.file("secret.txt"), corner);
    own(dir.file("secret.txt"), 0, 0, 0600);
    write_file(dir.file("root.bat"), batch9);
    own(dir.file("root.bat"), 0, 0, 0600);
    fs::create_symlink("secret.txt", dir.file("jwc_temp.txt"));
    set_mode(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const Snapshot before = snapshot(dir.path());

    RunOptions options = as_user();
    options.executable = copy;
    const ToolResult r = run_tool(with_args({"/Broot.bat", "/R7"})(dir), dir.path(), options);
    fs::remove_all(folder);
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("", r.output);
    expect_files(before, snapshot(dir.path()));
}

namespace {

// An ext4 file system of 8 MiB in an image file, mounted on a loop device
// while the object lives; mounted() is false where that cannot be done, and
// error() says why.
class LoopExt4 {
public:
    explicit LoopExt4(const TempDir& dir) : image_(dir.file("ext4.img")), path_(dir.file("ext4"))
    {
        if (geteuid() != 0) {
            error_ = "only root can mount a file system";
            return;
        }
        if (!file_exists("/dev/loop-control")) {
            error_ = "no loop devices here (/dev/loop-control)";
            return;
        }
        // Debian keeps it in /usr/sbin, which a user's PATH may lack.
        const char* mkfs = "/usr/sbin/mkfs.ext4";
        if (!file_exists(mkfs)) {
            missing_ = true;
            error_ = "mkfs.ext4 is missing: install the Debian package e2fsprogs";
            return;
        }
        fs::create_directory(path_);
        // 1 KiB blocks, 10 % of them kept back for root.
        const std::string make = std::string(mkfs) + " -q -F -b 1024 -m 10 " + image_ + " 8M >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            error_ = "mkfs.ext4 failed";
            return;
        }
        const std::string mountIt = "mount -o loop " + image_ + " " + path_ + " >/dev/null 2>&1";
        mounted_ = std::system(mountIt.c_str()) == 0;
        if (!mounted_) error_ = "mount -o loop failed (no free loop device, or no ext4 in this kernel)";
    }
    ~LoopExt4()
    {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);  // the loop device goes with it
    }
    LoopExt4(const LoopExt4&) = delete;
    LoopExt4& operator=(const LoopExt4&) = delete;
    bool mounted() const { return mounted_; }
    bool missing_tool() const { return missing_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    std::string image_;
    std::string path_;
    bool mounted_ = false;
    bool missing_ = false;
    std::string error_;
};

}  // namespace

// In place on an ext4 whose only free blocks are the ones kept back for
// root: a run by root may take them, and writes its outcome there (a
// message longer than the file, which holds no block of its own). The file
// has a second name, so that root's run writes it in place.
TEST(Faults, RootTakesTheReservedBlocksInPlace)
{
    TempDir dir;
    const LoopExt4 ext4(dir);
    if (ext4.missing_tool()) FAIL() << ext4.error();
    if (!ext4.mounted()) GTEST_SKIP() << "no ext4 on a loop device: " << ext4.error();
    const std::string exchangeDir = ext4.path() + "/";
    const std::string exchange = exchangeDir + "jwc_temp.txt";
    const int fd = open(exchange.c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, 16));  // a hole, shorter than the message
    close(fd);
    ASSERT_EQ(0, link(exchange.c_str(), (exchangeDir + "alias.txt").c_str()));
    // Filled by a user, who may not take root's reserve.
    ASSERT_EQ(0, chmod(ext4.path().c_str(), 0777));
    const pid_t filler = fork();
    if (filler == 0) {
        if (setgid(nobodyGroup) != 0 || setuid(nobodyUser) != 0) _exit(1);
        fill_to_the_last_byte(exchangeDir);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(filler, waitpid(filler, &status, 0));
    ASSERT_EQ(0, status);
    sync();
    struct statvfs space {};
    ASSERT_EQ(0, statvfs(ext4.path().c_str(), &space));
    ASSERT_EQ(0u, space.f_bavail) << "a user can still write";
    ASSERT_GT(space.f_bfree, 16u) << "no reserve left for root";

    const ToolResult r = run_tool({"/P" + exchangeDir}, dir.path());
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("", r.output);
    EXPECT_EQ(notAtIntersectionRecord, read_file(exchange));
    EXPECT_EQ(notAtIntersectionRecord, read_file(exchangeDir + "alias.txt"));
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

// tests/hold_file.cpp run as another process that holds path in mode for
// the given time; held() once it does. The process is waited for when the
// object goes (or by finish(), which gives its exit status).
class HeldFile {
public:
    HeldFile(const char* mode, int milliseconds, const std::string& path)
    {
        static int count = 0;
        const std::string holder = build_path(FILLET_HOLD_FILE);
        const std::string event = "fillet-held-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
        ready_ = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        std::string command = "\"" + holder + "\" " + mode + " " + std::to_string(milliseconds) + " \"" + path + "\" " +
                              event;
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        // Detached: a console event sent to the tool does not reach it.
        if (ready_ && CreateProcessA(holder.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                     nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            process_ = pi.hProcess;
            const HANDLE either[] = {ready_, process_};
            held_ = WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
        }
    }
    ~HeldFile() { finish(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    DWORD finish()
    {
        if (process_) {
            WaitForSingleObject(process_, INFINITE);
            GetExitCodeProcess(process_, &status_);
            CloseHandle(process_);
            process_ = nullptr;
        }
        if (ready_) CloseHandle(ready_);
        ready_ = nullptr;
        return status_;
    }

private:
    HANDLE ready_ = nullptr;
    HANDLE process_ = nullptr;
    bool held_ = false;
    DWORD status_ = 1;
};

// The directory holds jwc_temp.txt alone.
void expect_nothing_beside(const TempDir& dir)
{
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ("jwc_temp.txt", e.path().filename().string()) << "left beside it";
}

// Another process holds the exchange file for a moment, as the host, a
// virus scanner or an indexer does: the run waits for it (every 10 ms, for
// up to half a second) instead of failing at once. With the whole file
// locked by byte range and its replacement refused (no delete sharing) for
// longer than that, nothing is written: the file stays as it was, never cut.
// A file with a second name (NTFS has hard links too) is written in place,
// so that both names keep holding one file, its lock waited for the same way.
TEST(Faults, FileHeldByAnotherProcess)
{
    struct HoldCase {
        const char* what;
        const char* mode;  // tests/hold_file.cpp's; nullptr: not held
        int milliseconds;
        const std::string* outcome;  // nullptr: left as it was
        bool linked;                 // a second name, alias.txt
    };
    const HoldCase cases[] = {
        {"open without sharing for 0.2 s: the read waits", "alone", 200, &typicalArc, false},
        {"open sharing read only for 0.2 s: the write waits", "read", 200, &typicalArc, false},
        {"locked whole, not shared for delete, for 0.2 s: the run waits", "lock", 200, &typicalArc, false},
        {"locked whole, not shared for delete, for 3 s: left as it was", "lock", 3000, nullptr, false},
        {"a second name: both hold the arc, written in place", nullptr, 0, &typicalArc, true},
        {"a second name, locked whole for 0.2 s: waited for, written in place", "lock", 200, &typicalArc, true},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("jwc_temp.txt"), corner);
        if (c.linked) fs::create_hard_link(dir.file("jwc_temp.txt"), dir.file("alias.txt"));
        std::unique_ptr<HeldFile> holder;
        if (c.mode) {
            holder = std::make_unique<HeldFile>(c.mode, c.milliseconds, dir.file("jwc_temp.txt"));
            ASSERT_TRUE(holder->held()) << "the file was not held";
        }
        RunOptions options;
        options.guarded = true;
        const ToolResult r = run_tool({"/P" + dir.path()}, dir.path(), options);
        if (holder) {
            EXPECT_EQ(0u, holder->finish());
        }
        EXPECT_EQ("", r.guard);
        EXPECT_EQ(0, r.exitStatus);
        EXPECT_EQ("", r.output);
        const std::string& expected = c.outcome ? *c.outcome : corner;
        const std::string after = read_file(dir.file("jwc_temp.txt"));
        EXPECT_TRUE(after == expected) << "holds " << testing::PrintToString(after);
        if (c.linked) {
            const std::string alias = read_file(dir.file("alias.txt"));
            EXPECT_TRUE(alias == expected) << "alias.txt holds " << testing::PrintToString(alias);
            fs::remove(dir.file("alias.txt"));
        }
        expect_nothing_beside(dir);
    }
}

// Ctrl+C while the run waits to rename its new file over the exchange file
// (held, as above, for longer than the run waits): the new file goes with
// the process, and the exchange file stays as it was. The run is started
// on a console of its own, which the event is sent to (the holder has none).
TEST(Faults, CtrlCWhileTheRenameWaitsLeavesNoNewFile)
{
    TempDir dir;
    write_file(dir.file("jwc_temp.txt"), corner);
    HeldFile holder("lock", 3000, dir.file("jwc_temp.txt"));
    ASSERT_TRUE(holder.held()) << "the file was not held";

    // The event is sent once the new file is there: the rename is then
    // refused for half a second.
    const std::string sender = build_path(FILLET_SEND_CTRL_C);
    std::string command = "\"" + sender + "\" \"" + dir.path() + "\" \"" + build_path(FILLET_EXE) + "\" \"/P" +
                          dir.path() + "\\\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(sender.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                               nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    holder.finish();
    EXPECT_EQ(STATUS_CONTROL_C_EXIT, status) << "the run was not ended by the event";
    EXPECT_EQ(corner, read_file(dir.file("jwc_temp.txt")));
    expect_nothing_beside(dir);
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
    REQUIRE_PROGRAM("time");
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
