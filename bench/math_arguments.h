// bench/math_arguments.h: the arguments both math benchmarks call the
// portable functions and the C library's on: angles over a full turn,
// cosines over [-1, 1], vectors and sides of drawing size (+-100).
#pragma once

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
        for (int i = 0; i < count; ++i) {
            angle.push_back(unit() * 6.2831853);
            cosine.push_back(2 * unit() - 1);
            x.push_back(200 * unit() - 100);
            y.push_back(200 * unit() - 100);
        }
    }
};
