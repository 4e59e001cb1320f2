#pragma once

#include "platform/media/RgbaImage.h"

#include <optional>

typedef struct _VipsImage VipsImage;

namespace quorrel::Vips {

// Starts libvips once for the whole process (thread-safe; later calls return at once). The
// library is never shut down: analysis threads that outlive main may still be using it.
// Returns false when libvips could not start; every image operation then gives no picture.
// Only the loaders of the photo formats (JPEG, PNG, WebP, TIFF, GIF, HEIF/AVIF) are left
// unblocked: libvips picks its loader by the file's content, and no other loader (ImageMagick,
// FITS, OpenEXR, the PPM and matrix readers, …) may see a file the user merely named ".jpg".
bool start();

// True when `loader` (a libvips loader's type name, as vips_foreign_find_load gives it) is one of
// the photo loaders start() leaves unblocked.
bool isPhotoLoader(const char* loader);

// An owning reference to a VipsImage (unref on destruction).
class Image {
public:
    Image() = default;
    explicit Image(VipsImage* image) : m_image(image) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept : m_image(other.m_image) { other.m_image = nullptr; }
    Image& operator=(Image&& other) noexcept;
    ~Image();

    VipsImage* get() const { return m_image; }
    VipsImage** out() { return &m_image; } // for vips_* output arguments; must be empty
    explicit operator bool() const { return m_image != nullptr; }

private:
    VipsImage* m_image = nullptr;
};

// Wraps our pixels as a 4-band uchar sRGB image without copying; `image` must outlive the result.
Image wrap(const RgbaImage& image);

// Converts any decoded image (grey, 16-bit, CMYK, with or without alpha) to 8-bit sRGB RGBA with
// straight alpha and copies it out. No value when libvips fails (a truncated file, say).
std::optional<RgbaImage> toRgba(VipsImage* image);

// Drops libvips' per-thread error text after a failure we turn into "no picture".
void clearError();

} // namespace quorrel::Vips
