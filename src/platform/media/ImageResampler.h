#pragma once

#include "platform/media/RgbaImage.h"

#include <optional>

namespace quorrel::ImageResampler {

// The whole picture stretched to exactly width × height with a Lanczos-3 filter, alpha
// premultiplied while filtering so transparent edges do not bleed. No value when a size is below
// 1, the picture is empty, or libvips fails. Callable from any thread, concurrently.
std::optional<RgbaImage> resized(const RgbaImage& image, int width, int height);

} // namespace quorrel::ImageResampler
