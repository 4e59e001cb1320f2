#pragma once

#include "platform/media/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorrel::LanczosFilter {

// Where the filter reads an opaque 8-bit picture's rows from: 3 (RGB) or 4 (RGBA, alpha ignored)
// interleaved bytes a pixel. The filter asks for windows of rows that only move down the
// picture; each window's rows stay readable until the next call.
class Rows {
public:
    virtual ~Rows() = default;
    // Makes rows [first, last) readable through row(); false when they cannot be read (a
    // damaged file), which ends the filter with no picture.
    virtual bool load(int first, int last) = 0;
    virtual const std::uint8_t* row(int y) const = 0;
};

// Rows held in memory, `stride` bytes apart, read in place.
class MemoryRows : public Rows {
public:
    MemoryRows(const std::uint8_t* pixels, std::size_t stride)
        : m_pixels(pixels), m_stride(stride) {}
    bool load(int, int) override { return true; }
    const std::uint8_t* row(int y) const override {
        return m_pixels + static_cast<std::size_t>(y) * m_stride;
    }

private:
    const std::uint8_t* m_pixels;
    std::size_t m_stride;
};

// The picture of pixelsWide × pixelsHigh pixels stretched to exactly width × height with a
// Lanczos-3 filter, down the columns and then along the rows, 8-bit samples times fixed-point
// weights (as libvips' reducers do it, with sample centres aligned), into opaque RGBA. Reductions
// widen the filter by their factor; edges repeat the outermost pixel. Vectorised with SSE2, which
// every x86-64 processor has. No value for sizes below 1, a band count other than 3 or 4, or rows
// that could not be read. Callable from any thread, concurrently.
std::optional<RgbaImage> filtered(Rows& rows, int pixelsWide, int pixelsHigh, int bands, int width,
                                  int height);

} // namespace quorrel::LanczosFilter
