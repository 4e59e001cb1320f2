#pragma once

#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quorrel::ImageData {

// The first picture of encoded image bytes held in memory (JPEG, PNG, WebP and the other
// formats libvips reads from a buffer), as 8-bit RGBA. No value when the bytes are empty or do
// not decode or declare more than ImageDecoder::maxPixels. Never throws; callable from any thread,
// concurrently.
std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes);

} // namespace quorrel::ImageData
