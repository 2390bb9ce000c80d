// exchange/batch_radius.cpp: the radius field of the batch file.
//
// The file is read and written as bytes and changed in place, so only the
// seven field bytes can change, whatever line ends or text it holds. Lines
// of any length count as one line. The field is read as 8 characters: the
// 25th, which a write never touches, is read with it, so a digit there
// becomes part of the number.
#include "exchange/batch_radius.h"

#include <climits>
#include <cstdio>

#include "exchange/file_io.h"
#include "decimal/number.h"

namespace {

constexpr int linesBefore = 8;          // the field is on the ninth line
constexpr std::size_t fieldOffset = 17; // characters before the field on its line
constexpr std::size_t fieldWritten = 7;
constexpr std::size_t fieldRead = 8;

// The ninth line's place in the file and its length before its line end
// (a CR before the line feed not counted).
struct NinthLine {
    bool exists;
    long start;
    std::size_t length;
    std::string head;  // its first fieldOffset + fieldRead characters, or fewer
};

// Reads from the current position up to the end of the ninth line. A file
// too large to seek in with a long is taken as having no ninth line.
NinthLine find_ninth_line(std::FILE* f)
{
    constexpr long farthest = LONG_MAX - static_cast<long>(fieldOffset + fieldRead);
    NinthLine line = {false, 0, 0, {}};
    int newlines = 0;
    long pos = 0;
    int c = 0;
    while (newlines < linesBefore && pos < farthest && (c = std::getc(f)) != EOF) {
        ++pos;
        if (c == '\n') ++newlines;
    }
    if (newlines < linesBefore) return line;
    line.exists = true;
    line.start = pos;
    bool lastCr = false;
    while ((c = std::getc(f)) != EOF && c != '\n') {
        ++line.length;
        lastCr = c == '\r';
        if (line.head.size() < fieldOffset + fieldRead) line.head += static_cast<char>(c);
    }
    if (lastCr) --line.length;  // the CR of a CR LF line end is no character of the line
    if (line.head.size() > line.length) line.head.resize(line.length);
    return line;
}

}  // namespace

StatusCode read_batch_radius(const std::string& batchPath, BatchRadius& field)
{
    field = BatchRadius{false, false, 0.0};
    std::FILE* f = open_regular_file(batchPath, "r+b");
    if (!f) return BatchFileNotFound;
    const NinthLine line = find_ninth_line(f);
    std::fclose(f);
    // Only characters of the ninth line itself: nothing past its end is read.
    if (!line.exists || line.length <= fieldOffset) return Ok;
    const char* begin = line.head.data() + fieldOffset;
    const char* stop = nullptr;
    field.present = true;
    field.value = read_number(begin, line.head.data() + line.head.size(), &stop);
    field.isNumber = stop != begin;
    return Ok;
}

StatusCode write_batch_radius(const std::string& batchPath, const std::string& valueText)
{
    std::string field = valueText.substr(0, fieldWritten);
    field.resize(fieldWritten, ' ');

    std::FILE* f = open_regular_file(batchPath, "r+b");
    if (!f) return BatchFileNotFound;
    const NinthLine line = find_ninth_line(f);
    // Writing into a shorter line would overwrite its line end or the next line.
    bool written = true;
    if (line.exists && line.length >= fieldOffset + fieldWritten)
        written = write_at(f, line.start + static_cast<long>(fieldOffset), field);
    // A field that could not be written (a full disk, a file-size limit) is
    // reported as the file that cannot be written.
    if (std::fclose(f) != 0 || !written) return BatchFileNotFound;
    return Ok;
}
