#pragma once

#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace quorrel::ImageDecoder {

// The most pixels a picture may declare and still be decoded, whatever its format and whichever
// library reads it: 12288 × 12288, about 150 million (600 MB as RGBA).
inline constexpr std::int64_t maxPixels = 12288LL * 12288;

// True when a picture of width × height pixels (read from its header) may be decoded. Otherwise
// false, after one line in the library log; the caller then gives no picture.
bool admits(std::int64_t width, std::int64_t height);

// The memory a thumbnail's decode holds at the picture's full size, beyond the few rows a
// streaming decode keeps, as the file's headers tell it; `width` × `height` are the picture's
// stored size (libvips' header). Counted: a progressive or multi-scan JPEG's coefficients (two
// bytes each, by its components' sampling), an interlaced PNG's whole picture, a GIF's frame
// canvas (four bytes a pixel), a lossless, see-through or animated WebP's pixels. 0 for a form
// that streams (baseline JPEG, non-interlaced PNG, lossy WebP) and for any other file.
std::int64_t fullSizeBytes(const std::filesystem::path& file, std::int64_t width,
                           std::int64_t height);

// The size of a picture whose larger side is cut to `maxSide`: factor = maxSide / larger side;
// a factor of 1 or more keeps the size (pictures are never enlarged); otherwise each side is
// multiplied by the factor, the fraction dropped, and raised to at least 1.
std::pair<int, int> fittedSize(int width, int height, int maxSide);

// Decodes the file's first picture at `fittedSize(…, maxSide)` of its upright size, with the
// file's orientation applied, converted to sRGB. Always decodes the full picture, never an
// embedded preview:
//   - JPEG, WebP, PNG, TIFF and GIF, by their content: libvips, shrink-on-load (JPEG and WebP
//     decode at a fraction of their size), holding the whole photo only where the form needs it
//     (`fullSizeBytes`); a file of any other format is not decoded;
//   - HEIC, HEIF, AVIF: libheif, the primary picture (its rotation and mirroring applied);
//   - camera RAW (by extension): libraw, developed at half size when that is still large enough.
// The header is read first: a picture over `maxPixels` is refused before any pixel is decoded.
// A decode that holds the picture at full size (`fullSizeBytes`, and every HEIC and RAW decode)
// first waits for that much of MemoryBudget::pictures(), and is refused when the memory cannot
// be had now: some libraries end the process when an allocation fails. A libvips decode that
// would need more than the whole budget is refused outright.
// No value when the file cannot be opened or decoded, is refused, or maxSide is below 1. Never
// throws.
// Callable from any thread, concurrently.
std::optional<RgbaImage> thumbnail(const std::filesystem::path& file, int maxSide);
// The same for a file whose bytes are read at `contents`, another way to it (a descriptor held
// open, as /proc/self/fd/N): `file` is its own name, whose extension still says how it is read.
std::optional<RgbaImage> thumbnail(const std::filesystem::path& file,
                                   const std::filesystem::path& contents, int maxSide);

} // namespace quorrel::ImageDecoder
