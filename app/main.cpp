// app/main.cpp: the host learns the outcome from the exchange file alone, so
// the exit status is 0 on every path and nothing is printed.
#include "app/run.h"
#include "exchange/file_io.h"

int main(int argc, char** argv)
{
    ignore_file_size_signal();  // a file-size limit fails a write; it does not end the run
    try {
        run(argc, argv);
    } catch (...) {
        // Nothing can be reported beyond what the exchange file already holds.
    }
    return 0;
}
