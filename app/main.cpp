// app/main.cpp: the host learns the outcome from the exchange file alone, so
// the exit status is 0 on every path and nothing is printed, except the
// usage or the version that a person asks for (app/usage.h).
#include "app/run.h"
#include "app/usage.h"
#include "exchange/file_io.h"

#ifdef _WIN32
#include <string>
#include <vector>

// The wide arguments as the C runtime splits the command line (by the same
// rules as the narrow ones), so that a folder name outside the ANSI code
// page reaches the tool whole; held as UTF-8 from here on.
int wmain(int argc, wchar_t** wargv)
{
    hold_file_size_signal();
    try {
        std::vector<std::string> args;
        args.reserve(static_cast<std::size_t>(argc));
        for (int i = 0; i < argc; ++i) args.push_back(utf8_from_wide(wargv[i]));
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        if (!answer_query(argc, argv.data())) run(argc, argv.data());
    } catch (...) {
        // Nothing can be reported beyond what the exchange file already holds.
    }
    return 0;
}
#else
#include <sys/auxv.h>

int main(int argc, char** argv)
{
    // Started with rights its user lacks (a setuid or setgid copy, file
    // capabilities): the paths it is given are that user's to choose, and
    // would be opened with the other rights. Checked before the options,
    // since "/B" reads and writes the batch file as they are taken; nothing
    // is touched.
    if (getauxval(AT_SECURE) != 0) return 0;
    hold_file_size_signal();  // a file-size limit fails a write; it does not end the run
    try {
        if (!answer_query(argc, argv)) run(argc, argv);
    } catch (...) {
        // Nothing can be reported beyond what the exchange file already holds.
    }
    return 0;
}
#endif
