#pragma once

#include <QImage>

#include <array>

namespace quorrel {

// The picture of a file without a thumbnail: a dark diagonal gradient with twelve pink bars of
// fixed relative heights, centred on the middle line, drawn into a square of `pixels` whose
// corners are rounded by `radius` pixels (transparent outside them). The bars and the eleven
// gaps between them are one bar width each and span the middle three fifths. Any thread.
class AudioArt {
public:
    static constexpr std::array<double, 12> heights = {0.18, 0.4,  0.62, 0.3,  0.78, 0.5,
                                                       0.9,  0.42, 0.66, 0.28, 0.5,  0.2};

    // A null image for a size below one pixel.
    static QImage draw(int pixels, double radius);
};

} // namespace quorrel
