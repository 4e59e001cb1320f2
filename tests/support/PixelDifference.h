#pragma once

// How far two pictures of the same size are apart, channel by channel.

#include "platform/media/RgbaImage.h"

#include <algorithm>
#include <cstdlib>

namespace quorrel::fixtures {

struct PixelDifference {
    int largest = 0;
    double mean = 0;
};

inline PixelDifference difference(const RgbaImage& a, const RgbaImage& b) {
    PixelDifference out;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const int d = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        out.largest = std::max(out.largest, d);
        sum += d;
    }
    out.mean = a.pixels.empty() ? 0 : sum / static_cast<double>(a.pixels.size());
    return out;
}

} // namespace quorrel::fixtures
