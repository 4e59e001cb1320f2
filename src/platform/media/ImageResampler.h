#pragma once

#include "platform/media/RgbaImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorrel::ImageResampler {

// The whole picture stretched to exactly width × height with a Lanczos-3 filter. An opaque
// picture (alpha 255 everywhere) is filtered in 8 bits; one with transparency through floats
// with alpha premultiplied, so transparent edges do not bleed. No value when a size is below 1,
// the picture is empty, or libvips fails. Callable from any thread, concurrently.
std::optional<RgbaImage> resized(const RgbaImage& image, int width, int height);

// The same from 8-bit pixels in memory, read in place: `bands` 3 (opaque RGB) or 4 (RGBA) bytes
// per pixel, rows `stride` bytes apart (stride × pixelsHigh bytes in all).
std::optional<RgbaImage> resized(const std::uint8_t* pixels, int pixelsWide, int pixelsHigh,
                                 std::size_t stride, int bands, int width, int height);

// An opaque picture held as three 8-bit planes, red, green and blue, each with its own row
// stride (at least pixelsWide bytes), read in place: the pixels the interleaved rows would give.
struct Planes {
    std::array<const std::uint8_t*, 3> pixels{};
    std::array<std::size_t, 3> strides{};
};
std::optional<RgbaImage> resized(const Planes& planes, int pixelsWide, int pixelsHigh, int width,
                                 int height);

// The float path for any picture, opaque or not (the reference the 8-bit path agrees with).
std::optional<RgbaImage> resizedPremultiplied(const RgbaImage& image, int width, int height);

} // namespace quorrel::ImageResampler
