// tests/tool_process.cpp: process and file helpers for the end-to-end tests.
#include "tests/tool_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// Runs the tool under test as a child process whose standard output and error go to a temporary
// capture file, then returns its exit status with the captured text. start_tool and wait_tool
// exist once for Windows and once for POSIX and work as a pair through StartedTool: the first
// fills in the process, the capture handle and its path, the second waits, closes the handle,
// reads the file and deletes it. A start therefore needs its wait. run_tool joins the two, and
// run_on_exchange uses it on an exchange file in a fresh TempDir.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char pathListSeparator = ';';
bool is_executable(const fs::path&)
{
    return true;
}
#else
constexpr char pathListSeparator = ':';
bool is_executable(const fs::path& p)
{
    return access(p.c_str(), X_OK) == 0;
}
#endif

// Appends the platform's separator unless the text already ends in it: on POSIX "/tmp/x" becomes
// "/tmp/x/" and "/tmp/x/" stays as it is.
std::string directory_text(const fs::path& p)
{
    std::string s = p.string();
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (s.empty() || s.back() != separator) s += separator;
    return s;
}

}  // namespace

// On Windows "/home/b/x" becomes "Z:\home\b\x"; a path that does not begin with a slash comes back
// unchanged, as does any path on other systems.
std::string build_path(const char* path)
{
    std::string p = path;
#ifdef _WIN32
    // The build tree's paths are the cross-building host's; under Wine its
    // root is drive Z:.
    if (!p.empty() && p[0] == '/') {
        for (char& c : p)
            if (c == '/') c = '\\';
        p = "Z:" + p;
    }
#endif
    return p;
}

TempDir::TempDir()
{
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    for (;;) {
        const fs::path p = fs::temp_directory_path() / ("fillet-test-" + std::to_string(gen()));
        std::error_code ec;
        // create_directory returns true only when it made the directory itself, so a name that
        // already exists is not taken over but leads to another draw.
        if (fs::create_directory(p, ec)) {
            path_ = directory_text(p);
            return;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken rights away from the directory; without them back, remove_all could
    // not list or delete its contents. The error_code forms keep a failed cleanup from throwing
    // out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Returns an empty string when the program is found on PATH, otherwise a message that says what to
// install.
std::string missing_program(const std::string& program)
{
    // The Debian package of each program the tests run beside the tool.
    static const std::map<std::string, std::string> packages = {
        {"strace", "strace"}, {"time", "time"},           {"setfacl", "acl"},
        {"getfacl", "acl"},   {"mkfs.ext4", "e2fsprogs"}, {"losetup", "mount"},
    };
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The bound is <= so that an empty entry at the end is still visited: "/bin:" has size 5, and
    // after "/bin" the next start is 5, which gives one more, empty entry.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(pathListSeparator, start);
        if (end == std::string::npos) end = dirs.size();
        // An empty PATH entry stands for the current directory, as it does in a POSIX shell.
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        std::error_code ec;
        const fs::path candidate = fs::path(dir) / program;
        if (fs::is_regular_file(candidate, ec) && is_executable(candidate)) return "";
        start = end + 1;
    }
    const auto known = packages.find(program);
    const std::string package = known != packages.end() ? known->second : program;
    return program + " is not installed: it is in the Debian package " + package + " (apt-get install -y " + package +
           ")";
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

#ifdef _WIN32

namespace {

// Quotes one argument by the rules the C runtime uses to split a command line.
// The runtime reads the command line in the system's narrow code page, where
// a two-byte character can end in 0x5C (the trail byte of 表 in code page
// 932): such a byte is part of its character, never a backslash, so a lead
// byte takes the byte after it along unseen.
std::string quote_argument(const std::string& arg)
{
    // An argument without blanks, tabs or quotes goes through as it is, backslashes included,
    // since these are special only before a quote. An empty argument must be quoted, or it would
    // vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        const char c = arg[i];
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, the pending backslashes are doubled and one more escapes the quote, so
        // one backslash and a quote become three backslashes and a quote. Before any other
        // character they are written as counted.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
        if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < arg.size()) out += arg[++i];
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep it from
    // being read as an escaped one.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

}  // namespace

StartedTool start_tool(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options)
{
    const std::string exe = build_path(FILLET_EXE);
    std::string commandLine = quote_argument(exe);
    for (const std::string& arg : args) commandLine += " " + quote_argument(arg);

    static int started = 0;
    StartedTool tool;
    tool.guarded = options.guarded;
    // The counter separates starts that fall within the same clock tick of one process.
    tool.capturePath = fs::temp_directory_path().string() + "\\fillet-out-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(GetTickCount64()) + "-" + std::to_string(++started);
    // The TRUE makes the capture handle inheritable; together with the TRUE passed to
    // CreateProcessA it lets the child write to it.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(tool.capturePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    tool.capture = reinterpret_cast<long long>(out);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes the command line as a writable, zero-terminated buffer, hence the copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    // A start refused by a loaded system (seen under Wine with several
    // suites at once) is tried again: the tests are about the tool's runs,
    // not about starting processes. A start that keeps failing is reported.
    constexpr int startAttempts = 5;
    for (int attempt = 1; attempt <= startAttempts; ++attempt) {
        if (CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
            CloseHandle(pi.hThread);
            tool.process = reinterpret_cast<long long>(pi.hProcess);
            break;
        }
        std::fprintf(stderr, "start_tool: CreateProcess failed (error %lu), attempt %d of %d\n",
                     static_cast<unsigned long>(GetLastError()), attempt, startAttempts);
        Sleep(50);
    }
    return tool;
}

ToolResult wait_tool(StartedTool& tool)
{
    // The status stays -1 when no process was started.
    ToolResult result = {-1, ""};
    if (tool.process != -1) {
        const HANDLE process = reinterpret_cast<HANDLE>(tool.process);
        if (WaitForSingleObject(process, tool.guarded ? 10000 : INFINITE) == WAIT_TIMEOUT) {
            result.guard = "still running after 10 s";
            TerminateProcess(process, 1);
            // TerminateProcess only asks for the end; waiting for it makes the exit code below
            // final.
            WaitForSingleObject(process, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        result.exitStatus = static_cast<int>(code);
        CloseHandle(process);
        tool.process = -1;
    }
    CloseHandle(reinterpret_cast<HANDLE>(tool.capture));
    result.output = read_file(tool.capturePath);
    DeleteFileA(tool.capturePath.c_str());
    return result;
}

#else

namespace {

// The resident memory of a running child, in bytes; 0 when unknown.
long long resident_bytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long long pages = 0;
    long long resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

// The tool as the user nobody runs it: the build folder may be one that
// nobody cannot enter (root's home is 0700 on Debian), so a copy of the
// tool, made at the first such run, in a fresh directory of its own, both
// readable and executable by all; removed when the tests end.
class ToolForNobody {
public:
    // path_ is set only after the directory and the copy are both ready, so an empty result means
    // that a step failed, and start_tool reports it. Later calls reuse the copy.
    const std::string& path()
    {
        if (path_.empty()) {
            char dir[] = "/tmp/fillet-tool-XXXXXX";
            if (!mkdtemp(dir)) return path_;
            dir_ = dir;
            const std::string copy = dir_ + "/fillet";
            std::error_code ec;
            // mkdtemp makes the directory with mode 0700, so it has to be opened to other users as
            // well as the copy.
            if (chmod(dir, 0755) == 0 && fs::copy_file(build_path(FILLET_EXE), copy, ec) &&
                chmod(copy.c_str(), 0755) == 0)
                path_ = copy;
        }
        return path_;
    }
    ~ToolForNobody()
    {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

private:
    std::string dir_;
    std::string path_;
};

}  // namespace

StartedTool start_tool(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options)
{
    StartedTool tool;
    tool.guarded = options.guarded;
    // Only root can switch to another user; a test runner that is not root runs the tool as
    // itself.
    const bool asNobody = options.unprivileged && geteuid() == 0;
    static ToolForNobody forNobody;
    const std::string exe = !options.executable.empty() ? options.executable
                            : asNobody                   ? forNobody.path()
                                                         : build_path(FILLET_EXE);
    if (exe.empty()) {
        ADD_FAILURE() << "cannot copy the tool into a folder the user nobody can enter";
        return tool;
    }
    if (!options.wrapper.empty()) {
        // Looked up before the fork, so a missing wrapper fails the test with the package's name
        // instead of a bare exit status 127.
        const std::string missing = missing_program(options.wrapper[0]);
        if (!missing.empty()) {
            ADD_FAILURE() << missing;
            return tool;
        }
    }
    std::vector<std::string> command = options.wrapper;
    command.push_back(exe);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of command, which must stay unchanged until the exec.
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    char capture[] = "/tmp/fillet-out-XXXXXX";
    const int fd = mkstemp(capture);
    if (fd < 0) return tool;
    tool.capture = fd;
    tool.capturePath = capture;

    const pid_t pid = fork();
    if (pid == 0) {
        constexpr uid_t nobody = 65534;
        // The file was opened before any change of user, so the child can write to it even as
        // nobody.
        dup2(fd, 1);
        dup2(fd, 2);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        // The signals that end a run reach it as they reach a run the host
        // starts, whatever the test runner ignores or blocks.
        sigset_t ending;
        sigemptyset(&ending);
        // Ignored signals and the signal mask both survive an exec, so each has to be reset here.
        for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
            signal(s, SIG_DFL);
            sigaddset(&ending, s);
        }
        sigprocmask(SIG_UNBLOCK, &ending, nullptr);
        if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
        if (options.fileSizeLimit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // The user is changed last: once setuid has given up root, the process may no longer
        // change its groups.
        if (asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
        if (options.wrapper.empty()) {
            execve(exe.c_str(), argv.data(), environ);
        } else {
            // execvp searches PATH, because a wrapper may be given by its bare name; execve above
            // takes the tool's path as it stands.
            execvp(argv[0], argv.data());
        }
        // _exit skips the destructors of static objects, so a child whose exec failed does not
        // delete the copy in forNobody that the parent still uses.
        _exit(127);
    }
    tool.process = pid;
    return tool;
}

ToolResult wait_tool(StartedTool& tool)
{
    constexpr auto hangLimit = std::chrono::seconds(10);
    constexpr long long memoryLimit = 1LL << 30;
    ToolResult result = {-1, ""};
    if (tool.process > 0) {
        const pid_t pid = static_cast<pid_t>(tool.process);
        int wstatus = 0;
        const auto start = std::chrono::steady_clock::now();
        // With WNOHANG waitpid returns 0 while the child runs, and the body checks the limits
        // about every 10 ms. Unguarded, it blocks until the child ends and the body is not
        // entered.
        while (waitpid(pid, &wstatus, tool.guarded ? WNOHANG : 0) == 0) {
            if (std::chrono::steady_clock::now() - start > hangLimit) {
                result.guard = "still running after 10 s";
            } else if (resident_bytes(pid) > memoryLimit) {
                result.guard = "holding more than 1 GiB of memory";
            } else {
                usleep(10000);
                continue;
            }
            kill(pid, SIGKILL);
            // Collects the killed child, so that no zombie is left and wstatus holds its real end.
            waitpid(pid, &wstatus, 0);
            break;
        }
        // An end by signal is reported as a shell does: SIGTERM, 15, gives 143, and the SIGKILL
        // above, 9, gives 137.
        result.exitStatus = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        tool.process = -1;
    }
    if (tool.capture >= 0) {
        close(static_cast<int>(tool.capture));
        result.output = read_file(tool.capturePath);
        unlink(tool.capturePath.c_str());
    }
    return result;
}

#endif

ToolResult run_tool(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options)
{
    StartedTool tool = start_tool(args, dir, options);
    return wait_tool(tool);
}

// Does nothing unless FILLET_RECORD_DIR is set and not empty.
void record_outcome(const std::string& bytes)
{
    const char* dir = std::getenv("FILLET_RECORD_DIR");
    if (!dir || !*dir) return;
    static std::string lastTest;
    static int calls = 0;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return;  // outside a test: nothing to pair it with
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    // Numbers the calls within one test: two calls in test B of suite A write A.B.1 and A.B.2, and
    // the next test starts again at 1.
    calls = test == lastTest ? calls + 1 : 1;
    lastTest = test;
    write_file((fs::path(build_path(dir)) / (test + "." + std::to_string(calls))).string(), bytes);
}

// Expects a silent run with status 0. A failed expectation does not stop the function, so the file
// is still recorded and returned; it is read before dir is destroyed and its directory removed.
std::string run_on_exchange(const std::string& exchange, const std::vector<std::string>& extra)
{
    TempDir dir;
    write_file(dir.file("jwc_temp.txt"), exchange);
    std::vector<std::string> args = {"/P" + dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolResult r = run_tool(args, dir.path());
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("", r.output);
    const std::string result = read_file(dir.file("jwc_temp.txt"));
    record_outcome(result);
    return result;
}
