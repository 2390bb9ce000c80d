// exchange/batch_radius.cpp: the radius field of the batch file.
//
// The file is read and written as bytes and changed in place, so only the
// seven field bytes can change, whatever line ends or text it holds. Lines
// of any length count as one line. The field is read as 8 characters: the
// 25th, which a write never touches, is read with it, so a digit there
// becomes part of the number.
//
// A line added to the file above the field, or one deleted there, moves
// another line into the ninth place: usually a comment, whose characters 18
// to 24 are text of the drafter's. A new radius is written only into a line
// that is plainly the radius line, so such a comment is never overwritten;
// and a ninth line that holds no number is reported rather than read as
// some radius the drafter cannot see in the file.
#include "exchange/batch_radius.h"

#include <climits>
#include <cstdio>

#include "exchange/file_io.h"
#include "decimal/number.h"

const char* const batchRadiusLabel = "rem Corner R:    ";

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

// The number at the start of the field as read, characters 18 to 25 of the
// line as far as it goes: false, value 0, when there is none.
bool field_number(const NinthLine& line, double& value)
{
    value = 0.0;
    if (line.head.size() <= fieldOffset) return false;
    const char* const begin = line.head.data() + fieldOffset;
    const char* stop = begin;
    value = read_number(begin, line.head.data() + line.head.size(), &stop);
    return stop != begin;
}

// The ninth line is the radius line when the whole field fits on it and it
// is recognisably the line that keeps the radius: the label of the shipped
// batch file, whatever the drafter typed into the field (so that a field
// typed wrongly can be repaired with "/R"), or a field that holds a number
// or only spaces, as in any other batch file made for the tool. A comment
// moved into the ninth place has neither.
bool is_radius_line(const NinthLine& line)
{
    if (!line.exists || line.length < fieldOffset + fieldWritten) return false;
    if (line.head.compare(0, fieldOffset, batchRadiusLabel) == 0) return true;
    if (line.head.find_first_not_of(' ', fieldOffset) == std::string::npos) return true;
    double value = 0.0;
    return field_number(line, value);
}

}  // namespace

StatusCode read_batch_radius(const std::string& batchPath, BatchRadius& field)
{
    field = BatchRadius{false, 0.0};
    std::FILE* f = open_regular_file(batchPath, "r+b");
    if (!f) return BatchFileNotFound;
    const NinthLine line = find_ninth_line(f);
    std::fclose(f);
    // Only characters of the ninth line itself: nothing past its end is
    // read. A line too short to reach the field, or no ninth line at all,
    // holds no number.
    if (line.exists) field.isNumber = field_number(line, field.value);
    return Ok;
}

StatusCode write_batch_radius(const std::string& batchPath, const std::string& valueText)
{
    std::string field = valueText.substr(0, fieldWritten);
    field.resize(fieldWritten, ' ');

    std::FILE* f = open_regular_file(batchPath, "r+b");
    if (!f) return BatchFileNotFound;
    const NinthLine line = find_ninth_line(f);
    // Writing into a shorter line would overwrite its line end or the next
    // line; writing into another line would overwrite the drafter's text.
    bool written = true;
    if (is_radius_line(line))
        written = write_at(f, line.start + static_cast<long>(fieldOffset), field);
    // A field that could not be written (a full disk, a file-size limit) is
    // reported as the file that cannot be written.
    if (std::fclose(f) != 0 || !written) return BatchFileNotFound;
    return Ok;
}
