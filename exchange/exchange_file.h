// exchange/exchange_file.h: reading jwc_temp.txt, the file through which the
// host passes the picked elements, the layer-group scales and the indicated
// points.
#pragma once

#include <cstddef>
#include <string>

#include "geom/status.h"

// The exchange file's name; its path is the directory text followed directly by it.
extern const char exchangeFileName[];

// Reads exchangeDir + "jwc_temp.txt" into the tables, counts, scales, layer
// group, tolerances and indicated points of geom/elements.h. Ok when read to
// its end (or to a Ctrl-Z); CannotOpenExchangeFile when it cannot be opened
// or read, or is no regular file (a FIFO or a device is never read).
StatusCode read_exchange_file(const char* exchangeDir);
// The same for an exchange file named by its whole path.
StatusCode read_exchange_path(const char* path);

// Splits the exchange file's bytes, given in pieces of any size, into lines:
// carriage returns dropped, a Ctrl-Z ending the file, a line that runs on
// past the end of a piece carried into the next. Each line is applied to the
// tables, counts, scales and points of geom/elements.h as the file's order
// requires; finish() completes them.
class ExchangeLineSplitter {
public:
    // Takes the next piece, which it may change in place. False once a
    // Ctrl-Z has ended the file: later pieces are ignored.
    bool feed(char* piece, std::size_t size);
    // Hands on the last line when the file does not end with a line feed,
    // and stores the scales of the last "hs" record.
    void finish();

private:
    void read_raw_line(char* begin, char* lineFeed);
    void read_line(const char* begin, const char* end);
    void take_scales();

    std::string carry_;
    // The numbers of an "hs" record not yet stored, in the piece being fed or
    // in carry_; stored before either is given up.
    const char* scalesBegin_ = nullptr;
    const char* scalesEnd_ = nullptr;
    bool scalesPending_ = false;
    bool ended_ = false;
};

// How much of the file the reader takes at a time.
constexpr std::size_t exchangeChunkSize = 64 * 1024;

// Reads [bytes, bytes + size) as the exchange file's bytes, handed to the
// splitter in pieces of the given size (the last may be shorter), as reading
// a file hands them on; the bytes may be changed in place.
void read_exchange_pieces(char* bytes, std::size_t size, std::size_t piece);
// Reads text held in memory as the exchange file's bytes, in one piece.
void read_exchange_text(const std::string& text);
