#pragma once

#include "catalogue/Date.h"
#include "catalogue/Json.h"
#include "catalogue/MediaKind.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorrel {

// How the fingerprint of a package (a folder shown as one document) begins.
constexpr std::string_view bundleFingerprintPrefix = "bundle:";

// One scanned file (or collected package), a plain value built by the scanner. `id` is the
// file's position in the scan's sorted list and its identity; `fingerprint` is 40 hex digits
// of the content fingerprint, or "bundle:" and the path for a package; `duplicateOf` is the id
// of the item this one duplicates.
struct MediaItem {
    std::int64_t id = 0;
    std::filesystem::path url;
    MediaKind kind = MediaKind::document;
    std::int64_t size = 0;
    Date date{};
    std::uint64_t inode = 0;
    // The device of the file the scan saw (with `inode`, its identity); not part of the JSON
    // form, 0 when not known.
    std::uint64_t device = 0;
    bool isScreenshot = false;
    std::string fingerprint;
    std::optional<std::int64_t> duplicateOf;

    // The last path component of `url`.
    std::string fileName() const { return url.filename().string(); }

    bool operator==(const MediaItem&) const = default;

    // Keys in field order: "id", "url" (a file URL), "kind", "size", "date", "inode",
    // "isScreenshot", "fingerprint", "duplicateOf" (left out when absent).
    Json::Ordered toJson() const;
    // Strict: every key but "duplicateOf" is required, with its exact type. Throws
    // DecodingError.
    static MediaItem fromJson(const Json::Value& json);
};

} // namespace quorrel

// Feeds the fields in order; `duplicateOf` as 0 when absent, else 1 and the value.
template <> struct std::hash<quorrel::MediaItem> {
    std::size_t operator()(const quorrel::MediaItem& item) const noexcept;
};
