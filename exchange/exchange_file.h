// exchange/exchange_file.h: reading jwc_temp.txt, the file through which the
// host passes the picked elements, the layer-group scales and the indicated
// points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decimal/number.h"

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

// Reads the exchange file's bytes, given in pieces of any size, as they
// come: carriage returns dropped, a Ctrl-Z ending the file, a token or a
// number that runs on past the end of a piece taken up again in the next.
// Each line is applied to the tables, counts, scales and points of
// geom/elements.h as the file's order requires. No line is held: the reader
// keeps of a line only its first token's kind and the numbers it converts, so
// its memory is the same for a line of any length.
class ExchangeRecordReader {
public:
    // Takes the next piece. False once a Ctrl-Z has ended the file: later
    // pieces are ignored.
    bool feed(const char* piece, std::size_t size);
    // Completes the last line when the file does not end with a line feed.
    void finish();

    enum class Record : unsigned char { None, Line, Scales, Points, Arc };

private:
    enum class Phase : unsigned char {
        LineStart, Word, FirstNumber, LayerGroup, ScaleText, Gap, Number, TokenRest, SkipLine
    };
    enum class Hex : unsigned char { Space, Sign, Zero, ZeroX, Digits };

    void read(const char* p, const char* end);
    void begin_record(Record record, double first = 0.0);  // first: a line record's x1
    void begin_layer_group();  // after the "lg"
    void begin_number();
    void end_number();
    void next_token();
    void end_line();
    void apply_record();
    bool hex_continues(char c);
    void apply_layer_group();

    Phase phase_ = Phase::LineStart;
    Record record_ = Record::None;
    int wanted_ = 0;  // the numbers the record reads, counting a line record's first
    int taken_ = 0;   // those read so far on this line
    double values_[5] = {};  // the numbers of a line, "hn" or "ci" record: at most an arc's five
    char word_[2] = {};
    int wordLength_ = 0;
    Hex hex_ = Hex::Space;
    std::uint64_t hexValue_ = 0;
    bool hexNegative_ = false;
    bool hexDigit_ = false;
    bool ended_ = false;
    NumberScanner scanner_;
    DecimalNumber number_;  // the number being read, but a scale
};

// The scale of a layer group, 0 to 15, as the last "hs" record read gives it:
// the number its token holds, 0 where it has none.
double layer_scale(int group);

// How much of the file the reader takes at a time.
constexpr std::size_t exchangeChunkSize = 64 * 1024;

// Reads [bytes, bytes + size) as the exchange file's bytes, handed to the
// reader in pieces of the given size (the last may be shorter), as reading a
// file hands them on.
void read_exchange_pieces(const char* bytes, std::size_t size, std::size_t piece);
// Reads text held in memory as the exchange file's bytes, in one piece.
void read_exchange_text(const std::string& text);
