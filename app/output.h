// app/output.h: the records the tool writes back into the exchange file.
#pragma once

#include <cstddef>

#include "decimal/radius_text.h"
#include "exchange/file_io.h"
#include "geom/status.h"
#include "geom/geom.h"

// The Shift-JIS message of each status, indexed by its value; nullptr for Ok.
// Each ends with its own line feed.
extern const char* const statusMessages[];

// The radius at which messages 1 and 6 say the arc becomes possible: the
// largest radius that fits (status 1, "ｺｰﾅR≦" and the text) or the smallest
// (status 6, "ｺｰﾅR≧"), as the drafter would type it after "/R". Empty
// (size 0) where the message carries none.
struct RadiusHint {
    char text[radiusFieldSize];
    int size;
};

// The bytes of an outcome, held in place: the arc records or one message
// record.
struct OutcomeRecords {
    static constexpr std::size_t capacity = 160;  // the arc records with the longest fields
    char bytes[capacity];
    std::size_t size;
};

// The arc record and the closing record for arc, with CR LF line ends.
OutcomeRecords arc_records(const FilletArc& arc);
// The message record for a non-zero status, with a CR LF line end. For
// status 1 and 6 with a hint, the message ends with a space, ｺｰﾅR, ≦ or ≧
// and the hint's text before its line end; every other status ignores it.
OutcomeRecords message_record(StatusCode status, const RadiusHint& hint);
// The same without a hint: the record of every status but 1 and 6 with one.
OutcomeRecords message_record(StatusCode status);

// Replaces exchangeDir + "jwc_temp.txt" whole with the outcome: the arc
// records for Ok, the message record otherwise, with hint where its status
// takes one (see replace_file). When the file cannot be opened for writing,
// is no regular file or cannot be written in full, the host's bytes stay;
// the result is then CannotOpenExchangeFile.
StatusCode write_exchange_result(const char* exchangeDir, StatusCode status, const FilletArc& arc,
                                 const RadiusHint& hint = {});
// The same for the exchange file's path, exchangeDir + "jwc_temp.txt" as
// PathBuffer holds it (a path that does not fit cannot be opened).
StatusCode write_exchange_result(const PathBuffer& path, StatusCode status, const FilletArc& arc,
                                 const RadiusHint& hint = {});
