// fuzz/run_fuzz.cpp: a whole run in a private directory, with an arbitrary
// exchange file, "/R" text and batch file named by "/B". The input is the
// three parts separated by NUL bytes; without a first NUL the run has no
// "/R", without a second no "/B", so that inputs without NUL bytes reach the
// reader. After each run the exchange file must hold exactly one of the
// allowed forms (messages 1 and 6 with or without the radius that fits),
// and the batch file may differ from its input only in characters 18 to 24
// of its ninth line. The directory goes at exit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/run.h"
#include "tests/file_bytes.h"
#include "tests/outcome_text.h"

namespace {

std::string directory;

// One "%e" field of six decimals, finite, with a two- or three-digit exponent.
bool is_e_field(const std::string& s, std::size_t& at)
{
    std::size_t p = at;
    if (p < s.size() && s[p] == '-') ++p;
    auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    if (!digit(p) || s.compare(p + 1, 1, ".") != 0) return false;
    p += 2;
    for (int i = 0; i < 6; ++i, ++p)
        if (!digit(p)) return false;
    if (s.compare(p, 1, "e") != 0 || p + 1 >= s.size() || (s[p + 1] != '+' && s[p + 1] != '-')) return false;
    p += 2;
    int exponentDigits = 0;
    while (digit(p)) ++p, ++exponentDigits;
    if (exponentDigits < 2 || exponentDigits > 3) return false;
    at = p;
    return true;
}

// Message 1 or 6 with the radius that fits: today's text, a space, ｺｰﾅR, ≦
// or ≧, then a plain decimal of one to seven characters, under 64 bytes.
bool is_message_with_radius(const std::string& s)
{
    for (StatusCode status : {RadiusTooLarge, RadiusTooSmall}) {
        std::string head = format_message_record(status);
        head.resize(head.size() - 2);
        head += status == RadiusTooLarge ? " \xBA\xB0\xC5R\x81\x85" : " \xBA\xB0\xC5R\x81\x86";
        if (s.compare(0, head.size(), head) != 0 || s.size() >= 64 || s.size() < head.size() + 3) continue;
        const std::string text = s.substr(head.size(), s.size() - head.size() - 2);
        if (s.compare(s.size() - 2, 2, "\r\n") != 0 || text.size() > 7) return false;
        return text.find_first_not_of("0123456789.") == std::string::npos && text.find('.') == text.rfind('.') &&
               text.front() != '.' && text.back() != '.';
    }
    return false;
}

bool is_allowed_outcome(const std::string& s)
{
    for (int status = RadiusTooLarge; status <= RadiusNotValid; ++status)
        if (s == format_message_record(static_cast<StatusCode>(status))) return true;
    if (is_message_with_radius(s)) return true;
    if (s.compare(0, 2, "ci") != 0) return false;
    std::size_t at = 2;
    for (int i = 0; i < 5; ++i) {
        if (s.compare(at, 1, " ") != 0) return false;
        ++at;
        if (!is_e_field(s, at)) return false;
    }
    return s.compare(at, std::string::npos, " 1.000000e+00 0.000000e+00\r\nhr\r\n") == 0;
}

// Where the radius field of a batch file lies: [begin, begin + 7) of the
// ninth line, or nowhere.
std::size_t field_start(const std::string& batch)
{
    std::size_t at = 0;
    for (int i = 0; i < 8; ++i) {
        at = batch.find('\n', at);
        if (at == std::string::npos) return std::string::npos;
        ++at;
    }
    return at + 17;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // In memory where the system has it: the run writes three files per input.
    char name[] = "/dev/shm/fillet-fuzz-XXXXXX";
    char fallback[] = "/tmp/fillet-fuzz-XXXXXX";
    const char* made = mkdtemp(name);
    if (!made) made = mkdtemp(fallback);
    if (!made) std::abort();
    directory = std::string(made) + "/";
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string exchange = input.substr(0, first);
    const std::string radiusText = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const bool withRadius = first != std::string::npos;
    const bool withBatch = second != std::string::npos;
    const std::string batch = withBatch ? input.substr(second + 1) : "";

    const std::string exchangePath = directory + "jwc_temp.txt";
    const std::string batchPath = directory + "radius.bat";
    if (!write_file(exchangePath, exchange)) std::abort();
    std::remove(batchPath.c_str());
    if (withBatch && !write_file(batchPath, batch)) std::abort();

    const std::string p = "/P" + directory;
    const std::string b = "/B" + batchPath;
    const std::string r = "/R" + radiusText;
    std::vector<const char*> argv = {"fillet", p.c_str()};
    if (withBatch) argv.push_back(b.c_str());
    if (withRadius) argv.push_back(r.c_str());
    argv.push_back(nullptr);
    run(static_cast<int>(argv.size() - 1), argv.data());

    if (!is_allowed_outcome(read_file(exchangePath))) std::abort();
    if (withBatch) {
        const std::string after = read_file(batchPath);
        if (after.size() != batch.size()) std::abort();
        const std::size_t field = field_start(batch);
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (after[i] != batch[i] && (field == std::string::npos || i < field || i >= field + 7)) std::abort();
    }
    return 0;
}
