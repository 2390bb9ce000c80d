// fuzz/reader_pieces_fuzz.cpp: the same bytes read as an exchange file three
// ways, in one piece, in pieces of the reader's 64 KiB chunk size and one
// byte at a time. Where the pieces end must not matter: each way leaves the
// same counts, records, scales, layer group, tolerances and points, bit for
// bit.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exchange/exchange_file.h"
#include "geom/elements.h"

namespace {

struct ReaderState {
    LineRecord lines[storedElementCount];
    int lineCount;
    ArcRecord arcs[storedElementCount];
    int arcCount;
    double scales[layerGroupCount];
    std::int16_t layerGroup;
    Point hn1, hn2;
    double coordTolerance, fineTolerance;
};

ReaderState read_in_pieces(const std::uint8_t* data, std::size_t size, std::size_t piece)
{
    reset_elements();
    read_exchange_pieces(reinterpret_cast<const char*>(data), size, piece);

    ReaderState s;
    std::memcpy(s.lines, lineTable, sizeof s.lines);
    s.lineCount = ::lineCount;
    std::memcpy(s.arcs, arcTable, sizeof s.arcs);
    s.arcCount = ::arcCount;
    for (int g = 0; g < layerGroupCount; ++g) s.scales[g] = layer_scale(g);
    s.layerGroup = ::layerGroup;
    s.hn1 = hnPoint1;
    s.hn2 = hnPoint2;
    s.coordTolerance = ::coordTolerance;
    s.fineTolerance = ::fineTolerance;
    return s;
}

// Field by field, as bits: a NaN equals itself, -0 differs from 0.
bool same(const ReaderState& a, const ReaderState& b)
{
    return std::memcmp(a.lines, b.lines, sizeof a.lines) == 0 && a.lineCount == b.lineCount &&
           std::memcmp(a.arcs, b.arcs, sizeof a.arcs) == 0 && a.arcCount == b.arcCount &&
           std::memcmp(a.scales, b.scales, sizeof a.scales) == 0 && a.layerGroup == b.layerGroup &&
           std::memcmp(&a.hn1, &b.hn1, sizeof a.hn1) == 0 && std::memcmp(&a.hn2, &b.hn2, sizeof a.hn2) == 0 &&
           std::memcmp(&a.coordTolerance, &b.coordTolerance, sizeof(double)) == 0 &&
           std::memcmp(&a.fineTolerance, &b.fineTolerance, sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ReaderState whole = read_in_pieces(data, size, size > 0 ? size : 1);
    if (!same(whole, read_in_pieces(data, size, exchangeChunkSize))) std::abort();
    if (!same(whole, read_in_pieces(data, size, 1))) std::abort();
    return 0;
}
