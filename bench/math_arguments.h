// bench/math_arguments.h: the arguments both math benchmarks call the
// portable functions and the C library's on, as the constructions pass
// them: angles over a full turn, cosines over [-1, 1], and vectors between
// two points of a drawing, each coordinate 10^-2 to 10^6 from the origin
// (uniform in its logarithm) in either sign, with all 53 bits.
#pragma once

#include <cmath>
#include <vector>

struct MathArguments {
    std::vector<double> angle, cosine, x, y;
    explicit MathArguments(int count)
    {
        unsigned s = 12345;
        auto unit = [&s] {
            s = s * 1103515245u + 12345u;
            return static_cast<double>(s >> 8) / 16777216.0;
        };
        auto fine = [&unit] { return unit() + unit() * 0x1p-24; };  // the 53 bits a coordinate read has
        auto coordinate = [&unit, &fine] {
            const double v = std::exp2(std::log2(1e-2) + fine() * std::log2(1e8));
            return unit() < 0.5 ? -v : v;
        };
        for (int i = 0; i < count; ++i) {
            angle.push_back(unit() * 6.2831853);
            cosine.push_back(2 * unit() - 1);
            x.push_back(coordinate() - coordinate());
            y.push_back(coordinate() - coordinate());
        }
    }
};
