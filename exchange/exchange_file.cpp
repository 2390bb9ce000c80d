// exchange/exchange_file.cpp: the exchange file's line syntax and the records
// the tool reads from it, stated once, in the reader below and the table of
// records above it: the first token of a line decides its record, and the
// same reading of tokens then takes the numbers that follow.
//
// The syntax: only the space separates tokens, a run of spaces counting as
// one; a tab is an ordinary character. A carriage return is never part of a
// line, wherever it stands (between two characters it joins them), and a
// Ctrl-Z ends the file. The line feed stays on the last token, so a keyword
// alone on its line ("hs\n") is not recognised, one number alone ("5\n") is
// no line record, and a line that ends in a space has the line feed as a last
// token of its own, which reads as the number 0. Lines of any length are read
// whole.
//
// The file is read as it comes, a piece at a time, and nothing of a line is
// held but the state of the token being read: most lines of a large file are
// lines beyond the two stored, or records the tool does not read, decided by
// their first token, and the rest of such a line is passed over to its line
// feed without being looked at.
#include "exchange/exchange_file.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "exchange/file_io.h"
#include "geom/elements.h"

const char exchangeFileName[] = "jwc_temp.txt";

namespace {

using Record = ExchangeRecordReader::Record;

constexpr char ctrlZ = 26;

// The records read. A line record has no keyword: its first token is
// entirely a number, its x1, and y1, x2 and y2 follow. "lg" is the first two
// characters of its token, which goes on with the layer group's number in
// hexadecimal. The other records are their keyword exactly, followed by
// numbers, a token each. Tokens beyond the numbers a record reads are not
// looked at, and a line or arc beyond the stored two reads none: it is only
// counted.
struct KeywordRecord {
    char keyword[3];
    Record record;
    int numbers;
};
constexpr KeywordRecord keywordRecords[] = {
    {"hs", Record::Scales, layerGroupCount},  // the scales of layer groups 0 to 15
    {"hn", Record::Points, 4},                // hnPoint1, then hnPoint2
    {"ci", Record::Arc, 5},                   // centre, radius, then optionally the start and end angle
};
constexpr int lineNumbers = 4;  // x1, y1, x2, y2

// The numbers a record reads from its line, counting a line record's first.
int numbers_read(Record record)
{
    if (record == Record::Line) return lineCount < storedElementCount ? lineNumbers : 0;
    if (record == Record::Arc && arcCount >= storedElementCount) return 0;
    for (const KeywordRecord& k : keywordRecords)
        if (k.record == record) return k.numbers;
    return 0;
}

// A first token of two characters that is a keyword: its record; otherwise none.
Record keyword_record(const char (&word)[2])
{
    for (const KeywordRecord& k : keywordRecords)
        if (word[0] == k.keyword[0] && word[1] == k.keyword[1]) return k.record;
    return Record::None;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void count(int& n)
{
    if (n < INT_MAX) ++n;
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

// A number and a space, within the piece: a first token entirely a number,
// that of a line record. Enough for a line that is only counted; any other
// first token takes the scanner.
bool counted_line(const char* p, const char* end)
{
    const char* q = p;
    while (q < end && static_cast<unsigned char>(*q - '0') <= 9) ++q;  // digits alone, the most common
    if (q == p || q == end || *q != ' ') q = closed_number_end(p, end);
    return q && *q == ' ';
}

// The bytes of v that are no space: 0x80 in each, 0 in the others. Exact for
// every byte: no carry crosses from one byte into the next.
std::uint64_t other_than_spaces(std::uint64_t v)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t t = v ^ 0x2020202020202020ULL;  // a space becomes 0
    return (((t & low7) + low7) | t) & ~low7;
}

// The number of the scale token that begins at p, the text's end at end.
double scale_at(const char* p, const char* end)
{
    // One digit alone, the common scale, needs no search for the token's end.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(p[0]) && (end - p == 1 || (!digit(p[1]) && p[1] != '.' && p[1] != 'e' && p[1] != 'E')))
        return static_cast<double>(p[0] - '0');
    // A number ends at the space after its token; white space at the
    // token's start, which the reading skips, must not take it on past it.
    if (is_c_space(*p)) {
        const void* space = std::memchr(p, ' ', static_cast<std::size_t>(end - p));
        if (space) end = static_cast<const char*>(space);
    }
    // The common scale read in one pass, whether a space closes it or it is
    // the last word and ends with the text.
    if (!is_c_space(*p)) {
        number_detail::OnePass number;
        if (number_detail::one_pass(p, end, number) == number_detail::Pass::Valued)
            return number.negative ? -number.value : number.value;
    }
    return read_number(p, end);
}

}  // namespace

// The layer group's number, one character at a time, as the "%hx" input
// conversion reads it: leading white space, an optional sign, an optional 0x
// (only where a hex digit follows it), hex digits; the value saturates like
// strtoul and is kept to its low 16 bits. The white space cannot reach past
// the token: a space ends it and the line feed ends the line. False at the
// first character that does not continue the number.
bool ExchangeRecordReader::hex_continues(char c)
{
    const int digit = hex_digit(c);
    switch (hex_) {
    case Hex::Space:
        if (c == '\t' || c == '\v' || c == '\f') return true;
        if (c == '+' || c == '-') {
            hexNegative_ = c == '-';
            hex_ = Hex::Sign;
            return true;
        }
        [[fallthrough]];
    case Hex::Sign:
        if (digit < 0) return false;
        hexDigit_ = true;
        hexValue_ = static_cast<std::uint64_t>(digit);
        hex_ = digit == 0 ? Hex::Zero : Hex::Digits;
        return true;
    case Hex::Zero:
        if (c == 'x' || c == 'X') {
            hex_ = Hex::ZeroX;
            return true;
        }
        break;
    case Hex::ZeroX:  // "0x" and no digit: the number was the 0
        if (digit < 0) return false;
        hex_ = Hex::Digits;
        break;
    case Hex::Digits:
        break;
    }
    if (digit < 0) return false;
    hexValue_ = hexValue_ > (UINT64_MAX >> 4) ? UINT64_MAX : (hexValue_ << 4) | static_cast<std::uint64_t>(digit);
    return true;
}

// The factors are the base values, not the current tolerances, so repeated
// "lg" records do not compound. Without a digit the layer group stays as it
// was; a layer group outside the table leaves both tolerances as they were.
void ExchangeRecordReader::apply_layer_group()
{
    if (hexDigit_) {
        const std::uint64_t value = hexNegative_ && hexValue_ != UINT64_MAX ? 0 - hexValue_ : hexValue_;
        layerGroup = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
    }
    if (layerGroup < 0 || layerGroup >= layerGroupCount) return;
    const double scale = layer_scale(layerGroup);
    coordTolerance = scale * baseCoordTolerance;
    fineTolerance = scale * baseFineTolerance;
}

// The first token has decided the record; a record that reads no numbers
// has its effect now.
void ExchangeRecordReader::begin_record(Record record, double first)
{
    record_ = record;
    wanted_ = numbers_read(record);
    taken_ = record == Record::Line ? 1 : 0;  // x1 is the first token's
    for (double& v : values_) v = 0.0;
    if (record == Record::Line && wanted_ != 0) values_[0] = first;
    if (record == Record::Scales) {
        scaleTable.length = 0;
        scaleTable.read = false;
        phase_ = Phase::ScaleText;
        return;
    }
    next_token();
}

void ExchangeRecordReader::begin_layer_group()
{
    hex_ = Hex::Space;
    hexValue_ = 0;
    hexNegative_ = false;
    hexDigit_ = false;
    phase_ = Phase::LayerGroup;
}

void ExchangeRecordReader::begin_number()
{
    scanner_.start(record_ == Record::Scales ? scaleTable.numbers[taken_] : number_);
    phase_ = Phase::Number;
}

void ExchangeRecordReader::end_number()
{
    if (record_ != Record::Scales) values_[taken_] = number_.value();
    ++taken_;
}

void ExchangeRecordReader::next_token()
{
    if (taken_ < wanted_) {
        phase_ = Phase::Gap;
        return;
    }
    apply_record();
    phase_ = Phase::SkipLine;
}

void ExchangeRecordReader::end_line()
{
    if (record_ != Record::None) apply_record();
    phase_ = Phase::LineStart;
}

// Numbers the line did not hold are 0; an arc without a fourth token is the
// full circle. Lines and arcs are counted also beyond the stored two.
void ExchangeRecordReader::apply_record()
{
    switch (record_) {
    case Record::None:
        return;
    case Record::Line:
        if (wanted_ != 0) {
            LineRecord& line = lineTable[lineCount];
            line.x1 = values_[0];
            line.y1 = values_[1];
            line.x2 = values_[2];
            line.y2 = values_[3];
            normalize_line(line);
            if (!has_direction(line)) lineWithoutDirection = true;  // judged with the tolerance in force now
        }
        count(lineCount);
        break;
    case Record::Scales:
        if (scaleTable.read)
            for (int g = taken_; g < layerGroupCount; ++g) scaleTable.numbers[g].clear();
        break;
    case Record::Points:
        hnPoint1 = {values_[0], values_[1]};
        hnPoint2 = {values_[2], values_[3]};
        break;
    case Record::Arc:
        if (wanted_ != 0) {
            ArcRecord& arc = arcTable[arcCount];
            arc.cx = values_[0];
            arc.cy = values_[1];
            arc.r = values_[2];
            if (taken_ > 3) {
                arc.startAngle = to_radians(values_[3]);
                arc.endAngle = to_radians(values_[4]);
            } else {
                arc.startAngle = 0.0;
                arc.endAngle = storedFullCircleEnd;
            }
        }
        count(arcCount);
        break;
    }
    record_ = Record::None;
}

// One step of the reading for each place a line can be at; a piece may end
// at any of them, and the next piece goes on from there. A carriage return
// is passed over wherever it stands.
void ExchangeRecordReader::read(const char* p, const char* const end)
{
    while (p < end) {
        switch (phase_) {
        case Phase::LineStart:
            while (p < end && (*p == ' ' || *p == '\r')) ++p;
            if (p == end) return;
            if (*p == '\n') {  // no token, or only the line feed: nothing to do
                ++p;
                continue;
            }
            if (lineCount >= storedElementCount && may_begin_number(*p) && counted_line(p, end)) {
                // To the next line at once, and on through the lines after
                // it that are counted too: most lines of a large file are
                // these. Any other line start goes round again.
                do {
                    count(lineCount);
                    const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                    if (!lineFeed) {
                        phase_ = Phase::SkipLine;
                        return;
                    }
                    p = static_cast<const char*>(lineFeed) + 1;
                } while (counted_line(p, end));
                continue;
            }
            if (may_begin_number(*p)) {  // a keyword begins with a letter
                // A number and a space within the piece, the common first
                // token of a line record, read at once.
                double first = 0.0;
                if (const char* q = read_closed_number(p, end, &first); q && *q == ' ') {
                    p = q + 1;
                    begin_record(Record::Line, first);
                    continue;
                }
                scanner_.start(number_);
                phase_ = Phase::FirstNumber;
                continue;
            }
            // Two characters and a space, or "lg", within the piece: the
            // common first tokens, told at once; any other goes character by
            // character.
            if (end - p >= 3 && p[1] != ' ' && p[1] != '\n' && p[1] != '\r') {
                if (p[0] == 'l' && p[1] == 'g') {
                    p += 2;
                    begin_layer_group();
                    continue;
                }
                if (p[2] == ' ') {
                    word_[0] = p[0];
                    word_[1] = p[1];
                    p += 3;
                    begin_record(keyword_record(word_));
                    continue;
                }
            }
            wordLength_ = 0;
            phase_ = Phase::Word;
            continue;

        case Phase::Word:
            for (; p < end; ++p) {
                const char c = *p;
                if (c == ' ' || c == '\n') break;
                if (c == '\r') continue;
                if (wordLength_ == 2) break;  // no keyword is longer
                word_[wordLength_++] = c;
                if (wordLength_ == 2 && word_[0] == 'l' && word_[1] == 'g') break;
            }
            if (p == end) return;
            if (wordLength_ == 2 && word_[0] == 'l' && word_[1] == 'g') {
                if (*p != ' ' && *p != '\n') ++p;  // past the g
                begin_layer_group();
                continue;
            }
            if (*p == ' ' && wordLength_ == 2) {
                ++p;
                begin_record(keyword_record(word_));
            } else {
                phase_ = Phase::SkipLine;  // the line feed on a keyword, or no keyword
            }
            continue;

        case Phase::FirstNumber:
            p = scanner_.scan(p, end);
            if (p == end) return;
            if (*p == '\r') {
                ++p;
                continue;
            }
            if (*p == ' ' && scanner_.complete()) {
                ++p;
                begin_record(Record::Line, number_.value());
            } else {
                phase_ = Phase::SkipLine;  // not entirely a number
            }
            continue;

        case Phase::LayerGroup:
            for (; p < end; ++p)
                if (*p != '\r' && (*p == ' ' || *p == '\n' || !hex_continues(*p))) break;
            if (p == end) return;
            apply_layer_group();
            phase_ = Phase::SkipLine;
            continue;

        case Phase::Gap:
            // A number that a space or the line end closes within the
            // piece, the common token, read at once, and the record's next
            // tokens after it in the same way; any other goes to the
            // scanner.
            for (;;) {
                while (p < end && (*p == ' ' || *p == '\r')) ++p;
                if (p == end) return;
                double v = 0.0;
                const char* q = record_ != Record::Scales ? read_closed_number(p, end, &v) : nullptr;
                if (q && *q == '\r' && q + 1 < end && q[1] == '\n') ++q;
                if (!q || (*q != ' ' && *q != '\n')) {
                    begin_number();  // a line feed here is a token of its own
                    break;
                }
                values_[taken_++] = v;
                p = q + 1;
                if (*q == '\n') {
                    end_line();
                    break;
                }
                if (taken_ == wanted_) {
                    next_token();  // the record has its numbers: on to the line's end
                    break;
                }
            }
            continue;

        case Phase::Number: {
            p = scanner_.scan(p, end);
            if (p == end) return;
            const char c = *p;
            if (c == '\r') {
                ++p;
                continue;
            }
            end_number();
            if (c == ' ') {
                ++p;
                next_token();
            } else if (c == '\n') {
                ++p;
                end_line();
            } else {
                phase_ = Phase::TokenRest;  // a number followed by other characters
            }
            continue;
        }

        case Phase::TokenRest:
            while (p < end && *p != ' ' && *p != '\n') ++p;
            if (p == end) return;
            if (*p++ == ' ') {
                next_token();
            } else {
                end_line();
            }
            continue;

        case Phase::ScaleText: {
            // Kept as text up to the line feed, carriage returns dropped;
            // too long a text is read after all, scale by scale, from the
            // start: what is kept is then read as if it had just come.
            const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* const stop = lineFeed ? static_cast<const char*>(lineFeed) : end;
            const std::size_t n = static_cast<std::size_t>(stop - p);
            if (n <= static_cast<std::size_t>(ScaleRecord::textSize - scaleTable.length)) {
                char* const to = scaleTable.text + scaleTable.length;
                std::memcpy(to, p, n);
                scaleTable.length += static_cast<int>(drop_carriage_returns(to, n));
                p = stop;
            }
            for (; p < stop && scaleTable.length < ScaleRecord::textSize; ++p)
                if (*p != '\r') scaleTable.text[scaleTable.length++] = *p;
            if (p < stop) {
                scaleTable.read = true;
                taken_ = 0;
                wanted_ = layerGroupCount;
                phase_ = Phase::Gap;
                read(scaleTable.text, scaleTable.text + scaleTable.length);
                continue;
            }
            if (!lineFeed) return;
            ++p;
            end_line();
            continue;
        }

        case Phase::SkipLine: {
            const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!lineFeed) return;
            p = static_cast<const char*>(lineFeed) + 1;
            end_line();
            continue;
        }
        }
    }
}

// The stored text's tokens are found when a scale is wanted, not as the text
// comes: counted eight characters at a time up to the group's. A token
// begins at a character other than a space that follows a space, or the
// keyword's own space at the text's start; characters past the text's
// length count as spaces.
double layer_scale(int group)
{
    const ScaleRecord& s = scaleTable;
    if (s.read) return s.numbers[group].value();
    int left = group;
    std::uint64_t previous = 0;  // the word before's: the keyword's space before the first
    for (int at = 0; at < s.length; at += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, s.text + at, sizeof v);
        std::uint64_t other = other_than_spaces(v);
        if (s.length - at < 8) other &= (1ULL << (8 * (s.length - at))) - 1;
        std::uint64_t starts = other & ~((other << 8) | (previous >> 56));
        previous = other;
        const int n = static_cast<int>(((starts >> 7) * 0x0101010101010101ULL) >> 56);  // at most 8: no carry
        if (left >= n) {
            left -= n;
            continue;
        }
        for (; left > 0; --left) starts &= starts - 1;
        return scale_at(s.text + at + __builtin_ctzll(starts) / 8, s.text + s.length);
    }
    return 0.0;  // a scale the record does not give
}

bool ExchangeRecordReader::feed(const char* piece, std::size_t size)
{
    if (ended_) return false;
    if (const void* z = std::memchr(piece, ctrlZ, size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(z) - piece);
        ended_ = true;
    }
    read(piece, piece + size);
    return !ended_;
}

// The end of the file ends the token and the line being read.
void ExchangeRecordReader::finish()
{
    switch (phase_) {
    case Phase::Word:
        if (wordLength_ == 2) begin_record(keyword_record(word_));
        break;
    case Phase::FirstNumber:
        if (scanner_.complete()) begin_record(Record::Line, number_.value());
        break;
    case Phase::LayerGroup:
        apply_layer_group();
        break;
    case Phase::Number:
        end_number();
        break;
    default:
        break;
    }
    end_line();
}

void read_exchange_pieces(const char* bytes, std::size_t size, std::size_t piece)
{
    ExchangeRecordReader reader;
    for (std::size_t at = 0; at < size; at += piece)
        if (!reader.feed(bytes + at, size - at < piece ? size - at : piece)) break;
    reader.finish();
}

void read_exchange_text(const std::string& text)
{
    read_exchange_pieces(text.data(), text.size(), text.size() > 0 ? text.size() : 1);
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
    ExchangeRecordReader reader;
    long n = 0;
    while ((n = read_file_bytes(fd, chunk, exchangeChunkSize)) > 0 && reader.feed(chunk, static_cast<std::size_t>(n))) {
    }
    close_file(fd);
    if (n < 0) return CannotOpenExchangeFile;
    reader.finish();
    return Ok;
}
