#pragma once

#include "platform/media/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quorrel::ImageTools {

// Image operations shared by the analysis steps, the application's list and the sort scene.
// Pictures are our RgbaImage (straight alpha, rows top to bottom); positions named "x, y from the
// lower left" below are converted to rows internally. No state: every function may be called
// from any thread, concurrently. None throws: failures give the documented fallback.

// The picture shrunk so that its larger side is `maxSide` (fraction dropped, each side at least
// 1); a picture that already fits is returned as it is. Falls back to the input when scaling
// fails.
RgbaImage scaled(const RgbaImage& image, int maxSide);

// The file's first picture decoded straight at `maxSide` on its larger side, upright (the file's
// orientation applied), from the full picture rather than any embedded preview. Absent when the
// file cannot be decoded.
std::optional<RgbaImage> thumbnail(const std::filesystem::path& file, int maxSide);
// The same read at `contents`, another way to the file (a descriptor held open, as
// /proc/self/fd/N); `file`, its own name, still says how it is decoded.
std::optional<RgbaImage> thumbnail(const std::filesystem::path& file,
                                   const std::filesystem::path& contents, int maxSide);

// JPEG bytes of the picture at quality 0..1. Absent when encoding fails.
std::optional<std::vector<std::uint8_t>> jpegData(const RgbaImage& image, double quality);

// The pictures side by side at `height` pixels, each as wide as its aspect gives (rounded),
// separated by 8-pixel white gaps on an opaque white strip. Absent for no pictures.
std::optional<RgbaImage> triptych(const std::vector<RgbaImage>& images, int height);

// The pictures on a white grid of square cells of side `cell` (2 columns up to 4 pictures, else
// 3; 6-pixel gaps), each fitted and centred in its cell, with a round black badge carrying its
// number from 1 at the cell's top left. Absent for no pictures.
std::optional<RgbaImage> numberedSheet(const std::vector<RgbaImage>& images, int cell);

} // namespace quorrel::ImageTools
