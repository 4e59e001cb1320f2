#pragma once

#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorrel::JpegEncoder {

// Baseline JPEG bytes of the picture (libjpeg-turbo), quality 0..1 mapped to libjpeg's 0..100
// (clamped). Alpha is dropped the way a premultiplied bitmap drops it: each colour is multiplied
// by its alpha, so transparent areas turn black. No value for an empty picture or when the
// encoder fails. Callable from any thread, concurrently.
std::optional<std::vector<std::uint8_t>> encode(const RgbaImage& image, double quality);

} // namespace quorrel::JpegEncoder
