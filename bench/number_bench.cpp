// bench/number_bench.cpp: read_number over 10^4 numbers of one shape, for
// callgrind to count (bench/run.sh runs it with --toggle-collect on
// read_number, so that only the reading is counted, inclusive):
//   number_bench SHAPE     SHAPE: int, fixed6, digits17 or digits40
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decimal/number.h"

namespace {

constexpr int count = 10000;

std::vector<std::string> numbers(const char* shape)
{
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> coordinate(-10000.0, 10000.0);
    std::vector<std::string> out;
    char text[64];
    for (int i = 0; i < count; ++i) {
        const double x = coordinate(random);
        if (std::strcmp(shape, "int") == 0) {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(x));
        } else if (std::strcmp(shape, "fixed6") == 0) {
            std::snprintf(text, sizeof text, "%.6f", x);
        } else if (std::strcmp(shape, "digits17") == 0) {
            std::snprintf(text, sizeof text, "%.17g", x);  // a double written in full
        } else {
            // 40 significant digits, the point after the fourth or fifth.
            std::string s = x < 0 ? "-" : "";
            s += static_cast<char>('1' + random() % 9);
            for (int d = 1; d < 40; ++d) {
                if (d == 4) s += '.';
                s += static_cast<char>('0' + random() % 10);
            }
            std::snprintf(text, sizeof text, "%s", s.c_str());
        }
        out.push_back(text);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: number_bench int|fixed6|digits17|digits40\n");
        return 2;
    }
    const std::vector<std::string> texts = numbers(argv[1]);
    double sum = 0.0;
    for (const std::string& t : texts) sum += read_number(t.data(), t.data() + t.size());
    std::printf("%zu numbers, sum %.17g\n", texts.size(), sum);
    return 0;
}
