#include "platform/media/ImageData.h"

#include "platform/media/ImageDecoder.h"
#include "platform/media/Vips.h"

#include <vips/vips.h>

namespace quorrel::ImageData {

std::optional<RgbaImage> decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !Vips::start())
        return std::nullopt;
    // The image reads the caller's bytes without copying them; it is gone before they are. Read
    // top to bottom, a large picture is never spilled to a temporary file.
    Vips::Image image(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access",
                                                 VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!image) {
        Vips::clearError();
        return std::nullopt;
    }
    if (!ImageDecoder::admits(vips_image_get_width(image.get()),
                              vips_image_get_height(image.get())))
        return std::nullopt;
    return Vips::toRgba(image.get());
}

} // namespace quorrel::ImageData
