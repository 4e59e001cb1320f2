#include "platform/media/Vips.h"

#include "platform/GlibLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <vips/vips.h>

#include <vips/vector.h> // needs vips.h first

namespace quorrel::Vips {

namespace {

// The loader families photos are read with; every other libvips loader stays blocked.
constexpr std::array<std::string_view, 6> photoLoaders = {
    "VipsForeignLoadJpeg", "VipsForeignLoadPng",   "VipsForeignLoadWebp",
    "VipsForeignLoadTiff", "VipsForeignLoadNsgif", "VipsForeignLoadHeif"};

} // namespace

bool start() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        GlibLog::route(); // libvips warns through GLib
        started = VIPS_INIT("quorrel") == 0;
        if (started) {
            // Each thumbnail is opened once; the operation cache would only keep decoded
            // photos alive.
            vips_cache_set_max(0);
            vips_cache_set_max_mem(0);
            // Pass 1 already analyses a file per processor: one worker per pipeline.
            vips_concurrency_set(1);
            // No run-time compiled vector code: with many resizes at once, each compiling and
            // freeing its own programs, whole sorts crashed now and then inside liborc 0.4.33's
            // code-memory allocator. The plain loops cost a sort 4 to 9 %.
            vips_vector_set_enabled(FALSE);
            // Photos are read by the loaders of the formats we mean to read, and by no other:
            // libvips picks a loader by the file's content, so a ".jpg" holding a BMP, a PSD or a
            // FITS file would otherwise reach ImageMagick (which caches a large picture on disk
            // in TMPDIR) or a loader written for trusted input. Camera RAW goes to libraw, never
            // through libvips.
            vips_block_untrusted_set(TRUE);
            vips_operation_block_set("VipsForeignLoad", TRUE);
            for (std::string_view family : photoLoaders)
                vips_operation_block_set(std::string(family).c_str(), FALSE);
        }
    });
    return started;
}

bool isPhotoLoader(const char* loader) {
    const std::string_view name = loader ? loader : "";
    return std::any_of(photoLoaders.begin(), photoLoaders.end(),
                       [&](std::string_view family) { return name.starts_with(family); });
}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        if (m_image)
            g_object_unref(m_image);
        m_image = other.m_image;
        other.m_image = nullptr;
    }
    return *this;
}

Image::~Image() {
    if (m_image)
        g_object_unref(m_image);
}

Image wrap(const RgbaImage& image) {
    if (!start() || image.empty())
        return {};
    VipsImage* wrapped = vips_image_new_from_memory(
        image.pixels.data(), image.pixels.size(), image.width, image.height, 4, VIPS_FORMAT_UCHAR);
    if (!wrapped)
        clearError();
    else
        wrapped->Type = VIPS_INTERPRETATION_sRGB;
    return Image(wrapped);
}

std::optional<RgbaImage> toRgba(VipsImage* image) {
    if (!image)
        return std::nullopt;
    Image srgb;
    if (vips_colourspace(image, srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        clearError();
        return std::nullopt;
    }
    Image rgba;
    int bands = vips_image_get_bands(srgb.get());
    if (bands == 3) {
        if (vips_bandjoin_const1(srgb.get(), rgba.out(), 255.0, nullptr) != 0) {
            clearError();
            return std::nullopt;
        }
    } else if (bands > 4) {
        if (vips_extract_band(srgb.get(), rgba.out(), 0, "n", 4, nullptr) != 0) {
            clearError();
            return std::nullopt;
        }
    } else if (bands == 4) {
        rgba = std::move(srgb);
    } else {
        return std::nullopt;
    }
    Image bytes;
    if (vips_image_get_format(rgba.get()) == VIPS_FORMAT_UCHAR) {
        bytes = std::move(rgba);
    } else if (vips_cast_uchar(rgba.get(), bytes.out(), nullptr) != 0) {
        clearError();
        return std::nullopt;
    }
    size_t length = 0;
    void* memory = vips_image_write_to_memory(bytes.get(), &length);
    if (!memory) {
        clearError();
        return std::nullopt;
    }
    RgbaImage out(vips_image_get_width(bytes.get()), vips_image_get_height(bytes.get()));
    bool fits = length == out.pixels.size();
    if (fits)
        std::memcpy(out.pixels.data(), memory, length);
    g_free(memory);
    if (!fits)
        return std::nullopt;
    return out;
}

void clearError() {
    vips_error_clear();
}

} // namespace quorrel::Vips
