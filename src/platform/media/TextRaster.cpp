/*
 * Draws text through libvips and cuts the result down to its inked area. render escapes the text,
 * rasterises it, casts the samples to bytes and copies them into plain memory. One scan of that
 * copy finds the ink's bounds, and a second pass moves the pixels inside them into the mask.
 */
#include "platform/media/TextRaster.h"

#include "platform/media/Vips.h"

#include <algorithm>
#include <cstring>

#include <vips/vips.h>

namespace quorrel::TextRaster {

std::optional<Mask> render(const std::string& text, const std::string& font, int pixelSize) {
    if (text.empty() || pixelSize < 1 || !Vips::start())
        return std::nullopt;
    // Markup would read "<" and "&" in the text; escape them.
    gchar* escaped = g_markup_escape_text(text.c_str(), -1);
    // Pango reads a trailing number in a font name as the size, so "Helvetica Bold" at 24 becomes
    // "Helvetica Bold 24".
    const std::string fontName = font + " " + std::to_string(pixelSize);
    Vips::Image raster;
    // At 72 dots per inch a point is a pixel.
    const int failed =
        vips_text(raster.out(), escaped, "font", fontName.c_str(), "dpi", 72, nullptr);
    g_free(escaped);
    if (failed) {
        Vips::clearError();
        return std::nullopt;
    }
    Vips::Image bytes;
    if (vips_cast_uchar(raster.get(), bytes.out(), nullptr) != 0) {
        Vips::clearError();
        return std::nullopt;
    }
    // This copy belongs to render, which releases it with g_free once the mask is filled.
    size_t length = 0;
    auto* memory = static_cast<std::uint8_t*>(vips_image_write_to_memory(bytes.get(), &length));
    if (!memory) {
        Vips::clearError();
        return std::nullopt;
    }
    const int width = vips_image_get_width(bytes.get());
    const int height = vips_image_get_height(bytes.get());
    const int bands = vips_image_get_bands(bytes.get());
    std::optional<Mask> mask;
    // The indexing below relies on tightly packed rows of this exact length; just the first band
    // of each pixel is read as coverage.
    if (length == static_cast<size_t>(width) * height * bands && bands >= 1) {
        // The bounds start inverted, so a raster without ink leaves right at -1, below left, and
        // yields no mask. Both ends are inclusive: ink in columns 3 to 7 gives a width of 5.
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (memory[(static_cast<size_t>(y) * width + x) * bands] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right >= left) {
            mask.emplace();
            mask->width = right - left + 1;
            mask->height = bottom - top + 1;
            mask->coverage.resize(static_cast<size_t>(mask->width) * mask->height);
            for (int y = 0; y < mask->height; ++y)
                for (int x = 0; x < mask->width; ++x)
                    mask->coverage[static_cast<size_t>(y) * mask->width + x] =
                        memory[(static_cast<size_t>(y + top) * width + x + left) * bands];
        }
    }
    g_free(memory);
    return mask;
}

} // namespace quorrel::TextRaster
