#include "platform/media/ImageResampler.h"

#include "platform/media/LanczosFilter.h"
#include "platform/media/Vips.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorrel::ImageResampler {

namespace {

bool opaque(const RgbaImage& image) {
    const std::uint8_t* alpha = image.pixels.data() + 3;
    const std::size_t count = image.pixels.size() / 4;
    std::uint8_t all = 255;
    for (std::size_t i = 0; i < count; ++i)
        all &= alpha[i * 4];
    return all == 255;
}

std::optional<RgbaImage> checked(VipsImage* image, int width, int height) {
    std::optional<RgbaImage> out = Vips::toRgba(image);
    if (!out || out->width != width || out->height != height)
        return std::nullopt;
    return out;
}

// The whole factor of a reduction from `from` to `to` pixels that is done as a box average
// before the Lanczos filter. Like libvips' reducers, it leaves the filter at least twice the
// output size; unlike them, it is a factor that divides the size, so that no block is cut short
// at the edge and every pixel keeps its place (otherwise the filter takes the whole reduction,
// and libvips shrinks the rest).
int boxFactor(int from, int to) {
    int factor = static_cast<int>(std::floor(static_cast<double>(from) / to / 2.0));
    while (factor > 1 && from % factor != 0)
        --factor;
    return std::max(1, factor);
}

// Averages of `across` × `down` blocks of 8-bit pixels (factors of the size), in packed rows.
// One pass over the source: the box shrink libvips would do, without its per-line cost on a
// picture held in memory (most of the time of a resize of a 12-megapixel plane).
std::vector<std::uint8_t> boxShrunk(const std::uint8_t* pixels, int pixelsWide, int pixelsHigh,
                                    std::size_t stride, int bands, int across, int down) {
    const int shrunkWide = pixelsWide / across;
    const int shrunkHigh = pixelsHigh / down;
    const std::size_t rowValues = static_cast<std::size_t>(pixelsWide) * bands;
    const float scale = 1.0F / static_cast<float>(across * down);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(shrunkWide) * shrunkHigh * bands);
    std::vector<std::uint32_t> columns(rowValues);
    for (int y = 0; y < shrunkHigh; ++y) {
        std::fill(columns.begin(), columns.end(), 0U);
        for (int r = 0; r < down; ++r) {
            const std::uint8_t* in = pixels + static_cast<std::size_t>(y * down + r) * stride;
            for (std::size_t i = 0; i < rowValues; ++i)
                columns[i] += in[i];
        }
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * shrunkWide * bands;
        for (int x = 0; x < shrunkWide; ++x) {
            const std::uint32_t* block =
                columns.data() + static_cast<std::size_t>(x) * across * bands;
            for (int b = 0; b < bands; ++b) {
                std::uint32_t sum = 0;
                for (int c = 0; c < across; ++c)
                    sum += block[c * bands + b];
                row[x * bands + b] =
                    static_cast<std::uint8_t>(static_cast<float>(sum) * scale + 0.5F);
            }
        }
    }
    return out;
}

// The same averages from three planes (red, green, blue), into packed RGB rows: plane by plane,
// the same sums as from interleaved rows, so the same bytes.
std::vector<std::uint8_t> boxShrunk(const Planes& planes, int pixelsWide, int pixelsHigh,
                                    int across, int down) {
    const int shrunkWide = pixelsWide / across;
    const int shrunkHigh = pixelsHigh / down;
    const float scale = 1.0F / static_cast<float>(across * down);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(shrunkWide) * shrunkHigh * 3);
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(pixelsWide));
    for (std::size_t b = 0; b < 3; ++b)
        for (int y = 0; y < shrunkHigh; ++y) {
            std::fill(columns.begin(), columns.end(), 0U);
            for (int r = 0; r < down; ++r) {
                const std::uint8_t* in =
                    planes.pixels[b] + static_cast<std::size_t>(y * down + r) * planes.strides[b];
                for (int x = 0; x < pixelsWide; ++x)
                    columns[x] += in[x];
            }
            std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * shrunkWide * 3 + b;
            for (int x = 0; x < shrunkWide; ++x) {
                const std::uint32_t* block = columns.data() + static_cast<std::size_t>(x) * across;
                std::uint32_t sum = 0;
                for (int c = 0; c < across; ++c)
                    sum += block[c];
                row[x * 3] = static_cast<std::uint8_t>(static_cast<float>(sum) * scale + 0.5F);
            }
        }
    return out;
}

// Opaque 8-bit pixels, already box-shrunk where they are, filtered with Lanczos-3 to the size.
std::optional<RgbaImage> filtered(const std::uint8_t* pixels, int pixelsWide, int pixelsHigh,
                                  std::size_t stride, int bands, int width, int height) {
    LanczosFilter::MemoryRows rows(pixels, stride);
    return LanczosFilter::filtered(rows, pixelsWide, pixelsHigh, bands, width, height);
}

// An opaque picture in 8 bits: a box shrink by whole factors, then Lanczos-3 for the rest.
std::optional<RgbaImage> resizedOpaque(const std::uint8_t* pixels, int pixelsWide, int pixelsHigh,
                                       std::size_t stride, int bands, int width, int height) {
    const int across = boxFactor(pixelsWide, width);
    const int down = boxFactor(pixelsHigh, height);
    if (across == 1 && down == 1)
        return filtered(pixels, pixelsWide, pixelsHigh, stride, bands, width, height);
    const std::vector<std::uint8_t> shrunk =
        boxShrunk(pixels, pixelsWide, pixelsHigh, stride, bands, across, down);
    const int shrunkWide = pixelsWide / across;
    return filtered(shrunk.data(), shrunkWide, pixelsHigh / down,
                    static_cast<std::size_t>(shrunkWide) * bands, bands, width, height);
}

} // namespace

std::optional<RgbaImage> resizedPremultiplied(const RgbaImage& image, int width, int height) {
    if (width < 1 || height < 1 || image.empty())
        return std::nullopt;
    Vips::Image source = Vips::wrap(image);
    if (!source)
        return std::nullopt;
    Vips::Image premultiplied;
    Vips::Image scaled;
    Vips::Image straight;
    Vips::Image rounded;
    const double hscale = static_cast<double>(width) / image.width;
    const double vscale = static_cast<double>(height) / image.height;
    if (vips_premultiply(source.get(), premultiplied.out(), nullptr) != 0 ||
        vips_resize(premultiplied.get(), scaled.out(), hscale, "vscale", vscale, "kernel",
                    VIPS_KERNEL_LANCZOS3, nullptr) != 0 ||
        vips_unpremultiply(scaled.get(), straight.out(), nullptr) != 0 ||
        vips_linear1(straight.get(), rounded.out(), 1.0, 0.5, nullptr) != 0) {
        Vips::clearError();
        return std::nullopt;
    }
    return checked(rounded.get(), width, height);
}

std::optional<RgbaImage> resized(const RgbaImage& image, int width, int height) {
    if (width < 1 || height < 1 || image.empty())
        return std::nullopt;
    if (width == image.width && height == image.height)
        return image;
    if (!opaque(image))
        return resizedPremultiplied(image, width, height);
    if (!Vips::start())
        return std::nullopt;
    return resizedOpaque(image.pixels.data(), image.width, image.height,
                         static_cast<std::size_t>(image.width) * 4, 4, width, height);
}

std::optional<RgbaImage> resized(const std::uint8_t* pixels, int pixelsWide, int pixelsHigh,
                                 std::size_t stride, int bands, int width, int height) {
    if (!pixels || pixelsWide < 1 || pixelsHigh < 1 || (bands != 3 && bands != 4) ||
        stride < static_cast<std::size_t>(pixelsWide) * bands || width < 1 || height < 1 ||
        !Vips::start())
        return std::nullopt;
    if (bands == 4) {
        // Transparency decides the path: look at it in an RGBA copy only when there may be some.
        bool seeThrough = false;
        for (int y = 0; y < pixelsHigh && !seeThrough; ++y) {
            const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < pixelsWide; ++x)
                seeThrough |= row[x * 4 + 3] != 255;
        }
        if (seeThrough) {
            RgbaImage copy(pixelsWide, pixelsHigh);
            for (int y = 0; y < pixelsHigh; ++y)
                std::memcpy(copy.row(y), pixels + static_cast<std::size_t>(y) * stride,
                            static_cast<std::size_t>(pixelsWide) * 4);
            return resized(copy, width, height);
        }
    }
    return resizedOpaque(pixels, pixelsWide, pixelsHigh, stride, bands, width, height);
}

std::optional<RgbaImage> resized(const Planes& planes, int pixelsWide, int pixelsHigh, int width,
                                 int height) {
    if (pixelsWide < 1 || pixelsHigh < 1 || width < 1 || height < 1 || !Vips::start())
        return std::nullopt;
    for (std::size_t b = 0; b < 3; ++b)
        if (!planes.pixels[b] || planes.strides[b] < static_cast<std::size_t>(pixelsWide))
            return std::nullopt;
    const int across = boxFactor(pixelsWide, width);
    const int down = boxFactor(pixelsHigh, height);
    // Factors of 1 only pack the planes into the interleaved rows the filter reads.
    const std::vector<std::uint8_t> shrunk =
        boxShrunk(planes, pixelsWide, pixelsHigh, across, down);
    const int shrunkWide = pixelsWide / across;
    return filtered(shrunk.data(), shrunkWide, pixelsHigh / down,
                    static_cast<std::size_t>(shrunkWide) * 3, 3, width, height);
}

} // namespace quorrel::ImageResampler
