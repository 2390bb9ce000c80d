// fuzz/reader_fuzz.cpp: arbitrary bytes as an exchange file, fed to the
// reader in pieces whose sizes the input chooses, then the case chosen,
// the base point searched and the fillet constructed. Whatever the bytes,
// the counts stay sane and a constructed arc is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/run.h"
#include "exchange/exchange_file.h"
#include "geom/elements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reset_elements();
    resultArc = FilletArc{};
    // The first byte sets the piece size, so lines cross piece ends.
    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    std::vector<char> bytes(data, data + size);
    const std::size_t skip = size > 0 ? 1 : 0;
    read_exchange_pieces(bytes.data() + skip, bytes.size() - skip, piece);

    if (lineCount < 0 || arcCount < 0) std::abort();
    const StatusCode status = construct_fillet();
    // The search and the constructions report nothing else; the radius is a valid 5.
    const bool known = status == Ok || status == RadiusTooLarge || status == BasePointNotAtIntersection ||
                       status == NotTwoElements || status == RadiusTooSmall;
    if (!known) std::abort();
    if (status == Ok) {
        const double fields[] = {resultArc.cx, resultArc.cy, resultArc.r, resultArc.startAngle, resultArc.endAngle};
        for (double f : fields)
            if (!std::isfinite(f)) std::abort();
    }
    return 0;
}
