// exchange/batch_radius.h: the corner radius kept in the host's batch file
// between runs, at characters 18 to 24 of its ninth line.
#pragma once

#include <string>

#include "geom/status.h"

// What the radius field held.
struct BatchRadius {
    bool present;   // the ninth line reaches the field: at least 18 characters
    bool isNumber;  // the field starts with a number (leading white space skipped)
    double value;   // that number; 0 when there is none
};

// Reads the number at the start of characters 18 to 25 of the ninth line
// (counting from 1) into field; field.present is false when the file has no
// ninth line of 18 characters. Ok, or BatchFileNotFound when the file cannot
// be opened for reading and writing or is no regular file (field then not
// present).
StatusCode read_batch_radius(const std::string& batchPath, BatchRadius& field);
// Writes valueText, cut or padded with spaces to 7 characters, over
// characters 18 to 24 of the ninth line, and nothing else. Ok, the file left
// as it was when its ninth line has fewer than 24 characters; BatchFileNotFound
// when the file cannot be opened for reading and writing, is no regular file,
// or the field cannot be written.
StatusCode write_batch_radius(const std::string& batchPath, const std::string& valueText);
