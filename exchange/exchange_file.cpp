// exchange/exchange_file.cpp: the exchange file's line syntax and the records
// the tool reads from it.
//
// Only the space separates tokens; a tab is an ordinary character. The line
// feed stays on the last token, so a keyword alone on its line ("hs\n") is not
// recognised, and a line that ends in a space has the line feed as a last
// token of its own. Carriage returns are never part of a line and a Ctrl-Z
// ends the file. Lines of any length are read whole.
//
// Most lines of a large file are lines beyond the two stored, or records the
// tool does not read: they are decided from their first token alone, found
// in the bytes as they came, and only the lines that change something are
// cleaned of carriage returns and read token by token.
#include "exchange/exchange_file.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "exchange/file_io.h"
#include "decimal/number.h"
#include "geom/elements.h"

const char exchangeFileName[] = "jwc_temp.txt";

namespace {

constexpr char ctrlZ = 26;
constexpr int hnNumbers = 4;

// Splits [p, end) at spaces; runs of spaces count as one separator.
class Tokens {
public:
    Tokens(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool next(const char*& b, const char*& e)
    {
        while (p_ < end_ && *p_ == ' ') ++p_;
        if (p_ == end_) return false;
        b = p_;
        while (p_ < end_ && *p_ != ' ') ++p_;
        e = p_;
        return true;
    }

    // The next token read as a number; 0 when the line has no more tokens.
    double number()
    {
        const char* b = nullptr;
        const char* e = nullptr;
        return next(b, e) ? read_number(b, e) : 0.0;
    }

private:
    const char* p_;
    const char* end_;
};

bool is_keyword(const char* b, const char* e, const char (&keyword)[3])
{
    return e - b == 2 && b[0] == keyword[0] && b[1] == keyword[1];
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A hexadecimal number as the "%hx" input conversion reads it: leading white
// space, an optional sign, an optional 0x, hex digits; the value saturates
// like strtoul and is kept to its low 16 bits. False when no digit follows.
bool read_layer_group(const char* p, const char* e, std::int16_t& out)
{
    while (p < e && is_c_space(*p)) ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (e - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0) p += 2;
    if (p == e || hex_digit(*p) < 0) return false;

    std::uint64_t value = 0;
    for (; p < e && hex_digit(*p) >= 0; ++p) {
        if (value > (UINT64_MAX >> 4)) {
            value = UINT64_MAX;
        } else {
            value = (value << 4) | static_cast<std::uint64_t>(hex_digit(*p));
        }
    }
    if (negative && value != UINT64_MAX) value = 0 - value;
    out = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
    return true;
}

// The factors are the base values, not the current tolerances, so repeated
// "lg" records do not compound. A layer group outside the table leaves both
// tolerances as they were.
void apply_layer_group(const char* b, const char* e)
{
    read_layer_group(b + 2, e, layerGroup);
    if (layerGroup < 0 || layerGroup >= layerGroupCount) return;
    coordTolerance = scaleTable[layerGroup] * baseCoordTolerance;
    fineTolerance = scaleTable[layerGroup] * baseFineTolerance;
}

void store_line(Tokens& tokens, double x1)
{
    LineRecord& line = lineTable[lineCount];
    line.x1 = x1;
    line.y1 = tokens.number();
    line.x2 = tokens.number();
    line.y2 = tokens.number();
    normalize_line(line);
    if (!has_direction(line)) lineWithoutDirection = true;  // judged with the tolerance in force now
}

void store_arc(Tokens& tokens)
{
    ArcRecord& arc = arcTable[arcCount];
    arc.cx = tokens.number();
    arc.cy = tokens.number();
    arc.r = tokens.number();
    const char* b = nullptr;
    const char* e = nullptr;
    if (tokens.next(b, e)) {
        arc.startAngle = to_radians(read_number(b, e));
        arc.endAngle = to_radians(tokens.number());
    } else {
        arc.startAngle = 0.0;
        arc.endAngle = storedFullCircleEnd;
    }
}

void count(int& n)
{
    if (n < INT_MAX) ++n;
}

// Compared byte by byte: the tokens are short, mostly one digit.
bool same_token(const char* b, const char* e, const char* otherB, const char* otherE)
{
    if (e - b != otherE - otherB) return false;
    for (; b < e; ++b, ++otherB)
        if (*b != *otherB) return false;
    return true;
}

// Drops every carriage return from buf[0, n); returns the new length.
std::size_t drop_carriage_returns(char* buf, std::size_t n)
{
    char* cr = static_cast<char*>(std::memchr(buf, '\r', n));
    if (!cr) return n;
    char* out = cr;
    for (const char* p = cr + 1; p < buf + n; ++p)
        if (*p != '\r') *out++ = *p;
    return static_cast<std::size_t>(out - buf);
}

// The first token of a raw line ends at a space, at a carriage return or at
// the line feed.
bool ends_token(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

char* find(char* from, const char* end, char c)
{
    return static_cast<char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
}

// Decides a raw line, as it came, by its first token and returns its line
// feed; `read` tells whether the line must be read whole. Line records beyond
// the stored ones and "ci" records beyond them are counted here. [line, end)
// ends with a line feed, so the scans of the first token need no bound.
char* decide_line(char* line, const char* end, bool& read)
{
    read = false;
    char* p = line;
    while (*p == ' ') ++p;
    const char* const b = p;
    while (!ends_token(*p)) ++p;
    if (*p == '\r' && p[1] != '\n') {
        // A carriage return inside the leading spaces or the first token
        // joins what stands on either side of it: only the cleaned line tells.
        read = true;
        return find(p, end, '\n');
    }
    const std::ptrdiff_t n = p - b;
    if (n >= 2 && b[0] == 'l' && b[1] == 'g') {
        read = true;
        return find(p, end, '\n');
    }
    // A token that runs into the line end carries the line feed: it is
    // neither a keyword nor a number.
    if (*p == '\r') return p + 1;
    if (*p == '\n') return p;

    if (is_entire_number(b, p)) {
        read = lineCount < storedElementCount;
        if (!read) count(lineCount);
    } else if (n == 2 && b[0] == 'c' && b[1] == 'i') {
        read = arcCount < storedElementCount;
        if (!read) count(arcCount);
    } else {
        read = n == 2 && b[0] == 'h' && (b[1] == 's' || b[1] == 'n');
    }
    return find(p, end, '\n');
}

}  // namespace

// Applies one line of the file, carriage returns already dropped and its line
// feed, if any, still at its end.
void ExchangeLineSplitter::read_line(const char* begin, const char* end)
{
    Tokens tokens(begin, end);
    const char* b = nullptr;
    const char* e = nullptr;
    if (!tokens.next(b, e)) return;

    if (e - b >= 2 && b[0] == 'l' && b[1] == 'g') {
        take_scales();
        apply_layer_group(b, e);
    } else if (is_entire_number(b, e)) {
        // Lines beyond the second are counted only, so their numbers are not read.
        if (lineCount < storedElementCount) store_line(tokens, read_number(b, e));
        count(lineCount);
    } else if (is_keyword(b, e, "hs")) {
        // Kept as text where it stands: only the record in force at the next
        // "lg" record, or when the text is about to be given up, is converted.
        scalesBegin_ = e;
        scalesEnd_ = end;
        scalesPending_ = true;
    } else if (is_keyword(b, e, "hn")) {
        double v[hnNumbers];
        for (double& x : v) x = tokens.number();
        hnPoint1 = {v[0], v[1]};
        hnPoint2 = {v[2], v[3]};
    } else if (is_keyword(b, e, "ci")) {
        if (arcCount < storedElementCount) store_arc(tokens);
        count(arcCount);
    }
}

// A token equal to the one before it has its value: the scales of a drawing
// are mostly one and the same. Storing the scales earlier than the next "lg"
// record changes nothing: only that record reads them, and a later "hs"
// record stores all of them again.
void ExchangeLineSplitter::take_scales()
{
    if (!scalesPending_) return;
    Tokens tokens(scalesBegin_, scalesEnd_);
    const char* lastB = nullptr;
    const char* lastE = nullptr;
    double last = 0.0;
    for (double& scale : scaleTable) {
        const char* b = nullptr;
        const char* e = nullptr;
        if (!tokens.next(b, e)) {
            scale = 0.0;
        } else if (same_token(b, e, lastB, lastE)) {
            scale = last;
        } else {
            scale = last = read_number(b, e);
            lastB = b;
            lastE = e;
        }
    }
    scalesPending_ = false;
}

// [begin, lineFeed] as it came. A line whose only CR stands right before its
// line feed, the common case, is handed on in place with the line feed moved
// one byte back; any other CR makes the line be copied without its CRs.
void ExchangeLineSplitter::read_raw_line(char* begin, char* lineFeed)
{
    char* const end = lineFeed + 1;
    char* cr = find(begin, end, '\r');
    if (!cr) {
        read_line(begin, end);
    } else if (cr == lineFeed - 1) {
        *cr = '\n';
        read_line(begin, lineFeed);
    } else {
        read_line(begin, begin + drop_carriage_returns(begin, static_cast<std::size_t>(end - begin)));
    }
}

bool ExchangeLineSplitter::feed(char* piece, std::size_t size)
{
    if (ended_) return false;
    if (const void* z = std::memchr(piece, ctrlZ, size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(z) - piece);
        ended_ = true;
    }
    char* p = piece;
    char* const end = piece + size;
    if (!carry_.empty()) {
        char* lineFeed = find(p, end, '\n');
        if (!lineFeed) {
            carry_.append(p, end);
            return !ended_;
        }
        carry_.append(p, lineFeed + 1);
        carry_.resize(drop_carriage_returns(&carry_[0], carry_.size()));
        read_line(carry_.data(), carry_.data() + carry_.size());
        take_scales();  // its text is in carry_
        carry_.clear();
        p = lineFeed + 1;
    }
    // Every line up to the piece's last line feed ends within the piece.
    char* last = end;
    while (last > p && last[-1] != '\n') --last;
    while (p < last) {
        bool read = false;
        char* const lineFeed = decide_line(p, last, read);
        if (read) read_raw_line(p, lineFeed);
        p = lineFeed + 1;
    }
    take_scales();  // its text is in the piece, which the caller reuses
    carry_.append(last, end);
    return !ended_;
}

void ExchangeLineSplitter::finish()
{
    carry_.resize(drop_carriage_returns(&carry_[0], carry_.size()));
    if (!carry_.empty()) read_line(carry_.data(), carry_.data() + carry_.size());
    take_scales();
    carry_.clear();
}

void read_exchange_pieces(char* bytes, std::size_t size, std::size_t piece)
{
    ExchangeLineSplitter lines;
    for (std::size_t at = 0; at < size; at += piece)
        if (!lines.feed(bytes + at, size - at < piece ? size - at : piece)) break;
    lines.finish();
}

void read_exchange_text(const std::string& text)
{
    std::string bytes = text;  // the splitter may change its piece in place
    read_exchange_pieces(&bytes[0], bytes.size(), bytes.size() > 0 ? bytes.size() : 1);
}

StatusCode read_exchange_file(const char* exchangeDir)
{
    const PathBuffer path(exchangeDir, exchangeFileName);
    if (!path.fits()) return CannotOpenExchangeFile;  // no file has so long a name
    return read_exchange_path(path.c_str());
}

StatusCode read_exchange_path(const char* path)
{
    const int fd = open_regular_for_reading(path);
    if (fd < 0) return CannotOpenExchangeFile;

    char chunk[exchangeChunkSize];
    ExchangeLineSplitter lines;
    long n = 0;
    while ((n = read_file_bytes(fd, chunk, exchangeChunkSize)) > 0 && lines.feed(chunk, static_cast<std::size_t>(n))) {
    }
    close_file(fd);
    if (n < 0) return CannotOpenExchangeFile;
    lines.finish();
    return Ok;
}
