// exchange/batch_radius.h: the corner radius kept in the host's batch file
// between runs, at characters 18 to 24 of its ninth line.
#pragma once

#include <string>

#include "geom/status.h"

// What the radius field held.
struct BatchRadius {
    // Characters 18 to 25 of the ninth line, as far as the line goes, start
    // with a number (leading white space skipped). False for a ninth line of
    // 17 characters or fewer and for a file of fewer than nine lines.
    bool isNumber;
    double value;  // that number; 0 when there is none
};

// The first 17 characters of the radius line in the batch file shipped with
// the tool, which the field follows.
extern const char* const batchRadiusLabel;

// Reads the number at the start of characters 18 to 25 of the ninth line
// (counting from 1) into field. Ok, or BatchFileNotFound when the file cannot
// be opened for reading and writing or is no regular file (field then holds
// no number).
StatusCode read_batch_radius(const std::string& batchPath, BatchRadius& field);
// Writes valueText, cut or padded with spaces to 7 characters, over
// characters 18 to 24 of the ninth line, and nothing else, when that line is
// the radius line: at least 24 characters long, and either beginning with
// batchRadiusLabel or holding a number or only spaces in characters 18 to 25.
// Any other file is left as it was, with Ok. BatchFileNotFound when the file
// cannot be opened for reading and writing, is no regular file, or the field
// cannot be written.
StatusCode write_batch_radius(const std::string& batchPath, const std::string& valueText);
