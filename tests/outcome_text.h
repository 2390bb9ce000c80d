// tests/outcome_text.h: the records the tool writes back, as strings, for
// the tests and the fuzzers to compare with.
#pragma once

#include <string>

#include "app/output.h"

// The arc record and the closing record for arc.
inline std::string format_arc_records(const FilletArc& arc)
{
    const OutcomeRecords records = arc_records(arc);
    return std::string(records.bytes, records.size);
}

// The message record for a non-zero status.
inline std::string format_message_record(StatusCode status)
{
    const OutcomeRecords records = message_record(status);
    return std::string(records.bytes, records.size);
}
