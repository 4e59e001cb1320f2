#include "platform/media/ImageResampler.h"

#include "platform/media/Vips.h"

#include <vips/vips.h>

namespace quorrel::ImageResampler {

std::optional<RgbaImage> resized(const RgbaImage& image, int width, int height) {
    if (width < 1 || height < 1 || image.empty())
        return std::nullopt;
    if (width == image.width && height == image.height)
        return image;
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
    std::optional<RgbaImage> out = Vips::toRgba(rounded.get());
    if (!out || out->width != width || out->height != height)
        return std::nullopt;
    return out;
}

} // namespace quorrel::ImageResampler
