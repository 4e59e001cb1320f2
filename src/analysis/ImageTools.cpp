/*
 * Scales, decodes and encodes single pictures through the platform's media code, and composes
 * several into a strip or a numbered grid. Both compositions work alike: the full size is computed
 * first, `whiteBitmap` makes an opaque canvas or refuses, and each picture is resized and drawn
 * onto it. `drawOver`, `fillCircle` and `drawMask` clip to the canvas and pass their pixels to
 * `blend`, which relies on the canvas being opaque and keeps it so. A picture that cannot be
 * resized leaves its place white instead of failing the composition.
 */
#include "analysis/ImageTools.h"

#include "platform/files/FileInfo.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/ImageResampler.h"
#include "platform/media/JpegEncoder.h"
#include "platform/media/TextRaster.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorrel::ImageTools {

namespace {

constexpr int stripGap = 8;
constexpr int sheetGap = 6;
constexpr int badgeSide = 44;
constexpr int badgeInset = 6;
constexpr int badgeFontSize = 30;
constexpr double badgeAlpha = 0.85;
// The largest bitmap a composition makes (about 1 GB of pixels); beyond it the bitmap "cannot be
// made" and the result is absent.
constexpr long long maxBitmapPixels = 1LL << 28;

// Sizes come in as `long long` so that callers can add up widths and gaps before the limit is
// applied. With both sides at least 1 and at most 2^28 pixels in total, each side fits the `int`
// it is cast to.
std::optional<RgbaImage> whiteBitmap(long long width, long long height) {
    if (width < 1 || height < 1 || width * height > maxBitmapPixels)
        return std::nullopt;
    RgbaImage bitmap(static_cast<int>(width), static_cast<int>(height));
    // Fills the alpha bytes as well, which makes the canvas opaque as `blend` expects.
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), std::uint8_t{255});
    return bitmap;
}

// Blends one straight-alpha colour over an opaque pixel with the given coverage (0..1).
void blend(std::uint8_t* pixel, const std::uint8_t* colour, double alpha) {
    // Black at 0.85 over white gives 255 × 0.15 = 38.25, stored as 38.
    for (int c = 0; c < 3; ++c)
        pixel[c] =
            static_cast<std::uint8_t>(std::lround(colour[c] * alpha + pixel[c] * (1.0 - alpha)));
    pixel[3] = 255;
}

// Draws `source` with its top left corner at (x, y) of `canvas` (rows from the top), source
// over, clipped to the canvas.
void drawOver(RgbaImage& canvas, const RgbaImage& source, int x, int y) {
    // Starting at -y skips the source rows above the canvas: with y = -3 the first row drawn is
    // row 3. Columns are treated the same way.
    for (int row = std::max(0, -y); row < source.height && y + row < canvas.height; ++row) {
        const std::uint8_t* in = source.row(row);
        std::uint8_t* out = canvas.row(y + row);
        for (int col = std::max(0, -x); col < source.width && x + col < canvas.width; ++col) {
            const std::uint8_t* s = in + col * 4;
            // Fully transparent pixels would leave the canvas as it is, so they are skipped;
            // otherwise the source's alpha serves as the coverage.
            if (s[3] != 0)
                blend(out + (x + col) * 4, s, s[3] / 255.0);
        }
    }
}

// A filled circle of `side` pixels in the square at (x, y) (rows from the top), anti-aliased by
// 4 × 4 supersampling.
void fillCircle(RgbaImage& canvas, int x, int y, int side, const std::uint8_t* colour,
                double alpha) {
    const double radius = side / 2.0;
    for (int row = 0; row < side; ++row) {
        if (y + row < 0 || y + row >= canvas.height)
            continue;
        for (int col = 0; col < side; ++col) {
            if (x + col < 0 || x + col >= canvas.width)
                continue;
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of a 4 × 4 grid within the pixel, at offsets
                    // 0.125, 0.375, 0.625 and 0.875, measured from the circle's centre.
                    const double dx = col + (sx + 0.5) / 4 - radius;
                    const double dy = row + (sy + 0.5) / 4 - radius;
                    inside += dx * dx + dy * dy <= radius * radius;
                }
            // The share of samples inside scales the alpha: an edge pixel with 8 of 16 inside is
            // blended at 0.85 × 0.5 = 0.425 for the badge.
            if (inside)
                blend(canvas.row(y + row) + (x + col) * 4, colour, alpha * inside / 16.0);
        }
    }
}

// The mask holds one coverage byte per pixel, row after row without padding. It carries no colour
// of its own, so `colour` is blended in by coverage.
void drawMask(RgbaImage& canvas, const TextRaster::Mask& mask, int x, int y,
              const std::uint8_t* colour) {
    for (int row = 0; row < mask.height; ++row) {
        if (y + row < 0 || y + row >= canvas.height)
            continue;
        for (int col = 0; col < mask.width; ++col) {
            const std::uint8_t cover =
                mask.coverage[static_cast<std::size_t>(row) * mask.width + col];
            if (cover && x + col >= 0 && x + col < canvas.width)
                blend(canvas.row(y + row) + (x + col) * 4, colour, cover / 255.0);
        }
    }
}

} // namespace

RgbaImage scaled(const RgbaImage& image, int maxSide) {
    if (image.empty())
        return image;
    const auto [width, height] = ImageDecoder::fittedSize(image.width, image.height, maxSide);
    if (width == image.width && height == image.height)
        return image;
    std::optional<RgbaImage> out = ImageResampler::resized(image, width, height);
    // When resizing fails the picture comes back at its full size, so a caller must not take
    // `maxSide` as guaranteed.
    return out ? std::move(*out) : image;
}

std::optional<RgbaImage> thumbnail(const std::filesystem::path& file, int maxSide) {
    return thumbnail(file, file, maxSide);
}

std::optional<RgbaImage> thumbnail(const std::filesystem::path& file,
                                   const std::filesystem::path& contents, int maxSide) {
    // A FIFO or device put in the file's place since the scan is never opened for decoding.
    const std::optional<RegularFile> regular = RegularFile::open(contents);
    if (!regular)
        return std::nullopt;
    return ImageDecoder::thumbnail(file, contents, maxSide);
}

std::optional<std::vector<std::uint8_t>> jpegData(const RgbaImage& image, double quality) {
    return JpegEncoder::encode(image, quality);
}

std::optional<RgbaImage> triptych(const std::vector<RgbaImage>& images, int height) {
    if (images.empty() || height < 1)
        return std::nullopt;
    std::vector<long long> widths;
    // Relies on the check for no pictures above, since `size() - 1` is unsigned and would wrap.
    // Pictures of 400 × 200 and 100 × 200 at height 100 make 200 + 8 + 50 = 258 pixels.
    long long total = stripGap * static_cast<long long>(images.size() - 1);
    for (const RgbaImage& image : images) {
        // An empty picture gets width 0, which also avoids dividing by its height.
        const long long width =
            image.empty() ? 0
                          : std::llround(static_cast<double>(image.width) * height / image.height);
        widths.push_back(width);
        total += width;
    }
    std::optional<RgbaImage> strip = whiteBitmap(total, height);
    if (!strip)
        return std::nullopt;
    long long x = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A very narrow picture can round to width 0 too; it is then not drawn.
        if (widths[i] > 0) {
            if (auto drawn =
                    ImageResampler::resized(images[i], static_cast<int>(widths[i]), height))
                drawOver(*strip, *drawn, static_cast<int>(x), 0);
        }
        // Advances for undrawn pictures as well, to match `total`, which counts a gap between all
        // neighbours.
        x += widths[i] + stripGap;
    }
    return strip;
}

std::optional<RgbaImage> numberedSheet(const std::vector<RgbaImage>& images, int cell) {
    const long long count = static_cast<long long>(images.size());
    const long long columns = count > 4 ? 3 : 2;
    // Rounds up. Five pictures take 3 columns and (5 + 2) / 3 = 2 rows; with cells of 100 the
    // sheet is 312 × 206. No pictures give 0 rows, which is refused next.
    const long long rows = (count + columns - 1) / columns;
    if (rows == 0 || cell < 1)
        return std::nullopt;
    std::optional<RgbaImage> sheet =
        whiteBitmap(columns * cell + sheetGap * (columns - 1), rows * cell + sheetGap * (rows - 1));
    if (!sheet)
        return std::nullopt;
    static constexpr std::uint8_t black[3] = {0, 0, 0};
    static constexpr std::uint8_t white[3] = {255, 255, 255};
    for (long long i = 0; i < count; ++i) {
        const RgbaImage& image = images[static_cast<std::size_t>(i)];
        // Cell origin in rows from the top: row 0 is the top row.
        const int left = static_cast<int>((i % columns) * (cell + sheetGap));
        // Index 4 in 3 columns is column 1, row 1, so with cells of 100 its origin is (106, 106).
        const int top = static_cast<int>((i / columns) * (cell + sheetGap));
        if (!image.empty()) {
            // The tighter side sets the scale, which may also enlarge. A 200 × 100 picture in a
            // cell of 100 becomes 100 × 50 and is drawn 25 pixels down.
            const double scale = std::min(static_cast<double>(cell) / image.width,
                                          static_cast<double>(cell) / image.height);
            // An extremely thin picture would round to 0 here; at least one pixel is kept.
            const int width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
            const int height = std::max(1, static_cast<int>(std::lround(image.height * scale)));
            if (auto drawn = ImageResampler::resized(image, width, height))
                drawOver(*sheet, *drawn, left + (cell - width) / 2, top + (cell - height) / 2);
        }
        // The badge's lower left corner sits 6 right of the cell's left edge and 50 below its
        // top edge, so the circle begins 6 pixels below the top.
        const int badgeLeft = left + badgeInset;
        const int badgeTop = top + badgeInset;
        // Drawn after the picture so that it lies on top, and also for empty or failed pictures,
        // so the numbers keep matching positions in `images`.
        fillCircle(*sheet, badgeLeft, badgeTop, badgeSide, black, badgeAlpha);
        // If the text cannot be rendered the badge stays without a number.
        if (auto number =
                TextRaster::render(std::to_string(i + 1), "Helvetica Bold", badgeFontSize))
            drawMask(*sheet, *number, badgeLeft + (badgeSide - number->width) / 2,
                     badgeTop + (badgeSide - number->height) / 2, white);
    }
    return sheet;
}

} // namespace quorrel::ImageTools
