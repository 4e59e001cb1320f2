#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorrel::TextRaster {

// Coverage of one line of text: 0 (no ink) to 255, rows top to bottom, tightly cut to the ink.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height
};

// Sets `text` (plain, UTF-8) in the font family and weight of `font` (a Pango font name such as
// "Helvetica Bold"; fontconfig picks the nearest installed face) at `pixelSize` pixels, through
// libvips. No value when the text has no ink or rendering fails. Callable from any thread.
std::optional<Mask> render(const std::string& text, const std::string& font, int pixelSize);

} // namespace quorrel::TextRaster
