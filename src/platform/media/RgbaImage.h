#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorrel {

// A decoded picture that crosses subsystem boundaries: 8-bit RGBA, straight (not premultiplied)
// alpha, rows top to bottom without padding. A plain value, safe to copy between threads.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {}

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * 4; }
    const std::uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width * 4;
    }
    bool operator==(const RgbaImage&) const = default;
};

} // namespace quorrel
