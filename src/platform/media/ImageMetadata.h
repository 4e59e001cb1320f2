#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorrel {

// The few metadata texts a scan reads from a still image, without decoding its pixels: EXIF
// and TIFF tags through exiv2 (JPEG, PNG, TIFF, WebP, GIF, camera RAW), and for HEIF/AVIF the
// Exif and XMP blocks and the picture size through libheif. XMP stands in for an EXIF tag that
// is missing. Every field is absent when it cannot be read; reading never throws. May be
// called from several threads at once.
struct ImageMetadata {
    // EXIF DateTimeOriginal, or XMP exif:DateTimeOriginal when EXIF has none; see `dateIsXmp`.
    std::optional<std::string> dateTimeOriginal;
    bool dateIsXmp = false; // true when the text above is XMP's ISO-8601 form
    // TIFF DateTime (EXIF IFD0).
    std::optional<std::string> dateTime;
    // TIFF Make, or XMP tiff:Make.
    std::optional<std::string> make;
    // EXIF UserComment without its character-set prefix, or XMP exif:UserComment.
    std::optional<std::string> userComment;
    // Width and height in pixels, present only when both are known and positive.
    std::optional<std::pair<std::int64_t, std::int64_t>> pixelSize;

    // `path` names the file to read; `extension` (lower-case, without the dot) picks the reader
    // for HEIF and AVIF. The caller makes sure `path` is a regular file.
    static ImageMetadata read(const std::string& path, std::string_view extension);
};

} // namespace quorrel
