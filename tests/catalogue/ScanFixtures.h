#pragma once

// Small generated files for scanner tests: a fresh temporary folder per test, plain files of
// any size (sparse when large), and minimal JPEG, PNG and HEIC files with chosen metadata.

#include "support/Files.h"
#include "support/ImageHeaders.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#include <libheif/heif.h>

namespace quorrel::testing {

using fixtures::TempDir;

using fixtures::writeBytes;

// A file of `size` bytes: byte i is (i * 7 + seed) % 251.
inline std::string patterned(std::size_t size, int seed = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) % 251);
    return bytes;
}

// A sparse file: holes read as zeros and take no disk space.
inline void writeSparse(const std::filesystem::path& path, std::int64_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0)
        std::abort();
    ::close(fd);
}

inline void setModified(const std::filesystem::path& path, std::int64_t secondsSinceEpoch) {
    timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct Tags {
    std::map<std::string, std::string> exif; // e.g. "Exif.Image.Make" -> "Canon"
    std::map<std::string, std::string> xmp;  // e.g. "Xmp.exif.UserComment" -> "Screenshot"
};

inline std::string exifBlob(const Tags& tags) {
    Exiv2::ExifData data;
    for (const auto& [key, value] : tags.exif) {
        if (key == "Exif.Photo.UserComment")
            data[key] = Exiv2::CommentValue("charset=Ascii " + value);
        else
            data[key] = value;
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    return std::string(blob.begin(), blob.end());
}

inline std::string bigEndian(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
}

// Baseline JPEG markers without picture data: enough for a metadata reader.
inline std::string jpeg(int width, int height, const Tags& tags = {}) {
    std::string out = "\xff\xd8";
    if (!tags.exif.empty()) {
        std::string payload = std::string("Exif\0\0", 6) + exifBlob(tags);
        out += "\xff\xe1" + bigEndian(static_cast<std::uint32_t>(payload.size() + 2), 2) + payload;
    }
    std::string sof = std::string("\x08", 1) + bigEndian(static_cast<std::uint32_t>(height), 2) +
                      bigEndian(static_cast<std::uint32_t>(width), 2) +
                      std::string("\x01\x01\x11\x00", 4);
    out += "\xff\xc0" + bigEndian(static_cast<std::uint32_t>(sof.size() + 2), 2) + sof;
    out += "\xff\xd9";
    return out;
}

using fixtures::crc32;

inline std::string pngChunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size()), 4) + type + data +
           bigEndian(crc32(type + data), 4);
}

// A PNG header (IHDR), optional XMP in an iTXt chunk, and IEND.
inline std::string png(int width, int height, const Tags& tags = {}) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr = bigEndian(static_cast<std::uint32_t>(width), 4) +
                       bigEndian(static_cast<std::uint32_t>(height), 4) +
                       std::string("\x08\x06\x00\x00\x00", 5);
    out += pngChunk("IHDR", ihdr);
    if (!tags.xmp.empty()) {
        Exiv2::XmpData data;
        for (const auto& [key, value] : tags.xmp)
            data[key] = value;
        std::string packet;
        Exiv2::XmpParser::encode(packet, data);
        out += pngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet);
    }
    out += pngChunk("IEND", "");
    return out;
}

// A real HEIC (or AVIF) file of a small grey picture with an Exif block, when libheif has an
// encoder; false when it has none.
inline bool writeHeif(const std::filesystem::path& path, int width, int height, const Tags& tags,
                      heif_compression_format format = heif_compression_HEVC) {
    if (!heif_have_encoder_for_format(format))
        return false;
    heif_context* ctx = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &image);
    for (heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
        int w = channel == heif_channel_Y ? width : (width + 1) / 2;
        int h = channel == heif_channel_Y ? height : (height + 1) / 2;
        heif_image_add_plane(image, channel, w, h, 8);
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[y * stride + x] = 128;
    }
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, format, &encoder);
    heif_image_handle* handle = nullptr;
    bool ok = encoder && heif_context_encode_image(ctx, image, encoder, nullptr, &handle).code ==
                             heif_error_Ok;
    if (ok && !tags.exif.empty()) {
        std::string blob = std::string("Exif\0\0", 6) + exifBlob(tags);
        ok = heif_context_add_exif_metadata(ctx, handle, blob.data(), static_cast<int>(blob.size()))
                 .code == heif_error_Ok;
    }
    if (ok)
        ok = heif_context_write_to_file(ctx, path.c_str()).code == heif_error_Ok;
    if (handle)
        heif_image_handle_release(handle);
    if (encoder)
        heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(ctx);
    return ok;
}

} // namespace quorrel::testing
