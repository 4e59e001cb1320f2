#include "platform/media/ImageResampler.h"

#include "platform/media/Vips.h"

#include <vips/vips.h>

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

// Lanczos-3 in the source's own 8 bits: libvips' fixed-point reducers.
std::optional<RgbaImage> resizedInBytes(VipsImage* source, int pixelsWide, int pixelsHigh,
                                        int width, int height) {
    Vips::Image scaled;
    const double hscale = static_cast<double>(width) / pixelsWide;
    const double vscale = static_cast<double>(height) / pixelsHigh;
    if (vips_resize(source, scaled.out(), hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3,
                    nullptr) != 0) {
        Vips::clearError();
        return std::nullopt;
    }
    return checked(scaled.get(), width, height);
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
    Vips::Image source = Vips::wrap(image);
    if (!source)
        return std::nullopt;
    return resizedInBytes(source.get(), image.width, image.height, width, height);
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
    // Rows padded by whole pixels are read in place as a wider picture, cropped; other padding
    // is packed into a copy first.
    std::vector<std::uint8_t> packed;
    const std::uint8_t* data = pixels;
    int rowPixels = pixelsWide;
    if (stride % static_cast<std::size_t>(bands) == 0) {
        rowPixels = static_cast<int>(stride / static_cast<std::size_t>(bands));
    } else {
        const std::size_t rowBytes = static_cast<std::size_t>(pixelsWide) * bands;
        packed.resize(rowBytes * pixelsHigh);
        for (int y = 0; y < pixelsHigh; ++y)
            std::memcpy(packed.data() + y * rowBytes, pixels + static_cast<std::size_t>(y) * stride,
                        rowBytes);
        data = packed.data();
    }
    Vips::Image wide(
        vips_image_new_from_memory(data, static_cast<std::size_t>(rowPixels) * bands * pixelsHigh,
                                   rowPixels, pixelsHigh, bands, VIPS_FORMAT_UCHAR));
    if (!wide) {
        Vips::clearError();
        return std::nullopt;
    }
    wide.get()->Type = VIPS_INTERPRETATION_sRGB;
    Vips::Image source;
    if (rowPixels == pixelsWide) {
        source = std::move(wide);
    } else if (vips_crop(wide.get(), source.out(), 0, 0, pixelsWide, pixelsHigh, nullptr) != 0) {
        Vips::clearError();
        return std::nullopt;
    }
    if (width == pixelsWide && height == pixelsHigh)
        return checked(source.get(), width, height);
    return resizedInBytes(source.get(), pixelsWide, pixelsHigh, width, height);
}

} // namespace quorrel::ImageResampler
